#pragma once
// A message-only window: no screen, no taskbar, but a window a clipboard can
// be opened with (a clipboard opened without one cannot be given content).

#include <windows.h>

namespace glintmark::windows {

// A new one on the calling thread; the caller destroys it (DestroyWindow).
HWND newMessageWindow();

} // namespace glintmark::windows
