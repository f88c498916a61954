// PatBlt, BitBlt and StretchBlt: any ROP3 on raster targets, bit (4P + 2S + D)
// of rop >> 16; monochrome sources map 1 bits to the background colour and
// 0 bits to the text colour; HALFTONE stretches average the source box.
#include "platform/gdi/gdi_internal.h"
#include <cmath>

namespace {

// Bit i of the ROP byte (rop >> 16) is the result for index 4P + 2S + D, so XOR with the byte
// shifted by two compares each S=0 result with its S=1 result; the mask 0x33 keeps the S=0
// indices. For example, SRCCOPY's byte 0xCC gives 0xCC ^ 0x33 = 0xFF, and 0xFF & 0x33 is nonzero,
// so it needs a source; PATCOPY's byte 0xF0 gives (0xF0 ^ 0x3C) & 0x33 = 0, so it does not.
bool UsesSource(DWORD rop) { return ((((rop >> 16) ^ (rop >> 18)) & 0x33) != 0); }
// Same test with P: shifting by four more pairs each P=0 result with its P=1 result, and 0x0F
// keeps the P=0 indices. PATCOPY's byte 0xF0 gives (0xF0 ^ 0x0F) & 0x0F = 0x0F, so it reads the
// brush; SRCCOPY's byte 0xCC gives (0xCC ^ 0x0C) & 0x0F = 0, so it does not.
bool UsesPattern(DWORD rop) { return ((((rop >> 16) ^ (rop >> 20)) & 0x0F) != 0); }

// Returns null for any ROP outside this list, and RopText then falls back to hex.
const char* RopName(DWORD rop)
{
    switch (rop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCPAINT: return "SRCPAINT";
    case SRCAND: return "SRCAND";
    case SRCINVERT: return "SRCINVERT";
    case NOTSRCCOPY: return "NOTSRCCOPY";
    case PATCOPY: return "PATCOPY";
    case PATINVERT: return "PATINVERT";
    case DSTINVERT: return "DSTINVERT";
    case BLACKNESS: return "BLACKNESS";
    case WHITENESS: return "WHITENESS";
    default: return nullptr;
    }
}

std::string RopText(DWORD rop)
{
    if (const char* n = RopName(rop)) return n;
    char buf[16];
    // Eight hex digits cover the whole DWORD, including the low operation-code word.
    snprintf(buf, sizeof buf, "%08x", (unsigned)rop);
    return buf;
}

// The source pixels of a device rectangle, as the destination sees them.
struct SourceImage {
    // px is row-major, width * height entries, each a 24-bit colour with the top byte cleared.
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    bool mono = false;
};

// Fills out with the pixels of device rectangle r of src; pixels that fall outside the source's
// raster area stay 0.
bool ReadSource(CDc& src, RECT r, SourceImage& out)
{
    // A source larger than any bitmap could be is refused, not allocated.
    if ((long long)(r.right - r.left) * (r.bottom - r.top) > (1LL << 28)) return false;
    CRaster rs;
    if (!AcquireRaster(src, rs)) return false;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.mono = rs.mono;
    out.px.assign((size_t)out.width * out.height, 0);
    // Outside the source reads as black (nothing there): each row copies the
    // part that lies in the source's area.
    const int x0 = std::max(r.left, rs.area.left), x1 = std::min(r.right, rs.area.right);
    const int y0 = std::max(r.top, rs.area.top), y1 = std::min(r.bottom, rs.area.bottom);
    // With no horizontal overlap every pixel stays 0. With no vertical overlap the loop below
    // simply does not run.
    if (x0 >= x1) return true;
    for (int sy = y0; sy < y1; sy++) {
        // ox/oy offset device coordinates into the buffer, and stride counts pixels, not bytes.
        const uint32_t* from = rs.px + (size_t)(sy + rs.oy) * rs.stride + rs.ox + x0;
        uint32_t* to = &out.px[(size_t)(sy - r.top) * out.width + (x0 - r.left)];
        for (int k = 0; k < x1 - x0; k++) to[k] = from[k] & 0xFFFFFF;
    }
    return true;
}

// Picks the source colour for the destination pixel whose source box is (x0,y0)-(x1,y1). Outside
// HALFTONE, or when the box is no more than one pixel wide and tall, it takes the pixel under the
// box centre. For example, x 2..4 gives column 3.
uint32_t Sample(const SourceImage& s, int stretchMode, double x0, double y0, double x1, double y1)
{
    if (stretchMode != HALFTONE || (std::fabs(x1 - x0) <= 1 && std::fabs(y1 - y0) <= 1)) {
        int x = std::clamp((int)std::floor((x0 + x1) / 2), 0, s.width - 1);
        int y = std::clamp((int)std::floor((y0 + y1) / 2), 0, s.height - 1);
        return s.px[(size_t)y * s.width + x];
    }
    // Each clamp keeps at least one column and one row, so n is never 0. For example, x 0.5..2.5
    // gives columns 0 to 2.
    int ax = std::clamp((int)std::floor(std::min(x0, x1)), 0, s.width - 1);
    int bx = std::clamp((int)std::ceil(std::max(x0, x1)), ax + 1, s.width);
    int ay = std::clamp((int)std::floor(std::min(y0, y1)), 0, s.height - 1);
    int by = std::clamp((int)std::ceil(std::max(y0, y1)), ay + 1, s.height);
    unsigned long long sum[3] = {0, 0, 0}, n = 0;
    for (int y = ay; y < by; y++)
        for (int x = ax; x < bx; x++, n++) {
            uint32_t p = s.px[(size_t)y * s.width + x];
            sum[0] += p & 0xFF, sum[1] += (p >> 8) & 0xFF, sum[2] += (p >> 16) & 0xFF;
        }
    // Each channel is averaged with round-to-nearest: adding n/2 before dividing makes 3 pixels
    // summing to 4 give 2, not 1.
    return (uint32_t)((sum[0] + n / 2) / n) | (uint32_t)((sum[1] + n / 2) / n) << 8 | (uint32_t)((sum[2] + n / 2) / n) << 16;
}

// A plain copy out of a memory bitmap into another image, as windows show
// their buffered paints: rows straight from the bitmap, with no copy of the
// whole source first (a window-sized copy is a megabyte or more of fresh
// pages). False when it does not apply (the same pixels on both sides, a
// monochrome side).
bool CopyFromBitmap(CDc& dc, CDc& src, const RECT& d, const RECT& s)
{
    CRaster rs;
    // The caller has already checked that d and s are the same size, so sy and sx below map one to
    // one.
    if (!AcquireRaster(src, rs) || rs.mono) return false;
    CRaster r;
    if (!AcquireRaster(dc, r)) return false;
    // A target sharing the source's pixels is refused, because the row-by-row loop would read
    // pixels it has already written.
    if (r.mono || r.px == rs.px) return false;
    for (int yy = std::max(d.top, r.area.top); yy < std::min(d.bottom, r.area.bottom); yy++) {
        uint32_t* dest = r.px + (size_t)(yy + r.oy) * r.stride + r.ox;
        const int sy = s.top + (yy - d.top);
        // Outside the source reads as black (nothing there).
        const bool inRow = sy >= rs.area.top && sy < rs.area.bottom;
        const uint32_t* row = inRow ? rs.px + (size_t)(sy + rs.oy) * rs.stride + rs.ox : nullptr;
        const int dx = s.left - d.left;
        // Only the spans ForEachSpan yields for this row are written, and dest keeps its top byte.
        ForEachSpan(dc, r, yy, d.left, d.right, [&](int x0, int x1) {
            for (int xx = x0; xx < x1; xx++) {
                const int sx = xx + dx;
                const uint32_t p = row && sx >= rs.area.left && sx < rs.area.right ? row[sx] & 0xFFFFFF : 0;
                dest[xx] = (dest[xx] & 0xFF000000u) | p;
            }
        });
    }
    TouchDevice(dc, d);
    return true;
}

// Shared body of PatBlt, BitBlt and StretchBlt. It maps both rectangles to device space and logs
// for recording DCs. It then tries the direct bitmap copy, reads the source once, and draws
// through cairo on vector pages or pixel by pixel with ApplyRop3 on rasters.
BOOL Blit(HDC hdest, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop, bool stretch)
{
    std::shared_ptr<CDc> dc = FindDc(hdest);
    if (!dc) return FALSE;
    bool useSrc = UsesSource(rop);
    // ROPs that ignore the source never look up hsrc, so PatBlt may pass null.
    std::shared_ptr<CDc> src = useSrc ? FindDc(hsrc) : nullptr;
    if (useSrc && !src) return FALSE;
    // Adds in 64 bits and clamps to the int32 range, so a huge width or height cannot overflow the
    // far edge.
    auto end = [](int v, int d) { return (LONG)std::clamp<long long>((long long)v + d, INT32_MIN, INT32_MAX); };
    POINT a = MapToDevice(dc->st, x, y), b = MapToDevice(dc->st, end(x, w), end(y, h));
    // d is normalised to left < right and top < bottom, and a negative mapped extent is kept as a
    // flip instead.
    RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    bool flipX = b.x < a.x, flipY = b.y < a.y;
    RECT s{0, 0, 0, 0};
    if (src) {
        // The source extent is the source's own logical size; unequal device sizes stretch.
        POINT sa = MapToDevice(src->st, sx, sy), sb = MapToDevice(src->st, end(sx, sw), end(sy, sh));
        // A mirrored source toggles the flip, so mirroring both source and destination cancels
        // out.
        if (sb.x < sa.x) flipX = !flipX;
        if (sb.y < sa.y) flipY = !flipY;
        s = RECT{std::min(sa.x, sb.x), std::min(sa.y, sb.y), std::max(sa.x, sb.x), std::max(sa.y, sb.y)};
    }
    if (dc->dcKind == DcKind::Recording || dc->logsToo) {
        std::string line = std::string(stretch ? "StretchBlt " : useSrc ? "BitBlt " : "PatBlt ") + RectText(d);
        if (useSrc) line += " from " + RectText(s);
        Record(*dc, line + " " + RopText(rop));
        // Recording DCs only log. DCs with logsToo log and then draw as usual.
        if (dc->dcKind == DcKind::Recording) return TRUE;
    }
    if (d.left >= d.right || d.top >= d.bottom) return TRUE;
    // A window whose image nobody keeps: no copy of the source to make.
    if (dc->dcKind == DcKind::Surface && dc->surface && !dc->surface->kept) return TRUE;
    // The direct copy needs equal sizes, no flip, SRCCOPY and a memory source. If CopyFromBitmap
    // declines, the general path below handles it.
    if (rop == SRCCOPY && src && src->dcKind == DcKind::Memory && IsRaster(*dc) && !flipX && !flipY &&
        s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top && CopyFromBitmap(*dc, *src, d, s))
        return TRUE;
    SourceImage img;
    // Reached only when the ROP needs a source, so an empty source rectangle or a failed read
    // returns FALSE.
    if (useSrc && (s.left >= s.right || s.top >= s.bottom || !ReadSource(*src, s, img))) return useSrc ? FALSE : TRUE;
    // A colour source drawn onto a monochrome target turns pixels equal to this background white
    // and all others black.
    uint32_t srcBk = src ? ToPixel(src->st.bk) : 0;
    CSource pat = UsesPattern(rop) ? BrushSource(*dc, dc->st.brush) : SolidSource(0);
    if (IsVector(*dc)) {
        // Vector pages draw what a copy would show.
        cairo_t* cr = dc->cr;
        cairo_save(cr);
        ClipVector(*dc);
        if (useSrc) {
            cairo_surface_t* is = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
            uint32_t* ip = (uint32_t*)cairo_image_surface_get_data(is);
            int istride = cairo_image_surface_get_stride(is) / 4;
            for (int yy = 0; yy < img.height; yy++)
                for (int xx = 0; xx < img.width; xx++) {
                    uint32_t p = img.px[(size_t)yy * img.width + xx];
                    // Monochrome source bits become the destination's background colour for 1 and
                    // its text colour for 0.
                    if (img.mono) p = p ? ToPixel(dc->st.bk) : ToPixel(dc->st.text);
                    ip[yy * istride + xx] = p;
                }
            cairo_surface_mark_dirty(is);
            // Moves the origin to the flipped corner and scales by the size ratio, negated on
            // flipped axes. For example, 50 source pixels into 100 destination pixels scales by 2.
            cairo_translate(cr, flipX ? d.right : d.left, flipY ? d.bottom : d.top);
            cairo_scale(cr, (flipX ? -1.0 : 1.0) * (d.right - d.left) / img.width,
                        (flipY ? -1.0 : 1.0) * (d.bottom - d.top) / img.height);
            cairo_set_source_surface(cr, is, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr),
                                     dc->st.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_surface_destroy(is);
        } else {
            // BLACKNESS and WHITENESS fill with a fixed colour instead of the brush.
            if (rop == BLACKNESS || rop == WHITENESS)
                SetVectorSource(*dc, SolidSource(rop == WHITENESS ? 0xFFFFFF : 0));
            else
                SetVectorSource(*dc, pat);
            // DSTINVERT draws nothing on vector pages.
            if (rop != DSTINVERT && pat.kind != 3) {
                cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
        return TRUE;
    }
    CRaster r;
    if (!AcquireRaster(*dc, r)) return FALSE;
    int dw = d.right - d.left, dh = d.bottom - d.top;
    uint32_t text = ToPixel(dc->st.text), bk = ToPixel(dc->st.bk);
    RECT touched = d;
    // Equal-size unflipped colour copy: destination rows are taken straight from img, without
    // per-pixel ROP work.
    if (rop == SRCCOPY && img.width == dw && img.height == dh && !flipX && !flipY && !img.mono && !r.mono) {
        // A plain copy, as windows show their buffered paints: the source's
        // rows through the clip's spans.
        for (int yy = std::max(d.top, r.area.top); yy < std::min(d.bottom, r.area.bottom); yy++) {
            uint32_t* dest = r.px + (size_t)(yy + r.oy) * r.stride + r.ox;
            const uint32_t* row = &img.px[(size_t)(yy - d.top) * img.width];
            ForEachSpan(*dc, r, yy, d.left, d.right, [&](int x0, int x1) {
                for (int xx = x0; xx < x1; xx++) dest[xx] = (dest[xx] & 0xFF000000u) | row[xx - d.left];
            });
        }
        TouchDevice(*dc, touched);
        return TRUE;
    }
    for (int yy = std::max(d.top, r.area.top); yy < std::min(d.bottom, r.area.bottom); yy++) {
        uint32_t* dest = r.px + (size_t)(yy + r.oy) * r.stride + r.ox;
        ForEachSpan(*dc, r, yy, d.left, d.right, [&](int x0, int x1) {
            for (int xx = x0; xx < x1; xx++) {
                uint32_t p = 0, sp = 0;
                // A pattern that yields no colour at this pixel leaves the destination pixel
                // untouched.
                if (UsesPattern(rop) && !pat.At(xx, yy, &p)) continue;
                if (useSrc) {
                    // Flipped axes index from the far edge. For example, with d.left=10 and
                    // d.right=20, flipped xx=10 reads column 9.
                    int ix = flipX ? d.right - 1 - xx : xx - d.left, iy = flipY ? d.bottom - 1 - yy : yy - d.top;
                    if (img.width == dw && img.height == dh)
                        sp = img.px[(size_t)iy * img.width + ix];
                    else {
                        // Destination pixel ix covers source x from ix*fx to (ix+1)*fx. For
                        // example, 50 source columns into 100 gives fx=0.5, and ix=7 covers
                        // 3.5..4.0.
                        double fx = (double)img.width / dw, fy = (double)img.height / dh;
                        sp = Sample(img, dc->st.stretchMode, ix * fx, iy * fy, (ix + 1) * fx, (iy + 1) * fy);
                    }
                    if (img.mono && !r.mono)
                        sp = sp ? bk : text;
                    else if (!img.mono && r.mono)
                        sp = sp == srcBk ? 0xFFFFFF : 0;
                }
                if (r.mono) p = Mono(p);
                // ApplyRop3 combines pattern, source and destination, and the destination's top
                // byte is preserved.
                dest[xx] = (dest[xx] & 0xFF000000u) | ApplyRop3(rop, p, sp, dest[xx]);
            }
        });
    }
    TouchDevice(*dc, touched);
    return TRUE;
}

}   // namespace

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    // ROPs that read a source are refused, since there is none.
    if (UsesSource(rop)) return FALSE;
    return Blit(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, false);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop)
{
    // The source extent equals the destination's in logical units, so it stretches only when the
    // two DCs map those units to different device sizes.
    return Blit(dest, x, y, width, height, src, sx, sy, width, height, rop, false);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    return Blit(dest, x, y, width, height, src, sx, sy, sw, sh, rop, true);
}
