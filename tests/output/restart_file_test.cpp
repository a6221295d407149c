// The restart file: every piece of state it holds comes back with the same bits.
#include "output/restart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/staged_file.h"
#include "io/stop.h"
#include "support/netcdf_reader.h"
#include "support/run_kosa.h"
#include "support/small_disk.h"
#include "support/state_fixture.h"

namespace kosa {
namespace {

using test::StateFixture;

// A value per point and field that no other point or field has.
float marker(int field, int i, int k) {
  // Field 2 at i 3, k 4 gives 20000 + 403 + 0.25 = 20403.25. A float holds the quarter exactly at
  // these sizes, so the marker can be compared without a tolerance.
  return static_cast<float>(field) * 1.0e4f + static_cast<float>(100 * k + i) + 0.25f;
}

// The position in this list is the field number that fill() passes to marker() and that a failure
// message shows. u_now has to stay first, because the stride test compares it with marker(0, i,
// k). The pointers lead into `s` and are valid only as long as it lives.
std::vector<Field2D*> fields_of(ModelState& s) {
  return {&s.uwind.u_now,  &s.uwind.u_past, &s.vwind.v_now,   &s.vwind.v_past, &s.wwind.w_now,
          &s.wwind.w_past, &s.ptemp.th_now, &s.ptemp.th_past, &s.piprt.pi_now, &s.piprt.pi_past,
          &s.blktr.pbyc,   &s.blktr.pdyn,   &s.blktr.ptot,    &s.accel.dudtd,  &s.accel.dudtb,
          &s.accel.dudtt,  &s.accel.dwdtd,  &s.accel.dwdtb,   &s.accel.dwdtt};
}

// Loops over dsize.nx by dsize.nz, so the grid must be set before this is called. It also replaces
// the namelist record, so a test that wants another record sets it afterwards.
void fill(ModelState& s) {
  const std::vector<Field2D*> fields = fields_of(s);
  for (std::size_t f = 0; f < fields.size(); ++f) {
    for (int k = 1; k <= s.dsize.nz; ++k) {
      for (int i = 1; i <= s.dsize.nx; ++i) (*fields[f])(i, k) = marker(static_cast<int>(f), i, k);
    }
  }
  s.ptemp.th_now(3, 4) = std::nanf("");  // a blown-up value comes back as it was
  for (int i = 1; i <= s.dsize.nx; ++i) {
    s.heatflux_case.tsurf[i] = 290.0f + static_cast<float>(i);
    s.heatflux_case.addflx[i] = 1.0f + 0.001f * static_cast<float>(i);
  }
  s.grids.time = 1234.5f;
  s.heatsrc_case.h_fac = 1.1f;
  s.seabreeze_case.sb_fac = -0.3f;
  s.strfcn_case.s_fac = 0.7f;
  // The values go in by member position. The last five, 5, 14, 59, 46 and 64, are the ones read
  // back as igfgap, icooll, icoolr, icoolw and igf.
  s.coolzone_case = {1, 4.5f, 0.3f, 2500.0f, 46000.0f, 600.0f, 1.0f / 600.0f, 5, 14, 59, 46, 64};
  // One integer, one real and one text, so that each of these kinds of value passes through the
  // file.
  s.namelist_record.values = {{"grid_run", "nx", 21}, {"grid_run", "timend", 100.0f}, {"experiment", "casename", "a"}};
}

// Writer and reader both go through here, so that they agree on the grid and on the two switches
// before anything is filled or read.
void configure(StateFixture& f) {
  f.grid(21, 12);
  f.s.blktr.ipressure = 1;
  f.s.heatflux_case.ishflux = 1;
}

TEST(RestartFile, EveryPieceOfStateComesBackBitForBit) {
  const std::string path = test::fresh_directory("restart") + "/run.restart.nc";
  StateFixture written;
  configure(written);
  fill(written.s);
  write_restart(written.s, {617, 17, 2.0f}, "1.1.0", path);

  StateFixture read;
  configure(read);
  // nx agrees with the written record, while timend and casename differ. The read must still
  // succeed: a continued run may end later and carry another name.
  read.s.namelist_record.values = {
      {"grid_run", "nx", 21}, {"grid_run", "timend", 900.0f}, {"experiment", "casename", "b"}};
  const RestartPoint point = read_restart(read.s, path);
  EXPECT_EQ(point.steps, 617);
  EXPECT_EQ(point.steps_since_output, 17);
  EXPECT_EQ(point.next_d2t, 2.0f);

  // Both lists come from the same function, so equal indices mean the same field in the two
  // states.
  const std::vector<Field2D*> wf = fields_of(written.s), rf = fields_of(read.s);
  for (std::size_t f = 0; f < wf.size(); ++f) {
    for (int k = 1; k <= 12; ++k) {
      for (int i = 1; i <= 21; ++i) {
        // Bits are compared because the NaN that fill() puts into th_now (field 6, point 3,4) is
        // unequal to itself under ==. This also tells -0 from +0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>((*rf[f])(i, k)), std::bit_cast<std::uint32_t>((*wf[f])(i, k)))
            << "field " << f << " at " << i << "," << k;
      }
    }
  }
  for (int i = 1; i <= 21; ++i) {
    EXPECT_EQ(read.s.heatflux_case.tsurf[i], written.s.heatflux_case.tsurf[i]);
    EXPECT_EQ(read.s.heatflux_case.addflx[i], written.s.heatflux_case.addflx[i]);
  }
  EXPECT_EQ(read.s.grids.time, 1234.5f);
  EXPECT_EQ(read.s.heatsrc_case.h_fac, 1.1f);
  EXPECT_EQ(read.s.seabreeze_case.sb_fac, -0.3f);
  EXPECT_EQ(read.s.strfcn_case.s_fac, 0.7f);
  const CoolzoneCase& cz = read.s.coolzone_case;
  EXPECT_EQ(cz.igfgap, 5);
  EXPECT_EQ(cz.icooll, 14);
  EXPECT_EQ(cz.icoolr, 59);
  EXPECT_EQ(cz.icoolw, 46);
  EXPECT_EQ(cz.igf, 64);
}

// The file holds the grid's points, not the rows as they lie in memory: a
// restart of a grid whose rows are compact (stride 32, and 112 = nx with no
// pad between rows) or at a wide stride (512) reads back bit for bit, also
// into a state whose rows are at another stride, and the file's values are
// the points themselves.
TEST(RestartFile, HoldsTheGridsPointsWhateverTheRowStride) {
  const struct {
    int nx, nz, stride;
    bool read_at_capacity_stride;
  } cases[] = {{21, 12, 32, false}, {21, 12, 32, true}, {112, 5, 112, false}, {503, 4, 512, false}};
  for (const auto& c : cases) {
    const std::string name = "nx " + std::to_string(c.nx) + (c.read_at_capacity_stride ? ", read at 512" : "");
    const std::string path = test::fresh_directory("restart") + "/run.restart.nc";
    StateFixture written;
    written.grid(c.nx, c.nz);
    written.s.blktr.ipressure = 1;
    ASSERT_EQ(written.s.layout.stride, c.stride) << name;
    fill(written.s);
    written.s.namelist_record.values = {{"grid_run", "nx", c.nx}};
    write_restart(written.s, {1, 0, 2.0f}, "1.1.0", path);
    {
      test::NetcdfReader file(path);
      ASSERT_TRUE(file.ok()) << name;
      std::vector<float> u(static_cast<std::size_t>(c.nx) * c.nz);
      ASSERT_EQ(nc_get_var_float(file.id(), file.variable("u_now"), u.data()), NC_NOERR) << name;
      for (int k = 1; k <= c.nz; ++k)
        for (int i = 1; i <= c.nx; ++i)
          ASSERT_EQ(u[static_cast<std::size_t>(k - 1) * c.nx + (i - 1)], marker(0, i, k))
              << name << " " << i << "," << k;
    }

    StateFixture read;
    read.grid(c.nx, c.nz);
    read.s.blktr.ipressure = 1;
    std::vector<std::unique_ptr<StandaloneField>> wide;
    if (c.read_at_capacity_stride) {
      // As a state whose rows lie at the old capacity's stride would hold them.
      read.s.layout.stride = 512;
      for (Field2D* f : state_fields(read.s)) {
        wide.push_back(std::make_unique<StandaloneField>(512, c.nz));
        f->attach(wide.back()->values().data(), 512, c.nz);
      }
    }
    read.s.namelist_record.values = written.s.namelist_record.values;
    read_restart(read.s, path);
    const std::vector<Field2D*> wf = fields_of(written.s), rf = fields_of(read.s);
    for (std::size_t f = 0; f < wf.size(); ++f)
      for (int k = 1; k <= c.nz; ++k)
        for (int i = 1; i <= c.nx; ++i)
          ASSERT_EQ(std::bit_cast<std::uint32_t>((*rf[f])(i, k)), std::bit_cast<std::uint32_t>((*wf[f])(i, k)))
              << name << ": field " << f << " at " << i << "," << k;
  }
}

TEST(RestartFile, ComparesRealsByTheirBits) {
  const std::string path = test::fresh_directory("restart") + "/run.restart.nc";
  StateFixture written;
  configure(written);
  fill(written.s);
  // Goes in last, so that back() below finds this entry in the reader's copy.
  written.s.namelist_record.values.push_back({"numerics", "dkx", 500.0f});
  write_restart(written.s, {1, 0, 2.0f}, "1.1.0", path);

  StateFixture read;
  configure(read);
  read.s.namelist_record.values = written.s.namelist_record.values;
  // The next float above 500 is only 2^-15, about 0.00003, away. A comparison with a tolerance, or
  // of values printed with six digits, would take the two as equal; the read has to throw Stop.
  read.s.namelist_record.values.back().value = std::nextafter(500.0f, 1000.0f);
  EXPECT_THROW(read_restart(read.s, path), Stop);
}

void resize_file(const std::string& path, long delta) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_EQ(::truncate(path.c_str(), st.st_size + delta), 0);
}

// Flips one bit of the byte at `where` (a fraction of the file's length).
void flip(const std::string& path, double where) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(0, std::ios::end);
  const auto at = static_cast<std::streamoff>(static_cast<double>(f.tellg()) * where);
  char c = 0;
  f.seekg(at);
  f.get(c);
  f.seekp(at);
  f.put(static_cast<char>(c ^ 0x10));
}

// A restart file that is not as it was written is refused with a message
// that says so, whatever part of it was damaged; it never continues a run.
TEST(RestartFile, ADamagedFileIsRefused) {
  using Damage = void (*)(const std::string& path);
  const struct {
    const char* what;
    Damage damage;
    const char* message;  // what the stop text says after "cannot continue from <path>: "
  } cases[] = {
      {"cut to half",
       [](const std::string& p) {
         struct stat st;
         ::stat(p.c_str(), &st);
         ASSERT_EQ(::truncate(p.c_str(), st.st_size / 2), 0);
       },
       "the file is damaged: it is "},
      {"one byte short", [](const std::string& p) { resize_file(p, -1); }, "the file is damaged: it is "},
      {"one byte longer", [](const std::string& p) { resize_file(p, 1); }, "the file is damaged: it is "},
      {"a bit of the last value flipped", [](const std::string& p) { flip(p, 0.9999); },
       "the file is damaged: its checksum does not match its contents"},
      {"a bit in the middle flipped", [](const std::string& p) { flip(p, 0.5); },
       "the file is damaged: its checksum does not match its contents"},
      {"the model time changed",
       [](const std::string& p) {
         int id = -1;
         ASSERT_EQ(nc_open(p.c_str(), NC_WRITE, &id), NC_NOERR);
         const float later = 1234.75f;
         ASSERT_EQ(nc_put_att_float(id, NC_GLOBAL, "time", NC_FLOAT, 1, &later), NC_NOERR);
         ASSERT_EQ(nc_close(id), NC_NOERR);
       },
       "the file is damaged: its checksum does not match its contents"},
      {"a FIFO in its place",
       [](const std::string& p) {
         ASSERT_EQ(::unlink(p.c_str()), 0);
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
       },
       "it is a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = test::fresh_directory("restart") + "/run.restart.nc";
    StateFixture written;
    configure(written);
    fill(written.s);
    write_restart(written.s, {617, 17, 2.0f}, "1.1.0", path);
    c.damage(path);
    StateFixture read;
    configure(read);
    read.s.namelist_record.values = written.s.namelist_record.values;
    try {
      read_restart(read.s, path);
      ADD_FAILURE() << "a damaged file was read";
    } catch (const Stop& st) {
      EXPECT_EQ(st.text.rfind("cannot continue from " + path + ": " + c.message, 0), 0u) << st.text;
    } catch (const FatalError& e) {
      ADD_FAILURE() << "the library's own failure, not the check: " << e.what();
    }
  }
}

// The restart is written beside the file it replaces and takes its place
// only when it is committed; one that fails is removed, the old file kept.
TEST(RestartFile, IsPutInPlaceOnlyWhenCommitted) {
  const std::string dir = test::fresh_directory("restart");
  const std::string path = dir + "/run.restart.nc";
  std::ofstream(path) << "older";
  StateFixture written;
  configure(written);
  fill(written.s);
  stage_restart(written.s, {617, 17, 2.0f}, "1.1.0", path);
  EXPECT_EQ(test::read_file(path), "older");
  commit_restart(written.s);
  EXPECT_NE(test::read_file(path), "older");
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++names;
  EXPECT_EQ(names, 1u) << "a staged file is left beside the restart";

  stage_restart(written.s, {618, 18, 2.0f}, "1.1.0", path);
  written.s.units.restart->discard();
  names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++names;
  EXPECT_EQ(names, 1u) << "a discarded restart is left";
}

// A restart that does not fit on the disk is removed at once, not when the
// run ends: the disk that is full gets its room back.
TEST(RestartFile, OneThatDoesNotFitIsRemovedAtOnce) {
  const std::string dir = test::fresh_directory("restart_full");
  if (const std::string why = test::mount_small_disk(dir, 64); !why.empty()) GTEST_SKIP() << why;
  test::fill_disk(dir, "filler", 8);
  StateFixture written;
  configure(written);
  fill(written.s);
  EXPECT_THROW(stage_restart(written.s, {617, 17, 2.0f}, "1.1.0", dir + "/run.restart.nc"), FatalError);
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++names;
  EXPECT_EQ(names, 1u) << "the restart that failed is still there";
}

}  // namespace
}  // namespace kosa
