/*
 * Refuses a start on two error patterns and accepts all others.
 */
#include "shell/app/SingleInstance.h"

bool IsFirstClientStart(HANDLE mutex, DWORD lastError) {
    if (lastError == ERROR_ALREADY_EXISTS) return false;
    if (!mutex && lastError == ERROR_ACCESS_DENIED) return false;
    return true;
}
