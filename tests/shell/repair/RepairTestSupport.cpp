/*
 * Builds the surroundings the Flash repair looks for: a registry entry that names a file in a
 * folder, and a control in that folder. Install has to come first, because it sets the path from
 * which the other FakeControl calls form their file names. The tests and the control talk only
 * through small files beside the copy, so a switch can be set or lifted while another thread is
 * inside the control.
 */
#include "tests/shell/repair/RepairTestSupport.h"

#include "shell/common/FileUtils.h"

namespace repair_test {

namespace {

// Beside the test program, or one folder up (the main-window tests have a
// program folder of their own below the tests' folder).
CString TestLibrary(const wchar_t* name) {
    // The name is joined on without a separator, so GetModuleDir() has to end in a backslash. If
    // neither place has the library, the second path comes back and the copy fails, which the
    // caller sees as false.
    const CString beside = GetModuleDir() + name;
    return FileExists(beside) ? beside : GetModuleDir() + L"..\\" + name;
}

}  // namespace

const wchar_t kFlashUninstallKey[] =
    L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Adobe Flash Player ActiveX";

FlashEntry::~FlashEntry() {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kFlashUninstallKey);
}

bool FlashEntry::SetDisplayIcon(const CString& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFlashUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the closing null: a value of 12 characters is written as
    // 26 bytes.
    const LONG status =
        ::RegSetValueExW(key, L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                         static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool FakeControl::Install(const TestFolder& folder, const wchar_t* name) {
    path = folder / name;
    return ::CopyFileW(TestLibrary(L"fakecontrol.dll"), path, FALSE) != FALSE;
}

std::string FakeControl::Calls() const {
    // The record grows with each call into the control, so a test that wants a fresh one deletes
    // the file first.
    return ReadBytes(path + L".calls");
}

void FakeControl::SetFailing(bool failing) const {
    if (failing) {
        WriteBytes(path + L".fail", "fail");
    } else {
        ::DeleteFileW(path + L".fail");
    }
}

void FakeControl::Hold() const {
    WriteBytes(path + L".hold", "hold");
}

void FakeControl::Release() const {
    ::DeleteFileW(path + L".hold");
}

bool InstallPlainLibrary(const TestFolder& folder, const wchar_t* name) {
    return ::CopyFileW(TestLibrary(L"plainlibrary.dll"), folder / name, FALSE) != FALSE;
}

}  // namespace repair_test
