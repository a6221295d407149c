// Implicit QL iteration for the symmetric tridiagonal eigenproblem.
#include "solver/symmetric_tridiagonal_eigen.h"

#include <cmath>
#include <vector>

namespace kosa::solver {

bool symmetric_tridiagonal_eigen(int n, double* d, double* off, double* z) {
  for (int j = 0; j < n; ++j)
    for (int q = 0; q < n; ++q) z[j * n + q] = j == q ? 1.0 : 0.0;
  if (n <= 1) return true;
  // The rotations accumulate into the vectors one per row (vt[q*n + j] is
  // element j of vector q), so that each rotation of two vectors runs along
  // two rows and vectorises; the same products as on z's columns, transposed
  // into z at the end.
  std::vector<double> vt(z, z + static_cast<std::size_t>(n) * n);
  // e[k] couples rows k and k+1 from here on.
  double* e = off;
  for (int k = 0; k + 1 < n; ++k) e[k] = off[k + 1];
  e[n - 1] = 0.0;

  constexpr int max_sweeps = 60;
  for (int l = 0; l < n; ++l) {
    int sweeps = 0;
    for (;;) {
      // Find the first negligible coupling at or below l: the block l..mm splits off.
      int mm = l;
      for (; mm < n - 1; ++mm) {
        const double dd = std::fabs(d[mm]) + std::fabs(d[mm + 1]);
        if (std::fabs(e[mm]) + dd == dd) break;
      }
      if (mm == l) break;  // d[l] is an eigenvalue
      if (++sweeps > max_sweeps) return false;
      // Shift from the leading 2x2 block, then one implicit QL sweep from mm up to l.
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = std::hypot(g, 1.0);
      g = d[mm] - d[l] + e[l] / (g + std::copysign(r, g));
      double s = 1.0, c = 1.0, p = 0.0;
      int i = mm - 1;
      for (; i >= l; --i) {
        const double f = s * e[i], b = c * e[i];
        r = std::hypot(f, g);
        e[i + 1] = r;
        if (r == 0.0) {  // underflow: deflate and restart
          d[i + 1] -= p;
          e[mm] = 0.0;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        double* __restrict const vi = vt.data() + static_cast<std::size_t>(i) * n;
        double* __restrict const vi1 = vi + n;
        for (int k = 0; k < n; ++k) {
          const double zk1 = vi1[k];
          vi1[k] = s * vi[k] + c * zk1;
          vi[k] = c * vi[k] - s * zk1;
        }
      }
      if (r == 0.0 && i >= l) continue;
      d[l] -= p;
      e[l] = g;
      e[mm] = 0.0;
    }
  }
  for (int j = 0; j < n; ++j)
    for (int q = 0; q < n; ++q) z[j * n + q] = vt[static_cast<std::size_t>(q) * n + j];
  return true;
}

}  // namespace kosa::solver
