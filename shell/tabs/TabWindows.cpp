/*
 * Sends commands and close requests to tab windows under a time limit, and shows or hides them
 * without blocking.
 */
#include "shell/tabs/TabWindows.h"

#include "shell/common/CopyData.h"

namespace {

bool OwnedByThisThread(HWND window) {
    return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
}

}  // namespace

bool SendPlayerCommand(ULONG_PTR command, const CString& text, HWND target) {
    if (!target) return false;
    return SendCopyData(target, command, text.GetString(), nullptr);
}

void CloseTabWindow(HWND child) {
    if (!child || !::IsWindow(child)) return;
    DWORD_PTR result = 0;
    // Zero means a time-out or a failed send, and only then is the window hidden.
    if (::SendMessageTimeoutW(child, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, kCopyDataTimeoutMs, &result)) return;
    ShowTabWindow(child, false);
}

void ShowTabWindow(HWND child, bool show) {
    if (!child) return;
    const int command = show ? SW_SHOW : SW_HIDE;
    // ShowWindow on another thread's window would wait for that thread; the async form only posts
    // the request.
    if (OwnedByThisThread(child)) {
        ::ShowWindow(child, command);
    } else {
        ::ShowWindowAsync(child, command);
    }
}
