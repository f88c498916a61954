// The statement translator: first words, comments, labels, keywords, function
// declarations and the words that close nested blocks. Each statement object
// reads the rest of its own text.
#include "interpreter/translator.h"

#include <cctype>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "interpreter/expression_statements.h"
#include "interpreter/stack_guard.h"
#include "interpreter/statement_module.h"

namespace {

// The first word stops after this many characters; the rest stays in the stream for the statement
// or expression to read.
constexpr int kMaxWordLength = 63;

// One process-wide table: a label's id is its index in names, and ids finds it again for reuse;
// the mutex guards both.
struct LabelList {
    std::mutex lock;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> ids;  // programs may hold many thousands of labels
};

LabelList& Labels()
{
    static LabelList list;
    return list;
}

// EOF is not blank, and the cast keeps isspace defined for negative char values.
inline bool IsBlank(int c) { return c != EOF && std::isspace((unsigned char)c); }

std::string Lower(const std::string& s)
{
    std::string r = s;
    for (char& ch : r) ch = (char)std::tolower((unsigned char)ch);
    return r;
}

void WriteLabelWarning(const CStatementBlock* block, const std::string& previous, const std::string& label, int pos)
{
    CMessageWriter w(MSG_WARNING);
    w.Output()->AttachToCurrent(MakeSourcePosition(block, pos));
    w << "'" << previous << "' label replaced by '" << label << "'";
}

}  // namespace

// ---- labels -----------------------------------------------------------------

int InternLabel(const std::string& name)
{
    LabelList& l = Labels();
    std::lock_guard<std::mutex> g(l.lock);
    // A new name takes the next index; a repeated name gets its existing id, and nothing is
    // appended.
    auto [it, added] = l.ids.try_emplace(name, (int)l.names.size());
    if (added) l.names.push_back(name);
    return it->second;
}

std::string LabelName(int id)
{
    LabelList& l = Labels();
    std::lock_guard<std::mutex> g(l.lock);
    return id >= 0 && id < (int)l.names.size() ? l.names[id] : std::string();
}

// ---- the translator ---------------------------------------------------------

// slot 10: TranslateBlock on this block.
StatusWord CStatementBlock::Translate(std::istream& in) { return TranslateBlock(this, in); }

// Reads statements into block until an end word, the end of the stream or the first error. It
// returns 0 after end; otherwise it returns the error code, with STATUS_REPORTED when a message
// has already been written for it.
StatusWord TranslateBlock(CStatementBlock* block, std::istream& in)
{
    // Nested bodies recurse through here: a deep nest fails before the stack runs out.
    if (StatusWord s = CheckStackSpace()) {
        // A block without its own scope returns the error unreported and leaves the reporting to a
        // block that owns a scope.
        if (!(block->flags & CStatementBlock::FLAG_OWNS_SCOPE)) return s;
        ReportStatementError(s, block, StreamPos(in));
        return s | STATUS_REPORTED;
    }
    block->flags |= CStatementBlock::FLAG_TRANSLATED;
    int prevEnd = StreamPos(in);
    std::string pendingLabel, pendingComment;
    StatusWord status = 0;
    bool reported = false;

    while (status == 0 && in.good()) {
        int c;
        while (IsBlank(c = in.peek())) in.get();
        if (c == EOF) break;
        int start = StreamPos(in);

        // The first word: an identifier stops before ":", ";", "(" and "[";
        // once anything else has been read it runs on to the next blank.
        std::string word;
        int last = 0;
        bool identifier = true;
        while ((int)word.size() < kMaxWordLength) {
            c = in.peek();
            if (c == EOF || IsBlank(c)) break;
            // For example, 'x(3)=1' gives x and 'loop:' gives loop, but 'a+b:c' is read whole up
            // to the next blank.
            if (identifier && (c == ':' || c == ';' || c == '(' || c == '[')) break;
            in.get();
            word += (char)c;
            last = c;
            if (!IsIdentChar(c)) identifier = false;
        }
        bool atEnd = in.peek() == EOF;
        // Peeking at the end sets the end-of-file state; clearing it keeps later reads and
        // position queries usable.
        if (atEnd) in.clear();

        // A comment line is gathered for a following function declaration. The continue skips the
        // clearing at next_statement, so consecutive comment lines add up.
        if (!word.empty() && word[0] == '%') {
            std::string rest;
            std::getline(in, rest);
            if (!rest.empty() && rest.back() == '\r') rest.pop_back();  // CR LF text
            pendingComment += word + rest + "\r\n";
            continue;
        }

        std::string keyword = Lower(word);
        CStatement* st = nullptr;
        bool expression = false;

        // Only a first word that ends the whole text lands here. A text ending in 'x' gives
        // ERR_UNEXPECTED_END, while in 'x;' the word stops before ';' and translation goes on.
        if (atEnd && !word.empty() && last != ';' && keyword != "end") {
            status = ERR_UNEXPECTED_END;
        } else if (keyword == "function") {
            status = DeclareUserFunction(block, in, pendingComment);
            goto next_statement;
        } else if (keyword == "end") {
            // Returns with the stream just after the end word, and the block stays marked as
            // translated.
            return 0;
        } else if (keyword == "else") {
            status = ERR_UNEXPECTED_ELSE;
            goto next_statement;
        } else if (keyword == "elseif") {
            status = ERR_UNEXPECTED_ELSEIF;
            goto next_statement;
        } else if (keyword == "case") {
            status = ERR_UNEXPECTED_CASE;
            goto next_statement;
        } else if (keyword == "default") {
            status = ERR_UNEXPECTED_DEFAULT;
            goto next_statement;
        } else {
            st = CStatementModuleList::CreateStatement(keyword.c_str(), block);
            if (!st) {
                // Not a statement keyword: a following ':' makes the word a label, and anything
                // else is read as an expression.
                int next = ReadNonBlank(in);
                if (next == ':') {
                    if (word.empty()) {
                        status = ERR_GOTO_LABEL;
                    } else {
                        // With two labels in a row, the later one replaces the earlier and a
                        // warning is written.
                        if (!pendingLabel.empty() && pendingLabel != word)
                            WriteLabelWarning(block, pendingLabel, word, StreamPos(in));
                        pendingLabel = word;
                    }
                    goto next_statement;
                }
                PutBackChar(in, next);
                // Rewinding to the statement start lets the expression read its first word again.
                StreamSeek(in, start);
                st = new CExpressionStatement(block);
                expression = true;
            }

            StatusWord result = st->Translate(in);
            if (expression && (result & STATUS_CODE_MASK) == 0) {
                CExpressionStatement* es = static_cast<CExpressionStatement*>(st);
                // An expression that yields a value becomes a display statement; the expression
                // statement is deleted once its display has been made.
                if (es->expr.root && ExprYieldsValue(es->expr.root)) {
                    CStatement* display = MakeDisplayStatement(es);
                    delete st;
                    st = display;
                }
            }
            int pos = StreamPos(in);
            st->labelId = InternLabel(pendingLabel);
            st->textStart = start;
            st->textEnd = pos;
            // The span runs from the previous statement's end, so blanks and comments before a
            // statement belong to it.
            st->spanStart = prevEnd;
            if (st->spanEnd == -1) st->spanEnd = pos;
            // STATUS_RETURN with no error code means the text was read but no statement is kept.
            if ((result & STATUS_CODE_MASK) != 0 || (result & STATUS_RETURN))
                delete st;
            else
                block->Append(st);
            // Flow flags are dropped; only the code and the reported mark carry on.
            status = result & (STATUS_CODE_MASK | STATUS_REPORTED);
            if (!(status & STATUS_CODE_MASK)) status = 0;
            pendingLabel.clear();
        }

    next_statement:
        {
            int pos = StreamPos(in);
            prevEnd = pos;
            const bool owns = (block->flags & CStatementBlock::FLAG_OWNS_SCOPE) != 0;
            // Only the first error of the block is reported, and only a block that owns its scope
            // places it. When the stream has failed, the place is the statement start instead of
            // the current position.
            if ((status & STATUS_REPORTED) && !reported) {
                // Written where it was found (an ambiguous call): the place is the statement's.
                if (owns) PlaceWrittenError(block, in.fail() ? start : pos);
                reported = true;
            }
            if (status != 0 && !reported && owns) {
                ReportStatementError(status & STATUS_CODE_MASK, block, in.fail() ? start : pos);
                reported = true;
            }
            pendingComment.clear();
        }
    }

    // A failed translation leaves the block unmarked, and the result keeps only the code, plus
    // STATUS_REPORTED when a message exists.
    if (status != 0) block->flags &= ~CStatementBlock::FLAG_TRANSLATED;
    status &= STATUS_CODE_MASK;
    if (status && reported) status |= STATUS_REPORTED;
    return status;
}
