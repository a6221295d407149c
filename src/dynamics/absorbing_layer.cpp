// The absorbing layer's rates and its damping term.
#include "dynamics/absorbing_layer.h"

#include <algorithm>
#include <cmath>

namespace kosa {

namespace {

// sin^2 (pi/2 d/depth) / time for a point d into a layer `depth` deep, 0 outside it.
float layer_rate(float d, float depth, float time) {
  if (!(depth > 0.0f) || d <= 0.0f) return 0.0f;
  const float half_pi = 1.5707964f;
  const float sine = std::sin(half_pi * std::min(d / depth, 1.0f));
  return sine * sine / time;
}

}  // namespace

void set_absorbing_layer(ModelState& s) {
  const Schemes& c = s.schemes;
  AbsorbingLayer& a = s.absorbing;
  a.on = c.damp_depth > 0.0f || c.damp_width > 0.0f;
  if (!a.on) return;
  const int nx = s.dsize.nx, nz = s.dsize.nz;
  const float dx = s.grids.dx, dz = s.grids.dz;
  // The lid is w level nz; the sides are the faces 2 and nx.
  const float lid = static_cast<float>(nz - 2) * dz;
  const float bottom = lid - c.damp_depth;
  for (int k = 1; k <= nz; ++k) {
    a.scalar_level[k] = layer_rate((static_cast<float>(k) - 1.5f) * dz - bottom, c.damp_depth, c.damp_time);
    a.w_level[k] = layer_rate(static_cast<float>(k - 2) * dz - bottom, c.damp_depth, c.damp_time);
  }
  const float right = static_cast<float>(nx - 2) * dx;
  const auto side = [&](float x) {
    const float nearest = std::min(x, right - x);
    return layer_rate(c.damp_width - nearest, c.damp_width, c.damp_time);
  };
  for (int i = 1; i <= nx; ++i) {
    a.centre[i] = side((static_cast<float>(i) - 1.5f) * dx);
    a.face[i] = side(static_cast<float>(i - 2) * dx);
  }
}

void absorb_rate(const Field2D& past, int k, float base, float level, const Row& column, int first, int last,
                 float* rate) {
  const float* p = past.row(k);
  for (int i = first; i <= last; ++i) rate[i] = rate[i] - std::max(level, column[i]) * (p[i] - base);
}

void absorb_level(Field2D& next, const Field2D& past, int k, float base, float level, const Row& column, int first,
                  int last, float d2t) {
  const float* p = past.row(k);
  float* n = next.row(k);
  for (int i = first; i <= last; ++i) n[i] = n[i] - d2t * std::max(level, column[i]) * (p[i] - base);
}

}  // namespace kosa
