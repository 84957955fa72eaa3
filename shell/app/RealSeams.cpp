/*
 * Supplies the main window with the system functions it works through, and builds that window
 * around them. RealClientSeams puts function pointers, small lambdas and local wrappers into one
 * struct; MakeClientFrame passes it to the new CMainWnd. The process wrappers hide the details of
 * CreateProcessW, so callers deal only in strings and a success flag or a handle.
 */
#include "shell/app/RealSeams.h"

#include <shlobj.h>

#include <vector>

#include "portal/identity/MachineIdentity.h"
#include "shell/capture/CaptureFile.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ShellOpen.h"
#include "shell/mainwnd/MainWnd.h"
#include "shell/message/Message.h"
#include "shell/net/OnlineState.h"
#include "shell/settings/AutoStart.h"

namespace {

// Quotes the program path so that spaces do not split it: C:\My Games\a.exe with -x becomes "C:\My
// Games\a.exe" -x. Returns once the process is created, without waiting for it; closing both
// handles does not end it.
bool LaunchProcess(const CString& program, const CString& commandLine, const CString& directory) {
    // CreateProcessW may write into the command line.
    CString line = L"\"" + program + L"\"";
    if (!commandLine.IsEmpty()) line += L" " + commandLine;
    // The extra element copies the terminating null, which CreateProcessW needs.
    std::vector<wchar_t> buffer(line.GetString(), line.GetString() + line.GetLength() + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(program, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.IsEmpty() ? nullptr : directory.GetString(), &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

// Here the command line itself must name the program, quoted if its path has spaces, because no
// separate program is passed. The caller receives the process handle and must close it; null means
// the start failed.
HANDLE StartPlayer(const CString& commandLine, const CString& directory) {
    std::vector<wchar_t> buffer(commandLine.GetString(), commandLine.GetString() + commandLine.GetLength() + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                          directory.IsEmpty() ? nullptr : directory.GetString(), &startup, &process)) {
        return nullptr;
    }
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

int SystemMessageBox(HWND owner, const CString& text, const CString& caption, UINT type) {
    return ::MessageBoxW(owner, text, caption, type);
}

}  // namespace

MainWndSeams RealClientSeams() {
    MainWndSeams seams;

    ClientSeams& client = seams.client;
    client.isNetworkAlive = &IsSystemNetworkAlive;
    client.shellOpen = &ShellOpen;
    client.launchProcess = &LaunchProcess;
    client.startPlayer = &StartPlayer;
    client.messageBox = &SystemMessageBox;
    client.clientMessage = &RunClientMessage;
    client.notifyIcon = [](DWORD message, NOTIFYICONDATAW& record) {
        return ::Shell_NotifyIconW(message, &record) != FALSE;
    };
    client.removeRunValues = [](const CString& exePath) { return RemoveRunValues(exePath); };

    seams.capture.savePrompt = &ShowCaptureSaveDialog;
    seams.capture.messageBox = &SystemMessageBox;

    // The identity, the application-data folder and the portal's fetch
    // with its bounded time-outs.
    seams.session = SessionSeams::Real();

    seams.updateCheck.isNetworkAlive = &IsSystemNetworkAlive;
    seams.updateCheck.macAddress = &GetMacAddress;
    return seams;
}

std::unique_ptr<CMainWnd> MakeClientFrame(IClientWindows& windows) {
    return std::make_unique<CMainWnd>(windows, RealClientSeams());
}
