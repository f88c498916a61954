#pragma once
// Polynomial roots and interpolation; coefficients in ascending powers.
#include <vector>

#include "values/complex.h"

// Roots as the eigenvalues of the companion matrix, in the order of their
// positions on the diagonal of its Schur form (not sorted), each then
// refined by Newton steps on the polynomial itself. Zero leading
// (highest-power) coefficients are dropped first; exactly zero lowest
// coefficients give exact roots 0, placed after the others. 0 done; -1 fewer
// than two coefficients remain; -2 no convergence, or an INF or NAN
// coefficient. Both failures report "Failed to find a roots of a polynomial";
// roots then holds zeros (or nothing for -1). kPolyRootsStopped (nothing
// reported) when the program stopped on the way.
constexpr int kPolyRootsStopped = 25;
int PolyRoots(const Complex* coeffs, int count, std::vector<Complex>& roots);
// Coefficients (ascending) of the polynomial of degree n - 1 through (x[i], y[i]).
// 0 done; -1 when n < 2 (out untouched).
int PolyInterpolate(std::vector<Complex>& out, const Complex* x, const Complex* y, int n);
