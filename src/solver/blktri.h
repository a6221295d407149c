// Block-tridiagonal solver of the separable pressure system.
//
// The system, for i = 1..m and j = 1..n:
//
//   an(j) x(i,j-1) + am(i) x(i-1,j) + (bn(j) + bm(i)) x(i,j)
//                  + cn(j) x(i,j+1) + cm(i) x(i+1,j) = y(i,j)
//
// with np = mp = 1 (no periodic coupling: an(1), cn(n), am(1), cm(m) are zero
// and terms outside the index ranges do not occur).  Arrays are passed as
// pointers to their first element (element 1); y has leading dimension idimy,
// so y(i,j) is y[(i-1) + (j-1)*idimy].
//
// Two phases: iflg = 0 initialises from n, np, an, bn, cn, m and idimy (y is
// not used); any other iflg solves for the right-hand side in y, using the
// initialisation, and overwrites y(1..m, 1..n) with the solution.  Every solve
// must get the same n, np, an, bn, cn as the initialisation and w unchanged.
//
// ierror: 0 success; 1 m < 5; 2 n < 3; 3 idimy < m.  Codes 1-3 are returned
// before anything else is done, with w(1) unchanged.  Every call that passes
// these checks first stores in w(1) the workspace length
// (K-2) 2^(K+1) + K + 5 + max(2n, 6m), K the smallest integer >= 2 with
// 2^K >= n+1.
//
// The model's operator is singular (every row sums to zero, a Neumann
// problem): before solving, the part of y that violates the solvability
// condition is removed, y -= sum(wgt y)/sum(wgt) with the weights of the
// condition, so any method returns the same solution up to an additive
// constant; callers use solutions relative to element (1,1).
#pragma once

#include <memory>

namespace kosa {

class Blktri {
 public:
  Blktri();
  ~Blktri();
  Blktri(const Blktri&) = delete;
  Blktri& operator=(const Blktri&) = delete;

  void operator()(int iflg, int np, int n, const float* an, const float* bn, const float* cn, int mp, int m,
                  const float* am, const float* bm, const float* cm, int idimy, float* y, int& ierror, float* w);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kosa
