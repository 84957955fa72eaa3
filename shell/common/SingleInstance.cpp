/*
 * Judges from a mutex handle and error code whether another copy runs.
 */
#include "shell/common/SingleInstance.h"

bool IsFirstStart(HANDLE mutex, DWORD lastError) {
    if (lastError == ERROR_ALREADY_EXISTS) return false;
    if (!mutex && lastError == ERROR_ACCESS_DENIED) return false;
    return true;
}
