// Fourier transforms: the own radix-2 transform and the FFTW-bound fft/ifft.
#include <cmath>
#include <cstring>
#include <string>
#include <initializer_list>
#include <vector>

#include "matrix_support.h"

namespace {

using namespace mt;
using vb::Mat;

// The plain O(n^2) transform the fast ones must agree with.
std::vector<Complex> Dft(const std::vector<Complex>& x, bool inverse)
{
    // Sums x[j]·e^(±2πi·jk/n) over every j for each k, and scales the inverse by 1/n. For example,
    // n = 4 and x = [1,1,1,1] forward give y = [4,0,0,0].
    const int n = (int)x.size();
    std::vector<Complex> y(n);
    for (int k = 0; k < n; k++) {
        double re = 0, im = 0;
        for (int j = 0; j < n; j++) {
            // The forward transform takes the negative exponent and the inverse the positive one.
            // The two lines below add the real and imaginary parts of x[j] times cos t + i·sin t.
            double t = (inverse ? 2 : -2) * M_PI * j * k / n;
            re += x[j].re * std::cos(t) - x[j].im * std::sin(t);
            im += x[j].re * std::sin(t) + x[j].im * std::cos(t);
        }
        // Only the inverse divides by n, so the inverse applied to the forward result gives back
        // x.
        y[k] = inverse ? Complex(re / n, im / n) : Complex(re, im);
    }
    return y;
}

class Fourier : public MatrixLibTest {
protected:
    // Each test that turns FFTW loading off is undone here, so later tests load the library again
    // even if an assertion ended the test early.
    void TearDown() override { SetFftwLoadingDisabled(false); }
};

TEST_F(Fourier, Radix2AgreesWithThePlainTransform)
{
    // Every length is a power of two, so the radix-2 transform should use all n cells.
    for (int n : {2, 4, 8, 16, 64}) {
        for (bool inverse : {false, true}) {
            std::vector<Complex> x(n), y(n);
            // Sines and cosines of different arguments give each cell a distinct real and
            // imaginary part.
            for (int j = 0; j < n; j++) x[j] = Complex(std::sin(1.3 * j + n), std::cos(0.7 * j * j));
            // The return value is the number of cells transformed. Here it must be all n.
            ASSERT_EQ(Radix2Transform(x.data(), n, y.data(), inverse), n);
            std::vector<Complex> ref = Dft(x, inverse);
            for (int k = 0; k < n; k++) {
                // The message names the length, the direction and the cell that disagree.
                EXPECT_NEAR(y[k].re, ref[k].re, 1e-11) << n << " " << inverse << " " << k;
                EXPECT_NEAR(y[k].im, ref[k].im, 1e-11) << n << " " << inverse << " " << k;
            }
        }
    }
}

// Cells of a 1 x n result against expected numbers, up to rounding (the
// twiddle factors are computed sines and cosines).
void ExpectRow(const CValue& v, std::initializer_list<Complex> expected, const char* what)
{
    // Both the shape and each number are checked. The type check below also requires every result
    // cell to stay VT_COMPLEX, even where its imaginary part is zero.
    CComplexMatrix r = Num(v);
    ASSERT_EQ(r.Rows(), 1) << what;
    ASSERT_EQ(r.Cols(), (int)expected.size()) << what;
    int k = 0;
    for (const Complex& e : expected) {
        EXPECT_NEAR(r.Cell(0, k).re, e.re, 1e-14) << what << " cell " << k;
        EXPECT_NEAR(r.Cell(0, k).im, e.im, 1e-14) << what << " cell " << k;
        EXPECT_EQ(v.Matrix().Cell(0, k).Type(), (uint32_t)VT_COMPLEX) << what;
        k++;
    }
}

TEST_F(Fourier, Radix2Cases)
{
    const struct {
        const char* text;
        std::initializer_list<Complex> expected;
    } cases[] = {
        {"fft2n([1,1,1,1])", {{4, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"ifft2n([4,0,0,0])", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {"fft2n([1,2,3,4;5,6,7,8])", {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}}},  // first row only
        {"fft2n([1,2],99,\"ignored\")", {{3, 0}, {-1, 0}}},
        {"ifft2n([3,-1])", {{1, 0}, {2, 0}}},
    };
    // Worked case: the first row [1,2,3,4] gives 1 − 2i − 3 + 4i = −2+2i at k = 1, and −2 at k =
    // 2. Arguments after the first are not used: fft2n([1,2],99,…) is the same as fft2n([1,2]).
    for (const auto& c : cases) {
        CValue v;
        ASSERT_EQ(Eval(c.text, v), 0) << c.text;
        ExpectRow(v, c.expected, c.text);
    }
    // None of these cases may print a warning or an error.
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Fourier, Radix2CutsToAPowerOfTwoWithAWarning)
{
    CValue v;
    // Only the first four cells, the largest power of two not above six, are transformed. They
    // give the same numbers as fft2n([1,2,3,4]). The last two cells come back as zero, and the
    // length stays six.
    ASSERT_EQ(Eval("fft2n([1,2,3,4,5,6])", v), 0);
    EXPECT_EQ(cap.Text(), "Warning: Vector length must be a multiply by 2^n");
    ExpectRow(v, {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}, {0, 0}, {0, 0}}, "six cells");
}

TEST_F(Fourier, Radix2Refusals)
{
    // The string in the second cell makes this a vector whose elements are not all numbers.
    CValue str = Mat({{1, 2}});
    str.Matrix().Cell(0, 1) = CValue(std::string("ab"));
    CValue five(5.0), one = Mat({{7}}), out;
    const struct {
        CValue* arg;
        const char* message;
    } cases[] = {
        {&five, "Error: First argument must be a vector"},
        {&one, "Error: First argument must be a vector"},
        {&str, "Error: Matrix elements must be a complex numbers"},
    };
    // A scalar and a 1×1 matrix both fail as non-vectors. The string cell fails the element check.
    for (const auto& c : cases) {
        // The capture is cleared first, so the text holds only this call's message.
        cap.Reset();
        CValue* args[] = {c.arg};
        EXPECT_EQ(BuiltinFft2n(args, 1, &out), ERR_INTERNAL);
        EXPECT_EQ(cap.Text(), c.message);
    }
}

TEST_F(Fourier, FftOfAnyLength)
{
    CValue v;
    // Three is not a power of two: fft accepts any length. With ω = e^(−2πi/3), X1 = 1 + 2ω + 3ω²
    // = −1.5 + i√3/2, and X2 is its conjugate.
    ASSERT_EQ(Eval("fft([1,2,3])", v), 0);
    CComplexMatrix F = Num(v);
    ASSERT_EQ(F.Cols(), 3);
    const double h = std::sqrt(3.0) / 2;
    const Complex expected[] = {{6, 0}, {-1.5, h}, {-1.5, -h}};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(F.Cell(0, k).re, expected[k].re, 1e-12);
        EXPECT_NEAR(F.Cell(0, k).im, expected[k].im, 1e-12);
    }

    // ifft undoes fft.
    CComplexMatrix X = Sample(1, 7, true);
    CValue x = Val(X), f, back;
    ASSERT_EQ(BuiltinFft(&x, &f), 0);
    ASSERT_EQ(BuiltinIfft(&f, &back), 0);
    // The round trip must match the input to within 1e-12 in every cell.
    EXPECT_LT(MaxDiff(Num(back), X), 1e-12);

    // A matrix: each column is transformed.
    CComplexMatrix M = Sample(3, 2, false);
    CValue m = Val(M), out;
    // For a 3×2 matrix, each column is transformed on its own, and the result keeps the 3×2 shape.
    ASSERT_EQ(BuiltinFft(&m, &out), 0);
    CComplexMatrix R = Num(out);
    ASSERT_EQ(R.Rows(), 3);
    ASSERT_EQ(R.Cols(), 2);
    for (int c = 0; c < 2; c++) {
        std::vector<Complex> col(3);
        for (int i = 0; i < 3; i++) col[i] = M.Cell(i, c);
        std::vector<Complex> ref = Dft(col, false);
        // The distance in the complex plane is checked, not each part on its own.
        for (int i = 0; i < 3; i++) EXPECT_LT(std::hypot(R.Cell(i, c).re - ref[i].re, R.Cell(i, c).im - ref[i].im), 1e-12);
    }
    // An empty matrix has nothing to transform.
    CValue empty, none;
    empty.MakeMatrix(0, 0);
    // A 0×0 argument succeeds without any message and gives an empty matrix.
    ASSERT_EQ(BuiltinFft(&empty, &none), 0);
    ASSERT_EQ(none.Type(), (uint32_t)VT_MATRIX);
    EXPECT_TRUE(none.Matrix().IsEmpty());
    EXPECT_TRUE(cap.messages.empty());
}

// A variable's matrix is read where it is; the result is what the
// transform of a copy gives, bit for bit, and the variable is left alone.
TEST_F(Fourier, VariableArgumentGivesWhatACopyGives)
{
    // True only for two matrices of the same shape whose cells are all complex, carry equal tags
    // and hold the same bytes. memcmp does not forgive even a last-bit rounding difference.
    auto same = [](const CValue& a, const CValue& b) {
        if (a.Type() != VT_MATRIX || b.Type() != VT_MATRIX) return false;
        const CValueMatrix &x = a.Matrix(), &y = b.Matrix();
        if (x.Rows() != y.Rows() || x.Cols() != y.Cols()) return false;
        for (int i = 0; i < x.Rows(); i++)
            for (int j = 0; j < x.Cols(); j++) {
                const CValue &p = x.Cell(i, j), &q = y.Cell(i, j);
                if (p.Tag() != q.Tag() || p.Type() != VT_COMPLEX) return false;
                if (std::memcmp(&p.ComplexRef(), &q.ComplexRef(), sizeof(Complex)) != 0) return false;
            }
        return true;
    };
    for (const char* literal : {"[1, 2i, -3, 4.5, 0.25]", "[1, 2; 3i, 4; -5, 6]"}) {
        CValue v, byVariable, byCopy, again;
        // Two shapes are used, a row vector and a 3×2 matrix, each fed once through the variable
        // and once as the literal.
        ASSERT_EQ(Eval((std::string("x = ") + literal).c_str(), v), 0);
        ASSERT_EQ(Eval("fft(x)", byVariable), 0);
        ASSERT_EQ(Eval((std::string("fft(") + literal + ")").c_str(), byCopy), 0);
        EXPECT_TRUE(same(byVariable, byCopy)) << literal;
        // The variable is both the argument and the target of the assignment. Its stored value
        // must still match ifft of the literal bit for bit.
        ASSERT_EQ(Eval("x = ifft(x)", v), 0);
        ASSERT_EQ(Eval((std::string("ifft(") + literal + ")").c_str(), again), 0);
        EXPECT_TRUE(same(*block.Vars()->Find("x")->value, again)) << literal;
    }
    EXPECT_TRUE(cap.messages.empty());
}

// A long vector is transformed where its result stays; a column of the same
// numbers goes through a work array. Both give the same bits, forward and back.
TEST_F(Fourier, LongVectorsGiveWhatColumnsGive)
{
    // 20000 is not a power of two and 32768 is, so both kinds of length are covered.
    for (int n : {20000, 32768}) {
        const CComplexMatrix X = Sample(1, n, true);
        CComplexMatrix Xc(n, 1);
        for (int j = 0; j < n; j++) Xc.Cell(j, 0) = X.Cell(0, j);
        for (bool inverse : {false, true}) {
            CValue row = Val(X), col = Val(Xc), r, c;
            ASSERT_EQ(inverse ? BuiltinIfft(&row, &r) : BuiltinFft(&row, &r), 0);
            ASSERT_EQ(inverse ? BuiltinIfft(&col, &c) : BuiltinFft(&col, &c), 0);
            ASSERT_EQ(r.Matrix().Cols(), n);
            ASSERT_EQ(c.Matrix().Rows(), n);
            int differ = 0;
            for (int j = 0; j < n; j++) {
                const CValue &a = r.Matrix().Cell(0, j), &b = c.Matrix().Cell(j, 0);
                ASSERT_EQ(a.Type(), (uint32_t)VT_COMPLEX);
                // Counts the cells whose bytes differ between the row result and the column
                // result. All cells must agree.
                differ += std::memcmp(&a.ComplexRef(), &b.ComplexRef(), sizeof(Complex)) != 0;
            }
            EXPECT_EQ(differ, 0) << n << " " << inverse;
            // The result over the last one: its cells are ended as the new ones are written.
            ASSERT_EQ(BuiltinFft(&row, &r), 0);
        }
    }
}

// Packed numbers (Real, or the Complex result of an earlier transform) go to
// the library as they are; the transform gives the bits that the same
// numbers in cells give, forward and back, rows and columns, and the
// argument keeps its numbers.
TEST_F(Fourier, PackedArgumentsGiveWhatCellsGive)
{
    // Encodes the shape, then each cell's type and the raw bytes of its complex or real number.
    // Two values match only if all of these are equal.
    auto bits = [](const CValue& v) {
        std::string s;
        const CValueMatrix& m = v.Matrix();
        for (int i = 0; i < m.Rows(); i++)
            for (int j = 0; j < m.Cols(); j++) {
                const CValue& c = m.Cell(i, j);
                s += std::to_string(c.Type());
                if (c.Type() == VT_COMPLEX) s.append(reinterpret_cast<const char*>(&c.ComplexRef()), sizeof(Complex));
                if (c.Type() == VT_REAL) s.append(reinterpret_cast<const char*>(&c.m_real), sizeof(double));
            }
        return std::to_string(m.Rows()) + "x" + std::to_string(m.Cols()) + s;
    };
    // rand(6, 3) − 0.5 gives a matrix with negative entries, so columns are tested as well as
    // rows.
    for (const char* shape : {"rand(1, 7)", "rand(1, 20000)", "rand(6, 3) - 0.5"}) {
        CValue x, asCells, y, yCells;
        ASSERT_EQ(Eval((std::string("x = ") + shape).c_str(), x), 0);
        asCells = x;
        const std::string before = bits(asCells);  // asCells is cells from here on
        for (bool inverse : {false, true}) {
            CValue a, b, c, d;
            ASSERT_EQ(inverse ? BuiltinIfft(&x, &a) : BuiltinFft(&x, &a), 0);
            ASSERT_EQ(inverse ? BuiltinIfft(&asCells, &b) : BuiltinFft(&asCells, &b), 0);
            // The Complex result as the argument, packed and in cells.
            CValue aCells = a;
            // The returned string is not used. The call is made only for its effect on aCells, the
            // same effect bits(asCells) has above.
            bits(aCells);
            ASSERT_EQ(inverse ? BuiltinIfft(&a, &c) : BuiltinFft(&a, &c), 0);
            ASSERT_EQ(inverse ? BuiltinIfft(&aCells, &d) : BuiltinFft(&aCells, &d), 0);
            // a came from the packed argument and b from the cell argument. c and d are the same
            // comparison one transform later.
            EXPECT_EQ(bits(a), bits(b)) << shape;
            EXPECT_EQ(bits(c), bits(d)) << shape;
        }
        // The result may replace its own argument.
        CValue self = x, selfCells = asCells;
        // The same CValue is both the argument and the result.
        ASSERT_EQ(BuiltinFft(&self, &self), 0);
        ASSERT_EQ(BuiltinFft(&selfCells, &selfCells), 0);
        EXPECT_EQ(bits(self), bits(selfCells)) << shape;
        // After every transform, x must still hold the bits it had before any of them.
        EXPECT_EQ(bits(x), before) << shape;
    }
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Fourier, FftRefusals)
{
    CValue v;
    // A string is not a matrix and is refused with this message.
    EXPECT_EQ(Eval("fft(\"abc\")", v), ERR_INTERNAL);
    EXPECT_EQ(cap.Text(), "Error: First argument must be a non-empty matrix");
    cap.Reset();
    CValue str = Mat({{1, 2}});
    str.Matrix().Cell(0, 1) = CValue(std::string("ab"));
    EXPECT_EQ(BuiltinIfft(&str, &v), ERR_INTERNAL);
    EXPECT_EQ(cap.Text(), "Error: Matrix elements must be a complex numbers");
}

TEST_F(Fourier, MissingLibraryIsReportedAndRadix2StillWorks)
{
    // With loading turned off, fft and ifft must fail with the load message instead of a result.
    SetFftwLoadingDisabled(true);
    const std::string message = "Error: Failed to load dynamic link library " + FftwLibraryPath() +
                                ". Please download this library from https://www.fftw.org/download.html";
    // The reported library path must contain this shared-object name.
    EXPECT_NE(FftwLibraryPath().find("/lib/libfftw3.so.3"), std::string::npos);
    for (const char* text : {"fft([1,2,3])", "ifft([1,2,3])"}) {
        cap.Reset();
        CValue v;
        EXPECT_EQ(Eval(text, v), ERR_INTERNAL) << text;
        EXPECT_EQ(cap.Text(), message) << text;
    }
    cap.Reset();
    CValue v;
    // fft2n does not depend on FFTW and still works while loading is off.
    ASSERT_EQ(Eval("fft2n([1,1])", v), 0);
    ExpectRow(v, {{2, 0}, {0, 0}}, "fft2n");
    // Turning loading back on within the same test lets fft succeed again.
    SetFftwLoadingDisabled(false);
    ASSERT_EQ(Eval("fft([1,1])", v), 0);
    EXPECT_TRUE(cap.messages.empty());
}

TEST_F(Fourier, LibraryTable)
{
    // The table holds exactly four entries, in this order, under the name "Data Analysis".
    ASSERT_EQ(DataAnalysisLibrary.count, 4);
    const char* names[] = {"fft2n", "ifft2n", "fft", "ifft"};
    for (int i = 0; i < 4; i++) EXPECT_STREQ(DataAnalysisLibrary.table[i].name, names[i]);
    EXPECT_STREQ(DataAnalysisLibrary.name, "Data Analysis");
}

}  // namespace
