// Cursors: standard shapes and module resources.
#include "platform/user/cursor.h"

#include "platform/port/backend.h"

#include <mutex>
#include <string>
#include <strings.h>
#include <deque>
#include <vector>

#include "platform/user/input_internal.h"

namespace {

// One entry per standard shape first loaded or per resource registered. module is null for
// standard shapes. png is only pointed to, never copied or freed, and pngSize is 0 whenever png is
// null.
struct CursorRecord {
    HINSTANCE module;
    int id;                // standard id, or a resource id
    std::string name;      // resource name (empty for ids)
    int hotX, hotY;
    const unsigned char* png;
    size_t pngSize;
};

// All cursor state sits behind one mutex. A deque keeps element references valid across push_back,
// so the name pointers that DescribeCursor hands out stay good. Handle 0 stays free to mean "no
// cursor".
struct Cursors {
    std::mutex lock;
    std::deque<CursorRecord> records;   // handle = index + 1
    HCURSOR current = nullptr;
    // Only counted here; nothing in this file hides the display cursor when it goes negative.
    int showCount = 0;
};

Cursors& Table()
{
    // Allocated once and never deleted, so the table outlives static destruction.
    static auto* c = new Cursors;
    return *c;
}

// The ids behind the IDC_* macros; LoadCursor accepts no other standard id.
const int kStandard[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

}  // namespace

HCURSOR LoadCursor(HINSTANCE instance, const char* name)
{
    if (!name) return nullptr;
    Cursors& c = Table();
    std::lock_guard<std::mutex> g(c.lock);
    // Standard path: a null instance and an integer name. An unknown id returns null without
    // setting the last error. The first load of IDC_ARROW (32512) appends a record and returns its
    // new size as the handle; later loads find that record and return the same handle.
    if (!instance && IS_INTRESOURCE(name)) {
        int id = (int)(uintptr_t)name;
        bool known = false;
        for (int s : kStandard) known = known || s == id;
        if (!known) return nullptr;
        for (size_t i = 0; i < c.records.size(); i++)
            if (!c.records[i].module && c.records[i].id == id && c.records[i].name.empty()) return (HCURSOR)(i + 1);
        c.records.push_back(CursorRecord{nullptr, id, "", 0, 0, nullptr, 0});
        return (HCURSOR)c.records.size();
    }
    // The module's first matching record wins, so a name registered twice keeps its earlier handle
    // here.
    for (size_t i = 0; i < c.records.size(); i++) {
        const CursorRecord& r = c.records[i];
        if (r.module != instance) continue;
        if (IS_INTRESOURCE(name) ? (r.name.empty() && r.id == (int)(uintptr_t)name)
                                 : (!r.name.empty() && strcasecmp(r.name.c_str(), name) == 0))
            return (HCURSOR)(i + 1);
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HCURSOR RegisterCursorResource(HINSTANCE module, const char* name, int hotX, int hotY, const unsigned char* png,
                               size_t pngSize)
{
    if (!name) return nullptr;
    Cursors& c = Table();
    std::lock_guard<std::mutex> g(c.lock);
    // Each call appends a new record, even for a name already registered. A string name is copied;
    // an integer name is stored as id with an empty name.
    CursorRecord r{module, IS_INTRESOURCE(name) ? (int)(uintptr_t)name : 0,
                   IS_INTRESOURCE(name) ? "" : name, hotX, hotY, png, png ? pngSize : 0};
    c.records.push_back(r);
    return (HCURSOR)c.records.size();
}

bool DescribeCursor(HCURSOR cursor, int* standardId, const char** name)
{
    Cursors& c = Table();
    std::lock_guard<std::mutex> g(c.lock);
    size_t i = (size_t)(uintptr_t)cursor;
    // The handle decodes as index + 1; 0 or past the end fails.
    if (i == 0 || i > c.records.size()) return false;
    const CursorRecord& r = c.records[i - 1];
    if (standardId) *standardId = r.module ? 0 : r.id;
    if (name) *name = r.name.c_str();   // records are never removed
    return true;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Cursors& c = Table();
    CCursorShape shape;
    HCURSOR old;
    {
        // The shape is filled in under the lock, and the back end is called only after the lock is
        // released.
        std::lock_guard<std::mutex> g(c.lock);
        old = c.current;
        // current takes even a null or unknown handle. Such a handle shows as a hidden cursor.
        c.current = cursor;
        // Setting the same handle again returns before the back end is told.
        if (old == cursor) return old;
        size_t i = (size_t)(uintptr_t)cursor;
        if (i == 0 || i > c.records.size()) {
            shape.hidden = true;
        } else {
            const CursorRecord& r = c.records[i - 1];
            shape.standardId = r.module ? 0 : r.id;
            shape.png = r.png;
            shape.pngSize = r.pngSize;
            shape.hotSpot = POINT{r.hotX, r.hotY};
        }
    }
    // The display shows it (mouse moves set the cursor often: only changes go).
    Backend().CursorChanged(shape);
    return old;
}

HCURSOR GetCursor()
{
    Cursors& c = Table();
    std::lock_guard<std::mutex> g(c.lock);
    return c.current;
}

int ShowCursor(BOOL show)
{
    Cursors& c = Table();
    std::lock_guard<std::mutex> g(c.lock);
    // Returns the new count: from 0, ShowCursor(FALSE) gives -1 and then ShowCursor(TRUE) gives 0.
    return show ? ++c.showCount : --c.showCount;
}

// Records are never removed, so a destroyed handle stays valid.
BOOL DestroyCursor(HCURSOR) { return TRUE; }
