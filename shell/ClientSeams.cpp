/*
 * Supplies the system-backed functions behind the client's seams. Real builds a table of callables
 * from Win32 calls and small adapters. FillGapsWithReal builds that table again and copies an
 * entry only where the caller left its own empty, so a few seams can be replaced and the others
 * kept real.
 */
#include "shell/ClientSeams.h"

#include <iphlpapi.h>

#include <vector>

#include "shell/CaptureFile.h"
#include "shell/common/ShellOpen.h"
#include "shell/net/OnlineState.h"

namespace {

// Quotes the program so that a path with spaces stays one argument: program "a b.exe" with command
// line x gives "a b.exe" x. Returns as soon as the process is created, without waiting for it.
bool LaunchProcess(const CString& program, const CString& commandLine, const CString& directory) {
    // CreateProcessW may write into the command line.
    CString line = L"\"" + program + L"\"";
    if (!commandLine.IsEmpty()) line += L" " + commandLine;
    // The extra element copies the terminating null, which CreateProcessW needs to find the end of
    // the line.
    std::vector<wchar_t> buffer(line.GetString(), line.GetString() + line.GetLength() + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // Receives two handles that this process must close; closing them leaves the started program
    // running.
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(program, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.IsEmpty() ? nullptr : directory.GetString(), &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

CString FirstAdapterMac() {
    ULONG size = 0;
    // With no buffer the call is expected to fail with ERROR_BUFFER_OVERFLOW and report the size
    // needed; another result, such as no adapters, gives an empty text.
    if (::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return CString();
    std::vector<unsigned char> buffer(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    // The adapter list can grow between the two calls; the second then fails and the text is
    // empty.
    if (::GetAdaptersInfo(adapters, &size) != NO_ERROR) return CString();
    CString text;
    // Reads the first adapter in the list only, and the second bound keeps the index inside the
    // Address array.
    for (UINT i = 0; i < adapters->AddressLength && i < MAX_ADAPTER_ADDRESS_LENGTH; ++i) {
        wchar_t digits[4] = {};
        wsprintfW(digits, L"%02X", adapters->Address[i]);
        text += digits;
    }
    return text;
}

}  // namespace

ClientSeams ClientSeams::Real() {
    ClientSeams seams;
    seams.isNetworkAlive = &IsSystemNetworkAlive;
    seams.shellOpen = [](const CString& file, const CString& parameters, const CString& directory, int show) {
        return ShellOpen(file, parameters.IsEmpty() ? nullptr : parameters.GetString(),
                         directory.IsEmpty() ? nullptr : directory.GetString(), show);
    };
    seams.launchProcess = &LaunchProcess;
    seams.messageBox = [](HWND owner, const CString& text, const CString& caption, UINT type) {
        return ::MessageBoxW(owner, text, caption, type);
    };
    seams.localTime = [] {
        SYSTEMTIME now = {};
        ::GetLocalTime(&now);
        return now;
    };
    seams.tickCount = [] { return ::GetTickCount64(); };
    seams.macAddress = &FirstAdapterMac;
    seams.notifyIcon = [](DWORD message, NOTIFYICONDATAW& record) {
        return ::Shell_NotifyIconW(message, &record) != FALSE;
    };
    seams.removeRunValues = [](const CString& exePath) { return RemoveRunValues(exePath); };
    // The web tab dialog is not part of the client yet: no web tabs open.
    seams.createWebTab = [](IClientHost&, const WebTabRequest&) -> HWND { return nullptr; };
    seams.captureSavePrompt = &ShowCaptureSaveDialog;
    return seams;
}

void ClientSeams::FillGapsWithReal() {
    ClientSeams real = Real();
    // An empty std::function tests false, so a seam set beforehand is kept.
    if (!isNetworkAlive) isNetworkAlive = real.isNetworkAlive;
    if (!shellOpen) shellOpen = real.shellOpen;
    if (!launchProcess) launchProcess = real.launchProcess;
    if (!messageBox) messageBox = real.messageBox;
    if (!localTime) localTime = real.localTime;
    if (!tickCount) tickCount = real.tickCount;
    if (!macAddress) macAddress = real.macAddress;
    if (!notifyIcon) notifyIcon = real.notifyIcon;
    if (!removeRunValues) removeRunValues = real.removeRunValues;
    if (!createWebTab) createWebTab = real.createWebTab;
    if (!captureSavePrompt) captureSavePrompt = real.captureSavePrompt;
}
