// Copy, cut and paste through the clipboard store, column insertion, and
// text search.
#include <cstring>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "ui_controls/edit/edit_ctrl.h"

UINT KyrEditCtrl::ColumnFormat()
{
    // The format id is registered only on the first call, through the static's one-time
    // initialisation, so copying and pasting always use the same id.
    static const UINT format = RegisterClipboardFormat("KYR_SYN_TEXT");
    return format;
}

namespace {
// Allocates one byte more than the data and writes a terminating NUL there. On a failed allocation
// or lock it frees what it took and returns nullptr. The caller keeps the block until
// SetClipboardData accepts it.
HGLOBAL MakeBlock(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    memcpy(p, bytes.data(), bytes.size());
    static_cast<char*>(p)[bytes.size()] = 0;
    GlobalUnlock(h);
    return h;
}

// A foreign block's text: up to its NUL, never past its size.
std::string UpToNul(const std::string& block)
{
    // Paste copies GlobalSize bytes, which may run past the text. For example, "ab\0\0" gives
    // "ab", and a block with no NUL comes back whole.
    const size_t nul = block.find('\0');
    return nul == std::string::npos ? block : block.substr(0, nul);
}

// Only ASCII A–Z are folded, e.g. 'A' (65) to 'a' (97). Bytes of 0x80 and above stay as they are,
// so UTF-8 sequences must match exactly.
unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c; }
}   // namespace

bool KyrEditCtrl::CopyToClipboard(const std::string& t, bool column)
{
    // With crlfOnCopy, "a\nb" (3 bytes) becomes "a\r\nb" (4 bytes). The reserve adds a sixteenth
    // as room for the inserted CRs.
    std::string bytes;
    bytes.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        if (c == '\n' && crlfOnCopy) bytes += '\r';
        bytes += c;
    }
    // The control's window owns the clipboard. If emptying fails, the clipboard is closed again
    // before returning false.
    if (!OpenClipboard(m_hWnd)) return false;
    if (!EmptyClipboard()) {
        CloseClipboard();
        return false;
    }
    bool ok = true;
    // Each format needs its own block, because the clipboard takes each handle it accepts. If the
    // column format is refused, CF_TEXT is not tried and the emptied clipboard stays empty.
    if (column) {
        HGLOBAL h = MakeBlock(bytes);
        ok = h && SetClipboardData(ColumnFormat(), h);
        if (h && !ok) GlobalFree(h);
    }
    if (ok) {
        HGLOBAL h = MakeBlock(bytes);
        ok = h && SetClipboardData(CF_TEXT, h);
        if (h && !ok) GlobalFree(h);
    }
    CloseClipboard();
    return ok;
}

bool KyrEditCtrl::Copy()
{
    // Without a selection, the whole text is copied only when copyAllWithoutSelection is set. Copy
    // never adds the column format.
    if (!HasSelection()) {
        if (!copyAllWithoutSelection) {
            Event(KYR_EV_NOTHING_TO_COPY);
            return false;
        }
        return CopyToClipboard(text);
    }
    return CopyToClipboard(GetSelectedText());
}

bool KyrEditCtrl::Cut()
{
    if (!HasSelection()) {
        Event(KYR_EV_NOTHING_TO_COPY);
        return false;
    }
    // The last action becomes cut before the copy, so it stays set even when the copy then fails.
    SetLastAction(KYR_ACT_CUT);
    // Nothing is deleted unless the text reached the clipboard.
    if (!CopyToClipboard(GetSelectedText())) return false;
    return DeleteSelection(true, true, true);   // redrawn: the cut text must go from the screen
}

bool KyrEditCtrl::Paste()
{
    if (readOnly) {
        Event(KYR_EV_READONLY_PASTE);
        return false;
    }
    // Each format present is copied into the data source while the clipboard is open, so the
    // clipboard is closed before any edit. If the clipboard cannot be opened, the source stays
    // empty and the no-text event fires.
    COleDataSource source;
    if (OpenClipboard(m_hWnd)) {
        for (UINT format : {ColumnFormat(), (UINT)CF_TEXT}) {
            HANDLE h = GetClipboardData(format);
            if (!h) continue;
            const SIZE_T size = GlobalSize(h);
            const char* p = static_cast<const char*>(GlobalLock(h));
            if (p) source.CacheData(format, std::string(p, size));
            GlobalUnlock(h);
        }
        CloseClipboard();
    }
    COleDataObject data;
    data.Attach(&source);
    if (!data.IsDataAvailable(CF_TEXT) && !data.IsDataAvailable(ColumnFormat())) {
        Event(KYR_EV_NO_CLIPBOARD_TEXT);
        return false;
    }
    // The selection is removed without the clipboard and without a redraw. The single RedrawAll
    // below covers both steps, and modified is set whatever the paste returns.
    if (HasSelection()) DeleteSelection(true, false, false);
    SetLastAction(KYR_ACT_PASTE);
    const bool ok = PasteFromDataObject(data);
    modified = 1;
    RedrawAll();
    return ok;
}

bool KyrEditCtrl::PasteFromDataObject(COleDataObject& data)
{
    std::string block;
    // The column format is tried first, so text that CopyToClipboard put up with `column` pastes
    // as a column.
    if (data.GetData(ColumnFormat(), block)) return InsertBlock(UpToNul(block), caretOffset);
    if (!data.GetData(CF_TEXT, block)) return false;
    // Pasted text goes where the caret is, with no line break put before it.
    return InsertText(UpToNul(block), caretOffset, KYR_INS_REDRAW, true);
}

bool KyrEditCtrl::InsertBlock(std::string block, int offset)
{
    // A negative offset means the caret; any other offset is clamped to the text's length.
    offset = offset < 0 ? caretOffset : std::min(offset, Length());
    const int lineStart = GetLineStartOf(offset);
    // A line of fewer than two characters, such as an empty line, takes the block as ordinary
    // stream text.
    if (LineLengthChars(lineStart) < 2) return InsertText(std::move(block), offset, KYR_INS_REDRAW, true);
    // Tabs become spaces and CRs go, as when loading; lines are then placed one by one.
    EditorTextOptions options = Options();
    options.maxLineLength = kEditorMaxBytes;   // no forced breaks inside a column
    block = FilterInsertedText(block, options);
    // Nothing is left after filtering, so the text is unchanged.
    if (block.empty()) return false;
    std::vector<std::string> lines;
    // "ab\ncd\n" splits into "ab", "cd" and "", and an empty piece inserts nothing.
    for (size_t from = 0;;) {
        const size_t lf = block.find('\n', from);
        lines.push_back(block.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    const int column = GetColumnOfOffset(offset);
    struct Piece {
        int at;
        std::string s;
    };
    std::vector<Piece> pieces;   // in order, each offset exact when made
    int ls = lineStart;
    bool ok = true;
    for (size_t i = 0; i < lines.size() && ok; ++i) {
        std::string s = lines[i];
        int at;
        bool appended = false;
        // The added line feed is recorded as a piece of its own, so undo removes it too.
        // `appended` makes the padding below skip the new line.
        if (ls < 0) {
            // Beyond the last line: a line feed and the line at the end.
            at = Length();
            std::string add = "\n";
            if (!CanInsert(at, add)) break;
            OnInsertText(at, add);
            text.insert((size_t)at, add);
            TextInserted(at, 1);
            NotifyEditChange(at, add, true);
            pieces.push_back({at, add});
            ls = at + 1;
            appended = true;
        }
        const int le = LineEndOf_(ls);
        // `at` is the column's offset, clipped to the line end. For a target column of 8 on the
        // line "abc", have is 3 and s gains 5 spaces.
        at = OffsetOfColumn(column, ls);
        if (at > le) at = le;
        const int have = GetColumnOfOffset(at) - GetColumnOfOffset(ls);
        // A short line is padded to the column (an empty block line adds nothing).
        if (!appended && column > have && !s.empty()) s.insert(0, (size_t)(column - have), ' ');
        // The loop stops before passing kEditorMaxBytes, and the pieces already inserted stay.
        if ((int64_t)text.size() + (int64_t)s.size() > kEditorMaxBytes) break;
        if (!s.empty()) {
            if (!CanInsert(at, s)) break;
            OnInsertText(at, s);
            text.insert((size_t)at, s);
            TextInserted(at, (int)s.size());
            NotifyEditChange(at, s, true);
            pieces.push_back({at, s});
        }
        // The line end is read again because the line has just grown. -1 marks that the last line
        // was passed.
        const int next = LineEndOf_(ls);
        ls = next < Length() ? next + 1 : -1;
    }
    // Every piece except the last is grouped with the one after it, so one undo reverses the whole
    // column.
    for (size_t k = 0; k < pieces.size(); ++k) RecordUndo(pieces[k].s, KYR_UNDO_INSERT, pieces[k].at, true, k + 1 < pieces.size());
    ClearSelection();
    UpdateScrollRanges();
    if (!pieces.empty()) SetCaretOffset(pieces.front().at + (int)pieces.front().s.size(), true, false);
    RedrawAll();
    return !pieces.empty();
}

namespace {
// Whether `what` stands at p of `in`; a soft break is no word bound, so the
// search runs over the text without them.
bool MatchesAt(const std::string& in, int p, const std::string& what, bool wholeWord, bool matchCase,
               const std::string& delimiters)
{
    // The caller keeps p + n within the text. With an empty delimiter set, a whole-word match with
    // a neighbour on either side fails.
    const int n = (int)what.size(), length = (int)in.size();
    for (int i = 0; i < n; ++i) {
        unsigned char a = (unsigned char)in[(size_t)(p + i)], b = (unsigned char)what[(size_t)i];
        if (!matchCase) a = Fold(a), b = Fold(b);
        if (a != b) return false;
    }
    if (wholeWord) {
        auto delimiter = [&](unsigned char c) { return c < 0x80 && delimiters.find((char)c) != std::string::npos; };
        if (p > 0 && !delimiter((unsigned char)in[(size_t)p - 1])) return false;
        if (p + n < length && !delimiter((unsigned char)in[(size_t)(p + n)])) return false;
    }
    return true;
}
}  // namespace

std::vector<int> KyrEditCtrl::FindAllLogical(const std::string& what, bool wholeWord, bool matchCase) const
{
    const std::string all = LogicalText(0, Length());
    const int n = (int)what.size(), length = (int)all.size();
    std::vector<int> out;
    if (n == 0) return out;
    // After a match the scan skips its length, so searching "aaaa" for "aa" gives 0 and 2, never
    // 1.
    for (int p = 0; p + n <= length;) {
        if (MatchesAt(all, p, what, wholeWord, matchCase, wordDelimiters)) {
            out.push_back(p);
            p += n;
        } else {
            ++p;
        }
    }
    return out;
}

bool KyrEditCtrl::FindText(const std::string& what, bool forward, bool wholeWord, bool matchCase)
{
    const std::string all = LogicalText(0, Length());
    const int n = (int)what.size(), length = (int)all.size();
    // These cases return false and leave the selection as it was.
    if (n == 0 || length == 0 || n > length) return false;
    auto matchesAt = [&](int p) { return MatchesAt(all, p, what, wholeWord, matchCase, wordDelimiters); };
    // The selection bounds are logical offsets, or -1 when there is no selection.
    const int selLo = HasSelection() ? LogicalOffsetOf(SelMin()) : -1;
    const int selHi = HasSelection() ? LogicalOffsetOf(SelMax()) : -1;
    const int caret = LogicalOffsetOf(caretOffset);
    int found = -1;
    if (forward) {
        // The forward scan runs from the caret to the end, then wraps over 0 up to caret - 1.
        const int start = std::clamp(caret, 0, length);
        for (int p = start; p + n <= length && found < 0; ++p)
            if (matchesAt(p)) found = p;
        for (int p = 0; p < start && p + n <= length && found < 0; ++p)   // wrapped
            if (matchesAt(p)) found = p;
    } else {
        // A backward match must end at or before start, and the currently selected match is
        // skipped. For example, with length 10, n 3 and the caret at 10, start is 9: the first
        // loop tries 6 down to 0 and the wrap tries only 7.
        const int start = caret >= length ? length - 1 : std::max(caret, 0);
        auto usable = [&](int p) { return !(p == selLo && p + n == selHi) && matchesAt(p); };
        for (int p = start - n; p >= 0 && found < 0; --p)
            if (usable(p)) found = p;
        for (int p = length - n; p > start - n && found < 0; --p)   // wrapped
            if (usable(p)) found = p;
    }
    if (found < 0) return false;
    // The found range is in logical offsets, and SetLogicalSel maps it back to text offsets.
    SetLogicalSel(found, found + n);
    return true;
}
