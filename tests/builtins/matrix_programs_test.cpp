// The handlers inside statements: several outputs assigned at once, and the
// messages a program shows for each refusal (a handler's status 69 is followed
// by the interpreter's own message, a reported failure is not).
#include "matrix_support.h"
#include "interpreter/statements/program_harness.h"

namespace {

using namespace mt;

// Fixture whose own program keeps its variables after a run, so a test can read results back by
// name through Var.
class MatrixProgram : public MatrixLibTest {
protected:
    CTestProgram program;

    // Looks the name up in the program's table and converts the value with Num. A missing name, or
    // a slot with no value, records a non-fatal failure and returns an empty matrix, so the checks
    // that follow fail instead of stopping the test.
    CComplexMatrix Var(const char* name)
    {
        CVarSlot* s = program.FindVariable(name);
        if (!s || !s->value) {
            ADD_FAILURE() << "no variable " << name;
            return CComplexMatrix();
        }
        return Num(*s->value);
    }
};

TEST_F(MatrixProgram, SeveralOutputsAssignedAtOnce)
{
    // Clears the global table so that every run in this fixture starts with no globals.
    GlobalVariables.Clear();
    ProgramRun r = RunProgramIn(program,
        "[U,S,V] = svd([1,2;3,4;5,6]);\n[U0,S0,V0] = svd0([1,2;3,4;5,6]);\n[R,p] = chol([1,2;2,1]);\n");
    EXPECT_TRUE(r.messages.empty());
    const struct {
        const char* name;
        int rows, cols;
    } shapes[] = {{"U", 3, 3}, {"S", 3, 2}, {"V", 2, 2}, {"U0", 3, 2}, {"S0", 2, 2}, {"V0", 2, 2}, {"R", 1, 1}};
    for (const auto& s : shapes) {
        CComplexMatrix m = Var(s.name);
        EXPECT_EQ(m.Rows(), s.rows) << s.name;
        EXPECT_EQ(m.Cols(), s.cols) << s.name;
    }
    CComplexMatrix p = Var("p"), R = Var("R");
    // These guards must come before Cell(0, 0), because Var answers an empty matrix when the name
    // is not found.
    ASSERT_FALSE(p.IsEmpty());
    ASSERT_FALSE(R.IsEmpty());
    EXPECT_EQ(p.Cell(0, 0).re, 2.0);
    EXPECT_EQ(R.Cell(0, 0).re, 1.0);
}

TEST_F(MatrixProgram, RefusalMessages)
{
    // The interpreter's own message. A case lists it after the handler's message when the
    // handler's status brings it; a reported failure shows only the handler's message.
    const char* invalid = "Error: Invalid argument(s) type passing to the function";
    // Each case lists every message in the order shown. An empty list, as for logm of the
    // identity, means the statement must run silently.
    const struct {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"x = chol([1,2;2,1]);", {"Error: Cholesky: Matrix must be positive definite"}},
        {"x = schur([1,2,3;4,5,6]);", {"Error: Argument must be square matrix", invalid}},
        {"x = pinv(\"ab\");", {"Error: Invalid argument of pinv function; String", invalid}},
        {"x = expm(5);", {"Error: Invalid argument of expm function (Real)", invalid}},
        {"x = sqrtm(5);", {"Error: Invalid argument of sqrtm function (Real)"}},
        {"x = det(\"xy\");", {"Error: Invalid argument of det function (String)"}},
        {"x = fft2n(5);", {"Error: First argument must be a vector"}},
        {"x = fft(\"abc\");", {"Error: First argument must be a non-empty matrix"}},
        {"x = inv([1,2;2,4]);",
         {"Warning: Matrix is close to singular or badly scaled. rcond=0", "Error: The matrix is singular"}},
        {"x = logm([1,0;0,1]);", {}},
        {"x = funm([1,1;0,1],\"exp\");", {"Warning: Function funm: Result may be inaccurate. serr=1"}},
        {"x = fft2n([1,2,3,4,5,6]);", {"Warning: Vector length must be a multiply by 2^n"}},
    };
    // RunProgram runs each text apart, without the fixture's program, so no case sees the
    // variables of another.
    for (const auto& c : cases) {
        ProgramRun r = RunProgram(c.text);
        EXPECT_EQ(r.messages, c.messages) << c.text;
    }
}

// solve holds its matrix to the inverse's test: singular where the inverse's
// LU is (the elimination's own rounding answers such a matrix with numbers of
// 1e15 that solve nothing), the inverse's warning where its rcond is small.
// rank refuses INF and NAN cells as svd does.
TEST_F(MatrixProgram, SingularSystemsAndCellsWithoutSingularValues)
{
    const char* singular = "Error: The matrix is singular";
    const char* nonFinite = "Error: Svd: Matrix holds INF or NAN";
    // The singular error holds whatever the right-hand side's column count and under a 1i scaling.
    // For diag(1, 1e-17) the 1-norms are 1 and 1e17, so rcond = 1 / (1 * 1e17) = 1e-17, a warning
    // but no error.
    const struct {
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"x = solve([-7, 1, 0; 11, -17, 2; 9, -9, 1], [1; 0; 0]);", {singular}},
        {"x = solve([9, 2, 0; -8, 4, -7; 2, 12, -14], [1, 2; 0, 1; 0, 0]);", {singular}},
        {"x = solve(1i * [9, 2, 0; -8, 4, -7; 2, 12, -14], [1; 0; 0]);", {singular}},
        {"x = solve([1, 2; 2, 4], [1; 2]);", {singular}},
        {"x = solve([1, 0; 0, 1e-17], [1; 1e-17]);", {"Warning: Matrix is close to singular or badly scaled. rcond=1e-17"}},
        {"x = solve([1, 0; 0, 1e-17i], [1; 1]);", {"Warning: Matrix is close to singular or badly scaled. rcond=1e-17"}},
        {"x = solve([2, 0; 0, 4], [2; 8]);", {}},
        {"x = solve([1, 2; 3, 4], [1; 2; 3]);", {"Error: Solving a system of linear equations, matrices must be agree"}},
        {"x = rank([1, 0/0; 0, 1]);", {nonFinite}},
        {"x = rank([1, 1/0; 0, 1]);", {nonFinite}},
        {"x = rank([1, -1/0 + 1i; 0, 1], 0.5);", {nonFinite}},
        {"x = rank([1, 2; 2, 4]);", {}},
    };
    for (const auto& c : cases) {
        ProgramRun r = RunProgram(c.text);
        EXPECT_EQ(r.messages, c.messages) << c.text;
    }
}

TEST_F(MatrixProgram, UserFunctionsAsTheFunctionArgument)
{
    GlobalVariables.Clear();
    // sq is passed to funm by name, as a string, and to fevam as the handle @sq.
    ProgramRun r = RunProgramIn(program,
                                "function y = sq(x)\n  y = x * x;\nend\n"
                                "A = funm([4,1;0,9], \"sq\");\nB = fevam([1,2;3,4], @sq);\n");
    EXPECT_TRUE(r.messages.empty());
    // funm applies sq as a matrix function: [4,1;0,9]^2 = [16, 4+9; 0, 81]. The result is held
    // only to 1e-12.
    EXPECT_LT(MaxDiff(Var("A"), Num(vb::Mat({{16, 13}, {0, 81}}))), 1e-12);
    // B equals the cell-wise squares exactly, so fevam calls sq on each cell rather than on the
    // whole matrix.
    EXPECT_EQ(MaxDiff(Var("B"), Num(vb::Mat({{1, 4}, {9, 16}}))), 0.0);
}

TEST_F(MatrixProgram, AmbiguousNameIsWarnedAndTheUserFunctionTaken)
{
    GlobalVariables.Clear();
    ProgramRun r = RunProgramIn(program,
                                "function y = exp(x)\n  y = x + 1;\nend\n"
                                "A = fevam([1,2], \"exp\");\n");
    ASSERT_EQ(r.messages.size(), 1u);
    // rfind at position 0 checks only the prefix, since the rest of the warning names the two
    // candidates.
    EXPECT_EQ(r.messages[0].rfind("Warning: Ambiguity of the overloaded function 'exp' is detected; Ambiguity between ", 0),
              0u)
        << r.messages[0];
    // [1,2] + 1 = [2,3] shows the user's exp was called, not the built-in one.
    EXPECT_EQ(MaxDiff(Var("A"), Num(vb::Mat({{2, 3}}))), 0.0);
}

}  // namespace
