/*
 * Hands out standard input one line at a time, waiting in short polls so that a stop request can
 * end the wait, and keeps any bytes read past the line in a shared buffer under one lock. It also
 * gives each console name a lasting Identifier from the shared table, mirrored in a set for quick
 * membership checks and cleared together.
 */
#include "devices/batch_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>

#include "values/identifier_ids.h"

namespace {
constexpr int kReadSliceMs = 100;

std::mutex g_lock;
std::string g_pending;  // read from standard input, not yet handed out

std::mutex g_consoleLock;
std::map<std::string, uint32_t> g_consoleIds;  // device name -> Identifier
std::set<uint32_t> g_consoleIdSet;

bool TakeLine(std::string& line)
{
    size_t nl = g_pending.find('\n');
    if (nl == std::string::npos) return false;
    // A CR just before the LF is dropped too: "ab\r\ncd" yields "ab" and leaves "cd".
    size_t end = nl > 0 && g_pending[nl - 1] == '\r' ? nl - 1 : nl;
    line.assign(g_pending, 0, end);
    g_pending.erase(0, nl + 1);
    return true;
}

// At end of input, a last line without LF is still handed out once; the next call reports
// EndOfInput.
StdinLine EndOfInput(std::string& line)
{
    if (g_pending.empty()) return StdinLine::EndOfInput;
    line.swap(g_pending);
    g_pending.clear();
    return StdinLine::Read;
}
}  // namespace

StdinLine ReadStandardInputLine(std::string& line, const std::function<bool()>& stopRequested)
{
    std::lock_guard<std::mutex> g(g_lock);
    line.clear();
    for (;;) {
        if (TakeLine(line)) return StdinLine::Read;
        // Checked before every poll, so a stop is seen within one slice of waiting.
        if (stopRequested && stopRequested()) return StdinLine::Stopped;
        struct pollfd p = {0, POLLIN, 0};
        int r = poll(&p, 1, kReadSliceMs);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return EndOfInput(line);
        }
        if (r == 0) continue;
        if (p.revents & POLLNVAL) return EndOfInput(line);
        char buf[4096];
        ssize_t n = read(0, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return EndOfInput(line);
        }
        // A read of zero bytes is the end of input.
        if (n == 0) return EndOfInput(line);
        g_pending.append(buf, (size_t)n);
    }
}

uint32_t BatchConsoleId(const std::string& name)
{
    std::lock_guard<std::mutex> g(g_consoleLock);
    auto it = g_consoleIds.find(name);
    if (it != g_consoleIds.end()) return it->second;
    const uint32_t id = NewIdentifierId();
    // A failed id is not stored, so the next call for that name tries again.
    if (id == 0) return 0;
    g_consoleIds.emplace(name, id);
    g_consoleIdSet.insert(id);
    return id;
}

bool IsBatchConsoleId(uint32_t id)
{
    std::lock_guard<std::mutex> g(g_consoleLock);
    return g_consoleIdSet.count(id) > 0;
}

void ForgetBatchConsoles()
{
    std::lock_guard<std::mutex> g(g_consoleLock);
    g_consoleIds.clear();
    g_consoleIdSet.clear();
}
