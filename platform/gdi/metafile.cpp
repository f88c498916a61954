// Enhanced metafiles on cairo recording surfaces (one unit a pixel at 96 dpi):
// creation, playback into any DC, and export as SVG (with its description as
// the title) and PNG (at most 4096 pixels a side). Raster playback draws the
// cosmetic lines a pixel of the target wide (see CRecordedPart).
#include "platform/gdi/gdi_internal.h"
#include <cairo-svg.h>
#include <cairo-tee.h>
#include <cmath>
#include <cstring>

std::mutex& RecordingLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

namespace {

constexpr int kMaxPngSide = 4096;

std::shared_ptr<CMetafile> FindMetafile(HENHMETAFILE emf) { return FindObjectOf<CMetafile>(emf, GdiKind::Metafile); }

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length)
{
    ((std::string*)closure)->append((const char*)data, length);
    return CAIRO_STATUS_SUCCESS;
}

std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

bool WriteFile(const char* path, const std::string& data)
{
    if (!path) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

// Paints the `src` rectangle of a recording into the `area` of an image,
// scaled by (sx, sy) with its corner at (ox, oy). Cairo moves a recorded clip
// by the scale rounded to 1/256 when it replays a recording scaled: at a
// page's preview scale a clip lands pixels away from what it clips, which is
// lost, and one that lands outside the image ends the replay there, so that
// nothing drawn after it shows. A scale of whole 256ths moves nothing: the
// recording is replayed at the next such scale up and that image resampled to
// the one asked.
void PaintRecordingScaled(cairo_surface_t* image, cairo_surface_t* rec, const RECT& src, double ox, double oy,
                          double sx, double sy, const RECT& area)
{
    const double qx = std::ceil(sx * 256) / 256, qy = std::ceil(sy * 256) / 256;
    cairo_t* c = cairo_create(image);
    cairo_rectangle(c, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_clip(c);
    if (qx == sx && qy == sy) {
        cairo_translate(c, ox, oy);
        cairo_scale(c, sx, sy);
        cairo_set_source_surface(c, rec, -src.left, -src.top);
        cairo_paint(c);
        cairo_destroy(c);
        return;
    }
    // The area in the replay's pixels, a pixel more around for the resampling.
    const double rx = qx / sx, ry = qy / sy;
    const double left = std::floor((area.left - ox) * rx) - 1, top = std::floor((area.top - oy) * ry) - 1;
    const double right = std::ceil((area.right - ox) * rx) + 1, bottom = std::ceil((area.bottom - oy) * ry) + 1;
    cairo_surface_t* mid = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)(right - left), (int)(bottom - top));
    cairo_t* m = cairo_create(mid);
    cairo_translate(m, -left, -top);
    cairo_scale(m, qx, qy);
    cairo_set_source_surface(m, rec, -src.left, -src.top);
    cairo_paint(m);
    cairo_destroy(m);
    cairo_translate(c, ox, oy);
    cairo_scale(c, 1 / rx, 1 / ry);
    cairo_set_source_surface(c, mid, left, top);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_destroy(mid);
}

// Paints a recording's parts into an image as PaintRecordingScaled does, the
// cosmetic lines a pixel of the image wide: each piece of drawing over the
// part of the image its ink covers, then its lines.
void PaintParts(cairo_surface_t* image, const CRecording& rec, const RECT& src, double ox, double oy, double sx,
                double sy)
{
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    if (sx == 1 && sy == 1) {
        // At its own scale the whole recording's lines are a pixel wide already.
        PaintRecordingScaled(image, rec.surface, src, ox, oy, sx, sy, RECT{0, 0, w, h});
        return;
    }
    CRaster raster;
    raster.px = (uint32_t*)cairo_image_surface_get_data(image);
    raster.stride = cairo_image_surface_get_stride(image) / 4;
    raster.area = RECT{0, 0, w, h};
    CHairlinePlayer player(raster, src, ox, oy, sx, sy);
    auto at = [](double v, double o, double s, int from, int max) {
        return (LONG)std::clamp(o + (v - from) * s, -1.0, (double)max + 1);
    };
    for (const CRecordedPart& part : rec.parts) {
        if (part.drawing) {
            // Two pixels more around: antialiasing and the resampling.
            const cairo_rectangle_t& k = part.ink;
            RECT area{std::max((LONG)0, at(std::floor(k.x), ox, sx, src.left, w) - 2),
                      std::max((LONG)0, at(std::floor(k.y), oy, sy, src.top, h) - 2),
                      std::min((LONG)w, at(std::ceil(k.x + k.width), ox, sx, src.left, w) + 3),
                      std::min((LONG)h, at(std::ceil(k.y + k.height), oy, sy, src.top, h) + 3)};
            if (area.left < area.right && area.top < area.bottom)
                PaintRecordingScaled(image, part.drawing, src, ox, oy, sx, sy, area);
        }
        if (part.lines.empty()) continue;
        cairo_surface_flush(image);
        for (const CHairline& line : part.lines) player.Play(line);
        cairo_surface_mark_dirty(image);
    }
}

// A piece of a recording with the extents of the whole.
cairo_surface_t* NewPiece(cairo_surface_t* whole)
{
    cairo_rectangle_t ext;
    const bool bounded = cairo_recording_surface_get_extents(whole, &ext);
    return cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, bounded ? &ext : nullptr);
}

// Ends the DC's current piece as a part when it drew anything.
bool EndPiece(CDc& dc)
{
    cairo_rectangle_t ink;
    cairo_recording_surface_ink_extents(dc.piece, &ink.x, &ink.y, &ink.width, &ink.height);
    if (ink.width <= 0 || ink.height <= 0) return false;
    dc.parts.push_back(CRecordedPart{dc.piece, ink, {}});
    dc.piece = nullptr;
    return true;
}

}   // namespace

void StartRecording(CDc& dc, cairo_surface_t* recording)
{
    dc.vector = recording;
    dc.piece = NewPiece(recording);
    dc.tee = cairo_tee_surface_create(recording);
    cairo_tee_surface_add(dc.tee, dc.piece);
    dc.cr = cairo_create(dc.tee);
}

std::shared_ptr<CRecording> FinishRecording(CDc& dc)
{
    std::lock_guard<std::recursive_mutex> g(FontLock());
    cairo_destroy(dc.cr);
    dc.cr = nullptr;
    if (!EndPiece(dc)) cairo_surface_destroy(dc.piece);
    dc.piece = nullptr;
    cairo_surface_destroy(dc.tee);
    dc.tee = nullptr;
    auto rec = std::make_shared<CRecording>(dc.vector, std::move(dc.parts));
    dc.vector = nullptr;
    dc.parts.clear();
    return rec;
}

void DropRecording(CDc& dc)
{
    std::lock_guard<std::recursive_mutex> g(FontLock());
    if (dc.cr) cairo_destroy(dc.cr);
    dc.cr = nullptr;
    if (dc.tee) cairo_surface_destroy(dc.tee);
    dc.tee = nullptr;
    if (dc.piece) cairo_surface_destroy(dc.piece);
    dc.piece = nullptr;
    for (CRecordedPart& part : dc.parts)
        if (part.drawing) cairo_surface_destroy(part.drawing);
    dc.parts.clear();
}

void RecordHairline(CDc& dc, CHairline line, const std::function<void()>& stroke)
{
    // Lines in a row with nothing else drawn between them share a part.
    std::lock_guard<std::recursive_mutex> g(FontLock());   // the piece's ink replays its text
    cairo_tee_surface_remove(dc.tee, dc.piece);
    if (EndPiece(dc)) dc.piece = NewPiece(dc.vector);
    else if (dc.parts.empty()) dc.parts.emplace_back();
    dc.parts.back().lines.push_back(std::move(line));
    stroke();
    cairo_tee_surface_add(dc.tee, dc.piece);
}

HDC CreateEnhMetaFile(HDC ref, const char*, const RECT* bounds, const char* description)
{
    std::shared_ptr<CDc> refDc = ref ? FindDc(ref) : nullptr;
    if (ref && !refDc) return nullptr;
    auto dc = std::make_shared<CDc>();
    dc->dcKind = DcKind::Metafile;
    dc->dpi = 96;
    // Made on a recording DC it measures like one and keeps its log too, so
    // that playback onto a recording DC shows what was drawn.
    const bool logs = refDc && refDc->dcKind == DcKind::Recording && refDc->dpi == 96;
    if (description) dc->description = description;
    if (bounds) {
        // 0.01 mm -> pixels at 96 dpi.
        auto px = [](LONG v) { return (LONG)std::lround(v * 96.0 / 2540.0); };
        RECT b{px(std::min(bounds->left, bounds->right)), px(std::min(bounds->top, bounds->bottom)),
               px(std::max(bounds->left, bounds->right)), px(std::max(bounds->top, bounds->bottom))};
        dc->bounded = true;
        dc->boundsPx = b;
        cairo_rectangle_t ext{(double)b.left, (double)b.top, (double)(b.right - b.left), (double)(b.bottom - b.top)};
        StartRecording(*dc, cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &ext));
        dc->size = SIZE{b.right, b.bottom};
    } else {
        StartRecording(*dc, cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
        dc->size = SIZE{32767, 32767};
    }
    if (logs) {
        dc->logsToo = true;
        if (!bounds) dc->size = refDc->size;
    }
    return NewDc(dc);
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    if (!dc || dc->dcKind != DcKind::Metafile) return nullptr;
    auto mf = std::make_shared<CMetafile>();
    mf->rec = FinishRecording(*dc);
    mf->recording = mf->rec->surface;
    mf->description = dc->description;
    if (dc->logsToo) mf->log = dc->log;
    if (dc->bounded) {
        mf->bounds = dc->boundsPx;
    } else {
        double x, y, w, h;
        cairo_recording_surface_ink_extents(mf->recording, &x, &y, &w, &h);
        if (w > 0 && h > 0)
        {
            auto c = [](double v) { return (LONG)std::clamp(v, -1e9, 1e9); };
            mf->bounds = RECT{c(std::floor(x)), c(std::floor(y)), c(std::ceil(x + w)), c(std::ceil(y + h))};
        }
    }
    DeleteDC(hdc);
    return (HENHMETAFILE)InsertObject(mf);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE emf)
{
    if (!FindMetafile(emf)) return FALSE;
    RemoveObject(emf);
    return TRUE;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE emf, const char*)
{
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!m) return nullptr;
    auto copy = std::make_shared<CMetafile>();
    copy->rec = m->rec;
    copy->recording = m->recording;
    copy->bounds = m->bounds;
    copy->description = m->description;
    copy->log = m->log;
    return (HENHMETAFILE)InsertObject(copy);
}

UINT GetEnhMetaFileDescription(HENHMETAFILE emf, UINT size, char* buffer)
{
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!m) return 0;
    if (!buffer) return (UINT)m->description.size() + 1;
    if (size == 0) return 0;
    UINT n = std::min<UINT>(size - 1, (UINT)m->description.size());
    memcpy(buffer, m->description.data(), n);
    buffer[n] = 0;
    return n;
}

BOOL GetEnhMetaFileBounds(HENHMETAFILE emf, RECT* bounds)
{
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!m || !bounds) return FALSE;
    *bounds = m->bounds;
    return TRUE;
}

void PaintRecording(CDc& dc, const CRecording& rec, const RECT& src, const RECT& d)
{
    int sw = src.right - src.left, sh = src.bottom - src.top;
    int dw = d.right - d.left, dh = d.bottom - d.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    std::lock_guard<std::mutex> g(RecordingLock());
    std::lock_guard<std::recursive_mutex> fonts(FontLock());
    if (IsVector(dc)) {
        cairo_t* c = dc.cr;
        cairo_save(c);
        ClipVector(dc);
        cairo_translate(c, d.left, d.top);
        cairo_scale(c, (double)dw / sw, (double)dh / sh);
        cairo_set_source_surface(c, rec.surface, -src.left, -src.top);
        cairo_paint(c);
        cairo_restore(c);
        return;
    }
    if (!IsRaster(dc)) return;
    CRaster r;
    if (!AcquireRaster(dc, r)) return;
    RECT b{std::max(d.left, r.area.left), std::max(d.top, r.area.top), std::min(d.right, r.area.right),
           std::min(d.bottom, r.area.bottom)};
    if (b.left >= b.right || b.top >= b.bottom) return;
    int w = b.right - b.left, h = b.bottom - b.top;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    PaintParts(img, rec, src, d.left - b.left, d.top - b.top, (double)dw / sw, (double)dh / sh);
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int y = b.top; y < b.bottom; y++) {
        const uint32_t* row = (const uint32_t*)(data + (size_t)(y - b.top) * stride);
        uint32_t* dest = r.px + (size_t)(y + r.oy) * r.stride + r.ox;
        ForEachSpan(dc, r, y, b.left, b.right, [&](int x0, int x1) {
            for (int x = x0; x < x1; x++) {
                uint32_t p = row[x - b.left];
                unsigned a = p >> 24;
                if (a == 0) continue;
                uint32_t out = dest[x] & 0xFF000000u;
                for (int sh2 = 0; sh2 < 24; sh2 += 8) {
                    unsigned s = (p >> sh2) & 0xFF, dd = (dest[x] >> sh2) & 0xFF;
                    out |= std::min(255u, s + (dd * (255 - a) + 127) / 255) << sh2;   // premultiplied over
                }
                dest[x] = r.mono ? (out & 0xFF000000u) | Mono(out) : out;
            }
        });
    }
    cairo_surface_destroy(img);
    TouchDevice(dc, b);
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect)
{
    std::shared_ptr<CDc> dc = FindDc(hdc);
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!dc || !m || !rect) return FALSE;
    RECT d = MapRect(dc->st, *rect);
    if (dc->dcKind == DcKind::Recording) {
        // At its own place and size a logged metafile replays its lines.
        const RECT& b = m->bounds;
        if (!m->log.empty() && d.left == b.left && d.top == b.top && d.right == b.right && d.bottom == b.bottom)
            dc->log += m->log;
        else Record(*dc, "PlayEnhMetaFile " + RectText(d) + " \"" + m->description + "\"");
        return TRUE;
    }
    PaintRecording(*dc, *m->rec, m->bounds, d);
    return TRUE;
}

BOOL GetEnhMetaFileSvg(HENHMETAFILE emf, std::string* svg)
{
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!m || !svg) return FALSE;
    int w = std::max(1, (int)(m->bounds.right - m->bounds.left)), h = std::max(1, (int)(m->bounds.bottom - m->bounds.top));
    std::string out;
    std::lock_guard<std::mutex> g(RecordingLock());
    std::lock_guard<std::recursive_mutex> fonts(FontLock());
    unsigned refs = cairo_surface_get_reference_count(m->recording);
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(AppendToString, &out, w, h);
    cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
    cairo_t* c = cairo_create(s);
    cairo_set_source_surface(c, m->recording, -m->bounds.left, -m->bounds.top);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_finish(s);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    // The SVG back end keeps a reference to a recording source that nothing
    // ever drops; with the surface gone nobody holds it, so it is dropped here.
    for (unsigned now = cairo_surface_get_reference_count(m->recording); now > refs; now--)
        cairo_surface_destroy(m->recording);
    if (!ok) return FALSE;
    size_t open = out.find("<svg");
    size_t end = open == std::string::npos ? std::string::npos : out.find('>', open);
    if (end == std::string::npos) return FALSE;
    out.insert(end + 1, "\n<title>" + XmlEscape(m->description) + "</title>");
    *svg = std::move(out);
    return TRUE;
}

BOOL SaveEnhMetaFileSvg(HENHMETAFILE emf, const char* path)
{
    std::string svg;
    return GetEnhMetaFileSvg(emf, &svg) && WriteFile(path, svg);
}

BOOL GetEnhMetaFilePng(HENHMETAFILE emf, std::string* png)
{
    std::shared_ptr<CMetafile> m = FindMetafile(emf);
    if (!m || !png) return FALSE;
    double w = std::max(1L, (long)(m->bounds.right - m->bounds.left)), h = std::max(1L, (long)(m->bounds.bottom - m->bounds.top));
    // Large figures are scaled down: an unbounded PNG could take gigabytes.
    double scale = std::min(1.0, kMaxPngSide / std::max(w, h));
    int pw = std::clamp((int)std::lround(w * scale), 1, kMaxPngSide), ph = std::clamp((int)std::lround(h * scale), 1, kMaxPngSide);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    std::unique_lock<std::mutex> g(RecordingLock());
    std::unique_lock<std::recursive_mutex> fonts(FontLock());
    PaintParts(img, *m->rec, m->bounds, 0, 0, pw / w, ph / h);
    fonts.unlock();
    g.unlock();
    std::string out;
    cairo_status_t st = cairo_surface_write_to_png_stream(img, AppendToString, &out);
    cairo_surface_destroy(img);
    if (st != CAIRO_STATUS_SUCCESS) return FALSE;
    *png = std::move(out);
    return TRUE;
}

BOOL SaveEnhMetaFilePng(HENHMETAFILE emf, const char* path)
{
    std::string png;
    return GetEnhMetaFilePng(emf, &png) && WriteFile(path, png);
}
