/*
 * Keeps one notification record and passes it to the shell for adding, changing and removing the
 * icon. The first Notify has to fill the record, because RetryAdd and Remove send it again as it
 * stands. A shown flag follows adds and removals, and RetryAdd does nothing while it is set.
 */
#include "shell/tray/TrayIcon.h"

#include "framework/Handles.h"
#include "framework/WinApp.h"
#include "shell/tray/TrayIconSize.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ProgramFolder.h"
#include "shell/host/resource.h"

namespace {

const wchar_t kTrayTip[] = L"nuskGorvo";

}  // namespace

CTrayIcon::CTrayIcon(ShellNotify notify) : m_notify(std::move(notify)) {
    if (!m_notify) {
        m_notify = [](DWORD message, NOTIFYICONDATAW& record) {
            return ::Shell_NotifyIconW(message, &record) != FALSE;
        };
    }
}

bool CTrayIcon::Notify(DWORD message, bool fill, HWND owner, HICON icon) {
    if (fill) {
        wchar_t systemDir[MAX_PATH] = {};
        ::GetSystemDirectoryW(systemDir, MAX_PATH);
        CString shell32 = CString(systemDir) + L"\\Shell32.dll";
        // Cleared first, so that fields not set below are zero whatever an earlier fill left.
        m_nid = {};
        m_nid.cbSize =
            NotifyIconRecordSize(VersionToUInt64(GetFileVersionString(shell32, kFileVersionValue)));
        m_nid.hWnd = owner;
        m_nid.uID = IDI_TRAY;
        m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_nid.uCallbackMessage = WM_TRAYNOTIFY;
        m_nid.hIcon = icon;
        wcsncpy_s(m_nid.szTip, kTrayTip, _TRUNCATE);
    }
    const bool taken = m_notify(message, m_nid);
    if (message == NIM_ADD && taken) m_bShown = true;
    if (message == NIM_DELETE) m_bShown = false;
    return taken;
}

void CTrayIcon::Remove() {
    m_notify(NIM_DELETE, m_nid);
    m_bShown = false;
}

bool CTrayIcon::RetryAdd() {
    if (m_bShown) return true;
    // The 60th refused try returns true while IsShown stays false; ResetRetries has to run before
    // a new series.
    ++m_nRetries;
    return Notify(NIM_ADD, false, nullptr, nullptr) || m_nRetries >= kTrayRetryLimit;
}

UINT CTrayIcon::TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

// The popup belongs to the loaded menu, which has to live until TrackPopupMenu returns. The empty
// message posted afterwards forces a switch to the owner's task, without which the next menu may
// close at once.
void CTrayIcon::ShowMenu(HWND owner) const {
    UniqueMenu menu(::LoadMenuW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    HMENU popup = menu ? ::GetSubMenu(menu.Get(), 0) : nullptr;
    if (!popup) return;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    // The menu closes when the user clicks elsewhere only while the owner
    // is in the foreground.
    ::SetForegroundWindow(owner);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
    ::PostMessageW(owner, WM_NULL, 0, 0);
}
