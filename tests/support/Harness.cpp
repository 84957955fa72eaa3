/*
 * Runs programs in separate processes and watches them from the test's thread through windows,
 * messages, exit codes and screen pixels. Most waits go through WaitUntil, which keeps dispatching
 * this thread's messages while it polls a condition. Message counters feed such conditions from a
 * hook on the same thread, so they see only windows and timers whose messages this thread takes.
 * ProgramFolder prepares the files a program runs on, and Process owns the started program until
 * it is destroyed.
 */
#include "tests/support/Harness.h"

#include <algorithm>

// After windows.h, which it needs.
#include <psapi.h>

#include "framework/WinApp.h"
#include "framework/skin/GdiPlus.h"
#include "framework/skin/GdiPlusImage.h"
#include "shell/common/CopyData.h"
#include "tests/support/LoopbackPortal.h"

// After windows.h, which it needs.
#include <sddl.h>

namespace harness {

namespace {

// Cuts the path before its last backslash: C:\t\a.exe gives C:\t.
CString ModuleFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString full(path);
    return full.Left(full.ReverseFind(L'\\'));
}

// The target may exist already, and files in it are overwritten. Each folder is made before its
// contents are copied, since a copy needs its target folder. A missing source leaves just the
// empty target.
void CopyTree(const CString& from, const CString& to) {
    ::CreateDirectoryW(to, nullptr);
    WIN32_FIND_DATAW found = {};
    HANDLE find = ::FindFirstFileW(from + L"\\*", &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        CString name(found.cFileName);
        // Without this skip the recursion would enter the same folder again and again.
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        } else {
            ::CopyFileW(from + L"\\" + name, to + L"\\" + name, FALSE);
        }
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
}

}  // namespace

// The condition is tested before the clock, so a time-out of 0 still looks at it, and once more at
// the deadline. It may therefore be called twice in the last round, which matters if it has side
// effects.
bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) {
    LARGE_INTEGER frequency, start, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    // Each round ends in a wait of at most 20 ms that new input cuts short. The limit lets the
    // loop notice changes that bring no message, such as another process ending.
    for (;;) {
        if (ready()) return true;
        ::QueryPerformanceCounter(&now);
        // Multiplying before dividing keeps the milliseconds: at 10,000,000 counts a second,
        // 150,000,000 counts give 15,000 ms.
        if ((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart >= timeoutMs) return ready();
        // A bounded number per round, so that a steady stream of messages
        // cannot hold off the next look at the condition.
        // Through the application's pre-translate walk when there is an
        // application object (the window tests'), as the program's loop does.
        MSG msg;
        for (int handled = 0; handled < 64 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
            CWinApp* app = AfxGetApp();
            if (app && msg.message != WM_QUIT && app->PreTranslateMessage(&msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

namespace {
// The counters of this thread share one hook.
thread_local std::vector<MessageCounter*> t_counters;
// Set by the thread's first counter and removed with its last. Both variables are per thread, so a
// counter must be destroyed on the thread that made it.
thread_local HHOOK t_hook = nullptr;
}  // namespace

MessageCounter::MessageCounter(HWND window, UINT message, WPARAM wParam)
    : m_window(window), m_message(message), m_wParam(wParam) {
    if (t_counters.empty())
        t_hook = ::SetWindowsHookExW(WH_GETMESSAGE, &MessageCounter::Hook, nullptr, ::GetCurrentThreadId());
    t_counters.push_back(this);
}

MessageCounter::~MessageCounter() {
    // Counters may end in any order; the list holds bare pointers, so each must take itself out
    // before it dies.
    t_counters.erase(std::remove(t_counters.begin(), t_counters.end(), this), t_counters.end());
    if (t_counters.empty() && t_hook) {
        ::UnhookWindowsHookEx(t_hook);
        t_hook = nullptr;
    }
}

LRESULT CALLBACK MessageCounter::Hook(int code, WPARAM wParam, LPARAM lParam) {
    // The hook also runs for a peek that leaves the message in the queue; counting that would
    // count the same message again when it is taken.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        for (MessageCounter* counter : t_counters) {
            if (msg->hwnd == counter->m_window && msg->message == counter->m_message &&
                (counter->m_wParam == kAnyWParam || msg->wParam == counter->m_wParam))
                ++counter->m_count;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Posted messages keep their order, so once the marker is taken, those posted earlier have been
// taken too. The window must belong to the calling thread, because the counter's hook sees no
// other queue.
bool RoundTrip(HWND window, DWORD timeoutMs) {
    static WPARAM s_marker = 0x5EED0000;
    // A fresh value per call keeps a marker left over from a timed-out call from ending this one
    // early.
    const WPARAM marker = ++s_marker;
    MessageCounter arrived(window, WM_NULL, marker);
    if (!::PostMessageW(window, WM_NULL, marker, 0)) return false;
    return WaitUntil([&] { return arrived.Count() > 0; }, timeoutMs);
}

bool WaitForTicks(HWND window, UINT_PTR timerId, int ticks, DWORD timeoutMs) {
    // Counting starts here, so ticks handled before the call do not count; zero ticks succeeds at
    // once.
    MessageCounter counted(window, WM_TIMER, timerId);
    return WaitUntil([&] { return counted.Count() >= ticks; }, timeoutMs);
}

// Both timers are served by the same pump, so a slow machine delays both. With a 100 ms reference
// and 5 ticks the wait is about half a second: a 100 ms timer ticks about 5 times, a ten-minute
// one not at all.
int TicksDuring(HWND window, UINT_PTR timerId, UINT referencePeriodMs, int referenceTicks) {
    MessageCounter counted(window, WM_TIMER, timerId);
    // A timer without a window gets its id from the system, and its messages carry a null window,
    // which the counter below matches.
    const UINT_PTR reference = ::SetTimer(nullptr, 0, referencePeriodMs, nullptr);
    MessageCounter referenceCounted(nullptr, WM_TIMER, reference);
    // If the reference does not tick often enough within a minute, the count so far is returned.
    WaitUntil([&] { return referenceCounted.Count() >= referenceTicks; }, 60000);
    ::KillTimer(nullptr, reference);
    return counted.Count();
}

CString DistFolder() {
    return ModuleFolder() + L"\\..\\dist";
}

ProgramFolder::ProgramFolder() {
    // The copy comes first, since it would overwrite the host settings. The bin folder is then
    // ensured, because writing an ini value creates the file but not its folder.
    CopyTree(DistFolder(), m_folder.Path());
    ::CreateDirectoryW(m_folder / L"bin", nullptr);
    UseLoopbackHosts();
}

void ProgramFolder::UseLoopbackHosts() const {
    for (const auto& [role, base] : SharedLoopbackPortal().Hosts()) {
        ::WritePrivateProfileStringW(L"hosts", role.c_str(), base.c_str(), ConfigIni());
    }
}

Process::~Process() {
    if (m_process) {
        // The handle must stay open until Kill has ended the program and waited for it.
        Kill();
        ::CloseHandle(m_process);
    }
}

Process::Process(Process&& other) noexcept : m_process(other.m_process), m_id(other.m_id) {
    // The emptied source then has nothing to kill when it is destroyed.
    other.m_process = nullptr;
    other.m_id = 0;
}

Process& Process::operator=(Process&& other) noexcept {
    // A program already held here is ended before the other is taken over; without this test,
    // self-assignment would kill the object's own program.
    if (this != &other) {
        this->~Process();
        m_process = other.m_process;
        m_id = other.m_id;
        other.m_process = nullptr;
        other.m_id = 0;
    }
    return *this;
}

// The program runs in its own folder and inherits this process's environment, which
// StartOwnDisabledCase relies on. A failed start returns an object whose IsValid is false.
// Arguments are appended as they are, so the caller quotes any that contain spaces.
Process Process::Start(const CString& exePath, const CString& arguments, WORD showCommand) {
    Process process;
    CString commandLine = L"\"" + exePath + L"\"";
    if (!arguments.IsEmpty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Without this flag the show command is ignored.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION info = {};
    CString folder = exePath.Left(exePath.ReverseFind(L'\\'));
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring mutableLine(commandLine.GetString());
    if (::CreateProcessW(exePath, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                         &info)) {
        ::CloseHandle(info.hThread);
        process.m_process = info.hProcess;
        process.m_id = info.dwProcessId;
    }
    return process;
}

SIZE_T PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    if (!::GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof(counters)))
        return 0;
    return counters.PrivateUsage;
}

// The caller owns the returned handle. The security string gives a DACL with no entries, which
// grants nobody access, whereas a null DACL would grant everyone everything. The handle from
// creation still works, as access is checked when a handle is opened.
HANDLE CreateMutexDeniedToEveryone(const wchar_t* name) {
    PSECURITY_DESCRIPTOR noAccess = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P", SDDL_REVISION_1, &noAccess, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), noAccess, FALSE};
    HANDLE mutex = ::CreateMutexW(&attributes, TRUE, name);
    // Read before LocalFree, which may change the last error. ERROR_ALREADY_EXISTS means the name
    // was taken and our security settings were not applied.
    const DWORD made = ::GetLastError();
    ::LocalFree(noAccess);
    if (!mutex) return nullptr;
    // The lock holds against this very user.
    HANDLE probe = ::CreateMutexW(nullptr, TRUE, name);
    const DWORD opened = ::GetLastError();
    if (made == ERROR_ALREADY_EXISTS || probe || opened != ERROR_ACCESS_DENIED) {
        if (probe) ::CloseHandle(probe);
        ::CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

CString OwnProgram() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

Process StartOwnDisabledCase(const char* disabledCase,
                             const std::vector<std::pair<const wchar_t*, CString>>& environment,
                             const CString& program) {
    // For DISABLED_Suite.Case the filter argument ends in exactly that name, so the child runs
    // that one case. Widening char by char suits ASCII names.
    CString arguments = L"--gtest_also_run_disabled_tests --gtest_filter=";
    for (const char* ch = disabledCase; *ch; ++ch) arguments += static_cast<wchar_t>(*ch);
    for (const auto& variable : environment) ::SetEnvironmentVariableW(variable.first, variable.second);
    Process child = Process::Start(program.IsEmpty() ? OwnProgram() : program, arguments);
    // Null removes the variable instead of restoring an earlier value, so pass names this process
    // does not need itself.
    for (const auto& variable : environment) ::SetEnvironmentVariableW(variable.first, nullptr);
    return child;
}

bool Process::IsRunning() const {
    // A wait of zero only asks for the state. The exit code could not tell, as a program may
    // itself end with the value of STILL_ACTIVE.
    return m_process && ::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

// Having no process counts as ended. Messages are handled meanwhile, so a child that sends to one
// of this thread's windows is not left waiting.
bool Process::WaitForExit(DWORD timeoutMs) const {
    if (!m_process) return true;
    return WaitUntil([&] { return !IsRunning(); }, timeoutMs);
}

// Unlike WaitForExit this blocks without handling messages; a time-out and a failure both give
// false.
bool Process::WaitForIdle(DWORD timeoutMs) const {
    return m_process && ::WaitForInputIdle(m_process, timeoutMs) == 0;
}

DWORD Process::ExitCode() const {
    // This value also comes back while the program runs or when there is none, so ask after
    // WaitForExit.
    DWORD code = STILL_ACTIVE;
    if (m_process) ::GetExitCodeProcess(m_process, &code);
    return code;
}

// Termination is only requested by the first call, hence the wait of up to 10 seconds. A program
// ended this way reports exit code 99.
void Process::Kill() {
    if (IsRunning()) {
        ::TerminateProcess(m_process, 99);
        ::WaitForSingleObject(m_process, 10000);
    }
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
    // The callback can capture nothing if it is to convert to a plain function pointer, so its
    // state travels through the LPARAM.
    struct Search {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    ::EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (s->processId == 0 || s->processId == pid) s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Windows of all processes are offered to the matcher, so any limit to one process belongs in it.
// The first match in enumeration order wins.
HWND WaitForWindow(const std::function<bool(HWND)>& match, DWORD timeoutMs) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND hwnd : TopLevelWindows()) {
                if (match(hwnd)) {
                    found = hwnd;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

namespace {
bool OfProcess(HWND hwnd, DWORD processId) {
    if (processId == 0) return true;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    return pid == processId;
}
}  // namespace

std::function<bool(HWND)> WithProperty(const wchar_t* property, DWORD processId) {
    // The matcher keeps its own copy of the name and so may outlive the caller's string. A
    // property whose value is null does not match.
    CString name(property);
    return [name, processId](HWND hwnd) { return OfProcess(hwnd, processId) && ::GetPropW(hwnd, name); };
}

std::function<bool(HWND)> WithText(const wchar_t* text, DWORD processId) {
    CString wanted(text);
    return [wanted, processId](HWND hwnd) {
        // The comparison is exact, and GetWindowState reads at most 511 characters, so a longer
        // text never matches.
        return OfProcess(hwnd, processId) && GetWindowState(hwnd).text == wanted;
    };
}

std::function<bool(HWND)> WithClass(const wchar_t* className, DWORD processId) {
    CString wanted(className);
    return [wanted, processId](HWND hwnd) {
        return OfProcess(hwnd, processId) && GetWindowState(hwnd).className == wanted;
    };
}

HWND FindVisibleWindowOfClass(const wchar_t* className, DWORD processId) {
    auto ofClass = WithClass(className, processId);
    for (HWND hwnd : TopLevelWindows(processId)) {
        if (::IsWindowVisible(hwnd) && ofClass(hwnd)) return hwnd;
    }
    return nullptr;
}

WindowState GetWindowState(HWND hwnd) {
    WindowState state;
    wchar_t buffer[512] = {};
    // Reading another process's window text through WM_GETTEXT would block
    // on a hung window; the internal text is enough here.
    ::InternalGetWindowText(hwnd, buffer, 512);
    state.text = buffer;
    ::GetClassNameW(hwnd, buffer, 512);
    state.className = buffer;
    ::GetWindowRect(hwnd, &state.rect);
    state.visible = ::IsWindowVisible(hwnd) != FALSE;
    state.minimised = ::IsIconic(hwnd) != FALSE;
    state.maximised = ::IsZoomed(hwnd) != FALSE;
    state.style = ::GetWindowLongW(hwnd, GWL_STYLE);
    state.exStyle = ::GetWindowLongW(hwnd, GWL_EXSTYLE);
    return state;
}

bool SendCopyData(HWND target, ULONG_PTR command, const CString& text, HWND sender, UINT timeoutMs) {
    // The leading colons pick the global function; without them this would call itself.
    return ::SendCopyData(target, command, text, sender, timeoutMs);
}

ScreenShot::ScreenShot()
    : ScreenShot(RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}) {}

ScreenShot::ScreenShot(const RECT& area) {
    m_width = area.right - area.left;
    m_height = area.bottom - area.top;
    // An empty area keeps no pixels: Pixel then returns 0 and SavePng false.
    if (m_width <= 0 || m_height <= 0) return;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    // A negative height makes the rows run top-down, so row y starts at y * width as Pixel
    // expects.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, m_width, m_height, screen, area.left, area.top, SRCCOPY);
    ::GdiFlush();
    // GDI may batch the blit, so it is flushed before the bits are read directly. They are copied
    // because deleting the bitmap frees them.
    m_pixels.assign(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + m_width * m_height);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

COLORREF ScreenShot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    // Red is the high byte here, the reverse of a COLORREF from RGB(): a window painted RGB(40,
    // 60, 200) reads as 0x283CC8.
    return m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
}

bool ScreenShot::SavePng(const wchar_t* path) const {
    if (m_pixels.empty()) return false;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    bool saved = false;
    {
        // The bitmap works on m_pixels in place, and the inner block destroys it before GDI+ shuts
        // down.
        Gdiplus::Bitmap bitmap(m_width, m_height, m_width * 4, PixelFormat32bppRGB,
                               reinterpret_cast<BYTE*>(const_cast<DWORD*>(m_pixels.data())));
        CLSID png = {};
        saved = FindImageEncoder(L"image/png", png) && bitmap.Save(path, &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

// For 0x102030 and 0x142A2D the channels differ by 4, 10 and 3, so the result is 10. Both colours
// must use the same byte order.
int ColourDistance(COLORREF a, COLORREF b) {
    int distance = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        distance = std::max(distance, d < 0 ? -d : d);
    }
    return distance;
}

}  // namespace harness
