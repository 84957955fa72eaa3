// The repair box's worker: memory trim, URL cache, cache folder and the
// Flash control's registration. It runs on its own thread and reaches the
// box only through the shared flags.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <vector>

#include "framework/Guard.h"
#include "framework/Handles.h"
#include "shell/repair/GameRepair.h"
#include "shell/common/FileUtils.h"

namespace {

const wchar_t kTextClearFailed[] = L"\u6e05\u9664\u5931\u8d25";  // "清除失败"

// The place of 32-bit programs' uninstall entries on 64-bit Windows. GetFlashInstallPath looks
// under one of these two keys, chosen by the system, and does not fall back to the other.
const wchar_t kFlashKey64[] =
    L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Adobe Flash Player ActiveX";
const wchar_t kFlashKey32[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Adobe Flash Player ActiveX";

using RegistrationExport = HRESULT(STDAPICALLTYPE*)();

// Loading also runs the module's own start-up code on this thread. The export's result is taken
// before FreeLibrary, since its code lives in the module. Any success code counts, S_FALSE
// included.
DllCallResult CallRegistrationExport(const CString& path, const char* exportName) {
    HMODULE module = ::LoadLibraryW(path);
    if (!module) return DllCallResult::kNotCalled;
    DllCallResult result = DllCallResult::kNotCalled;
    auto call =
        reinterpret_cast<RegistrationExport>(reinterpret_cast<void*>(::GetProcAddress(module, exportName)));
    if (call) result = SUCCEEDED(call()) ? DllCallResult::kSucceeded : DllCallResult::kFailed;
    ::FreeLibrary(module);
    return result;
}

bool IsPlainFile(const CString& path) {
    const DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The job is owned from the first statement, so it is freed when the thread function returns. Its
// shared_ptr keeps the flags alive even if the box has gone by then.
DWORD WINAPI CGameRepair::RepairThreadProc(void* param) {
    std::unique_ptr<RepairJob> job(static_cast<RepairJob*>(param));
    return GuardedCall("repair worker", DWORD{0}, [&]() -> DWORD {
        RunRepair(*job);
        return 0;
    });
}

void CGameRepair::RunRepair(const RepairJob& job) {
    // Whatever happens in a step, the box must reach its done face.
    struct DoneAtEnd {
        // The destructor runs after the last step, so flashFailed already has its final value when
        // done turns true. A reader that sees done first can rely on it.
        RepairShared& shared;
        ~DoneAtEnd() { shared.done = true; }
    } doneAtEnd{*job.shared};
    // Only a missing process list brings up the message. The empty check matters because calling
    // an empty std::function throws, which would skip the remaining steps.
    if (job.plan.trimMemory && !TrimProcessMemory() && job.messageBox) {
        job.messageBox(nullptr, kTextClearFailed, CString(), MB_OK);
    }
    if (job.plan.clearUrlCache) ClearUrlCache();
    if (job.plan.clearCacheFolder) {
        wchar_t path[MAX_PATH] = {};
        if (::SHGetSpecialFolderPathW(nullptr, path, CSIDL_INTERNET_CACHE, FALSE) && path[0]) {
            // Runs after ClearUrlCache and takes what is still in the folder, whether or not the
            // cache index knew of it. False keeps every desktop.ini.
            DeleteFolderContents(path, false);
        }
    }
    if (job.plan.repairFlash && RepairFlash() == FlashRepairResult::kRegisterFailed) {
        job.shared->flashFailed = true;
    }
}

// Passing -1 for both sizes asks Windows to empty a working set: no process is closed, and pages
// come back as they are used. Processes that cannot be opened are skipped without changing the
// result.
bool CGameRepair::TrimProcessMemory() {
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        UniqueHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
        if (!process) continue;
        ::SetProcessWorkingSetSize(process.Get(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
        ::EmptyWorkingSet(process.Get());
    }
    return true;
}

void CGameRepair::ClearUrlCache() {
    std::vector<BYTE> buffer(4096);
    // Looked up anew at each use, because growing the buffer can move it.
    auto entry = [&buffer] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
    HANDLE find = nullptr;
    // Reads the first or the next entry, growing the buffer to the size asked for.
    auto read = [&](bool first) -> bool {
        for (;;) {
            // Set again on each pass, since the call overwrites it with the size needed. An entry
            // of 6000 bytes fails with 4096, the buffer grows to 6000, and the same entry is read
            // again.
            DWORD size = static_cast<DWORD>(buffer.size());
            bool ok = false;
            if (first) {
                find = ::FindFirstUrlCacheEntryW(nullptr, entry(), &size);
                ok = find != nullptr;
            } else {
                ok = ::FindNextUrlCacheEntryW(find, entry(), &size) != FALSE;
            }
            if (ok) return true;
            // Any other error, the normal end of the list included, stops the walk. The size test
            // prevents an endless retry when no larger size is asked for.
            if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return false;
            buffer.resize(size);
        }
    };
    for (bool more = read(true); more; more = read(false)) {
        if (!(entry()->CacheEntryType & COOKIE_CACHE_ENTRY) && entry()->lpszSourceUrlName) {
            ::DeleteUrlCacheEntryW(entry()->lpszSourceUrlName);
        }
    }
    if (find) ::FindCloseUrlCache(find);
}

void CGameRepair::DeleteFolderContents(const CString& folder, bool deleteDesktopIni) {
    CString root = folder;
    while (!root.IsEmpty() && root[root.GetLength() - 1] == L'\\') root = root.Left(root.GetLength() - 1);
    // A folder of nothing but backslashes ends up empty here. Going on would search "\*.*", the
    // root of the current drive.
    if (root.IsEmpty()) return;
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(root + L"\\*.*", &found));
    if (!find) return;
    do {
        const CString path = root + L"\\" + found.cFileName;
        const FolderEntryAction action =
            FolderEntryActionOf(found.cFileName, found.dwFileAttributes, deleteDesktopIni);
        // In a do-while, continue still evaluates the FindNextFileW condition, so a skipped entry
        // does not stall the loop.
        if (action == FolderEntryAction::kSkip) continue;
        // Windows refuses to delete a read-only file, so the attribute goes first.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            ::SetFileAttributesW(path, found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        switch (action) {
            case FolderEntryAction::kEmptyFolder:
                // Contents go first because RemoveDirectoryW takes only an empty folder. A
                // subfolder with a kept desktop.ini or a file in use therefore stays, and the walk
                // continues.
                DeleteFolderContents(path, deleteDesktopIni);
                ::RemoveDirectoryW(path);
                break;
            case FolderEntryAction::kRemoveLink:
                // A folder link goes with RemoveDirectory, a file link with
                // DeleteFile; neither follows the link.
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    ::RemoveDirectoryW(path);
                } else {
                    ::DeleteFileW(path);
                }
                break;
            default:
                ::DeleteFileW(path);
                break;
        }
    } while (::FindNextFileW(find.Get(), &found));
}

FlashRepairResult CGameRepair::RepairFlash() {
    const CString folder = FlashFolderOfDisplayIcon(GetFlashInstallPath());
    if (folder.IsEmpty()) return FlashRepairResult::kNothingToDo;
    const CString name = FindOcxFile(folder);
    if (name.IsEmpty()) return FlashRepairResult::kNothingToDo;
    const CString control = folder + name;
    // The result is ignored: a control that was not registered may refuse this, and registering it
    // is still worth trying.
    UnregisterDll(control);
    switch (RegisterDll(control)) {
        case DllCallResult::kSucceeded:
            return FlashRepairResult::kRepaired;
        case DllCallResult::kFailed:
            return FlashRepairResult::kRegisterFailed;
        // A file that could not be loaded or lacks the export counts as nothing to do, so
        // flashFailed is set only when the export itself refuses.
        default:
            return FlashRepairResult::kNothingToDo;
    }
}

CString CGameRepair::GetFlashInstallPath() {
    HKEY key = nullptr;
    const wchar_t* keyPath = Is64BitWindows() ? kFlashKey64 : kFlashKey32;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
    wchar_t value[261] = {};
    DWORD type = 0;
    // One character is held back for a terminator, as registry text may be stored without one.
    // That leaves 520 bytes, or 260 characters; longer data makes the query fail and the result
    // empty.
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    const LONG status =
        ::RegQueryValueExW(key, L"DisplayIcon", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return CString();
    // The byte count gives the terminator's place: 40 bytes end at index 20, and a full 520 at
    // index 260, the last element.
    value[bytes / sizeof(wchar_t) < 260 ? bytes / sizeof(wchar_t) : 260] = 0;
    CString path(value);
    return !path.IsEmpty() && FileExists(path) ? path : CString();
}

CString CGameRepair::FindOcxFile(const CString& folder) {
    CString name;
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(folder + L"*.ocx", &found));
    if (!find) return name;
    do {
        // Each match replaces the one before, so with several controls the file system's listing
        // order decides. A folder named like a control is passed over.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) name = found.cFileName;
    } while (::FindNextFileW(find.Get(), &found));
    return name;
}

DllCallResult CGameRepair::UnregisterDll(const CString& path) {
    if (!IsPlainFile(path)) return DllCallResult::kNotCalled;
    return CallRegistrationExport(path, "DllUnregisterServer");
}

DllCallResult CGameRepair::RegisterDll(const CString& path) {
    // A missing path or a folder is turned away before anything is loaded.
    if (!IsPlainFile(path)) return DllCallResult::kNotCalled;
    return CallRegistrationExport(path, "DllRegisterServer");
}
