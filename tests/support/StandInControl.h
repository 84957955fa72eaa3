#pragma once
// The tests' side of the stand-in program (tests\standin.exe, options at the
// top of StandIn.cpp): starting it and reading its record file.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "framework/CString.h"
#include "tests/support/Harness.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Utf8.h"

namespace harness {

CString StandInExe();

struct StandInStart {
    DWORD processId = 0;
    bool usesShowWindow = false;  // STARTF_USESHOWWINDOW was set
    int showWindow = -1;
    std::string commandLine;  // after the program name, UTF-8
};
struct StandInCopyData {
    HWND window = nullptr;  // the stand-in's window that received it
    ULONG_PTR command = 0;
    DWORD cbData = 0;
    std::string text;  // before the terminator, UTF-8
    bool operator==(const StandInCopyData& other) const {
        return command == other.command && cbData == other.cbData && text == other.text;
    }
};
struct StandInSend {
    ULONG_PTR command = 0;
    bool delivered = false;
    std::string text;
};
struct StandInRecord {
    std::vector<StandInStart> starts;
    std::vector<StandInCopyData> received;
    std::vector<StandInSend> sent;
    bool ready = false;     // a ready line was written (the windows exist)
    HWND window = nullptr;  // of the last ready line
    HWND child = nullptr;
    bool mutexTaken = false;  // it ended because its mutex was taken
};
StandInRecord ReadStandInRecord(const CString& recordPath);

// Readable values in failure messages.
inline void PrintTo(const StandInCopyData& data, std::ostream* os) {
    *os << "{" << data.command << ", \"" << data.text << "\", " << data.cbData << " bytes}";
}

// "0x" + the handle in lowercase hex, as the stand-in reads and writes handles.
CString HandleText(HWND hwnd);

// A stand-in started from the tests' folder with a record file of its own;
// ended when the object goes.
class StandIn {
public:
    // Starts it with the options and waits until it is up or has ended.
    explicit StandIn(const CString& options, WORD showCommand = SW_SHOWNORMAL);
    bool IsUp() const { return m_up.ready; }
    HWND Window() const { return m_up.window; }
    HWND Child() const { return m_up.child; }
    StandInRecord Record() const { return ReadStandInRecord(m_record); }
    Process& GetProcess() { return m_process; }

private:
    TestFolder m_folder{L"standin"};
    CString m_record;
    Process m_process;
    StandInRecord m_up;
};

}  // namespace harness
