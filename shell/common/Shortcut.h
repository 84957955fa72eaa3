#pragma once
// Desktop shortcuts: the client's partner boxes and the player's game links.
// A shortcut goes to the all-users desktop; a user without the rights to
// write there gets it on their own desktop instead, and a link already on
// either desktop counts as present, so no second copy appears.

#include <windows.h>

#include "framework/CString.h"

// Saves a shell link at link to target, with arguments and icon (index 0);
// the working folder is target's folder. Null or empty arguments and icon
// leave them unset. 1 when the link file was saved, else 0.
int CreateShortcut(const wchar_t* target, const wchar_t* link, const wchar_t* arguments, const wchar_t* icon);

// The all-users desktop folder (without a trailing backslash); false leaves
// folder as it was.
bool GetCommonDesktopPath(CString& folder);
// The user's own desktop folder; false leaves folder as it was.
bool GetUserDesktopPath(CString& folder);

// The two places a shortcut may stand; an empty one is not used.
struct DesktopFolders {
    CString common;
    CString user;
};
DesktopFolders GetDesktopFolders();

// A shortcut file's extension.
constexpr wchar_t kLinkExtension[] = L".lnk";
constexpr int kLinkExtensionLength = 4;

// A shortcut's file name must be a plain file name (IsPlainFileName) ending
// in ".lnk" and not starting with "..": a name with a folder part, a drive,
// a device name or characters a file name cannot hold would put the link
// somewhere else.
bool IsPlainShortcutName(const wchar_t* fileName);

enum class ShortcutOutcome { AlreadyThere, Created, Failed };

// The link fileName is found (exact path, letter case included) in the tree
// of either desktop.
bool ShortcutOnDesktops(const DesktopFolders& desktops, const wchar_t* fileName);
// Makes the link on the common desktop, or on the user's when that fails,
// unless it is already on one of them. A name that is not plain fails.
ShortcutOutcome EnsureDesktopShortcut(const DesktopFolders& desktops, const wchar_t* fileName,
                                      const wchar_t* target, const wchar_t* arguments, const wchar_t* icon);

// The same on this machine's desktops.
bool ShortcutOnDesktops(const wchar_t* fileName);
ShortcutOutcome EnsureDesktopShortcut(const wchar_t* fileName, const wchar_t* target,
                                      const wchar_t* arguments, const wchar_t* icon);
