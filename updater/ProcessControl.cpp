/*
 * Finds processes by walking one snapshot of the process list and keeping an open handle to each
 * match. The running check and the ending of programs both build on that search and work on its
 * handles, not on process IDs, which Windows may reuse once a process is gone.
 */
#include "updater/ProcessControl.h"

#include <tlhelp32.h>

#include <iterator>
#include <vector>

#include "framework/Handles.h"
#include "shell/common/IniFile.h"
#include "shell/common/ProgramFolder.h"

namespace {

// Falls back to the path as given when the lookup fails, as for a file that does not exist, or
// when the result would not fit.
CString LongPath(const wchar_t* path) {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD length = ::GetLongPathNameW(path, buffer, static_cast<DWORD>(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer)) return CString(path);
    return CString(buffer, static_cast<int>(length));
}

// length goes in as the buffer's capacity and comes back as the characters written. Failure gives
// empty text, which SameFilePath matches with nothing.
CString ProcessImagePath(HANDLE process) {
    wchar_t buffer[MAX_PATH * 2] = {};
    DWORD length = static_cast<DWORD>(std::size(buffer));
    if (!::QueryFullProcessImageNameW(process, 0, buffer, &length)) return CString();
    return CString(buffer, static_cast<int>(length));
}

// Handles (with the given access and query rights) to every process running
// programDir + exeName.
std::vector<UniqueHandle> OpenOurProcesses(const CString& programDir, const wchar_t* exeName, DWORD access) {
    std::vector<UniqueHandle> found;
    CString program = programDir + exeName;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure's size is filled in.
    entry.dwSize = sizeof entry;
    DWORD self = ::GetCurrentProcessId();
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        // ID 0 is the system's idle process; leaving out the own ID keeps the updater from ending
        // itself.
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == self) continue;
        // The name filter is cheap; the path decides.
        if (::CompareStringOrdinal(entry.szExeFile, -1, exeName, -1, TRUE) != CSTR_EQUAL) continue;
        UniqueHandle process(
            ::OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        // A process that has exited since the snapshot, or refuses this access, is left out of the
        // result.
        if (!process) continue;
        if (SameFilePath(ProcessImagePath(process.Get()), program)) found.push_back(std::move(process));
    }
    return found;
}

}  // namespace

bool SameFilePath(const wchar_t* a, const wchar_t* b) {
    if (!a || !b || !*a || !*b) return false;
    // Equal text settles it without a disk lookup; only otherwise are short names expanded, so
    // that C:\PROGRA~1 can match C:\Program Files.
    if (::CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL) return true;
    CString longA = LongPath(a), longB = LongPath(b);
    return ::CompareStringOrdinal(longA, -1, longB, -1, TRUE) == CSTR_EQUAL;
}

bool IsOurProgramRunning(const CString& programDir, const wchar_t* exeName) {
    for (const auto& process : OpenOurProcesses(programDir, exeName, SYNCHRONIZE)) {
        // A zero wait only polls: a process that has already exited is signaled and does not count
        // as running.
        if (::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) return true;
    }
    return false;
}

int EndOurProgram(const CString& programDir, const wchar_t* exeName, DWORD waitMs, bool* allExited) {
    std::vector<UniqueHandle> processes =
        OpenOurProcesses(programDir, exeName, PROCESS_TERMINATE | SYNCHRONIZE);
    if (processes.empty()) {
        if (allExited) *allExited = true;
        return 0;
    }
    SettingsLock settings(BinFilePath(programDir, kConfigIniName));
    int ended = 0;
    // All are told to end before the first wait, so that they shut down side by side.
    for (const auto& process : processes) {
        if (::TerminateProcess(process.Get(), 0)) ++ended;
    }
    // Ending is asynchronous: the files stay in use until each process is gone.
    bool exited = true;
    // waitMs is one budget for all processes together: of 10000 ms, a first wait of 4000 leaves
    // 6000 for the next. Once it is used up, a zero wait still recognises those already gone. The
    // unsigned subtraction stays right when the tick count wraps.
    DWORD start = ::GetTickCount();
    for (const auto& process : processes) {
        DWORD spent = ::GetTickCount() - start;
        DWORD left = spent < waitMs ? waitMs - spent : 0;
        if (::WaitForSingleObject(process.Get(), left) != WAIT_OBJECT_0) exited = false;
    }
    if (allExited) *allExited = exited;
    return ended;
}
