// The graph model: its objects, copies and the default virtual operations.
#include "graphics/graph.h"

#include <algorithm>
#include <new>

#include "platform/user/window.h"

CGraphObject* CGraph::NewObject(const CGraphObject* prototype)
{
    return prototype ? new (std::nothrow) CGraphObject(*prototype) : new (std::nothrow) CGraphObject();
}

// Multiplying by 180/pi turns the angle into degrees, so 1.5707963 becomes 90; the first
// coordinate, rho, passes through unchanged. Non-polar points are copied as they are.
void CGraph::ToDisplayPoint(Point2D& out, const Point2D& world)
{
    if (IsPolar()) {
        Point2D rp = CartesianToPolar(world);
        out = Point2D{rp.x, rp.y * 57.29577951308232};
    } else {
        out = world;
    }
}

bool CGraph::CopyFrom(const CGraph& o)
{
    // Copying onto itself must return here: ClearObjects below would delete the objects before
    // they could be cloned from the same vector.
    if (&o == this) return true;
    title = o.title;
    titleFont = o.titleFont;
    titleFontSize = o.titleFontSize;
    xLabel = o.xLabel;
    yLabel = o.yLabel;
    axisFont = o.axisFont;
    axisFontSize = o.axisFontSize;
    numberFormat = o.numberFormat;
    foreColor = o.foreColor;
    gridColor = o.gridColor;
    background = o.background;
    minSpan = o.minSpan;
    legendFont = o.legendFont;
    legendFontSize = o.legendFontSize;
    xLog = o.xLog;
    yLog = o.yLog;
    titlePosition = o.titlePosition;
    legendPosition = o.legendPosition;
    axisStyle = o.axisStyle;
    equalAxes = o.equalAxes;
    xAxisFlags = o.xAxisFlags;
    yAxisFlags = o.yAxisFlags;
    xTickCount = o.xTickCount;
    yTickCount = o.yTickCount;
    xLayoutTickCount = o.xLayoutTickCount;
    yLayoutTickCount = o.yLayoutTickCount;
    tickSpacing = o.tickSpacing;
    markerRadius = o.markerRadius;
    clipMargin = o.clipMargin;
    polarOffset = o.polarOffset;
    std::copy(o.limits, o.limits + 4, limits);
    std::copy(o.previousLimits, o.previousLimits + 4, previousLimits);
    std::copy(o.bounds, o.bounds + 4, bounds);
    plotRect = o.plotRect;
    outerRect = o.outerRect;
    xUnitsPerPixel = o.xUnitsPerPixel;
    yUnitsPerPixel = o.yUnitsPerPixel;
    hwnd = o.hwnd;
    persistFlag = o.persistFlag;
    stateFlag = o.stateFlag;
    // A copy is not in the middle of a mouse action of its own.
    mouseMode = 1;
    entryMaxCount = o.entryMaxCount;
    // entryObject points into the other graph's list, so it is cleared here and relinked in the
    // loop to the clone at the same position.
    entryObject = nullptr;
    ClearObjects();
    objects.reserve(o.objects.size());
    for (size_t i = 0; i < o.objects.size(); i++) {
        CGraphObject* clone = NewObject(o.objects[i].get());
        // On a failed clone the partial list is dropped, so the graph is left without objects; the
        // scalar fields copied above stay.
        if (!clone) {
            ClearObjects();
            return false;
        }
        objects.emplace_back(clone);
        if (o.entryObject == o.objects[i].get()) entryObject = clone;
    }
    return true;
}

void CGraph::ClearObjects()
{
    // Cleared before the unique_ptrs delete the objects, so entryObject never points at a freed
    // object.
    entryObject = nullptr;
    objects.clear();
    NoteObjectsChanged();
}

int CGraph::RemoveObjectsById(int32_t id, const CGraphObject* keep)
{
    int removed = 0;
    // The index advances only when nothing was erased, because erase shifts the next object into
    // slot i. Example: ids [5, 7, 5], id 5, keep null: slot 0 is erased, 7 moves to slot 0 and is
    // kept, the last 5 is erased; returns 2.
    for (size_t i = 0; i < objects.size();) {
        CGraphObject* o = objects[i].get();
        if (o->id == id && o != keep) {
            if (entryObject == o) entryObject = nullptr;
            objects.erase(objects.begin() + (ptrdiff_t)i);
            removed++;
            // Bumped once per removal, so a drag comparing ObjectsStamp sees that the list
            // changed.
            NoteObjectsChanged();
        } else {
            i++;
        }
    }
    return removed;
}

int CGraph::IndexOfObject(const CGraphObject* object) const
{
    // Compares pointers only and returns the first match; -1 when the object is not in the list.
    for (size_t i = 0; i < objects.size(); i++)
        if (objects[i].get() == object) return (int)i;
    return -1;
}

CGraphObject* CGraph::FindObjectById(int32_t id) const
{
    for (const auto& o : objects)
        if (o->id == id) return o.get();
    return nullptr;
}

// True both for an empty list and for objects that all have zero points; DrawGraph then draws
// nothing.
bool CGraph::IsEmpty() const
{
    for (const auto& o : objects)
        if (o->Count()) return false;
    return true;
}
