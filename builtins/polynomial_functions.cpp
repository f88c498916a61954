// The "Polynomials" handlers: argument checks around the value core's
// polynomial operations and root finder.
#include "builtins/polynomial_functions.h"

#include <vector>

#include "values/output_stream.h"
#include "values/poly_roots.h"
#include "values/polynomial.h"
#include "values/value_matrix.h"

namespace {

// Refusal text shared by polyroots, polyder and polyint when their first argument is not a one-row
// matrix.
const char* const kCoefficients = "First argument must be a vector of polynomial coefficients";
// Refusal text shared by the two-row handlers (polysum, polysub, conv, deconv, intpoly); intpoly
// also gives it for rows of unequal length.
const char* const kTwoVectors = "Arguments must be a vectors of polynomial coefficients";

// A one-row matrix.
bool IsCoefficientRow(const CValue& v) { return v.Type() == VT_MATRIX && v.Matrix().Rows() == 1; }

// Reads row 0 unconditionally, so every caller first checks IsCoefficientRow on the value.
CPolynomial FromRow(const CValue& v) { return CPolynomial(v.Matrix().Row(0), v.Matrix().Cols()); }

// A 1 x n matrix of the coefficients; empty when there are none.
void WriteRow(const CPolynomial& p, CValue& out)
{
    // Built in a local and swapped in at the end, so out changes only once the row is complete;
    // out may be a cell of a matrix still being built, as in deconv.
    CValue result;
    // Three coefficients give a 1 x 3 matrix, none a 0 x 0 one; the loop runs to the columns
    // actually made.
    CValueMatrix& m = result.MakeMatrix(p.Count() > 0 ? 1 : 0, p.Count());
    for (int i = 0; i < m.Cols(); ++i) m.Cell(0, i) = p[i];
    out.Swap(result);
}

// Reports the text and returns ERR_INTERNAL, the status every argument check in this file gives on
// refusal.
StatusWord Refuse(const char* text)
{
    ReportError() << text;
    return ERR_INTERNAL;
}

// a is modified in place and b is read only; a nonzero status from Add or Subtract is returned
// with out untouched.
StatusWord AddOrSubtract(CValue* p, CValue* q, CValue* out, bool subtract)
{
    if (!IsCoefficientRow(*p) || !IsCoefficientRow(*q)) return Refuse(kTwoVectors);
    CPolynomial a = FromRow(*p);
    const CPolynomial b = FromRow(*q);
    if (int st = subtract ? a.Subtract(b) : a.Add(b)) return st;
    WriteRow(a, *out);
    return 0;
}

}  // namespace

// The shape of x is left to Evaluate; only p is checked here.
StatusWord BuiltinPoly(CValue* p, CValue* x, CValue* out)
{
    if (!IsCoefficientRow(*p)) return Refuse("The argument of a polynomial representation must be a row-vector");
    // Evaluated into a local so that out keeps its value when Evaluate fails.
    CValue result;
    if (int st = FromRow(*p).Evaluate(result, *x)) return st;
    out->Swap(result);
    return 0;
}

// args[0] is the coefficient row, and args[1], when given, the tolerance.
StatusWord BuiltinPolyroots(CValue** args, int count, CValue* out)
{
    // count is tested first, so args[0] is never read when no argument was passed.
    if (count < 1 || !IsCoefficientRow(*args[0])) return Refuse(kCoefficients);
    const CValueMatrix& m = args[0]->Matrix();
    std::vector<Complex> coeffs;
    for (int i = 0; i < m.Cols(); ++i) {
        const CValue& c = m.Cell(0, i);
        // The first cell that is not a number refuses the whole call.
        if (!c.IsNumber()) return Refuse("Polynomial coefficients must be a complex or real numbers");
        coeffs.push_back(c.GetComplex());
    }
    // The tolerance is checked as ever, but no longer steers the search: the
    // eigenvalue routine decides convergence, and the roots are refined to
    // the precision of the polynomial's values whatever it says.
    if (count >= 2 && !args[1]->IsRealValued()) return Refuse("Tolerance must be a scalar");
    std::vector<Complex> roots;
    // kPolyRootsStopped becomes ERR_STOPPED and every other nonzero status becomes ERR_INTERNAL.
    if (int st = PolyRoots(coeffs.data(), (int)coeffs.size(), roots))
        return st == kPolyRootsStopped ? ERR_STOPPED : ERR_INTERNAL;  // else reported
    CValue result;
    // No roots give a 0 x 0 matrix, and three roots a 1 x 3 row.
    CValueMatrix& r = result.MakeMatrix(roots.empty() ? 0 : 1, (int)roots.size());
    for (int i = 0; i < r.Cols(); ++i) r.Cell(0, i).SetComplex(roots[(size_t)i]);
    out->Swap(result);
    return 0;
}

StatusWord BuiltinRootspoly(CValue* r, CValue* out)
{
    if (!IsCoefficientRow(*r)) return Refuse("First argument must be a vector of polynomial roots");
    CPolynomial p;
    if (int st = p.FromRoots(r->Matrix().Row(0), r->Matrix().Cols())) return st;
    WriteRow(p, *out);
    return 0;
}

// The two rows are multiplied as polynomials, and the product row is written to out.
StatusWord BuiltinConv(CValue* q, CValue* p, CValue* out)
{
    if (!IsCoefficientRow(*q) || !IsCoefficientRow(*p)) return Refuse(kTwoVectors);
    CPolynomial product;
    if (int st = product.Multiply(FromRow(*q), FromRow(*p))) return st;
    WriteRow(product, *out);
    return 0;
}

// The result is a 1 x 2 matrix whose cells are themselves rows: the quotient first, then the
// remainder.
StatusWord BuiltinDeconv(CValue* p, CValue* q, CValue* out)
{
    if (!IsCoefficientRow(*p) || !IsCoefficientRow(*q)) return Refuse(kTwoVectors);
    const CValueMatrix& a = p->Matrix();
    CValue* dividend = CopyValueRow(a.Cols(), a.Row(0));  // taken over by the division
    // A failed copy returns ERR_INTERNAL with no message.
    if (!dividend) return ERR_INTERNAL;
    CPolynomial quotient, remainder, divisor = FromRow(*q);
    // Zero top coefficients of the divisor are no part of its degree: dividing
    // by them would give infinities.
    divisor.TrimLeadingZeros();
    // Remainder cells this small above the constant term count as zero.
    if (int st = quotient.Divide(dividend, a.Cols(), divisor, remainder, 1e-12)) return st;
    CValue result;
    CValueMatrix& r = result.MakeMatrix(1, 2);
    // If MakeMatrix did not give two columns, the call fails before any cell is written.
    if (r.Cols() != 2) return ERR_INTERNAL;
    WriteRow(quotient, r.Cell(0, 0));
    WriteRow(remainder, r.Cell(0, 1));
    out->Swap(result);
    return 0;
}

// polysum and polysub differ only in the flag passed to AddOrSubtract.
StatusWord BuiltinPolysum(CValue* p, CValue* q, CValue* out) { return AddOrSubtract(p, q, out, false); }
StatusWord BuiltinPolysub(CValue* p, CValue* q, CValue* out) { return AddOrSubtract(p, q, out, true); }

StatusWord BuiltinPolyder(CValue* p, CValue* out)
{
    if (!IsCoefficientRow(*p)) return Refuse(kCoefficients);
    CPolynomial d;
    if (int st = d.Derivative(FromRow(*p))) return st;
    WriteRow(d, *out);
    return 0;
}

// k goes to Integral unchecked; how it is used is up to Integral.
StatusWord BuiltinPolyint(CValue* p, CValue* k, CValue* out)
{
    if (!IsCoefficientRow(*p)) return Refuse(kCoefficients);
    CPolynomial integral;
    if (int st = integral.Integral(FromRow(*p), *k)) return st;
    WriteRow(integral, *out);
    return 0;
}

// The x row holds the nodes and the y row the values at them; both must be number rows of equal
// length.
StatusWord BuiltinIntpoly(CValue* x, CValue* y, CValue* out)
{
    if (!IsCoefficientRow(*x) || !IsCoefficientRow(*y) || x->Matrix().Cols() != y->Matrix().Cols())
        return Refuse(kTwoVectors);
    std::vector<Complex> xs, ys, coeffs;
    for (int i = 0; i < x->Matrix().Cols(); ++i) {
        const CValue& a = x->Matrix().Cell(0, i);
        const CValue& b = y->Matrix().Cell(0, i);
        if (!a.IsNumber() || !b.IsNumber()) return Refuse("Polynomial coefficients must be a complex or real numbers");
        xs.push_back(a.GetComplex());
        ys.push_back(b.GetComplex());
    }
    // Any nonzero status from PolyInterpolate becomes ERR_ARGUMENT_TYPE, with no message from this
    // handler.
    if (PolyInterpolate(coeffs, xs.data(), ys.data(), (int)xs.size()) != 0) return ERR_ARGUMENT_TYPE;
    CValue result;
    // Always one row, so no coefficients give a 1 x 0 matrix rather than the 0 x 0 of the other
    // handlers.
    CValueMatrix& r = result.MakeMatrix(1, (int)coeffs.size());
    for (int i = 0; i < r.Cols(); ++i) r.Cell(0, i).SetComplex(coeffs[(size_t)i]);
    out->Swap(result);
    return 0;
}
