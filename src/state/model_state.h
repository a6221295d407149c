// The whole state of a model run: the shared blocks, one instance per run.
//
// Every block starts zero-filled (the instance is value-initialised by
// make_model_state, its arrays are zero when size_fields maps them) and
// several routines rely on that.  Routines take the state by reference and
// keep the model's names for its members.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "state/field_arena.h"
#include "state/fields.h"
#include "state/parameter.h"
#include "state/schemes.h"
#include "state/thread_team.h"

namespace kosa {

// The state holds the solver and the run's channels without depending on
// their layers: make_model_state (control/make_model_state.h) builds them.
class Blktri;
class RunObserver;
namespace io {
class Console;
class TextFile;
class RecordFile;
class NetcdfSeries;
class CaseLock;
class StagedFile;
}  // namespace io

// ---- prognostic fields: next (being computed), now (current), past ----------

struct UWind {
  Field2D u_next, u_now, u_past;  // total horizontal wind incl. uinit, m/s (u points)
};
struct VWind {
  Field2D v_next, v_now, v_past;  // north-south wind, m/s (u points)
  int ivflag;                     // 1: v and the Coriolis terms are active
};
struct WWind {
  Field2D w_next, w_now, w_past;  // vertical wind, m/s (w points)
};
struct PTemp {
  Field2D th_next, th_now, th_past;  // potential-temperature perturbation from tinit, K
};
struct PiPrt {
  Field2D pi_next, pi_now, pi_past;  // Exner-function perturbation from pib
};

// ---- run size, spacing, switches and constants ------------------------------

struct DSize {
  int nx, nz;  // columns and levels in use
};
// How the rows of the 2-D fields lie in memory: the one stride that all of
// them have (Field2D::stride), set with the grid by size_fields.
struct Layout {
  int stride;  // floats from one row of a field to the next
};
struct Grids {
  float dx;      // horizontal spacing, m
  float dz;      // vertical spacing, m
  float time;    // model time, s: nstep * dt
  int nstep;     // steps taken so far
  float timend;  // run length, s
  float dt;      // time step, s
  float d2t;     // leapfrog interval, s: dt on the first step, 2 dt after
  float plot;    // output interval, s
};
struct Leap {
  float dtx, dtz;  // d2t/dx, d2t/dz (s/m)
};
struct Comp {
  int ianelastic;  // 1: anelastic step, otherwise compressible
};
struct Sound {
  float csnd;   // sound speed, m/s
  float csnd2;  // its square, m2/s2
};
struct Difus {
  float dkx, dkz;  // horizontal and vertical diffusion, m2/s
  float eps;       // Robert-Asselin filter coefficient
};
struct Model {
  int linear;  // 1: linearised dynamics
};
struct Rotate {
  float fcor;  // Coriolis parameter, 1/s
};
struct Constants {  // the block `const`
  float g;          // 9.8 m/s2
  float cp;         // 1004 J/(kg K)
  float rd;         // 287 J/(kg K)
  float p0;         // 100000 Pa
  float cstar;      // gravity-wave speed of the lateral boundaries, m/s
  float pival;      // 3.1415927
  float xk;         // rd/cp = 0.28585657
  float cvrd;       // cv/rd = 2.4982579
};

// ---- base state -------------------------------------------------------------

struct Base {
  Profile uinit;                     // base wind at scalar levels, m/s
  Profile tinit;                     // base potential temperature at scalar levels, K
  Profile qinit;                     // base mixing ratio, kg/kg (all zero)
  Profile rou;                       // density at scalar levels, kg/m3
  Profile row;                       // density at w levels, kg/m3
  Profile pib;                       // base Exner function at scalar levels; pib(1), pib(nz) stay 0
  Profile zeros;                     // all zero: the profile of fields without a base part
  float bvpbl2, bvtropo2, bvstrat2;  // squared Brunt-Vaisala frequencies, 1/s2
  float pbld, tropo;                 // boundary-layer depth, tropopause height, m
  float psurf;                       // surface pressure, Pa (read in mb)
  float usurf;                       // surface wind, m/s
  float shear1, sdepth1;             // first-layer shear (1/s) and depth (m)
  float shear2, sdepth2;             // second-layer shear (1/s) and depth (m)
  float shear3;                      // third-layer shear, 1/s
};

// ---- forcing cases ----------------------------------------------------------

struct ThermalCase {
  int ithermal;        // 1: initial thermal
  float delt;          // amplitude, K
  float radx;          // horizontal radius, m (the Skamarock-Klemp shape's half-width a)
  float radz;          // vertical radius, m
  float zcnt;          // centre height, m
  float xcnt = -1.0f;  // centre, m from the left side (face 2); negative: the middle column
  int ishape = 1;      // 1: cos^2 in the ellipse; 2: Skamarock and Klemp's sin(pi z/H)/(1 + (x - xc)^2/a^2)
};
struct HeatfluxCase {
  int ishflux;  // 1: surface heat flux
  float tdelt;  // initial ground-air difference, K
  int icoast;   // coastline column
  Row tsurf;    // ground potential temperature per column, K
  float cdh;    // heat-flux coefficient
  int irand;    // 1: randomised land flux
  Row addflx;   // flux multiplier per column
};
struct StrfcnCase {
  int istrfcn;      // 1: momentum streamfunction source
  Field2D str;      // source shape at cell corners
  float psik;       // 2 pi / s_hwavel, 1/m
  float psim;       // 2 pi / s_vwavel, 1/m
  float s_ampl;     // amplitude
  float s_znaught;  // centre height, m
  float s_repeat;   // 1.0: repeated across the domain
  float s_omega;    // 2 pi / s_period, 1/s
  float s_period;   // period, s
  float s_fac;      // cos(s_omega time)
};
struct HeatsrcCase {
  int ihsrc;         // 1: atmospheric heat source
  Field2D hsrc;      // heating shape, K/s
  float h_ampl;      // amplitude, K/s
  float h_radius_x;  // horizontal radius, m
  float h_radius_z;  // vertical radius, m
  float h_center_z;  // centre height, m
  float h_freq;      // oscillation frequency, 1/s
  float h_modes;     // 1 or 2 vertical modes
  float h_fac;       // 1 + 0.25 sin(h_freq time)
};
struct SeabreezeCase {
  int iseabreeze;     // 1: sea-breeze heat source
  Field2D sb_hsrc;    // heating shape, K/s
  float sb_x0;        // horizontal scale, m
  float sb_z0;        // e-folding depth, m
  float sb_period;    // period, days
  float sb_omega;     // angular frequency, 1/s
  float sb_fac;       // sin(sb_omega time)
  float sb_ampl;      // amplitude, K/s
  float sb_latitude;  // degrees
  float sb_linear;    // 1.0: linearised model
};
struct CoolzoneCase {
  int icoolzone;       // 1 storm-adaptive zone, 2 impulsive cold block
  float cz_ampl;       // target cold anomaly, K
  float cz_rightedge;  // initial right edge, fraction of nx
  float cz_depth;      // zone top, m
  float cz_width;      // zone width, m
  float cz_coolrate;   // relaxation time constant, s
  float cz_rinv;       // 1/cz_coolrate, 1/s
  int igfgap;          // wanted columns between zone edge and gust front
  int icooll, icoolr;  // zone edge columns, inclusive
  int icoolw;          // zone width in columns
  int igf;             // gust-front column, 9999 while none
};

// The block of a case that keeps its state with the case (state/forcing_case.h):
// the case's file derives its own block from it.
struct CaseBlock {
  virtual ~CaseBlock() = default;
};
struct ForcingCase;

// ---- pressure solver and decomposition --------------------------------------

// The solver workspace: 8000 reals, or more when the grid is so wide that a
// solve's scratch (w(2..3m+1), m = nx - 2 unknowns in x) needs them.
constexpr int solver_workspace_size(int nx) { return 3 * (nx - 2) + 1 > 8000 ? 3 * (nx - 2) + 1 : 8000; }

struct Blktr {
  Row am, bm, cm;                  // x coefficients of the pressure operator
  Profile an, bn, cn;              // z coefficients of the pressure operator
  std::span<float> wa;             // solver workspace; wa[0] is w(1)
  Field2D yinit;                   // right-hand side of the initialising call
  Field2D buoyw;                   // buoyancy at w points, m/s2
  Field2D pbyc;                    // buoyancy pressure (mb after output)
  Field2D advu;                    // advective forcing of u, m/s2
  Field2D advw;                    // advective forcing of w, m/s2
  Field2D ptot;                    // total diagnosed pressure (mb after output)
  Field2D pdyn;                    // dynamic pressure (mb after output)
  Field2D rhsb, rhsd, rhst;        // right-hand sides, overwritten by solutions
  int ipressure;                   // 1: decomposition computed and written
  std::unique_ptr<Blktri> blktri;  // the solver and what it keeps between calls
  ~Blktr();
};

struct Accel {
  Field2D dudtd, dwdtd;  // accelerations from the dynamic pressure, m/s2
  Field2D dudtb, dwdtb;  // from the buoyancy pressure (w: plus buoyancy)
  Field2D dudtt, dwdtt;  // their sums
};

struct Grads {
  int nwrite;           // output times written
  int nvars;            // fields per output time
  std::string ctlfile;  // control-file name, 80 positions, blank-padded
  std::string datfile;  // data-file name, 80 positions, blank-padded
  int ilen;             // position of the first blank of the case name, 0 if none
  float byteswap;       // 1.0: control file declares the data byte-swapped
  float first_time;     // model time of the first output time in the files, s: 0, or a restart's time
  // The control file's text before TDEF, which no output time changes, as it
  // was last made, and what it was made from: a control text is rewritten
  // at every output time, and its level lines take most of the making.
  struct CtlHead {
    std::string text;
    std::string datfile;
    int nxg = 0, nzg = 0;
    float dx = 0.0f, dz = 0.0f, byteswap = 0.0f;
  } ctl_head;
};

struct Temporary {
  Field2D tmp;   // derived output fields
  Field2D work;  // write_to_grads_dat's work grid (kept here: no allocation per output)
  // Pairs of rows, one pair for each level a sweep of the step may start
  // from, each row on a cache line: u's vertical flux, which the sweep
  // carries from one level to the next (face_flux_rows).
  std::span<float> face_fluxes;
};

// ---- the configuration as read ----------------------------------------------

// One namelist variable with the value the input gave it (or its default),
// before the configuration zeroes the parameters of the cases that are off
// and converts psurf: what the metadata file and the NetCDF files record of a
// run, and what a restart compares with the namelist it is continued with.
struct NamelistValue {
  std::string group;
  std::string name;
  std::variant<int, float, std::string> value;  // a case name without its trailing blanks, a choice by its name
  const Parameter* parameter = nullptr;         // its row of the parameter table: unit, meaning, range
};
struct NamelistRecord {
  std::vector<NamelistValue> values;  // every variable of the eleven groups, in reading order
};

// ---- the channels of the run ------------------------------------------------

struct Units {
  io::Console* console = nullptr;                 // standard output
  io::Console* error = nullptr;                   // standard error: warnings (none are written without it)
  std::istream* input = nullptr;                  // the namelist: standard input or a file
  std::string input_name = "standard input";      // how messages name the namelist's source
  std::unique_ptr<io::CaseLock> lock;             // <case>.lock: one run per case name and directory
  std::unique_ptr<io::TextFile> ctl;              // unit 44, the control file
  std::unique_ptr<io::RecordFile> dat;            // unit 66, the data file
  std::unique_ptr<io::NetcdfSeries> nc;           // <case>.nc, only when asked for
  std::unique_ptr<io::StagedFile> restart;        // <case>.restart.nc written, until the output time puts it in place
  std::unique_ptr<io::StagedFile> metadata_room;  // room kept on the disk for the metadata's last word
  std::string line;                               // buffer of the free-form record being built
  // A run embedded in another program: where its files go, whether it writes
  // any of its own, and who watches it (control/embedded_run.h).
  std::string directory;            // prefix of every file's path: empty, or a directory ending in '/'
  bool files = true;                // false: no lock, GrADS pair or metadata file (NetCDF and restarts as asked)
  RunObserver* observer = nullptr;  // told of every output time, asked at every step boundary
  ~Units();
};

// ---- the record of the run, for its metadata file -----------------------------

struct RunRecord {
  std::vector<float> output_times;  // model time of every output time written so far, s
  std::string version;              // of the program that wrote the run
  int steps = 0;                    // steps of the whole run
  int steps_per_output = 0;         // nplot
  std::uint64_t memory_bytes = 0;   // the estimate of the memory the run needs for its grid
  std::string path;                 // <casename>.json
  std::string target;               // the file it is written to (links followed)
  std::size_t times_in_file = 0;    // output times the file on disk lists
  std::string variables_text;       // the part on the output variables, made once
  std::string times_text;           // the output times as JSON numbers, one appended per output time
  std::string text;                 // the metadata text, rebuilt at every output time in place
  std::string continued_from;       // the restart file a continued run started from, else empty
  int continued_from_step = 0;      // the step count of that restart file
};

// ---- the threads of the run ---------------------------------------------------

// The team that runs the steps' level blocks, the solver's rows and modes and
// the output's levels; none (or one member) runs everything on the calling
// thread.  Every output bit is the same for any number of members.
struct Threads {
  std::unique_ptr<ThreadTeam> team;
};

struct ModelState {
  UWind uwind;
  VWind vwind;
  WWind wwind;
  PTemp ptemp;
  PiPrt piprt;
  DSize dsize;
  Layout layout;
  Grids grids;
  Leap leap;
  Comp comp;
  Sound sound;
  Difus difus;
  Model model;
  Rotate rotate;
  Schemes schemes;
  AbsorbingLayer absorbing;
  MonotoneWork monotone;
  Constants constants;
  Base base;
  ThermalCase thermal_case;
  HeatfluxCase heatflux_case;
  StrfcnCase strfcn_case;
  HeatsrcCase heatsrc_case;
  SeabreezeCase seabreeze_case;
  CoolzoneCase coolzone_case;
  // Every forcing case in the order of their groups, and the blocks of the
  // cases that keep theirs with the case (nullptr for the others), one per
  // case: set by the configuration's defaults.
  std::span<const ForcingCase* const> cases;
  std::vector<std::unique_ptr<CaseBlock>> case_blocks;
  Blktr blktr;
  Accel accel;
  Grads grads;
  Temporary temporary;
  NamelistRecord namelist_record;
  Units units;
  RunRecord record;
  Threads threads;
  FieldArena arena;  // the memory of every array above, mapped by size_fields
};

// The run's team when it has workers, else nullptr (the steps then take
// their one-thread paths).
inline ThreadTeam* parallel_team(const ModelState& s) {
  return s.threads.team != nullptr && s.threads.team->size() > 1 ? s.threads.team.get() : nullptr;
}

// The floats of one row of Temporary::face_fluxes: the stride and two more,
// in whole cache lines.
inline std::size_t face_flux_row_floats(const ModelState& s) {
  return (static_cast<std::size_t>(s.layout.stride) + 2 + 15) / 16 * 16;
}
// The pair of face-flux rows of a sweep that starts at level `first` (1..nz).
inline float* face_flux_rows(ModelState& s, int first) {
  return s.temporary.face_fluxes.data() + 2 * face_flux_row_floats(s) * static_cast<std::size_t>(first - 1);
}

// Row `n` (0..scheme_rows_per_level-1) of level k's scheme rows, zeroed by
// nobody: its user writes it before reading.  stride + 4 floats, from i = 0.
inline constexpr std::size_t scheme_rows_per_level = 7;
inline float* scheme_row(const ModelState& s, int k, int n) {
  const std::size_t row = (static_cast<std::size_t>(s.layout.stride) + 4 + 15) / 16 * 16;
  return s.monotone.scheme_rows.data() + row * (scheme_rows_per_level * static_cast<std::size_t>(k - 1) + n);
}

// Every 2-D field of the state.
inline constexpr int state_field_count = 36;
std::array<Field2D*, state_field_count> state_fields(ModelState& s);

// The bytes of the arrays of a state for a grid of nx x nz points: the 36
// fields of nz rows at the row stride of nx, the step's two flux rows a
// level, the profiles, rows and the solver's workspace.  Grows as nz x nx
// (38 x 4 bytes a point) plus a few rows and profiles.
std::size_t state_array_bytes(int nx, int nz);

// Maps the arrays of the state for a grid of nx x nz points, all zero, every
// field at the row stride of nx (row_stride_for), and sets the grid's layout.
// Called wherever a grid is set, before any array holds data: an earlier
// grid's arrays are given back, their values lost.  Throws std::bad_alloc
// when the system gives no memory.
void size_fields(ModelState& s, int nx, int nz);

// The path of one of the run's files named `name`: in the working directory,
// or in the directory an embedding program gave the run.
inline std::string run_file_path(const ModelState& s, const std::string& name) { return s.units.directory + name; }

}  // namespace kosa
