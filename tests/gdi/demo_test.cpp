// The demo scene on every target: a headless window (pixels and a PNG), the
// recording DC (a golden log), PDF pages, and a metafile exported as SVG and PNG.
#include "demo_scene.h"
#include "gdi_test_util.h"
#include "platform/backend/headless.h"
#include "platform/user/user.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Returns "<VELDRA_OUT or the working folder>/../test-artifacts" and makes that one folder with
// mkdir; its result is ignored, so a folder that already exists still gives the same path on every
// call, while a missing parent leaves later saves to fail.
std::string ArtifactDir()
{
    const char* out = getenv("VELDRA_OUT");
    std::string dir = std::string(out ? out : ".") + "/../test-artifacts";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// Reads the whole file as bytes; a file that cannot be opened comes back as an empty string, which
// then fails the comparisons that use it.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Collects only the command's standard output; its exit status is dropped, and a failed popen
// gives an empty string.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// The shell's "command -v" exits with zero only when the tool can be found on the PATH; its output
// is thrown away.
bool HaveTool(const char* tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Set by each WM_PAINT of a demo window; the first test reads its calculated rectangle after
// UpdateWindow.
CDemoResult g_painted;

// Paints the scene between BeginPaint and EndPaint, so the paint is validated and EndPaint can
// record what was drawn; every other message goes to DefWindowProc.
LRESULT DemoProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_painted = PaintDemo(dc);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

HWND DemoWindow()
{
    // The class is registered once, on the first call; every later call only makes a new 320 by
    // 240 popup window of it.
    static ATOM atom = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DemoProc;
        wc.lpszClassName = "GdiDemoWindow";
        // Win32's convention: a system colour index plus one stands for that colour's brush.
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
        return RegisterClass(&wc);
    }();
    EXPECT_NE(atom, 0);
    return CreateWindowEx(0, "GdiDemoWindow", "Demo", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                          nullptr);
}

COLORREF Pixel(HWND h, int x, int y)
{
    // CLR_INVALID stays when the headless read fails, so an unreadable pixel matches no colour in
    // the table.
    COLORREF c = CLR_INVALID;
    HeadlessGetPixel(h, x, y, &c);
    return c;
}

// K is black (0) and G is the dark green RGB(0, 128, 0), not full green.
const COLORREF W = RGB(255, 255, 255), K = 0, R = RGB(255, 0, 0), B = RGB(0, 0, 255), G = RGB(0, 128, 0);

TEST(DemoScene, AHeadlessWindowPaintsItAndAPixelTableMatches)
{
    HWND h = DemoWindow();
    ASSERT_TRUE(h);
    // Drops the rectangles left from creating the window, so the ones taken later come from this
    // paint alone.
    HeadlessTakeDirtyRects(h);
    // Invalidating the whole window and then UpdateWindow sends WM_PAINT at once, so the pixels
    // are there before the table is read.
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    struct {
        int x, y;
        COLORREF c;
        const char* what;
    } table[] = {
        {10, 10, K, "solid start"},      {149, 10, K, "solid last pixel"}, {150, 10, W, "solid end excluded"},
        {27, 18, K, "dash on 18"},       {28, 18, W, "dash off 6"},        {34, 18, K, "dash on again"},
        {12, 26, K, "dot on"},           {13, 26, W, "dot off"},           {80, 54, G, "wide pen centre"},
        {80, 52, G, "wide pen edge"},    {80, 49, W, "wide pen outside"},  {171, 30, B, "hatch at origin 3"},
        {172, 30, W, "hatch gap"},       {178, 30, W, "hatch gap"},        {170, 30, K, "hatch frame"},
        {60, 110, R, "inside the clip"}, {12, 72, W, "outside the clip"},  {108, 110, R, "clip edge"},
        {110, 110, W, "clip excluded"},  {270, 10, K, "blit black"},       {278, 10, W, "blit white"},
        {285, 25, K, "blit corner"},     {286, 10, W, "blit end"},         {20, 170, W, "band dot XOR black"},
        {23, 170, K, "band gap XOR"},    {299, 200, K, "band right edge"}, {300, 200, W, "band excluded"},
    };
    // Each mismatch names its label and point; a line ends one pixel short of its end point, as
    // "solid last pixel" (149) against "solid end excluded" (150) shows.
    for (const auto& t : table) EXPECT_EQ(Pixel(h, t.x, t.y), t.c) << t.what << " at " << t.x << "," << t.y;
    // Text going up stays right of its reference and above its baseline end.
    int ink = 0, below = 0;
    // Scans x 118 to 149 and y 100 to 159: any pixel that is not white counts as ink when y is at
    // most 150 and x at least 120, and as a stray otherwise.
    for (int y = 100; y < 160; y++)
        for (int x = 118; x < 150; x++) {
            if (Pixel(h, x, y) == W) continue;
            (y <= 150 && x >= 120 ? ink : below)++;
        }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(below, 0);
    // The calculated rectangle holds two lines of the UI font.
    HDC screen = GetDC(nullptr);
    SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(screen, &tm);
    SIZE wide;
    GetTextExtentPoint32(screen, "Veldra", 6, &wide);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(g_painted.calc.bottom - g_painted.calc.top, 2 * tm.tmHeight);
    EXPECT_EQ(g_painted.calc.right - g_painted.calc.left, wide.cx);
    // EndPaint recorded what was drawn for the back end.
    std::vector<RECT> dirty = HeadlessTakeDirtyRects(h);
    ASSERT_FALSE(dirty.empty());
    EXPECT_EQ(dirty[0].left, 0);
    EXPECT_EQ(dirty[0].right, 320);
    EXPECT_TRUE(HeadlessSavePng(h, ArtifactDir() + "/gdi-demo.png"));
    // Drawing outside WM_PAINT shows at once; a dead window's DC draws nothing.
    HDC dc = GetDC(h);
    SetPixel(dc, 5, 235, RGB(9, 9, 9));
    ReleaseDC(h, dc);
    EXPECT_EQ(Pixel(h, 5, 235), RGB(9, 9, 9));
    dirty = HeadlessTakeDirtyRects(h);
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0].left, 5);
    EXPECT_EQ(dirty[0].bottom, 236);
    // The DC and the surface are both taken before the window is destroyed; the shared pointer
    // keeps the pixels readable afterwards.
    dc = GetDC(h);
    std::shared_ptr<CSurface> surface = FindSurface(h);
    DestroyWindow(h);
    // Once the window is gone, SetPixel returns 0 and GetPixel CLR_INVALID, and the surface's
    // pixel (1, 1), at index 1 * 320 + 1 of its row-major pixels, is still white.
    EXPECT_EQ(SetPixel(dc, 1, 1, 0), 0u);
    EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
    EXPECT_EQ(surface->Pixels()[1 * 320 + 1], 0xFFFFFFu);
    ReleaseDC(h, dc);
}

TEST(DemoScene, RecordedItEqualsTheGoldenLog)
{
    HDC rec = CreateRecordingDC(FALSE);
    PaintDemo(rec);
    std::string log = GetRecordingLog(rec);
    DeleteDC(rec);
    // VELDRA_SOURCE must name the source tree.
    std::string golden = std::string(getenv("VELDRA_SOURCE")) + "/tests/gdi/golden/demo.log";
    std::string expected = ReadAll(golden);
    // With VELDRA_UPDATE_GOLDEN set, the log is written over the golden file and compared with
    // itself, so the run passes and the new file holds the new log.
    if (getenv("VELDRA_UPDATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << log;
        expected = log;
    }
    EXPECT_EQ(log, expected);
}

TEST(DemoScene, PrintedItGivesAPortraitAndALandscapeA4Page)
{
    std::string path = ArtifactDir() + "/gdi-demo.pdf";
    // The setup starts in portrait; each pass of the loop below resets the DC to its orientation
    // before StartPage.
    PRINTSETUP setup{0, 0, DMORIENT_PORTRAIT, path.c_str(), nullptr};
    HDC dc = CreatePrinterDC(&setup);
    ASSERT_TRUE(dc);
    DOCINFO info{sizeof(DOCINFO), "Demo", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    for (int orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        setup.orientation = orientation;
        ASSERT_TRUE(ResetPrinterDC(dc, &setup));
        ASSERT_GT(StartPage(dc), 0);
        // Isotropic mapping of the 320 by 240 scene onto the page's device size keeps its shape on
        // both orientations.
        SetMapMode(dc, MM_ISOTROPIC);
        SetWindowExtEx(dc, 320, 240, nullptr);
        SetViewportExtEx(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), nullptr);
        PaintDemo(dc);
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The skip comes after EndDoc, so the PDF is written to the artifact folder either way.
    if (!HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    std::string info1 = RunCommand("pdfinfo -f 1 -l 2 '" + path + "'");
    EXPECT_NE(info1.find("Pages:           2"), std::string::npos) << info1;
    // A4 is 595.276 by 841.89 points; the landscape page has the two swapped.
    EXPECT_NE(info1.find("Page    1 size:  595.276 x 841.89 pts (A4)"), std::string::npos) << info1;
    EXPECT_NE(info1.find("Page    2 size:  841.89 x 595.276 pts (A4)"), std::string::npos) << info1;
}

TEST(DemoScene, AsAMetafileItExportsAnSvgThatRendersLikePlayback)
{
    // In 0.01 mm at 96 pixels an inch: 320 * 2540 / 96 = 8466 and 240 * 2540 / 96 = 6350, which
    // the bounds read back as 320 by 240.
    RECT bounds{0, 0, 320 * 2540 / 96, 240 * 2540 / 96};   // 0.01 mm
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, &bounds, "Veldra demo & scene");
    ASSERT_TRUE(mdc);
    PaintDemo(mdc);
    HENHMETAFILE emf = CloseEnhMetaFile(mdc);
    ASSERT_TRUE(emf);
    RECT b;
    ASSERT_TRUE(GetEnhMetaFileBounds(emf, &b));
    EXPECT_EQ(b.right, 320);
    EXPECT_EQ(b.bottom, 240);
    char desc[64];
    GetEnhMetaFileDescription(emf, sizeof desc, desc);
    EXPECT_STREQ(desc, "Veldra demo & scene");
    std::string svgPath = ArtifactDir() + "/gdi-demo.svg", pngPath = ArtifactDir() + "/gdi-demo-svg.png";
    ASSERT_TRUE(SaveEnhMetaFileSvg(emf, svgPath.c_str()));
    // The ampersand in the description must be escaped in the SVG title.
    EXPECT_NE(ReadAll(svgPath).find("<title>Veldra demo &amp; scene</title>"), std::string::npos);
    CMemoryCanvas played(320, 240);
    RECT target{0, 0, 320, 240};
    // Playback into a 320 by 240 canvas must show two points of the table: red inside the clip,
    // white outside it.
    ASSERT_TRUE(PlayEnhMetaFile(played.dc(), emf, &target));
    EXPECT_EQ(played.At(60, 110), RGB(255, 0, 0));
    EXPECT_EQ(played.At(12, 72), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
    if (!HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is missing";
    // A white background keeps transparent parts of the SVG from comparing as black.
    ASSERT_EQ(system(("rsvg-convert -b white -w 320 -h 240 -o '" + pngPath + "' '" + svgPath + "'").c_str()), 0);
    std::string png = ReadAll(pngPath);
    HBITMAP rendered = CreateBitmapFromPng((const unsigned char*)png.data(), png.size());
    ASSERT_TRUE(rendered);
    HDC rdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(rdc, rendered);
    // Close: most pixels within a small distance (antialiasing differs at edges).
    int far = 0;
    std::vector<unsigned char> mine = played.Snapshot();
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            COLORREF a = GetPixel(rdc, x, y);
            // The snapshot's rows are 960 bytes (320 * 3) in blue, green, red order, so p[2] is
            // the red.
            const unsigned char* p = &mine[(size_t)y * 960 + (size_t)x * 3];
            int d = abs(GetRValue(a) - p[2]) + abs(GetGValue(a) - p[1]) + abs(GetBValue(a) - p[0]);
            if (d > 96) far++;
        }
    // A pixel is far when its three channel differences add up past 96; fewer than 320 * 240 / 50
    // = 1536 of them, two percent, may be.
    EXPECT_LT(far, 320 * 240 / 50) << far;
    SelectObject(rdc, old);
    DeleteObject(rendered);
    DeleteDC(rdc);
}

TEST(DemoScene, AHugeMetafileExportsAPngOfAtMost4096PixelsASide)
{
    // 32767 pixels a side is 32767 * 2540 / 96 = 866960 hundredths of a millimetre; the PNG export
    // must cap that at 4096 pixels.
    RECT bounds{0, 0, 32767 * 2540 / 96, 32767 * 2540 / 96};
    HDC mdc = CreateEnhMetaFile(nullptr, nullptr, &bounds, "big");
    MoveToEx(mdc, 0, 0, nullptr);
    LineTo(mdc, 32767, 32767);
    HENHMETAFILE emf = CloseEnhMetaFile(mdc);
    std::string png;
    ASSERT_TRUE(GetEnhMetaFilePng(emf, &png));
    ASSERT_GT(png.size(), 24u);
    // Reads a big-endian word: after the 8-byte PNG signature and the IHDR chunk's 4-byte length
    // and 4-byte type, the width is at byte 16 and the height at 20, which is why more than 24
    // bytes are required.
    auto be32 = [&](size_t at) {
        return (uint32_t)(unsigned char)png[at] << 24 | (uint32_t)(unsigned char)png[at + 1] << 16 |
               (uint32_t)(unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 4096u);   // IHDR width and height
    EXPECT_EQ(be32(20), 4096u);
    DeleteEnhMetaFile(emf);
    // Without bounds the ink decides.
    mdc = CreateEnhMetaFile(nullptr, nullptr, nullptr, nullptr);
    // The bounds must come out as the filled rectangle's own edges, right 30 and bottom 25
    // included as given.
    RECT r{10, 20, 30, 25};
    FillRect(mdc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    emf = CloseEnhMetaFile(mdc);
    RECT b;
    GetEnhMetaFileBounds(emf, &b);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 20);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(b.bottom, 25);
    DeleteEnhMetaFile(emf);
}

TEST(Printing, PreviewKeepsPagesAsMetafilesAndAPrinterGetsTheFileThroughLp)
{
    HDC dc = CreatePreviewDC(nullptr);
    DOCINFO info{sizeof(DOCINFO), "Preview", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    StartPage(dc);
    Rectangle(dc, 100, 100, 600, 600);
    EndPage(dc);
    EndDoc(dc);
    ASSERT_EQ(GetPreviewPageCount(dc), 1);
    HENHMETAFILE page = GetPreviewPage(dc, 0);
    RECT b;
    GetEnhMetaFileBounds(page, &b);
    // 4961 by 7016 is A4 at 600 dots an inch rounded up: 210 / 25.4 * 600 is about 4960.6 and 297
    // / 25.4 * 600 about 7015.7.
    EXPECT_EQ(b.right, 4961);
    EXPECT_EQ(b.bottom, 7016);
    DeleteEnhMetaFile(page);
    DeleteDC(dc);
    // A printer that cannot take the job is a failure, not a success.
    PRINTSETUP setup{0, 0, DMORIENT_PORTRAIT, nullptr, "no-such-printer-veldra"};
    dc = CreatePrinterDC(&setup);
    ASSERT_GT(StartDoc(dc, &info), 0);
    StartPage(dc);
    EndPage(dc);
    EXPECT_LT(EndDoc(dc), 0);
    DeleteDC(dc);
}

// A preview page shows at whatever size the preview draws it what its clips
// keep: a square clipped near the page's far corner, and what was drawn after
// it. Replayed at a small scale, a clip near that corner once landed pixels
// away, and one beyond the picture ended the replay: both squares were lost.
TEST(Printing, APreviewPageShowsItsClippedDrawingAndWhatFollowsAtAnySize)
{
    HDC dc = CreatePreviewDC(nullptr);
    DOCINFO info{sizeof(DOCINFO), "Preview", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    StartPage(dc);
    // The clip stops at x 4900 and y 6995; the square below runs past both, and the hairline at y
    // 6993 lies just inside the bottom edge.
    HRGN clip = CreateRectRgn(100, 400, 4900, 6995);
    SelectClipRgn(dc, clip);
    RECT clipped{3900, 5900, 5000, 7016};   // cut at the clip's right and bottom edges
    FillRect(dc, &clipped, (HBRUSH)GetStockObject(BLACK_BRUSH));
    MoveToEx(dc, 100, 6993, nullptr);   // a hairline along the clip's bottom edge
    LineTo(dc, 4900, 6993);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    RECT after{400, 400, 1400, 1400};
    FillRect(dc, &after, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPage(dc);
    EndDoc(dc);
    HENHMETAFILE page = GetPreviewPage(dc, 0);
    ASSERT_NE(page, nullptr);
    // Widths of a whole-page preview on a screen, and of its magnified views.
    for (int width : {340, 374, 420, 452, 500, 560, 620, 700, 960, 1000, 1496}) {
        // Keeps the page's shape: width 340 gives 340 * 7016 / 4961 = 480 rows after truncation.
        const int height = width * 7016 / 4961;
        CMemoryCanvas canvas(width, height);
        RECT to{0, 0, width, height};
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), page, &to));
        // Page coordinates scale to canvas pixels with truncation, so each width lands the probes
        // on slightly different pixels.
        auto at = [&](double x, double y) { return canvas.At((int)(x * width / 4961), (int)(y * height / 7016)); };
        EXPECT_EQ(at(4400, 6450), RGB(0, 0, 0)) << "the clipped square is missing at width " << width;
        // x 4950 lies inside the square (which ends at 5000) but past the clip's right edge at
        // 4900, so it must stay white.
        EXPECT_EQ(at(4950, 6450), RGB(255, 255, 255)) << "the clip let the square through at width " << width;
        EXPECT_EQ(at(900, 900), RGB(0, 0, 0)) << "what followed the clip is missing at width " << width;
    }
    DeleteEnhMetaFile(page);
    DeleteDC(dc);
}

// A cosmetic line on a preview page is a pixel wide on the screen at any
// size, in its colour and style, and what was drawn over it still covers it.
// Replayed scaled, its one printer pixel once faded to a tenth of a pixel.
TEST(Printing, APreviewPageShowsItsCosmeticLinesAPixelWideInTheirColourAtAnySize)
{
    HDC dc = CreatePreviewDC(nullptr);
    DOCINFO info{sizeof(DOCINFO), "Preview", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    StartPage(dc);
    struct Line {
        const char* name;
        int style;
        COLORREF color;
        POINT from, to;
    };
    const Line lines[] = {
        {"a solid row", PS_SOLID, RGB(0, 0, 255), {400, 1000}, {4500, 1000}},
        {"a solid column", PS_SOLID, RGB(0, 0, 255), {2000, 1500}, {2000, 3500}},
        {"a slanting line", PS_SOLID, RGB(0, 0, 255), {400, 4000}, {4500, 6000}},
        {"a dotted row", PS_DOT, RGB(128, 128, 128), {400, 6500}, {4500, 6500}},
    };
    // Transparent background mode keeps the dotted pen's gaps the white of the page.
    SetBkMode(dc, TRANSPARENT);
    for (const Line& l : lines) {
        // Width 0 makes each pen cosmetic.
        HPEN pen = CreatePen(l.style, 0, l.color);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, l.from.x, l.from.y, nullptr);
        LineTo(dc, l.to.x, l.to.y);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // The cover starts at x 3000, right of where the probes below stop on the row (400 + 0.44 *
    // 4100 = 2204).
    RECT cover{3000, 800, 4600, 1200};   // drawn after the row: hides its right end
    FillRect(dc, &cover, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EndPage(dc);
    EndDoc(dc);
    HENHMETAFILE page = GetPreviewPage(dc, 0);
    ASSERT_NE(page, nullptr);
    auto distance = [](COLORREF a, COLORREF b) {
        return abs(GetRValue(a) - GetRValue(b)) + abs(GetGValue(a) - GetGValue(b)) + abs(GetBValue(a) - GetBValue(b));
    };
    for (int width : {340, 452, 620, 1496}) {
        const int height = width * 7016 / 4961;
        CMemoryCanvas canvas(width, height);
        RECT to{0, 0, width, height};
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), page, &to));
        const std::vector<unsigned char> bits = canvas.Snapshot();
        auto at = [&](int px, int py) {
            // Rows are padded to a multiple of four bytes: a width of 341 would take 1023 bytes
            // rounded up to 1024.
            const unsigned char* p = &bits[(size_t)py * (((size_t)width * 3 + 3) & ~(size_t)3) + (size_t)px * 3];
            return RGB(p[2], p[1], p[0]);
        };
        auto x = [&](double v) { return (int)(v * width / 4961); };
        auto y = [&](double v) { return (int)(v * height / 7016); };
        for (const Line& l : lines) {
            // Along the line's first half (clear of the cover), the pixel
            // nearest its colour within a pixel either side of each step,
            // and how many steps find it there.
            const int steps = 40;
            int near = 0, worst = 0;
            for (int i = 0; i < steps; i++) {
                // t runs from 0.05 to 0.05 + 0.4 * 39 / 40 = 0.44, the line's first half.
                const double t = 0.05 + 0.4 * i / steps;
                const int cx = x(l.from.x + t * (l.to.x - l.from.x)), cy = y(l.from.y + t * (l.to.y - l.from.y));
                int best = 999;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) best = std::min(best, distance(at(cx + dx, cy + dy), l.color));
                worst = std::max(worst, best);
                // A step is near when some pixel of the 3 by 3 block around it is within 24 of the
                // line's colour in summed channel differences.
                if (best <= 24) near++;
            }
            // Every step of a solid line must be near; a dotted line only needs steps / 3 = 13 of
            // its 40, its gaps being expected.
            if (l.style == PS_SOLID) {
                EXPECT_LE(worst, 24) << l.name << " is faint at width " << width;
            } else {
                EXPECT_GE(near, steps / 3) << l.name << " is faint at width " << width;
                // Dotted, not a solid line in its colour.
                int gaps = 0;
                // A column counts as a gap when all three pixels around the row are white; width
                // 340 has columns 68 to 170, so at least 25 of its 103 must be gaps.
                for (int px = x(1000); px < x(2500); px++) {
                    bool clear = true;
                    for (int dy = -1; dy <= 1; dy++) clear = clear && at(px, y(l.from.y) + dy) == RGB(255, 255, 255);
                    gaps += clear;
                }
                EXPECT_GE(gaps, (x(2500) - x(1000)) / 4) << l.name << " is not dotted at width " << width;
            }
        }
        // Across x 3100 to 4400 the three rows around the row's y must be white, since the cover
        // was filled after the line.
        for (int px = x(3100); px < x(4400); px++)
            for (int dy = -1; dy <= 1; dy++)
                EXPECT_EQ(at(px, y(1000) + dy), RGB(255, 255, 255)) << "the cover lost to the row at width " << width;
    }
    DeleteEnhMetaFile(page);
    DeleteDC(dc);
}

}   // namespace
