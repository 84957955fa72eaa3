// standin.exe: plays any of the programs (client, player, alarm clock,
// updater) in process-level tests. Copied under a program's name it plays
// that program for the updater's tests. Options come from "<own path>.options"
// (one line, when the file exists) followed by the command line:
//   --record <file>        where to append the record (default "<own path>.starts")
//   --mutex <name>         hold a named mutex; end with exit code 2 when it is taken
//   --property <name>      set this window property on the top-level window
//   --title <text>         the top-level window's text
//   --show                 show the top-level window
//   --child-of <hwnd>      also make a child window under that window (hex "0x..." or decimal)
//   --to-property <name>   the following sends go to the top-level window carrying the property
//   --to-window <hwnd>     the following sends go to that window
//   --send <command>:<text>  send copy-data once up; "{window}" and "{child}" in the text become
//                          "0x" + this program's window handles in lowercase hex
//   --send-timeout <ms>    how long a send may wait for its receiver
//   --hang                 once up (and the sends done), take no more messages until ended
//   --exit                 end once the sends are done
// Record lines (UTF-8, fields split by "|", free text last; the start line and
// the ready or mutex-taken line are written in one append):
//   start|<process id>|<1 when STARTF_USESHOWWINDOW is set>|<wShowWindow>|<command line after the name>
//   mutex-taken|<name>
//   ready|<window>|<child or 0>
//   copydata|<receiving window>|<command>|<cbData>|<text before the terminator>
//   sent|<command>|<1 delivered, 0 not>|<text>

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "shell/common/CopyData.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

namespace {

struct Send {
    ULONG_PTR command = 0;
    std::wstring text;
    std::wstring toProperty;
    HWND toWindow = nullptr;
};

struct Options {
    std::wstring record;
    std::wstring mutex;
    std::wstring property;
    std::wstring title = L"stand-in";
    bool show = false;
    HWND parent = nullptr;
    std::vector<Send> sends;
    UINT sendTimeoutMs = kCopyDataTimeoutMs;
    bool hang = false;
    bool exitAfterSends = false;
};

std::wstring g_record;

void Record(const std::string& line) {
    HANDLE file = ::CreateFileW(g_record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string bytes = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Hex(HWND hwnd) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(hwnd)));
    return text;
}

HWND ParseWindow(const std::wstring& text) {
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(std::wcstoull(text.c_str(), nullptr, 0)));
}

std::wstring OwnPath() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
}

std::vector<std::wstring> SplitArguments(const std::wstring& line) {
    std::vector<std::wstring> words;
    if (line.find_first_not_of(L" \t\r\n") == std::wstring::npos) return words;
    // The parser takes the first word for the program name: give it one.
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW((L"standin " + line).c_str(), &count);
    if (!argv) return words;
    for (int i = 1; i < count; ++i) words.push_back(argv[i]);
    ::LocalFree(argv);
    return words;
}

Options ParseOptions(const std::vector<std::wstring>& words) {
    Options options;
    std::wstring toProperty;
    HWND toWindow = nullptr;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        bool hasValue = i + 1 < words.size();
        const std::wstring value = hasValue ? words[i + 1] : std::wstring();
        if (word == L"--show") {
            options.show = true;
        } else if (word == L"--hang") {
            options.hang = true;
        } else if (word == L"--exit") {
            options.exitAfterSends = true;
        } else if (!hasValue) {
            continue;  // not ours: the programs' own arguments are only recorded
        } else if (word == L"--record") {
            options.record = value, ++i;
        } else if (word == L"--mutex") {
            options.mutex = value, ++i;
        } else if (word == L"--property") {
            options.property = value, ++i;
        } else if (word == L"--title") {
            options.title = value, ++i;
        } else if (word == L"--child-of") {
            options.parent = ParseWindow(value), ++i;
        } else if (word == L"--to-property") {
            toProperty = value, toWindow = nullptr, ++i;
        } else if (word == L"--to-window") {
            toWindow = ParseWindow(value), toProperty.clear(), ++i;
        } else if (word == L"--send-timeout") {
            options.sendTimeoutMs = static_cast<UINT>(std::wcstoul(value.c_str(), nullptr, 10)), ++i;
        } else if (word == L"--send") {
            size_t colon = value.find(L':');
            Send send;
            send.command = std::wcstoul(value.substr(0, colon).c_str(), nullptr, 10);
            send.text = colon == std::wstring::npos ? std::wstring() : value.substr(colon + 1);
            send.toProperty = toProperty;
            send.toWindow = toWindow;
            options.sends.push_back(send);
            ++i;
        }
    }
    return options;
}

std::wstring Replace(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::wstring::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

HWND FindByProperty(const std::wstring& property, HWND own) {
    for (HWND hwnd = ::GetWindow(::GetDesktopWindow(), GW_CHILD); hwnd;
         hwnd = ::GetWindow(hwnd, GW_HWNDNEXT)) {
        if (hwnd != own && ::GetPropW(hwnd, property.c_str())) return hwnd;
    }
    return nullptr;
}

// The receiver may still be starting: look for it as long as a send may take.
HWND WaitForTarget(const Send& send, HWND own, UINT timeoutMs) {
    if (send.toWindow) return send.toWindow;
    if (send.toProperty.empty()) return nullptr;
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND found = FindByProperty(send.toProperty, own)) return found;
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        int chars = static_cast<int>(data->cbData / sizeof(wchar_t));
        const auto* text = static_cast<const wchar_t*>(data->lpData);
        int length = 0;
        while (text && length < chars && text[length]) ++length;
        Record("copydata|" + Hex(hwnd) + "|" + std::to_string(data->dwData) + "|" +
               std::to_string(data->cbData) + "|" + Narrow(text, length));
        return TRUE;
    }
    if (msg == WM_DESTROY && !(::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    std::wstring self = OwnPath();
    std::wstring line = commandLine ? commandLine : L"";
    std::wstring fileOptions = Widen(ReadBytes(self + L".options"));
    Options options = ParseOptions(SplitArguments(fileOptions + L" " + line));
    g_record = options.record.empty() ? self + L".starts" : options.record;

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    bool usesShow = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    // Written together with the next line in one append: a test that has seen
    // the start has seen all that start-up writes.
    std::string startLine = "start|" + std::to_string(::GetCurrentProcessId()) + "|" +
                            (usesShow ? "1" : "0") + "|" + std::to_string(startup.wShowWindow) + "|" +
                            Narrow(line);

    HANDLE mutex = nullptr;
    if (!options.mutex.empty()) {
        mutex = ::CreateMutexW(nullptr, TRUE, options.mutex.c_str());
        if (::GetLastError() == ERROR_ALREADY_EXISTS) {
            Record(startLine + "\n" + "mutex-taken|" + Narrow(options.mutex));
            return 2;
        }
    }

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VelStandIn";
    ::RegisterClassW(&wc);
    HWND window = ::CreateWindowExW(0, wc.lpszClassName, options.title.c_str(), WS_POPUP, 10, 10, 200, 100,
                                    nullptr, nullptr, instance, nullptr);
    if (!options.property.empty()) ::SetPropW(window, options.property.c_str(), reinterpret_cast<HANDLE>(1));
    HWND child = nullptr;
    if (options.parent) {
        child = ::CreateWindowExW(0, wc.lpszClassName, options.title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0,
                                  100, 50, options.parent, nullptr, instance, nullptr);
    }
    if (options.show) ::ShowWindow(window, SW_SHOW);
    Record(startLine + "\n" + "ready|" + Hex(window) + "|" + (child ? Hex(child) : std::string("0")));

    for (const Send& send : options.sends) {
        std::wstring text = Replace(send.text, L"{window}", Widen(Hex(window)));
        text = Replace(text, L"{child}", Widen(Hex(child)));
        HWND target = WaitForTarget(send, window, options.sendTimeoutMs);
        bool delivered = SendCopyData(target, send.command, text.c_str(), window, options.sendTimeoutMs);
        Record("sent|" + std::to_string(send.command) + "|" + (delivered ? "1" : "0") + "|" + Narrow(text));
    }

    if (options.hang) {
        // A receiver that stopped taking messages: only ending the process helps.
        for (;;) ::Sleep(INFINITE);
    }
    if (!options.exitAfterSends) {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (child) ::DestroyWindow(child);
    if (mutex) ::CloseHandle(mutex);
    return 0;
}
