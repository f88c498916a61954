// Determinant of matrices without imaginary parts: LAPACK's LU and the
// product of its diagonal.
#include <algorithm>
#include <cmath>
#include <vector>

#include "values/lapack.h"
#include "values/numeric_matrix.h"
#include "values/stoppable_call.h"

bool HasImaginaryPart(const CComplexMatrix& m)
{
    for (int i = 0; i < m.Rows(); i++) {
        const Complex* row = m.Row(i);
        for (int j = 0; j < m.Cols(); j++)
            if (row[j].im != 0.0) return true;
    }
    return false;
}

double DiagonalDeterminant(const double* lu, int n, const int* ipiv)
{
    // Mantissa and power of two apart, the mantissa brought back near 1 at
    // every step: a product that leaves the double range on the way but ends
    // inside it keeps its digits, and one that ends beyond it is formed once,
    // as +-INF or +-0.
    double m = 1.0;
    long e = 0;
    bool negative = false;
    for (int i = 0; i < n; i++) {
        const double p = lu[(size_t)i * (size_t)n + (size_t)i];
        if (p == 0.0) return 0.0;
        if (ipiv[i] != i + 1) negative = !negative;
        if (!std::isfinite(p) || !std::isfinite(m)) {
            m *= p;  // INF or NaN: nothing left to scale
            continue;
        }
        int ep = 0;
        const double mp = std::frexp(p, &ep);
        int em = 0;
        m = std::frexp(m * mp, &em);
        e += (long)ep + em;
    }
    if (negative) m = -m;
    return std::isfinite(m) ? std::ldexp(m, (int)std::clamp(e, -100000L, 100000L)) : m;
}

double RealDeterminant(NumberVector& a, int n)
{
    std::vector<int> ipiv(n + LapackPadding(n), 0);
    int info = 0;
    if (StoppableOn(
            2.0 / 3.0 * n * n * n,
            [](NumberVector& a, std::vector<int>& ipiv, int& n, int& info) {
                dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
            },
            a, ipiv, n, info))
        return 0.0;
    // info > 0: an exactly zero pivot, a singular matrix.
    if (info != 0) return 0.0;
    return DiagonalDeterminant(a.data(), n, ipiv.data());
}
