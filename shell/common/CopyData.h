#pragma once
// The copy-data protocol between the client, the player and a second client
// start: the command codes and the one sender all of them use.
//
// A command carries UTF-16 text with its terminator: cbData is
// (characters + 1) * 2. The receiver copies the text during the send.

#include <windows.h>

#include "framework/CString.h"

constexpr ULONG_PTR CD_PLAYER_CREATED = 1000;  // player to client: "0x<player hwnd>,<game URL>"
constexpr ULONG_PTR CD_PLAYER_TITLE = 1001;    // player to client: "0x<player hwnd>,<tab title>"
constexpr ULONG_PTR CD_OPEN_WEB_TAB = 1002;    // player to client: a URL to open in a web tab
constexpr ULONG_PTR CD_OPEN_GAME = 1003;       // second client start to the running client: "<game>.<server>"
constexpr ULONG_PTR CD_TOGGLE_MAIN = 1004;     // player to client: "1"
constexpr ULONG_PTR CD_LEAVE_FULLSCREEN = 1005;    // player to client: "1"
constexpr ULONG_PTR CD_PLAYER_SHORTCUT = 1006;     // client to player: "1"
constexpr ULONG_PTR CD_PLAYER_NEWBIE_CARD = 1007;  // client to player: "1"
constexpr ULONG_PTR CD_PLAYER_PAY = 1008;          // client to player: "1"
constexpr ULONG_PTR CD_PLAYER_MUTE = 1009;         // client to player: "1"
constexpr ULONG_PTR CD_PLAYER_REFRESH = 1010;      // client to player: "1"

// Long enough for a busy receiver, short enough that a hung one does not
// freeze the sender's window for the user.
constexpr UINT kCopyDataTimeoutMs = 5000;

// Sends one command and waits for the receiver at most timeoutMs (less when
// the system already counts the receiver as hung). True when the receiver
// handled it; reply, when given, gets the receiver's result.
bool SendCopyData(HWND target, ULONG_PTR command, const wchar_t* text, HWND sender = nullptr,
                  UINT timeoutMs = kCopyDataTimeoutMs, LRESULT* reply = nullptr);

// The text of a received command, read only within what the sender declared:
// at most cbData / 2 characters (an odd last byte is dropped), up to the first
// NUL. A NULL lpData or a cbData of 0 gives empty text. The sender owns the
// bytes; a text without its terminator must not make us read past them.
CString ReadCopyDataText(const COPYDATASTRUCT* data);

// A command's text cut at the first separator: left is the text before it,
// right the text after it. Without the separator left is empty and right is
// the whole text ("0x<hwnd>,<rest>" and "<game>.<server>" are cut this way).
struct CopyDataParts {
    CString left;
    CString right;
};
CopyDataParts SplitCopyDataText(const CString& text, wchar_t separator);

// "0x" and a window handle in lowercase hex, as commands carry them.
CString FormatHandleText(HWND window);
// A handle read as hexadecimal ("0x" optional): the whole text is 1 to 8
// significant hex digits, nothing else (no sign, blank or trailing text);
// empty or malformed text gives null.
HWND ParseHandleText(const CString& text);
