#pragma once
// A scalar to the power of a complex matrix, made with the matrix's own
// exponential (CComplexMatrix's decompositions, norms and powers are
// defined beside it, in complex_linalg.cpp).
#include "values/complex.h"

class CComplexMatrix;

// M = s^M: cell by cell when M is not square or is diagonal, else
// expm(log(s) M); for s = 0 the limit, the projector onto M's kernel along
// its range where each zero eigenvalue has all its eigenvectors and every
// other eigenvalue a positive real part (zero without a kernel), else "The
// matrix is singular" (10).
int ScalarPowMatrix(const Complex& s, CComplexMatrix& M);

// R upper triangular with R^2 = T (T upper triangular): the principal root.
// False where two zero eigenvalues meet with a coupling between them (no
// root: that cell stays 0).
bool TriangularSqrt(const CComplexMatrix& T, CComplexMatrix& R);
