/*
 * Fills the updater's replaceable calls with the real ones: message boxes, the network state,
 * starting the client and the installation.
 */
#include "updater/UpdaterSeams.h"

#include <wininet.h>

#include "shell/common/ShellOpen.h"

const wchar_t kUpdateErrorText[] = L"更新出错";
const wchar_t kCloseClientQuestion[] = L"检测到您的主程序正在使用中，是否关闭主程序进行更新";
const wchar_t kCloseClientCaption[] = L"更新提示";

namespace {
// The updater has no application name of its own: boxes carry the program's name.
const wchar_t kApplicationName[] = L"Velpatch";
}  // namespace

UpdaterSeams UpdaterSeams::Real() {
    UpdaterSeams seams;
    // The connection flags are required by the call but not used; the answer concerns this
    // computer's connection, not whether the update host replies.
    seams.isOnline = [] {
        DWORD flags = 0;
        return ::InternetGetConnectedState(&flags, 0) != FALSE;
    };
    seams.showUpdateError = [](HWND owner) {
        ::MessageBoxW(owner, kUpdateErrorText, kApplicationName, MB_OK);
    };
    // Only OK counts as consent: Cancel, closing the box or a box that cannot be shown all give
    // false.
    seams.confirmCloseClient = [] {
        return ::MessageBoxW(nullptr, kCloseClientQuestion, kCloseClientCaption, MB_OKCANCEL) == IDOK;
    };
    seams.startClient = [](const CString& program) { ShellOpen(program, CString(), CString(), SW_HIDE); };
    seams.install = InstallSeams::Real();
    return seams;
}
