#pragma once
// What differs between a user's machine and a test: the network-alive check,
// the message boxes, starting the client and the file moves of an
// installation. The application object wires the real ones (Real()); tests
// put in their own. All but the installation's are called on the UI thread.

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "updater/InstallTransaction.h"

struct UpdaterSeams {
    // Whether the machine is online, asked when the check mode starts.
    std::function<bool()> isOnline;
    // "更新出错" with an OK button.
    std::function<void(HWND owner)> showUpdateError;
    // Asks whether the running client may be closed for the update; true for OK.
    std::function<bool()> confirmCloseClient;
    // Starts the client program without arguments, hidden.
    std::function<void(const CString& program)> startClient;
    // The renames and the journal of an installation: on the install
    // thread, and on the UI thread for the recovery at start.
    InstallSeams install;

    static UpdaterSeams Real();
};

// The texts the user sees.
extern const wchar_t kUpdateErrorText[];
extern const wchar_t kCloseClientQuestion[];
extern const wchar_t kCloseClientCaption[];
