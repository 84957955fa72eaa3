#pragma once
// Whether a start becomes the running client, decided from what creating the
// single-instance mutex gave.

#include <windows.h>

// mutex and lastError are CreateMutexW's result and the GetLastError read
// right after it. A mutex that already exists means another client runs; so
// does one we may not open (access denied: the running client has a higher
// integrity level, as after an elevated updater restarted it). Any other
// failure leaves no sign of another client, so this start runs.
bool IsFirstClientStart(HANDLE mutex, DWORD lastError);
