// Fonts, metrics, the display rule, text extents and DrawText layout.
#include "gdi_test_util.h"
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Makes a normal-weight ANSI font from a height, a face and an escapement in tenths of a degree,
// so 900 turns the text a quarter turn; every other field is zero.
HFONT Font(int height, const char* face, int escapement = 0)
{
    return CreateFont(height, 0, escapement, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

TEST(Fonts, FacesMapToInstalledFamiliesAndHeightsFollowTheirSign)
{
    // Common Windows faces resolve to Liberation families regardless of case ("tahoma"), and an
    // empty face is resolved from its pitch and family bits alone.
    EXPECT_EQ(ResolveFontFamily("Arial", 0), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("tahoma", 0), "Liberation Sans");
    EXPECT_EQ(ResolveFontFamily("Courier New", 0), "Liberation Mono");
    EXPECT_EQ(ResolveFontFamily("Times New Roman", 0), "Liberation Serif");
    EXPECT_EQ(ResolveFontFamily("", FF_ROMAN), "Liberation Serif");
    EXPECT_EQ(ResolveFontFamily("", FIXED_PITCH | FF_MODERN), "Liberation Mono");
    HDC dc = GetDC(nullptr);
    // A negative height asks for the character height, so tmHeight minus internal leading is 20; a
    // positive one asks for the cell height, so tmHeight itself is 20.
    HFONT em = Font(-20, "Arial"), cell = Font(20, "Arial");
    TEXTMETRIC tm;
    SelectObject(dc, em);
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_GT(tm.tmHeight, 20);
    SelectObject(dc, cell);
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 20);
    // The LOGFONT comes back as it was given.
    LOGFONT lf;
    // GetObject returns the whole LOGFONT size, and the face reads "Arial", not the family it
    // resolved to.
    ASSERT_EQ(GetObject(cell, sizeof lf, &lf), (int)sizeof(LOGFONT));
    EXPECT_EQ(lf.lfHeight, 20);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // The system font reads "System" and measures as the UI font.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    char face[LF_FACESIZE];
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, "System");
    SIZE a, b;
    GetTextExtentPoint32(dc, "Hello", 5, &a);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextExtentPoint32(dc, "Hello", 5, &b);
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_EQ(a.cy, b.cy);
    ReleaseDC(nullptr, dc);
    DeleteObject(em);
    DeleteObject(cell);
}

TEST(Fonts, ExtentsAddUpWithoutKerning)
{
    HDC dc = GetDC(nullptr);
    HFONT f = Font(-20, "Arial");
    SelectObject(dc, f);
    SIZE whole, a, v;
    GetTextExtentPoint32(dc, "AVAV", 4, &whole);
    GetTextExtentPoint32(dc, "A", 1, &a);
    GetTextExtentPoint32(dc, "V", 1, &v);
    // "AVAV" measures exactly two A widths plus two V widths, so no kerning pair narrows the A-V
    // joins.
    EXPECT_EQ(whole.cx, 2 * a.cx + 2 * v.cx);
    int fit = 0, dx[4];
    // A limit of exactly a.cx + v.cx fits the first two characters; dx holds running widths, so
    // dx[0] is A's width and dx[3] the whole run's.
    GetTextExtentExPoint(dc, "AVAV", 4, a.cx + v.cx, &fit, dx, &whole);
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[0], a.cx);
    EXPECT_EQ(dx[3], whole.cx);
    // The stock font goes back in before f is deleted, so the DC never holds a deleted font.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
}

TEST(DisplayRule, Utf8WhereValidOtherBytesAsWindows1252)
{
    // "\xC3\xA9" is valid two-byte UTF-8 for U+00E9, giving four code points; byteStart lists each
    // one's first byte plus the end offset 5.
    CShownText cafe = ShowBytes("caf\xC3\xA9", 5);
    ASSERT_EQ(cafe.codePoints.size(), 4u);
    EXPECT_EQ(cafe.codePoints[3], 0xE9u);
    EXPECT_EQ(cafe.byteStart, (std::vector<int>{0, 1, 2, 3, 5}));
    // A lone 0x80 is not valid UTF-8, so it is read as Windows-1252, where it is the euro sign
    // U+20AC.
    EXPECT_EQ(ShowBytes("\x80", 1).codePoints, std::vector<uint32_t>{0x20AC});
    // 0x81 has no Windows-1252 character and keeps its byte value; 0xE9 with no continuation bytes
    // after it is taken as U+00E9.
    EXPECT_EQ(ShowBytes("\x81\xE9", 2).codePoints, (std::vector<uint32_t>{0x81, 0xE9}));   // hole, lone Latin-1
    EXPECT_EQ(ShowBytes("\xC3", 1).codePoints, std::vector<uint32_t>{0xC3});             // cut sequence
    // An encoded surrogate is invalid UTF-8, so each of its three bytes becomes a character of its
    // own.
    EXPECT_EQ(ShowBytes("\xED\xA0\x80", 3).codePoints.size(), 3u);                        // surrogate: bytes
    // Measuring counts shown characters: the recording DC gives each h/2.
    HDC rec = CreateRecordingDC(FALSE);
    HFONT f = Font(-20, "Arial");
    SelectObject(rec, f);
    SIZE s;
    // Four shown characters at 10 each (half of 20) give 40, though the string is five bytes.
    GetTextExtentPoint32(rec, "caf\xC3\xA9", 5, &s);
    EXPECT_EQ(s.cx, 40);
    EXPECT_EQ(s.cy, 20);
    TEXTMETRIC tm;
    GetTextMetrics(rec, &tm);
    EXPECT_EQ(tm.tmAscent, 16);
    EXPECT_EQ(tm.tmDescent, 4);
    SelectObject(rec, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(rec, &tm);
    EXPECT_EQ(tm.tmHeight, 12);
    DeleteDC(rec);
    DeleteObject(f);
}

TEST(DrawTextLayout, CalcRectEllipsisPrefixAndWordBreak)
{
    HDC rec = CreateRecordingDC(FALSE);   // 12 px font: characters 6 px wide
    RECT r{10, 20, 10, 20};
    // The return value is the text height, two lines of 12; the rectangle widens to the longer
    // line, "longer" at 6 x 6 = 36, and its bottom becomes 20 + 24 = 44.
    EXPECT_EQ(DrawText(rec, "ab\nlonger", -1, &r, DT_CALCRECT), 24);
    EXPECT_EQ(r.right, 10 + 36);
    EXPECT_EQ(r.bottom, 44);
    char text[] = "abcdefghij";
    RECT e{0, 0, 40, 12};
    // DT_MODIFYSTRING writes the shortened text back into the buffer, so it must be writable; four
    // letters plus the dots would be 42, over 40.
    DrawTextEx(rec, text, -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    EXPECT_STREQ(text, "abc...");   // 18 + 18 <= 40
    RECT w{0, 0, 50, 0};
    // 50 pixels hold 8 characters: "one two" (42) fits, "one two three" and "three four" do not,
    // so three lines of 12 make 36.
    EXPECT_EQ(DrawText(rec, "one two three four", -1, &w, DT_WORDBREAK | DT_CALCRECT), 36);
    // Clears the log so the search below sees only the prefix drawing.
    ClearRecordingLog(rec);
    RECT p{0, 0, 100, 12};
    // "&F" underlines the F and drops the ampersand, and "&&" draws a single ampersand, so the
    // logged text is "File & more".
    DrawText(rec, "&File && more", -1, &p, DT_SINGLELINE);
    std::string log = GetRecordingLog(rec);
    EXPECT_NE(log.find("\"File & more\""), std::string::npos) << log;
    EXPECT_NE(log.find("LineTo 0,11 6,11"), std::string::npos) << log;   // the underlined F
    // With no tab stops given, the tab goes to 48, eight 6-pixel characters, and "b" adds 6.
    LONG t = GetTabbedTextExtent(rec, "a\tb", 3, 0, nullptr);
    EXPECT_EQ(LOWORD(t), 48 + 6);
    // Rectangles at the ends of the 32-bit range: positions stay bounded.
    for (UINT format : {UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE), UINT(DT_RIGHT | DT_BOTTOM | DT_SINGLELINE),
                        UINT(DT_CALCRECT), UINT(DT_WORDBREAK | DT_END_ELLIPSIS)}) {
        // Nothing is asserted here: the loop passes if DrawText returns for rectangles spanning,
        // or inverted across, the whole 32-bit range in each format.
        RECT x{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        DrawText(rec, "edge", -1, &x, format);
        RECT y{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        DrawText(rec, "edge", -1, &y, format);
    }
    DeleteDC(rec);
}

// Cairo's fonts are the process's: threads that draw (upright and turned,
// measured and not) while others make fonts of the same faces and sizes and
// drop them (their font maps going with them) must neither abort nor draw
// differently.
TEST(Fonts, ThreadsDrawWhileOtherThreadsMakeAndReleaseTheSameFonts)
{
    // Odd heights pick Courier New and even ones Arial; -11 & 1 is 1 in two's complement, so
    // negative heights split the same way, and both signs are covered.
    const int heights[] = {-11, -13, -16, 18, -24};
    const int kDrawers = 3, kRounds = 40, kChurners = 3, kLives = 15;
    // Draws every font, measured then written, into a fresh 120 x 120 canvas and returns its raw
    // bits; turned text is started near the bottom so the rotated run stays on the canvas.
    auto draw = [&heights](bool turned) {
        CMemoryCanvas c(120, 120);
        for (int h : heights) {
            HFONT f = Font(h, (h & 1) ? "Courier New" : "Arial", turned ? 900 : 0);
            HGDIOBJ old = SelectObject(c.dc(), f);
            SIZE s{};
            GetTextExtentPoint32(c.dc(), "Veldra 0123", 11, &s);
            TextOut(c.dc(), turned ? 40 + h : 4, turned ? 115 : 50 - h, "Veldra 0123", 11);
            SelectObject(c.dc(), old);
            DeleteObject(f);
        }
        std::string bits(120 * 120 * 3, '\0');
        GetBitmapBits(c.bitmap(), (LONG)bits.size(), bits.data());
        return bits;
    };
    std::string upright, turned;
    // The reference pictures are drawn on a thread of their own, which releases its fonts before
    // it ends, so the main thread holds no font state from them.
    std::thread([&] {
        upright = draw(false);
        turned = draw(true);
        ReleaseThreadFonts();
    }).join();
    // Each reference picture must contain at least one zero byte.
    ASSERT_NE(upright.find('\0'), std::string::npos);
    ASSERT_NE(turned.find('\0'), std::string::npos);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < kDrawers; d++)
        threads.emplace_back([&, d] {
            for (int r = 0; r < kRounds; r++) {
                // Each drawer alternates upright and turned, offset by d so the three are out of
                // step, and releases its thread fonts on rounds where r % 7 equals d and once more
                // at the end.
                bool t = (r + d) % 2 == 1;
                if (draw(t) != (t ? turned : upright)) mismatches++;
                if (r % 7 == d) ReleaseThreadFonts();
            }
            ReleaseThreadFonts();
        });
    for (int k = 0; k < kChurners; k++)
        threads.emplace_back([&, k] {
            // Short-lived threads: each makes its font map and fonts and takes them away when it ends.
            for (int life = 0; life < kLives; life++)
                std::thread([&] {
                    // Each short-lived thread draws once and ends without calling
                    // ReleaseThreadFonts, so its fonts are dropped only by the thread ending.
                    if (draw((life + k) % 2 == 1) != ((life + k) % 2 == 1 ? turned : upright)) mismatches++;
                }).join();
        });
    for (std::thread& t : threads) t.join();
    // Every picture that differs from its reference adds a mismatch; the counter is atomic because
    // all the threads add to it.
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Fonts, TwoThreadsShareFontsWhileDrawingText)
{
    HFONT shared = Font(-14, "Arial");
    struct Result {
        std::vector<SIZE> sizes;
        std::string picture;
    };
    // The one HFONT made on the calling thread is captured by value and selected into canvases on
    // other threads; each run measures and draws the same string 30 times, then puts the stock
    // font back and releases its thread fonts.
    auto work = [shared](Result* out) {
        CMemoryCanvas c(200, 40);
        SelectObject(c.dc(), shared);
        for (int i = 0; i < 30; i++) {
            SIZE s{};
            GetTextExtentPoint32(c.dc(), "Shared font text", 16, &s);
            out->sizes.push_back(s);
            TextOut(c.dc(), 2, 2, "Shared font text", 16);
        }
        out->picture = c.Picture(0, 0, 200, 40);
        SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
        ReleaseThreadFonts();
    };
    // What one thread alone measures and draws, then two at once.
    Result alone;
    std::thread(work, &alone).join();
    ASSERT_EQ(alone.sizes.size(), 30u);
    ASSERT_GT(alone.sizes[0].cx, 0);
    // The lone run's picture must contain a '#'.
    ASSERT_NE(alone.picture.find('#'), std::string::npos);
    Result ra, rb;
    std::thread a(work, &ra), b(work, &rb);
    a.join();
    b.join();
    DeleteObject(shared);

    for (const Result* r : {&ra, &rb}) {
        ASSERT_EQ(r->sizes.size(), 30u);
        for (const SIZE& s : r->sizes) {
            // Every size from both concurrent runs must equal the lone run's first measurement,
            // and their pictures must match the lone run's.
            EXPECT_EQ(s.cx, alone.sizes[0].cx);
            EXPECT_EQ(s.cy, alone.sizes[0].cy);
        }
        EXPECT_EQ(r->picture, alone.picture);
    }
}

}   // namespace

namespace {

// Appends each face name to the vector passed through the LPARAM, checks that its height is
// positive and returns 1 so enumeration goes on.
int CollectFamily(const LOGFONT* lf, const TEXTMETRIC* tm, DWORD, LPARAM l)
{
    auto* names = (std::vector<std::string>*)l;
    names->push_back(lf->lfFaceName);
    EXPECT_GT(tm->tmHeight, 0);
    return 1;
}

TEST(Fonts, EnumerationListsFontconfigFamiliesAndTheMappedFaces)
{
    HDC dc = GetDC(nullptr);
    std::vector<std::string> names;
    // A null family lists every family, and the 1 returned is the callback's last result.
    EXPECT_EQ(EnumFontFamilies(dc, nullptr, CollectFamily, (LPARAM)&names), 1);
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_TRUE(has("DejaVu Sans"));
    EXPECT_TRUE(has("Liberation Mono"));
    EXPECT_TRUE(has("Arial"));
    // The list mixes installed families with mapped Windows faces such as Arial and comes in
    // sorted order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    names.clear();
    // Asking for a family in lower case yields the single entry "Courier New", spelt as listed.
    EnumFontFamilies(dc, "courier new", CollectFamily, (LPARAM)&names);
    EXPECT_EQ(names, std::vector<std::string>{"Courier New"});
    ReleaseDC(nullptr, dc);
}

}   // namespace

// Editors measure a run as the sum of its characters: no kerning, no
// ligatures, for a monospaced and a proportional face and a non-ASCII letter.
TEST(Fonts, RunExtentIsTheSumOfItsCharacters)
{
    HDC dc = GetDC(nullptr);
    for (const char* face : {"Liberation Mono", "DejaVu Sans"}) {
        SCOPED_TRACE(face);
        HFONT f = Font(-13, face);
        SelectObject(dc, f);
        // "AV" and "AW" are common kerning pairs and "fi" a common ligature; the string ends with
        // a two-byte UTF-8 letter.
        const std::string text = "AVAWfi.\xC3\xA9";
        SIZE whole;
        GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &whole);
        long sum = 0;
        for (size_t i = 0; i < text.size();) {
            // A lead byte of 0xC0 or more is taken as starting a two-byte sequence, which is
            // enough for this string, whose only non-ASCII letter is two bytes.
            const size_t n = (unsigned char)text[i] >= 0xC0 ? 2 : 1;
            SIZE one;
            GetTextExtentPoint32(dc, text.c_str() + i, (int)n, &one);
            sum += one.cx;
            i += n;
        }
        EXPECT_EQ(whole.cx, sum);
        // The stock font goes back in before f is deleted.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
    ReleaseDC(nullptr, dc);
}
