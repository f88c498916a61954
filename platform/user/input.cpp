// The raw-input queue and its routing, capture, the cursor position and
// the asynchronous key state.
#include "platform/user/geometry.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/message.h"
#include "platform/user/settings.h"
#include "platform/user/window.h"
#include "platform/user/input_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>

namespace {

// One queued input event, together with what its resolution has settled so far: the target window,
// the hit-test code, the thread that must take it, and the windows that answered HTTRANSPARENT.
struct RawEvent {
    RawInput in;
    // Taken from nextSerial. TakeRawInput drops the lock while it works, so after relocking it
    // compares this value to check that the head is still the same event.
    uint64_t serial = 0;
    DWORD time = 0;
    WPARAM mk = 0;                 // MK_* after this event
    bool alt = false, ctrl = false;
    bool repeat = false;
    bool altTap = false;           // an Alt release whose press came in the same focus, nothing else pressed since
    // Resolution.
    bool resolved = false;
    // When this window has been destroyed, TakeRawInput clears resolved and resolves the event
    // again. ForgetForegroundAndCapture likewise unresolves every event aimed at a window it
    // forgets.
    HWND target = nullptr;
    int hit = HTCLIENT;
    // The thread that resolved the event. Only this thread removes it; any other thread that sees
    // the head just kicks this one.
    std::shared_ptr<CThreadData> thread;
    // Passed to PointerWindowSkipping, so the next resolution looks past these windows to the
    // window beneath.
    std::vector<HWND> skip;        // answered HTTRANSPARENT
    // Set while a thread resolves the head outside the lock. Every other TakeRawInput call returns
    // false until it is cleared. ForgetInputThread clears it when that thread goes away.
    CThreadData* resolving = nullptr;
};

// Input state shared by all threads. Every field is read and written under lock.
struct InputState {
    std::mutex lock;
    std::deque<RawEvent> raw;
    uint64_t nextSerial = 1;
    // One byte per virtual key: bit 0x80 means down, bit 1 is the toggle that ApplyKey flips on
    // each press.
    BYTE async[256] = {};
    POINT cursor{0, 0};
    RECT clip{};
    bool clipOn = false;
    HWND capture = nullptr;
    // The thread that took the last input and has not asked again: nobody
    // else resolves the head meanwhile, so a press handler's SetCapture
    // catches the moves queued after it.
    std::weak_ptr<CThreadData> turn;
    // The GetTickCount64 tick at which turn was granted. Other threads wait at most kTurnLimit ms
    // from here.
    uint64_t turnSince = 0;
    // Focus changes the desktop reported, and how many there were at the
    // last Alt press.
    uint64_t focusInCount = 0;
    // Reset to ~0 by any non-Alt key press or any click, so the next Alt release compares unequal
    // to focusInCount and is no tap.
    uint64_t altDownAt = ~0ull;
};

// Whether the Alt release this thread took last was a tap (see RawEvent).
thread_local bool t_lastAltTap = false;

// A thread that took input and then blocks elsewhere for long does not hold
// up the others for good.
const uint64_t kTurnLimit = 500;
// The tick at which the turn holder's time runs out. It is set when TakeRawInput backs off, and
// TakeRawInputRetryTick reads and clears it.
thread_local uint64_t t_retryAt = 0;

InputState& State()
{
    // Allocated once and never deleted, so the state stays usable after static destructors have
    // run.
    static auto* s = new InputState;
    return *s;
}

// Mirrors raw.size() and is always written under lock, so RawInputPending can read it without
// taking the lock.
std::atomic<size_t> g_rawCount{0};

// The caller holds s.lock. Right and bottom are exclusive: with clip {0,0,100,50}, the point
// (120,-5) becomes (99,0).
POINT ClampLocked(InputState& s, POINT p)
{
    if (!s.clipOn) return p;
    p.x = std::max(s.clip.left, std::min(p.x, s.clip.right - 1));
    p.y = std::max(s.clip.top, std::min(p.y, s.clip.bottom - 1));
    return p;
}

// Builds the MK_* mask from the down bits of a key array. Alt has no MK bit.
WPARAM MkFromLocked(const BYTE* k)
{
    WPARAM mk = 0;
    if (k[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
    return mk;
}

// Press or release one key in a 256-byte state array. Starting from 0x00, a press gives 0x81, the
// release gives 0x01, and the next press gives 0x80.
void ApplyKey(BYTE* k, UINT vk, bool down)
{
    // Masking keeps the index inside the 256-entry array.
    vk &= 0xFF;
    if (down) k[vk] = (BYTE)(0x80 | ((k[vk] & 1) ^ 1));
    else k[vk] &= (BYTE)~0x80;
    // The sided keys move the plain one as well.
    UINT plain = (vk == VK_LSHIFT || vk == VK_RSHIFT) ? VK_SHIFT
                 : (vk == VK_LCONTROL || vk == VK_RCONTROL) ? VK_CONTROL
                 : (vk == VK_LMENU || vk == VK_RMENU) ? VK_MENU : 0;
    // The plain key's toggle bit is left alone; only its down bit follows the sided key.
    if (plain) {
        if (down) k[plain] |= 0x80;
        else k[plain] &= (BYTE)~0x80;
    }
}

// Relies on each WM_xBUTTONUP being its DOWN message plus 1. Any vk other than right or middle
// maps to the left button.
UINT ButtonMessage(UINT vk, RawKind kind)
{
    UINT base = vk == VK_RBUTTON ? WM_RBUTTONDOWN : vk == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    return kind == RawKind::ButtonDown ? base : base + 1;
}

std::shared_ptr<CThreadData> ForegroundThread(HWND* fg);

// Who should look at an unresolved head first (a hint; the real answer comes
// at resolution).
std::shared_ptr<CThreadData> LikelyThread(const RawEvent& e, HWND capture)
{
    // Keys and wheel go to the foreground thread. Pointer events go to the capture owner, or else
    // to the owner of the window under the point, looking past the event's skip list.
    switch (e.in.kind) {
    case RawKind::KeyDown:
    case RawKind::KeyUp:
    case RawKind::Wheel: {
        HWND fg;
        return ForegroundThread(&fg);
    }
    default: {
        if (capture) return OwnerOf(capture);
        HWND h = PointerWindowSkipping(e.in.pt, e.in.top, e.skip);
        return h ? OwnerOf(h) : nullptr;
    }
    }
}

HWND g_foreground = nullptr;   // guarded by State().lock

// Reads the foreground window under the state lock, then looks up its owner after releasing it.
std::shared_ptr<CThreadData> ForegroundThread(HWND* fg)
{
    {
        std::lock_guard<std::mutex> g(State().lock);
        *fg = g_foreground;
    }
    return *fg ? OwnerOf(*fg) : nullptr;
}

// The focus window of the foreground thread, else its active window.
HWND KeyTarget()
{
    HWND fg;
    std::shared_ptr<CThreadData> t = ForegroundThread(&fg);
    if (!t) return nullptr;
    // The queue fields belong to t, so they are read under t's own lock.
    std::lock_guard<std::mutex> g(t->lock);
    if (QueueOf(*t).focus) return QueueOf(*t).focus;
    return QueueOf(*t).active ? QueueOf(*t).active : fg;
}

// Walks from the window under the point up through its parents to the nearest one that accepts
// files. The walk stops at the first window that is not a child, and the 1000-step cap bounds it.
HWND DropTarget(POINT pt)
{
    HWND h = WindowUnderPointSkipping(pt, {});
    for (int i = 0; h && i < 1000; i++) {
        if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
        h = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
    }
    return nullptr;
}

bool MatchesFilter(HWND filter, HWND hwnd)
{
    // A null filter matches every window. HWND_THREAD_ONLY matches none, so input never reaches
    // such a peek.
    if (!filter) return true;
    if (filter == HWND_THREAD_ONLY) return false;
    return hwnd == filter || IsChild(filter, hwnd);
}

// isClick marks a button press, so that TakeRawInput records it as the last click.
struct Built {
    MSG msg;
    bool isClick = false;
};

// Turns a resolved event into the MSG that is handed to the caller. `last` is the previous press
// this thread took, and it is used to detect a double click.
Built BuildMessage(const RawEvent& e, const CMessageQueue::Click& last)
{
    Built b;
    MSG& m = b.msg;
    m = MSG{};
    m.hwnd = e.target;
    m.time = e.time;
    m.pt = e.in.pt;
    switch (e.in.kind) {
    case RawKind::KeyDown:
    case RawKind::KeyUp: {
        bool down = e.in.kind == RawKind::KeyDown;
        // Alt held without Ctrl, F10, or an Alt key itself without Ctrl makes a system key. Alt+F4
        // down gives WM_SYSKEYDOWN; Ctrl+Alt+X gives WM_KEYDOWN.
        bool sys = (e.alt && !e.ctrl) || e.in.vk == VK_F10 || ((e.in.vk == VK_MENU || e.in.vk == VK_LMENU || e.in.vk == VK_RMENU) && !e.ctrl);
        m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = e.in.vk;
        // Key lParam layout: repeat count 1, scan code in bits 16-23, extended in 24, Alt context
        // in 29, previous state in 30, transition in 31.
        DWORD lp = 1u | ((DWORD)(MapVirtualKeyScan(e.in.vk) & 0xFF) << 16);
        if (e.in.extended) lp |= 1u << 24;
        if (e.alt) lp |= 1u << 29;
        if (!down || e.repeat) lp |= 1u << 30;
        if (!down) lp |= 1u << 31;
        m.lParam = (LPARAM)lp;
        break;
    }
    case RawKind::Wheel:
        m.message = WM_MOUSEWHEEL;
        // The low word holds the MK_* state and the high word holds the signed wheel delta.
        m.wParam = (WPARAM)(DWORD)MAKELONG((WORD)e.mk, (WORD)(SHORT)e.in.wheel);
        m.lParam = MakePointParam(e.in.pt.x, e.in.pt.y);
        break;
    case RawKind::Drop:
        // wParam stays 0 here. TakeRawInput fills it with the drop record only when the message is
        // removed.
        m.message = WM_DROPFILES;
        break;
    default: {
        UINT msg = e.in.kind == RawKind::Move ? WM_MOUSEMOVE : ButtonMessage(e.in.vk, e.in.kind);
        if (e.in.kind == RawKind::ButtonDown) {
            b.isClick = true;
            // Non-client presses can always double-click; client presses only if the window class
            // has CS_DBLCLKS.
            bool dbl = e.hit != HTCLIENT || (GetClassLongStyle(e.target) & CS_DBLCLKS);
            // Half the double-click size on each side of the previous press: with SM_CXDOUBLECLK
            // 4, the x distance may be up to 2 pixels.
            int bx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, by = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            // The tick difference is unsigned DWORD arithmetic, so it stays correct across a tick
            // wrap.
            if (dbl && last.hwnd == e.target && last.message == msg && e.time - last.time <= GetDoubleClickTime() &&
                std::abs(e.in.pt.x - last.pt.x) <= bx && std::abs(e.in.pt.y - last.pt.y) <= by)
                msg += 2;   // the double-click message follows the button-up one
        }
        // Client messages carry client coordinates and MK_* flags.
        if (e.hit == HTCLIENT) {
            POINT c = e.in.pt;
            ScreenToClient(e.target, &c);
            m.message = msg;
            m.wParam = e.mk;
            m.lParam = MakePointParam(c.x, c.y);
        } else {
            // Client and non-client mouse messages have the same layout relative to their move
            // message, so WM_LBUTTONDOWN maps to WM_NCLBUTTONDOWN by this offset. wParam then
            // carries the hit code and lParam carries screen coordinates.
            m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
            m.wParam = (WPARAM)(intptr_t)e.hit;
            m.lParam = MakePointParam(e.in.pt.x, e.in.pt.y);
        }
        break;
    }
    }
    return b;
}

// A click inside an MDI child frame that is not its client's active one
// activates that frame as a click in an inactive window would.
bool InInactiveChildFrame(HWND hwnd)
{
    // The first MDI child found on the way up decides. Reaching a window that is not a child means
    // no MDI frame is involved.
    for (int i = 0; hwnd && i < 1000; i++) {
        const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
        if (!(style & WS_CHILD)) return false;
        HWND parent = GetParent(hwnd);
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD)
            return parent && (HWND)(intptr_t)SendMessage(parent, WM_MDIGETACTIVE, 0, 0) != hwnd;
        hwnd = parent;
    }
    return false;
}

}  // namespace



// Marks the input kind on the thread's queue, counts the kick, and wakes one waiter. The caller
// must not hold State().lock, because this takes t.lock.
void KickThread(CThreadData& t, UINT bits)
{
    std::lock_guard<std::mutex> g(t.lock);
    QueueOf(t).inputBits |= bits;
    QueueOf(t).changeBits |= bits;
    QueueOf(t).inputKicks++;
    t.wake.notify_one();
}

// Drop counts as posted-message input. Wheel falls to the default and counts as a button.
static UINT BitsOf(RawKind k)
{
    switch (k) {
    case RawKind::KeyDown:
    case RawKind::KeyUp: return QS_KEY;
    case RawKind::Move: return QS_MOUSEMOVE;
    case RawKind::Drop: return QS_POSTMESSAGE;
    default: return QS_MOUSEBUTTON;
    }
}

// Records one event from the display. Under the lock it updates the async key state, the cursor
// and the Alt-tap bookkeeping, then appends the event. After that it wakes whichever thread should
// look at the head first. The head may be an older event than this one; the bits still describe
// the new event.
void QueueRawInput(RawInput input)
{
    InputState& s = State();
    std::shared_ptr<CThreadData> hint;
    UINT bits = BitsOf(input.kind);
    const bool lockKey = input.vk == VK_CAPITAL || input.vk == VK_NUMLOCK || input.vk == VK_SCROLL;
    bool lockToggled = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        RawEvent e;
        e.serial = s.nextSerial++;
        e.time = GetTickCount();
        if (input.kind == RawKind::KeyDown || input.kind == RawKind::KeyUp) {
            // A press whose key is already down in the async state is an autorepeat.
            e.repeat = input.kind == RawKind::KeyDown && (s.async[input.vk & 0xFF] & 0x80);
            const bool alt = input.vk == VK_MENU || input.vk == VK_LMENU || input.vk == VK_RMENU;
            // Remembers how many focus changes there had been at this Alt press. The release
            // compares against this count.
            if (alt && input.kind == RawKind::KeyDown && !e.repeat) s.altDownAt = s.focusInCount;
            // A tap needs a press that was not missed, Alt still down before this release applies,
            // and no focus change or other press since. An Alt press at count 3 released at count
            // 3 is a tap; if an activation raised the count to 4 meanwhile, it is not.
            if (alt && input.kind == RawKind::KeyUp)
                e.altTap = !input.missed && (s.async[VK_MENU] & 0x80) && s.altDownAt == s.focusInCount;
            // Another key with Alt down makes its release no tap, whoever took that key.
            if (!alt && input.kind == RawKind::KeyDown) s.altDownAt = ~0ull;
            ApplyKey(s.async, input.vk, input.kind == RawKind::KeyDown);
            lockToggled = lockKey && input.kind == RawKind::KeyDown && !e.repeat;
            // Key and wheel events carry the current cursor position.
            input.pt = s.cursor;
        } else if (input.kind == RawKind::Wheel) {
            input.pt = s.cursor;
        } else {
            // Pointer positions are clamped to the clip, and the cursor follows them even when the
            // event lies outside our windows.
            input.pt = ClampLocked(s, input.pt);
            s.cursor = input.pt;
            // Such an event only moves the cursor. It is neither queued nor wakes anyone.
            if (input.outside) return;
            if (input.kind == RawKind::ButtonDown || input.kind == RawKind::ButtonUp)
                ApplyKey(s.async, input.vk, input.kind == RawKind::ButtonDown);
            if (input.kind == RawKind::ButtonDown) s.altDownAt = ~0ull;   // nor does a click
        }
        // Computed after this event is applied, so a press already counts as down in its own
        // message.
        e.mk = MkFromLocked(s.async);
        e.alt = (s.async[VK_MENU] & 0x80) != 0;
        e.ctrl = (s.async[VK_CONTROL] & 0x80) != 0;
        e.in = std::move(input);
        s.raw.push_back(std::move(e));
        g_rawCount = s.raw.size();
    }
    // Where the display keeps no lock state, the presses are the keyboard's
    // (the display tells its own changes).
    if (lockToggled && Backend().LockKeys() < 0) TellLockKeysChanged();
    // Wake whoever may take the head.
    {
        HWND capture;
        RawEvent head;
        {
            std::lock_guard<std::mutex> g(s.lock);
            // Another thread may have taken every event since the lock was released.
            if (s.raw.empty()) return;
            // Only the fields LikelyThread reads are copied.
            head.in = s.raw.front().in;
            head.skip = s.raw.front().skip;
            capture = s.capture;
            // A thread holding the turn is the only one that may resolve the head, so it is woken
            // first.
            if (auto t = s.turn.lock()) hint = t;
        }
        if (!hint) hint = LikelyThread(head, capture);
        if (!hint) {
            // Nothing under the point: some thread must still drop it, or
            // it would hold up the input behind it.
            HWND fg;
            hint = ForegroundThread(&fg);
        }
        if (hint) KickThread(*hint, bits);
    }
}

// Both functions read the counter without the lock, so the answer may already be stale.
bool RawInputPending() { return g_rawCount.load() != 0; }
bool RawInputWaiting() { return g_rawCount.load() != 0; }

// Gives the text only for the message identical in all five fields to the last key press this
// thread took (recorded in TakeRawInput). Any other message returns false.
bool KeyTextOf(const MSG& msg, std::u32string* text)
{
    CThreadData& self = CurrentThreadData();
    std::lock_guard<std::mutex> g(self.lock);
    const MSG& k = QueueOf(self).lastKey;
    if (k.hwnd != msg.hwnd || k.message != msg.message || k.wParam != msg.wParam || k.lParam != msg.lParam ||
        k.time != msg.time)
        return false;
    *text = QueueOf(self).lastKeyText;
    return true;
}

// Called when a thread goes away. It drops the thread's turn, clears its resolving marks, and
// unresolves a head assigned to it, so that another thread resolves that event afresh.
void ForgetInputThread(CThreadData& thread)
{
    InputState& s = State();
    std::shared_ptr<CThreadData> next;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (auto t = s.turn.lock(); t.get() == &thread) s.turn.reset();
        for (RawEvent& e : s.raw)
            if (e.resolving == &thread) e.resolving = nullptr;
        if (!s.raw.empty() && s.raw.front().thread.get() == &thread) {
            s.raw.front().resolved = false;
            s.raw.front().thread = nullptr;
        }
    }
}

// Each round either delivers the head, drops it, skips a transparent window, or resolves it and
// delivers it in the next round. It returns false when another thread holds the turn, the head is
// being resolved, the head belongs to another thread, or the head fails the filter. At most 256
// rounds run.
bool TakeRawInput(MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    std::shared_ptr<CThreadData> self = CurrentThreadDataPtr();
    InputState& s = State();
    for (int rounds = 0; rounds < 256; rounds++) {
        RawEvent head;
        HWND capture;
        {
            std::lock_guard<std::mutex> g(s.lock);
            if (s.raw.empty()) break;
            std::shared_ptr<CThreadData> turn = s.turn.lock();
            // Another thread took the last input less than kTurnLimit ms ago: with turnSince 10000
            // and now 10200, the caller may retry at 10500.
            if (turn && turn != self && GetTickCount64() - s.turnSince < kTurnLimit) {
                t_retryAt = s.turnSince + kTurnLimit;
                return false;
            }
            // The turn ends once it runs out, or when its holder asks again.
            s.turn.reset();
            RawEvent& h = s.raw.front();
            // The flag can be ours: a handler sent during resolution may call back in here.
            if (h.resolving) return false;   // being resolved (maybe by us, re-entered)
            if (h.resolved && h.target && !IsWindow(h.target)) h.resolved = false;
            if (h.resolved) {
                if (h.thread != self) {
                    std::shared_ptr<CThreadData> t = h.thread;
                    UINT bits = BitsOf(h.in.kind);
                    // KickThread takes the other thread's lock, so this lock is released around
                    // the call. Relocking keeps the lock_guard's unlock balanced.
                    s.lock.unlock();
                    KickThread(*t, bits);
                    s.lock.lock();
                    return false;
                }
                // The copy is used after the lock is released.
                head = h;
            } else {
                h.resolving = self.get();
                head = h;
            }
            capture = s.capture;
        }
        if (head.resolved) {
            CMessageQueue::Click last;
            {
                std::lock_guard<std::mutex> g(self->lock);
                last = QueueOf(*self).lastClick;
            }
            Built b = BuildMessage(head, last);
            // A mismatch leaves the head where it is, and nothing behind it can pass it.
            if (!MatchesFilter(filter, b.msg.hwnd)) return false;
            // A range of 0 and 0 accepts every message.
            if (!((filterMin == 0 && filterMax == 0) || (b.msg.message >= filterMin && b.msg.message <= filterMax)))
                return false;
            if (head.in.kind == RawKind::Drop) {
                // The drop record is made when the message is taken.
                if (!remove) {
                    // A peek gets no record, so a record is made only once, when the message is
                    // removed.
                    b.msg.wParam = 0;
                } else {
                    b.msg.wParam = (WPARAM)MakeDropRecord(head.in.files, head.in.pt, head.target);
                }
            }
            *out = b.msg;
            if (!remove) return true;
            {
                std::lock_guard<std::mutex> g(s.lock);
                // The head changed while unlocked, for example because it was removed elsewhere,
                // so this round is started over.
                if (s.raw.empty() || s.raw.front().serial != head.serial) continue;
                s.raw.pop_front();
                g_rawCount = s.raw.size();
                // The turn is granted only while more input waits behind the event just taken.
                if (!s.raw.empty()) {
                    s.turn = self;
                    s.turnSince = GetTickCount64();
                }
            }
            std::lock_guard<std::mutex> g(self->lock);
            CMessageQueue& q = QueueOf(*self);
            switch (head.in.kind) {
            case RawKind::KeyDown:
            case RawKind::KeyUp:
                // The thread's own key state moves when an event is taken; the async state already
                // moved when it was queued.
                ApplyKey(q.keyState, head.in.vk, head.in.kind == RawKind::KeyDown);
                if (head.in.kind == RawKind::KeyUp) t_lastAltTap = head.altTap;
                if (head.in.kind == RawKind::KeyDown) {
                    q.lastKey = b.msg;
                    q.lastKeyText = head.in.text;
                }
                break;
            case RawKind::ButtonDown:
            case RawKind::ButtonUp:
                ApplyKey(q.keyState, head.in.vk, head.in.kind == RawKind::ButtonDown);
                break;
            default: break;
            }
            if (b.isClick) {
                UINT press = b.msg.message;
                // Double-click messages sit 2 above their down message, and the buttons are spaced
                // by 3. For example, WM_RBUTTONDBLCLK minus WM_LBUTTONDOWN is 5, and 5 % 3 == 2.
                bool wasDouble = (press >= WM_MOUSEFIRST && (press - WM_LBUTTONDOWN) % 3 == 2) ||
                                 (press >= WM_NCMOUSEMOVE && press <= WM_NCMBUTTONDBLCLK && (press - WM_NCLBUTTONDOWN) % 3 == 2);
                if (wasDouble)
                    q.lastClick = CMessageQueue::Click{};   // a third press is a press again
                else
                    q.lastClick = CMessageQueue::Click{head.target, ButtonMessage(head.in.vk, head.in.kind),
                                                       head.time, head.in.pt};
            }
            // Packed as signed 16-bit x in the low word and y in the high word.
            q.lastMessagePos = (DWORD)MAKELONG((WORD)(SHORT)head.in.pt.x, (WORD)(SHORT)head.in.pt.y);
            q.lastMessageTime = head.time;
            return true;
        }

        // Resolve the head: only the thread that owns the candidate asks it.
        HWND target = nullptr;
        int hit = HTCLIENT;
        bool drop = false;
        std::shared_ptr<CThreadData> other;
        bool transparent = false;
        switch (head.in.kind) {
        case RawKind::KeyDown:
        case RawKind::KeyUp:
        case RawKind::Wheel:
            // Keys and wheel go to the foreground thread's focus window. With no foreground
            // window, the event is dropped.
            target = KeyTarget();
            if (!target) drop = true;
            break;
        case RawKind::Drop:
            target = DropTarget(head.in.pt);
            if (!target) drop = true;
            break;
        default:
            // A live capture window takes pointer events without a hit test.
            if (capture && IsWindow(capture)) {
                target = capture;
                break;
            }
            target = PointerWindowSkipping(head.in.pt, head.in.top, head.skip);
            if (!target) {
                drop = true;
                break;
            }
            // Only the owning thread sends WM_NCHITTEST. For any other owner, `other` is set below
            // and that thread is kicked.
            if (OwnerOf(target) != self) break;
            hit = (int)SendMessage(target, WM_NCHITTEST, 0, MakePointParam(head.in.pt.x, head.in.pt.y));
            if (hit == HTTRANSPARENT) transparent = true;
            break;
        }
        if (target && !drop) {
            std::shared_ptr<CThreadData> owner = OwnerOf(target);
            if (owner != self) other = owner;
        }
        bool eat = false;
        // Mouse activation and the cursor are handled only for pointer events aimed at our own
        // non-transparent window that is not the capture window.
        if (!drop && !other && !transparent && head.in.kind != RawKind::KeyDown && head.in.kind != RawKind::KeyUp &&
            head.in.kind != RawKind::Wheel && head.in.kind != RawKind::Drop && !(capture && target == capture)) {
            UINT msg = head.in.kind == RawKind::Move ? WM_MOUSEMOVE : ButtonMessage(head.in.vk, head.in.kind);
            if (head.in.kind == RawKind::ButtonDown) {
                HWND top = GetAncestor(target, GA_ROOT);
                // Only when the press lands in a top-level window that is not active, or in an
                // inactive MDI child.
                if (top && (top != GetActiveWindow() || InInactiveChildFrame(target))) {
                    LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELONG((WORD)hit, (WORD)msg));
                    // Rechecked after the handler, which may have destroyed or activated the
                    // window. WS_EX_NOACTIVATE refuses activation.
                    if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) && IsWindow(top) && top != GetActiveWindow() &&
                        !(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
                        ActivateWindow(top, WA_CLICKACTIVE);
                    // An eaten press is removed from the queue and never delivered.
                    if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) eat = true;
                }
            }
            if (!eat && IsWindow(target)) SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELONG((WORD)hit, (WORD)msg));
            // The target is not added to skip, because it no longer exists.
            if (!IsWindow(target)) transparent = true;   // gone: resolve again
        }
        {
            std::lock_guard<std::mutex> g(s.lock);
            // The head was removed or replaced while unlocked, so the next round looks again.
            if (s.raw.empty() || s.raw.front().serial != head.serial) continue;
            RawEvent& h = s.raw.front();
            h.resolving = nullptr;
            if (drop || eat) {
                s.raw.pop_front();
                g_rawCount = s.raw.size();
                continue;
            }
            if (other) {
                // Not ours: its owner resolves it.
                s.lock.unlock();
                KickThread(*other, BitsOf(head.in.kind));
                s.lock.lock();
                return false;
            }
            if (transparent) {
                // The next hit test looks past this window to the one beneath.
                if (target && IsWindow(target)) h.skip.push_back(target);
                continue;
            }
            // The next round sees the event resolved for this thread and delivers it.
            h.resolved = true;
            h.target = target;
            h.hit = hit;
            h.thread = self;
        }
    }
    // Reached once the queue is empty or the rounds run out. The thread's input bits are cleared.
    std::lock_guard<std::mutex> g(self->lock);
    QueueOf(*self).inputBits = 0;
    return false;
}

// ---- Capture ----

// The display grabs the pointer for the capture window's top-level surface.
static void TellBackendGrab(HWND capture)
{
    HWND top = nullptr;
    if (capture) {
        std::lock_guard<std::mutex> g(WindowLock());
        top = TopLevelOfLocked(capture);
    }
    Backend().GrabChanged(top);
}

// One capture window is shared by all threads. The previous holder gets WM_CAPTURECHANGED with the
// new window in lParam.
HWND SetCapture(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    InputState& s = State();
    HWND old;
    {
        std::lock_guard<std::mutex> g(s.lock);
        old = s.capture;
        s.capture = hwnd;
    }
    // The display is told only when the capture actually changes.
    if (old != hwnd) TellBackendGrab(hwnd);
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
    // The previous owner's answer is only returned to its own thread.
    return old && OwnerOf(old).get() == &CurrentThreadData() ? old : nullptr;
}

// A capture held by another thread's window reads as null.
HWND GetCapture()
{
    HWND c;
    {
        std::lock_guard<std::mutex> g(State().lock);
        c = State().capture;
    }
    if (!c) return nullptr;
    std::shared_ptr<CThreadData> t = OwnerOf(c);
    return t.get() == &CurrentThreadData() ? c : nullptr;
}

// Returns TRUE on every path, including when there is no capture or it belongs to another thread.
BOOL ReleaseCapture()
{
    InputState& s = State();
    HWND old;
    {
        std::lock_guard<std::mutex> g(s.lock);
        old = s.capture;
    }
    if (!old) return TRUE;
    // Only the thread that holds the capture releases it.
    std::shared_ptr<CThreadData> owner = OwnerOf(old);
    if (owner && owner.get() != &CurrentThreadData()) return TRUE;
    {
        std::lock_guard<std::mutex> g(s.lock);
        // Another call may have changed the capture while OwnerOf ran unlocked.
        if (s.capture != old) return TRUE;
        s.capture = nullptr;
    }
    TellBackendGrab(nullptr);
    if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// The display lost its grab. The capture is cleared without telling the display again, and the
// notice is posted to the window's own thread.
void ReportCaptureLost()
{
    InputState& s = State();
    HWND old;
    {
        std::lock_guard<std::mutex> g(s.lock);
        old = s.capture;
        s.capture = nullptr;
    }
    if (old && IsWindow(old)) PostMessage(old, WM_CAPTURECHANGED, 0, 0);
}

// ---- Cursor position ----

BOOL GetCursorPos(POINT* pt)
{
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> g(State().lock);
    *pt = State().cursor;
    return TRUE;
}

// Only the stored position changes; no move event is queued.
BOOL SetCursorPos(int x, int y)
{
    InputState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.cursor = ClampLocked(s, POINT{x, y});
    return TRUE;
}

// A null or empty rectangle lifts the clip. The stored cursor is clamped only by later moves and
// SetCursorPos.
BOOL ClipCursor(const RECT* r)
{
    InputState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (!r || IsRectEmpty(r)) {
        s.clipOn = false;
        return TRUE;
    }
    s.clip = *r;
    s.clipOn = true;
    return TRUE;
}

// Without a clip, reports the whole primary screen.
BOOL GetClipCursor(RECT* r)
{
    if (!r) return FALSE;
    InputState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    *r = s.clipOn ? s.clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

DWORD GetMessagePos()
{
    CThreadData& self = CurrentThreadData();
    std::lock_guard<std::mutex> g(self.lock);
    return QueueOf(self).lastMessagePos;
}

DWORD GetDoubleClickTime() { return 500; }

// Reports only the down bit, as 0x8000. The toggle bit is not reported.
SHORT GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 255) return 0;
    std::lock_guard<std::mutex> g(State().lock);
    return (State().async[vk] & 0x80) ? (SHORT)0x8000 : 0;
}

// Both the old and the new foreground owners are told that the keys moved.
void SetForegroundInternal(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> g(State().lock);
        old = g_foreground;
        g_foreground = hwnd;
    }
    if (old == hwnd) return;
    NoteKeysMoved(old);
    NoteKeysMoved(hwnd);
}

// Ended threads are skipped.
static void NoteKeysMovedFor(CThreadData& t)
{
    std::lock_guard<std::mutex> g(t.lock);
    if (t.ended) return;
    QueueOf(t).keysMoved = true;
    t.wake.notify_one();
}

void NoteKeysMoved(HWND hwnd)
{
    if (!hwnd) return;
    if (std::shared_ptr<CThreadData> t = OwnerOf(hwnd)) NoteKeysMovedFor(*t);
}

// The desktop's activations as they came, numbered: each is posted to its
// window's thread, which takes it when it is free.
static std::atomic<uint64_t> g_desktopActivations{0};

// Pre-increment makes the first serial 1, leaving 0 free to mean "not from the desktop".
static WPARAM NextDesktopActivation() { return (WPARAM)++g_desktopActivations; }

// Serial 0 always counts as latest. If serials 3 and 4 were posted, 3 is stale when it is taken
// because the counter reads 4.
bool DesktopActivationIsLatest(WPARAM serial) { return serial == 0 || serial == (WPARAM)g_desktopActivations.load(); }

HWND GetForegroundWindow()
{
    std::lock_guard<std::mutex> g(State().lock);
    return g_foreground;
}

// Forgets a window: foreground and capture references are cleared, and queued events resolved to
// it become unresolved.
void ForgetForegroundAndCapture(HWND hwnd)
{
    InputState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (g_foreground == hwnd) g_foreground = nullptr;
    if (s.capture == hwnd) s.capture = nullptr;
    for (RawEvent& e : s.raw)
        if (e.target == hwnd) {
            e.resolved = false;
            e.thread = nullptr;
        }
}

// Cursor position and foreground are left as they were.
void ResetInputForTest()
{
    InputState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.raw.clear();
    g_rawCount = 0;
    memset(s.async, 0, sizeof s.async);
    s.clipOn = false;
    s.capture = nullptr;
    s.turn.reset();
}

// Unlike GetCapture, returns the capture whatever thread owns it.
HWND CaptureWindowAnyThread()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().capture;
}

// A key the desktop delivered to a top-level window that is not in the
// foreground (another thread's window took it while the desktop kept the
// focus here): the foreground follows the desktop before the key is routed.
// Windows it owns (menus, popups, floating bars) keep it.
static void FollowKeyboardFocus(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!top || !IsWindowEnabled(top)) return;
    HWND fg = GetForegroundWindow();
    // Windows sharing a root owner with the foreground window keep the foreground where it is.
    if (!fg || fg == top || !IsWindow(fg) || GetAncestor(fg, GA_ROOTOWNER) == GetAncestor(top, GA_ROOTOWNER)) return;
    SetForegroundInternal(top);
    PostMessage(top, WM_BACKEND_ACTIVATE, NextDesktopActivation(), 0);
}

// The window that takes the input meant for a disabled top-level window:
// a visible, enabled window it owns (its modal dialog; not a floating bar
// or another tool window).
static HWND EnabledPopupOf(HWND top)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{top};
    EnumAllTopLevelWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = (Search*)p;
            if (h == s->owner || !IsWindowVisible(h) || !IsWindowEnabled(h)) return TRUE;
            // Both WS_CAPTION bits must be set.
            if ((GetWindowLongPtr(h, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return TRUE;   // menus, tips
            if (GetWindowLongPtr(h, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) return TRUE;
            for (HWND o = GetWindow(h, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
                if (o == s->owner) {
                    s->found = h;
                    return FALSE;
                }
            return TRUE;
        },
        (LPARAM)&search);
    return search.found;
}

namespace {

// Every thread with windows: its key state is what GetKeyState answers.
std::vector<std::shared_ptr<CThreadData>> ThreadsWithWindows()
{
    std::vector<std::shared_ptr<CThreadData>> threads;
    EnumAllTopLevelWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* out = (std::vector<std::shared_ptr<CThreadData>>*)p;
            if (std::shared_ptr<CThreadData> t = OwnerOf(h); t && std::find(out->begin(), out->end(), t) == out->end())
                out->push_back(t);
            return TRUE;
        },
        (LPARAM)&threads);
    return threads;
}

}  // namespace

void NoteKeysMovedEverywhere()
{
    for (const auto& t : ThreadsWithWindows()) NoteKeysMovedFor(*t);
}

// Bit 0 is Caps Lock, bit 1 Num Lock, bit 2 Scroll Lock. A negative answer from the display means
// it keeps no lock state, so the async toggle bits decide: Caps and Scroll on give 5.
int KeyboardLocks()
{
    const int locks = Backend().LockKeys();
    if (locks >= 0) return locks;
    std::lock_guard<std::mutex> g(State().lock);
    const BYTE* k = State().async;
    return (k[VK_CAPITAL] & 1) | ((k[VK_NUMLOCK] & 1) << 1) | ((k[VK_SCROLL] & 1) << 2);
}

// A WM_NULL reaches every thread with windows, waking it for its idle pass.
void TellLockKeysChanged()
{
    // Each thread's idle pass brings its key panes up to date, whether its
    // windows are active or not.
    for (const auto& t : ThreadsWithWindows()) PostThreadMessage(t->id, WM_NULL, 0, 0);
}

// Copies the display's lock states into the toggle bits and keeps the down bits. With locks == 2,
// only Num Lock's toggle bit is set.
void FollowLockKeys()
{
    const int locks = Backend().LockKeys();
    if (locks < 0) return;
    auto fix = [locks](BYTE* k) {
        const UINT keys[3] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
        for (int i = 0; i < 3; i++) k[keys[i]] = (BYTE)((k[keys[i]] & 0x80) | ((locks >> i) & 1));
    };
    {
        std::lock_guard<std::mutex> g(State().lock);
        fix(State().async);
    }
    for (const auto& t : ThreadsWithWindows()) {
        std::lock_guard<std::mutex> g(t->lock);
        fix(QueueOf(*t).keyState);
    }
}

// Brings the async and per-thread key states in line with the keys the desktop reports as down.
// Toggle bits are kept.
void ReconcileKeyState(const std::vector<UINT>& keysDown)
{
    BYTE real[256] = {};
    // Masking keeps the index inside the array.
    for (UINT vk : keysDown) real[vk & 0xFF] = 0x80;
    auto plainOf = [](UINT vk) -> UINT {
        switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return 0;
        }
    };
    // A button pressed outside our windows (on the desktop's title bar, which
    // activates us while it is held) is released there too: that release
    // never comes here, so a button is down only if we saw its press.
    auto isButton = [](UINT vk) {
        return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON;
    };
    auto fix = [&](BYTE* k) {
        for (UINT vk = 1; vk < 256; vk++) {
            const UINT plain = plainOf(vk);
            // A sided key stays as we saw it while its plain key is really down.
            bool down = real[vk] != 0;
            // If the desktop reports only VK_SHIFT down, a left shift seen down stays down and a
            // right shift seen up stays up.
            if (plain) down = (real[plain] && (k[vk] & 0x80)) || real[vk];
            else if (isButton(vk)) down = real[vk] && (k[vk] & 0x80);
            k[vk] = (BYTE)((k[vk] & 1) | (down ? 0x80 : 0));
        }
    };
    {
        std::lock_guard<std::mutex> g(State().lock);
        fix(State().async);
    }
    for (const auto& t : ThreadsWithWindows()) {
        std::lock_guard<std::mutex> g(t->lock);
        fix(QueueOf(*t).keyState);
    }
}

void ReportBackendEvent(BackendEvent e)
{
    switch (e.kind) {
    case BackendEventKind::Input:
        // The foreground follows first, so that KeyTarget routes this key to the newly followed
        // window.
        if (e.hwnd && (e.input.kind == RawKind::KeyDown || e.input.kind == RawKind::KeyUp)) FollowKeyboardFocus(e.hwnd);
        QueueRawInput(std::move(e.input));
        break;
    case BackendEventKind::Activate: {
        if (e.keysKnown) ReconcileKeyState(e.keysDown);
        // A lock key toggled while another application had the keys.
        FollowLockKeys();
        {
            // Whatever was pressed before the focus moved, its release here is no tap.
            std::lock_guard<std::mutex> g(State().lock);
            // Raising the count makes any Alt release of a press from before this activation no
            // tap.
            State().focusInCount++;
        }
        HWND hwnd = e.hwnd;
        if (IsWindow(hwnd) && !IsWindowEnabled(hwnd)) {
            // A disabled window takes no input: its modal dialog gets the focus.
            hwnd = EnabledPopupOf(hwnd);
            // With no such popup, no activation is posted.
            if (!hwnd) break;
            Backend().FocusOnDesktop(hwnd);
        }
        PostMessage(hwnd, WM_BACKEND_ACTIVATE, NextDesktopActivation(), 0);
        break;
    }
    case BackendEventKind::Stacking: MirrorTopLevelOrder(e.order); break;
    case BackendEventKind::Close: PostMessage(e.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case BackendEventKind::Move:
        // wParam packs left and top. lParam holds width and height in its low 32 bits, showState
        // in bits 32-39 and halfMaximised in bit 40. For the rect 10,20,810,620, wParam is 10 | 20
        // << 16 and the low half of lParam is 800 | 600 << 16.
        PostMessage(e.hwnd, WM_BACKEND_MOVE, (WPARAM)(DWORD)MAKELONG((WORD)(SHORT)e.rect.left, (WORD)(SHORT)e.rect.top),
                    (LPARAM)((uint64_t)(e.halfMaximised ? 1u : 0u) << 40 | (uint64_t)(e.showState & 0xFFu) << 32 |
                             (DWORD)MAKELONG((WORD)(e.rect.right - e.rect.left), (WORD)(e.rect.bottom - e.rect.top))));
        break;
    case BackendEventKind::CaptureLost: ReportCaptureLost(); break;
    case BackendEventKind::KeysMoved: NoteKeysMovedEverywhere(); break;
    case BackendEventKind::LockKeys: TellLockKeysChanged(); break;
    }
}

bool LastAltReleaseWasTap() { return t_lastAltTap; }

// Zero means no retry is pending. Each value is returned once and then cleared.
uint64_t TakeRawInputRetryTick()
{
    uint64_t t = t_retryAt;
    t_retryAt = 0;
    return t;
}
