/*
 * Makes message-only windows of one window class, registered on the first call and shared by later
 * calls from any thread, since registering the same name twice would fail. A null result means the
 * window was not created.
 */
#include "message_window.h"

#include <mutex>

namespace glintmark::windows {

HWND newMessageWindow()
{
    static constexpr wchar_t windowClassName[] = L"GlintmarkMessageWindow";
    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = windowClassName;
        RegisterClassExW(&windowClass);
    });
    return CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

} // namespace glintmark::windows
