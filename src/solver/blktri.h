// Block-tridiagonal solver of the separable pressure system.
//
// THE SYSTEM, for i = 1..m and j = 1..n:
//
//   an(j) x(i,j-1) + am(i) x(i-1,j) + (bn(j) + bm(i)) x(i,j)
//                  + cn(j) x(i,j+1) + cm(i) x(i+1,j) = y(i,j)
//
// No periodic coupling in z: terms with x(i,0), x(i,n+1) do not occur, so
// an(1), cn(n) are never read (np is taken as 1 whatever is passed).  mp = 0
// makes x periodic: x(0,j) is x(m,j) and x(m+1,j) is x(1,j), coupled by am(1)
// and cm(m); any other mp leaves x open, and am(1), cm(m) are never read.
// A periodic x part must be that of a uniform grid (am = cm = a > 0,
// bm = -2a: periodic_solver.h); the mp of every solve must be that of the
// initialisation.
//
// ARGUMENTS, in the fifteen-argument order of the call: iflg, np, n, an, bn,
// cn, mp, m, am, bm, cm, idimy, y, ierror, w.  Vectors are passed as pointers
// to their element 1; y has leading dimension idimy, so y(i,j) is
// y[(i-1) + (j-1)*idimy].  Only y(1..m, 1..n) is read or written.
//
// TWO PHASES.  iflg = 0 initialises from n, an, bn, cn (and m, am, bm, cm,
// idimy, which let it prepare a faster method for those x coefficients); y is
// not used.  Any other iflg solves for the right-hand side in y and overwrites
// it with the solution.  A solve must get the n, an, bn, cn of the
// initialisation; its m, am, bm, cm may differ from those of the
// initialisation (the solve is then slower but still exact).  Any number of
// solves may follow one initialisation.
//
// ierror:
//   0  success
//   1  m < 5                              (checked first, every call)
//   2  n < 3                              (every call)
//   3  idimy < m                          (every call)
//   4  the z coefficients could not be prepared (an(j) cn(j-1) = 0 with only
//      one of the two zero); on a solve: no successful initialisation, or n,
//      an, bn, cn differ from it.  y is left unchanged.
//   5  an(j) cn(j-1) < 0 for some j in 2..n (initialising call)
//   6  mp = 0 with x coefficients of no uniform periodic grid, or a solve
//      whose mp or x coefficients differ from a periodic initialisation
// Codes 1-3 return at once, with w(1) unchanged.  Every call that passes them
// first stores in w(1) the workspace length
//   (K-2) 2^(K+1) + K + 5 + max(2n, 6m),  K the smallest integer >= 2 with 2^K >= n+1
// (1886 for m = 99, n = 82; 4298 for m = 501, n = 120).  The caller provides
// that many elements; a solve uses w(2..3m+1) as scratch.  What the
// initialisation prepares is kept in this object, allocated by the
// initialising call only; a solve allocates nothing.
//
// SINGULAR SYSTEMS.  When both the x and the z rows sum to zero and every
// neighbour coupling is nonzero (Neumann conditions on all four sides, as the
// model's pressure operator), the operator's null space is the constants, and a solution exists only when
// sum over i,j of  wgt(i,j) y(i,j) = 0,  wgt(i,j) = lx(i) lz(j),
// lx and lz the left null vectors of the x and z parts (lz(j+1) = lz(j)
// cn(j)/an(j+1), likewise lx; for the model's operator lz(j) is
// rou(j+1) tinit(j+1) and lx is constant).  A right-hand side is consistent
// only to its rounding (and, with radiation boundaries, not even that), so
// the solver first removes the constant c = sum(wgt y)/sum(wgt) from every
// element of y and then solves the consistent system.  The result does not
// depend on the method used; it is fixed up to an additive constant, so
// callers use it relative to one element, and its values are finite.
//
// METHODS.  When the x coefficients are those of a uniform grid with
// zero-gradient ends (am = cm = a, bm = -2a, -a in the end rows, as the
// model's) and the z part is diagonally dominant, a cosine transform in x
// leaves one tridiagonal system in z per cosine mode (cosine_solver.h).
// Otherwise the z part is diagonalised once, at the initialisation, and each
// solve is a transform in z plus one tridiagonal solve in x per z mode
// (z_eigen_solver.h).  Both are direct and accurate to single precision, and
// both give the same result for the same arguments in every run.
#pragma once

#include <memory>

namespace kosa {

class ThreadTeam;

class Blktri {
 public:
  // automatic: the fastest method that suits the coefficients; general: always
  // the method that diagonalises the z part (for tests of that method).
  enum class Method { automatic, general };

  explicit Blktri(Method method = Method::automatic);
  ~Blktri();
  Blktri(const Blktri&) = delete;
  Blktri& operator=(const Blktri&) = delete;

  void operator()(int iflg, int np, int n, const float* an, const float* bn, const float* cn, int mp, int m,
                  const float* am, const float* bm, const float* cm, int idimy, float* y, int& ierror, float* w);

  // Solves on this team from now on (nullptr: on the calling thread), with
  // the same results; set it outside the time loop (the fast method plans
  // each member's transforms).
  void set_team(ThreadTeam* team);

  // The workspace length stored in w(1) (as a real by the call).
  static double workspace_length(int n, int m);

  // An upper estimate of the bytes the solver keeps for a system of n x m
  // unknowns: the cosine method's mode, pivot and transform arrays (about six
  // floats an unknown at padded rows), the general method's two n x n
  // matrices, and a margin for the transform plans.
  static double memory_estimate(int n, int m);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kosa
