// The rich-edit messages of the text box: event mask, options, background,
// character formats, text ranges and searching.
#include <algorithm>
#include <cstring>

#include "platform/controls/text_box/text_box.h"

// Each rich-edit message is unpacked into its typed handler, and the handler's value becomes the
// message result; EM_FINDTEXT and EM_FINDTEXTEX share one handler, which is told which message
// came so that only the EX form fills in chrgText.
LRESULT CTextBox::OnRichMessage(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case EM_SETEVENTMASK: return OnSetEventMask((DWORD)l);
    case EM_GETEVENTMASK: return eventMask;
    case EM_SETTARGETDEVICE: return OnSetTargetDevice((LONG)l);
    case EM_HIDESELECTION: return OnHideSelection(w != 0);
    case EM_SETOPTIONS: return OnSetOptions(w, (DWORD)l);
    case EM_GETOPTIONS: return Options();
    case EM_SETBKGNDCOLOR: return OnSetBkgndColor(w != 0, (COLORREF)l);
    case EM_SETCHARFORMAT: return OnSetCharFormat(w, (const CHARFORMAT*)l);
    case EM_GETCHARFORMAT: return OnGetCharFormat(w, (CHARFORMAT*)l);
    case EM_GETTEXTRANGE: return OnGetTextRange((TEXTRANGE*)l);
    case EM_GETSELTEXT: return OnGetSelText((char*)l);
    case EM_FINDTEXT:
    case EM_FINDTEXTEX: return OnFindText(msg, w, (FINDTEXTEX*)l);
    case EM_STREAMOUT: return OnStreamOut(w, (EDITSTREAM*)l);
    case EM_STREAMIN: return OnStreamIn(w, (EDITSTREAM*)l);
    case EM_FORMATRANGE: return OnFormatRange(w != 0, (FORMATRANGE*)l);
    default: return DefWindowProc(hwnd, msg, w, l);
    }
}

LRESULT CTextBox::OnSetEventMask(DWORD mask)
{
    DWORD old = eventMask;
    eventMask = mask;
    return old;
}

// The target width decides WrapWidth: 0 wraps at the format rectangle, 1 to 99999 twips wraps at
// that width scaled to 96 dpi, and anything else turns wrapping off; the answer is TRUE even when
// nothing changed.
LRESULT CTextBox::OnSetTargetDevice(LONG width)
{
    if (targetWidth != width) {
        targetWidth = width;
        xScroll = 0;
        // The number of display lines changes with the wrap width, so the first shown line is
        // pulled back inside the new count.
        firstLine = std::clamp(firstLine, 0, std::max(0, LineCount() - 1));
        UpdateScrollBar();
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

LRESULT CTextBox::OnHideSelection(bool hide)
{
    hideSel = hide;
    if (SelMin() != SelMax()) InvalidateRect(hwnd, nullptr, TRUE);   // an empty one shows nothing
    return 0;
}

LRESULT CTextBox::OnSetOptions(WPARAM op, DWORD value)
{
    // The operation starts from the current options: ECOOP_SET replaces them, ECOOP_OR adds bits,
    // ECOOP_AND keeps only the given bits, and any other operation leaves them as they are.
    DWORD opts = Options();
    switch (op) {
    case ECOOP_SET: opts = value; break;
    case ECOOP_OR: opts |= value; break;
    case ECOOP_AND: opts &= value; break;
    default: break;
    }
    // Only the read-only and no-hide-selection bits are stored, but the full combined value is
    // returned.
    readOnly = (opts & ECO_READONLY) != 0;
    hideSel = !(opts & ECO_NOHIDESEL);
    return opts;
}

// wParam non-zero: the system's window colour; the old colour comes back.
LRESULT CTextBox::OnSetBkgndColor(bool system, COLORREF colour)
{
    // The old colour is reported as the system window colour when that was in use, not the stored
    // colour.
    COLORREF old = sysBackground ? GetSysColor(COLOR_WINDOW) : background;
    sysBackground = system;
    background = colour;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT CTextBox::OnSetCharFormat(WPARAM w, const CHARFORMAT* cf)
{
    if (!cf) return 0;
    if (w == SCF_DEFAULT) {
        ApplyCharFormat(defaultFormat, *cf);
        // When the text is empty, the new default is interned and also becomes the insert format,
        // so the next typed text uses it.
        if (doc.Length() == 0) doc.Replace(0, 0, "", doc.Intern(defaultFormat));
        if (doc.Length() == 0) {
            CHARFORMAT all = ToCharFormat(defaultFormat);
            doc.ApplyFormat(0, 0, all);
        }
        insertFormat = -1;
        if (doc.Length() == 0) insertFormat = doc.Intern(defaultFormat);
        // Cached fonts and metrics are keyed by format index and dpi, so they are dropped and
        // built again from the changed formats.
        ForgetFonts();
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    int a = SelMin(), b = SelMax();
    // SCF_WORD widens only an empty selection to the word around the caret; with "hello world" and
    // the caret at 5, the range becomes 0 to 5.
    if (w & SCF_ALL) a = 0, b = doc.Length();
    else if ((w & SCF_WORD) && a == b) a = WordStart(a), b = WordEnd(b);
    // With an empty range, no text is changed: only the format for the next typed text is updated,
    // and nothing is repainted.
    if (a == b) {
        CCharFormat f = doc.Format(CurrentInsertFormat());
        ApplyCharFormat(f, *cf);
        insertFormat = doc.Intern(f);
        return TRUE;
    }
    doc.ApplyFormat(a, b, *cf);
    // SCF_ALL also updates the insert format, so text typed after the change matches the rest.
    if (w & SCF_ALL) {
        CCharFormat f = doc.Format(CurrentInsertFormat());
        ApplyCharFormat(f, *cf);
        insertFormat = doc.Intern(f);
    }
    InvalidateFromLine(LineFromChar(a));
    return TRUE;
}

LRESULT CTextBox::OnGetCharFormat(WPARAM w, CHARFORMAT* cf)
{
    if (!cf) return 0;
    if (w == SCF_DEFAULT) *cf = ToCharFormat(defaultFormat);
    else if (SelMin() == SelMax()) *cf = ToCharFormat(doc.Format(CurrentInsertFormat()));
    else *cf = doc.CommonFormat(SelMin(), SelMax());
    // The returned mask tells which fields of the answer are valid; for a mixed selection, this
    // comes from CommonFormat.
    return cf->dwMask;
}

LRESULT CTextBox::OnGetTextRange(TEXTRANGE* tr)
{
    if (!tr || !tr->lpstrText) return 0;
    // A negative cpMax means the end of the text, and b is never below a; with 10 bytes, cpMin 3
    // and cpMax -1 copy 7 bytes. The caller's buffer needs room for b - a + 1 bytes.
    int a = std::clamp(tr->chrg.cpMin, 0, doc.Length());
    int b = tr->chrg.cpMax < 0 ? doc.Length() : std::clamp(tr->chrg.cpMax, a, doc.Length());
    memcpy(tr->lpstrText, doc.Text().data() + a, (size_t)(b - a));
    tr->lpstrText[b - a] = '\0';
    return b - a;
}

LRESULT CTextBox::OnGetSelText(char* out)
{
    if (!out) return 0;
    // The caller's buffer must hold the selection's byte count plus the terminating zero.
    const int n = SelMax() - SelMin();
    memcpy(out, doc.Text().data() + SelMin(), (size_t)n);
    out[n] = '\0';
    return n;
}

LRESULT CTextBox::OnFindText(UINT msg, WPARAM w, FINDTEXTEX* ft)
{
    if (!ft || !ft->lpstrText) return -1;
    const std::string needle = ft->lpstrText;
    const std::string& hay = doc.Text();
    const int len = doc.Length();
    // Both ends are clamped to the text; a negative cpMax means the end of the text.
    int lo = std::clamp(ft->chrg.cpMin, 0, len);
    int hi = ft->chrg.cpMax < 0 ? len : std::clamp(ft->chrg.cpMax, 0, len);
    const bool down = (w & FR_DOWN) != 0;
    if (!down && hi < lo) std::swap(lo, hi);   // searching up: cpMin is the start, cpMax the limit
    // A reversed range for an upward search is read as limit then start; cpMin 20 and cpMax 5 give
    // lo 5 and hi 20.
    if (!down && ft->chrg.cpMax >= 0 && ft->chrg.cpMax < ft->chrg.cpMin) {
        lo = std::clamp(ft->chrg.cpMax, 0, len);
        hi = std::clamp(ft->chrg.cpMin, 0, len);
    }
    // Without FR_MATCHCASE, only ASCII letters are folded; other bytes must match exactly.
    auto fold = [&](char c) { return (w & FR_MATCHCASE) ? c : (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); };
    auto wordChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || (unsigned char)c >= 0x80; };
    auto matchAt = [&](int p) {
        // A match must end at or before hi, so it never runs past the range.
        if (p + (int)needle.size() > hi) return false;
        for (size_t k = 0; k < needle.size(); ++k)
            if (fold(hay[(size_t)p + k]) != fold(needle[k])) return false;
        if (w & FR_WHOLEWORD) {
            // A whole-word match needs no word character right before or right after it; bytes of
            // 0x80 and up count as word characters.
            if (p > 0 && wordChar(hay[(size_t)p - 1])) return false;
            int e = p + (int)needle.size();
            if (e < len && wordChar(hay[(size_t)e])) return false;
        }
        return true;
    };
    // An empty search string never matches.
    if (needle.empty()) return -1;
    int found = -1;
    if (down) {
        for (int p = lo; p + (int)needle.size() <= hi; ++p)
            if (matchAt(p)) {
                found = p;
                break;
            }
    } else {
        // An upward search tries the last start that still fits below hi first, then moves back
        // toward lo.
        for (int p = hi - (int)needle.size(); p >= lo; --p)
            if (matchAt(p)) {
                found = p;
                break;
            }
    }
    // The EX form also reports the match as a range from its start to its end.
    if (found >= 0 && msg == EM_FINDTEXTEX) ft->chrgText = CHARRANGE{found, found + (LONG)needle.size()};
    return found;
}
