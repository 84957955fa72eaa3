#pragma once
// Whether a start of one of our one-copy-per-session programs (the client,
// the alarm clock) becomes the running copy, decided from what creating its
// single-instance mutex gave.

#include <windows.h>

// mutex and lastError are CreateMutexW's result and the GetLastError read
// right after it. A mutex that already exists means another copy runs; so
// does one we may not open (access denied: the running copy has a higher
// integrity level, as after an elevated updater restarted it). Any other
// failure leaves no sign of another copy, so this start runs.
bool IsFirstStart(HANDLE mutex, DWORD lastError);
