// User functions in whole programs: declarations, calls, binding, overloads.
#include <gtest/gtest.h>

#include "interpreter/statements/program_harness.h"

namespace {

using Lines = std::vector<std::string>;

// Parameterized by ProgramCase, whose name, text and messages fields the test and the name
// generators read. All three tables below run through the one test of this fixture, so a new case
// needs only a table entry.
class FunctionPrograms : public ::testing::TestWithParam<ProgramCase> {};

// Compares the complete list of messages, so an extra, missing or reordered message fails a case
// just as a wrong one does. A program that prints nothing must expect an empty list.
TEST_P(FunctionPrograms, GiveExactlyTheirMessages)
{
    const ProgramCase& c = GetParam();
    // Streaming c.text into the assertion prints the program source with any mismatch, because the
    // case name alone does not show which statement went wrong.
    EXPECT_EQ(RunProgram(c.text).messages, c.messages) << c.text;
}

// Each entry is a name, the program text and the expected messages; bare expressions print their
// value, while assignments and declarations print nothing. fact(5) multiplies down to n <= 1,
// giving 5*4*3*2*1 = 120. addk(1) takes k = 10 and gives 11, and total(5) gets an empty rest and
// returns 5. An error case lists only its error, so nothing after the failing point prints. f(3)
// fits both f(a, b = 1) and f(a), and the message names both prototypes.
const ProgramCase kDoneWhen[] = {
    {"recursion", "function r = fact(n) if(n <= 1) r = 1; else r = n * fact(n - 1); end end fact(5);", {"120"}},
    {"swap_by_reference", "function swap([a], [b]) t = a; a = b; b = t; end x = 1; y = 2; swap(x, y); x; y;",
     {"2", "1"}},
    {"defaults_and_variadics",
     "function y = addk(x, k = 10) y = x + k; end function s = total(first, rest...) s = first; "
     "for(v = rest) s += v; end end addk(1); addk(1, 2); total(1, 2, 3, 4); total(5);",
     {"11", "3", "10", "5"}},
    {"endless_recursion", "function y = f(x) y = f(x); end f(1);",
     {"Error: Stack overflow. Please check a recursive functions calls"}},
    {"default_before_plain", "function g(a = 1, b)\nend",
     {"Error: All arguments following the first default argument must be also initialized"}},
    {"empty_parameter_list", "function f()\nend", {"Error: Invalid argument name"}},
    {"variadic_not_last", "function k(a..., b)\nend",
     {"Error: Sign of variable number of parameters ('...') it should be located at the last parameter of formal "
      "argument list"}},
    {"call_before_declaration", "f(1); function y = f(x) y = x; end",
     {"Error: Function is not declared or the function prototype is not suitable"}},
    {"ambiguous_overloads", "function y = f(a, b = 1) y = 1; end function y = f(a) y = 2; end f(3);",
     {"Error: Ambiguous call to overloaded function f; Ambiguity between y = f(a, b=1) and y = f(a)"}},
};

// The generator turns each case name into the test name, and gtest requires these to be unique
// within an instantiation and made only of letters, digits and underscores. The DoneWhen prefix
// keeps them apart from the other tables on this fixture.
INSTANTIATE_TEST_SUITE_P(DoneWhen, FunctionPrograms, ::testing::ValuesIn(kDoneWhen),
                         [](const auto& info) { return std::string(info.param.name); });

// down(3) adds n * 10 on each return: down(0) = 0, then 10, 30 and 60, so each level reads its own
// n. g(2) sets m = 4 and still returns 4 after the inner calls set m to 2 and 0. bump() gives 2
// twice because the default starts from 1 on every call. y = sp(2, 3) with one target collects
// both outputs, so y[1] is 5 and y[2] is 6.
const ProgramCase kBinding[] = {
    // The argument is read in the caller's state, also when the call recurses.
    {"argument_from_caller", "function r = down(n) r = n; if(n > 0) r = down(n - 1) + n * 10; end end down(3);",
     {"60"}},
    {"caller_slots_restored", "function r = g(n) m = n * 2; if(n > 0) t = g(n - 1); end r = m; end g(2);", {"4"}},
    {"reference_to_constant", "function set([r]) r = 5; end set(3);",
     {"Error: Reference argument should be l-value expression"}},
    {"reference_to_temporary", "function set([r]) r = 5; end x = 1; set(x + 1);",
     {"Error: Reference argument should be l-value expression"}},
    {"reference_to_element", "function set([r]) r = 5; end v = [1, 2, 3]; set(v[2]); v[1]; v[2]; v[3];", {"1", "5", "3"}},
    {"reference_whole_and_element", "function two([a], [b]) a = 0; end v = [1, 2]; two(v, v[1]);",
     {"Error: A potential access error to variable. Sharing violation to the data"}},
    {"reference_default_is_copied",
     "function y = bump([r] = 1) r = r + 1; y = r; end bump(); bump();", {"2", "2"}},
    {"variadic_empty_row", "function n = cnt(rest...) n = 0; for(v = rest) n++; end end cnt();", {"0"}},
    {"overload_by_count",
     "function y = f(x) y = 1; end function y = f(x, z) y = 2; end f(0); f(0, 0);", {"1", "2"}},
    {"two_outputs", "function [s, p] = sp(a, b) s = a + b; p = a * b; end [u, w] = sp(2, 3); u; w; y = sp(2, 3); y[1]; y[2];",
     {"5", "6", "5", "6"}},
    {"value_parameter_copied", "function y = inc(a) a = a + 1; y = a; end x = 1; inc(x); x;", {"2", "1"}},
    {"return_leaves_body", "function y = f(x) y = 1; return; y = 2; end f(0);", {"1"}},
    {"body_error_reported_once", "function y = f(x) y = x +; end 1;",
     {"Error: Syntax error: unexpected end of an expression"}},
    {"duplicate_parameter", "function h(a, a)\nend", {"Error: Output parameter already exists"}},
    {"missing_bracket", "function h([a, b)\nend", {"Error: Invalid declaration of argument as reference"}},
    {"bad_default", "function h(a = b)\nend", {"Error: Default value of argument must be a constant"}},
    {"bad_function_name", "function 1x(a)\nend", {"Error: Invalid function name"}},
};

// Same fixture and name rule; the Binding prefix keeps these names from colliding with the other
// tables.
INSTANTIATE_TEST_SUITE_P(Binding, FunctionPrograms, ::testing::ValuesIn(kBinding),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference is bound to its place in the variable, looked up at every use:
// the callee may grow, replace or clear what holds the element (a global, or
// a variable that a later argument changes). A write lands where the element
// is now; a place that is gone is error 70, never the freed element.
const char* const kGone = "Error: A potential access error to variable. Sharing violation to the data";
// In global_grown, v[5] = 1 extends v, yet r still writes v[2] = 7 and v[5] keeps 1. In
// global_packed_anew, v becomes 2x3, so the place of v[3] is now v[1, 3], which takes 8 while v[2,
// 3] stays 0. recursion_into_caller_locals prints 0, 1, 2: each level's r writes the x[2] of its
// caller's frame, and the outer r sets y to 2. Two elements of one variable may both be
// references, but a whole variable and its element may not, in either order.
const ProgramCase kReferencePlaces[] = {
    {"global_replaced", "global v; function f([r]) v = 1; r = 5; end v = [1, 2, 3]; f(v[2]);", {kGone}},
    {"global_replaced_then_read", "global v; function f([r]) v = 1; y = r; end v = [1, 2, 3]; f(v[2]);", {kGone}},
    {"global_replaced_then_stepped", "global v; function f([r]) v = 1; r++; end v = [1, 2, 3]; f(v[2]);", {kGone}},
    {"global_grown", "global v; function f([r]) v[5] = 1; r = 7; r; end v = [1, 2, 3]; f(v[2]); v[2]; v[5];",
     {"7", "7", "1"}},
    {"global_same_shape_anew", "global v; function f([r]) v = [4, 5, 6]; y = r; y; end v = [1, 2, 3]; f(v[2]);",
     {"5"}},
    {"global_packed_anew", "global v; function f([r]) v = []; v[2, 3] = 0; r = 8; end v = [1, 2, 3]; f(v[3]); v[1, 3]; v[2, 3];",
     {"8", "0"}},
    {"field_removed", "global s; function f([r]) s = 0; r = 5; end s.a = 1; f(s.a);", {kGone}},
    {"field_kept", "global s; function f([r]) s.b = 2; r = 5; end s.a = 1; f(s.a); s.a; s.b;", {"5", "2"}},
    {"character_of_a_grown_string", "global t; function f([r]) t = t + \"def\"; r = \"x\"; end t = \"abc\"; f(t[2]); t;",
     {"axcdef"}},
    {"clear_all", "global v; function f([r]) clear *; r = 5; end v = [1, 2, 3]; f(v[2]);", {kGone}},
    {"clear_name_then_read", "global v; function f([r]) clear v; y = r; end v = [1, 2, 3]; f(v[2]);", {kGone}},
    {"loop_over_a_place_gone", "global v; function f([r]) for(r = 1:3) v = 1; end end v = [1, 2, 3]; f(v[2]);",
     {kGone}},
    {"pointer_call_through_a_place_gone",
     "global p; function f([r]) p = 0; r(1); end function z = g(a) z = a; end p = [@g, @g]; f(p[1]);", {kGone}},
    {"later_argument_replaces", "function f([a], rest...) a = 7; end x = [1, 2, 3]; f(x[2], x = 5);", {kGone}},
    {"later_argument_grows", "function f([a], rest...) a = 7; end x = [1, 2, 3]; f(x[2], x[5] = 0); x[2]; x[5];",
     {"7", "0"}},
    {"reference_passed_on_after_growth",
     "global v; function g([q]) q = 9; end function f([r]) v[5] = 0; g(r); end v = [1, 2, 3]; f(v[2]); v[2];", {"9"}},
    {"element_of_a_reference", "function g([q]) q = 4; end function f([r]) g(r[2]); end w = [1, 2, 3]; f(w); w[2];",
     {"4"}},
    {"recursion_into_caller_locals",
     "function f([r], n) if(n > 0) x = [0, 0]; f(x[2], n - 1); x[2]; end r = n; end y = 0; f(y, 2); y;",
     {"0", "1", "2"}},
    {"element_before_whole", "function two([a], [b]) a = 0; end v = [1, 2]; two(v[1], v);", {kGone}},
    {"two_elements_of_one_variable", "function two([a], [b]) a = 8; b = 9; end v = [1, 2]; two(v[1], v[2]); v[1]; v[2];",
     {"8", "9"}},
};

// The last instantiation of this fixture; case names must again be unique within the table.
INSTANTIATE_TEST_SUITE_P(ReferencePlaces, FunctionPrograms, ::testing::ValuesIn(kReferencePlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
