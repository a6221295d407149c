// The parameter echo: general part and one block per active forcing case.
#include "control/echo.h"

namespace kosa {

namespace {
constexpr const char* separator = " ========================================= ";
}

void echo_general(ModelState& s, const EchoedLocals& locals) {
  const Grids& g = s.grids;
  const Base& b = s.base;
  print(s, separator);
  print(s, " input parameters to KOSA model ");
  print(s, separator);
  print(s, " BYTESWAP = ", s.grads.byteswap, " =1 if byteswapping needed");
  print(s, " NX = ", s.dsize.nx, " number of horizontal grid points");
  print(s, " NZ = ", s.dsize.nz, " number of vertical grid points");
  print(s, " DX = ", g.dx, " horizontal grid spacing (m)");
  print(s, " DZ = ", g.dz, " vertical grid spacing (m)");
  print(s, " DT = ", g.dt, " time step (s)");
  print(s, " TIMEND = ", g.timend, " model runtime (s)");
  print(s, " PLOT = ", g.plot, " plotting interval (s)");
  print(s, " IPRESSURE = ", s.blktr.ipressure, " output pressure decomps ");
  print(s, " IANELASTIC = ", s.comp.ianelastic, " anelastic=1 compressible=0");
  print(s, " CSND = ", s.sound.csnd, " sound speed (m/s)");
  print(s, " CSTAR = ", s.constants.cstar, " gravity wave speed for boundary (m/s)");
  print(s, " DKX = ", s.difus.dkx, " horizontal diffusion (m*m/s)");
  print(s, " DKZ = ", s.difus.dkz, " vertical diffusion (m*m/s)");
  print(s, " EPS = ", s.difus.eps, " leapfrog time filter (ndim)");
  print(s, " BVPBL = ", locals.bvpbl, " PBL BV freq (1/s)");
  print(s, " PBLD = ", b.pbld, " PBL depth (m)");
  print(s, " BVTROPO = ", locals.bvtropo, " free tropospheric BV freq (1/s)");
  print(s, " TROPO = ", b.tropo, " tropopause height (m)");
  print(s, " BVSTRAT = ", locals.bvstrat, " stratospheric BV freq (1/s)");
  print(s, " PSURF = ", b.psurf, " surface pressure (mb)");
  print(s, " USURF = ", b.usurf, " surface wind speed (m/s)");
  print(s, "   1st layer shear ", b.shear1, " (1/s); depth ", b.sdepth1, " m");
  print(s, "   2nd layer shear ", b.shear2, " (1/s); depth ", b.sdepth2, " m");
  print(s, "   3rd layer shear ", b.shear3, " (1/s)");
  print(s, separator);
}

void echo_thermal(ModelState& s) {
  const ThermalCase& c = s.thermal_case;
  print(s, " Initial thermal is activated ");
  print(s, "  DELT = ", c.delt, " amplitude (K)");
  print(s, "  RADX = ", c.radx, " horizontal radius (m)");
  print(s, "  RADZ = ", c.radz, " vertical radius (m)");
  print(s, "  ZCNT = ", c.zcnt, " thermal center height (m)");
  print(s, separator);
}

void echo_surface_flux(ModelState& s) {
  const HeatfluxCase& c = s.heatflux_case;
  print(s, " Surface heat flux activated ");
  print(s, "  TDELT = ", c.tdelt, " initial ground-air T diff (K)");
  print(s, "  ICOAST = ", c.icoast, " coastline location (gridpt)");
  print(s, "  CDH = ", c.cdh, " heat flux coefficient (ndim)");
  print(s, "  IRAND = ", c.irand, " randomize land surface heat flux");
  print(s, separator);
}

void echo_streamfunction(ModelState& s, const EchoedLocals& locals) {
  const StrfcnCase& c = s.strfcn_case;
  print(s, " Momentum streamfunction source activated ");
  print(s, "  S_REPEAT = ", c.s_repeat, " (1 for repeating source)");
  print(s, "  S_AMPL = ", c.s_ampl, " source amplitude ");
  print(s, "  S_ZNAUGHT = ", c.s_znaught, " source center height (m)");
  print(s, "  S_HWAVEL = ", locals.s_hwavel, " source horiz wavelength (m)");
  print(s, "  S_VWAVEL = ", locals.s_vwavel, " source vert wavelength (m)");
  print(s, "  S_PERIOD = ", c.s_period, " oscillation period (s)");
  print(s, separator);
}

void echo_heat_source(ModelState& s) {
  const HeatsrcCase& c = s.heatsrc_case;
  print(s, " Heat source activated ");
  print(s, "  H_AMPL = ", c.h_ampl, " heat source amplitude (K/s)");
  print(s, "  H_RADIUS_X = ", c.h_radius_x, " horizontal radius (m)");
  print(s, "  H_RADIUS_Z = ", c.h_radius_z, " vertical radius (m)");
  print(s, "  H_CENTER_Z = ", c.h_center_z, " source center height (m)");
  print(s, "  H_FREQ = ", c.h_freq, " oscillation frequency (1/s)");
  print(s, "  H_MODES = ", c.h_modes, " vertical modes (1 or 2)");
  print(s, separator);
}

void echo_seabreeze(ModelState& s) {
  const SeabreezeCase& c = s.seabreeze_case;
  print(s, " Rotunno seabreeze heat source activated ");
  print(s, "  SB_AMPL = ", c.sb_ampl, " heat source amplitude (K/s)");
  print(s, "  SB_X0 = ", c.sb_x0, " horizontal factor (m)");
  print(s, "  SB_Z0 = ", c.sb_z0, " vertical depth (m)");
  print(s, "  SB_PERIOD = ", c.sb_period, " source period (days)");
  print(s, "  SB_LATITUDE = ", c.sb_latitude, " latitude (degrees)");
  print(s, "  SB_LINEAR = ", c.sb_linear, " 1=linearize model ");
  print(s, separator);
}

void echo_cooling_zone(ModelState& s) {
  const CoolzoneCase& c = s.coolzone_case;
  print(s, " Storm-adaptive cooling zone activated ");
  print(s, "  CZ_AMPL = ", c.cz_ampl, " cooling zone amplitude (K)");
  print(s, "  CZ_RIGHTEDGE = ", c.cz_rightedge, " zone right edge (%)");
  print(s, "  CZ_DEPTH = ", c.cz_depth, " zone depth (m)");
  print(s, "  CZ_WIDTH = ", c.cz_width, " zone width (m)");
  print(s, "  CZ_COOLRATE = ", c.cz_coolrate, " cooling rate (K/s)");
  print(s, separator);
}

void echo_cold_block(ModelState& s) {
  const CoolzoneCase& c = s.coolzone_case;
  print(s, " Impulsive cold block implemented ");
  print(s, "  CZ_AMPL = ", c.cz_ampl, " perturbation in cold block (K)");
  print(s, "  CZ_RIGHTEDGE = ", c.cz_rightedge, " block right edge (%)");
  print(s, "  CZ_DEPTH = ", c.cz_depth, " block depth (m)");
  print(s, "  CZ_WIDTH = ", c.cz_width, " block width (m)");
}

}  // namespace kosa
