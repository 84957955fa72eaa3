#pragma once
// The Run registry value that starts the client at log-on with "Auto".
// It is written per user (HKEY_CURRENT_USER), which a standard user may
// do; values that earlier versions wrote for the whole machine
// (HKEY_LOCAL_MACHINE) are still found and removed.

#include <windows.h>

#include <vector>

#include "framework/CString.h"

extern const wchar_t kRunKeyPath[];  // SOFTWARE\Microsoft\Windows\CurrentVersion\Run

// The data of the value: the program path in quotes, then " Auto".
CString MakeRunValueData(const CString& exePath);

// A value "starts the program" when its data contains the program path,
// compared without regard to letter case, as Windows compares paths.
bool RunValueStartsProgram(const CString& data, const CString& exePath);

// Writes the value `valueName` under the per-user Run key unless a value of
// that name already starts exePath; a value of that name that starts
// something else (a moved or reinstalled program folder) is overwritten.
// True when the value starts exePath afterwards.
bool WriteRunValue(const CString& valueName, const CString& exePath);

// A value that starts the program and is still there after a removal.
struct RunValueLeft {
    HKEY root = nullptr;  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE
    CString name;
    LONG error = ERROR_SUCCESS;  // why: ERROR_ACCESS_DENIED for a machine-wide value and a standard user
};

struct RunValueRemoval {
    std::vector<RunValueLeft> left;  // empty when no value starts the program any more
    bool AllRemoved() const { return left.empty(); }
};

// What the user is told when values stayed: short, in the system's words.
// Empty when all were removed.
CString DescribeRunValuesLeft(const RunValueRemoval& removal);

// Deletes every value, per user and per machine, that starts exePath, and
// says which of them could not be deleted. runKeyPath is the Run key below
// each hive (a test points it at a key of its own).
RunValueRemoval RemoveRunValues(const CString& exePath, const wchar_t* runKeyPath = kRunKeyPath);

// The name of the first value that starts exePath, looking per user first,
// then per machine. False when none.
bool FindRunValue(const CString& exePath, CString& valueName);
