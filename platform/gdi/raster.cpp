// Exact pixel combination on raster targets: ROP2 and ROP3 as bitwise rules,
// brush sources (solid, hatch, pattern) aligned to the brush origin, masks
// rasterised without antialiasing, and the clip as pixel spans.
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/sys_colors.h"

// Each set bit of (code - 1) adds one pen/destination case to the result, bitwise over all 24
// colour bits: bit 0 neither set, bit 1 destination only, bit 2 pen only, bit 3 both. R2_COPYPEN
// (13) gives 12, bits 2 and 3, so the result is the pen. R2_NOP (11) gives 10, bits 1 and 3, so
// the result is the destination. The top byte is masked off, and callers put the destination's
// back.
uint32_t ApplyRop2(int code, uint32_t p, uint32_t d)
{
    // Bit (2 * pen + dest) of (code - 1) gives each result bit.
    unsigned m = (unsigned)(code - 1) & 15;
    uint32_t r = 0;
    if (m & 1) r |= ~p & ~d;
    if (m & 2) r |= ~p & d;
    if (m & 4) r |= p & ~d;
    if (m & 8) r |= p & d;
    return r & 0xFFFFFF;
}

// Bit i of the operation's third byte selects the case where pattern, source and destination equal
// bits 2, 1 and 0 of i, and the selected terms are ORed. A code byte of 0xF0 selects i = 4..7,
// which all take p, so the result is the pattern.
uint32_t ApplyRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d)
{
    unsigned code = (rop >> 16) & 0xFF;
    uint32_t r = 0;
    for (int i = 0; i < 8; i++) {
        if (!(code & (1u << i))) continue;
        uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

// A printer, preview or metafile DC counts as vector only with a cairo context, so without one it
// is neither raster nor vector.
bool IsRaster(const CDc& dc) { return dc.dcKind == DcKind::Surface || dc.dcKind == DcKind::Memory; }
bool IsVector(const CDc& dc)
{
    return (dc.dcKind == DcKind::Printer || dc.dcKind == DcKind::Preview || dc.dcKind == DcKind::Metafile) && dc.cr;
}

// Fills r with the buffer, the row stride in pixels, the offset from DC to buffer and the drawable
// area in DC coordinates. False means nothing may be drawn. For a surface, r.lock holds the
// surface mutex for as long as r lives. Example: offset x -10, surface width 100 and DC width 200
// give an area from 10 to 110, which is buffer columns 0..99.
bool AcquireRaster(CDc& dc, CRaster& r)
{
    if (dc.dcKind == DcKind::Surface) {
        if (!dc.surface || (dc.tagAlive && !dc.tagAlive(dc.tag))) return false;
        r.lock = std::unique_lock<std::mutex>(dc.surface->lock);
        CSurface& s = *dc.surface;
        // Checked after locking, so a surface that is dead or not kept yields no raster.
        if (!s.alive || !s.kept) return false;
        r.px = s.Pixels().data();
        r.stride = s.width;
        r.ox = dc.offset.x;
        r.oy = dc.offset.y;
        r.area = RECT{std::max(0, -r.ox), std::max(0, -r.oy), std::min((int)dc.size.cx, s.width - r.ox),
                      std::min((int)dc.size.cy, s.height - r.oy)};
        return r.area.left < r.area.right && r.area.top < r.area.bottom;
    }
    // A memory DC draws into its selected bitmap without a lock, and the area is the whole bitmap.
    // At 1 bpp every write goes through Mono.
    if (dc.dcKind == DcKind::Memory && dc.st.bitmap) {
        CBitmapData& d = *dc.st.bitmap->data;
        r.px = d.pixels.data();
        r.stride = d.width;
        r.area = RECT{0, 0, d.width, d.height};
        r.mono = d.bpp == 1;
        return true;
    }
    return false;
}

// Unions a DC-coordinate rectangle, shifted into surface coordinates, into the DC's dirty
// rectangle. Only surface DCs track this, and empty input changes nothing. An empty dirty
// rectangle is replaced rather than unioned, so its stale corners cannot stretch the result.
void TouchDevice(CDc& dc, const RECT& d)
{
    if (dc.dcKind != DcKind::Surface || d.left >= d.right || d.top >= d.bottom) return;
    RECT s{d.left + dc.offset.x, d.top + dc.offset.y, d.right + dc.offset.x, d.bottom + dc.offset.y};
    if (dc.dirty.left >= dc.dirty.right || dc.dirty.top >= dc.dirty.bottom) {
        dc.dirty = s;
        return;
    }
    dc.dirty.left = std::min(dc.dirty.left, s.left);
    dc.dirty.top = std::min(dc.dirty.top, s.top);
    dc.dirty.right = std::max(dc.dirty.right, s.right);
    dc.dirty.bottom = std::max(dc.dirty.bottom, s.bottom);
}

// Tests one cell of an 8 by 8 hatch tile, with px and py in 0..7. Unknown styles draw nothing.
bool HatchBit(int hatch, int px, int py)
{
    switch (hatch) {
    case HS_HORIZONTAL: return py == 0;
    case HS_VERTICAL: return px == 0;
    case HS_FDIAGONAL: return px == py;
    case HS_BDIAGONAL: return px + py == 7;
    case HS_CROSS: return px == 0 || py == 0;
    case HS_DIAGCROSS: return px == py || px + py == 7;
    default: return false;
    }
}

// Gives a remainder in 0..m-1 even for negative v, with m positive. For example, Mod(-3, 8) is 5,
// so tiles stay aligned left of and above the origin.
static int Mod(int v, int m) { return ((v % m) + m) % m; }

// Gives the source pixel at DC point (x, y); false leaves the destination unchanged. Kind 0 is
// solid, 1 hatch and 2 pattern. Any other kind, including the null brush, never paints.
bool CSource::At(int x, int y, uint32_t* out) const
{
    switch (kind) {
    case 0: *out = color; return true;
    case 1:
        // Tile cells are counted from the brush origin: with org.x at 3, x = 1 falls in column
        // Mod(-2, 8) = 6.
        if (HatchBit(hatch, Mod(x - org.x, 8), Mod(y - org.y, 8))) {
            *out = color;
            return true;
        }
        if (!opaque) return false;
        *out = bk;
        return true;
    case 2: {
        // A missing or empty pattern paints nothing, which also keeps Mod from dividing by zero.
        if (!pattern || pattern->width <= 0 || pattern->height <= 0) return false;
        uint32_t p = pattern->pixels[(size_t)Mod(y - org.y, pattern->height) * pattern->width +
                                     Mod(x - org.x, pattern->width)];
        if (pattern->bpp == 1) p = (p & 0xFFFFFF) ? bk : text;   // 1 bits: background, 0 bits: text
        *out = p & 0xFFFFFF;
        return true;
    }
    default: return false;
    }
}

COLORREF BrushColor(const CDc& dc, const CBrush& b)
{
    // A system-colour brush wins over a DC brush, which wins over the brush's own colour. The
    // colour is read again on each call.
    if (b.sysColor >= 0) return GetSysColor(b.sysColor);
    if (b.dcBrush) return dc.st.dcBrush;
    return b.color;
}

COLORREF PenColor(const CDc& dc, const CPen& p) { return p.dcPen ? dc.st.dcPen : p.color; }

CSource SolidSource(uint32_t pixel)
{
    CSource s;
    s.color = pixel;
    return s;
}

// Reads the DC's colours, background mode and brush origin now, so later DC changes don't affect
// the returned source. A missing or null brush gives kind 3, which the drawing routines here skip.
// Styles other than hatched and pattern keep the solid kind.
CSource BrushSource(const CDc& dc, const std::shared_ptr<CBrush>& b)
{
    CSource s;
    if (!b || b->style == BS_NULL) {
        s.kind = 3;
        return s;
    }
    s.color = ToPixel(BrushColor(dc, *b));
    s.bk = ToPixel(dc.st.bk);
    s.text = ToPixel(dc.st.text);
    s.opaque = dc.st.bkMode == OPAQUE;
    s.org = dc.st.brushOrg;
    if (b->style == BS_HATCHED) {
        s.kind = 1;
        s.hatch = b->hatch;
    } else if (b->style == BS_PATTERN) {
        s.kind = 2;
        s.pattern = b->pattern;
    }
    return s;
}

namespace {

// A 1-bpp target reduces the pen with Mono first, so both operands are mono values. The
// destination's top byte survives.
inline void Combine(uint32_t& d, uint32_t p, int rop2, bool mono)
{
    if (mono) p = Mono(p);
    d = (d & 0xFF000000u) | ApplyRop2(rop2, p, d);
}

// Mixes p over d per channel with coverage a, rounding to nearest: p 255, d 0 and a 128 give
// (32640 + 127) / 255 = 128. A mono target cannot hold a mix, so it takes p at coverage 128 or
// more and is left alone below that.
inline void Blend(uint32_t& d, uint32_t p, unsigned a, bool mono)
{
    if (mono) {
        if (a >= 128) d = (d & 0xFF000000u) | Mono(p);
        return;
    }
    uint32_t out = d & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        unsigned pc = (p >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
        out |= ((pc * a + dc * (255 - a) + 127) / 255) << sh;
    }
    d = out;
}

}   // namespace

// Draws src through an 8-bit mask whose first byte lies at DC point (mx, my), writing only the
// points ForEachSpan yields. With blend, coverage 255 applies rop2 and partial coverage is mixed
// without it. Without blend, a mask value of 128 or more applies rop2 fully and smaller values
// skip the pixel.
void ApplyMask(CDc& dc, CRaster& r, const uint8_t* mask, int stride, int mx, int my, int mw, int mh,
               const CSource& src, int rop2, bool blend)
{
    if (src.kind == 3 || rop2 == R2_NOP) return;
    // This box starts inverted, so if nothing is painted it stays empty and TouchDevice ignores
    // it.
    RECT touched{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = my; y < my + mh; y++) {
        const uint8_t* row = mask + (size_t)(y - my) * stride;
        uint32_t* dest = r.px + (size_t)(y + r.oy) * r.stride + r.ox;
        ForEachSpan(dc, r, y, mx, mx + mw, [&](int x0, int x1) {
            for (int x = x0; x < x1; x++) {
                unsigned a = row[x - mx];
                if (blend ? a == 0 : a < 128) continue;
                uint32_t p;
                if (!src.At(x, y, &p)) continue;
                if (blend && a < 255)
                    Blend(dest[x], p, a, r.mono);
                else
                    Combine(dest[x], p, rop2, r.mono);
                touched.left = std::min(touched.left, (LONG)x);
                touched.right = std::max(touched.right, (LONG)x + 1);
                touched.top = std::min(touched.top, (LONG)y);
                touched.bottom = std::max(touched.bottom, (LONG)y + 1);
            }
        });
    }
    TouchDevice(dc, touched);
}

// The rectangle is clamped to the area first. It is then marked dirty whole, even where the clip
// region skipped pixels.
void FillDeviceRect(CDc& dc, CRaster& r, RECT rc, const CSource& src, int rop2)
{
    if (src.kind == 3 || rop2 == R2_NOP) return;
    rc.left = std::max(rc.left, r.area.left);
    rc.top = std::max(rc.top, r.area.top);
    rc.right = std::min(rc.right, r.area.right);
    rc.bottom = std::min(rc.bottom, r.area.bottom);
    if (rc.left >= rc.right || rc.top >= rc.bottom) return;
    // A solid copy is a plain store: windows fill their backgrounds this way
    // on every paint.
    const bool store = src.kind == 0 && rop2 == R2_COPYPEN;
    // The mono conversion is done once here, keeping the store loop free of per-pixel work.
    const uint32_t solid = (r.mono ? Mono(src.color) : src.color) & 0xFFFFFF;
    for (int y = rc.top; y < rc.bottom; y++) {
        uint32_t* dest = r.px + (size_t)(y + r.oy) * r.stride + r.ox;
        ForEachSpan(dc, r, y, rc.left, rc.right, [&](int x0, int x1) {
            if (store) {
                for (int x = x0; x < x1; x++) dest[x] = (dest[x] & 0xFF000000u) | solid;
                return;
            }
            for (int x = x0; x < x1; x++) {
                uint32_t p;
                if (src.At(x, y, &p)) Combine(dest[x], p, rop2, r.mono);
            }
        });
    }
    TouchDevice(dc, rc);
}

// Tests the area and the clip region directly instead of using ForEachSpan, and leaves the dirty
// rectangle alone.
void PlotPixel(CDc& dc, CRaster& r, int x, int y, uint32_t color, int rop2)
{
    if (x < r.area.left || x >= r.area.right || y < r.area.top || y >= r.area.bottom) return;
    if (dc.st.clip && !dc.st.clip->Contains(x, y)) return;
    Combine(r.px[(size_t)(y + r.oy) * r.stride + r.ox + x], color, rop2, r.mono);
}

void PlotRow(CDc& dc, CRaster& r, int y, int x0, int x1, uint32_t color, int rop2)
{
    ForEachSpan(dc, r, y, x0, x1, [&](int a, int e) {
        uint32_t* row = r.px + (size_t)(y + r.oy) * r.stride + r.ox;
        for (int x = a; x < e; ++x) Combine(row[x], color, rop2, r.mono);
    });
}

// Builds the cairo clip from one rectangle per edge pair in each band's xs, ignoring a trailing
// odd edge. cairo_reset_clip drops any earlier clip, so callers wrap this call in cairo_save and
// cairo_restore. Without a region the context stays unclipped.
void ClipVector(CDc& dc)
{
    cairo_reset_clip(dc.cr);
    if (!dc.st.clip) return;
    cairo_new_path(dc.cr);
    for (const CRegion::Band& b : dc.st.clip->Bands())
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
            cairo_rectangle(dc.cr, b.xs[i], b.top, b.xs[i + 1] - b.xs[i], b.bottom - b.top);
    cairo_clip(dc.cr);
}

namespace {

void SetRgb(cairo_t* cr, uint32_t p)
{
    cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

}   // namespace

// A hatch or pattern is rendered once into a repeating tile, 8 by 8 or the pattern's size, sampled
// with nearest filtering. Points where At declines become fully transparent.
void SetVectorSource(CDc& dc, const CSource& src)
{
    if (src.kind == 0 || src.kind == 3) {
        SetRgb(dc.cr, src.color);
        return;
    }
    int w = 8, h = 8;
    if (src.kind == 2 && src.pattern) w = src.pattern->width, h = src.pattern->height;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    uint32_t* px = (uint32_t*)cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile) / 4;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p;
            CSource at = src;
            // The tile is drawn from origin zero. The pattern matrix then maps user point org to
            // tile pixel (0, 0), matching CSource::At on raster targets.
            at.org = POINT{0, 0};
            px[y * stride + x] = at.At(x, y, &p) ? 0xFF000000u | p : 0;
        }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -src.org.x, -src.org.y);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(dc.cr, pat);
    // The context keeps its own reference to the pattern, and the pattern to the tile, so both are
    // released here.
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(tile);
}
