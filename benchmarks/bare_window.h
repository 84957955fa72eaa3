#pragma once
// The window of the benchmarks' reference programs: one window of a class of
// its own, shown and painted, and a message loop, no timers.

#include <windows.h>

namespace bench {

inline LRESULT CALLBACK BareWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, msg, wParam, lParam);
}

// Shows the window and runs its message loop until it is closed; 1 when it
// could not be made.
inline int RunBareWindow(HINSTANCE instance, int show, const wchar_t* className, const wchar_t* title,
                         DWORD style, RECT place) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &BareWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    if (!::RegisterClassW(&windowClass)) return 1;
    HWND window = ::CreateWindowExW(0, className, title, style, place.left, place.top, place.right - place.left,
                                    place.bottom - place.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ::ShowWindow(window, show);
    ::UpdateWindow(window);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

}  // namespace bench
