#include "tests/support/XInput.h"

#include <atomic>
#include <string>

#include "framework/CString.h"
#include "tests/support/Harness.h"

namespace harness {

namespace {

std::atomic<unsigned> g_runCounter{0};

}  // namespace

bool Xdotool(const std::string& arguments, const std::function<bool(const std::function<bool()>&)>& wait) {
    // Wine starts Unix programs but gives no process handle to wait on: the
    // command writes its exit status into a file of its own when it ends.
    char marker[96];
    snprintf(marker, sizeof marker, "/tmp/vel_xdo_%lu_%u", ::GetCurrentProcessId(), ++g_runCounter);
    std::string script =
        "xdotool " + arguments + "; echo $? > " + marker + ".tmp; mv " + marker + ".tmp " + marker;
    std::wstring command = L"/bin/sh -c \"";
    for (char c : script) command += static_cast<wchar_t>(static_cast<unsigned char>(c));
    command += L"\"";

    std::wstring winMarker = L"Z:";
    for (const char* p = marker; *p; ++p) winMarker += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(L"Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    // For a Unix program Wine's CreateProcessW hands back no real handles:
    // hProcess is null and hThread whatever the stack held (measured), which
    // may be a live handle of this process. Closing it closed, say, the
    // cached HKEY_CURRENT_USER, so nothing is closed here.

    if (!wait([&] { return ::GetFileAttributesW(winMarker.c_str()) != INVALID_FILE_ATTRIBUTES; }))
        return false;
    std::string status = ReadFileBytes(winMarker.c_str());
    ::DeleteFileW(winMarker.c_str());
    return status.rfind("0", 0) == 0;
}

bool Xdotool(const std::string& arguments, DWORD timeoutMs) {
    return Xdotool(arguments,
                   [timeoutMs](const std::function<bool()>& ended) { return WaitUntil(ended, timeoutMs); });
}

bool XdotoolIntoModalLoop(const std::string& arguments, DWORD timeoutMs) {
    return Xdotool(arguments, [timeoutMs](const std::function<bool()>& ended) {
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        while (!ended()) {
            if (::GetTickCount64() > deadline) return false;
            // Sleeps, so that the input stays for the loop that runs this step.
            ::Sleep(5);
        }
        return true;
    });
}

std::string ScreenPointText(HWND hwnd, int clientX, int clientY) {
    POINT point = {clientX, clientY};
    ::ClientToScreen(hwnd, &point);
    return std::to_string(point.x) + " " + std::to_string(point.y);
}

}  // namespace harness
