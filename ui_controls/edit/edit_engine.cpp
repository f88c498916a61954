// The editor's editing engine: every insertion and removal of text, with
// its limits, hooks, undo records, markers and change notifications; line
// breaks with auto-indent, typed characters, Delete, Tab and block indent.
#include "ui_controls/edit/edit_ctrl.h"

#include <cstring>

// Returns at once when there are no markers, which skips the scan of the text. Otherwise the line
// index of `at` is the count of line feeds before it. The markers are told that one line was added
// after that line, never at a line start.
void KyrEditCtrl::MarkersFollowBreak(int at)
{
    if (markers.empty()) return;
    // A forced break inside a line: the markers below it move down one line.
    OnMarkerLinesInserted((int)std::count(text.begin(), text.begin() + at, '\n'), 1, false);
}

// Must run before the bytes are spliced in, because the cached line of `offset` and its line start
// are read from the old text. Only an insertion strictly before the first visible line's offset
// moves the view. For example, with firstLineOffset 100 and firstLine 5, inserting "a\nb" at 40
// gives 103 and 7.
void KyrEditCtrl::OnInsertText(int offset, const std::string& inserted)
{
    const int lines = CountLines(inserted);
    lineCount += lines;
    if (offset < firstLineOffset) {
        firstLineOffset += (int)inserted.size();
        firstLine += lines;
    }
    // The last argument is true when the insertion begins exactly at a line start.
    if (lines) OnMarkerLinesInserted(GetLineOfOffsetCached(offset), lines, GetLineStartOf(offset) == offset);
}

void KyrEditCtrl::OnRemoveText(int start, int end)
{
    const int lines = (int)std::count(text.begin() + start, text.begin() + end, '\n');
    if (lines) {
        const int first = GetLineOfOffsetCached(start);
        const int firstGone = GetLineStartOf(start) == start ? first : first + 1;
        OnMarkerLinesRemoved(first, lines, firstGone, first + lines - 1);
    }
    lineCount -= lines;
    // A removal wholly above the view shifts the offset by the removed size and the line by the
    // removed line feeds.
    if (end <= firstLineOffset) {
        firstLineOffset -= end - start;
        firstLine -= lines;
    } else if (start < firstLineOffset) {
        // The first visible line loses its start: it becomes the line of `start`.
        const int before = (int)std::count(text.begin() + start, text.begin() + firstLineOffset, '\n');
        firstLine -= before;
        firstLineOffset = GetLineStartOf(start);
    }
}

// The offset, text and direction are not used. The parent only gets the registered change message
// with zero parameters, and only while the window exists.
void KyrEditCtrl::NotifyEditChange(int, const std::string&, bool)
{
    if (!m_hWnd) return;
    HWND parent = ::GetParent(m_hWnd);
    if (parent) ::SendMessage(parent, KyrEditChangeMessage(), 0, 0);
}

// Resets filterBreaks and lets FilterInsertedText fill it with the positions it reports for its
// breaks. It always returns true.
bool KyrEditCtrl::FilterInsertText(std::string& t)
{
    filterBreaks.clear();
    t = FilterInsertedText(t, Options(), &filterBreaks);
    return true;
}

// An empty replacement is refused, so this cannot delete text. The caret ends just past the
// inserted bytes.
bool KyrEditCtrl::ReplaceText(int start, int end, const std::string& t)
{
    if (readOnly || t.empty() || start < 0 || end < start || end > Length()) return false;
    if (end > start) {
        if (!DeleteText(start, end)) return false;
        GroupLastUndo();   // the removal undoes with the insertion
    }
    if (!InsertText(t, start, KYR_INS_REDRAW, true)) return false;
    return SetCaretOffset(start + (int)t.size(), true, true);
}

// A negative offset means the caret, and a larger one is clamped to the end. The order of work is:
// filter, an optional leading break, the size and hook checks, the splice, breaks at both ends of
// the insertion, undo, then caret and notification.
bool KyrEditCtrl::InsertText(std::string t, int offset, unsigned flags, bool noLineBreak)
{
    offset = offset < 0 ? caretOffset : std::min(offset, Length());
    filterBreaks.clear();
    if (!FilterInsertText(t)) return false;
    // Text that the filter empties inserts nothing and reports failure.
    if (t.empty()) return false;
    // The line feeds put in for the line limit, here and below, are soft breaks.
    std::vector<int> soft;
    // The filter's break positions move into a local list, which leaves filterBreaks empty.
    soft.swap(filterBreaks);
    if (!noLineBreak) {
        // Generated text must not make the line where it goes too long.
        const int start = GetLineStartOf(offset);
        const bool atLineStart = offset == start;
        // Counts as at the end when the offset is on the last byte too.
        const bool atEnd = offset >= Length() - 1;
        const bool betweenFeeds = offset > 0 && offset < Length() && text[offset] == '\n' && text[offset - 1] == '\n';
        bool prefix = false;
        // Mid-line, the line's length plus the characters of t before its first line feed is
        // tested against the limit. For example, 70 + 12 with a limit of 80 gives 82, so a break
        // is put in front.
        if (!atLineStart && !atEnd && !betweenFeeds) {
            const size_t lf = t.find('\n');
            const int added = EditCountChars(t, 0, lf == std::string::npos ? (int)t.size() : (int)lf);
            prefix = LineLengthChars(offset) + added >= maxLineLength;
        } else if (atEnd && !atLineStart) {
            prefix = true;
        }
        if (prefix) {
            t.insert(t.begin(), '\n');
            // Every soft position moves up one for the prepended byte, and position 0 becomes soft
            // too.
            for (int& b : soft) ++b;
            soft.insert(soft.begin(), 0);
            Event(KYR_EV_PREFIXED_BREAK);
        }
    }
    // The sum is done in 64 bits so that it cannot overflow int.
    if ((int64_t)text.size() + (int64_t)t.size() > kEditorMaxBytes) return false;
    if (!CanInsert(offset, t)) return false;
    ClearSelection();
    OnInsertText(offset, t);
    text.insert((size_t)offset, t);
    TextInserted(offset, (int)t.size());
    for (int b : soft) AddSoftBreak(offset + b);
    // A line at either end of the insertion that reached the limit is broken.
    std::vector<int> breaks;
    // Lines below the limit are left alone. Each position that BreakLongLine appends is one
    // inserted byte. That byte is announced, made soft, counted as a line, passed to the markers,
    // and shifts the first visible line when it falls before it.
    auto breakLine = [&](int lineStart) {
        if (EditCountChars(text, lineStart, LineEndOf_(lineStart)) < maxLineLength) return;
        const size_t before = breaks.size();
        BreakLongLine(text, lineStart, Options(), &breaks);
        for (size_t k = before; k < breaks.size(); ++k) {
            TextInserted(breaks[k], 1);
            AddSoftBreak(breaks[k]);
            ++lineCount;
            MarkersFollowBreak(breaks[k]);
            if (breaks[k] < firstLineOffset) ++firstLineOffset, ++firstLine;
        }
    };
    int start = offset, end = offset + (int)t.size();
    size_t seen = 0;
    // Moves the inserted range for breaks not yet seen. A break before `start` shifts both ends,
    // and one inside the range only extends `end`. For example, range 10..20 with a break at 5
    // becomes 11..21. `seen` keeps each break from being counted twice across the two calls.
    auto follow = [&]() {
        for (; seen < breaks.size(); ++seen) {
            if (breaks[seen] < start)
                ++start, ++end;
            else if (breaks[seen] < end)
                ++end;
        }
    };
    // The first line is only broken when the insertion starts mid-line. The end's line is looked
    // up after `follow`, so its offset already counts the breaks.
    const int beginLine = GetLineStartOf(offset);
    if (beginLine != offset) breakLine(beginLine);
    follow();
    breakLine(GetLineStartOf(end));
    follow();
    // The reset flag is what SetText passes: no undo entries are kept.
    if (flags & KYR_INS_RESET_UNDO) {
        ClearUndo();
        undoDirty = 1;   // the history is gone but the text changed
    } else {
        // The insertion, then each forced break as it was made: undone together.
        RecordUndo(t, KYR_UNDO_INSERT, offset, true, !breaks.empty());
        NoteUndoSoftBreaks(offset, soft);
        for (size_t k = 0; k < breaks.size(); ++k) {
            RecordUndo("\n", KYR_UNDO_INSERT, breaks[k], true, k + 1 < breaks.size());
            NoteUndoSoftBreaks(breaks[k], {0});
        }
    }
    // Read back from the buffer, so the notification and the caret cover any breaks made inside
    // the insertion.
    const std::string inserted = text.substr((size_t)start, (size_t)(end - start));
    offset = start;
    UpdateScrollRanges();
    SetCaretOffset(end, true, false);
    if (flags & KYR_INS_REDRAW) RedrawAll();
    NotifyEditChange(offset, inserted, true);
    return true;
}

bool KyrEditCtrl::DeleteText(int start, int end)
{
    // The ends may come in either order and are clamped to the text. An empty range returns false
    // before any hook or undo.
    if (start > end) std::swap(start, end);
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, 0, Length());
    if (start == end) return false;
    const std::string removed = text.substr((size_t)start, (size_t)(end - start));
    if (!CanDelete(start, removed)) return false;
    // Recorded only after the hook allows it, and before the erase changes the text.
    RecordUndo(removed, KYR_UNDO_DELETE, start, true, false);
    ClearSelection();
    OnRemoveText(start, end);
    text.erase((size_t)start, (size_t)(end - start));
    TextErased(start, end - start);
    NotifyEditChange(start, removed, false);
    RedrawAll();
    UpdateScrollRanges();
    SetCaretOffset(start, true, false);
    return true;
}

bool KyrEditCtrl::DeleteSelection(bool notify, bool /*toClipboard*/, bool redraw)
{
    (void)notify;
    // Without a selection, the selection is still cleared and an event is raised.
    if (!HasSelection()) {
        ClearSelection();
        Event(KYR_EV_NO_SELECTION);
        return false;
    }
    const int a = SelMin(), b = SelMax();
    if (!DeleteText(a, b)) return false;
    ClearSelection();
    // -1 resets all four box corner fields.
    boxAnchorX = boxAnchorY = boxCornerX = boxCornerY = -1;
    UpdateScrollRanges();
    if (redraw) RedrawAll();
    return true;
}

void KyrEditCtrl::SetText(std::string_view bytes)
{
    // The buffer, soft breaks, delimiter index, counts, view and caret are reset before the new
    // bytes go in.
    text.clear();
    softBreaks.clear();
    RebuildDelimiterIndex();
    lineCount = 0;
    firstLine = firstLineOffset = 0;
    firstColumn = 0;
    caretOffset = 0;
    ClearSelection();
    if (!bytes.empty()) {
        std::string t(bytes);
        // Loaded with the reset flag and noLineBreak, so no leading break is added, though
        // over-long lines are still broken. If the load fails, the buffer stays empty and only the
        // scroll ranges are refreshed.
        if (!InsertText(std::move(t), 0, KYR_INS_RESET_UNDO, true)) UpdateScrollRanges();
    } else {
        UpdateScrollRanges();
        // Empty input still notifies the parent.
        NotifyEditChange(0, std::string(), false);
    }
    ClearUndo();
    undoDirty = 0;
    undoSaved = 0;
    modified = 0;
    // The view and caret go back to the top because InsertText left the caret after the loaded
    // text.
    firstLine = firstLineOffset = 0;
    firstColumn = 0;
    UpdateScrollRanges();
    SetCaretOffset(0, false, false);
    desiredColumn = 0;
    RedrawAll();
}

bool KyrEditCtrl::InsertLineBreak(int offset, bool redraw)
{
    if (offset < 0) offset = caretOffset;
    offset = std::clamp(offset, 0, Length());
    std::string s = "\n";
    if (autoIndent) {
        // Auto-indent copies the blank bytes at the start of the line, but only those before
        // `offset`. For example, a break in "    foo" after "fo" inserts "\n    ".
        for (int i = GetLineStartOf(offset); i < offset && IsBlankByte(text[i]); ++i) s += text[i];
    }
    if ((int64_t)text.size() + (int64_t)s.size() > kEditorMaxBytes) return false;
    if (!CanInsert(offset, s)) return false;
    RecordUndo(s, KYR_UNDO_INSERT, offset, true, false);
    ClearSelection();
    OnInsertText(offset, s);
    text.insert((size_t)offset, s);
    TextInserted(offset, (int)s.size());
    NotifyEditChange(offset, s, true);
    UpdateScrollRanges();
    SetCaretOffset(offset + (int)s.size(), true, false);
    // Marks the text as changed directly.
    modified = 1;
    if (redraw) RedrawLines(offset, offset, true);
    return true;
}

bool KyrEditCtrl::InsertChar(uint32_t c, bool redraw)
{
    // An empty encoding means the code point cannot be inserted.
    std::string s = EditUtf8(c);
    if (s.empty()) return false;
    if (!CanInsert(caretOffset, s)) return false;
    // In insert mode a line feed splits the line. In overwrite mode it moves the caret home and
    // then calls MoveLine instead.
    if (c == '\n') {
        if (!GetOverwriteMode()) return InsertLineBreak(caretOffset, redraw);
        MoveHome(redraw);
        return MoveLine(true, false, redraw);
    }
    // The extra byte leaves room for the soft line feed that may be added just below.
    if ((int64_t)text.size() + (int64_t)s.size() + 1 > kEditorMaxBytes) return false;
    // For example, with a limit of 80, a caret at column 79 gets a soft break first. The caret is
    // hidden while it moves.
    if (caretColumn >= maxLineLength - 1) {
        // A bare line feed: the typed character starts the next line.
        if (hasFocus && !readOnly) HideCaret(m_hWnd);
        OnInsertText(caretOffset, "\n");
        text.insert((size_t)caretOffset, 1, '\n');
        TextInserted(caretOffset, 1);
        AddSoftBreak(caretOffset);
        RecordUndo("\n", KYR_UNDO_INSERT, caretOffset, true, true);   // undone with the character
        NoteUndoSoftBreaks(caretOffset, {0});
        NotifyEditChange(caretOffset, "\n", true);
        SetCaretOffset(caretOffset + 1, true, false);
        if (hasFocus && !readOnly) ShowCaret(m_hWnd);
        RedrawLines(caretOffset, caretOffset, true);
    }
    // Checked before the edit and again after it, so that typing next to a region delimiter
    // redraws everything.
    const bool nearBefore = IsNearRegionDelimiter(caretOffset);
    const int at = caretOffset;
    std::string replaced;
    // Overwrite replaces one whole character, never a line feed, and nothing at the end of the
    // text.
    if (GetOverwriteMode() && at < Length() && text[at] != '\n') replaced = text.substr((size_t)at, (size_t)EditCharLength(text, at));
    RecordTyping(s, KYR_UNDO_INSERT, at);
    text.replace((size_t)at, replaced.size(), s);
    TextErased(at, (int)replaced.size());
    TextInserted(at, (int)s.size());
    // Only the size difference matters here: neither s nor the replaced text is a line feed, so no
    // line count changes.
    if (at < firstLineOffset) firstLineOffset += (int)s.size() - (int)replaced.size();
    int lineBreaks = 0;
    std::vector<int> breaks;
    {
        // A line that reached the limit is broken (typing inside a long line).
        const int ls = GetLineStartOf(at);
        if (EditCountChars(text, ls, LineEndOf_(ls)) >= maxLineLength) {
            lineBreaks = BreakLongLine(text, ls, Options(), &breaks);
            lineCount += lineBreaks;
            GroupLastUndo();   // the typing and its breaks undo together
            for (size_t k = 0; k < breaks.size(); ++k) {
                const int p = breaks[k];
                TextInserted(p, 1);
                AddSoftBreak(p);
                MarkersFollowBreak(p);
                RecordUndo("\n", KYR_UNDO_INSERT, p, true, k + 1 < breaks.size());
                NoteUndoSoftBreaks(p, {0});
                if (p < firstLineOffset) ++firstLineOffset, ++firstLine;
            }
        }
    }
    NotifyEditChange(at, s, true);
    UpdateScrollRanges();
    // The caret goes just past the typed bytes, plus one for each break at or before them. For
    // example, typing one byte at 85 with a break made at 80 puts it at 87.
    int next = at + (int)s.size();
    for (int p : breaks)
        if (p <= at) ++next;   // a break before the typed character moved it
    SetCaretOffset(next, true, false);
    if (redraw) {
        if (lineBreaks || nearBefore || IsNearRegionDelimiter(caretOffset))
            RedrawAll();
        else
            RedrawLines(at, at);
    }
    desiredColumn = caretColumn;
    return true;
}

bool KyrEditCtrl::DeleteKey(bool redraw)
{
    if (HasSelection()) return DeleteSelection(true, false, redraw);
    const int at = caretOffset;
    // At the end of the text there is nothing to delete.
    if (at >= Length()) return false;
    // Deleting a line feed joins two lines. The join is refused when the caret's column plus what
    // GetLineEndAndColumn gives for the next line exceeds the limit minus 2.
    if (text[at] == '\n') {
        const int next = at + 1;
        const int cols = GetColumnOfOffset(at) + GetLineEndAndColumn(next, nullptr);
        if (cols > maxLineLength - 2) {
            Event(KYR_EV_JOIN_TOO_LONG);
            return false;
        }
    }
    // Removes one whole character, which can be several bytes.
    const int n = EditCharLength(text, at);
    const std::string removed = text.substr((size_t)at, (size_t)n);
    if (!CanDelete(at, removed)) return false;
    const bool near = IsNearRegionDelimiter(at);
    RecordUndo(removed, KYR_UNDO_DELETE, at, true, false);
    OnRemoveText(at, at + n);
    text.erase((size_t)at, (size_t)n);
    TextErased(at, n);
    NotifyEditChange(at, removed, false);
    UpdateScrollRanges();
    SetCaretOffset(at, true, false);
    if (redraw) {
        if (near || IsNearRegionDelimiter(at))
            RedrawAll();
        else
            RedrawLines(at, at, removed == "\n");
    }
    desiredColumn = caretColumn;
    return true;
}

bool KyrEditCtrl::IndentBlock(bool indent)
{
    if (!IsBlock()) {
        Event(KYR_EV_BLOCK_REFUSED);
        return false;
    }
    // The selection's direction is kept so that it can be rebuilt the same way round.
    const bool backwards = selEnd < selAnchor;
    const int lo = SelMin(), hi = SelMax();
    int lastLine = GetLineOfOffsetCached(hi);
    // A selection ending exactly at a line start does not include that line.
    if (GetLineStartOf(hi) == hi) --lastLine;
    const int first = GetLineOfOffsetCached(lo);
    const std::string indentText = keepTabs ? std::string("\t") : std::string((size_t)std::max(indentWidth, 0), ' ');
    // Only indenting is checked against the limit; unindenting cannot lengthen a line.
    if (indent && !IndentFits(lo, first, lastLine)) return false;
    SetLastAction(indent ? KYR_ACT_INDENT : KYR_ACT_UNINDENT);
    const int firstStart = GetLineStartOf(lo);
    std::vector<std::string> changes;
    std::vector<LineEdit> edits;   // in the order made, so each offset is exact
    int ls = firstStart;
    // Walks line by line, past each line feed. Each line is handled on the text as already changed
    // by the lines before it.
    for (int l = first; l <= lastLine && ls <= Length(); ++l) {
        changes.push_back(IndentLine(ls, indent, indentText, edits));
        ls = LineEndOf_(ls) + 1;
    }
    const int lastEnd = std::min(ls, Length());
    auto block = std::make_unique<KyrUndoBlock>();
    block->firstLineOffset = firstStart;
    block->lastLineOffset = GetLineStartOf(std::max(lastEnd - 1, firstStart));
    block->indent = indent ? 1 : 0;
    block->changes = std::move(changes);
    // One group of exact per-line edits: undo and redo replay them.
    for (size_t k = 0; k < edits.size(); ++k)
        RecordUndo(edits[k].text, (indent ? KYR_UNDO_INSERT : KYR_UNDO_DELETE) | KYR_UNDO_BLOCK, edits[k].offset, true,
                   k + 1 < edits.size());
    UpdateScrollRanges();
    // The selection grows to whole lines, from the first line start to the end of the last line.
    if (backwards) {
        selAnchor = lastEnd;
        selEnd = firstStart;
    } else {
        selAnchor = firstStart;
        selEnd = lastEnd;
    }
    SetCaretOffset(selEnd, true, false);
    RedrawAll();
    return true;
}

// Indenting may not make a line longer than the limit.
bool KyrEditCtrl::IndentFits(int lo, int first, int lastLine)
{
    int ls = GetLineStartOf(lo);
    for (int l = first; l <= lastLine; ++l) {
        const int e = LineEndOf_(ls);
        // For example, with a limit of 80 and indentWidth 4, a line ending at column 76 fails
        // because 80 > 79.
        if (GetColumnOfOffset(e) + indentWidth > maxLineLength - 1) {
            Event(KYR_EV_TAB_TOO_LONG);
            return false;
        }
        ls = e + 1;
    }
    return true;
}

// Indents or unindents the line starting at `ls` (what the hooks allow);
// returns the blanks inserted or removed.
std::string KyrEditCtrl::IndentLine(int ls, bool indent, const std::string& indentText, std::vector<LineEdit>& edits)
{
    // Indentation goes in after the line's existing blanks, at the first non-blank byte. A line
    // that a hook refuses yields an empty change.
    int nb = ls;
    const int e = LineEndOf_(ls);
    while (nb < e && IsBlankByte(text[nb])) ++nb;
    std::string change;
    if (indent) {
        if (CanInsert(nb, indentText)) {
            OnInsertText(nb, indentText);
            text.insert((size_t)nb, indentText);
            TextInserted(nb, (int)indentText.size());
            change = indentText;
            edits.push_back({nb, indentText});
            NotifyEditChange(nb, indentText, true);
        }
        return change;
    }
    const int from = UnindentFrom(ls, nb);
    if (from < nb) {
        const std::string removed = text.substr((size_t)from, (size_t)(nb - from));
        if (CanDelete(from, removed)) {
            OnRemoveText(from, nb);
            text.erase((size_t)from, (size_t)(nb - from));
            TextErased(from, nb - from);
            change = removed;
            edits.push_back({from, removed});
            NotifyEditChange(from, removed, false);
        }
    }
    return change;
}

// Where an unindent of the line at `ls` whose text starts at `nb` begins:
// indentWidth blanks back, or columns back when tabs are kept.
int KyrEditCtrl::UnindentFrom(int ls, int nb)
{
    int from = nb;
    // Without kept tabs, up to indentWidth bytes are removed, and fewer when the line has less
    // indentation. For example, 2 blanks with width 4 removes both.
    if (!keepTabs) return nb - std::min(indentWidth, nb - ls);
    int gone = 0;
    while (from > ls && gone < indentWidth) {
        const int colBefore = GetColumnOfOffset(from - 1);
        // A tab counts up to the next tab stop. For example, with tabSize 8, a tab at column 0
        // counts 8, so one tab ends the loop even though the width is 4.
        const int w = text[from - 1] == '\t' ? tabSize - colBefore % std::max(tabSize, 1) : 1;
        gone += w;
        --from;
    }
    return from;
}

bool KyrEditCtrl::InsertTab()
{
    SetLastAction(KYR_ACT_TAB);
    const int lineLen = GetLineEndAndColumn(caretOffset, nullptr);
    // Refused when the caret column, or in insert mode the line length, plus indentWidth would
    // pass the limit minus one.
    if (caretColumn + indentWidth > maxLineLength - 1 || (!GetOverwriteMode() && lineLen + indentWidth > maxLineLength - 1)) {
        Event(KYR_EV_TAB_TOO_LONG);
        return false;
    }
    // In overwrite mode Tab only moves the caret indentWidth columns, and the text is left
    // unchanged.
    if (GetOverwriteMode()) {
        SetCaretOffset(OffsetOfColumn(caretColumn + indentWidth, caretOffset), true, true);
        desiredColumn = caretColumn;
        return true;
    }
    const std::string s = keepTabs ? std::string("\t") : std::string((size_t)std::max(indentWidth, 0), ' ');
    if (!CanInsert(caretOffset, s)) return false;
    const int at = caretOffset;
    OnInsertText(at, s);
    text.insert((size_t)at, s);
    TextInserted(at, (int)s.size());
    RecordUndo(s, KYR_UNDO_INSERT, at, true, false);
    NotifyEditChange(at, s, true);
    UpdateScrollRanges();
    SetCaretOffset(at + (int)s.size(), true, false);
    RedrawLines(at, at);
    desiredColumn = caretColumn;
    return true;
}

bool KyrEditCtrl::BackTab()
{
    if (caretColumn == 0) {
        Event(KYR_EV_BACKTAB_COL0);
        return false;
    }
    // Moves the caret back to the previous indent stop without changing the text. For example,
    // with width 4, column 10 goes to 8 and column 8 goes to 4.
    int n = caretColumn % std::max(indentWidth, 1);
    if (n == 0) n = indentWidth;
    const int target = caretColumn - n;
    int p = caretOffset;
    const int ls = GetLineStartOf(p);
    while (p > ls && GetColumnOfOffset(p) > target) p = EditPrevChar(text, p);
    SetCaretOffset(p, true, true);
    desiredColumn = caretColumn;
    return true;
}
