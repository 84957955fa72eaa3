#pragma once
// The main window's keys of section "main" in bin\Config.ini, read in one
// go, and the channel pair that an installer's file name carries.

#include "framework/CString.h"
#include "shell/common/IniFile.h"

struct MainSettings {
    int closeType = 0;   // "CloseType": 0 the close button hides to the tray
    int num = 0;         // "num": launch counter, 0 on the first run
    int tipPc = 1;       // "tippc": show the Marlo promotion button
    int tipFlash = 1;    // "tipflash": show the Kimbo promotion button
    CString runKeyName;  // "key": name of the Run value
    CString userName;    // "username"
    CString suid;        // "filename": channel sub-id
    CString uid;         // "uid": channel uid
};

// The Run value's name when the settings have none.
extern const wchar_t kDefaultRunKeyName[];  // "tovr"

// Turns an installer file name (suid, e.g. 'setup_12_3.exe') into the
// channel pair: the name up to its last "." is split at its first "_" into
// uid and suid; without "_" all of it is the uid and the suid is empty.
void SplitChannelName(CString& suid, CString& uid);

// SplitChannelName, then whether the pair may be stored: false when the
// uid came out empty (a name such as '_x.exe'), and then neither key is
// written, so that every start derives the same pair from the same name.
bool SplitChannelForStoring(CString& suid, CString& uid);

// Reads the keys with their defaults. When "uid" is empty, derives the
// channel pair from "filename" and writes both keys back when
// SplitChannelForStoring allows it.
MainSettings LoadMainSettings(const CIniFile& ini);
