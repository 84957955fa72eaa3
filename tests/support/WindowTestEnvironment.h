#pragma once
// What every window test runs in, as a program gives it: an application
// object (the framework's dialogs and pre-translate chain look for it), the
// GDI+ session and OLE. After each test the application has no main window
// and no quit message is left in the queue (destroying a main window asks a
// loop to end that tests do not run). Linking the velwindowtest library into
// a test executable installs it.

#include <windows.h>

class CWinApp;

namespace harness {

// The test program's application object.
CWinApp& TestApp();

// Removes the WM_QUIT messages waiting in this thread's queue.
void DrainQuitMessages();

}  // namespace harness
