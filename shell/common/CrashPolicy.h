#pragma once
// The crash policy every program of ours installs first thing: an unhandled
// exception ends the process at once without a report dialog, and a bad
// parameter to the runtime only makes that call fail.

#include <windows.h>

#include <cstdint>

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers);
void InvalidParameterHandler(const wchar_t* expression, const wchar_t* function, const wchar_t* file,
                             unsigned int line, uintptr_t reserved);

// Installs both for this process.
void InstallCrashPolicy();
