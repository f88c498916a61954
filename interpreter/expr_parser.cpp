// The expression translator: three layers over a text pointer (the parse
// entry, one precedence level, one operand), no separate tokeniser.
#include "interpreter/expr_parser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/source_stream.h"
#include "interpreter/user_calls.h"
#include "values/byte_buffer.h"
#include "values/output_stream.h"
#include "values/value_text.h"

namespace {

// Nesting of precedence levels on this thread; parses on other threads
// (the IDE, a running program) never disturb each other.
thread_local int t_nesting = 0;

// A call made while more than 100 levels are already open on this thread is refused with
// ERR_STACK_OVERFLOW. Every ParseExpression, whether for a parenthesis, an argument, an index or a
// matrix element, opens one more level, and so does each operand parsed under an operator.
constexpr int kMaxNesting = 100;

// The destructor lowers the count on every way out of a level, early returns included, so a failed
// parse never leaves the count raised for the next parse on this thread.
struct NestingGuard {
    NestingGuard() { ++t_nesting; }
    ~NestingGuard() { --t_nesting; }
};

// The casts to unsigned char keep bytes above 127 out of the negative range, which the C character
// tests do not accept; IsDigit tests the ASCII range itself.
bool IsBlank(char c) { return std::isspace((unsigned char)c) != 0; }
bool IsAlpha(char c) { return std::isalpha((unsigned char)c) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return IsAlpha(c) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

void SkipBlanks(const char*& t)
{
    while (*t && IsBlank(*t)) ++t;
}

// The characters at which an operator level stops without consuming anything; the caller learns
// which one it was through StopCode.
bool IsTerminator(char c)
{
    return c == 0 || c == ')' || c == ']' || c == ',' || c == ';' || c == ':';
}

// ParseExpression returns this for its stopping character, so list parsers read
// ERR_COMMA_PLACEMENT, ERR_UNEXPECTED_RPAREN and the like as "stopped at that separator"; only the
// text's end gives 0.
StatusWord StopCode(char c)
{
    switch (c) {
    case 0: return 0;
    case ')': return ERR_UNEXPECTED_RPAREN;
    case ',': return ERR_COMMA_PLACEMENT;
    case ']': return ERR_UNEXPECTED_RBRACKET;
    case ';': return ERR_SEMICOLON_PLACEMENT;
    case ':': return ERR_COLON_PLACEMENT;
    default: return ERR_SYNTAX;
    }
}

// Digits are accepted from the first character on, so callers test IsNameStart first; the result
// is empty when no name character follows.
std::string ReadName(const char*& t)
{
    const char* s = t;
    while (IsNameChar(*t)) ++t;
    return std::string(s, t - s);
}

// ParseCall uses this to tell whether a call is the right side of an assignment, plain or
// compound.
bool IsAssignment(const OperatorRecord* op)
{
    if (!op) return false;
    OperatorHandler h = op->handler;
    return h == OpAssign || h == OpAddAssign || h == OpSubtractAssign || h == OpMultiplyAssign ||
           h == OpDivideAssign;
}

// Entries before `from` stay with the caller; the resize guard leaves the vector as it is when
// `from` is past its end.
void FreeNodes(std::vector<ExprNode*>& nodes, size_t from = 0)
{
    for (size_t i = from; i < nodes.size(); ++i) FreeExprNode(nodes[i]);
    nodes.resize(from < nodes.size() ? from : nodes.size());
}

// Makes a node owning the listed trees; on failure the trees are freed.
ExprNode* MakeListNode(int kind, const void* payload, std::vector<ExprNode*>& items)
{
    // The operand count is fixed by the items handed in; for an operator node the payload is its
    // handler, cast back from the void pointer.
    int n = (int)items.size();
    ExprNode** ops = AllocOperandArray(n);
    ExprNode* node = ops ? (kind == EXPR_OPERATOR
                                ? NewOperatorNode(reinterpret_cast<OperatorHandler>(const_cast<void*>(payload)), ops, n)
                                : NewCallNode(kind, payload, ops, n))
                         : nullptr;
    // Both the operand array and every item are freed here, and the vector is emptied, so after a
    // null return the caller owns none of the trees.
    if (!node) {
        delete[] ops;
        FreeNodes(items);
        return nullptr;
    }
    // The trees go into the array only once the node exists; clearing the vector marks them as
    // owned by the node.
    for (int i = 0; i < n; ++i) ops[i] = items[i];
    items.clear();
    return node;
}

// On failure the operand is freed with the list, which is why callers set their pointer to it to
// null.
ExprNode* MakeUnaryNode(const OperatorRecord* op, ExprNode* operand)
{
    std::vector<ExprNode*> items{operand};
    return MakeListNode(EXPR_OPERATOR, reinterpret_cast<const void*>(op->handler), items);
}

// ---- numbers ------------------------------------------------------------------------------

StatusWord ParseNumber(const char*& t, ExprNode*& out)
{
    const char* s = t;
    bool dot = false, digits = false;
    // Digits with at most one dot: in "1.2.3" the number stops before the second dot.
    while (IsDigit(*t) || (*t == '.' && !dot)) {
        if (*t == '.')
            dot = true;
        else
            digits = true;
        ++t;
    }
    // A dot with no digit, such as a lone ".", is not a number.
    if (!digits) return ERR_SYNTAX;
    // "1..5": the first dot belongs to the range operator.
    if (t - s >= 1 && t[-1] == '.' && *t == '.') --t;
    // An exponent is taken only before a digit or a signed digit; otherwise the 'e' is left for
    // the scale-word step, where it has no factor.
    if ((*t == 'e' || *t == 'E') &&
        (IsDigit(t[1]) || ((t[1] == '+' || t[1] == '-') && IsDigit(t[2])))) {
        ++t;
        if (*t == '+' || *t == '-') ++t;
        // At most three exponent digits are read.
        for (int k = 0; k < 3 && IsDigit(*t); ++k) ++t;
    }
    double value = 0.0;
    // The general format accepts both fixed and scientific text, ".5" included.
    auto res = std::from_chars(s, t, value, std::chars_format::general);
    // Overflow and underflow both come back as out of range; the exponent's sign tells them apart,
    // so "1e999" gives infinity and "1e-999" gives zero.
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: infinity, or zero for a negative exponent.
        const char* e = s;
        while (e < t && *e != 'e' && *e != 'E') ++e;
        value = (e + 1 < t && e[1] == '-') ? 0.0 : INFINITY;
    } else if (res.ec != std::errc()) {
        return ERR_SYNTAX;
    }
    bool imaginary = false;
    // A trailing i or j makes the number imaginary: "2i" is the complex value 0+2i.
    if (*t == 'i' || *t == 'j') {
        imaginary = true;
        ++t;
    }
    // A scale word follows the number; after a blank it begins with a
    // letter, since a digit there starts a second operand ("1 2"), which
    // the operator layer refuses.
    const char* end = t;
    while (*t == ' ') ++t;
    // Any word is consumed, and only its first letter chooses the factor: "3k" is 3000, "4kohm" is
    // 4000 too, and an unknown word such as "x" is swallowed with no factor.
    if (std::isalpha((unsigned char)*t) || (t == end && std::isdigit((unsigned char)*t))) {
        const char* w = t;
        while (std::isalnum((unsigned char)*t)) ++t;
        switch (*w) {
        case 'T': value *= 1e12; break;
        case 'G': value *= 1e9; break;
        case 'M': value *= 1e6; break;
        case 'K':
        case 'k': value *= 1e3; break;
        case 'm':
            value *= 1e-3;
            // "mil" is milli times 0.0254, so "1mil" is 2.54e-5; any other word starting with 'm'
            // is plain milli.
            if (t - w >= 3 && std::strncmp(w, "mil", 3) == 0) value *= 0.0254;
            break;
        case 'u': value *= 1e-6; break;
        case 'n': value *= 1e-9; break;
        case 'p': value *= 1e-12; break;
        case 'f': value *= 1e-15; break;
        default: break;
        }
    }
    CValue v;
    if (imaginary)
        v.SetComplex(Complex(0.0, value));
    else
        v.SetReal(value);
    // Node allocation failing is the one error here that is not syntax, reported as
    // ERR_LIMITATION.
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

// ---- literals --------------------------------------------------------------------------------

StatusWord ParseIdentifier(const char*& t, ExprNode*& out)
{
    // '#' must be followed by decimal digits: "#12" is identifier 12.
    ++t;  // '#'
    if (!IsDigit(*t)) return ERR_SYNTAX;
    uint64_t id = 0;
    while (IsDigit(*t)) {
        id = id * 10 + (uint64_t)(*t - '0');
        // Checked after each digit, so the running value never overflows; "#4294967296" is refused
        // as syntax.
        if (id > 0xFFFFFFFFull) return ERR_SYNTAX;
        ++t;
    }
    CValue v;
    v.SetIdentifier((uint32_t)id);
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

StatusWord ParseString(const char*& t, ExprNode*& out)
{
    // A doubled quote stands for one quote; a backslash cannot escape a quote, so in "a\"b" the
    // backslash is kept and the quote ends the string.
    ++t;  // opening quote
    std::string text;
    for (;;) {
        char c = *t;
        // The text ended before the closing quote.
        if (c == 0) return ERR_UNTERMINATED_STRING;
        if (c == '"') {
            if (t[1] == '"') {
                text += '"';
                t += 2;
                continue;
            }
            ++t;
            break;
        }
        if (c == '\\') {
            char e = t[1];
            if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
                text += e == '\\' ? '\\' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
                t += 2;
                continue;
            }
            // A backslash before any other character is kept as it is, and that character is read
            // normally next: "\q" stays two characters.
            text += '\\';
            ++t;
            continue;
        }
        text += c;
        ++t;
    }
    CValue v;
    v.SetString(text);
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

StatusWord ParseBinaryString(const char*& t, ExprNode*& out)
{
    const char* s = ++t;  // past '<'
    // Only letters, digits and blanks may stand between the angle brackets; the byte parser then
    // decides whether they form valid bytes.
    while (*t != '>') {
        if (*t == 0) return ERR_UNTERMINATED_STRING;
        if (!std::isalnum((unsigned char)*t) && !IsBlank(*t)) return ERR_BINARY_STRING;
        ++t;
    }
    std::string hex(s, t - s);
    ++t;  // '>'
    CByteBuffer bytes;
    int width = 0;
    if (ParseHexBytes(bytes, hex.c_str(), width) < 0) return ERR_BINARY_STRING;
    CValue v;
    v.SetBinaryString(bytes.Data(), bytes.Size());
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

StatusWord ParseStructLiteral(const char*& t, ExprNode*& out)
{
    // The rest of the text is copied into a stream so the value reader can take a whole struct;
    // any other type that reads cleanly is still refused.
    std::istringstream in{std::string(t)};
    CValue v;
    ReadValue(in, v);
    if (in.fail() || v.Type() != VT_STRUCT) return ERR_STRUCT_DEFINITION;
    // Once reading has run to the text's end the stream is at eof, where tellg would report -1, so
    // the whole length counts as used.
    std::streampos used = in.eof() ? std::streampos((std::streamoff)std::strlen(t)) : in.tellg();
    if (used < 0) return ERR_STRUCT_DEFINITION;
    t += (std::streamoff)used;
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

StatusWord ParseMatrixLiteral(const char*& t, StatementContext* ctx, ExprNode*& out)
{
    // Each element is a full expression that stops at a separator: a comma continues the row, a
    // semicolon closes it, and ']' closes the literal.
    std::vector<std::vector<ExprNode*>> rows(1);
    int cols = -1;
    StatusWord st = 0;
    bool single = true;  // only one element so far: "[]" may be empty
    for (;;) {
        ++t;  // '[' or the separator
        CCompiledExpr element;
        StatusWord code = ParseExpression(element, t, ctx);
        // Any other stop fails; stopping at the text's end becomes a missing ']'.
        if (code != ERR_COMMA_PLACEMENT && code != ERR_SEMICOLON_PLACEMENT && code != ERR_UNEXPECTED_RBRACKET) {
            st = code == 0 ? ERR_MISSING_RBRACKET : code;
            break;
        }
        std::vector<ExprNode*>& row = rows.back();
        // An empty element is allowed only as the whole literal "[]", which gives no rows and
        // width 0; "[1,2;]" fails here.
        if (!element.root) {
            if (!(single && code == ERR_UNEXPECTED_RBRACKET)) {
                st = ERR_UNEXPECTED_END;
                break;
            }
            ++t;
            rows.clear();
            cols = 0;
            break;
        }
        single = false;
        row.push_back(element.Release());
        // Too long is caught as soon as a row passes the first row's width: "[1;2,3]" fails at the
        // 3.
        if (cols >= 0 && (int)row.size() > cols) {
            st = ERR_ROW_TOO_LONG;
            break;
        }
        if (code == ERR_COMMA_PLACEMENT) continue;
        // The first closed row fixes the width, and later rows must reach it: "[1,2;3]" fails as
        // too short.
        if (cols < 0)
            cols = (int)row.size();
        else if ((int)row.size() < cols) {
            st = ERR_ROW_TOO_SHORT;
            break;
        }
        if (code == ERR_UNEXPECTED_RBRACKET) {
            ++t;
            break;
        }
        // A semicolon opens a new row for the next element.
        rows.emplace_back();
    }
    if (!st) {
        ExprMatrix* m = new (std::nothrow) ExprMatrix;
        ExprNode* node = m ? NewLeafNode(EXPR_MATRIX, m) : nullptr;
        if (!node) delete m;
        int rowCount = (int)rows.size();
        int width = cols < 0 ? 0 : cols;
        if (node) {
            m->cols = width;
            // At least one slot is allocated, so "[]" still gets a row array.
            m->rows = new (std::nothrow) ExprNode**[rowCount > 0 ? rowCount : 1];
        }
        // rowCount counts only the rows handed over, so a failure frees exactly those.
        for (int r = 0; node && m->rows && r < rowCount; ++r) {
            ExprNode** cells = new (std::nothrow) ExprNode*[width > 0 ? width : 1];
            if (!cells) break;
            for (int c = 0; c < width; ++c) cells[c] = rows[r][c];
            // Emptying the row keeps the final cleanup from freeing trees now held by the matrix.
            rows[r].clear();
            m->rows[r] = cells;
            // Counting each row as it is handed over lets FreeExprNode free exactly those on a
            // later failure.
            m->rowCount = r + 1;
        }
        if (node && m->rows && m->rowCount == rowCount) {
            out = node;
        } else {
            FreeExprNode(node);
            st = ERR_LIMITATION;
        }
    }
    // Frees the trees not handed to a node; after success every row is already empty.
    for (auto& r : rows) FreeNodes(r);
    return st;
}

// ---- calls --------------------------------------------------------------------------------------

struct CallMatch {
    // SearchCallee sets at most one of the two.
    CUserFunction* user = nullptr;
    const FuncEntry* builtin = nullptr;
};

std::string PrototypeOf(const void* f, bool user)
{
    return user ? FormatUserPrototype(static_cast<const CUserFunction*>(f))
                : FormatFunctionPrototype(static_cast<const FuncEntry*>(f));
}

// One search with both filters: 0 (match may be empty) or 67 after the message.
StatusWord SearchCallee(StatementContext* ctx, const std::string& name, int argc, int outc, bool byPointer,
                        CallMatch& match)
{
    // User functions are searched first. A second matching user overload makes the call ambiguous;
    // otherwise built-ins are searched with the user match passed in, a returned built-in is the
    // other side of an ambiguity, and with no user match the built-in the search sets becomes the
    // match.
    match = CallMatch();
    CUserFunction* found = nullptr;
    CUserFunction* second = FindUserFunctionOverload(ProgramFunctionTable(ctx), name.c_str(), argc, outc, found);
    const void* first = found;
    bool firstUser = found != nullptr, secondUser = true;
    const void* other = second;
    if (!other) {
        const void* bfound = found;
        other = FindBuiltinOverload(name.c_str(), argc, outc, bfound);
        secondUser = false;
        if (!found) first = bfound;
    }
    if (other) {
        // The message is written here and the code carries STATUS_REPORTED, so the error is marked
        // as already shown.
        CMessageWriter w(MSG_ERROR);
        if (byPointer)
            w << "Ambiguous call to overloaded function (" << name << ") by its pointer; Ambiguity between ";
        else
            w << "Ambiguous call to overloaded function " << name << "; Ambiguity between ";
        w << PrototypeOf(first, firstUser) << " and " << PrototypeOf(other, secondUser);
        return ERR_AMBIGUOUS_CALL | STATUS_REPORTED;
    }
    if (firstUser)
        match.user = found;
    else
        match.builtin = static_cast<const FuncEntry*>(first);
    return 0;
}

StatusWord ParseCall(const char*& t, StatementContext* ctx, const std::string& name, ExprNode* left,
                     const OperatorRecord* enclosing, ExprNode*& out)
{
    std::vector<ExprNode*> args;
    StatusWord st = 0;
    for (;;) {
        // Skips '(' at first and each comma after; every argument is a full expression.
        ++t;  // '(' or ','
        CCompiledExpr arg;
        StatusWord code = ParseExpression(arg, t, ctx);
        // An argument must stop at a comma or ')'; stopping at the text's end is an
        // argument-passing error.
        if (code != ERR_COMMA_PLACEMENT && code != ERR_UNEXPECTED_RPAREN) {
            st = code == 0 ? ERR_ARGUMENT_PASSING : code;
            break;
        }
        // An empty argument is accepted only as "f()"; "f(1,)" and "f(,1)" fail.
        if (!arg.root) {
            if (!(args.empty() && code == ERR_UNEXPECTED_RPAREN)) st = ERR_ARGUMENT_PASSING;
            break;
        }
        args.push_back(arg.Release());
        if (code == ERR_UNEXPECTED_RPAREN) break;
    }
    if (st) {
        FreeNodes(args);
        return st;
    }
    ++t;  // ')'

    int argc = (int)args.size();
    // For "[a,b] = f(x)" the left side is a matrix literal, and its column count is the number of
    // outputs asked.
    bool literalLeft = IsAssignment(enclosing) && left && left->kind == EXPR_MATRIX;
    // A call with no enclosing operator asks for 0 outputs first, one under any other operator
    // asks for 1.
    int requested = !enclosing ? 0 : literalLeft ? left->Matrix()->cols : 1;
    // The output counts tried in order, -1 being any count: "[a,b]=f(x)" tries 2 then 1, a lone
    // call tries 0, 1, then -1, and a call in an expression tries 1 then -1.
    std::vector<int> tries{requested};
    if (literalLeft) {
        if (requested != 0 && requested != 1) tries.push_back(1);
    } else if (requested == 0) {
        tries.push_back(1);
        tries.push_back(-1);
    } else {
        tries.push_back(-1);
    }
    CallMatch match;
    // The first try that matches or fails ends the search, so an ambiguity is never retried with
    // another count.
    for (int outc : tries) {
        if ((st = SearchCallee(ctx, name, argc, outc, false, match))) break;
        if (match.user || match.builtin) break;
    }
    if (!st && match.user) st = PrepareUserFunction(match.user);
    if (st) {
        FreeNodes(args);
        return st;
    }
    if (match.user) {
        out = MakeListNode(EXPR_USER_CALL, match.user, args);
    } else if (match.builtin) {
        out = MakeListNode(EXPR_BUILTIN_CALL, match.builtin, args);
    } else {
        // With no function matched, the name must be a variable, local first and then global,
        // whose value is called as a pointer; Find creates no variable, so an unknown name is an
        // undeclared function.
        CVarTable* vars = ctx ? ctx->Vars() : nullptr;
        CVarSlot* slot = vars ? vars->Find(name) : nullptr;
        if (!slot) slot = GlobalVariables.Find(name);
        if (!slot) {
            FreeNodes(args);
            return ERR_UNDECLARED_FUNCTION;
        }
        out = MakeListNode(EXPR_POINTER_CALL, slot, args);
    }
    return out ? 0 : ERR_LIMITATION;
}

// "@name", "@name.m" or "@name.m.n": m outputs, n inputs, "-" for any.
StatusWord ParsePointer(const char*& t, StatementContext* ctx, ExprNode*& out)
{
    ++t;  // '@'
    if (!IsNameStart(*t)) return ERR_POINTER_ADDRESS;
    std::string name = ReadName(t);
    int filters[2] = {-1, -1};
    // Up to two suffixes, each digits or '-': "@f.2.1" asks for 2 outputs and 1 input, "@f.-.3"
    // for any output count and 3 inputs.
    for (int k = 0; k < 2 && *t == '.' && (IsDigit(t[1]) || t[1] == '-'); ++k) {
        ++t;
        if (*t == '-') {
            ++t;
            continue;
        }
        long v = 0;
        while (IsDigit(*t)) {
            // Digits past that bound are still consumed but no longer added, keeping the value
            // within int.
            if (v < 100000000) v = v * 10 + (*t - '0');
            ++t;
        }
        filters[k] = (int)v;
    }
    CallMatch match;
    if (StatusWord st = SearchCallee(ctx, name, filters[1], filters[0], true, match)) return st;
    const void* target = match.user ? (const void*)match.user : (const void*)match.builtin;
    // No function matched the name and filters.
    if (!target) return ERR_POINTER_ADDRESS;
    CValue v;
    v.SetPointer(target);
    out = NewConstantNode(static_cast<CValue&&>(v));
    return out ? 0 : ERR_LIMITATION;
}

StatusWord ParseNameOperand(const char*& t, StatementContext* ctx, ExprNode*& out)
{
    std::string name = ReadName(t);
    SkipBlanks(t);
    // Library constants are looked up first, so a variable of the same name is never reached.
    if (const FuncConstant* c = FindLibraryConstant(name.c_str())) {
        out = NewLeafNode(EXPR_LIBRARY_CONSTANT, c);
        return out ? 0 : ERR_LIMITATION;
    }
    CVarTable* vars = ctx ? ctx->Vars() : nullptr;
    // The first mention of a name creates the variable; without a context there is no table to add
    // it to.
    CVarSlot* slot = vars ? vars->FindOrAdd(name) : nullptr;
    if (!slot) return ERR_DATA_BLOCKED;
    out = NewLeafNode(EXPR_VARIABLE, slot);
    return out ? 0 : ERR_LIMITATION;
}

// Trailing "[...]" and ".field" forms; node is replaced by the wrapped tree.
StatusWord ParseTrailing(const char*& t, StatementContext* ctx, ExprNode*& node)
{
    // Loops so forms chain left to right: "a[1][2].x" indexes twice, then takes the field.
    for (;;) {
        SkipBlanks(t);
        if (*t == '[') {
            // The operand comes first in the index node, then each index expression.
            std::vector<ExprNode*> items{node};
            StatusWord st = 0;
            for (;;) {
                ++t;  // '[' or ','
                CCompiledExpr index;
                StatusWord code = ParseExpression(index, t, ctx);
                if (code != ERR_COMMA_PLACEMENT && code != ERR_UNEXPECTED_RBRACKET) {
                    st = code == 0 ? ERR_MATRIX_DEFINITION : code;
                    break;
                }
                // An empty index, as in "a[]" or "a[1,]", fails.
                if (!index.root) {
                    st = ERR_UNEXPECTED_END;
                    break;
                }
                items.push_back(index.Release());
                if (code == ERR_UNEXPECTED_RBRACKET) break;
            }
            if (st) {
                FreeNodes(items, 1);  // the operand stays with the caller
                return st;
            }
            ++t;  // ']'
            node = MakeListNode(EXPR_OPERATOR, reinterpret_cast<const void*>(&OpIndex), items);
            // The failed list freed the operand too, and node is now null, so the caller has
            // nothing left to free.
            if (!node) return ERR_LIMITATION;
            continue;
        }
        // A dot counts as a field only before a name start, so a dot before a digit is left for
        // the operator layer.
        if (*t == '.' && IsNameStart(t[1])) {
            ++t;
            std::string field = ReadName(t);
            ExprNode* f = NewFieldNode(node, field);
            if (!f) return ERR_LIMITATION;
            node = f;
            continue;
        }
        return 0;
    }
}

}  // namespace

int ExpressionNestingLevel() { return t_nesting; }

StatusWord ParseOperand(const char*& t, StatementContext* ctx, ExprNode*& result, const OperatorRecord* enclosing)
{
    // On entry result holds the enclosing operator's left operand, read only by ParseCall; on
    // failure it is restored, on success replaced by the new operand.
    ExprNode* left = result;
    ExprNode* node = nullptr;
    StatusWord st = 0;
    char c = *t;
    if (IsDigit(c) || c == '.') {
        st = ParseNumber(t, node);
    } else if (c == '#') {
        st = ParseIdentifier(t, node);
    } else if (c == '@') {
        st = ParsePointer(t, ctx, node);
    } else if (c == '(') {
        ++t;
        CCompiledExpr inner;
        StatusWord code = ParseExpression(inner, t, ctx);
        if (code == ERR_UNEXPECTED_RPAREN) {
            if (inner.root) {
                node = inner.Release();
                ++t;
            } else {
                st = ERR_UNEXPECTED_END;
            }
        } else {
            st = code == 0 ? ERR_MISSING_RPAREN : code;
        }
    } else if (c == '[') {
        st = ParseMatrixLiteral(t, ctx, node);
    } else if (c == '"') {
        st = ParseString(t, node);
    } else if (c == '<') {
        st = ParseBinaryString(t, node);
    } else if (c == '{') {
        st = ParseStructLiteral(t, node);
    } else if (c == '*') {
        // A lone '*' is the undefined-value constant.
        ++t;
        node = NewLeafNode(EXPR_LIBRARY_CONSTANT, &UndefinedValueConstant);
        if (!node) st = ERR_LIMITATION;
    } else if (IsNameStart(c)) {
        const char* save = t;
        std::string name = ReadName(t);
        SkipBlanks(t);
        // A name followed by '(', blanks allowed between, is a call; otherwise the text is rewound
        // so ParseNameOperand reads the name again.
        if (*t == '(') {
            st = ParseCall(t, ctx, name, left, enclosing, node);
        } else {
            t = save;
            st = ParseNameOperand(t, ctx, node);
        }
    } else {
        st = ERR_SYNTAX;
    }
    // Every operand kind takes trailing forms, so "(m)[1]" and "f(x).y" both work.
    if (!st) st = ParseTrailing(t, ctx, node);
    if (st) {
        FreeExprNode(node);
        result = left;
        return st;
    }
    result = node;
    return 0;
}

StatusWord ParseOperatorExpression(const char*& t, StatementContext* ctx, const OperatorRecord*& pending,
                                   ExprNode*& result)
{
    // On entry pending names the operator whose right side this level parses; on return it may
    // hold an operator read here but not applied, for the caller to handle.
    if (t_nesting > kMaxNesting) return ERR_STACK_OVERFLOW;
    NestingGuard guard;

    ExprNode* const incoming = result;
    const OperatorRecord* const enclosing = pending;
    pending = nullptr;
    SkipBlanks(t);
    const OperatorRecord* current = nullptr;
    StatusWord st = 0;

    while (!st) {
        if (IsTerminator(*t)) break;
        if (!current) {
            SkipBlanks(t);
            bool handedBack = false;
            // The prefix operator is the enclosing one for its operand, so that operand stops at
            // any operator not stronger than the prefix, handed back in sub.
            if (const OperatorRecord* prefix = MatchOperator(OPS_PREFIX, t)) {
                const OperatorRecord* sub = prefix;
                ExprNode* operand = nullptr;
                st = ParseOperatorExpression(t, ctx, sub, operand);
                if (st) break;
                if (!operand) {
                    st = ERR_SYNTAX;
                    break;
                }
                ExprNode* node = MakeUnaryNode(prefix, operand);
                if (!node) {
                    st = ERR_LIMITATION;
                    break;
                }
                result = node;
                if (sub) {
                    current = sub;
                    handedBack = true;
                }
            } else {
                SkipBlanks(t);
                st = ParseOperand(t, ctx, result, enclosing);
                if (st) break;
            }
            if (!handedBack) {
                SkipBlanks(t);
                if (const OperatorRecord* post = MatchOperator(OPS_POSTFIX, t)) {
                    ExprNode* node = MakeUnaryNode(post, result);
                    if (!node) {
                        result = nullptr;  // freed with the failed node
                        st = ERR_LIMITATION;
                        break;
                    }
                    result = node;
                }
                SkipBlanks(t);
                current = MatchOperator(OPS_INFIX, t);
                // An operand followed by neither an operator nor a terminator, as in "a b", is a
                // syntax error.
                if (!current) {
                    if (IsTerminator(*t)) break;
                    st = ERR_SYNTAX;
                    break;
                }
                SkipBlanks(t);
            }
        }

        // An operator not stronger than the enclosing one goes back up unapplied, so the enclosing
        // operator closes over what has been read.
        if (enclosing && current->precedence <= enclosing->precedence) {
            pending = current;
            return 0;
        }

        // Operands of one operator gather in one node: when the inner level hands back the same
        // operator, the next operand joins, so "a+b+c" is one node of three operands, while in
        // "a+b-c" the '+' node (a,b) becomes the first operand of '-'.
        std::vector<ExprNode*> operands{result};
        const OperatorRecord* back = nullptr;
        bool expectMore = true;  // the current operator still waits for an operand
        while (!IsTerminator(*t)) {
            ExprNode* last = operands.back();
            ExprNode* next = last;
            back = current;
            st = ParseOperatorExpression(t, ctx, back, next);
            if (st) break;
            // The inner level returned without reading an operand.
            if (next == last) {
                st = ERR_UNEXPECTED_END;
                break;
            }
            operands.push_back(next);
            if (back != current) {
                expectMore = false;
                break;
            }
            back = nullptr;
        }
        // Still waiting when the text ended just after the operator: "a +" and "a+b+" both fail
        // here.
        if (!st && expectMore) st = ERR_UNEXPECTED_END;  // "a +"
        if (!st && operands.size() < 2) st = ERR_SYNTAX;
        if (st) {
            // The first operand is result itself, left for the cleanup at the end of this
            // function.
            FreeNodes(operands, 1);
            break;
        }
        ExprNode* node = MakeListNode(EXPR_OPERATOR, reinterpret_cast<const void*>(current->handler), operands);
        if (!node) {
            result = nullptr;  // the operands were freed
            st = ERR_LIMITATION;
            break;
        }
        result = node;
        current = back;
        // A handed-back operator with nothing after it, as in "a*b -", is an unexpected end.
        if (current && IsTerminator(*t)) {
            st = ERR_UNEXPECTED_END;
            break;
        }
    }

    // Only the early return above hands an operator back; every other exit clears it.
    pending = nullptr;
    // A tree built at this level is freed on error, but a result still equal to the incoming
    // operand belongs to the caller.
    if (st && result != incoming) {
        FreeExprNode(result);
        result = nullptr;
    }
    return st;
}

StatusWord ParseExpression(CCompiledExpr& holder, const char*& text, StatementContext* ctx)
{
    holder.Reset();
    const OperatorRecord* pending = nullptr;
    ExprNode* root = nullptr;
    StatusWord st = ParseOperatorExpression(text, ctx, pending, root);
    if (st) {
        FreeExprNode(root);
        return st;
    }
    holder.root = root;
    // The text pointer is left on the stopping character, not past it.
    return StopCode(*text);
}

CFunctionTable* ProgramFunctionTable(StatementContext* context)
{
    return context ? context->Context()->Functions() : nullptr;
}

// ---- expressions out of the stream ---------------------------------------

StatusWord ParseStreamExpression(std::istream& in, CStatementBlock* context, CCompiledExpr* holder)
{
    // Reads through the first ';' that stands outside parentheses, brackets and quotes.
    int start = StreamPos(in);
    std::string text;
    text.reserve(128);
    int parens = 0, brackets = 0, last = 0;
    bool inString = false;
    for (;;) {
        // An unbalanced closing character ends reading, already appended to the text.
        if (!in.good() || parens < 0 || brackets < 0) break;
        // Checked before the next read, so the ';' is the last character taken.
        if (parens == 0 && brackets == 0 && !inString && last == ';') break;
        int c = in.get();
        if (c == EOF) break;
        text += (char)c;
        last = c;
        if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            if (c == '(') ++parens;
            else if (c == ')') --parens;
            else if (c == '[') ++brackets;
            else if (c == ']') --brackets;
        }
    }
    const int consumed = (int)text.size();
    if (!text.empty() && text.back() == ';') text.pop_back();
    // No ';' before the text's end: the text ended inside the expression,
    // unless a case label's ':' ends it (a last case may have no statements).
    const bool ended = in.fail();
    // The stream failed before any such ';', which only a case label's ':' may excuse.
    if (ended && text.find(':') == std::string::npos) return ERR_SYNTAX;

    CCompiledExpr scratch;
    CCompiledExpr& target = holder ? *holder : scratch;
    const char* begin = text.c_str();
    const char* p = begin;
    StatusWord status = ParseExpression(target, p, context);
    int stop = (p >= begin && p <= begin + text.size()) ? (int)(p - begin) : (int)text.size();
    // At the stream's end the parse must have stopped at a ':' inside the read text; anything else
    // is a syntax error and the holder is emptied.
    if (ended && (status != ERR_COLON_PLACEMENT || stop >= consumed)) {
        target.Reset();
        return ERR_SYNTAX;
    }
    // On just past the expression's end, counted in characters read: the
    // stream's positions need not follow one another (an editor's soft
    // breaks are none of the text's characters). Past the text's end the
    // stream fails as a seek there would.
    in.clear();
    // Skips the expression and the one character that ended it: from "3: a=1;" the parse stops at
    // offset 1 and two characters are skipped, leaving " a=1;"; from "x+1;" it stops at 3 and all
    // four are skipped.
    if (stop + 1 <= consumed) {
        StreamSeek(in, start);
        in.ignore(stop + 1);
    } else {
        in.setstate(std::ios::failbit);
    }
    return status;
}
