#pragma once
// Process-level test helpers: a program folder of the tests' own, programs
// started from it under Wine, their windows, copy-data and the screen. The
// loopback portal is LoopbackPortal's, the stand-in program StandInControl's.

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/CString.h"
#include "tests/support/TestFolder.h"

namespace harness {

// The tests' one pump: waits until ready() holds or timeoutMs passes,
// handling this thread's messages meanwhile (through the application's
// pre-translate walk where there is an application object, as the
// program's loop does); returns the last value of ready().
bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs = 15000);

// What a loaded machine may add to a bounded call: thread switches and a
// slow start, never a wait of the call's own.
constexpr DWORD kLoadedMachineSlackMs = 5000;
// The longest a call bounded by a whole limit of totalMs may take, its
// body's reader allowed lateMs more: the bound a test holds it to, tight
// enough that a late allowance several times too long breaks it.
inline DWORD CallBoundMs(DWORD totalMs, DWORD lateMs) {
    return totalMs + lateMs + kLoadedMachineSlackMs;
}
inline double CallBoundSeconds(DWORD totalMs, DWORD lateMs) {
    return CallBoundMs(totalMs, lateMs) / 1000.0;
}

// Counts the messages this thread takes from its queue (posted ones, input,
// timers; not sent ones) for a window, one message, and one wParam (any
// when omitted), while the object lives. A timer's ticks are WM_TIMER with
// its id: "nothing happened" is proved by ticks that came and did nothing.
class MessageCounter {
public:
    static constexpr WPARAM kAnyWParam = ~static_cast<WPARAM>(0);
    MessageCounter(HWND window, UINT message, WPARAM wParam = kAnyWParam);
    ~MessageCounter();
    MessageCounter(const MessageCounter&) = delete;
    MessageCounter& operator=(const MessageCounter&) = delete;
    int Count() const { return m_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HWND m_window;
    UINT m_message;
    WPARAM m_wParam;
    int m_count = 0;
};

// Posts a message to the window and pumps until it has been taken from the
// queue: what was posted to the window before it has been handled.
bool RoundTrip(HWND window, DWORD timeoutMs = 15000);

// Pumps until the window's timer has ticked `ticks` more times (counted
// from the call); false on time-out.
bool WaitForTicks(HWND window, UINT_PTR timerId, int ticks, DWORD timeoutMs = 15000);

// How often the window's timer ticked while a reference timer of this
// thread with the given period ticked `referenceTicks` times: a timer at a
// long period ticks 0 times, one at the reference's period about as often
// as the reference, however slow the machine is.
int TicksDuring(HWND window, UINT_PTR timerId, UINT referencePeriodMs, int referenceTicks);

// The build's program folder (next to the tests' folder).
CString DistFolder();

// A copy of the build's program folder in a temp folder: each test gets its
// own Config.ini, Log.dat and downloads. Host settings point at the loopback
// portal when it runs.
class ProgramFolder {
public:
    ProgramFolder();
    const CString& Path() const { return m_folder.Path(); }  // no trailing backslash
    CString operator/(const wchar_t* name) const { return m_folder / name; }
    CString ConfigIni() const { return m_folder / L"bin\\Config.ini"; }
    // Copies the loopback portal's host roles into bin\Config.ini.
    void UseLoopbackHosts() const;

private:
    TestFolder m_folder{L"prog"};
};

// A started program; ended (and waited for) when the object goes away.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts exePath with the given argument text (appended after the quoted
    // path) and show command.
    static Process Start(const CString& exePath, const CString& arguments = CString(),
                         WORD showCommand = SW_SHOWNORMAL);

    bool IsValid() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    HANDLE Handle() const { return m_process; }
    bool IsRunning() const;
    // Waits for the process to end; false on time-out.
    bool WaitForExit(DWORD timeoutMs = 15000) const;
    DWORD ExitCode() const;
    // Waits until its message loop waits for input (start-up is over).
    bool WaitForIdle(DWORD timeoutMs = 15000) const;
    // Ends it now.
    void Kill();

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// The private memory a process holds, in bytes (this process unless given);
// 0 when it cannot be read.
SIZE_T PrivateBytes(HANDLE process = ::GetCurrentProcess());

// Starts this test program again to run one of its disabled cases
// ("DISABLED_Suite.Case"), the child side of a test that needs a process of
// its own (to kill it, or to watch it end). environment is set for the
// child only: it is taken off this process again once the child started.
// program: a copy of this test program (OwnProgram) to start instead, for a
// child that the code under test finds and ends by its program's path,
// which must not reach the test's siblings.
Process StartOwnDisabledCase(const char* disabledCase,
                             const std::vector<std::pair<const wchar_t*, CString>>& environment = {},
                             const CString& program = CString());
// This test program's full path.
CString OwnProgram();

// A named mutex, owned by this thread, that no one may open, this user
// included: what a copy of one of our programs at a higher integrity level
// holds, as a start at a lower one meets it. Null when it could not be made
// new, or when opening it does not fail with ERROR_ACCESS_DENIED.
HANDLE CreateMutexDeniedToEveryone(const wchar_t* name);

// Top-level windows of a process (or of every process with processId 0).
std::vector<HWND> TopLevelWindows(DWORD processId = 0);
// Waits for a top-level window that matches; null on time-out.
HWND WaitForWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs = 15000);
// Matchers.
std::function<bool(HWND)> WithProperty(const wchar_t* property, DWORD processId = 0);
std::function<bool(HWND)> WithText(const wchar_t* text, DWORD processId = 0);
std::function<bool(HWND)> WithClass(const wchar_t* className, DWORD processId = 0);

// The first visible top-level window of the class in the process (a popup
// menu is "#32768", a dialog "#32770"), or null; does not wait.
HWND FindVisibleWindowOfClass(const wchar_t* className, DWORD processId);

struct WindowState {
    CString text;
    CString className;
    RECT rect = {};
    bool visible = false;
    bool minimised = false;
    bool maximised = false;
    LONG style = 0;
    LONG exStyle = 0;
};
WindowState GetWindowState(HWND hwnd);

// Sends a copy-data command through the programs' own sender; true when the
// receiver handled it within the time-out.
bool SendCopyData(HWND target, ULONG_PTR command, const CString& text, HWND sender = nullptr,
                  UINT timeoutMs = 10000);

// The screen as 32-bit pixels, read back from the display.
class ScreenShot {
public:
    ScreenShot();  // the whole screen
    explicit ScreenShot(const RECT& area);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 0xRRGGBB of the pixel at screen position (x, y) (relative to the area).
    COLORREF Pixel(int x, int y) const;
    // Saves as PNG (for looking at a failure).
    bool SavePng(const wchar_t* path) const;

private:
    int m_width = 0, m_height = 0;
    std::vector<DWORD> m_pixels;  // BGRA rows, top-down
};
// Channel distance between two 0xRRGGBB colours (largest of the three).
int ColourDistance(COLORREF a, COLORREF b);

// Reads a whole file as bytes; empty when missing.
inline std::string ReadFileBytes(const wchar_t* path) {
    return ReadBytes(path);
}

}  // namespace harness
