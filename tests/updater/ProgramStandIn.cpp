// program_standin.exe: plays one of the programs of a program folder
// (Velbox.exe, Velstage.exe, Velalarm.exe) in the updater's tests. Copied
// under the program's name; each start appends one line to
// "<its own path>.starts" (UTF-8):
//   <process id>|<1 when STARTF_USESHOWWINDOW is set, else 0>|<wShowWindow>|<command line after the program
//   name>
// then it keeps a window and waits until it is ended.

#include <windows.h>

#include <string>

namespace {

void Append(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Utf8(const wchar_t* text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 1 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    bool usesShow = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0;
    Append(std::wstring(self) + L".starts",
           std::to_string(::GetCurrentProcessId()) + "|" + (usesShow ? "1" : "0") + "|" +
               std::to_string(startup.wShowWindow) + "|" + Utf8(commandLine ? commandLine : L"") + "\n");

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"ProgramStandIn";
    ::RegisterClassW(&wc);
    ::CreateWindowExW(0, L"ProgramStandIn", L"program stand-in", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                      instance, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
