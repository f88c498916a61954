// The user-function object, its header, the tables that hold functions, and
// the translation of bodies (at declaration for program functions, at first
// use for library functions), and the checks and calls of pointers to
// functions that every block offers.
#include "interpreter/user_function.h"

#include <cctype>
#include <mutex>
#include <cstring>
#include <new>
#include <sstream>

#include "interpreter/scope_blocks.h"
#include "interpreter/translator.h"
#include "interpreter/user_calls.h"
#include "values/value_text.h"

// ---- the function object ----------------------------------------------------

CUserFunction::CUserFunction() { ScopeBlocks.Add(this); }

// The constructor registers each function in ScopeBlocks and this removes it, so IsUserFunction
// and ClassifyPointer stop recognizing the address once the object is destroyed.
CUserFunction::~CUserFunction() { ScopeBlocks.Remove(this); }

bool CUserFunction::AcceptsCount(int n) const
{
    // Zero from CheckArityCounts means n arguments fit inputCount (negative when variadic, see
    // ReadParameters) together with the number of defaulted parameters.
    return CheckArityCounts(inputCount, DefaultCount(), n, true) == 0;
}

StatusWord CUserFunction::Translate(std::istream& in)
{
    // Which parameters the new body can change is asked again.
    readOnlyFor = nullptr;
    // The body is read from the stream's current position: DeclareUserFunction calls this right
    // after the header, and PrepareUserFunction first seeks to bodyPos.
    return TranslateBlock(this, in);
}

// Kind 2 is the tag that UserFunctionAt, IsUserFunction and HostRoot test before casting a block
// to CUserFunction.
int CUserFunction::GetKind() { return 2; }

int CUserFunction::OnEnterBuiltin(const FuncEntry* entry)
{
    // Each hook forwards to the host when there is one; without a host it gives a neutral answer:
    // 0, false for IsDebugging, and 1 for DebugHook.
    return Host() ? Host()->OnEnterBuiltin(entry) : 0;
}

int CUserFunction::OnEnterUserFunction(CStatementBlock* function, CSavedValue* saved, int savedCount)
{
    return Host() ? Host()->OnEnterUserFunction(function, saved, savedCount) : 0;
}

int CUserFunction::OnLeaveFunction() { return Host() ? Host()->OnLeaveFunction() : 0; }
int CUserFunction::IsStopRequested() { return Host() ? Host()->IsStopRequested() : 0; }
bool CUserFunction::IsDebugging() { return Host() ? Host()->IsDebugging() : false; }
int CUserFunction::DebugHook(CStatement* st, int index) { return Host() ? Host()->DebugHook(st, index) : 1; }

int CUserFunction::AfterStatement(CStatement* st, StatusWord* status)
{
    return Host() ? Host()->AfterStatement(st, status) : 0;
}

int CUserFunction::WaitPause(int milliseconds) { return Host() ? Host()->WaitPause(milliseconds) : 0; }

// ---- tables -------------------------------------------------------------------

namespace {

// The mutex guards only the vector; the tables it points to are deleted only by
// DeleteLibraryTables.
struct LibraryList {
    std::mutex lock;
    std::vector<CLibraryFunctionTable*> tables;
};

// Never destroyed: tables must go before the scope-block list does, which
// DeleteLibraryTables arranges at shutdown.
LibraryList& Libraries()
{
    // Function-local static initialization is thread-safe, so concurrent first callers all get the
    // same list.
    static LibraryList* list = new LibraryList();
    return *list;
}

}  // namespace

CLibraryFunctionTable* CreateLibraryTable(const std::string& name)
{
    // On allocation failure nothing is registered and null is returned.
    CLibraryFunctionTable* t = new (std::nothrow) CLibraryFunctionTable();
    if (!t) return nullptr;
    t->name = name;
    LibraryList& l = Libraries();
    std::lock_guard<std::mutex> g(l.lock);
    l.tables.push_back(t);
    return t;
}

std::vector<CLibraryFunctionTable*> LibraryTables()
{
    LibraryList& l = Libraries();
    std::lock_guard<std::mutex> g(l.lock);
    // Returns a copy, so the lock is released before callers such as FindUserFunctionOverload
    // iterate.
    return l.tables;
}

void DeleteLibraryTables()
{
    std::vector<CLibraryFunctionTable*> tables;
    {
        LibraryList& l = Libraries();
        std::lock_guard<std::mutex> g(l.lock);
        // Swapping under the lock empties the shared list; the deletes then run outside the lock,
        // and a later CreateLibraryTable starts a fresh list.
        tables.swap(l.tables);
    }
    for (CLibraryFunctionTable* t : tables) delete t;
}

CUserFunction* AddUserFunction(CFunctionTable* table)
{
    if (!table) return nullptr;
    CUserFunction* f = new (std::nothrow) CUserFunction();
    // The table takes the new function only when allocation succeeded; otherwise null is returned
    // and the table is unchanged.
    if (f) table->Append(f);
    return f;
}

CUserFunction* UserFunctionAt(const CFunctionTable* table, int i)
{
    if (!table || i < 0 || i >= table->Count()) return nullptr;
    CStatementBlock* b = table->functions[i];
    // Table entries are plain blocks; a null entry or any kind other than 2 gives null instead of
    // a bad cast.
    return b && b->GetKind() == 2 ? static_cast<CUserFunction*>(b) : nullptr;
}

const std::string* UserFunctionNameAt(const CFunctionTable* table, int i)
{
    const CUserFunction* f = UserFunctionAt(table, i);
    return f ? &f->name : nullptr;
}

bool IsUserFunction(const void* pointer)
{
    if (!pointer) return false;
    const CStatementBlock* b = static_cast<const CStatementBlock*>(pointer);
    // Membership in ScopeBlocks is tested by address before GetKind is called, so an arbitrary
    // pointer is never dereferenced as a block.
    if (!ScopeBlocks.Contains(b)) return false;
    return const_cast<CStatementBlock*>(b)->GetKind() == 2;
}

// ---- the header ---------------------------------------------------------------

int ReadToken(std::istream& in, std::string& text, const char* delimiters)
{
    // Reads up to the first delimiter, which is consumed but not stored, and returns it. At end of
    // stream it returns 0 if nothing was read, otherwise 1. Example: "y , z]" with ",]" gives text
    // "y " and returns ','.
    text.clear();
    for (;;) {
        int c = in.get();
        if (c == EOF) {
            // Only failbit is cleared, so later peeks and StreamPos still work; eofbit stays set.
            in.clear(in.rdstate() & ~std::ios::failbit);
            return text.empty() ? 0 : 1;
        }
        for (const char* d = delimiters; *d; ++d)
            if (c == (unsigned char)*d) return c;
        text += (char)c;
    }
}

namespace {

// peek returns EOF at the end, which must not reach isspace.
bool IsBlankChar(int c) { return c != EOF && std::isspace((unsigned char)c); }

void SkipBlanks(std::istream& in)
{
    while (IsBlankChar(in.peek())) in.get();
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlankChar((unsigned char)s[b])) ++b;
    while (e > b && IsBlankChar((unsigned char)s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool IsName(const std::string& s)
{
    // A first character that is neither a letter nor '_' fails here, so "2x" is not a name.
    if (s.empty() || !(std::isalpha((unsigned char)s[0]) || s[0] == '_')) return false;
    for (char c : s)
        if (!IsIdentChar((unsigned char)c)) return false;
    return true;
}

int HeaderError(const char* text)
{
    // Always -1, so a parser can report and fail in a single return.
    ReportError() << text;
    return -1;
}

constexpr const char* kDuplicate = "Output parameter already exists";
constexpr const char* kBadOutput = "Invalid output parameter declaration";
constexpr const char* kBadName = "Invalid function name";
constexpr const char* kBadArgument = "Invalid argument name";
constexpr const char* kBadReference = "Invalid declaration of argument as reference";
constexpr const char* kBadVariadic =
    "Sign of variable number of parameters ('...') it should be located at the last parameter of formal argument list";
constexpr const char* kBadDefault = "Default value of argument must be a constant";
constexpr const char* kDefaultOrder = "All arguments following the first default argument must be also initialized";

// Characters a constant in the text form of values may begin with.
bool StartsConstant(int c)
{
    // A test of the first character only; ReadValue then decides whether the whole constant is
    // valid.
    return c != EOF && (std::isdigit(c) || std::strchr("+-.([\"'<{@#INU", c) != nullptr);
}

int AddOutput(CUserFunction* f, const std::string& raw)
{
    std::string name = Trim(raw);
    if (!IsName(name)) return HeaderError(kBadOutput);
    // Outputs and parameters share one variable table, so a repeated name among either is caught
    // here.
    if (f->Vars()->Find(name)) return HeaderError(kDuplicate);
    if (!f->Vars()->Add(name, true)) return HeaderError(kBadOutput);
    ++f->outputCount;
    return 0;
}

int ReadOutputs(CUserFunction* f, std::istream& in)
{
    SkipBlanks(in);
    // Bracket form: "[a,b] = f(" declares two outputs, and "[a,b] f(" without '=' also sets
    // FLAG_NO_ASSIGN.
    if (in.peek() == '[') {
        in.get();
        std::string token;
        for (;;) {
            int d = ReadToken(in, token, ",]");
            // Any other return means the stream ended before ']'.
            if (d != ',' && d != ']') return HeaderError(kBadOutput);
            // Only an empty "[]" yields zero outputs; "[a,]" reaches AddOutput with an empty token
            // and fails.
            if (d == ']' && f->outputCount == 0 && Trim(token).empty()) break;  // "[]": none
            if (AddOutput(f, token)) return -1;
            if (d == ']') break;
        }
        SkipBlanks(in);
        if (in.peek() == '=')
            in.get();
        else
            f->flags |= CUserFunction::FLAG_NO_ASSIGN;
        std::string fname;
        if (ReadToken(in, fname, "(") != '(' || !IsName(Trim(fname))) return HeaderError(kBadName);
        f->name = Trim(fname);
        return 0;
    }
    std::string token;
    // Without brackets, "y = f(" declares the single output y, and "f(" declares none.
    int d = ReadToken(in, token, "=(");
    if (d == '=') {
        // A second '=' right after the first, as in "y == f(", is rejected.
        if (in.peek() == '=') return HeaderError(kBadOutput);
        if (AddOutput(f, token)) return -1;
        std::string fname;
        if (ReadToken(in, fname, "(") != '(' || !IsName(Trim(fname))) return HeaderError(kBadName);
        f->name = Trim(fname);
        return 0;
    }
    if (d != '(' || !IsName(Trim(token))) return HeaderError(kBadName);
    f->flags |= CUserFunction::FLAG_NO_ASSIGN;
    f->name = Trim(token);
    return 0;
}

int ReadParameters(CUserFunction* f, std::istream& in, std::vector<CValue>& defaults)
{
    bool variadic = false;
    int count = 0;
    for (;;) {
        SkipBlanks(in);
        bool reference = false;
        std::string name;
        if (in.peek() == '[') {
            in.get();
            int d = ReadToken(in, name, "]");
            if (d != ']') return HeaderError(kBadReference);
            name = Trim(name);
            reference = true;
        } else {
            while (IsIdentChar(in.peek())) name += (char)in.get();
        }
        if (!IsName(name)) return HeaderError(kBadArgument);
        if (f->Vars()->Find(name)) return HeaderError(kDuplicate);

        SkipBlanks(in);
        int c = in.get();
        bool hasDefault = false;
        if (c == '.') {
            // "..." must be followed at once by ')', so only the last parameter can be variadic:
            // "v...)" passes, while "v..., x)" and "v... )" fail.
            if (in.get() != '.' || in.get() != '.' || in.get() != ')') return HeaderError(kBadVariadic);
            variadic = true;
            // Treated as ')' so the loop ends after this parameter.
            c = ')';
        } else if (c == '=') {
            SkipBlanks(in);
            if (!StartsConstant(in.peek())) return HeaderError(kBadDefault);
            CValue v;
            ReadValue(in, v);
            // A constant ReadValue cannot parse sets failbit; the flag is cleared so the stream
            // can still be used after the error.
            if (in.fail()) {
                in.clear();
                return HeaderError(kBadDefault);
            }
            SkipBlanks(in);
            c = in.get();
            if (c != ',' && c != ')') return HeaderError(kBadDefault);
            // Defaults are kept in declaration order, one per defaulted parameter.
            defaults.push_back(std::move(v));
            hasDefault = true;
        }
        if (c != ',' && c != ')') return HeaderError(kBadArgument);
        // Once any default is seen, every later non-variadic parameter needs one: "f(a=1, b)"
        // fails at b, while "f(a=1, v...)" passes.
        if (!hasDefault && !variadic && !defaults.empty()) return HeaderError(kDefaultOrder);

        // The second argument is false only for reference parameters; byReference stays parallel
        // to the declared parameters.
        if (!f->Vars()->Add(name, !reference)) return HeaderError(kBadArgument);
        f->byReference.push_back(reference ? 1 : 0);
        ++count;
        if (c == ')') break;
    }
    // The sign marks a variadic list, and the variadic parameter is counted: "f(a, v...)" gives
    // -2.
    f->inputCount = variadic ? -count : count;
    return 0;
}

}  // namespace

int ParseFunctionDeclaration(CUserFunction* f, std::istream& in)
{
    // Every header field is reset, so reparsing a reused object leaves nothing from an earlier
    // declaration.
    f->Clear();
    f->headerPos = StreamPos(in);
    f->outputCount = 0;
    f->inputCount = 0;
    f->flags &= ~CUserFunction::FLAG_NO_ASSIGN;
    f->defaults.clear();
    f->byReference.clear();
    f->name.clear();
    if (!f->Vars()) return HeaderError(kBadName);

    if (ReadOutputs(f, in)) return -1;
    std::vector<CValue> defaults;
    if (ReadParameters(f, in, defaults)) return -1;
    f->bodyPos = StreamPos(in);
    // Defaults are installed only after the whole header is parsed; a failed parse leaves them
    // cleared.
    f->defaults = std::move(defaults);
    return 0;
}

// ---- translation ----------------------------------------------------------------

StatusWord DeclareUserFunction(CStatementBlock* block, std::istream& in, const std::string& comment)
{
    CStatementBlock* root = block->Context();
    // Functions go into the table of the root context, not the table of the declaring block.
    CUserFunction* f = AddUserFunction(root->Functions());
    if (!f) return ERR_INTERNAL;
    CFunctionTable* table = root->Functions();
    f->helpText = comment;
    f->sourceName = block->sourceName;
    f->textBase = block->textBase;
    f->sourceLines = block->sourceLines;
    f->owner = root;
    if (ParseFunctionDeclaration(f, in) != 0) {
        // Removes the entry just appended; the header error was already reported by HeaderError.
        table->RemoveLast();
        return ERR_INTERNAL;
    }
    // The function reports its own body errors: it owns its scope.
    StatusWord s = f->Translate(in);
    if (s & STATUS_CODE_MASK) {
        table->RemoveLast();
        // Setting failbit stops the enclosing translation, which reads the same stream, and
        // STATUS_REPORTED prevents a second message.
        in.setstate(std::ios::failbit);
        return ERR_FUNCTION_TRANSLATION | STATUS_REPORTED;
    }
    f->endPos = StreamPos(in);
    return 0;
}

StatusWord PrepareUserFunction(CUserFunction* f)
{
    if (!f) return ERR_FUNCTION_TRANSLATION;
    // Translation happens at most once; once FLAG_TRANSLATED is set, later calls return 0 at once.
    if (f->flags & CStatementBlock::FLAG_TRANSLATED) return 0;
    if (f->translationFailed || !f->sourceText) return ERR_FUNCTION_TRANSLATION;
    // A fresh stream over the stored text, positioned at the bodyPos that ParseFunctionDeclaration
    // recorded.
    std::istringstream in(*f->sourceText);
    StreamSeek(in, f->bodyPos);
    StatusWord s = f->Translate(in);
    f->endPos = StreamPos(in);
    if (s & STATUS_CODE_MASK) {
        // Reported by the translator; later calls fail without a second report.
        f->translationFailed = true;
        // The partly translated body is discarded so it can never run; translationFailed keeps
        // later calls from retrying it.
        for (CStatement* st : f->statements) delete st;
        f->statements.clear();
        return ERR_FUNCTION_TRANSLATION;
    }
    return 0;
}

// ---- pointers to functions ----------------------------------------------------

// slots 18 and 19: the libraries' classifiers.
int CStatementBlock::ClassifyPointer(const void* target) { return ::ClassifyPointer(target); }
int CStatementBlock::ClassifyFunctionPointer(const void* target) { return ::ClassifyFunctionPointer(target); }

// slot 20
StatusWord CStatementBlock::CheckFunctionPointerArity(int kind, const void* target, int count)
{
    return ::CheckFunctionPointerArity(kind, target, count);
}

// slot 21: kind 1 through CallBuiltinFunction(entry, args, count, result, this),
// any other kind through CUserFunction::Call.
StatusWord CStatementBlock::CallFunctionPointer(int kind, const void* target, CValue** args, int count,
                                                CValue* result)
{
    if (!target) return ERR_FUNCTION_POINTER;
    if (kind == PTR_BUILTIN)
        return CallBuiltinFunction(static_cast<const FuncEntry*>(target), args, count, result, this);
    if (kind == PTR_USER_FUNCTION) {
        // The target is checked again because a stored pointer may outlive the function; result is
        // required because Call writes through a reference.
        if (!result || !IsUserFunction(target)) return ERR_FUNCTION_POINTER;
        CUserFunction* f = static_cast<CUserFunction*>(const_cast<void*>(target));
        return f->Call(args, count, *result, this);
    }
    return ERR_FUNCTION_POINTER;
}

StatusWord CheckFunctionPointerArity(int kind, const void* target, int count)
{
    if (!target) return ERR_FUNCTION_POINTER;
    if (kind == PTR_BUILTIN) {
        const FuncEntry* e = static_cast<const FuncEntry*>(target);
        // Built-in rows pass false where user functions pass true.
        return CheckArityCounts(e->inputs, e->defaultCount, count, false);
    }
    if (kind == PTR_USER_FUNCTION && IsUserFunction(target)) {
        CUserFunction* f = static_cast<CUserFunction*>(const_cast<void*>(target));
        // After the arity check passes, the body is translated, so a failure in a library
        // function's body shows up here rather than at the call.
        if (StatusWord s = CheckArityCounts(f->inputCount, f->DefaultCount(), count, true)) return s;
        return PrepareUserFunction(f);
    }
    return ERR_FUNCTION_POINTER;
}

// Built-in rows, user functions, and the variables of the global table and of
// the program units.
int ClassifyPointer(const void* target)
{
    if (!target) return PTR_OTHER;
    // Checks run in order: built-in rows, user functions, global variables, then the variable
    // slots of every live scope block. The first match decides.
    if (IsBuiltinFunctionEntry(target)) return PTR_BUILTIN;
    if (IsUserFunction(target)) return PTR_USER_FUNCTION;
    if (GlobalVariables.IndexOf(static_cast<const CVarSlot*>(target)) >= 0) return PTR_VARIABLE;
    // Variables of the live programs and user functions.
    for (CStatementBlock* b : ScopeBlocks.Snapshot())
        if (CVarTable* t = b->Vars())
            for (const CVarSlot* s : t->slots)
                if (s == target) return PTR_VARIABLE;
    return PTR_OTHER;
}

int ClassifyFunctionPointer(const void* target)
{
    // Variables are not considered, so a pointer to a variable gives PTR_OTHER; IsUserFunction
    // also handles null.
    if (target && IsBuiltinFunctionEntry(target)) return PTR_BUILTIN;
    if (IsUserFunction(target)) return PTR_USER_FUNCTION;
    return PTR_OTHER;
}
