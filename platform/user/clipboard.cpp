// The clipboard store and dropped-file records.
#include "platform/user/clipboard.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "platform/gdi/gdi.h"
#include "platform/user/geometry.h"
#include "platform/user/window.h"
#include "platform/user/input_internal.h"

namespace {

// One held format. Its handle is either what SetClipboardData was given or a block
// GetClipboardData built from the other application's data, and the store frees it through
// FreeData when it is replaced, emptied or taken.
struct Entry {
    UINT format;
    HANDLE data;
};

// Process-wide clipboard state; every field is read and written under lock. changed records
// whether the contents changed since opening, so the close that ends the session runs changedHook
// once.
struct Store {
    std::mutex lock;
    DWORD openThread = 0;     // 0: closed
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    bool changed = false;
    // Another application holds the clipboard: formats are fetched from it.
    bool foreign = false;
    std::vector<Entry> entries;
    std::vector<std::string> names;   // format 0xC000 + i
    std::function<void()> changedHook;
    void (*metafileDeleter)(HANDLE) = nullptr;
};

// Created once and never deleted, so the store stays usable by any thread while the process exits.
Store& TheStore()
{
    static auto* s = new Store;
    return *s;
}

// Null handles are skipped. Enhanced metafiles go to the installed deleter when one is set; every
// other format is freed as a global memory block.
void FreeData(Store& s, const Entry& e)
{
    if (!e.data) return;
    if (e.format == CF_ENHMETAFILE) {
        if (s.metafileDeleter) s.metafileDeleter(e.data);
        else DeleteEnhMetaFile((HENHMETAFILE)e.data);
    } else {
        GlobalFree(e.data);
    }
}

// A thread counts as gone when its record no longer exists or is marked ended, read under that
// thread's own lock.
bool HolderGone(DWORD id)
{
    std::shared_ptr<CThreadData> t = FindThreadData(id);
    if (!t) return true;
    std::lock_guard<std::mutex> g(t->lock);
    return t->ended;
}

bool OpenedByCaller(Store& s) { return s.openThread == GetCurrentThreadId(); }

}  // namespace

// A live holder makes the call fail at once with ERROR_ACCESS_DENIED rather than wait. A holder
// whose thread is gone is cleared and the loop tries again. Reopening by the same thread succeeds
// and replaces openWindow.
BOOL OpenClipboard(HWND owner)
{
    Store& s = TheStore();
    DWORD self = GetCurrentThreadId();
    for (;;) {
        DWORD holder;
        {
            std::lock_guard<std::mutex> g(s.lock);
            holder = s.openThread;
            if (holder == 0 || holder == self) {
                s.openThread = self;
                s.openWindow = owner;
                return TRUE;
            }
        }
        // A holder that ended never closes: let it go.
        if (!HolderGone(holder)) break;
        std::lock_guard<std::mutex> g(s.lock);
        // The store lock was dropped while checking, so only the same gone holder is cleared; a
        // thread that opened meanwhile keeps it.
        if (s.openThread == holder) s.openThread = 0;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The hook is copied under the lock and called after it is released, so the hook may call
// clipboard functions again without deadlocking.
BOOL CloseClipboard()
{
    Store& s = TheStore();
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedByCaller(s)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        s.openThread = 0;
        s.openWindow = nullptr;
        if (s.changed) hook = s.changedHook;
        s.changed = false;
    }
    if (hook) hook();
    return TRUE;
}

// The caller's open window becomes the owner and foreign data is dropped. The previous owner gets
// WM_DESTROYCLIPBOARD only after the lock is released, since that window's code may use the
// clipboard.
BOOL EmptyClipboard()
{
    Store& s = TheStore();
    HWND oldOwner;
    std::vector<Entry> gone;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedByCaller(s)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        gone.swap(s.entries);
        s.foreign = false;
        oldOwner = s.owner;
        s.owner = s.openWindow;
        s.changed = true;
        for (const Entry& e : gone) FreeData(s, e);
    }
    if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

// Format 0 is refused. A format already held is replaced in place, keeping its position in the
// enumeration order; setting the same handle again does not free it.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedByCaller(s) || format == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    for (Entry& e : s.entries)
        if (e.format == format) {
            if (e.data != data) FreeData(s, e);
            e.data = data;
            s.changed = true;
            return data;
        }
    s.entries.push_back(Entry{format, data});
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Store& s = TheStore();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!OpenedByCaller(s)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        for (const Entry& e : s.entries)
            if (e.format == format) return e.data;
        // Only a format not held locally is fetched, and metafiles never come from the other
        // application.
        if (!s.foreign || format == CF_ENHMETAFILE) return nullptr;
    }
    // From the other application, through the display (a bounded wait).
    std::string mime = ClipboardMimeOf(format);
    std::vector<unsigned char> bytes;
    if (mime.empty() || !Backend().ForeignClipboardData(mime, &bytes)) return nullptr;
    // Text gets a trailing zero so readers of the block see a terminated string.
    if (format == CF_TEXT) bytes.push_back(0);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return nullptr;
    if (!bytes.empty()) memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    // The lock was dropped during the fetch: if the clipboard was emptied, taken back or closed by
    // the caller meanwhile, the block is freed instead of stored.
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.foreign || !OpenedByCaller(s)) {
        GlobalFree(block);
        return nullptr;
    }
    s.entries.push_back(Entry{format, block});
    return block;
}

// Needs no open clipboard. For foreign data it compares the display's offered types with the
// format's MIME type and with its base before ';', so text also matches "text/plain" or the two
// UTF-8 names.
BOOL IsClipboardFormatAvailable(UINT format)
{
    Store& s = TheStore();
    {
        std::lock_guard<std::mutex> g(s.lock);
        for (const Entry& e : s.entries)
            if (e.format == format) return TRUE;
        if (!s.foreign) return FALSE;
    }
    std::string mime = ClipboardMimeOf(format);
    if (mime.empty()) return FALSE;
    // "text/plain;charset=utf-8" is also offered as plain "text/plain".
    std::string base = mime.substr(0, mime.find(';'));
    for (const std::string& t : Backend().ForeignClipboardTypes())
        if (t == mime || t == base || (format == CF_TEXT && (t == "UTF8_STRING" || t == "text/plain;charset=UTF-8")))
            return TRUE;
    return FALSE;
}

// Drops every local entry and the owner; later reads go to the display because foreign is set. The
// open state and changed flag are left as they are.
void ClipboardTakenByOtherApplication()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    for (const Entry& e : s.entries) FreeData(s, e);
    s.entries.clear();
    s.owner = nullptr;
    s.foreign = true;
}

// Registered names are percent-encoded byte by byte except letters, digits and . _ + -, e.g. a
// space (0x20) becomes "%20". Predefined formats other than text and metafiles, and unregistered
// numbers, give an empty string, which callers treat as unavailable.
std::string ClipboardMimeOf(UINT format)
{
    if (format == CF_TEXT) return "text/plain;charset=utf-8";
    if (format == CF_ENHMETAFILE) return "image/svg+xml";
    char name[256];
    if (format < 0xC000 || GetClipboardFormatName(format, name, sizeof name) <= 0) return "";
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "application/x-veldra-";
    for (const char* p = name; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (isalnum(c) || c == '.' || c == '_' || c == '+' || c == '-') {
            out.push_back((char)c);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

int CountClipboardFormats()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    return (int)s.entries.size();
}

// Passing 0 gives the first held format; each later call gives the one after the given format, and
// 0 at the end or when the given format is not held.
UINT EnumClipboardFormats(UINT format)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    if (format == 0) return s.entries.empty() ? 0 : s.entries.front().format;
    for (size_t i = 0; i + 1 < s.entries.size(); i++)
        if (s.entries[i].format == format) return s.entries[i + 1].format;
    return 0;
}

HWND GetClipboardOwner()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    return s.owner;
}

HWND GetOpenClipboardWindow()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    // Reports a window only while some thread has the clipboard open.
    return s.openThread ? s.openWindow : nullptr;
}

// A name already registered in any letter case returns its existing number. New names get 0xC000
// upward in order, at most 0x3FFF of them, so the highest number is 0xFFFE.
UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    for (size_t i = 0; i < s.names.size(); i++)
        if (strcasecmp(s.names[i].c_str(), name) == 0) return (UINT)(0xC000 + i);
    if (s.names.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    s.names.push_back(name);
    return (UINT)(0xC000 + s.names.size() - 1);
}

// Copies at most size-1 characters plus a terminator and returns the count copied; e.g. a
// 10-character name with size 4 gives 3. Unknown numbers write an empty string and return 0.
int GetClipboardFormatName(UINT format, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    if (format < 0xC000 || format - 0xC000 >= s.names.size()) {
        buffer[0] = 0;
        return 0;
    }
    const std::string& n = s.names[format - 0xC000];
    int len = std::min((int)n.size(), size - 1);
    memcpy(buffer, n.data(), (size_t)len);
    buffer[len] = 0;
    return len;
}

void SetClipboardChangedHook(std::function<void()> hook)
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.changedHook = std::move(hook);
}

void SetClipboardMetafileDeleter(void (*deleter)(HANDLE))
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    s.metafileDeleter = deleter;
}

// Copies the whole global block, as GlobalSize reports it, while still holding the store lock.
// Metafiles give nothing because they are not memory blocks.
std::vector<unsigned char> ClipboardBytes(UINT format)
{
    HANDLE h = nullptr;
    {
        Store& s = TheStore();
        std::lock_guard<std::mutex> g(s.lock);
        for (const Entry& e : s.entries)
            if (e.format == format) h = e.data;
        if (!h || format == CF_ENHMETAFILE) return {};
        SIZE_T n = GlobalSize(h);
        const unsigned char* p = (const unsigned char*)GlobalLock(h);
        if (!p) return {};
        return std::vector<unsigned char>(p, p + n);
    }
}

std::vector<unsigned char> ClipboardOfferedBytes(UINT format)
{
    // Text is cut at its first zero, converted by ShowBytes, and each CR directly before an LF is
    // dropped: "a\r\nb" becomes "a\nb", while a lone CR stays.
    std::vector<unsigned char> bytes = ClipboardBytes(format);
    if (format != CF_TEXT) return bytes;
    size_t n = 0;
    while (n < bytes.size() && bytes[n]) n++;
    // Our own formats keep CR LF; the desktop's programs take LF alone and
    // would show each CR.
    const std::string shown = ShowBytes((const char*)bytes.data(), n).utf8;
    std::vector<unsigned char> out;
    out.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); i++)
        if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) out.push_back((unsigned char)shown[i]);
    return out;
}

// Closes the clipboard on behalf of a given thread, running the change hook as CloseClipboard
// does; nothing happens if that thread is not the holder.
void ReleaseClipboardOfThread(DWORD threadId)
{
    Store& s = TheStore();
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.openThread != threadId) return;
        s.openThread = 0;
        s.openWindow = nullptr;
        if (s.changed) hook = s.changedHook;
        s.changed = false;
    }
    if (hook) hook();
}

// Registered names, the change hook and the metafile deleter survive the reset.
void ResetClipboardForTest()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> g(s.lock);
    for (const Entry& e : s.entries) FreeData(s, e);
    s.entries.clear();
    s.openThread = 0;
    s.openWindow = nullptr;
    s.owner = nullptr;
    s.changed = false;
    s.foreign = false;
}

// ---- Dropped files ----

namespace {
// Every drag function checks magic before using the pointer, and DragFinish zeroes it before
// deleting the record.
struct DropRecord {
    uint32_t magic = 0x44524F50;
    std::vector<std::string> files;
    POINT pt;
};
}  // namespace

// The point is converted from screen to the target's client coordinates when the record is made;
// the record lives until DragFinish.
void* MakeDropRecord(const std::vector<std::string>& files, POINT pt, HWND target)
{
    auto* d = new DropRecord;
    d->files = files;
    ScreenToClient(target, &pt);
    d->pt = pt;
    return d;
}

// Index 0xFFFFFFFF asks for the count. A null buffer or zero size returns the name's length
// without copying; otherwise the name is cut to size-1 characters and the copied count returned.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size)
{
    auto* d = (DropRecord*)drop;
    if (!d || d->magic != 0x44524F50) return 0;
    if (index == 0xFFFFFFFFu) return (UINT)d->files.size();
    if (index >= d->files.size()) return 0;
    const std::string& f = d->files[index];
    if (!buffer || size == 0) return (UINT)f.size();
    UINT n = std::min((UINT)f.size(), size - 1);
    memcpy(buffer, f.data(), n);
    buffer[n] = 0;
    return n;
}

BOOL DragQueryPoint(HDROP drop, POINT* pt)
{
    auto* d = (DropRecord*)drop;
    if (!d || !pt || d->magic != 0x44524F50) return FALSE;
    *pt = d->pt;
    return TRUE;
}

void DragFinish(HDROP drop)
{
    auto* d = (DropRecord*)drop;
    if (!d || d->magic != 0x44524F50) return;
    d->magic = 0;
    delete d;
}

// Only WS_EX_ACCEPTFILES changes; the other extended styles are written back as read.
void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    LONG_PTR ex = GetWindowLongPtr(hwnd, GWL_EXSTYLE);
    SetWindowLongPtr(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~(LONG_PTR)WS_EX_ACCEPTFILES));
}

// Reads up to the first zero or the block's end, so an unterminated block yields all its bytes; a
// block that cannot be locked gives an empty string.
std::string ClipboardBlockBytes(HANDLE block)
{
    if (!block) return {};
    const SIZE_T size = GlobalSize(block);
    const char* p = (const char*)GlobalLock(block);
    if (!p) return {};
    size_t n = 0;
    while (n < size && p[n] != '\0') ++n;
    std::string s(p, n);
    GlobalUnlock(block);
    return s;
}
