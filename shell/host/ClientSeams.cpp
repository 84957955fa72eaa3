#include "shell/host/ClientSeams.h"

#include <shlobj.h>

#include <ctime>
#include <vector>

#include "portal/browser/BrowserPage.h"
#include "shell/capture/CaptureFile.h"
#include "shell/message/Message.h"
#include "shell/common/FileUtils.h"
#include "shell/common/ShellOpen.h"
#include "shell/net/OnlineState.h"

namespace {

bool LaunchProcess(const CString& program, const CString& commandLine, const CString& directory) {
    // CreateProcessW may write into the command line.
    CString line = L"\"" + program + L"\"";
    if (!commandLine.IsEmpty()) line += L" " + commandLine;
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

CString AppDataFolder() {
    CString folder;
    return GetSpecialFolder(CSIDL_APPDATA, folder) ? folder : CString();
}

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

}  // namespace

ClientSeams ClientSeams::Real() {
    ClientSeams seams;
    seams.isNetworkAlive = &IsSystemNetworkAlive;
    seams.shellOpen = &ShellOpen;
    seams.launchProcess = &LaunchProcess;
    seams.startPlayer = &StartPlayer;
    seams.messageBox = [](HWND owner, const CString& text, const CString& caption, UINT type) {
        return ::MessageBoxW(owner, text, caption, type);
    };
    seams.clientMessage = &RunClientMessage;
    seams.localTime = [] {
        SYSTEMTIME now = {};
        ::GetLocalTime(&now);
        return now;
    };
    seams.tickCount = [] { return ::GetTickCount64(); };
    seams.notifyIcon = [](DWORD message, NOTIFYICONDATAW& record) {
        return ::Shell_NotifyIconW(message, &record) != FALSE;
    };
    seams.removeRunValues = [](const CString& exePath) { return RemoveRunValues(exePath); };
    seams.pageScript = &GetPageScript;
    seams.macAddress = &GetMacAddress;
    seams.boardSerial = &GetBoardSerial;
    seams.diskSerial = &GetDiskSerial;
    seams.appDataFolder = &AppDataFolder;
    seams.captureSavePrompt = &ShowCaptureSaveDialog;
    seams.unixTime = [] { return static_cast<int64_t>(_time64(nullptr)); };
    seams.pageLocation = &GetPageLocation;
    return seams;
}

void ClientSeams::FillGapsWithReal() {
    ClientSeams real = Real();
    if (!isNetworkAlive) isNetworkAlive = real.isNetworkAlive;
    if (!shellOpen) shellOpen = real.shellOpen;
    if (!launchProcess) launchProcess = real.launchProcess;
    if (!startPlayer) startPlayer = real.startPlayer;
    if (!messageBox) messageBox = real.messageBox;
    if (!clientMessage) clientMessage = real.clientMessage;
    if (!localTime) localTime = real.localTime;
    if (!tickCount) tickCount = real.tickCount;
    if (!macAddress) macAddress = real.macAddress;
    if (!notifyIcon) notifyIcon = real.notifyIcon;
    if (!removeRunValues) removeRunValues = real.removeRunValues;
    if (!pageScript) pageScript = real.pageScript;
    if (!boardSerial) boardSerial = real.boardSerial;
    if (!diskSerial) diskSerial = real.diskSerial;
    if (!appDataFolder) appDataFolder = real.appDataFolder;
    if (!captureSavePrompt) captureSavePrompt = real.captureSavePrompt;
    if (!unixTime) unixTime = real.unixTime;
    if (!pageLocation) pageLocation = real.pageLocation;
}

MachineIdentity ClientSeams::Identity() const {
    MachineIdentity identity;
    identity.macAddress = macAddress;
    identity.boardSerial = boardSerial;
    identity.diskSerial = diskSerial;
    return identity;
}
