/*
 * Holds the program-wide setting defaults in AppSettings and a display text format that is read
 * and replaced under one mutex. It also holds two value hook pointers and two helpers that replace
 * handle values with copies of what they point at, one walking matrices and nested matrices, the
 * other a run of adjacent cells.
 */
#include "values/app_settings.h"

#include <mutex>
#include <vector>

#include "values/value.h"
#include "values/value_matrix.h"

namespace AppSettings {
bool OutputAutoOpen = true;
bool TimeLabel = false;
bool UseAsConsole = true;
int NumericPrecision = 6;
FontSetting VariablesFont = {"Courier New", 90};
FontSetting WatcherFont = {"Courier New", 90};
bool AutoCalculate = false;
FontSetting OutputFont = {"Courier New", 90};
bool InsertAsExample = true;
bool Reserved201 = true;
ValueTextFormat EditorFormat = {0x106, 0x7FFFFFFF, 50, 6, VTF_NO_ROUNDING, {0, 0}, 12};
FontSetting EditorFont = {"Courier New", 90};
LayerColor LayerColors[LayerCount] = {
    {"Text", 0xFFFFFFFF, 0xFFFFFFFF},
    {"Statement", 0x00FF0000, 0xFFFFFFFF},
    {"String", 0x00000080, 0xFFFFFFFF},
    {"Comment", 0x00808080, 0xFFFFFFFF},
};
FontSetting TooltipFont = {"Courier New", 70};
std::string FunctionsFolder = "\\funlib";
std::string ModulesFolder = "\\bin";
bool ConsoleSendBatch = true;
std::string ConsoleDeviceLibrary = "Nerithx.so";
std::string PlotDeviceLibrary = "Quorrax.so";
int VariablesUpdatePeriod = 2000;
int MaxCallDepth = 200;
int StackSize = 1048576;
int ThreadPriority = 0;
}  // namespace AppSettings

namespace {
std::mutex g_displayFormatLock;
// The display format starts as a copy of DisplayTextFormat; after that it changes only through
// SetDisplayTextFormat.
ValueTextFormat g_displayFormat = DisplayTextFormat;
}  // namespace

ValueTextFormat CurrentDisplayTextFormat()
{
    std::lock_guard<std::mutex> g(g_displayFormatLock);
    // A copy is returned under the lock, so a caller never sees a format half-written by a
    // concurrent set.
    return g_displayFormat;
}

void SetDisplayTextFormat(const ValueTextFormat& format)
{
    std::lock_guard<std::mutex> g(g_displayFormatLock);
    g_displayFormat = format;
}

// Both hooks start null until something assigns them.
WriteValueHookFn WriteValueHook = nullptr;
ReadValueHookFn ReadValueHook = nullptr;

void ResolveMatrixHandles(CValueMatrix& top)
{
    // A list instead of recursion: matrices may nest deeper than the stack.
    std::vector<CValueMatrix*> pending{&top};
    while (!pending.empty()) {
        CValueMatrix& m = *pending.back();
        pending.pop_back();
        // Packed matrices hold plain numbers, so they cannot contain handles or nested matrices.
        if (m.IsPacked() || m.IsPackedComplex()) continue;  // numbers only
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c) {
                CValue& cell = m.Cell(r, c);
                // A nested matrix is queued for a later pass, while a handle cell is overwritten
                // with a copy of its target; that copy is not itself walked.
                if (cell.Type() == VT_MATRIX)
                    pending.push_back(&cell.Matrix());
                else if (cell.IsHandle())
                    cell = CValue(*cell.HandleTarget());
            }
    }
}

// Resolves adjacent handle cells starting at first and returns the type of the first cell that is
// not a handle; the run must end in such a cell, since the loop has no other bound.
int ResolveHandleRun(CValue* first)
{
    CValue* c = first;
    while (c->IsHandle()) {
        *c = CValue(*c->HandleTarget());
        ++c;
    }
    return (int)c->Type();
}
