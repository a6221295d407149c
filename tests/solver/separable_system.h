// Separable systems for the solver tests: coefficients of the model's pressure
// operator and of general operators, a double-precision dense reference solve,
// and the residual of a solution.
#pragma once

#include <cstdint>
#include <vector>

namespace kosa::test {

struct SeparableSystem {
  int m = 0, n = 0;
  std::vector<float> am, bm, cm;  // x rows, element 0 is am(1)
  std::vector<float> an, bn, cn;  // z rows
  bool singular = false;          // both parts have zero row sums
};

// The model's operator for an nx x nz grid over a stable, stratified base state
// (assembled by assemble_pressure_operator).
SeparableSystem model_system(int nx, int nz, float dx = 1000.0f, float dz = 250.0f);
// Random couplings in [0.5, 2) on both directions; zero_row_sums: diagonals
// -(lower + upper) (a singular Neumann-type operator whose null vectors are
// not constant), else -(lower + upper) - [0.1, 1) (regular).
SeparableSystem general_system(int m, int n, std::uint32_t seed, bool zero_row_sums);

// Weights of the solvability condition, wgt(i,j) = lx(i) lz(j), [j*m + i].
std::vector<double> solvability_weights(const SeparableSystem& sys);

// Uniform random right-hand side in [-1, 1), leading dimension idimy (other
// elements hold `pad`).
std::vector<float> random_rhs(const SeparableSystem& sys, int idimy, std::uint32_t seed, float pad = 0.0f);
// Subtracts sum(wgt y)/sum(wgt) from y(1..m,1..n) in double, then rounds.
void make_consistent(const SeparableSystem& sys, int idimy, std::vector<float>& y);
// Adds `fraction` times sum(|y|)/sum(wgt) to every element, so that the weighted
// sum of y is that fraction of the sum of its magnitudes.
void make_inconsistent(const SeparableSystem& sys, int idimy, std::vector<float>& y, double fraction);

// Dense Gaussian elimination in double.  For a singular system the constant
// that makes y consistent is removed first and the last equation is replaced
// by x(1,1) = 0.  Returns x as [j*m + i].
std::vector<double> dense_solve(const SeparableSystem& sys, int idimy, const std::vector<float>& y);

// max |A x - y| / (max row sum of |A| * max |x|), in double.
double relative_residual(const SeparableSystem& sys, int idimy, const std::vector<float>& x,
                         const std::vector<float>& y);

// max |x - ref| / max |ref|.
double relative_difference(const SeparableSystem& sys, int idimy, const std::vector<float>& x,
                           const std::vector<double>& ref);
// max |(x - x(1,1)) - (ref - ref(1,1))| / max |ref - ref(1,1)|.
double normalised_difference(const SeparableSystem& sys, int idimy, const std::vector<float>& x,
                             const std::vector<double>& ref);

}  // namespace kosa::test
