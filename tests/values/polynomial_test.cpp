/*
 * Tests for CPolynomial, whose coefficients are stored lowest power first, so Poly({1, 1}) is 1 +
 * x. The checks cover products, division, derivatives, integrals, building from roots, evaluation,
 * sums with trimming, failure on refused cells, and copying. The local Text helper turns each
 * result into a bracketed list, and expectations compare against that string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "support/capture.h"
#include "values/polynomial.h"
#include "values/value_matrix.h"
#include "value_builders.h"

using namespace vb;

namespace {

// Coefficient i is the i-th listed real, so Poly({5, 3, 2}) is 5 + 3x + 2x^2.
CPolynomial Poly(std::initializer_list<double> coefficients)
{
    CPolynomial p;
    p.Resize((int)coefficients.size());
    int i = 0;
    for (double c : coefficients) p[i++].SetReal(c);
    return p;
}

std::string Text(const CPolynomial& p)
{
    std::string s = "[";
    // Each cell is rendered by vb::Text and joined with commas, so a zero-length polynomial gives
    // "[]".
    for (int i = 0; i < p.Count(); ++i) s += (i ? "," : "") + vb::Text(p[i]);
    return s + "]";
}

TEST(Polynomial, MultiplyDerivativeIntegralRoots)
{
    CPolynomial r;
    // (1 + x)(1 - x) = 1 - x^2, so the coefficients are 1, 0, -1.
    r.Multiply(Poly({1, 1}), Poly({1, -1}));
    EXPECT_EQ(Text(r), "[1,0,-1]");
    r.Derivative(Poly({5, 3, 2}));
    EXPECT_EQ(Text(r), "[3,4]");
    // The derivative of a constant has no cells at all, not a single zero.
    r.Derivative(Poly({5}));
    EXPECT_EQ(Text(r), "[]");
    // The integral of 3 + 4x is 3x + 2x^2, and the constant 7 goes in cell 0.
    r.Integral(Poly({3, 4}), Real(7));
    EXPECT_EQ(Text(r), "[7,3,2]");
    CValue roots[] = {Real(1), Real(2)};
    // (x - 1)(x - 2) = 2 - 3x + x^2, with a leading coefficient of 1.
    r.FromRoots(roots, 2);
    EXPECT_EQ(Text(r), "[2,-3,1]");
    CValue complexRoots[] = {Cx(0, 1), Cx(0, -1)};
    // (x - i)(x + i) = x^2 + 1. The lower cells come out complex with zero imaginary parts, while
    // the top cell stays real.
    r.FromRoots(complexRoots, 2);
    EXPECT_EQ(Text(r), "[1+0i,0+0i,1]");
    r.FromRoots(nullptr, 0);
    EXPECT_EQ(Text(r), "[1]");
    // Results may be computed from the polynomial itself.
    r = Poly({1, 2, 3});
    // r is both the source and the result: 1 + 2x + 3x^2 gives 2 + 6x.
    r.Derivative(r);
    EXPECT_EQ(Text(r), "[2,6]");
}

struct DivideCase {
    const char* name;
    CPolynomial dividend, divisor;
    std::string quotient, remainder;
};

TEST(Polynomial, DivideTable)
{
    // For 1 + x + x^3 divided by x^2, the remainder 1 + x loses its zero x^2 cell. For the 1e-15
    // case, that cell is below the 1e-12 tolerance and is dropped, leaving [1].
    DivideCase cases[] = {
        {"exact", Poly({-1, 0, 1}), Poly({1, 1}), "[-1,1]", "[0]"},
        {"dividend of lower degree", Poly({3}), Poly({1, 1}), "[0]", "[3]"},
        {"remainder kept", Poly({1, 0, 1}), Poly({1, 1}), "[-1,1]", "[2]"},
        {"small remainder cells dropped from the top", Poly({1, 1, 0, 1}), Poly({0, 0, 1}), "[0,1]", "[1,1]"},
        {"remainder below tolerance", Poly({1, 1e-15, 0, 0, 1}), Poly({0, 0, 0, 1}), "[0,1]", "[1]"},
        {"empty dividend", CPolynomial(), Poly({1, 1}), "[0]", "[]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // rem starts as [9, 9], so the checks show that Divide replaces the remainder instead of
        // keeping old cells.
        CPolynomial q, rem = Poly({9, 9});
        q.Divide(CopyValueRow(c.dividend.Count(), c.dividend.m_pCoeffs), c.dividend.Count(), c.divisor, rem, 1e-12);
        EXPECT_EQ(Text(q), c.quotient);
        EXPECT_EQ(Text(rem), c.remainder);
    }
}

TEST(Polynomial, EvaluateWithoutNesting)
{
    CPolynomial p = Poly({1, 2, 3});
    CValue out;
    // At x = 2: 1 + 4 + 12 = 17.
    p.Evaluate(out, Real(2));
    EXPECT_EQ(vb::Text(out), "17");
    p.Evaluate(out, Cx(0, 1));  // 1 + 2i - 3
    EXPECT_EQ(vb::Text(out), "-2+2i");
    CPolynomial().Evaluate(out, Real(5));
    EXPECT_EQ(vb::Text(out), "0");
    // A matrix argument is taken cell by cell: 1 + 2 x + 3 x^2 at 1, 2, 3, 4.
    p.Evaluate(out, Mat({{1, 2}, {3, 4}}));
    EXPECT_EQ(vb::Text(out), "[6,17;34,57]");
    // Horner's rule forms no power: 1e-300 x^2 at 1e200 is 1e100, not INF.
    CPolynomial tiny = Poly({0, 0, 1e-300});
    tiny.Evaluate(out, Real(1e200));
    EXPECT_EQ(vb::Text(out), "1e+100");
}

TEST(Polynomial, AddSubtractTrim)
{
    CPolynomial a = Poly({1, 2, 3});
    // The x^2 terms cancel, and the result is trimmed to 2 + 4x.
    a.Add(Poly({1, 2, -3}));
    EXPECT_EQ(Text(a), "[2,4]");
    a.Add(Poly({0, 0, 5}));
    EXPECT_EQ(Text(a), "[2,4,5]");
    // 2 + 4x + 5x^2 minus 1 + x + 5x^2 leaves 1 + 3x.
    a.Subtract(Poly({1, 1, 5}));
    EXPECT_EQ(Text(a), "[1,3]");
    a.Subtract(Poly({0, 0, 2}));
    EXPECT_EQ(Text(a), "[1,3,-2]");
    a.Add(a);
    EXPECT_EQ(Text(a), "[2,6,-4]");

    CPolynomial empty;
    empty.Subtract(Poly({1, 2}));
    EXPECT_EQ(Text(empty), "[]");

    CPolynomial zeros = Poly({0, 0, 0});
    // Trimming returns true when it removed cells and keeps one zero cell. It returns false when
    // there is nothing to remove, including on an empty polynomial.
    EXPECT_TRUE(zeros.TrimLeadingZeros());
    EXPECT_EQ(Text(zeros), "[0]");
    EXPECT_FALSE(zeros.TrimLeadingZeros());
    EXPECT_FALSE(CPolynomial().TrimLeadingZeros());
}

// p with coefficient i replaced by v.
CPolynomial With(CPolynomial p, int i, const CValue& v)
{
    // p is taken by value, so the caller's polynomial is left unchanged.
    p[i] = v;
    return p;
}

CValue Record()
{
    CValue r;
    r.MakeStruct();
    return r;
}

// Every operation ends at its first refused coefficient with that cell's one
// message: each later step would meet the cell, or the nothing it left.
TEST(CellFailure, PolynomialsStopAtTheFirstRefusedCoefficient)
{
    // bad holds a struct at cell 2, and badTop holds a string at its top cell 3.
    const CPolynomial bad = With(Poly({1, 2, 3, 4, 5, 6, 7}), 2, Record());
    const CPolynomial badTop = With(Poly({1, 2, 3, 4}), 3, Str("ab"));
    // The struct sits one level down, inside a 1x1 matrix that becomes the top coefficient.
    CValue nestedTop = Mat({{0}});
    nestedTop.Matrix().Cell(0, 0) = Record();
    CPolynomial r, rest;
    CValue out;
    const struct {
        const char* name;
        std::function<int()> run;
    } cases[] = {
        {"product", [&] { return r.Multiply(bad, Poly({1, 2, 3})); }},
        {"product, refused right", [&] { return r.Multiply(Poly({1, 2, 3}), bad); }},
        {"quotient by a refused divisor",
         [&] { return r.Divide(CopyValueRow(8, Poly({1, 2, 3, 4, 5, 6, 7, 8}).m_pCoeffs), 8, With(Poly({1, 1}), 1, Record()), rest, 1e-12); }},
        {"quotient of a refused dividend",
         [&] { return r.Divide(CopyValueRow(bad.Count(), bad.m_pCoeffs), bad.Count(), Poly({1, 1, 1}), rest, 1e-12); }},
        {"value", [&] { return bad.Evaluate(out, Real(2)); }},
        {"value, nested top", [&] { return With(Poly({1, 2, 3, 4, 5}), 4, nestedTop).Evaluate(out, Real(2)); }},
        {"value at a matrix", [&] { return badTop.Evaluate(out, Mat({{1, 2, 3}})); }},
        {"derivative", [&] { return r.Derivative(bad); }},
        {"integral", [&] { return r.Integral(With(With(bad, 0, Record()), 1, Record()), Real(0)); }},
        {"from roots", [&] { return r.FromRoots(bad.m_pCoeffs, bad.Count()); }},
        {"from roots, first", [&] { return r.FromRoots(With(bad, 0, Record()).m_pCoeffs, bad.Count()); }},
        {"sum", [&] { r = Poly({1, 2, 3, 4}); return r.Add(bad); }},
        {"sum, longer", [&] { r = bad; return r.Add(Poly({1, 2, 3})); }},
        {"difference", [&] { r = Poly({1, 2}); return r.Subtract(bad); }},
        {"difference, longer", [&] { r = bad; return r.Subtract(Poly({1, 2, 3})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture is made for each case, so message counts do not carry over between
        // cases.
        CCaptureStream cap;
        // On a failed count, the captured text is printed alongside the failure.
        EXPECT_EQ(c.run(), kPolynomialFailed);
        EXPECT_EQ(cap.messages.size(), 1u) << cap.Text();
    }
}

TEST(Polynomial, FillResizeAndCopies)
{
    CPolynomial p;
    p.Fill(3, Real(2));
    EXPECT_EQ(Text(p), "[2,2,2]");
    CValue* block = p.m_pCoeffs;
    p.Fill(3, Real(4));
    EXPECT_EQ(p.m_pCoeffs, block);  // same count: cells assigned in place
    // copy is independent of p: setting copy[0] leaves p at 4, 4, 4.
    CPolynomial copy(p);
    copy[0].SetReal(1);
    EXPECT_EQ(Text(p), "[4,4,4]");
    // After Resize(2), both cells read as empty, and the old values are not kept.
    p.Resize(2);
    EXPECT_EQ(Text(p), "[empty,empty]");
    p = copy;
    EXPECT_EQ(Text(p), "[1,4,4]");
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
}

}  // namespace
