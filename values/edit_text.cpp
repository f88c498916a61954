// UTF-8 stepping and the load filter shared by the editor and batch runs.
#include "values/edit_text.h"

#include <algorithm>

#include "platform/gdi/gdi.h"

// Utf8Length returns 0 for a byte that starts no sequence; that byte is then a one-byte character,
// so every step moves forward at least one byte.
int EditCharLength(std::string_view text, int offset)
{
    const int n = Utf8Length(text.data() + offset, text.size() - (size_t)offset);
    return n ? n : 1;   // a byte that starts no character steps alone
}

// Walks back over up to three continuation bytes and takes a lead byte only if its sequence ends
// exactly at offset. For "é" (C3 A9) and offset 2: back 2 sees A9, EditCharLength(0) is 2, so it
// returns 0.
int EditPrevChar(std::string_view text, int offset)
{
    if (offset <= 0) return 0;
    for (int back = 2; back <= 4 && offset - back >= 0; ++back) {
        const unsigned char c = (unsigned char)text[offset - back + 1];
        // Once a non-continuation byte is seen, no longer sequence can end at offset, so the byte
        // before offset steps alone.
        if ((c & 0xC0) != 0x80) break;   // only continuation bytes can lie inside a sequence
        if (EditCharLength(text, offset - back) == back) return offset - back;
    }
    return offset - 1;
}

uint32_t EditCodePoint(std::string_view text, int offset)
{
    const int n = EditCharLength(text, offset);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    // Putting invalid bytes above U+10FFFF keeps them apart from every real code point; byte 0xFF
    // gives 0x1100FF.
    if (n == 1) return p[0] < 0x80 ? p[0] : 0x110000u + p[0];
    // The lead byte's payload is 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes.
    uint32_t cp = p[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (int i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    return cp;
}

int EditCountChars(std::string_view text, int start, int end)
{
    int count = 0;
    // If end falls inside a character, that character still counts once.
    for (int i = start; i < end; i += EditCharLength(text, i)) ++count;
    return count;
}

std::string EditUtf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Surrogates produce an empty string, as do values past U+10FFFF.
        if (cp >= 0xD800 && cp <= 0xDFFF) return s;
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        s += (char)(0xF0 | (cp >> 18));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

// Works in two passes: first CRs are dropped and tabs expanded, then line feeds are inserted by
// character column. A negative tabSize drops the tab entirely.
std::string FilterInsertedText(std::string_view text, const EditorTextOptions& o, std::vector<int>* breaks)
{
    std::string plain;
    plain.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\t' && !o.keepTabs)
            plain.append((size_t)std::max(o.tabSize, 0), ' ');
        else
            plain += c;
    }
    std::string out;
    out.reserve(plain.size() + plain.size() / 1024);
    int column = 0;
    for (int i = 0; i < (int)plain.size();) {
        const int n = EditCharLength(plain, i);
        if (plain[i] == '\n') {
            column = 0;
        } else {
            // A break comes only before a character that would be number maxLineLength + 1 on its
            // line. With a limit of 3, "abcd" becomes "abc\nd", but "abc\n" is left as it is.
            if (column == o.maxLineLength) {
                // The offset is taken before appending, so it is the added line feed's own
                // position in out.
                if (breaks) breaks->push_back((int)out.size());
                out += '\n';
                column = 0;
            }
            ++column;
        }
        out.append(plain, (size_t)i, (size_t)n);
        i += n;
    }
    return out;
}

// Rescans the line after every insertion; each cut keeps limit - 1 characters. With limit 3,
// "abcdefg" becomes "ab\ncd\nef\ng" and the function returns 3.
int BreakLongLine(std::string& text, int lineStart, const EditorTextOptions& o, std::vector<int>* positions)
{
    int added = 0;
    // At least 2, so each break moves lineStart past one character; with limit 1 the line feed
    // would go in at lineStart every pass and the loop would never end.
    const int limit = std::max(o.maxLineLength, 2);
    for (;;) {
        int column = 0, breakAt = -1, i = lineStart;
        for (; i < (int)text.size() && text[i] != '\n'; i += EditCharLength(text, i)) {
            if (column == limit - 1) breakAt = i;
            ++column;
        }
        if (column < limit || breakAt < 0) return added;
        text.insert((size_t)breakAt, 1, '\n');
        if (positions) positions->push_back(breakAt);
        ++added;
        lineStart = breakAt + 1;
    }
}

// The filter leaves a line of exactly maxLineLength characters whole. Only the last line is then
// cut by BreakLongLine.
std::string FilterEditorText(std::string_view bytes, const EditorTextOptions& o)
{
    std::string text = FilterInsertedText(bytes, o);
    const size_t lf = text.rfind('\n');
    BreakLongLine(text, lf == std::string::npos ? 0 : (int)lf + 1, o);
    return text;
}

std::string ProgramFileText(std::string_view bytes, const EditorTextOptions& o)
{
    EditorTextOptions whole = o;
    // Character columns can never reach this byte limit, so no line is broken.
    whole.maxLineLength = kEditorMaxBytes;
    return FilterInsertedText(bytes, whole);
}

// ---- the editor's text without its soft breaks ----------------------------

namespace {
constexpr size_t kEditorTextWindow = 16 * 1024;
}  // namespace

// Breaks that are negative, out of order, past the end or not on a '\n' are skipped. For "ab\ncd"
// with break 2, m_text becomes "abcd" and m_before holds {2}.
CEditorTextBuf::CEditorTextBuf(const std::string& editorText, const std::vector<int>& softBreaks,
                               std::atomic<size_t>* read)
    : m_editorLength(editorText.size()), m_read(read)
{
    m_text.reserve(editorText.size());
    size_t from = 0;
    for (int b : softBreaks) {
        if (b < 0 || (size_t)b < from || (size_t)b >= editorText.size() || editorText[(size_t)b] != '\n') continue;
        m_text.append(editorText, from, (size_t)b - from);
        m_before.push_back(m_text.size());
        from = (size_t)b + 1;
    }
    m_text.append(editorText, from, std::string::npos);
    Window(0);
}

// With m_before {2}: logical 2 ('c') maps to editor 3, and logical 1 stays 1.
size_t CEditorTextBuf::EditorOffset(size_t logical) const
{
    // Every break standing before this character or at it moved it on by one.
    return logical + (size_t)(std::upper_bound(m_before.begin(), m_before.end(), logical) - m_before.begin());
}

// With m_before {2}: editor 3 maps to 2. Editor 2, the break itself, also maps to 2, the character
// after it.
size_t CEditorTextBuf::LogicalOffset(size_t editor) const
{
    // Break k is at editor offset m_before[k] + k; those before `editor` are left out.
    size_t lo = 0, hi = m_before.size();
    // The binary search is valid because m_before[k] + k rises strictly with k.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m_before[mid] + mid < editor)
            lo = mid + 1;
        else
            hi = mid;
    }
    return editor - lo;
}

// The get area always begins at m_text's start, so gptr() - eback() is the logical offset;
// underflow and seekoff rely on this.
void CEditorTextBuf::Window(size_t at)
{
    char* base = m_text.data();
    setg(base, base + at, base + std::min(m_text.size(), at + kEditorTextWindow));
    if (m_read) m_read->store(at, std::memory_order_relaxed);
}

CEditorTextBuf::int_type CEditorTextBuf::underflow()
{
    const size_t at = (size_t)(gptr() - eback());
    if (at >= m_text.size()) return traits_type::eof();
    Window(at);
    return traits_type::to_int_type(*gptr());
}

CEditorTextBuf::pos_type CEditorTextBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which)
{
    // Only input positions are supported; any other request fails with -1.
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg   ? 0
                          : dir == std::ios_base::cur ? (off_type)EditorOffset((size_t)(gptr() - eback()))
                                                      : (off_type)m_editorLength;
    return seekpos(pos_type(base + off), which);
}

CEditorTextBuf::pos_type CEditorTextBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    const off_type at = (off_type)pos;
    // Offsets up to m_editorLength, the end included, are accepted. The returned position is the
    // editor offset as given.
    if (!(which & std::ios_base::in) || at < 0 || at > (off_type)m_editorLength) return pos_type(off_type(-1));
    Window(LogicalOffset((size_t)at));
    return pos;
}
