#pragma once
// What differs between a user's machine and a test, for the client: the
// network-alive check, the shell, starting programs, modal message boxes,
// the clock and the machine's identity. The application object wires the
// real ones (Real()) where it makes the main window; tests put in recorders.

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "portal/MachineIdentity.h"

struct ClientSeams {
    // Whether the system says the network is up (Wine always says so).
    std::function<bool()> isNetworkAlive;
    // Opens a web address, document or program through the shell ("open").
    std::function<bool(const CString& file, const CString& parameters, const CString& directory, int show)>
        shellOpen;
    // Starts a program with a command line in a working folder; true when it started.
    std::function<bool(const CString& program, const CString& commandLine, const CString& directory)>
        launchProcess;
    // A modal message box; returns the button chosen (IDOK, IDCANCEL, ...).
    std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)> messageBox;
    // Local wall-clock time and a monotonic millisecond count.
    std::function<SYSTEMTIME()> localTime;
    std::function<ULONGLONG()> tickCount;
    // The machine's identity: the MAC address text ("%02X" groups joined by
    // "-", possibly empty) and the board and disk serials (FALSE: the output
    // is a fallback GUID text).
    std::function<CString()> macAddress;
    std::function<BOOL(CString&)> boardSerial;
    std::function<BOOL(CString&)> diskSerial;
    // The user's application-data folder, home of the per-user base-info
    // file; empty when the system has none.
    std::function<CString()> appDataFolder;

    static ClientSeams Real();
    // The identity seams in the portal's form.
    MachineIdentity Identity() const;
    // Any seam left empty gets the real one.
    void FillGapsWithReal();
};
