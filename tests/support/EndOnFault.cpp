/*
 * Prints an unhandled exception's code, address and thread to standard error, then ends the
 * process with that code, using a process-wide filter installed before main and again as each test
 * starts.
 */
#include "tests/support/EndOnFault.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace end_on_fault {

LONG WINAPI Filter(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
    const DWORD code = record ? record->ExceptionCode : 1;
    const void* at = record ? record->ExceptionAddress : nullptr;
    std::fprintf(stderr, "EndOnFault: unhandled exception 0x%08lx at %p on thread %lu; the process ends with its code\n",
                 static_cast<unsigned long>(code), at, static_cast<unsigned long>(::GetCurrentThreadId()));
    // TerminateProcess runs no C runtime cleanup, so the message is flushed first.
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), code);
    return EXCEPTION_EXECUTE_HANDLER;
}

LPTOP_LEVEL_EXCEPTION_FILTER Install() {
    return ::SetUnhandledExceptionFilter(&Filter);
}

}  // namespace end_on_fault

namespace {

class InstallAtEachTest : public ::testing::EmptyTestEventListener {
    // The process has one such filter, so this displaces one set since the last test began.
    void OnTestStart(const ::testing::TestInfo&) override { end_on_fault::Install(); }
};

// Before main: a fault in a static's constructor or in GoogleTest's start is
// reported too.
const bool g_installed = [] {
    end_on_fault::Install();
    ::testing::UnitTest::GetInstance()->listeners().Append(new InstallAtEachTest);
    return true;
}();

}  // namespace
