// Whole programs: text in, messages out.
#include <gtest/gtest.h>

#include "program_harness.h"

namespace {

using Lines = std::vector<std::string>;

// A fixture of its own, parameterized like the function tests. Its four tables all run through the
// single test below, each under its own instantiation prefix.
class Programs : public ::testing::TestWithParam<ProgramCase> {};

// An exact, ordered comparison of every message the run produced, so a surplus or missing line
// fails the case.
TEST_P(Programs, GiveExactlyTheirMessages)
{
    const ProgramCase& c = GetParam();
    // The program text goes into the failure message, so a mismatch shows the source that produced
    // it.
    EXPECT_EQ(RunProgram(c.text).messages, c.messages) << c.text;
}

// 2 + 3 * 4 is 14, and -2^2 is -4, so power binds before unary minus. 7 - 2 - 1 groups from the
// left to give 4. 3 > 2 > 1 compares 3 > 2, which is 1, with 1, giving 0. After for(i=1:10), i
// keeps its last value 10. In while_break_continue, n sums 1 to 10 except 3 to give 52, and k
// stops at 11. A switch falls through from the matching case until break, so x = 2 prints two and
// three. In break_outside_loop, output from earlier statements still appears before the error.
const ProgramCase kCases[] = {
    {"arithmetic", "a = 2 + 3 * 4; a; b = -2^2; b; 7 - 2 - 1; 3 > 2 > 1;", {"14", "-4", "4", "0"}},
    {"for_two_scalars", "s = 0; for(i=1:10) s += i; end s; i;", {"55", "10"}},
    {"for_row", "for(c=[5,6,7]) c * 2; end", {"10", "12", "14"}},
    {"while_break_continue",
     "k = 0; n = 0; while(1) k++; if(k > 10) break; end if(k == 3) continue; end n += k; end n; k;",
     {"52", "11"}},
    {"switch_fall_through",
     "x = 2; switch(x) case 1: \"one\"; case 2: \"two\"; case 3: \"three\"; break; default: \"other\"; end",
     {"two", "three"}},
    {"goto_backward_and_return", "i = 0; again: i++; if(i < 3) goto again; end i; return; i;", {"3"}},
    {"else_without_if", "else\n", {"Error: Unexpected ELSE statement (without IF)"}},
    {"break_outside_loop", "1; break; 2;", {"1", "Error: Invalid break statement"}},
    {"goto_nowhere", "goto nowhere;", {"Error: Invalid goto statement"}},
    {"label_replaced", "a: b: x = 1;", {"Warning: 'a' label replaced by 'b'"}},
    {"cleared_variable", "x = 1; clear x; x;", {"Error: Variable is not defined above"}},
    {"for_scalar_operand", "for(i=5) end", {"Error: Operand(s) of a FOR statement must be a one matrix or two scalars"}},
    {"empty_condition", "if() end", {"Error: Empty statement"}},
    {"last_word_at_end", "x = 1;\nx", {"Error: Syntax error: unexpected end of an expression"}},
    {"last_line_unterminated", "x = 1;\nx\n", {"Error: Syntax error: at this position"}},
};

// DoneWhen is the same prefix as in the function tests, but it sits under a different fixture, so
// the full test names stay distinct.
INSTANTIATE_TEST_SUITE_P(DoneWhen, Programs, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The third operand is the step: i=0:0.1:0.3 runs from 0 to 0.1 by 0.3 and prints only 0, and
// 1:2:6 prints only 1. A zero step is an error when the count is undefined (1:1:0) or infinite
// (1:5:0), but 5:1:0 runs no passes and leaves i at 5. The pass count is fixed at entry while i
// steps from its current value, so setting i = 10 yields 1, 11, 12, 13, 14. A matrix is iterated
// by columns, and break inside a switch leaves only the switch.
const ProgramCase kLoops[] = {
    {"for_none_keeps_start", "for(i=3:1) i; end i;", {"3"}},
    {"for_step_is_third", "for(i=0:0.1:0.3) i; end for(i=1:2:6) i; end", {"0", "1"}},
    {"for_body_moves_variable", "for(i=1:5) i; if(i == 1) i = 10; end end", {"1", "11", "12", "13", "14"}},
    {"for_columns", "for(c=[1,2;3,4]) c[2,1]; end", {"3", "4"}},
    {"for_nan_count", "for(i=1:1:0) end", {"Error: Operands of an iteration statement or arguments of an iterating function must be a scalar"}},
    {"for_infinite_count", "for(i=1:5:0) end", {"Error: Operands of an iteration statement or arguments of an iterating function must be a scalar"}},
    {"for_minus_infinite_count", "for(i=5:1:0) 1; end i;", {"5"}},
    {"for_matrix_start", "for(i=[1,2]:3) end", {"Error: Operands of an iteration statement or arguments of an iterating function must be a scalar"}},
    {"for_empty_step", "for(i=1:2:) end 7;", {"Error: Empty statement"}},
    {"for_empty_matrix", "for(c=[]) 1; end 2;", {"2"}},
    {"for_keywords_any_case", "FOR(i=1:2) i; END For(j=3:3) j; end", {"1", "2", "3"}},
    {"for_break_keeps_value", "for(i=1:9) if(i == 4) break; end end i;", {"4"}},
    {"while_continue", "k = 0; while(k < 4) k++; if(k == 2) continue; end k; end", {"1", "3", "4"}},
    {"while_undefined", "while(zz) end", {"Error: Variable is not defined above"}},
    {"if_else", "x = 0; if(x) 1; else 2; end", {"2"}},
    {"elseif_chain", "for(x=1:4) if(x == 1) \"a\"; elseif(x == 2) \"b\"; elseif(x == 3) \"c\"; else \"d\"; end end",
     {"a", "b", "c", "d"}},
    {"if_undefined", "if(x) end", {"Error: Variable is not defined above"}},
    {"switch_default_only", "switch(9) case 1: \"a\"; case 2: \"b\"; default: \"c\"; end", {"c"}},
    {"switch_no_break_runs_default", "switch(2) case 1: \"a\"; case 2: \"b\"; case 3: \"c\"; default: \"d\"; end",
     {"b", "c", "d"}},
    {"switch_shared_labels", "switch(3) case 2: case 3: case 4: \"many\"; break; default: \"d\"; end", {"many"}},
    {"switch_break_in_default_stays_in_loop", "for(i=1:2) switch(i) case 5: 0; default: i; break; end end",
     {"1", "2"}},
    {"switch_default_needs_colon", "switch(1) case 1: 1; default 2; end", {"Error: Syntax error: at this position"}},
    {"switch_without_case", "switch(1) end", {"Error: Syntax error: at this position"}},
    {"run_error_in_body_reported_once", "for(i=1:2) zz; end 1;", {"Error: Variable is not defined above"}},
    {"translate_error_in_body_reported_once", "for(i=1:2) if() end end", {"Error: Empty statement"}},
    {"nested_body_shares_variables", "y = 0; for(i=1:3) y = y + i; end y;", {"6"}},
};

// The Loops prefix; names must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Loops, Programs, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// goto_out_of_nested prints 1, then jumps out at i = 2 and prints 2. In two_gotos_one_label, n
// reaches 3 after two jumps back. clear stops at the first unknown name, and its error ends the
// program, so y never prints. clear * leaves local x, while clear and clear # remove it. A bare
// end at top level stops the program, so 2 is never shown. Labels are case sensitive, and
// repeating the same label is silent while a different second label warns.
const ProgramCase kJumps[] = {
    {"goto_forward", "goto skip; 1; skip: 2;", {"2"}},
    {"goto_out_of_nested", "for(i=1:5) if(i == 2) goto out; end i; end out: i;", {"1", "2"}},
    {"two_gotos_one_label", "n = 0; top: n++; if(n == 1) goto top; end if(n == 2) goto top; end n;", {"3"}},
    {"break_with_operand", "for(i=1:2) break 2; end", {"Error: Syntax error: at this position"}},
    {"goto_without_label", "goto ;", {"Error: Syntax error: at this position"}},
    {"continue_outside_loop", "continue;", {"Error: Invalid continue statement"}},
    {"return_inside_loop", "for(i=1:3) i; return; end 9;", {"1"}},
    {"clear_names_stops_at_unknown", "x = 1; y = 2; clear x, nosuch, y; y;", {"Error: Variable 'nosuch' is not found"}},
    {"clear_all_keeps_names", "x = 1; clear; x;", {"Error: Variable is not defined above"}},
    {"clear_local", "x = 1; clear #; x;", {"Error: Variable is not defined above"}},
    {"clear_global_leaves_local", "x = 1; clear *; x;", {"1"}},
    {"clear_star_needs_semicolon", "clear * x;", {"Error: Syntax error: at this position"}},
    {"global_at_translation", "global g1, g2; g1 = 3; g1;", {"3"}},
    {"pause_out_of_range", "pause -1;", {"Error: Parameter of the statement must be a ranged integer"}},
    {"pause_too_long", "pause 500000;", {"Error: Parameter of the statement must be a ranged integer"}},
    {"pause_not_a_number", "pause \"a\";", {"Error: Parameter of the statement must be a ranged integer"}},
    {"comment_and_end", "% note\n1; end 2;", {"1"}},
    {"empty_statement_is_no_op", "; ; 5;", {"5"}},
    {"assignment_not_shown", "x = 4; x++; x;", {"5"}},
    {"semicolon_inside_brackets", "m = [1;2]; m[2,1]; s = \"a;b\"; s;", {"2", "a;b"}},
    {"labels_case_sensitive", "n = 0; L: n++; if(n < 2) goto l; end", {"Error: Invalid goto statement"}},
    {"same_label_twice_no_warning", "a: a: 1;", {"1"}},
    {"empty_label", ": 1;", {"Error: Invalid goto label"}},
    {"case_outside_switch", "case 1:", {"Error: Unexpected CASE statement (without SWITCH)"}},
    {"elseif_outside_if", "elseif(1) end", {"Error: Unexpected ELSEIF statement (without IF)"}},
    {"default_outside_switch", "default: end", {"Error: Unexpected DEFAULT statement (without SWITCH)"}},
};

// The Jumps prefix; names must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Jumps, Programs, ::testing::ValuesIn(kJumps),
                         [](const auto& info) { return std::string(info.param.name); });

// A cell that an operator refuses ends the statement with its one message,
// and nothing after it runs.
#define AFTER " \"after\"; x;"
// Every program ends with AFTER, so a single expected message proves that neither "after" nor x
// prints. Type names follow operand order: 1 - [1, {a=1}, 5] reports Real and Struct, while [1,
// {a=1}] + [1, 2] reports Struct and Real. Where an operator is computed through others, the
// message names the inner step: 2 ^ x with a 1x1 x fails in a multiplication, and q ^ -1 or
// division by a square matrix fails in operator >. Nested cells such as -[[1, {a=1}], 2] are
// checked too.
const ProgramCase kCellErrors[] = {
    {"negate", "x = -[1, {a=1}, 2];" AFTER, {"Error: Invalid operand of the unary minus operator (Struct)"}},
    {"negate_binary", "x = -[<41>, 2];" AFTER, {"Error: Invalid operand of the unary minus operator (Char)"}},
    {"negate_nested", "x = -[[1, {a=1}], 2];" AFTER, {"Error: Invalid operand of the unary minus operator (Struct)"}},
    {"not", "x = ![1, {a=1}, 2];" AFTER, {"Error: Invalid operand of the unary NOT operator (Struct)"}},
    {"post_increment", "x = [1, {a=1}, 5]; x++;" AFTER, {"Error: Invalid operand of the increment operator (Struct)"}},
    {"pre_increment_binary", "x = [<41>, 2]; ++x;" AFTER, {"Error: Invalid operand of the increment operator (Char)"}},
    {"post_decrement_binary", "x = [2, <41>]; x--;" AFTER, {"Error: Invalid operand of the decrement operator (Char)"}},
    {"pre_decrement", "x = [1, {a=1}]; --x;" AFTER, {"Error: Invalid operand of the decrement operator (Struct)"}},
    {"increment_elements", "x = [1, {a=1}, 5]; x[[1, 2, 3]]++;" AFTER,
     {"Error: Invalid operand of the increment operator (Struct)"}},
    {"add_assign", "x = [1, {a=1}, 5]; x += 1;" AFTER, {"Error: Calculating an addition, Struct and Real type"}},
    {"subtract_assign_matrix", "x = [1, {a=1}, 5]; x -= [1, 2, 3];" AFTER,
     {"Error: Calculating a subtraction, Struct and Real type"}},
    {"multiply_assign", "x = [1, {a=1}, <41>]; x *= 2;" AFTER,
     {"Error: Calculating a multiplication, Struct and Real type"}},
    {"divide_assign_binary", "x = [4, <41>]; x /= 2;" AFTER, {"Error: Calculating a division, Char and Real type"}},
    {"add_assign_bad_right", "x = [1, 2, 3]; x += [1, {a=1}, 3];" AFTER,
     {"Error: Calculating an addition, Real and Struct type"}},
    {"add_assign_elements", "x = [1, 2, 5]; x[[1, 2]] += {a=1};" AFTER,
     {"Error: Calculating an addition, Real and Struct type"}},
    {"scalar_minus_matrix", "x = 1 - [1, {a=1}, 5];" AFTER, {"Error: Calculating a subtraction, Real and Struct type"}},
    {"matrix_plus_matrix", "x = [1, {a=1}] + [1, 2];" AFTER, {"Error: Calculating an addition, Struct and Real type"}},
    {"scalar_over_matrix", "x = 2 / [1, {a=1}, 5];" AFTER, {"Error: Calculating a division, Real and Struct type"}},
    {"scalar_over_nested", "x = -1; x /= [[4, {a=1}], 1];" AFTER, {"Error: Calculating a division, Real and Struct type"}},
    {"matrix_product", "x = [1, {a=1}, 5] * [1; 2; 3];" AFTER,
     {"Error: Calculating a multiplication, Struct and Real type"}},
    {"cell_product", "x = [1, {a=1}, 5] * [1, 2, 3];" AFTER,
     {"Error: Calculating a multiplication, Struct and Real type"}},
    {"vector_quotient", "x = [1, {a=1}, 5] / [1, 2, 3];" AFTER, {"Error: Calculating a division, Struct and Real type"}},
    {"power", "x = [1, {a=1}, 5] ^ 2;" AFTER, {"Error: Calculating a raise to the power, Struct and Real type"}},
    {"power_cells", "x = [1, {a=1}] ^ [1, 2];" AFTER, {"Error: Calculating a raise to the power, Struct and Real type"}},
    {"scalar_to_square", "x = [{a=1}]; x = 2 ^ x;" AFTER,
     {"Error: Calculating a multiplication, Struct and Real type"}},
    {"square_inverse_power", "q = [1, {a=1}; 3, 4]; x = q ^ -1;" AFTER,
     {"Error: Calculating an operator >, Struct and Real type"}},
    {"square_root_power", "q = [1, {a=1}; 3, 4]; x = q ^ 0.5;" AFTER,
     {"Error: Calculating a multiplication, Real and Struct type"}},
    {"scalar_over_square", "x = 1 / [1, {a=1}; 3, 4];" AFTER,
     {"Error: Calculating an operator >, Struct and Real type"}},
    {"row_over_square", "x = [1, 2] / [1, {a=1}; 3, 4];" AFTER,
     {"Error: Calculating an operator >, Struct and Real type"}},
    {"nested_product", "M = [[{a=1}]]; x = M * M;" AFTER,
     {"Error: Calculating a multiplication, Struct and Struct type"}},
    {"nested_multiply_assign", "M = [[\"ab\"]]; M *= M;" AFTER,
     {"Error: Calculating a multiplication, String and String type"}},
};
#undef AFTER

// The CellErrors prefix; AFTER is undefined just before this line, so the macro does not reach
// past its table.
INSTANTIATE_TEST_SUITE_P(CellErrors, Programs, ::testing::ValuesIn(kCellErrors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
