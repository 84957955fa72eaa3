// The start benchmark's stopwatch, run under Wine beside the programs it
// times. It starts a program as the shell would (CreateProcessW) and waits
// for a top-level window of the given title to be visible and to answer a
// message: by then the program has shown and painted its window and runs
// its message loop. It prints the milliseconds in between.
//
//   start_probe start <title> <exe> [args]     times a start, then closes the program
//   start_probe open <title> <exe> [args]      times a start and leaves the program running
//   start_probe handover <title> <exe> [args]  hides the running program's window, times a
//                                              second start until that window is shown again
//   start_probe close <title>                  closes the running program and waits for its end
//
// Prints "-" when no such window came within the time limit. Never fails:
// a benchmark reads figures, it does not judge them.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kLimitMs = 30000;
constexpr DWORD kEndWaitMs = 15000;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Search {
    const wchar_t* title;
    DWORD processId;  // 0: any process
    bool visible;     // only a visible window
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (search->processId) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId) return TRUE;
    }
    if (search->visible && !::IsWindowVisible(window)) return TRUE;
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    if (wcscmp(text, search->title) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

HWND FindTopWindow(const wchar_t* title, DWORD processId, bool visible) {
    Search search = {title, processId, visible, nullptr};
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kLimitMs, &result) != 0;
}

// Polls until a window of the title is visible and answers; null after the limit.
HWND WaitShown(const wchar_t* title, DWORD processId, double since) {
    while (Now() - since < kLimitMs) {
        HWND window = FindTopWindow(title, processId, true);
        if (window && Answers(window)) return window;
        ::Sleep(1);
    }
    return nullptr;
}

HANDLE Start(int argc, wchar_t** argv, int first, DWORD& processId) {
    std::wstring line = L"\"" + std::wstring(argv[first]) + L"\"";
    for (int i = first + 1; i < argc; ++i) line += L" " + std::wstring(argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(argv[first], &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return nullptr;
    }
    ::CloseHandle(info.hThread);
    processId = info.dwProcessId;
    return info.hProcess;
}

void EndProgram(HWND window, HANDLE process) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process, kEndWaitMs) != WAIT_OBJECT_0) ::TerminateProcess(process, 1);
}

void Print(double ms) {
    if (ms < 0) {
        std::printf("-\n");
    } else {
        std::printf("%.1f\n", ms);
    }
    std::fflush(stdout);
}

// Starts the program of the command line, taking the time; prints the
// failure and gives null when it could not be started.
HANDLE StartTimed(int argc, wchar_t** argv, DWORD& processId, double& t0) {
    t0 = Now();
    HANDLE process = Start(argc, argv, 3, processId);
    if (!process) Print(-1);
    return process;
}

int TimeStart(int argc, wchar_t** argv, bool close) {
    DWORD processId = 0;
    double t0 = 0;
    HANDLE process = StartTimed(argc, argv, processId, t0);
    if (!process) return 0;
    HWND window = WaitShown(argv[2], processId, t0);
    Print(window ? Now() - t0 : -1);
    if (close || !window) {
        if (window) {
            EndProgram(window, process);
        } else {
            ::TerminateProcess(process, 1);
        }
    }
    ::CloseHandle(process);
    return 0;
}

int TimeHandOver(int argc, wchar_t** argv) {
    HWND running = FindTopWindow(argv[2], 0, false);
    if (!running) {
        Print(-1);
        return 0;
    }
    ::ShowWindowAsync(running, SW_HIDE);
    const double hideStart = Now();
    while (::IsWindowVisible(running) && Now() - hideStart < kLimitMs) ::Sleep(1);
    Answers(running);
    DWORD processId = 0;
    double t0 = 0;
    HANDLE process = StartTimed(argc, argv, processId, t0);
    if (!process) return 0;
    HWND shown = WaitShown(argv[2], 0, t0);
    Print(shown == running ? Now() - t0 : -1);
    if (::WaitForSingleObject(process, kEndWaitMs) != WAIT_OBJECT_0) ::TerminateProcess(process, 1);
    ::CloseHandle(process);
    return 0;
}

int Close(const wchar_t* title) {
    HWND window = FindTopWindow(title, 0, false);
    if (!window) return 0;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
    if (!process) return 0;
    EndProgram(window, process);
    ::CloseHandle(process);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && wcscmp(argv[1], L"close") == 0) return Close(argv[2]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: start_probe start|open|handover <title> <exe> [args] | close <title>\n");
        return 0;
    }
    if (wcscmp(argv[1], L"start") == 0) return TimeStart(argc, argv, true);
    if (wcscmp(argv[1], L"open") == 0) return TimeStart(argc, argv, false);
    if (wcscmp(argv[1], L"handover") == 0) return TimeHandOver(argc, argv);
    return 0;
}
