// test_launcher.exe: runs one test case's program in a job object that ends
// every process of the job when its last handle closes, so that a case's
// programs end with the case, whatever ends it. ctest ends a case at its
// time-out by killing the Linux processes it started; Wine starts each
// Windows program through a double fork, so the programs the case started
// would live on (holding the client's one-instance mutex, or the case's
// output pipe) without the job. The launcher holds the job: when it is killed
// from Linux its handles close and Wine ends the job's processes.
//
// The program's output is the launcher's own (the same handles, not a copy),
// and its exit code is the launcher's, with two exceptions that fail the case
// with a line on the error output:
//   - when the program ended and programs it started still run a moment
//     later, the launcher names each (name, process id, path), they end with
//     the job, and the exit code is 1 if the program's was 0;
//   - with --serial (cases that start our programs, one at a time), when a
//     program of ours or the client's one-instance mutex is found before the
//     case starts, the launcher names it and does not start the case (exit
//     code 1): a case left behind by an earlier one would otherwise fail
//     slowly and unexplained. The run's desktop holder is no such program.
//
// Usage: test_launcher.exe [--serial] <program> [arguments...]
//   <program> may be a Unix path (as ctest names it); the arguments pass on
//   as written.

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Our programs, and the stand-in that plays them in tests.
const wchar_t* const kOurPrograms[] = {L"Velbox.exe", L"Velstage.exe", L"Velpatch.exe", L"Velalarm.exe",
                                       L"standin.exe"};
// The client's one-instance mutex (shell/app/GameClient.cpp).
const wchar_t kClientMutexName[] = L"nuskGorvo";
// How long programs of the job may take to end after the case's program
// ended: ending a child (TerminateProcess) is not finished when it returns.
constexpr DWORD kGraceMs = 2000;

int Fail(const wchar_t* what, DWORD error) {
    std::fwprintf(stderr, L"test-launcher: %ls failed (error %lu)\n", what, static_cast<unsigned long>(error));
    std::fflush(stderr);
    return 1;
}

// The command line after its first token, from the start of the next one.
const wchar_t* SkipToken(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

// The first token, unquoted.
std::wstring Token(const wchar_t* line) {
    const wchar_t* end = SkipToken(line);
    std::wstring token(line, end);
    while (!token.empty() && (token.back() == L' ' || token.back() == L'\t')) token.pop_back();
    if (token.size() >= 2 && token.front() == L'"' && token.back() == L'"') token = token.substr(1, token.size() - 2);
    return token;
}

// A Unix path as the prefix's drive Z: shows it.
std::wstring WindowsPath(std::wstring path) {
    if (path.empty() || path[0] != L'/') return path;
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return L"Z:" + path;
}

std::wstring ImagePath(DWORD pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return L"(path unknown)";
    wchar_t path[MAX_PATH * 2];
    DWORD size = MAX_PATH * 2;
    std::wstring found = ::QueryFullProcessImageNameW(process, 0, path, &size) ? path : L"(path unknown)";
    ::CloseHandle(process);
    return found;
}

// pid -> name of every process of the machine's (the prefix's) list.
std::vector<PROCESSENTRY32W> Processes() {
    std::vector<PROCESSENTRY32W> found;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        found.push_back(entry);
    }
    ::CloseHandle(snapshot);
    return found;
}

std::wstring NameOf(DWORD pid, const std::vector<PROCESSENTRY32W>& processes) {
    for (const PROCESSENTRY32W& entry : processes) {
        if (entry.th32ProcessID == pid) return entry.szExeFile;
    }
    return L"(gone)";
}

// The serial cases' check before they start: names each leftover; true when
// there was none.
bool NoLeftovers() {
    bool clean = true;
    for (const PROCESSENTRY32W& entry : Processes()) {
        for (const wchar_t* ours : kOurPrograms) {
            if (_wcsicmp(entry.szExeFile, ours) != 0) continue;
            std::fwprintf(stderr, L"test-launcher: a program of ours runs before the case starts: %ls (pid %lu, %ls)\n",
                          entry.szExeFile, static_cast<unsigned long>(entry.th32ProcessID),
                          ImagePath(entry.th32ProcessID).c_str());
            clean = false;
        }
    }
    if (HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, kClientMutexName)) {
        ::CloseHandle(mutex);
        std::fwprintf(stderr, L"test-launcher: the client's one-instance mutex %ls is held before the case starts\n",
                      kClientMutexName);
        clean = false;
    }
    std::fflush(stderr);
    return clean;
}

DWORD ActiveProcesses(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                     nullptr)) {
        return 0;
    }
    return accounting.ActiveProcesses;
}

// Names each process still in the job; true when there was one.
bool ReportStillRunning(HANDLE job, DWORD exitCode) {
    const ULONGLONG deadline = ::GetTickCount64() + kGraceMs;
    while (ActiveProcesses(job) > 0 && ::GetTickCount64() < deadline) ::Sleep(20);
    if (ActiveProcesses(job) == 0) return false;

    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 256 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    const bool listed = ::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                                    static_cast<DWORD>(buffer.size()), nullptr) ||
                        ::GetLastError() == ERROR_MORE_DATA;
    std::fwprintf(stderr, L"test-launcher: the case's program ended with exit code %lu while programs it started "
                          L"still run; they end with the case:\n", static_cast<unsigned long>(exitCode));
    if (!listed || list->NumberOfProcessIdsInList == 0) {
        std::fwprintf(stderr, L"test-launcher:   %lu process(es), not listed (error %lu)\n",
                      static_cast<unsigned long>(ActiveProcesses(job)), static_cast<unsigned long>(::GetLastError()));
    } else {
        const std::vector<PROCESSENTRY32W> processes = Processes();
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
            const DWORD pid = static_cast<DWORD>(list->ProcessIdList[i]);
            std::fwprintf(stderr, L"test-launcher:   still running: %ls (pid %lu, %ls)\n", NameOf(pid, processes).c_str(),
                          static_cast<unsigned long>(pid), ImagePath(pid).c_str());
        }
    }
    std::fflush(stderr);
    return true;
}

}  // namespace

int wmain() {
    const wchar_t* rest = SkipToken(::GetCommandLineW());
    bool serial = false;
    if (Token(rest) == L"--serial") {
        serial = true;
        rest = SkipToken(rest);
    }
    const std::wstring program = Token(rest);
    if (program.empty()) {
        std::fwprintf(stderr, L"usage: test_launcher.exe [--serial] <program> [arguments...]\n");
        return 2;
    }
    const wchar_t* arguments = SkipToken(rest);
    // Listing the cases is no case: nothing of a case can be left yet.
    const bool listing = std::wcsstr(arguments, L"--gtest_list_tests") != nullptr;
    if (serial && !listing && !NoLeftovers()) return 1;
    std::wstring command = L"\"" + WindowsPath(program) + L"\"";
    if (*arguments) command += L" " + std::wstring(arguments);

    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job) return Fail(L"CreateJobObject", ::GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        return Fail(L"SetInformationJobObject", ::GetLastError());
    }

    // The program writes to the launcher's own output and error handles.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                          &started)) {
        return Fail(L"CreateProcess", ::GetLastError());
    }
    // In the job before its first instruction: every process it starts is too.
    if (!::AssignProcessToJobObject(job, started.hProcess)) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(started.hProcess, 1);
        return Fail(L"AssignProcessToJobObject", error);
    }
    ::ResumeThread(started.hThread);
    ::CloseHandle(started.hThread);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(started.hProcess, &exitCode);
    ::CloseHandle(started.hProcess);

    if (ReportStillRunning(job, exitCode) && exitCode == 0) exitCode = 1;
    // Closing the job ends what is left of it.
    ::CloseHandle(job);
    return static_cast<int>(exitCode);
}
