#pragma once
// The unhandled-exception filter of every test program. Under Wine an
// unhandled fault starts the debugger, after which the process may end with
// code 0, as if the test had passed; and GoogleTest built with MinGW catches
// no fault. This filter prints the fault's code and address to the error
// output and ends the process with the fault's code at once.
//
// Built as an object library (velendonfault) that vel_add_gtest links into
// every test program: its start installs the filter, and it is installed
// again as each test starts, since a test may run code that sets a filter of
// its own (the client's start sets its crash policy). A stack overflow may
// end the process before the filter runs; the test run's verdict
// (cmake/test-exit.sh) fails such a case anyway, by its missing verdict line.

#include <windows.h>

namespace end_on_fault {

LONG WINAPI Filter(EXCEPTION_POINTERS* info);

// Makes Filter the process's unhandled-exception filter; returns the one it
// replaced.
LPTOP_LEVEL_EXCEPTION_FILTER Install();

}  // namespace end_on_fault
