/*
 * Neither handler does any work: the filter's return value and the handler's plain return are what
 * carry out the policy.
 */
#include "shell/common/CrashPolicy.h"

#include <cstdlib>

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_EXECUTE_HANDLER;
}

void InvalidParameterHandler(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) {}

void InstallCrashPolicy() {
    ::SetUnhandledExceptionFilter(TopLevelExceptionFilter);
    _set_invalid_parameter_handler(InvalidParameterHandler);
}
