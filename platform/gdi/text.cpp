// Text output and measurement: TextOut, ExtTextOut, tabbed text and metrics.
// Drawing and measuring share one path from bytes to shown characters
// (ShowBytes) and one set of rounded advances; the recording DC measures with
// its fixed fake metric instead of fonts.
#include "platform/gdi/fonts.h"
#include <cmath>
#include <cstring>

namespace {

// Recording DCs only log; a metafile made on one logs and draws.
bool Logging(const CDc& dc) { return dc.dcKind == DcKind::Recording || dc.logsToo; }
// A DC with logsToo is both logging and drawing; only a Recording DC skips pixels.
bool DrawsPixels(const CDc& dc) { return dc.dcKind != DcKind::Recording; }

const LOGFONT& DcLogFont(const CDc& dc)
{
    // With no font selected, a value-initialised LOGFONT is used, whose zero height selects the
    // defaults below.
    static const LOGFONT empty{};
    return dc.st.font ? dc.st.font->lf : empty;
}

// The font height in device pixels, with lfHeight's sign; 0 is the UI font's.
int DeviceFontHeight(const CDc& dc)
{
    LONG h = DcLogFont(dc).lfHeight;
    // The default height scales with dpi: at 144 dpi it gives -18. Otherwise the scaled height is
    // clamped to 1..4096 and given lfHeight's sign.
    if (h == 0) return -(12 * dc.dpi / 96);
    int d = std::min(ScaleY(dc.st, h), 4096);
    return h < 0 ? -std::max(d, 1) : std::max(d, 1);
}

int FakeHeight(const CDc& dc)
{
    LONG h = DcLogFont(dc).lfHeight;
    // Unlike DeviceFontHeight, this is unsigned, and the default is 12 regardless of dpi.
    return h == 0 ? 12 : std::max(1, std::min(ScaleY(dc.st, h), 4096));
}

CFontEntry* DcFont(CDc& dc) { return FontFor(DcLogFont(dc), DeviceFontHeight(dc)); }

// Converts a device length to logical units by winExt / vpExt, rounded, with the sign dropped so
// flipped axes still give positive extents. For example, winExt 1000, vpExt 500 and v = 30 give
// 60. MM_TEXT or a zero viewport extent passes v through.
int ToLogicalX(const CDcState& st, long long v)
{
    if (st.mapMode == MM_TEXT || st.vpExt.cx == 0) return (int)v;
    return (int)std::llround(std::fabs((double)v * st.winExt.cx / st.vpExt.cx));
}

int ToLogicalY(const CDcState& st, long long v)
{
    if (st.mapMode == MM_TEXT || st.vpExt.cy == 0) return (int)v;
    return (int)std::llround(std::fabs((double)v * st.winExt.cy / st.vpExt.cy));
}

// Backslash-escapes quotes and backslashes and writes control bytes as \xNN, so a tab becomes
// \x09. Bytes of 0x80 and above pass unchanged, keeping UTF-8 intact.
std::string Quoted(const std::string& utf8)
{
    std::string s = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') s += '\\';
        if ((unsigned char)c < 0x20) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", (unsigned char)c);
            s += buf;
            continue;
        }
        s += c;
    }
    return s + "\"";
}

struct CGeometry {
    double ox, oy;             // baseline start
    double ax, ay, dx, dy;     // along and down unit vectors
    int width;
};

// Escapement is in tenths of a degree, counterclockwise; device y grows downward, hence ay = -sin.
// Alignment bits 6 pick the along offset and bits 24 the down offset, and TA_TOP falls to the
// ascent case. Example: no escapement, TA_RIGHT | TA_TOP, ref (100, 50), width 40 and ascent 10
// give a baseline start of (60, 60).
CGeometry Place(CDc& dc, POINT ref, int width, const CFontMetrics& m)
{
    double theta = DcLogFont(dc).lfEscapement / 10.0 * M_PI / 180.0;
    CGeometry g;
    g.ax = std::cos(theta), g.ay = -std::sin(theta);
    g.dx = std::sin(theta), g.dy = std::cos(theta);
    g.width = width;
    UINT al = dc.st.textAlign;
    double along = (al & 6) == TA_CENTER ? width / 2.0 : (al & 6) == TA_RIGHT ? width : 0;
    double down = (al & 24) == TA_BASELINE ? 0 : (al & 24) == TA_BOTTOM ? -m.descent : m.ascent;
    g.ox = ref.x - along * g.ax + down * g.dx;
    g.oy = ref.y - along * g.ay + down * g.dy;
    return g;
}

// Sets up a cairo context so that (0, 0) is the baseline start and x runs along the text.
void TextSpace(cairo_t* c, const CGeometry& g)
{
    // atan2(ay, ax) is minus the escapement, so positive escapement turns the text upward on
    // screen.
    cairo_translate(c, g.ox, g.oy);
    cairo_rotate(c, std::atan2(g.ay, g.ax));
}

// Without dx, pango lays the whole string out once with the font's own spacing. With dx, each code
// point is laid out alone at the running sum of dx, which must hold an entry per code point.
// Moving to -pangoBaseline puts the layout's baseline on y = 0.
void PaintRun(cairo_t* c, CFontEntry* font, const CShownText& shown, const std::vector<int>* dx)
{
    // The save and restore drop the context's hold on the fonts before the lock goes.
    std::lock_guard<std::recursive_mutex> g(FontLock());
    cairo_save(c);
    if (!dx) {
        PangoLayout* layout = MakeLayout(font, shown.utf8);
        cairo_move_to(c, 0, -font->pangoBaseline);
        pango_cairo_show_layout(c, layout);
        g_object_unref(layout);
    } else {
        double x = 0;
        for (size_t i = 0; i < shown.codePoints.size(); i++) {
            std::string one;
            AppendUtf8(one, shown.codePoints[i]);
            PangoLayout* layout = MakeLayout(font, one);
            cairo_move_to(c, x, -font->pangoBaseline);
            pango_cairo_show_layout(c, layout);
            g_object_unref(layout);
            x += (*dx)[i];
        }
    }
    cairo_restore(c);
}

}   // namespace

// Any logging DC, including one that also draws, gets the fake metric. For example, height 12
// gives ascent round(9.6) = 10, descent 2 and widths 6.
CFontMetrics DcFontMetrics(CDc& dc)
{
    if (Logging(dc)) {
        CFontMetrics m;
        m.height = FakeHeight(dc);
        m.ascent = (int)std::lround(0.8 * m.height);
        m.descent = m.height - m.ascent;
        m.aveWidth = m.maxWidth = (int)std::lround(m.height / 2.0);
        return m;
    }
    return DcFont(dc)->metrics;
}

std::vector<int> DcCharAdvances(CDc& dc, const CShownText& shown)
{
    // The fake advance is half the fake height, rounded, for every code point.
    if (Logging(dc)) return std::vector<int>(shown.codePoints.size(), (int)std::lround(FakeHeight(dc) / 2.0));
    return FontAdvances(DcFont(dc), shown);
}

// Draws shown text at a device reference point by the DC's alignment and the
// font's escapement; `dx` overrides the advances; `clip` limits it further.
// `known`: the font's own advances when the caller measured them already (a
// measure lays the text out once more).
static void DrawRun(CDc& dc, POINT ref, const CShownText& shown, const std::vector<int>* dx, bool opaqueBox,
                    const RECT* clip, const std::vector<int>* known = nullptr)
{
    CFontMetrics m = DcFontMetrics(dc);
    // Explicit dx wins, then the caller's measured advances; only when both are absent is the text
    // measured here.
    std::vector<int> adv = dx ? *dx : known ? *known : DcCharAdvances(dc, shown);
    int width = 0;
    for (int a : adv) width += a;
    CGeometry g = Place(dc, ref, width, m);
    // Recording DCs stop here after placing; they draw nothing.
    if (!DrawsPixels(dc)) return;
    CFontEntry* font = DcFont(dc);
    // The clip is narrowed to the intersection with clip only for this call. No path returns
    // before the restore at the end.
    std::shared_ptr<CRegion> savedClip = dc.st.clip;
    if (clip) {
        CRegion extra = CRegion::FromRect(*clip);
        dc.st.clip = std::make_shared<CRegion>(savedClip ? CRegion::Combine(*savedClip, extra, RGN_AND) : extra);
    }
    if (IsRaster(dc)) {
        CRaster r;
        if (AcquireRaster(dc, r)) {
            // The box of the rotated text cell, with room for overhangs.
            double pad = m.height;
            double xs[4], ys[4];
            double cx[4] = {-pad, width + pad, width + pad, -pad}, cy[4] = {-m.ascent - pad, -m.ascent - pad, m.descent + pad, m.descent + pad};
            for (int i = 0; i < 4; i++) {
                xs[i] = g.ox + cx[i] * g.ax + cy[i] * g.dx;
                ys[i] = g.oy + cx[i] * g.ay + cy[i] * g.dy;
            }
            // The four padded corners are mapped to device space, and their bounds are rounded
            // outward plus one pixel.
            RECT box{(LONG)std::floor(*std::min_element(xs, xs + 4)), (LONG)std::floor(*std::min_element(ys, ys + 4)),
                     (LONG)std::ceil(*std::max_element(xs, xs + 4)) + 1, (LONG)std::ceil(*std::max_element(ys, ys + 4)) + 1};
            // The opaque cell is the unpadded ascent-to-descent rectangle in text space, filled in
            // the background colour before the glyphs.
            if (opaqueBox)
                FillPathRaster(dc, r, box, CAIRO_FILL_RULE_WINDING, SolidSource(ToPixel(dc.st.bk)), R2_COPYPEN,
                               [&](cairo_t* c) {
                                   TextSpace(c, g);
                                   cairo_rectangle(c, 0, -m.ascent, width, m.height);
                                   cairo_fill(c);
                               });
            // The mask covers only drawable pixels, so its size never exceeds the raster's area.
            box.left = std::max(box.left, r.area.left);
            box.top = std::max(box.top, r.area.top);
            box.right = std::min(box.right, r.area.right);
            box.bottom = std::min(box.bottom, r.area.bottom);
            if (box.left < box.right && box.top < box.bottom) {
                int w = box.right - box.left, h = box.bottom - box.top;
                cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
                cairo_t* c = cairo_create(mask);
                // This shift makes mask pixel (0, 0) device point (box.left, box.top), which is
                // the origin ApplyMask is given.
                cairo_translate(c, -box.left, -box.top);
                TextSpace(c, g);
                // An A8 surface stores only coverage, so any opaque source records the glyph
                // shapes.
                cairo_set_source_rgba(c, 0, 0, 0, 1);
                PaintRun(c, font, shown, dx);
                cairo_destroy(c);
                cairo_surface_flush(mask);
                // The blend path makes text antialiased on raster targets, though fills elsewhere
                // are not. Full coverage copies the text colour.
                ApplyMask(dc, r, cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask), box.left,
                          box.top, w, h, SolidSource(ToPixel(dc.st.text)), R2_COPYPEN, true);
                cairo_surface_destroy(mask);
            }
        }
    } else if (IsVector(dc)) {
        cairo_t* c = dc.cr;
        // The save and restore undo ClipVector's reset and the text-space transform for later
        // drawing.
        cairo_save(c);
        ClipVector(dc);
        TextSpace(c, g);
        if (opaqueBox) {
            SetVectorSource(dc, SolidSource(ToPixel(dc.st.bk)));
            cairo_rectangle(c, 0, -m.ascent, width, m.height);
            cairo_fill(c);
        }
        SetVectorSource(dc, SolidSource(ToPixel(dc.st.text)));
        PaintRun(c, font, shown, dx);
        cairo_restore(c);
    }
    dc.st.clip = savedClip;
}

void DrawTextRun(CDc& dc, POINT devRef, const CShownText& shown, bool opaqueBox, const RECT* clipRect)
{
    DrawRun(dc, devRef, shown, nullptr, opaqueBox, clipRect);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    if (!dc || !tm) return FALSE;
    CFontMetrics m = DcFontMetrics(*dc);
    const LOGFONT& lf = DcLogFont(*dc);
    const CDcState& st = dc->st;
    *tm = TEXTMETRIC{};
    // Descent is taken as height minus ascent after conversion, so the two always sum to the
    // reported height despite rounding.
    tm->tmHeight = ToLogicalY(st, m.height);
    tm->tmAscent = ToLogicalY(st, m.ascent);
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = ToLogicalY(st, m.internalLeading);
    tm->tmAveCharWidth = ToLogicalX(st, m.aveWidth);
    tm->tmMaxCharWidth = ToLogicalX(st, m.maxWidth);
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = dc->dpi;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // Set bit: variable pitch (the historical inversion).
    bool fixed = !Logging(*dc) && DcFont(*dc)->family.find("Mono") != std::string::npos;
    tm->tmPitchAndFamily = (BYTE)((lf.lfPitchAndFamily & 0xF0) | (fixed ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

int GetTextFace(HDC hdc, int size, char* face)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    if (!dc) return 0;
    // The face as it was asked for: callers compare it ("System").
    const char* name = DcLogFont(*dc).lfFaceName;
    // strnlen bounds the read if the face fills all LF_FACESIZE bytes without a terminator.
    int n = (int)strnlen(name, LF_FACESIZE);
    // Without a buffer, returns the size needed including the terminator. Otherwise it copies at
    // most size - 1 bytes and returns the count copied: a 6-character face with size 4 copies 3
    // and returns 3.
    if (!face) return n + 1;
    if (size <= 0) return 0;
    int k = std::min(n, size - 1);
    memcpy(face, name, (size_t)k);
    face[k] = 0;
    return k;
}

BOOL GetTextExtentExPoint(HDC hdc, const char* text, int count, int maxExtent, int* fit, int* dx, SIZE* size)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
    CShownText shown = ShowBytes(text, (size_t)count);
    std::vector<int> adv = DcCharAdvances(*dc, shown);
    // Device advances are summed first and the running total converted each step, so rounding
    // errors don't build up across characters.
    long long run = 0;
    int fitBytes = 0;
    bool fits = true;
    for (size_t i = 0; i < adv.size(); i++) {
        run += adv[i];
        int logical = ToLogicalX(dc->st, run);
        // Fitting is tested only when fit is wanted, and it stops at the first overflow. Example
        // in MM_TEXT: advances 7 and 7 with maxExtent 10 fit only the first character's bytes.
        if (fits && fit && logical > maxExtent) fits = false;
        if (fits) fitBytes = shown.byteStart[i + 1];
        if (dx)
            for (int b = shown.byteStart[i]; b < shown.byteStart[i + 1]; b++) dx[b] = logical;
    }
    if (fit) *fit = fitBytes;
    if (size) *size = SIZE{ToLogicalX(dc->st, run), ToLogicalY(dc->st, DcFontMetrics(*dc).height)};
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* size)
{
    return GetTextExtentExPoint(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, int* widths)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    // At most 0x10001 code points are measured. widths must hold last - first + 1 entries.
    if (!dc || !widths || last < first || last - first > 0x10000) return FALSE;
    for (UINT c = first; c <= last; c++) {
        CShownText one;
        // Each code point is measured alone, so no pair spacing enters its width.
        one.codePoints.push_back(c);
        AppendUtf8(one.utf8, c);
        one.byteStart = {0, 1};
        std::vector<int> adv = DcCharAdvances(*dc, one);
        widths[c - first] = ToLogicalX(dc->st, adv[0]);
    }
    return TRUE;
}

namespace {

BOOL TextAt(HDC hdc, int x, int y, UINT options, const RECT* rect, const CShownText& shown, const int* lpDx,
            const char* name)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    if (!dc) return FALSE;
    CDcState& st = dc->st;
    // With TA_UPDATECP the current position is used and x, y are ignored.
    POINT ref = (st.textAlign & TA_UPDATECP) ? st.cur : POINT{x, y};
    POINT dref = MapToDevice(st, ref.x, ref.y);
    std::vector<int> dx;
    if (lpDx) {
        // Per byte in logical units; a shown character advances by its bytes' sum.
        for (size_t i = 0; i + 1 < shown.byteStart.size(); i++) {
            long long s = 0;
            for (int b = shown.byteStart[i]; b < shown.byteStart[i + 1]; b++) s += lpDx[b];
            dx.push_back(ScaleX(st, s));
        }
    }
    // Every path uses device units: explicit spacing is scaled above, and measured advances
    // already are.
    std::vector<int> adv = lpDx ? dx : DcCharAdvances(*dc, shown);
    long long width = 0;
    for (int a : adv) width += a;
    RECT devRect{0, 0, 0, 0};
    if (rect) devRect = MapRect(st, *rect);
    // The logged line holds the name, the device reference, O and C flags with the device
    // rectangle when either option is set, then alignment, width and the quoted text.
    if (Logging(*dc)) {
        std::string line = std::string(name) + " " + std::to_string(dref.x) + "," + std::to_string(dref.y);
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            line += std::string(" ") + ((options & ETO_OPAQUE) ? "O" : "") + ((options & ETO_CLIPPED) ? "C" : "");
            line += " " + RectText(devRect);
        }
        char align[16];
        snprintf(align, sizeof align, " ta=%u", st.textAlign);
        Record(*dc, line + align + " w=" + std::to_string(width) + " " + Quoted(shown.utf8));
    }
    if (DrawsPixels(*dc)) {
        if ((options & ETO_OPAQUE) && rect) {
            // The rectangle takes the background colour whatever the mode.
            CSource bk = SolidSource(ToPixel(st.bk));
            if (IsRaster(*dc)) {
                CRaster r;
                if (AcquireRaster(*dc, r)) FillDeviceRect(*dc, r, devRect, bk, R2_COPYPEN);
            } else if (IsVector(*dc)) {
                cairo_save(dc->cr);
                ClipVector(*dc);
                SetVectorSource(*dc, bk);
                cairo_rectangle(dc->cr, devRect.left, devRect.top, devRect.right - devRect.left, devRect.bottom - devRect.top);
                cairo_fill(dc->cr);
                cairo_restore(dc->cr);
            }
        }
        // The cell box in bkMode OPAQUE is skipped when ETO_OPAQUE already filled the rectangle.
        bool box = st.bkMode == OPAQUE && !(options & ETO_OPAQUE);
        // Passing adv as known spares DrawRun a second measurement.
        DrawRun(*dc, dref, shown, lpDx ? &dx : nullptr, box, (options & ETO_CLIPPED) && rect ? &devRect : nullptr, &adv);
    }
    if (st.textAlign & TA_UPDATECP) {
        double theta = DcLogFont(*dc).lfEscapement / 10.0 * M_PI / 180.0;
        // The end point lies one text width from the device reference along the escapement: width
        // 50 at escapement 900 gives (dref.x, dref.y - 50).
        POINT end{(LONG)std::lround(dref.x + width * std::cos(theta)), (LONG)std::lround(dref.y - width * std::sin(theta))};
        // Only left-aligned text moves the current position; centred or right-aligned text leaves
        // it where it was.
        if ((st.textAlign & 6) == TA_LEFT) st.cur = MapToLogical(st, end.x, end.y);
    }
    return TRUE;
}

}   // namespace

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx)
{
    if (count > 0 && !text) return FALSE;
    // count is unsigned here, so only the missing-text case needs rejecting.
    return TextAt(hdc, x, y, options, rect, ShowBytes(text, count), dx, "ExtTextOut");
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count)
{
    if (count < 0 || (count > 0 && !text)) return FALSE;
    return TextAt(hdc, x, y, 0, nullptr, ShowBytes(text, (size_t)count), nullptr, "TextOut");
}

BOOL TextOutChar(HDC hdc, int x, int y, UINT codePoint)
{
    // Values above 0x10FFFF and surrogate halves are not code points and are refused.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return FALSE;
    CShownText one;
    one.codePoints.push_back(codePoint);
    AppendUtf8(one.utf8, codePoint);
    // The character counts as a single byte for per-byte spacing.
    one.byteStart = {0, 1};
    return TextAt(hdc, x, y, 0, nullptr, one, nullptr, "TextOut");
}

// --- tabbed text ------------------------------------------------------------------

namespace {

// Stops are offsets from origin. With no stops, the default interval repeats. With one stop, its
// value, at least 1, is the interval. With several, the first stop past rel wins, then multiples
// of the last. Example with default 64: rel 30 goes to origin + 64, and rel 64 goes to origin +
// 128.
int NextTab(int x, int tabCount, const int* tabs, int origin, int defaultTab)
{
    int rel = x - origin;
    if (tabCount <= 0 || !tabs) return origin + (rel / defaultTab + 1) * defaultTab;
    if (tabCount == 1) {
        int t = std::max(1, tabs[0]);
        return origin + (rel / t + 1) * t;
    }
    for (int i = 0; i < tabCount; i++)
        if (tabs[i] > rel) return origin + tabs[i];
    int last = std::max(1, tabs[tabCount - 1]);
    return origin + (rel / last + 1) * last;
}

LONG Tabbed(HDC hdc, int x, int y, const char* text, int count, int tabCount, const int* tabs, int origin, bool draw)
{
    if (count < 0 || (count > 0 && !text)) return 0;
    TEXTMETRIC tm;
    if (!GetTextMetrics(hdc, &tm)) return 0;
    // The default tab is eight average character widths in logical units, and never less than 1.
    int defaultTab = std::max(1, 8 * (int)tm.tmAveCharWidth);
    int pos = x;
    int start = 0;
    // The pass at i == count flushes the text after the last tab. Each segment is measured and
    // drawn at pos, then pos jumps to the next stop.
    for (int i = 0; i <= count; i++) {
        if (i < count && text[i] != '\t') continue;
        SIZE sz{0, 0};
        GetTextExtentPoint32(hdc, text + start, i - start, &sz);
        if (draw && i > start) TextOut(hdc, pos, y, text + start, i - start);
        pos += sz.cx;
        if (i < count) pos = NextTab(pos, tabCount, tabs, origin, defaultTab);
        start = i + 1;
    }
    // The width and height are truncated to 16 bits each: width in the low word, height in the
    // high.
    return MAKELONG((WORD)(pos - x), (WORD)tm.tmHeight);
}

}   // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, const char* text, int count, int tabCount, const int* tabs, int origin)
{
    return Tabbed(hdc, x, y, text, count, tabCount, tabs, origin, true);
}

DWORD GetTabbedTextExtent(HDC hdc, const char* text, int count, int tabCount, const int* tabs)
{
    // Measures from x and origin 0 without drawing.
    return (DWORD)Tabbed(hdc, 0, 0, text, count, tabCount, tabs, 0, false);
}

int EnumFontFamilies(HDC hdc, const char* family, FONTFAMPROC proc, LPARAM lParam)
{
    // Returns 1 when no family matches. Otherwise it returns the callback's last result, and a
    // zero stops the walk.
    if (!proc || !FindDc(hdc)) return 0;
    int last = 1;
    for (const std::string& f : FontFamilies()) {
        if (family && strcasecmp(family, f.c_str()) != 0) continue;
        LOGFONT lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        // lf starts zeroed, so copying at most LF_FACESIZE - 1 bytes leaves the face terminated.
        strncpy(lf.lfFaceName, f.c_str(), LF_FACESIZE - 1);
        TEXTMETRIC tm{};
        // Metrics come from a device height of -12, whatever the DC's mapping or dpi.
        CFontEntry* e = FontFor(lf, -12);
        tm.tmHeight = e->metrics.height;
        tm.tmAscent = e->metrics.ascent;
        tm.tmDescent = e->metrics.descent;
        tm.tmAveCharWidth = e->metrics.aveWidth;
        tm.tmWeight = FW_NORMAL;
        last = proc(&lf, &tm, 4 /* outline font */, lParam);
        if (!last) break;
    }
    return last;
}
