// Prints on their way to a console window.
#include "devices/console_print_queue.h"

#include <memory>
#include <unordered_map>

#include "platform/user/user.h"

bool CConsolePrintQueue::Push(QueuedConsolePrint&& print, size_t& waiting)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_prints.push_back(std::move(print));
    waiting = m_prints.size();
    m_count.store(waiting, std::memory_order_release);
    const bool tell = !m_told || waiting == kConsoleQueueLimit / 2;
    m_told = true;
    return tell;
}

void CConsolePrintQueue::Drain(const std::function<void(ConsoleIoRequest&)>& print, bool stayTold)
{
    std::deque<QueuedConsolePrint> batch;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_draining) return;
        m_draining = true;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_prints.empty()) {
                // Prints from here on need a drain of their own.
                if (!stayTold) m_told = false;
                m_draining = false;
                return;
            }
            batch.swap(m_prints);
            m_count.store(0, std::memory_order_release);
        }
        for (QueuedConsolePrint& p : batch) {
            ConsoleIoRequest request;
            request.title = p.title;
            request.items = p.items.empty() ? nullptr : p.items.data();
            request.itemCount = (uint32_t)p.items.size();
            print(request);
        }
        batch.clear();
    }
}

bool CConsolePrintQueue::Release()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_prints.empty()) return false;
    m_told = false;
    return true;
}

void CConsolePrintQueue::Discard()
{
    std::deque<QueuedConsolePrint> gone;
    std::lock_guard<std::mutex> g(m_lock);
    gone.swap(m_prints);
    m_count.store(0, std::memory_order_release);
    m_told = false;
}

namespace {

struct WindowQueue {
    std::unique_ptr<CConsolePrintQueue> queue;  // null: the device answers the old way only
};

std::mutex g_queuesLock;
// Kept for the life of the process: a window handle is never used again, and
// a console's thread may still hold the queue of a window on its way out.
std::unordered_map<HWND, WindowQueue>& Queues()
{
    static auto* queues = new std::unordered_map<HWND, WindowQueue>();
    return *queues;
}

}  // namespace

CConsolePrintQueue* ConsolePrintQueueOf(HWND window)
{
    std::lock_guard<std::mutex> g(g_queuesLock);
    auto& queues = Queues();
    if (auto it = queues.find(window); it != queues.end()) return it->second.queue.get();
    // The prints of windows that have gone go with them.
    for (auto& [hwnd, entry] : queues)
        if (entry.queue && !entry.queue->Empty() && !IsWindow(hwnd)) entry.queue->Discard();
    auto queue = std::make_unique<CConsolePrintQueue>();
    const bool accepted =
        SendMessage(window, WM_CONSOLE_IO, CONSOLE_IO_QUEUED, (LPARAM)queue.get()) == kConsoleQueueAccepted;
    WindowQueue& entry = queues[window];
    if (accepted) entry.queue = std::move(queue);
    return entry.queue.get();
}

void SendQueuedConsolePrints(HWND window)
{
    CConsolePrintQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> g(g_queuesLock);
        auto& queues = Queues();
        if (auto it = queues.find(window); it != queues.end()) queue = it->second.queue.get();
    }
    if (!queue || queue->Empty()) return;
    // A window that has gone takes its prints with it.
    if (!IsWindow(window) || SendMessage(window, WM_CONSOLE_IO, CONSOLE_IO_QUEUED, (LPARAM)queue) != kConsoleQueueAccepted)
        queue->Discard();
}
