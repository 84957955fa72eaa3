// client_standin.exe <record file>
// Holds the client's mutex "nuskGorvo" and shows a window carrying the
// property "Plaxa"; appends "<command>|<text>" (UTF-8) to the record file for
// every WM_COPYDATA, and writes "<record file>.ready" once it is up.

#include <windows.h>

#include <string>

namespace {

std::wstring g_record;

void Append(const std::wstring& path, const std::string& bytes) {
    // Opens for appending and creates the file if needed, so earlier records stay. Sharing lets a
    // reader keep the file open between and during writes.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Utf8(const wchar_t* text, int length) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    // An empty text makes the conversion return 0, which yields an empty string. The length is
    // passed explicitly, so no terminator is counted in n.
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        int chars = static_cast<int>(data->cbData / sizeof(wchar_t));
        const auto* text = static_cast<const wchar_t*>(data->lpData);
        // The text arrives with its terminator; record what stands before it.
        int length = 0;
        while (length < chars && text && text[length]) ++length;
        // The third field is the raw byte count, terminator included: command 3 with L"ab" and its
        // terminator has cbData 6, so chars is 3, length is 2 and the line is "3|ab|6".
        Append(g_record, std::to_string(data->dwData) + "|" + Utf8(text, length) + "|" +
                             std::to_string(data->cbData) + "\n");
        return TRUE;
    }
    if (msg == WM_DESTROY) ::PostQuitMessage(0);
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    g_record = commandLine;
    // Drops the first and last characters, so the closing quote must end the command line.
    if (!g_record.empty() && g_record.front() == L'"') g_record = g_record.substr(1, g_record.size() - 2);
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"nuskGorvo");
    // The last error must be read straight after CreateMutexW, which succeeds even when the mutex
    // already exists.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) return 2;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"ClientStandIn";
    ::RegisterClassW(&wc);
    HWND hwnd = ::CreateWindowExW(0, L"ClientStandIn", L"client stand-in", WS_POPUP, 10, 10, 200, 100, nullptr,
                                  nullptr, instance, nullptr);
    ::SetPropW(hwnd, L"Plaxa", reinterpret_cast<HANDLE>(1));
    ::ShowWindow(hwnd, SW_SHOW);
    // Written only after the property is set and the window shown, so whoever waits for this file
    // can then find both.
    Append(g_record + L".ready", "up\n");

    MSG msg;
    // A WM_COPYDATA sent from another process reaches WindowProc inside GetMessageW. The test for
    // > 0 ends the loop on WM_QUIT (0) and on an error (-1).
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    ::CloseHandle(mutex);
    return 0;
}
