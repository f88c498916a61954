// The headless input test interface.
#include "platform/backend/headless_input.h"

namespace {

// Decodes UTF-8 into code points by the lead byte: 0xxxxxxx gives 1 byte, 110xxxxx 2, 1110xxxx 3
// and 11110xxx 4. Continuation bytes are not checked.
std::u32string Decode(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A lead byte of no known form, or a sequence cut short by the end of the string, becomes
        // one code point equal to that byte.
        if (n == 0 || i + (size_t)n > s.size()) {
            out.push_back(c);   // a stray byte stands for itself
            i++;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for n = 2, 0xFF >> 3 is 0x1F. For "é" (C3
        // A9), 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 is 0xE9.
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; k++) cp = (cp << 6) | ((unsigned char)s[i + (size_t)k] & 0x3F);
        out.push_back(cp);
        i += (size_t)n;
    }
    return out;
}

// The key a US layout types a character with, and whether Shift is needed.
UINT KeyOf(char32_t c, bool* shift)
{
    *shift = false;
    // A lowercase letter types its uppercase virtual key without Shift; an uppercase letter types
    // the same key with Shift.
    if (c >= 'a' && c <= 'z') return (UINT)(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') {
        *shift = true;
        return (UINT)c;
    }
    if (c >= '0' && c <= '9') return (UINT)c;
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r':
    case '\n': return VK_RETURN;
    case '\t': return VK_TAB;
    // Every other character, punctuation included, goes out as this text-only key carrying the
    // character.
    default: return 0xE5;   // a key with text only (as an input method)
    }
}

}  // namespace

void InjectKey(UINT vk, bool down, const std::string& text)
{
    RawInput in;
    in.kind = down ? RawKind::KeyDown : RawKind::KeyUp;
    in.vk = vk;
    // Only a press carries text; a release carries none.
    if (down) in.text = Decode(text);
    QueueRawInput(std::move(in));
}

void InjectKeyStroke(UINT vk, const std::string& text)
{
    InjectKey(vk, true, text);
    InjectKey(vk, false);
}

void InjectText(const std::string& utf8)
{
    // The press is queued directly with the decoded code point, rather than through InjectKey,
    // which would take UTF-8. Any Shift press and release wraps the keystroke.
    for (char32_t c : Decode(utf8)) {
        bool shift;
        UINT vk = KeyOf(c, &shift);
        if (shift) InjectKey(VK_SHIFT, true);
        RawInput in;
        in.kind = RawKind::KeyDown;
        in.vk = vk;
        in.text = std::u32string(1, c);
        QueueRawInput(std::move(in));
        InjectKey(vk, false);
        if (shift) InjectKey(VK_SHIFT, false);
    }
}

void InjectMouseMove(int x, int y)
{
    RawInput in;
    in.kind = RawKind::Move;
    in.pt = POINT{x, y};
    QueueRawInput(std::move(in));
}

void InjectButton(UINT buttonVk, bool down, int x, int y)
{
    RawInput in;
    in.kind = down ? RawKind::ButtonDown : RawKind::ButtonUp;
    in.vk = buttonVk;
    in.pt = POINT{x, y};
    QueueRawInput(std::move(in));
}

void InjectClick(int x, int y, UINT buttonVk)
{
    // The move comes first, so the button events land where the pointer is; the wheel event
    // likewise carries no point of its own and relies on its move.
    InjectMouseMove(x, y);
    InjectButton(buttonVk, true, x, y);
    InjectButton(buttonVk, false, x, y);
}

void InjectWheel(int x, int y, int delta)
{
    InjectMouseMove(x, y);
    RawInput in;
    in.kind = RawKind::Wheel;
    in.wheel = delta;
    QueueRawInput(std::move(in));
}

void InjectDropFiles(int x, int y, const std::vector<std::string>& files)
{
    RawInput in;
    in.kind = RawKind::Drop;
    in.pt = POINT{x, y};
    in.files = files;
    QueueRawInput(std::move(in));
}

int PumpUntilIdle(const std::function<bool(MSG&)>& filter)
{
    int count = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        count++;
        // WM_QUIT is counted and posted again, so the thread's own loop still sees it; pumping
        // stops there.
        if (m.message == WM_QUIT) {
            PostQuitMessage((int)m.wParam);
            break;
        }
        // A message the filter takes is neither translated nor dispatched, but it is still
        // counted.
        if (filter && filter(m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return count;
}

HWND CurrentCapture()
{
    // GetCapture answers per thread; the read-back answers for everyone.
    return CaptureWindowAnyThread();
}

std::string CurrentCursorName()
{
    HCURSOR c = GetCursor();
    int id = 0;
    const char* name = nullptr;
    if (!c || !DescribeCursor(c, &id, &name)) return "";
    // A standard id wins over a resource name, giving for example "IDC:32513"; a cursor with
    // neither gives "".
    if (id) return "IDC:" + std::to_string(id);
    return name ? name : "";
}

std::string ClipboardText()
{
    std::vector<unsigned char> b = ClipboardBytes(CF_TEXT);
    return std::string(b.begin(), b.end());
}

void ResetHeadlessInput()
{
    ResetInputForTest();
    ResetClipboardForTest();
    ResetSystemSettings();
    // An all-zero key state marks every key and button as up.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    // The desktop focus goes back to this program; this reports KeysMoved only if it was
    // elsewhere.
    InjectDesktopFocus(true);
}
