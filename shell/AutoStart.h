#pragma once
// The Run registry value that starts the client at log-on with "Auto".
// It is written per user (HKEY_CURRENT_USER), which a standard user may
// do; values that earlier versions wrote for the whole machine
// (HKEY_LOCAL_MACHINE) are still found and removed.

#include <windows.h>

#include "framework/CString.h"

extern const wchar_t kRunKeyPath[];  // SOFTWARE\Microsoft\Windows\CurrentVersion\Run

// The data of the value: the program path in quotes, then " Auto".
CString MakeRunValueData(const CString& exePath);

// Writes the value `valueName` under the per-user Run key unless a value of
// that name is already there. True when the value exists afterwards.
bool WriteRunValue(const CString& valueName, const CString& exePath);

// Deletes every value, per user and per machine, whose data contains
// exePath (case-sensitive). True when no such value is left.
bool RemoveRunValues(const CString& exePath);

// The name of the first value whose data contains exePath, looking per user
// first, then per machine. False when none.
bool FindRunValue(const CString& exePath, CString& valueName);
