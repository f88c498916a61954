/*
 * Keeps named variables of one scope as heap slots that never move, so pointers to them stay valid
 * while the table grows. Past kIndexFrom slots a name lookup goes through a hash index of each
 * name's first slot; smaller tables scan. Slots leave only from the end, which keeps the index
 * right. SaveValues, RestoreValues and LoadValues snapshot slot values and put them back. Every
 * operation on GlobalVariables that changes the slot list or walks it under GuardIfGlobal takes
 * one recursive mutex, so nested calls on the same thread do not deadlock.
 */
#include "interpreter/var_table.h"

#include <algorithm>
#include <mutex>
#include <new>

CVarTable GlobalVariables;

// A slot without a place returns its stored pointer unchanged. A reference parameter resolves its
// place again and caches the result in ref.value, null included. Status is 70 for PLACE_GONE, 10
// for any other result that is not PLACE_FOUND, and 0 otherwise.
CValue* CurrentValue(CValueRef& ref, int* status)
{
    if (status) *status = 0;
    if (!ref.place) return ref.value;
    CValue* at = nullptr;
    const PlaceLookup found = ResolvePlace(*ref.place, at);
    ref.value = at;
    if (status && found != PLACE_FOUND) *status = found == PLACE_GONE ? 70 : 10;
    return at;
}

namespace {
// The GUI thread translates "global" while another program thread runs:
// the global table's slot list is guarded (slots themselves never move).
std::recursive_mutex g_globalSlots;
// Any other table gets an empty lock, so only GlobalVariables pays for locking.
std::unique_lock<std::recursive_mutex> GuardIfGlobal(const CVarTable* t)
{
    return t == &GlobalVariables ? std::unique_lock<std::recursive_mutex>(g_globalSlots)
                                 : std::unique_lock<std::recursive_mutex>();
}
}  // namespace

std::unique_lock<std::recursive_mutex> LockGlobalSlots() { return std::unique_lock<std::recursive_mutex>(g_globalSlots); }

CVarTable::~CVarTable() { Clear(); }

// The index gives only the first slot of a name. That slot is answered at once; a later slot of
// the same name falls through to the linear scan. A name the index does not know means the slot is
// not in this table.
int CVarTable::IndexOf(const CVarSlot* slot) const
{
    auto g = GuardIfGlobal(this);
    if (!slot) return -1;
    // Only a slot behind an earlier one of the same name needs the scan.
    if (m_indexed) {
        const int64_t at = m_index.Find(slot->name, NameAt());
        if (at < 0) return -1;
        if (slots[(size_t)at] == slot) return (int)at;
    }
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == slot) return (int)i;
    return -1;
}

// Both paths return the first slot with the name, so building the index does not change which
// duplicate is found.
CVarSlot* CVarTable::Find(std::string_view name) const
{
    auto g = GuardIfGlobal(this);
    if (m_indexed) {
        const int64_t at = m_index.Find(name, NameAt());
        return at < 0 ? nullptr : slots[(size_t)at];
    }
    for (CVarSlot* s : slots)
        if (s->name == name) return s;
    return nullptr;
}

// The slot is allocated before the lock is taken, and an allocation failure returns null with the
// table untouched. The index is built once, when the table reaches kIndexFrom (16): that Add
// inserts positions 0 to 15 together, and each later Add inserts only its own position.
CVarSlot* CVarTable::Add(std::string_view name, bool owned)
{
    CVarSlot* s = new (std::nothrow) CVarSlot();
    if (!s) return nullptr;
    s->name.assign(name.data(), name.size());
    auto g = GuardIfGlobal(this);
    if (owned) {
        s->value = new (std::nothrow) CValue();
        if (!s->value) {
            delete s;
            return nullptr;
        }
        s->owned = 1;
    }
    slots.push_back(s);
    if (m_indexed)
        m_index.Insert((uint32_t)(slots.size() - 1), NameAt());
    else if (slots.size() >= kIndexFrom) {
        for (size_t i = 0; i < slots.size(); ++i) m_index.Insert((uint32_t)i, NameAt());
        m_indexed = true;
    }
    return s;
}

CVarSlot* CVarTable::FindOrAdd(std::string_view name)
{
    auto g = GuardIfGlobal(this);
    // The lock stays held from Find to Add, so another thread cannot add the same global between
    // the two calls.
    if (CVarSlot* s = Find(name)) return s;
    if (this != &GlobalVariables)
        if (CVarSlot* s = GlobalVariables.Find(name)) return s;
    if (blocked) return nullptr;
    return Add(name, true);
}

// Deleting a slot runs CValueRef's destructor, which frees its value only when the slot owns it.
void CVarTable::Clear()
{
    auto g = GuardIfGlobal(this);
    m_index.Clear();
    m_indexed = false;
    for (CVarSlot* s : slots) delete s;
    slots.clear();
}

// Names stay. A reference parameter clears the caller's value it resolves to.
void CVarTable::ClearValues()
{
    auto g = GuardIfGlobal(this);
    for (CVarSlot* s : slots)
        if (CValue* v = CurrentValue(*s)) v->Clear();
}

void CVarTable::RemoveLast(int n)
{
    auto g = GuardIfGlobal(this);
    // n is clamped to the slot count. Zero or a negative n removes nothing.
    n = std::min(n, Count());
    for (; n > 0; --n) {
        // A later slot of a name always goes before the first one.
        if (m_indexed) m_index.Erase((uint32_t)(slots.size() - 1), NameAt());
        // The slot is erased from the index before it is deleted, because NameAt reads the slot's
        // name.
        delete slots.back();
        slots.pop_back();
    }
}

void CVarTable::CopyNames(const CVarTable& other)
{
    slots.reserve(slots.size() + other.slots.size());
    // The copies are unowned slots with no value; Add takes the global lock where one is needed.
    for (const CVarSlot* o : other.slots) Add(o->name, false);
}

// Any value dst owned is freed first. An owned source is copied deeply, or replaced by a fresh
// empty CValue when its pointer is null. An unowned source shares its pointer, its readOnly flag
// and its place.
void CVarTable::AssignSlot(CValueRef& dst, const CValueRef& src)
{
    if (&dst == &src) return;
    if (dst.owned) delete dst.value;
    dst.value = nullptr;
    dst.owned = src.owned;
    dst.readOnly = src.readOnly;
    dst.place = src.place;
    if (!src.owned)
        dst.value = src.value;
    else
        dst.value = src.value ? new (std::nothrow) CValue(*src.value) : new (std::nothrow) CValue();
}

void CVarTable::CopyValuesFrom(const CVarTable& other)
{
    // A shorter source leaves the remaining slots as they are.
    int n = std::min(Count(), other.Count());
    for (int i = 0; i < n; ++i) AssignSlot(*slots[i], *other.slots[i]);
}

// Returns null with count 0 when the table is empty or the array cannot be allocated. An owned
// record carries a deep copy and no readOnly or place. An unowned record keeps the slot's pointer,
// readOnly flag and place as they are.
CSavedValue* CVarTable::SaveValues(int& count) const
{
    count = 0;
    if (slots.empty()) return nullptr;
    CSavedValue* saved = new (std::nothrow) CSavedValue[slots.size()];
    if (!saved) return nullptr;
    for (size_t i = 0; i < slots.size(); ++i) {
        const CVarSlot* s = slots[i];
        if (s->owned) {
            saved[i].value = s->value ? new (std::nothrow) CValue(*s->value) : new (std::nothrow) CValue();
            saved[i].owned = 1;
        } else {
            saved[i].value = s->value;
            saved[i].readOnly = s->readOnly;
            saved[i].place = s->place;
        }
    }
    count = Count();
    return saved;
}

// Takes the array over: n is clamped to the slot count, and the array is freed even when n is
// zero.
void CVarTable::RestoreValues(CSavedValue* saved, int n)
{
    if (!saved) return;
    auto g = GuardIfGlobal(this);
    n = std::min(n, Count());
    for (int i = 0; i < n; ++i) {
        CVarSlot& s = *slots[i];
        CSavedValue& v = saved[i];
        s.readOnly = v.readOnly;
        s.place = v.place;
        if (v.owned) {
            if (s.owned && s.value) {
                // Assign into the slot's own value, which keeps its address.
                if (v.value)
                    *s.value = static_cast<CValue&&>(*v.value);
                else
                    s.value->Clear();
            } else {
                // The slot refers elsewhere now: it takes the saved value over.
                s.value = v.value;
                s.owned = 1;
                v.value = nullptr;
                v.owned = 0;
            }
        } else {
            // An unowned record makes the slot point where the saved pointer points, freeing any
            // value the slot owned.
            if (s.owned) delete s.value;
            s.value = v.value;
            s.owned = 0;
        }
    }
    // Each record's destructor frees the values it still owns, such as copies that were moved
    // from.
    delete[] saved;
}

void CVarTable::LoadValues(const CSavedValue* saved, int n)
{
    if (!saved) return;
    auto g = GuardIfGlobal(this);
    n = std::min(n, Count());
    for (int i = 0; i < n; ++i) AssignSlot(*slots[i], saved[i]);
}
