#pragma once
// Helpers of the repair tests: the Flash control's uninstall entry written
// and removed, a folder with a stand-in control, and its call record.

#include <windows.h>

#include <string>

#include "framework/CString.h"
#include "tests/support/TestFolder.h"

namespace repair_test {

// The uninstall entry the 64-bit build reads on 64-bit Windows.
extern const wchar_t kFlashUninstallKey[];

// Writes "DisplayIcon" under the entry (creating it); removes the entry in
// its destructor.
class FlashEntry {
public:
    FlashEntry() = default;
    ~FlashEntry();
    FlashEntry(const FlashEntry&) = delete;
    FlashEntry& operator=(const FlashEntry&) = delete;
    bool SetDisplayIcon(const CString& value);
};

// The stand-in control (fakecontrol.dll beside the test program) copied into
// folder under name; its calls, and its fail and hold switches.
struct FakeControl {
    CString path;
    bool Install(const TestFolder& folder, const wchar_t* name);
    std::string Calls() const;
    void SetFailing(bool failing) const;
    void Hold() const;
    void Release() const;
};

// A library without registration exports (plainlibrary.dll beside the test
// program) copied into folder under name.
bool InstallPlainLibrary(const TestFolder& folder, const wchar_t* name);

}  // namespace repair_test
