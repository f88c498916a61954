// Determinant of matrices without imaginary parts: the complex elimination's
// steps on doubles, at a quarter of its work.
#include <cmath>
#include <vector>

#include "values/elimination.h"
#include "values/numeric_matrix.h"

namespace {

// n x n doubles in one block, reached through row pointers that the pivoting
// exchanges.
struct RowBlock {
    std::vector<double> cells;
    std::vector<double*> rows;
    double** m_pRows = nullptr;
    int n = 0;
    int Rows() const { return n; }
    int Cols() const { return n; }
    bool IsEmpty() const { return n == 0; }
    double& Cell(int r, int c) const { return m_pRows[r][c]; }
    double* Row(int r) const { return m_pRows[r]; }
};

struct RealCellPolicy {
    using Cell = double;
    using Matrix = RowBlock;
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
void elimination::SubtractScaledRow<RealCellPolicy>(RowBlock& w, int i, int r, const double& f, int from)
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

double RealDeterminant(const double* a, int n)
{
    RowBlock w;
    w.n = n;
    w.cells.resize((size_t)n * (size_t)n);
    w.rows.resize((size_t)n);
    for (int i = 0; i < n; i++) {
        double* row = w.rows[i] = w.cells.data() + (size_t)i * (size_t)n;
        for (int j = 0; j < n; j++) row[j] = a[(size_t)j * (size_t)n + (size_t)i];
    }
    w.m_pRows = w.rows.data();
    double det = 0.0;
    elimination::Determinant<RealCellPolicy>(w, det);
    return det;
}
