// Power "^" and element-wise power ".^" on values.
#include "values/power.h"

#include <cmath>

#include "values/complex.h"
#include "values/complex_linalg.h"
#include "values/matrix_conversions.h"
#include "values/numeric_matrix.h"
#include "values/output_stream.h"
#include "values/power_families.h"
#include "values/stack_guard.h"
#include "values/stop_probe.h"
#include "values/value_matrix.h"

namespace {

int ReportTypes(const CValue& a, const CValue& b)
{
    // The report is followed by 10, the status of a reported failure; ReportShapes does the same.
    ReportError() << "Calculating a raise to the power, " << CValue::TypeNameOf(a.Type()) << " and "
                  << CValue::TypeNameOf(b.Type()) << " type";
    return 10;
}

int ReportShapes()
{
    ReportError() << "Array power, matrices must be a same sizes";
    return 10;
}

// Only real and complex values count as scalars; matrices and other kinds do not.
bool IsScalar(const CValue& v) { return v.Type() == VT_REAL || v.Type() == VT_COMPLEX; }

// Scalar ^ scalar into a; both are numbers.
void ScalarPower(CValue& a, const CValue& b)
{
    if (a.Type() == VT_REAL && b.Type() == VT_REAL) {
        double x = a.Real(), y = b.Real();
        // std::pow gives NaN for a negative base with a non-integer exponent, so that case goes
        // complex, while whole exponents stay real: (-2)^3 = -8.
        if (x < 0 && y != std::floor(y)) {
            Complex r;
            ComplexPowReal(r, Complex(x, 0.0), y);
            a.SetComplex(r);
        } else {
            a.Real() = std::pow(x, y);
        }
        return;
    }
    Complex r;
    // For any other pair, the real operand is lifted and the result is always complex.
    if (a.Type() == VT_REAL)
        RealPowComplex(r, a.Real(), b.ComplexRef());
    else if (b.Type() == VT_REAL)
        ComplexPowReal(r, a.ComplexRef(), b.Real());
    else
        ComplexPowComplex(r, a.ComplexRef(), b.ComplexRef());
    a.SetComplex(r);
}

void PowCell(Complex& z, const Complex& p)
{
    Complex r;
    // A complex exponent with a zero imaginary part takes the real-exponent routine.
    if (p.im == 0.0)
        ComplexPowReal(r, z, p.re);
    else
        ComplexPowComplex(r, z, p);
    z = r;
}

// Matrix ^ scalar on value cells that are not all numbers.
int ValueCellMatrixPower(CValueMatrix& m, const CValue& b) { return MatrixSqrtOrPower(m, b); }

int MatrixPowerScalar(CValue& a, const CValue& b)
{
    CValueMatrix& m = a.Matrix();
    CComplexMatrix A;
    // Cells that do not all convert to Complex take the value-cell path, which keeps each cell's
    // kind.
    if (!ValueToComplexMatrix(m, A)) return ValueCellMatrixPower(m, b);
    // The matrix is written back from A whatever status Power returned.
    int st = CComplexMatrix::Power(A, b.GetComplex());
    ComplexMatrixToValue(A, m);
    return st;
}

int ScalarPowerMatrix(CValue& a, const CValue& b)
{
    const CValueMatrix& bm = b.Matrix();
    // A 0 x 0 matrix does not count as square here, so it takes the cell-by-cell branch, which has
    // no cells to visit.
    bool square = bm.Rows() == bm.Cols() && bm.Rows() > 0;
    CComplexMatrix B;
    if (ValueToComplexMatrix(bm, B)) {
        Complex s = a.GetComplex();
        if (square) {
            if (ThreadStopRequested()) return 25;  // each copy of a large matrix is a long step
            // s ^ B = exp(log(s) B)
            if (int st = ScalarPowMatrix(s, B)) return st;
            CValue out;
            ComplexMatrixToValue(B, out.MakeMatrix(0, 0));
            a.Swap(out);
            return 0;
        }
        // A matrix that is not square gives an element-wise result: each cell is s raised to that
        // cell.
        for (int r = 0; r < B.Rows(); ++r)
            for (int c = 0; c < B.Cols(); ++c) {
                Complex z = s;
                PowCell(z, B.Cell(r, c));
                B.Cell(r, c) = z;
            }
        CValue out;
        ComplexMatrixToValue(B, out.MakeMatrix(0, 0));
        a.Swap(out);
        return 0;
    }
    if (square) {
        CValue out(b);
        // The qualifier reaches the routine from power_families.h, which an unqualified call would
        // not find past this file's own ScalarPowerMatrix. That routine works on a copy of b, and
        // the copy then replaces a.
        if (int st = ::ScalarPowerMatrix(a, out.Matrix())) return st;
        a.Swap(out);
        return 0;
    }
    CValue out;
    CValueMatrix& om = out.MakeMatrix(bm.Rows(), bm.Cols());
    for (int r = 0; r < bm.Rows(); ++r)
        for (int c = 0; c < bm.Cols(); ++c) {
            // Each cell raises a copy of a through ValuePower, so nested matrix cells recurse.
            CValue cell(a);
            if (int st = ValuePower(cell, bm.Cell(r, c))) return st;
            om.Cell(r, c).Swap(cell);
        }
    a.Swap(out);
    return 0;
}

}  // namespace

int ValuePower(CValue& a, const CValue& b)
{
    bool as = IsScalar(a), bs = IsScalar(b);
    bool am = a.Type() == VT_MATRIX, bm = b.Type() == VT_MATRIX;
    if ((am || bm) && NestingTooDeep()) return 10;  // each level of nested cells looks at the stack
    if (as && bs) {
        ScalarPower(a, b);
        return 0;
    }
    if (as && bm) return ScalarPowerMatrix(a, b);
    if (am && bs) return MatrixPowerScalar(a, b);
    // Matrix ^ matrix is cell by cell, not a matrix product, and the shapes must agree.
    if (am && bm) {
        CValueMatrix& x = a.Matrix();
        const CValueMatrix& y = b.Matrix();
        if (x.Rows() != y.Rows() || x.Cols() != y.Cols()) return ReportShapes();
        for (int r = 0; r < x.Rows(); ++r)
            for (int c = 0; c < x.Cols(); ++c)
                if (int st = ValuePower(x.Cell(r, c), y.Cell(r, c))) return st;
        return 0;
    }
    return ReportTypes(a, b);
}

namespace {
// A walk that saw the program's stop: the statement fails with the stop and
// drops the value it worked on.
int ArrayPowerStopped()
{
    NoteOutOfMemory();
    return 10;
}
}  // namespace

// Unlike ValuePower, a matrix with a scalar is always taken element-wise here, never as a matrix
// power.
int ValueArrayPower(CValue& a, const CValue& b)
{
    bool as = IsScalar(a), bs = IsScalar(b);
    bool am = a.Type() == VT_MATRIX, bm = b.Type() == VT_MATRIX;
    if ((am || bm) && NestingTooDeep()) return 10;
    if (as && bs) {
        ScalarPower(a, b);
        return 0;
    }
    if (as && bm) {
        const CValueMatrix& y = b.Matrix();
        CValue out;
        CValueMatrix& o = out.MakeMatrix(y.Rows(), y.Cols());
        int st = 0;
        CEachCell each;
        for (int r = 0; r < y.Rows() && !st; ++r)
            for (int c = 0; c < y.Cols() && !st; ++c) {
                if (each.Stopped()) return ArrayPowerStopped();
                CValue cell(a);
                // A failing cell is still stored, then both loops end; a receives the partly
                // filled matrix and the cell's status is returned.
                st = ValueArrayPower(cell, y.Cell(r, c));
                o.Cell(r, c).Swap(cell);
            }
        a.Swap(out);
        return st;
    }
    if (am && bs) {
        CValueMatrix& x = a.Matrix();
        CEachCell each;
        for (int r = 0; r < x.Rows(); ++r)
            for (int c = 0; c < x.Cols(); ++c) {
                if (each.Stopped()) return ArrayPowerStopped();
                // Cells are raised in place, so a failure leaves the earlier cells already raised.
                if (int st = ValueArrayPower(x.Cell(r, c), b)) return st;
            }
        return 0;
    }
    if (am && bm) {
        CValueMatrix& x = a.Matrix();
        const CValueMatrix& y = b.Matrix();
        if (x.Rows() != y.Rows() || x.Cols() != y.Cols()) return ReportShapes();
        CEachCell each;
        for (int r = 0; r < x.Rows(); ++r)
            for (int c = 0; c < x.Cols(); ++c) {
                if (each.Stopped()) return ArrayPowerStopped();
                if (int st = ValueArrayPower(x.Cell(r, c), y.Cell(r, c))) return st;
            }
        return 0;
    }
    return ReportTypes(a, b);
}

// The value-cell families throughout: matrix cells keep their own kinds instead
// of coming back as Complex cells of the numeric path.
CValue ValuePowerOf(const CValue& a, const CValue& b)
{
    bool as = IsScalar(a), bs = IsScalar(b);
    bool am = a.Type() == VT_MATRIX, bm = b.Type() == VT_MATRIX;
    CValue r;
    int st = 0;
    if (as && bs) {
        // a is copied, so neither operand is changed.
        r = a;
        ScalarPower(r, b);
    } else if (as && bm) {
        // The value-cell families are used even for all-number matrices; st carries their status.
        r.MakeMatrix(0, 0) = PowerResultMatrix(a, b.Matrix(), &st);
    } else if (am && bs) {
        r.MakeMatrix(0, 0) = PowerResultMatrix(a.Matrix(), b, &st);
    } else if (am && bm) {
        r.MakeMatrix(0, 0) = PowerResultMatrix(a.Matrix(), b.Matrix(), &st);
    } else {
        // Other kinds are reported and r stays empty.
        ReportTypes(a, b);
    }
    if (st) r.Clear();  // failed, as a failed pair of scalars: nothing
    return r;
}
