# kosa: the two commands of the README, and a few more.
#   make run    build (Release) and run cases/default.nml in run/
#               (make run CASE=cases/NAME.nml: that case, in run/NAME/)
#   make test   build and run the whole test suite
#   make bench  build and run the benchmarks
#   make regenerate-reference  store the results the suite compares against anew
#   make python  build the Python module: import kosa with PYTHONPATH=$(BUILD)/python
#   make install-python  install it for /usr/bin/python3 (PYTHON_SITE, below)

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The Release compiler: clang 19 builds the model's loops faster than g++ 12
# with the same output bits (g++ still builds and passes the suite:
# `make test KOSA_CXX=g++ BUILD=build-gcc`; the sanitizer build uses g++).
KOSA_CXX ?= clang++-19

.PHONY: all build run test test-core python install-python bench-python bench bench-sweep readme-figures deps test-deps test-sanitize fuzz plot clean regenerate-reference validate validate-convergence

all: build

deps:
	@scripts/ensure-packages build

# The suite includes the plot, NetCDF, sweep, report and validation script tests, so it needs their tools too.
test-deps:
	@scripts/ensure-packages test
	@scripts/ensure-packages plot
	@scripts/ensure-packages netcdf
	@scripts/ensure-packages sweep
	@scripts/ensure-packages slurm
	@scripts/ensure-packages report
	@scripts/ensure-packages validate
	@scripts/ensure-packages python

# Warnings are errors in CI (CI=true), or whenever WERROR=ON.
WERROR ?= $(if $(filter true,$(CI)),ON,OFF)
WERROR_FLAG = -DKOSA_WERROR=$(WERROR)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(KOSA_CXX) $(WERROR_FLAG) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kosa

# The case of `make run` and `make plot`: cases/default.nml runs in run/, any
# other NAME.nml in run/NAME/.  `make plot CASE=DIR/NAME.ctl` draws that
# control file, as before.
CASE ?= cases/default.nml
RUNDIR = $(if $(filter cases/default.nml,$(CASE)),run,run/$(basename $(notdir $(CASE))))

run: build
	@[ -f "$(CASE)" ] || { echo "make run: no such namelist: $(CASE)" >&2; exit 1; }
	mkdir -p $(RUNDIR)
	cd $(RUNDIR) && $(abspath $(BUILD))/kosa $(abspath $(CASE))
	@echo "written in $(RUNDIR)/:" $$(cd $(RUNDIR) && ls -t *.ctl *.dat *.json 2>/dev/null | head -n 3 | sort)

test: deps test-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The C++ tests of the model's own code (no end-to-end runs, no GrADS, no
# scripts): the build tools and GoogleTest are all they need.
CORE_LABELS = ^(io|state|control|forcing|dynamics|solver)$$
test-core: deps $(BUILD)/CMakeCache.txt
	@scripts/ensure-packages core
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L '$(CORE_LABELS)'

# The benchmarks, then the shared hand-written yardstick kernel of the
# compressible step in the same sitting (built as its header says), when the
# shared folder beside the checkout has it, and the default run's time as a
# ratio to the kernel's from interleaved runs (bench/default-vs-kernel).
# BENCH_CPU=N pins them all to core N.
REFERENCE_KERNEL ?= $(firstword $(wildcard ../shared/bench/reference_kernel.cpp ../../shared/bench/reference_kernel.cpp))
BENCH_PIN = $(if $(BENCH_CPU),taskset -c $(BENCH_CPU))
bench: deps
	@scripts/ensure-packages test
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(KOSA_CXX) -DKOSA_BUILD_TESTS=OFF -DKOSA_BUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	$(BENCH_PIN) $(BUILD)-bench/kosa_bench $(BENCH_ARGS)
ifneq ($(REFERENCE_KERNEL),)
	g++ -O3 -march=native -ffp-contract=off $(REFERENCE_KERNEL) -o $(BUILD)-bench/reference_kernel
	@echo "reference kernel (101 x 84, 7200 steps):"
	$(BENCH_PIN) $(BUILD)-bench/reference_kernel
	$(BENCH_PIN) bench/default-vs-kernel $(BUILD)-bench/kosa $(BUILD)-bench/reference_kernel
else
	@echo "reference kernel: ../shared/bench/reference_kernel.cpp not found, not measured"
endif
	@scripts/ensure-packages sweep
	bench/sweep-throughput $(BUILD)-bench/kosa
	@scripts/ensure-packages report
	bench/report-time --kosa $(BUILD)-bench/kosa

# The measured figures of README.md and cases/README.md, written anew into
# their blocks by the scripts that measure them (on a quiet machine, please):
# the run times of the cases, the report of a 64-member sweep, what the
# cases of the numerical options show, the sweeps' throughput, the NetCDF
# output's cost, the threads' speed-ups and the memory of a grid (with the
# benchmark build of `make bench`).
readme-figures: build
	@scripts/ensure-packages report
	scripts/run-times --kosa $(BUILD)/kosa --update-readme
	bench/report-time --kosa $(BUILD)/kosa --update-readme
	@scripts/ensure-packages sweep
	bench/sweep-throughput --update-readme $(BUILD)/kosa
	scripts/case-figures --kosa $(BUILD)/kosa --update-readme
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(KOSA_CXX) -DKOSA_BUILD_TESTS=OFF -DKOSA_BUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS) --target kosa_bench
	scripts/netcdf-cost --bench $(BUILD)-bench/kosa_bench --kosa $(BUILD)/kosa --update-readme
	bench/bench-figures --bench $(BUILD)-bench/kosa_bench --kosa $(BUILD)/kosa --update-readme

# Sweep throughput alone: default-grid members on all cores against one after another.
bench-sweep: build
	@scripts/ensure-packages sweep
	bench/sweep-throughput $(BUILD)/kosa

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
# A finding ends the process with status 86 (no test expects that status) and
# is printed with its stack, in the test binaries and in every kosa they run.
SANITIZE_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
               UBSAN_OPTIONS=exitcode=86:print_stacktrace=1:halt_on_error=1
test-sanitize: deps test-deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++ -DKOSA_SANITIZE=ON -DKOSA_NATIVE=OFF $(WERROR_FLAG)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The configuration fuzzers (clang, libFuzzer), each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/ensure-packages fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DKOSA_NATIVE=OFF -DKOSA_BUILD_FUZZERS=ON $(WERROR_FLAG)
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target namelist_fuzzer readnl_fuzzer model_fuzzer
	fuzz/run $(BUILD)-fuzz $(FUZZ_SECONDS)

# The stored results the suite compares against (tests/reference_runs), written
# anew from this build: only for a change that is meant to alter results.
regenerate-reference: build
	cmake --build $(BUILD) -j $(JOBS) --target solver_checksums
	scripts/regenerate-reference $(BUILD)/kosa

# Pictures of a finished run (default: the run of `make run`), written beside
# its control file or into PLOTDIR: the run of `make run CASE=...` with the
# same CASE, or the control file CASE names.
# The run a namelist names is RUNDIR/<its casename>.ctl, whatever else lies there.
PLOT_CTL = $(if $(filter %.ctl,$(CASE)),$(CASE),$(RUNDIR)/$(shell /usr/bin/python3 scripts/kosa-run casename $(CASE) 2>/dev/null || echo testcase).ctl)
plot:
	@scripts/ensure-packages plot
	@[ -f "$(PLOT_CTL)" ] || { echo "make plot: no run of $(CASE) in $(RUNDIR)/ (no $(notdir $(PLOT_CTL))): make run CASE=$(CASE) first" >&2; exit 1; }
	scripts/plot $(if $(PLOTDIR),-o $(PLOTDIR)) $(PLOT_CTL)

# The validation benchmarks (validation/README.md): kosa against published
# solutions, one table per benchmark; fails when a value leaves its band.
# `validate` is the quick set (a minute at most, run by CI); the convergence
# set adds the fine grids.
VALIDATE_OUT ?= $(BUILD)/validate
validate: build
	@scripts/ensure-packages validate
	scripts/validate --set quick --kosa $(BUILD)/kosa --out $(VALIDATE_OUT)/quick

# Every grid runs on the one build: the fine grids take the same binary.
validate-convergence: build
	@scripts/ensure-packages validate
	scripts/validate --set convergence --kosa $(BUILD)/kosa --kosa-large $(BUILD)/kosa \
	  --out $(VALIDATE_OUT)/convergence

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz
	rm -f python/kosa/_kosa*.so  # the link make python leaves

# The Python module kosa for the Debian interpreter: built in $(BUILD)/python
# (PYTHONPATH=$(BUILD)/python, or python/ of the checkout, which links to
# it), or installed into that interpreter's site directory.
PYTHON ?= /usr/bin/python3
PYTHON_SITE ?= $(shell $(PYTHON) -c 'import sysconfig; print(sysconfig.get_path("platlib"))' 2>/dev/null)
python: deps $(BUILD)/CMakeCache.txt
	@scripts/ensure-packages python
	cmake -S . -B $(BUILD) -DKOSA_BUILD_PYTHON=ON -DKOSA_PYTHON=$(PYTHON)
	cmake --build $(BUILD) -j $(JOBS) --target kosa kosa_python
	ln -sfn $(abspath $(BUILD))/python/kosa/$$(cd $(BUILD)/python/kosa && ls _kosa*.so) python/kosa/
	@echo "import kosa: PYTHONPATH=$(abspath python) $(PYTHON)   (or: make install-python)"

# The cost of a run from Python against the command line's (interleaved rounds).
bench-python: python
	PYTHONPATH=$(abspath $(BUILD))/python $(BENCH_PIN) $(PYTHON) python/bench/overhead.py --kosa $(abspath $(BUILD))/kosa

install-python: python
	@[ -n "$(PYTHON_SITE)" ] || { echo "make install-python: no site directory of $(PYTHON)" >&2; exit 1; }
	rm -rf $(PYTHON_SITE)/kosa
	mkdir -p $(PYTHON_SITE)/kosa/_output
	cp $(BUILD)/python/kosa/*.py $(BUILD)/python/kosa/_kosa*.so $(PYTHON_SITE)/kosa/
	cp $(BUILD)/python/kosa/_output/*.py $(PYTHON_SITE)/kosa/_output/
	@echo "installed in $(PYTHON_SITE)/kosa"
