// The editor's text model: one string of bytes, lines found by scanning
// for line feeds with one cached pair (the first visible line and its
// offset), columns with kept tabs, words and the selected text.
#include "ui_controls/edit/edit_ctrl.h"

#include <cstring>

// Counts line feeds; line indices elsewhere run from 0 through this count, inclusive.
int KyrEditCtrl::CountLines(std::string_view t) { return (int)std::count(t.begin(), t.end(), '\n'); }

// Returns one past the nearest line feed before the offset. An offset sitting on a line feed
// therefore belongs to the line that feed ends.
int KyrEditCtrl::GetLineStartOf(int offset)
{
    offset = std::clamp(offset, 0, Length());
    if (offset == 0) return 0;
    const void* p = memrchr(text.data(), '\n', (size_t)offset);
    return p ? (int)(static_cast<const char*>(p) - text.data()) + 1 : 0;
}

// The line feed ending the line, or the text's length.
int KyrEditCtrl::LineEndOf_(int offset)
{
    offset = std::clamp(offset, 0, Length());
    const void* p = std::memchr(text.data() + offset, '\n', text.size() - (size_t)offset);
    return p ? (int)(static_cast<const char*>(p) - text.data()) : Length();
}

int KyrEditCtrl::GetLineEndOf(int offset)
{
    offset = std::clamp(offset, 0, Length());
    const int e = LineEndOf_(offset);
    // Unlike LineEndOf_, this never returns Length(): on the last line it gives the last byte's
    // index, and 0 for empty text.
    return e < Length() ? e : std::max(Length() - 1, 0);
}

// Returns the column of the line's end, which is the line's width in columns, and optionally the
// line end offset itself.
int KyrEditCtrl::GetLineEndAndColumn(int offset, int* end)
{
    offset = std::clamp(offset, 0, Length());
    const int e = LineEndOf_(offset);
    if (end) *end = e;
    return GetColumnOfOffset(e);
}

int KyrEditCtrl::GetColumnOfOffset(int offset)
{
    offset = std::clamp(offset, 0, Length());
    int column = 0;
    // Columns are counted from the line start, with each multi-byte character as one column and
    // kept tabs jumping to the next multiple of tabSize: in "a\tb" with tabSize 4, offset 2 is
    // column 4.
    for (int i = GetLineStartOf(offset); i < offset; i += EditCharLength(text, i)) {
        if (text[i] == '\t' && keepTabs)
            column += tabSize - column % std::max(tabSize, 1);
        else
            ++column;
    }
    return column;
}

// The inverse of GetColumnOfOffset: returns the first offset whose column reaches the target. A
// column inside a tab lands after the tab, and a column past the end gives the line end.
int KyrEditCtrl::OffsetOfColumn(int column, int anyOffset)
{
    int i = GetLineStartOf(anyOffset);
    const int end = LineEndOf_(i);
    int c = 0;
    while (i < end && c < column) {
        if (text[i] == '\t' && keepTabs)
            c += tabSize - c % std::max(tabSize, 1);
        else
            ++c;
        i += EditCharLength(text, i);
    }
    return i;
}

int KyrEditCtrl::LineLengthChars(int offset)
{
    const int s = GetLineStartOf(offset);
    // Counts characters, not bytes, between the line start and the line end.
    return EditCountChars(text, s, LineEndOf_(s));
}

int KyrEditCtrl::GetLineOfOffset(int offset)
{
    offset = std::clamp(offset, 0, Length());
    return (int)std::count(text.begin(), text.begin() + offset, '\n');
}

// Counts line feeds from the cached first visible line when that is nearer than offset 0. A cached
// offset beyond Length() cannot be trusted, so the full count is used then.
int KyrEditCtrl::GetLineOfOffsetCached(int offset, bool noCache)
{
    offset = std::clamp(offset, 0, Length());
    if (noCache || firstLineOffset > Length()) return GetLineOfOffset(offset);
    if (offset >= firstLineOffset)
        return firstLine + (int)std::count(text.begin() + firstLineOffset, text.begin() + offset, '\n');
    // Counting backward from the cache is chosen only when the offset is nearer the cache than the
    // start of the text.
    if (firstLineOffset - offset < offset)
        return firstLine - (int)std::count(text.begin() + offset, text.begin() + firstLineOffset, '\n');
    return GetLineOfOffset(offset);
}

// Starts from offset 0 or from the cached first line, whichever is nearer, and walks one line at a
// time. It returns -1 outside 0..lineCount.
int KyrEditCtrl::GetLineOffset(int line)
{
    if (line < 0 || line > lineCount) return -1;
    int from = 0, at = 0;
    if (line >= firstLine || firstLine - line < line) {
        from = firstLine;
        at = firstLineOffset;
    }
    while (from < line) {
        // One past the line feed is the next line's start.
        at = LineEndOf_(at) + 1;
        ++from;
    }
    while (from > line) {
        // at − 1 is the previous line's line feed, so its line start is the previous line's start.
        at = GetLineStartOf(at - 1);
        --from;
    }
    return at;
}

// Skips the characters in blankSet from the start of the caret's line; an all-blank line gives its
// end.
int KyrEditCtrl::GetFirstNonBlank()
{
    int i = GetLineStartOf(caretOffset);
    const int end = LineEndOf_(i);
    while (i < end && blankSet.find(text[i]) != std::string::npos) ++i;
    return i;
}

void KyrEditCtrl::SetFirstLine(int line)
{
    // Moves the cached line and offset pair one line at a time, so firstLineOffset stays at a line
    // start. Moving forward stops early on the last line.
    line = std::clamp(line, 0, std::max(lineCount, 0));
    while (firstLine < line) {
        const int e = LineEndOf_(firstLineOffset);
        if (e >= Length()) break;
        firstLineOffset = e + 1;
        ++firstLine;
    }
    while (firstLine > line) {
        firstLineOffset = GetLineStartOf(firstLineOffset - 1);
        --firstLine;
    }
}

std::string KyrEditCtrl::GetSelectedText() const
{
    if (!HasSelection()) return std::string();
    return LogicalText(SelMin(), SelMax());
}

// softBreaks holds sorted offsets of line feeds that are left out of the logical text. This copies
// the range around them: with text "ab\ncd" and a break at 2, the range 0..5 gives "abcd".
std::string KyrEditCtrl::LogicalText(int start, int end) const
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    std::string out;
    out.reserve((size_t)(end - start));
    int from = start;
    for (auto it = std::lower_bound(softBreaks.begin(), softBreaks.end(), start);
         it != softBreaks.end() && *it < end; ++it) {
        out.append(text, (size_t)from, (size_t)(*it - from));
        from = *it + 1;
    }
    out.append(text, (size_t)from, (size_t)(end - from));
    return out;
}

int KyrEditCtrl::EditorOffsetOfLogical(int logical) const
{
    // Soft break k stands before the character of logical offset softBreaks[k] - k.
    int offset = std::max(logical, 0);
    // With one soft break at 5, logical offset 4 stays 4 and logical offset 5 becomes 6, stepping
    // over the break.
    for (size_t k = 0; k < softBreaks.size() && softBreaks[k] - (int)k <= logical; ++k) ++offset;
    return std::min(offset, Length());
}

int KyrEditCtrl::LogicalOffsetOf(int offset) const
{
    offset = std::clamp(offset, 0, Length());
    // Subtracts the soft breaks strictly before the offset, which is the lower_bound index.
    return offset - (int)(std::lower_bound(softBreaks.begin(), softBreaks.end(), offset) - softBreaks.begin());
}

void KyrEditCtrl::FilePosition(int offset, int* line, int* column)
{
    offset = std::clamp(offset, 0, Length());
    // The reported line subtracts the soft breaks before the offset, so only kept line feeds
    // count.
    const int before = (int)(std::lower_bound(softBreaks.begin(), softBreaks.end(), offset) - softBreaks.begin());
    int col = GetColumnOfOffset(offset);
    // Back over the earlier pieces of the line, each ended by a soft break.
    for (int start = GetLineStartOf(offset); start > 0 && std::binary_search(softBreaks.begin(), softBreaks.end(), start - 1);
         start = GetLineStartOf(start - 1))
        col += GetColumnOfOffset(start - 1);
    if (line) *line = GetLineOfOffsetCached(offset) - before;
    if (column) *column = col;
}

// Walks back over rows whose preceding line feed is a soft break and returns the row where the
// logical line starts. It returns the line unchanged when there are no soft breaks.
int KyrEditCtrl::FirstPieceOfLine(int line)
{
    if (softBreaks.empty()) return line;
    for (int start = GetLineOffset(line); line > 0 && start > 0 && std::binary_search(softBreaks.begin(), softBreaks.end(), start - 1);
         start = GetLineStartOf(start - 1))
        --line;
    return line;
}

void KyrEditCtrl::SetLogicalSel(int start, int end)
{
    // The end follows the last character, not a soft break after it.
    const int a = EditorOffsetOfLogical(start);
    // The end is mapped through the last character plus one: for a logical range 2..5, character 4
    // is mapped and one is added, so a soft break right after it stays outside the selection.
    const int b = end > start ? std::min(EditorOffsetOfLogical(end - 1) + 1, Length()) : a;
    SetSel(a, b);
}

void KyrEditCtrl::AddSoftBreak(int offset)
{
    // Only the offset of an actual line feed is accepted; the list stays sorted with no
    // duplicates.
    if (offset < 0 || offset >= Length() || text[(size_t)offset] != '\n') return;
    auto it = std::lower_bound(softBreaks.begin(), softBreaks.end(), offset);
    if (it == softBreaks.end() || *it != offset) softBreaks.insert(it, offset);
}

std::vector<int> KyrEditCtrl::SoftBreaksIn(int start, int end) const
{
    std::vector<int> out;
    for (auto it = std::lower_bound(softBreaks.begin(), softBreaks.end(), start);
         it != softBreaks.end() && *it < end; ++it)
        out.push_back(*it - start);
    return out;
}

void KyrEditCtrl::NoteUndoSoftBreaks(int offset, std::vector<int> soft)
{
    // The breaks are attached only to the newest undo action, only when nothing has been undone
    // (undoApplied equals the count), and only if that action starts at the same offset.
    if (soft.empty() || undoActions.empty() || undoApplied != (int)undoActions.size()) return;
    KyrUndoAction& a = *undoActions.back();
    if (a.offset == offset) a.soft = std::move(soft);
}

std::string KyrEditCtrl::GetWordAt(int offset)
{
    int a, b;
    GetWordBounds(offset, &a, &b);
    // The result is empty when the bounds are empty or the position holds a delimiter.
    if (a >= b || IsDelimiter((unsigned char)text[a])) return std::string();
    return text.substr((size_t)a, (size_t)(b - a));
}

int KyrEditCtrl::OffsetWithoutCR(int offset) const
{
    int crlf = 0, i = 0;
    // Treats each line feed as two units, as CR LF would be, and returns the offset reached: in
    // "a\nb", 3 units end at offset 2.
    for (; i < Length() && crlf < offset; ++i) crlf += text[i] == '\n' ? 2 : 1;
    return i;
}

void KyrEditCtrl::GetWordBounds(int offset, int* start, int* end)
{
    offset = std::clamp(offset, 0, Length());
    int a = offset, b = offset;
    // On a delimiter the word is that one character. Otherwise the bounds extend both ways over
    // non-delimiters; at Length() they extend only to the left.
    if (offset < Length() && IsDelimiter((unsigned char)text[offset])) {
        b = offset + 1;
    } else {
        while (a > 0 && !IsDelimiter((unsigned char)text[a - 1])) --a;
        while (b < Length() && !IsDelimiter((unsigned char)text[b])) ++b;
    }
    *start = a;
    *end = b;
}

bool KyrEditCtrl::IsBlock()
{
    // True only for a non-box selection that spans more than one line.
    if (!HasSelection() || boxMode) return false;
    return GetLineOfOffsetCached(SelMin()) != GetLineOfOffsetCached(SelMax());
}
