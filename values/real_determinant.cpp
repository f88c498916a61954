// Determinant of matrices without imaginary parts: the complex elimination's
// steps on doubles, at a quarter of its work.
#include <cmath>

#include "values/elimination.h"
#include "values/numeric_matrix.h"

namespace {

struct RealCellPolicy {
    using Cell = double;
    using Matrix = CRealMatrix;
    using Mag = double;
    static Mag Magnitude(double a) { return std::fabs(a); }
    static bool Greater(Mag a, Mag b) { return a > b; }
    static bool IsZero(double a) { return a == 0.0; }
    static void Assign(double& out, double a) { out = a; }
    static void SetReal(double& out, double x) { out = x; }
    static void Sub(double& out, double a, double b) { out = a - b; }
    static void Mul(double& out, double a, double b) { out = a * b; }
    static void Div(double& out, double a, double b) { out = a / b; }
    static void Neg(double& out, double a) { out = -a; }
    static bool InProductRange(double a) { return elimination::parts::InProductRange(Complex(a, 0.0)); }
    static int Exponent(double a) { return elimination::parts::Exponent(Complex(a, 0.0)); }
    static void ScaleByPowerOfTwo(double& a, int e) { a = std::ldexp(a, e); }
};

#if defined(__SANITIZE_THREAD__)
#define VELDRA_ROW_CLONES
#else
#define VELDRA_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#endif
VELDRA_ROW_CLONES void SubtractScaledRealRow(double* __restrict wi, const double* __restrict wr, double f, int from,
                                             int cols)
{
    for (int c = from; c < cols; c++) {
        const double t = f * wr[c];
        wi[c] = wi[c] - t;
    }
}

}  // namespace

template <>
void elimination::SubtractScaledRow<RealCellPolicy>(CRealMatrix& w, int i, int r, const double& f, int from)
{
    SubtractScaledRealRow(w.Row(i), w.Row(r), f, from, w.Cols());
}

bool HasImaginaryPart(const CComplexMatrix& m)
{
    for (int i = 0; i < m.Rows(); i++) {
        const Complex* row = m.Row(i);
        for (int j = 0; j < m.Cols(); j++)
            if (row[j].im != 0.0) return true;
    }
    return false;
}

double RealDeterminant(const CComplexMatrix& a)
{
    CRealMatrix w(a.Rows(), a.Cols());
    for (int i = 0; i < w.Rows(); i++) {
        const Complex* from = a.Row(i);
        double* to = w.Row(i);
        for (int j = 0; j < w.Cols(); j++) to[j] = from[j].re;
    }
    double det = 0.0;
    if (w.IsEmpty() && !a.IsEmpty()) return det;  // the copy was refused
    elimination::Determinant<RealCellPolicy>(w, det);
    return det;
}
