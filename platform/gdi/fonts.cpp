// Fonts: LOGFONT -> pango font through the face table and fontconfig, the
// process's one pango font map and its fonts by LOGFONT and device height
// under FontLock, a context per thread (the cairo fonts under them are the
// process's too),
// hinted metrics with kerning and ligatures off so extents add up, and the
// display rule that turns stored bytes into shown characters.
#include "platform/gdi/fonts.h"
#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <map>
#include <strings.h>

// --- the display rule -----------------------------------------------------------

namespace {

// Windows-1252 0x80..0x9F; its holes show as the Latin-1 control of the byte.
const uint16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}   // namespace

// Returns the byte length (1 to 4) of the UTF-8 sequence at s and stores its code point. It
// returns 0 for a bad lead byte, a sequence longer than left, a bad continuation byte, an overlong
// form, a value past 0x10FFFF or a surrogate. left must be at least 1, because p[0] is read
// unconditionally.
int Utf8Length(const char* s, size_t left, uint32_t* cp)
{
    const auto* p = (const unsigned char*)s;
    unsigned c = p[0];
    if (c < 0x80) {
        if (cp) *cp = c;
        return 1;
    }
    int n;
    uint32_t v, min;
    if ((c & 0xE0) == 0xC0) n = 2, v = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, v = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, v = c & 0x07, min = 0x10000;
    else return 0;
    if ((size_t)n > left) return 0;
    for (int i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        v = (v << 6) | (p[i] & 0x3F);
    }
    // For example, C3 A9 decodes to 0xE9, while C0 80 gives 0, which is below min, so 0 is
    // returned.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    if (cp) *cp = v;
    return n;
}

// Writes cp as 1 to 4 bytes by its range, with no validation. For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// Turns stored bytes into shown characters. Valid UTF-8 sequences stay as they are; any other byte
// becomes one character, through kCp1252 for 0x80 to 0x9F and as its own value otherwise.
// byteStart gets one extra final entry, count, so character i spans bytes byteStart[i] to
// byteStart[i+1]. For example, "A\xE9" gives 0x41 and 0xE9, with byteStart 0, 1, 2.
CShownText ShowBytes(const char* text, size_t count)
{
    CShownText s;
    if (!text) count = 0;
    const auto* p = (const unsigned char*)text;
    size_t i = 0;
    while (i < count) {
        uint32_t cp;
        int n = Utf8Length(text + i, count - i, &cp);
        if (n == 0) {
            unsigned c = p[i];
            cp = c >= 0x80 && c < 0xA0 ? kCp1252[c - 0x80] : c;
            n = 1;
        }
        s.byteStart.push_back((int)i);
        s.codePoints.push_back(cp);
        AppendUtf8(s.utf8, cp);
        i += (size_t)n;
    }
    s.byteStart.push_back((int)count);
    return s;
}

// --- faces ------------------------------------------------------------------------

namespace {

std::mutex& FaceLock()
{
    // Allocated and never deleted, so the lock stays usable while other statics are torn down.
    static std::mutex* m = new std::mutex;
    return *m;
}

// Caches both found and missing families by exact name. The map itself is unlocked; the shown
// callers reach it under FaceLock.
bool FamilyInstalled(const std::string& family)
{
    static std::map<std::string, bool>* known = new std::map<std::string, bool>;
    auto it = known->find(family);
    if (it != known->end()) return it->second;
    bool found = false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, (char*)nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    found = fs && fs->nfont > 0;
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    (*known)[family] = found;
    return found;
}

std::string SansFamily() { return FamilyInstalled("Liberation Sans") ? "Liberation Sans" : "DejaVu Sans"; }
std::string MonoFamily() { return FamilyInstalled("Liberation Mono") ? "Liberation Mono" : "DejaVu Sans Mono"; }
std::string SerifFamily() { return FamilyInstalled("Liberation Serif") ? "Liberation Serif" : "DejaVu Serif"; }

// Names ResolveLocked maps to installed families; FontFamilies lists them even when fontconfig
// does not know them.
const char* const kMappedFaces[] = {"Arial", "MS Sans Serif", "Tahoma", "Courier New", "Courier", "Times New Roman",
                                    "System", "MS Shell Dlg", "MS Shell Dlg 2"};

std::string ResolveLocked(const char* face, BYTE pitchAndFamily)
{
    std::string f = face ? face : "";
    if (f.empty()) {
        // The high nibble of pitchAndFamily is the family and the low two bits are the pitch.
        int family = pitchAndFamily & 0xF0;
        if (family == FF_ROMAN) return SerifFamily();
        if (family == FF_MODERN || (pitchAndFamily & 3) == FIXED_PITCH) return MonoFamily();
        if (family == FF_SWISS) return SansFamily();
        return "DejaVu Sans";
    }
    const char* name = f.c_str();
    // Common Windows names are compared case-insensitively and mapped to a Liberation family, or
    // to its DejaVu counterpart when Liberation is missing.
    if (!strcasecmp(name, "Arial") || !strcasecmp(name, "MS Sans Serif") || !strcasecmp(name, "Tahoma"))
        return SansFamily();
    if (!strcasecmp(name, "Courier New") || !strcasecmp(name, "Courier")) return MonoFamily();
    if (!strcasecmp(name, "Times New Roman")) return SerifFamily();
    if (!strcasecmp(name, "System") || !strcasecmp(name, "MS Shell Dlg") || !strcasecmp(name, "MS Shell Dlg 2"))
        return "DejaVu Sans";
    if (FamilyInstalled(f)) return f;
    // fontconfig's best match for anything else.
    std::string result = "DejaVu Sans";
    FcPattern* pat = FcNameParse((const FcChar8*)"");
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)name);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam) result = (const char*)fam;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return result;
}

}   // namespace

std::string ResolveFontFamily(const char* face, BYTE pitchAndFamily)
{
    static std::map<std::string, std::string>* cache = new std::map<std::string, std::string>;
    // The key is the face, a 0x01 separator, then the pitch-and-family byte. Entries are never
    // evicted.
    std::string key = std::string(face ? face : "") + '\x01' + (char)pitchAndFamily;
    std::lock_guard<std::mutex> g(FaceLock());
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    std::string r = ResolveLocked(face, pitchAndFamily);
    (*cache)[key] = r;
    return r;
}

std::vector<std::string> FontFamilies()
{
    std::vector<std::string> out(std::begin(kMappedFaces), std::end(kMappedFaces));
    std::lock_guard<std::mutex> g(FaceLock());
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, (char*)nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; i++) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam) out.push_back((const char*)fam);
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    // Sorting before unique removes duplicates, including mapped names that fontconfig also lists.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// --- per-thread font maps -----------------------------------------------------------

std::recursive_mutex& FontLock()
{
    // Recursive because FontFor holds it while calling FontAdvances and MakeLayout, which lock it
    // again.
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

namespace {

// One map for every thread: its fontsets and fonts are found once, not again
// by each window's thread (a plot window's first text otherwise loads them
// all anew). Used under FontLock only; never freed, as threads may end late.
PangoFontMap* ProcessFontMap()
{
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}

// The fonts made so far, for every thread: each window's thread would
// otherwise make the same ones again. Never freed: a font handed out stays
// valid while other threads make and release theirs. Under FontLock.
std::map<std::string, std::unique_ptr<CFontEntry>>& ProcessFonts()
{
    static auto* fonts = new std::map<std::string, std::unique_ptr<CFontEntry>>;
    return *fonts;
}

// The advances of texts measured lately, by font and text: menus, bars and
// axes measure the same words in window after window. Under FontLock;
// emptied when it holds many characters.
struct CAdvanceCache {
    // chars totals the characters of all stored texts, and the whole map is dropped once adding a
    // text would pass kAdvanceCacheChars (262144).
    std::map<std::pair<const CFontEntry*, std::string>, std::vector<int>> byText;
    size_t chars = 0;
};
constexpr size_t kAdvanceCacheChars = 1 << 18;

CAdvanceCache& Advances()
{
    static auto* cache = new CAdvanceCache;
    return *cache;
}

struct CThreadFonts {
    // Each thread's context is created from the one process font map under FontLock.
    PangoContext* ctx = nullptr;
    // The layout made last: text is measured and then drawn, and the second
    // asks for the same layout (fonts never move or go).
    PangoLayout* lastLayout = nullptr;
    const CFontEntry* lastFont = nullptr;
    std::string lastText;

    CThreadFonts()
    {
        std::lock_guard<std::recursive_mutex> g(FontLock());
        ctx = pango_font_map_create_context(ProcessFontMap());
        cairo_font_options_t* o = cairo_font_options_create();
        // Hinted metrics and rounded glyph positions give whole-pixel advances, so summed
        // per-character widths match the drawn width.
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(ctx, o);
        cairo_font_options_destroy(o);
        pango_context_set_round_glyph_positions(ctx, TRUE);
    }
    ~CThreadFonts()
    {
        std::lock_guard<std::recursive_mutex> g(FontLock());
        if (lastLayout) g_object_unref(lastLayout);
        if (ctx) g_object_unref(ctx);
    }
};

// Created on first use by ThreadFonts; ReleaseThreadFonts destroys it and releases the layout and
// context under FontLock.
thread_local std::unique_ptr<CThreadFonts> t_fonts;

CThreadFonts& ThreadFonts()
{
    if (!t_fonts) t_fonts = std::make_unique<CThreadFonts>();
    return *t_fonts;
}

void RawMetrics(PangoContext* ctx, PangoFontDescription* desc, double* ascent, double* descent, double* ave)
{
    // Pango metrics are in PANGO_SCALE units, so each is divided to give pixels.
    PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
    *ascent = pango_font_metrics_get_ascent(m) / (double)PANGO_SCALE;
    *descent = pango_font_metrics_get_descent(m) / (double)PANGO_SCALE;
    if (ave) *ave = pango_font_metrics_get_approximate_char_width(m) / (double)PANGO_SCALE;
    pango_font_metrics_unref(m);
}

}   // namespace

CFontEntry::~CFontEntry()
{
    if (desc) pango_font_description_free(desc);
    if (attrs) pango_attr_list_unref(attrs);
}

void ReleaseThreadFonts() { t_fonts.reset(); }

PangoContext* ThreadPangoContext() { return ThreadFonts().ctx; }

CFontEntry* FontFor(const LOGFONT& lf, int deviceHeight)
{
    CThreadFonts& tf = ThreadFonts();
    // The key is the LOGFONT's raw bytes plus the height, so LOGFONTs differing in any byte, even
    // after the face name's terminator, get separate entries.
    std::string key((const char*)&lf, sizeof lf);
    key.append((const char*)&deviceHeight, sizeof deviceHeight);
    std::lock_guard<std::recursive_mutex> g(FontLock());
    auto& fonts = ProcessFonts();
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    auto e = std::make_unique<CFontEntry>();
    e->family = ResolveFontFamily(lf.lfFaceName, lf.lfPitchAndFamily);
    e->desc = pango_font_description_new();
    pango_font_description_set_family(e->desc, e->family.c_str());
    // Weight 0 means FW_NORMAL; other weights are clamped to Pango's 100 to 1000 range.
    int weight = lf.lfWeight == 0 ? FW_NORMAL : std::clamp((int)lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(e->desc, (PangoWeight)weight);
    pango_font_description_set_style(e->desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Height < 0: the em; > 0: ascent + descent; sizes clamp at 4096 pixels.
    int h = std::clamp(deviceHeight, -4096, 4096);
    // A zero height becomes -12, a 12-pixel em.
    if (h == 0) h = -12;
    double em = -h;
    // A positive height is a cell height. The face is measured at a 1000-pixel em and scaled, so
    // h=20 with a+d=1150 at that size gives em of about 17.39.
    if (h > 0) {
        pango_font_description_set_absolute_size(e->desc, 1000.0 * PANGO_SCALE);
        double a, d;
        RawMetrics(tf.ctx, e->desc, &a, &d, nullptr);
        em = a + d > 0 ? h * 1000.0 / (a + d) : h;
    }
    pango_font_description_set_absolute_size(e->desc, std::max(em, 1.0) * PANGO_SCALE);
    double a, d, ave;
    RawMetrics(tf.ctx, e->desc, &a, &d, &ave);
    CFontMetrics& m = e->metrics;
    if (h > 0) {
        m.height = h;
        // Splitting h by the ascent's share and giving descent the rest keeps ascent + descent
        // exactly h.
        m.ascent = std::min(h, (int)std::lround(h * a / std::max(a + d, 1e-9)));
        m.descent = h - m.ascent;
    } else {
        m.ascent = (int)std::lround(a);
        m.descent = (int)std::lround(d);
        m.height = m.ascent + m.descent;
    }
    // The part of the cell height beyond the em, never negative. For example, height 20 and em
    // 17.39 round to a leading of 3.
    m.internalLeading = std::max(0, m.height - (int)std::lround(em));
    m.aveWidth = std::max(1, (int)std::lround(ave));
    e->pangoBaseline = a;
    e->em = em;
    e->attrs = pango_attr_list_new();
    // Kerning and ligatures are switched off so that each character's advance is independent of
    // its neighbours.
    pango_attr_list_insert(e->attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0, dlig 0, calt 0"));
    if (lf.lfUnderline) pango_attr_list_insert(e->attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (lf.lfStrikeOut) pango_attr_list_insert(e->attrs, pango_attr_strikethrough_new(TRUE));
    CFontEntry* raw = e.get();
    fonts[key] = std::move(e);
    // The widest of a few wide letters stands for the maximum width.
    CShownText wide = ShowBytes("WM@", 3);
    std::vector<int> adv = FontAdvances(raw, wide);
    // FontAdvances runs while FontLock is still held, which the recursive mutex allows.
    raw->metrics.maxWidth = std::max({adv[0], adv[1], adv[2], raw->metrics.aveWidth});
    return raw;
}

// Returns a layout the caller must unref. A repeat of the same font and text reuses the thread's
// last layout with an extra reference.
PangoLayout* MakeLayout(CFontEntry* font, const std::string& utf8)
{
    CThreadFonts& tf = ThreadFonts();
    if (tf.lastLayout && tf.lastFont == font && tf.lastText == utf8) return (PangoLayout*)g_object_ref(tf.lastLayout);
    std::lock_guard<std::recursive_mutex> g(FontLock());
    PangoLayout* layout = pango_layout_new(tf.ctx);
    pango_layout_set_font_description(layout, font->desc);
    pango_layout_set_attributes(layout, font->attrs);
    // Single-paragraph mode keeps newlines from breaking the text into lines.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, utf8.data(), (int)utf8.size());
    if (tf.lastLayout) g_object_unref(tf.lastLayout);
    tf.lastLayout = (PangoLayout*)g_object_ref(layout);
    tf.lastFont = font;
    tf.lastText = utf8;
    return layout;
}

// Returns the pixel advance of each shown character. Glyph widths are summed onto the character
// whose bytes start the glyph's cluster, so later characters of a multi-character cluster get 0.
// Rounding happens once per character, after summing.
std::vector<int> FontAdvances(CFontEntry* font, const CShownText& shown)
{
    size_t n = shown.codePoints.size();
    std::vector<int> adv(n, 0);
    if (n == 0) return adv;
    std::lock_guard<std::recursive_mutex> g(FontLock());
    CAdvanceCache& cache = Advances();
    auto known = cache.byText.find({font, shown.utf8});
    // A cached result is returned as a copy.
    if (known != cache.byText.end()) return known->second;
    // Byte offset in the UTF-8 text -> shown character.
    std::vector<int> charAt(shown.utf8.size() + 1, 0);
    {
        size_t at = 0;
        for (size_t i = 0; i < n; i++) {
            std::string one;
            AppendUtf8(one, shown.codePoints[i]);
            for (size_t k = 0; k < one.size(); k++) charAt[at + k] = (int)i;
            at += one.size();
        }
        charAt[at] = (int)n;
    }
    std::vector<long long> units(n, 0);
    PangoLayout* layout = MakeLayout(font, shown.utf8);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        // Inside do-while, continue goes on to pango_layout_iter_next_run, so a line end with no
        // run is skipped, not looped on.
        if (!run) continue;
        PangoGlyphString* gs = run->glyphs;
        for (int g = 0; g < gs->num_glyphs; g++) {
            // log_clusters are offsets inside the run's item, so the item's offset makes them
            // offsets into the whole text.
            int byte = run->item->offset + gs->log_clusters[g];
            int ci = byte >= 0 && (size_t)byte < charAt.size() ? charAt[byte] : 0;
            if (ci < (int)n) units[ci] += gs->glyphs[g].geometry.width;
        }
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    for (size_t i = 0; i < n; i++) adv[i] = (int)std::lround(units[i] / (double)PANGO_SCALE);
    // The cache is emptied before inserting, so the new entry always survives.
    if (cache.chars + n > kAdvanceCacheChars) {
        cache.byText.clear();
        cache.chars = 0;
    }
    cache.byText.emplace(std::make_pair(font, shown.utf8), adv);
    cache.chars += n;
    return adv;
}
