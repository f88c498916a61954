// The editor's measuring: the font's metrics, character widths (cached),
// offsets to points and back, the caret's place and shape, the text
// rectangle, scroll ranges and what to redraw.
#include "ui_controls/edit/edit_ctrl.h"

#include <cstring>

HFONT KyrEditCtrl::CurrentFont() const
{
    return screenFont ? screenFont : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

HDC KyrEditCtrl::MeasureDC(bool* release)
{
    *release = false;
    HDC dc = measureDC;
    if (!dc) {
        dc = m_hWnd ? ::GetDC(m_hWnd) : ::GetDC(nullptr);
        *release = true;
    }
    SelectObject(dc, CurrentFont());
    return dc;
}

// Reads the font's metrics through MeasureDC and derives the line height, column width and tab
// stop from them. With a window, it then rebuilds the caret, the scroll ranges and the caret's
// pixel position, because all three depend on these sizes.
void KyrEditCtrl::ComputeMetrics()
{
    bool release;
    HDC dc = MeasureDC(&release);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Each size is kept at 1 or more so the divisions by lineHeight and columnWidth elsewhere
    // never divide by zero; a negative lineSpacing can shrink the line but not below 1.
    lineHeight = std::max(1, (int)tm.tmHeight + lineSpacing);
    columnWidth = std::max(1, (int)tm.tmMaxCharWidth);
    averageWidth = std::max(1, (int)tm.tmAveCharWidth);
    // Dropping the table pointer makes the next CharWidth call look up, or create, the table keyed
    // by the new font's metrics, so widths measured with the old font are not reused.
    widthCache = nullptr;
    widthCacheDC = nullptr;
    // One tab stop is the width of a space times the tab size, and a size below 1 counts as 1: a
    // 7-pixel space with tabSize 4 gives 28 pixels, the stop GetTextExtent passes to
    // GetTabbedTextExtent.
    tabStopPixels = CharWidth(dc, " ", 0) * std::max(tabSize, 1);
    if (release) ::ReleaseDC(m_hWnd, dc);
    // Without a window only the sizes are updated; the caret and scroll bars need a window.
    if (!m_hWnd) return;
    RecreateCaret();
    UpdateScrollRanges();
    // Re-placing the caret at its own offset recomputes caretX and caretY with the new widths,
    // without scrolling or redrawing.
    if (!readOnly) SetCaretOffset(caretOffset, false, false);
}

void KyrEditCtrl::ComputeTextRect()
{
    if (!m_hWnd) return;
    RECT client;
    GetClientRect(&client);
    textRect = client;
    // The text starts 2 pixels right of the margin, and the right edge is never left of the left
    // edge, so widths computed from textRect are never negative.
    textRect.left = client.left + marginWidth + 2;
    if (textRect.right < textRect.left) textRect.right = textRect.left;
}

void KyrEditCtrl::GetCaretSize(SIZE* size)
{
    // Overwrite mode shows a block one maximum character wide; insert mode shows a 2-pixel bar.
    // Either way it is one line tall.
    size->cx = GetOverwriteMode() ? columnWidth : 2;
    size->cy = lineHeight;
}

void KyrEditCtrl::RecreateCaret()
{
    // The system caret exists only while the control has focus and is editable. It is destroyed
    // and made again because its size follows the mode and the line height.
    if (!m_hWnd || !hasFocus || readOnly) return;
    DestroyCaret();
    SIZE s;
    GetCaretSize(&s);
    CreateCaret(m_hWnd, nullptr, s.cx, s.cy);
    PlaceSystemCaret();
    ShowCaret(m_hWnd);
}

void KyrEditCtrl::PlaceSystemCaret()
{
    if (!m_hWnd || !hasFocus || readOnly) return;
    // A caret up to one line above the text rectangle, or up to 2 pixels left of it, still counts
    // as visible. Otherwise it is parked at (-10, -10), outside the client area, rather than
    // hidden.
    const bool visible = caretY >= textRect.top - lineHeight && caretY < textRect.bottom && caretX >= textRect.left - 2;
    if (visible)
        SetCaretPos(caretX, caretY);
    else
        SetCaretPos(-10, -10);
}

int KyrEditCtrl::VisibleLines() const
{
    // Only whole lines count and the result is at least 1: a 100-pixel-high text rectangle with
    // 16-pixel lines gives 6.
    return std::max(1, (int)(textRect.bottom - textRect.top) / std::max(lineHeight, 1));
}

int KyrEditCtrl::VisibleColumns() const
{
    return std::max(1, (int)(textRect.right - textRect.left) / std::max(columnWidth, 1));
}

// Widths are cached per code point in a table chosen by font, horizontal DPI and text metrics. The
// table pointer is reused as long as the same DC is passed, so switching between the screen DC and
// a printer DC rekeys to the right table.
int KyrEditCtrl::CharWidth(HDC dc, std::string_view s, int offset)
{
    if (dc != widthCacheDC || !widthCache) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        WidthKey key{CurrentFont(), GetDeviceCaps(dc, LOGPIXELSX), (int)tm.tmHeight, (int)tm.tmAveCharWidth,
                     (int)tm.tmMaxCharWidth};
        widthCache = &charWidths[key];
        widthCacheDC = dc;
    }
    const uint32_t cp = EditCodePoint(s, offset);
    auto it = widthCache->find(cp);
    if (it != widthCache->end()) return it->second;
    // The CDC wraps the borrowed handle only for GetTextExtent and is detached before it goes out
    // of scope, so the caller keeps the DC.
    CDC cdc(dc);
    SIZE size{0, 0};
    // A control character is measured as the placeholder string that DrawTextLine draws in its
    // place, so measuring and painting agree.
    if (IsControlPlaceholder(cp))
        GetTextExtent(cdc, &size, kControlPlaceholder, (int)strlen(kControlPlaceholder));
    else
        GetTextExtent(cdc, &size, s.data() + offset, EditCharLength(s, offset));
    cdc.Detach();
    int w = (int)size.cx;
    // A line feed that measures zero gets one column's width, giving the selected line feed drawn
    // by DrawLineEnd a visible width.
    if (cp == '\n' && w == 0) w = columnWidth;
    widthCache->emplace(cp, w);
    return w;
}

SIZE KyrEditCtrl::GetTextExtent(CDC& dc, SIZE* size, const char* chars, int count)
{
    SIZE s{0, 0};
    // With kept tabs, the tabbed extent uses a single repeating stop of tabStopPixels. The DWORD
    // result holds the width in its low word and the height in its high word.
    if (keepTabs) {
        const int stop = tabStopPixels;
        DWORD d = GetTabbedTextExtent(dc, chars, count, 1, &stop);
        s.cx = LOWORD(d);
        s.cy = HIWORD(d);
    } else {
        GetTextExtentPoint32(dc, chars, count, &s);
    }
    if (size) *size = s;
    return s;
}

// Sums the pixel widths from start to end and stops at a line feed. A kept tab advances to the
// next multiple of tabSize columns at averageWidth per column: at column 1 with tabSize 4 it adds
// 3 columns, that is 3 × averageWidth.
int KyrEditCtrl::WidthOf(HDC dc, int start, int end, int column)
{
    int w = 0;
    // The index advances by whole characters, so a multi-byte sequence is measured once as one
    // character.
    for (int i = start; i < end; i += EditCharLength(text, i)) {
        if (text[i] == '\t' && keepTabs) {
            const int n = tabSize - column % std::max(tabSize, 1);
            w += averageWidth * n;
            column += n;
        } else if (text[i] == '\n') {
            break;
        } else {
            w += CharWidth(dc, text, i);
            ++column;
        }
    }
    return w;
}

bool KyrEditCtrl::PointFromOffset(int offset, POINT* point, int* line)
{
    // Offsets outside 0..Length() are refused and the point is left unchanged. An offset equal to
    // Length() is accepted as the place after the last character.
    if (offset < 0 || offset > Length()) return false;
    const int l = GetLineOfOffsetCached(offset);
    const int start = GetLineStartOf(offset);
    bool release;
    HDC dc = MeasureDC(&release);
    const int w = WidthOf(dc, start, offset);
    if (release) ::ReleaseDC(m_hWnd, dc);
    // The x value subtracts the horizontally scrolled pixels: with textRect.left 30, firstColumn
    // 2, columnWidth 8 and a 40-pixel prefix, x = 30 − 16 + 40 = 54. The y value is negative for
    // lines above the view.
    point->x = textRect.left - firstColumn * columnWidth + w;
    point->y = (l - firstLine) * lineHeight + textRect.top;
    if (line) *line = l;
    return true;
}

// Walks the line from lineStart and returns the offset of the first character whose hit zone
// reaches past x; an x beyond the text returns the line end. With cell, the whole character is its
// zone. Without it, only the left half is, rounded up, so a click snaps to the nearest boundary:
// for w = 7 the boundary is 4 pixels in.
int KyrEditCtrl::OffsetAtX(int lineStart, int x, bool cell)
{
    bool release;
    HDC dc = MeasureDC(&release);
    const int end = LineEndOf_(lineStart);
    int acc = 0, column = 0, i = lineStart;
    while (i < end) {
        int w;
        if (text[i] == '\t' && keepTabs) {
            const int n = tabSize - column % std::max(tabSize, 1);
            w = averageWidth * n;
            column += n;
        } else {
            w = CharWidth(dc, text, i);
            ++column;
        }
        if (x < acc + (cell ? w : w / 2 + (w & 1))) break;
        acc += w;
        i += EditCharLength(text, i);
    }
    if (release) ::ReleaseDC(m_hWnd, dc);
    return i;
}

// Points outside the text rectangle give -1 unless force is set. With force, points above the view
// map to lines before firstLine and are clamped to 0..lineCount. With snap, the point is rewritten
// to the exact caret position of the result.
int KyrEditCtrl::OffsetFromPoint(POINT& point, bool snap, bool force)
{
    if (!force && (point.x < textRect.left || point.x >= textRect.right || point.y < textRect.top ||
                   point.y >= textRect.bottom))
        return -1;
    const int dy = point.y - textRect.top;
    // Negative distances round toward minus infinity, so dy = −1 with 16-pixel lines is line
    // firstLine − 1, not firstLine.
    int line = firstLine + (dy >= 0 ? dy / lineHeight : -((-dy + lineHeight - 1) / lineHeight));
    line = std::clamp(line, 0, lineCount);
    const int start = GetLineOffset(line);
    if (start < 0) return -1;
    const int offset = OffsetAtX(start, point.x - textRect.left + firstColumn * columnWidth);
    if (snap) PointFromOffset(offset, &point);
    return offset;
}

// The stricter form used for the hover tip gives -1 outside the rectangle, below the last line, or
// right of the line's last character. It tests the whole character cell, not the nearest boundary.
int KyrEditCtrl::CharFromPoint(POINT point)
{
    if (point.x < textRect.left || point.x >= textRect.right || point.y < textRect.top || point.y >= textRect.bottom)
        return -1;
    const int line = firstLine + (point.y - textRect.top) / lineHeight;
    if (line > lineCount) return -1;
    const int start = GetLineOffset(line);
    if (start < 0) return -1;
    const int x = point.x - textRect.left + firstColumn * columnWidth;
    const int at = OffsetAtX(start, x, true);
    // An x past the text lands on the line's end, which is reported as no character.
    return at < LineEndOf_(start) ? at : -1;
}

bool KyrEditCtrl::SetCaretOffset(int offset, bool scrollIntoView, bool redraw)
{
    // Never inside a character (edits by byte offset can join or split sequences).
    for (int back = 1; back <= 3 && offset - back >= 0 && offset < Length(); ++back)
        if (EditCharLength(text, offset - back) > back) {
            // For example, an offset one byte into a 3-byte sequence finds, at back 1, a character
            // of length 3 > 1 and moves back to that sequence's start.
            offset -= back;
            break;
        }
    POINT p;
    // If the offset is invalid the move is refused and the caret's state is left as it was.
    if (!PointFromOffset(offset, &p)) return false;
    caretOffset = offset;
    caretX = p.x;
    caretY = p.y;
    bool scrolled = false;
    if (scrollIntoView && m_hWnd) {
        // Near the left edge, the view scrolls left by the columns the caret is past the edge plus
        // hScrollMargin. It never goes further than keeps the line's end hScrollMargin columns in,
        // and never below column 0.
        if (caretX < textRect.left + columnWidth) {
            int move = (caretX - textRect.left) / columnWidth - hScrollMargin;
            if (move < 0) {
                int target = firstColumn + move;
                target = std::min(target, GetLineEndAndColumn(offset, nullptr) - hScrollMargin);
                target = std::max(target, 0);
                if (target != firstColumn) {
                    firstColumn = target;
                    scrolled = true;
                }
            }
        } else if (caretX >= textRect.right - columnWidth) {
            // Past the right edge, the view jumps by the overshoot plus hScrollPercent of the
            // visible columns, at least 1: 80 visible columns at 25 % add 20.
            firstColumn += (caretX - textRect.right) / columnWidth + std::max(1, VisibleColumns() * hScrollPercent / 100);
            scrolled = true;
        }
        if (scrolled) {
            // The caret's pixel position is recomputed because firstColumn changed under it.
            PointFromOffset(offset, &p);
            caretX = p.x;
            caretY = p.y;
            SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, firstColumn, 0};
            SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
            PlaceSystemCaret();
            OnCaretMoved();
        }
        int lines = 0;
        // The counts truncate toward zero. At the bottom two rows of room are kept: with bottom
        // 160 and 16-pixel lines, caretY 128 gives 0 lines and 144 gives 1.
        if (caretY < textRect.top + lineHeight)
            lines = (caretY - textRect.top) / lineHeight;
        else if (caretY >= textRect.bottom - 2 * lineHeight)
            lines = (caretY + 2 * lineHeight - textRect.bottom) / lineHeight;
        if (lines != 0) {
            const int before = firstLine;
            // SetFirstLine can clamp or stop short, so only a real change of firstLine counts as a
            // scroll.
            SetFirstLine(firstLine + lines);
            if (firstLine != before) {
                scrolled = true;
                PointFromOffset(offset, &p);
                caretX = p.x;
                caretY = p.y;
                SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, firstLine, 0};
                SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
                PlaceSystemCaret();
                OnCaretMoved();
            }
        }
    }
    // The caret's line and column are recomputed on every call, scrolled or not.
    caretLine = GetLineOfOffsetCached(offset);
    caretColumn = GetColumnOfOffset(offset);
    PlaceSystemCaret();
    if (redraw && scrolled && m_hWnd) Invalidate(FALSE);
    if (scrolled && m_hWnd && !redraw) Invalidate(FALSE);   // the view moved: its pixels are stale
    return true;
}

void KyrEditCtrl::RedrawAll()
{
    if (m_hWnd) Invalidate(FALSE);
}

// Invalidates the rows from the line of the lower offset through the line of the higher one, 1
// pixel beyond each edge, from x 0 so the margin is repainted too. toBottom extends the area to
// the bottom of the text rectangle, for changes that move every following line. Nothing is
// invalidated when the rows lie wholly outside the text rectangle.
void KyrEditCtrl::RedrawLines(int fromOffset, int toOffset, bool toBottom)
{
    if (!m_hWnd) return;
    const int a = GetLineOfOffsetCached(std::min(fromOffset, toOffset));
    const int b = GetLineOfOffsetCached(std::max(fromOffset, toOffset));
    RECT r = textRect;
    r.top = textRect.top + (a - firstLine) * lineHeight - 1;
    r.bottom = toBottom ? textRect.bottom : textRect.top + (b - firstLine + 1) * lineHeight + 1;
    r.left = 0;
    if (r.bottom < textRect.top || r.top > textRect.bottom) return;
    ::InvalidateRect(m_hWnd, &r, FALSE);
}

void KyrEditCtrl::UpdateScrollRanges()
{
    hRange = maxLineLength;
    // An extra row is counted when the text is empty or does not end in a line feed.
    vRange = lineCount + ((text.empty() || text.back() != '\n') ? 1 : 0);
    if (!m_hWnd) return;
    // The initializers are, in order: size, mask, minimum, maximum, page, position and track
    // position.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, vRange, (UINT)VisibleLines(), firstLine, 0};
    SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    SCROLLINFO sh{sizeof sh, SIF_RANGE | SIF_PAGE | SIF_POS, 0, hRange, (UINT)VisibleColumns(), firstColumn, 0};
    SetScrollInfo(m_hWnd, SB_HORZ, &sh, TRUE);
}
