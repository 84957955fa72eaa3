/*
 * Runs a bare window whose procedure turns each WM_COPYDATA into an entry of one process-wide
 * list, which tests read and clear through the reference they get.
 */
#include "tests/player/RecordingClient.h"

#include "shell/common/CopyData.h"

namespace {

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // The text is copied out here because the sender's buffer is valid only while the message
        // is handled.
        ReceivedCommands().push_back({data->dwData, ReadCopyDataText(data).str()});
        return TRUE;
    }
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::vector<ReceivedCommand>& ReceivedCommands() {
    // Built on first use, so initialisers in other files may already bind to it.
    static std::vector<ReceivedCommand> received;
    return received;
}

HWND MakeRecordingClientWindow() {
    // The lambda runs once, on the first call; later windows reuse the registered class.
    static const wchar_t* cls = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &ClientProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelTestRecordingClient";
        ::RegisterClassW(&wc);
        return L"VelTestRecordingClient";
    }();
    return ::CreateWindowExW(0, cls, L"client", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 1030, 720,
                             nullptr, nullptr, nullptr, nullptr);
}
