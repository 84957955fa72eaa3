#pragma once
// Real keyboard and mouse input on the tests' X display, through xdotool:
// what Wine then delivers is what a user's hands would produce (hot keys,
// the system's move and size loops, double-clicks).

#include <windows.h>

#include <functional>
#include <string>

namespace harness {

// Runs `xdotool <arguments>` and waits for it to finish, pumping this
// thread's messages meanwhile (windows of this thread keep working).
// True when xdotool succeeded.
bool Xdotool(const std::string& arguments, DWORD timeoutMs = 20000);

// The same with a wait of the caller's: `wait` is given the condition "xdotool
// has ended" and says whether it came.
bool Xdotool(const std::string& arguments, const std::function<bool(const std::function<bool()>&)>& wait);

// The same, waiting for xdotool without handling this thread's messages:
// for input into a modal loop that must take it itself (a menu's), from a
// step of the modal script that runs inside that loop.
bool XdotoolIntoModalLoop(const std::string& arguments, DWORD timeoutMs = 20000);

// Screen position of a point of a window's client area, as xdotool text "x y".
std::string ScreenPointText(HWND hwnd, int clientX, int clientY);

}  // namespace harness
