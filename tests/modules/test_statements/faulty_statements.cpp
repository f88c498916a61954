// A statement module whose start-up or shutdown fails, as FAULTY_STATEMENTS
// says ("init" or "exit"; anything else: neither). "faulty;" does nothing.
#include <cstdlib>
#include <cstring>

#include "interpreter/statement_module.h"
#include "interpreter/translator.h"

namespace {

// True only when the variable is set and equals step exactly; if it is unset or holds any other
// value, the step succeeds.
bool Fails(const char* step)
{
    const char* which = std::getenv("FAULTY_STATEMENTS");
    return which && std::strcmp(which, step) == 0;
}

class CFaultyStatement : public CStatement {
public:
    explicit CFaultyStatement(CStatementBlock* owner) : CStatement(owner) {}
    StatusWord Translate(std::istream& in) override
    {
        std::string rest;
        // Reads the input up to the terminator; any stop other than ';' is reported as a syntax
        // error.
        return ReadUntil(in, ";", rest) == ';' ? 0 : ERR_SYNTAX;
    }
    StatusWord Execute(CValue*) override { return 0; }
};

const CmdrStatementEntry kEntries[] = {
    {"faulty", 1, "faulty;\r\nDoes nothing.", "faulty;"},
};

class CFaultyGroup : public CmdrInfo {
public:
    CFaultyGroup()
    {
        title = "Faulty statements";
        description = "Faulty statements";
        statements = kEntries;
        // Must equal the number of entries in kEntries.
        statementCount = 1;
    }
    CStatement* CreateStatement(int code, CStatementBlock* owner) override
    {
        // Code 1 is the code that kEntries gives "faulty"; any other code yields no statement.
        return code == 1 ? new CFaultyStatement(owner) : nullptr;
    }
    // The stream, hooks and window handle are ignored; returning false is how start-up fails.
    bool Init(COutputStream*, ReadValueHookFn, WriteValueHookFn, HWND) override { return !Fails("init"); }
    bool Exit() override { return !Fails("exit"); }
};

CFaultyGroup Group;

}  // namespace

// Returns the one static group, so every call gets the same object.
VELDRA_STATEMENT_MODULE_EXPORT CmdrInfo* GetCmdrInfo() { return &Group; }
