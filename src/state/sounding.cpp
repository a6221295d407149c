// Base-state sounding: layered wind and stability, hydrostatic Exner function, densities.
#include "state/sounding.h"
#include "io/print.h"

#include <cmath>

namespace kosa {

namespace {

// Heights of the staggered levels: scalars (and u) at cell centres, w on the
// bottom faces, so w level 2 is the ground and scalar level 2 half a layer up.
float zu(int k, float dz) { return (static_cast<float>(k) - 1.5f) * dz; }
float zw(int k, float dz) { return static_cast<float>(k - 2) * dz; }

// Three shear layers stacked from the ground; each layer starts where the one
// below ends, so the profile has no jump at sdepth1 or sdepth1 + sdepth2.
// A level exactly on a layer top still belongs to the layer below it.
float layered_wind(const Base& b, float z, float dz) {
  if (z <= b.sdepth1) return b.usurf + b.shear1 * (z - dz / 2.0f);
  if (z <= b.sdepth1 + b.sdepth2) return b.usurf + b.shear1 * b.sdepth1 + b.shear2 * (z - b.sdepth1);
  return b.usurf + b.shear1 * b.sdepth1 + b.shear2 * b.sdepth2 + b.shear3 * (z - b.sdepth1 - b.sdepth2);
}

// The stability of the layer holding z; a level exactly at pbld or tropo
// already belongs to the layer above.
float layer_n2(const Base& b, float z) {
  if (z < b.pbld) return b.bvpbl2;
  if (z < b.tropo) return b.bvtropo2;
  return b.bvstrat2;
}

void clear_fields(ModelState& s) {
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  Field2D* const fields[] = {&s.uwind.u_now,   &s.uwind.u_past, &s.wwind.w_now,   &s.wwind.w_past,   &s.ptemp.th_now,
                             &s.ptemp.th_past, &s.piprt.pi_now, &s.piprt.pi_past, &s.strfcn_case.str};
  for (Field2D* f : fields) {
    for (int k = 1; k <= nz; ++k) {
      float* const r = f->row(k);
      for (int i = 1; i <= nx; ++i) r[i] = 0.0f;
    }
  }
}

}  // namespace

void sounding(ModelState& s) {
  Base& b = s.base;
  const Constants& c = s.constants;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dz = s.grids.dz;

  // Start from zero: profiles, the initial levels and the source shape.
  for (int k = 1; k <= nz; ++k) {
    b.uinit[k] = 0.0f;
    b.qinit[k] = 0.0f;
    b.zeros[k] = 0.0f;
  }
  clear_fields(s);

  // Wind profile, the surface wind at the two lowest levels.
  b.uinit[1] = b.usurf;
  b.uinit[2] = b.usurf;
  for (int k = 3; k <= nz - 1; ++k) {
    const float z = zu(k, dz);
    b.uinit[k] = layered_wind(b, z, dz);
    print(s, " zu ", z, " u ", b.uinit[k]);
  }
  b.uinit[nz] = b.uinit[nz - 1];

  // Potential temperature: ln(theta) grows by dz N^2/g per layer from 300 K.
  b.tinit[1] = 300.0f;
  b.tinit[2] = 300.0f;
  for (int k = 3; k <= nz - 1; ++k) {
    const float n2 = layer_n2(b, zu(k, dz));
    b.tinit[k] = std::exp(std::log(b.tinit[k - 1]) + dz * n2 / c.g);
  }
  b.tinit[nz] = b.tinit[nz - 1];

  // The first table: theta and the wind at every interior level.
  for (int k = 2; k <= nz - 1; ++k) print(s, " k ", k, " tinit ", b.tinit[k], " uinit ", b.uinit[k]);

  // Hydrostatic Exner function: half a layer from the surface pressure to
  // level 2, then whole layers with the mean virtual potential temperature.
  // pib(1) and pib(nz) are left at 0.
  auto thv = [&b](int k) { return b.tinit[k] * (1.0f + 0.61f * b.qinit[k]); };
  const float pi_surface = std::pow(b.psurf / c.p0, c.xk);
  b.pib[2] = pi_surface - c.g * dz / (2.0f * c.cp * thv(2));
  for (int k = 3; k <= nz - 1; ++k) b.pib[k] = b.pib[k - 1] - 2.0f * c.g * dz / (c.cp * (thv(k) + thv(k - 1)));

  // Density at scalar levels from the equation of state, rho = p0 pi^(cv/rd) / (rd theta).
  for (int k = 2; k <= nz - 1; ++k) b.rou[k] = c.p0 * std::pow(b.pib[k], c.cvrd) / (c.rd * b.tinit[k]);
  b.rou[1] = b.rou[2];
  b.rou[nz] = b.rou[nz - 1];

  // Density at w levels: the surface value at the ground, means above.
  b.row[1] = c.p0 * std::pow(pi_surface, c.cvrd) / (c.rd * b.tinit[2]);
  b.row[2] = b.row[1];
  for (int k = 3; k <= nz; ++k) b.row[k] = 0.5f * (b.rou[k] + b.rou[k - 1]);

  // The second table (heights and densities), then the scalar heights alone.
  for (int k = 2; k <= nz; ++k) {
    print(s, " k", k, " zw", zw(k, dz), " zu ", zu(k, dz), " rou ", b.rou[k], " row ", b.row[k], " pib ", b.pib[k]);
  }
  for (int k = 1; k <= nz; ++k) print(s, zu(k, dz));

  // At rest relative to the base state: u is the base wind everywhere.
  for (int k = 1; k <= nz; ++k) {
    float* const un = s.uwind.u_now.row(k);
    float* const up = s.uwind.u_past.row(k);
    const float u0 = b.uinit[k];
    for (int i = 1; i <= nx; ++i) {
      un[i] = u0;
      up[i] = u0;
    }
  }
}

}  // namespace kosa
