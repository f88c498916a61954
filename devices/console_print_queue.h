#pragma once
// Prints on their way to a console window. A print asks nothing back, so the
// program's thread leaves it in the window's queue and goes on, instead of
// waiting for the console's thread at every line; the console takes what has
// gathered in one go. The host tells the window once (a WM_CONSOLE_IO sent
// with CONSOLE_IO_QUEUED, which a device that takes queued prints answers
// with kConsoleQueueAccepted), posts the same when a print finds nothing on
// its way yet or finds the queue half full, and sends it (the console empties
// the queue before the program goes on) ahead of every other request to the
// window and whenever kConsoleQueueLimit prints wait. A console that comes
// back by itself every frame keeps the queue told meanwhile, so prints that
// keep coming post nothing (no turn-taking with the console per print).
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "devices/device_protocol.h"
#include "platform/types.h"

// One print request that owns its values and options.
struct QueuedConsolePrint {
    std::string title;
    std::vector<ConsoleIoItem> items;
    std::vector<std::vector<ConsoleIoOption>> options;  // items[i].options points into options[i]
};

// Room for a frame's prints at the program's full speed.
constexpr size_t kConsoleQueueLimit = 32768;

class CConsolePrintQueue {
public:
    // Program side. True when the window must be told (no drain is on its
    // way, or half the room is taken); `waiting` receives how many prints
    // wait now.
    bool Push(QueuedConsolePrint&& print, size_t& waiting);
    // Console side: every print gathered so far, oldest first, each handed
    // to `print` outside the lock. A drain inside a drain (a message the
    // printing sent to the window) leaves the rest to the outer one. With
    // `stayTold` the console promises to come back (and to call Release).
    void Drain(const std::function<void(ConsoleIoRequest&)>& print, bool stayTold = false);
    // Console side, after a drain that stayed told: true when nothing waits
    // (the next print tells the window again); false when prints came
    // meanwhile and the console must come back for them.
    bool Release();
    bool Empty() const { return m_count.load(std::memory_order_acquire) == 0; }
    // The prints of a window that has gone: nobody will read them.
    void Discard();

private:
    std::mutex m_lock;
    std::deque<QueuedConsolePrint> m_prints;
    std::atomic<size_t> m_count{0};
    bool m_told = false;       // a drain is on its way to the window
    bool m_draining = false;   // the console's thread is inside Drain
};

// Host side: the queue of a console window that takes queued prints (told on
// first use), or null when the device answers the old way only.
CConsolePrintQueue* ConsolePrintQueueOf(HWND window);
// Host side: the window's queued prints are shown before the caller's next
// request to it (a send; nothing when none wait).
void SendQueuedConsolePrints(HWND window);
