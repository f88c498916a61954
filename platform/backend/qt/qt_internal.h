#pragma once
// Shared inside libveldra_qt.so.
#include <QString>
#include <QWindow>
#include <memory>
#include <string>

#include "platform/user/native_dialogs.h"
#include "platform/backend/qt/qt_backend.h"

// Qt key -> virtual key (0: not reported); the text a press reports.
UINT VirtualKeyOf(int key, Qt::KeyboardModifiers mods, quint32 nativeKey);
bool IsExtendedKey(int key, Qt::KeyboardModifiers mods);
std::u32string KeyText(UINT vk, const QString& text, Qt::KeyboardModifiers mods);
// Shift, Ctrl and Alt that we hold down but `held` (the X server's word)
// says are up go up, as key releases to `hwnd`; `except` is left alone (the
// key an event is about). Their releases went to another client: a window
// manager's keyboard grab (Alt+Tab) or a native dialog.
void ReleaseModifiersNotHeld(Qt::KeyboardModifiers held, HWND hwnd, UINT except = 0);

// Native dialogs (qt_dialogs.cpp), from the caller's thread.
int RunQtDialog(CNativeDialog& dialog);

// Where the desktop shows a shown top-level window now, as the X server has
// it: the manager's frame around it and that frame's edges (display thread).
// Qt's own idea of a window's place may be the manager's origin that it saw
// as the manager framed the window, never corrected since.
bool QtDesktopFrame(HWND hwnd, QRect* frame, QMargins* edges);

// The Qt window of a top-level window (display thread; kept alive by the result).
VELDRA_QT_API std::shared_ptr<void> QtFindWindow(HWND hwnd, QWindow** window);
