#pragma once
// The names inside the program folder that more than one of our programs
// uses: the four programs, the folder "bin" with the files the system keeps
// there (the user's files, which no update may touch: IsSystemBinName), and
// the skin pictures' folder. A program folder is given with its
// trailing backslash.

#include "framework/CString.h"

constexpr wchar_t kClientProgram[] = L"Velbox.exe";
constexpr wchar_t kPlayerProgram[] = L"Velstage.exe";
constexpr wchar_t kUpdaterProgram[] = L"Velpatch.exe";
constexpr wchar_t kAlarmProgram[] = L"Velalarm.exe";

constexpr wchar_t kBinFolder[] = L"bin";
// The settings file, the alarm clock's reminders and the client's log, in "bin".
constexpr wchar_t kConfigIniName[] = L"Config.ini";
constexpr wchar_t kClockIniName[] = L"clock.ini";
constexpr wchar_t kLogFileName[] = L"Log.dat";
// What the alarm clock's saves write beside clock.ini (alarm/ClockFile.h),
// each appended to the file's name: the backup, the name a version goes to
// when the backup cannot be written, and the scratch name every whole file
// (the reminders or a backup) is written under before it is moved into place.
constexpr wchar_t kClockBackupSuffix[] = L".bak";
constexpr wchar_t kClockSecondBackupSuffix[] = L".bak2";
constexpr wchar_t kClockScratchSuffix[] = L".new";

// The skin pictures, below the program folder.
constexpr wchar_t kSkinFolderPath[] = L"skins\\web\\";

// The value of a program's version resource that the programs compare.
constexpr wchar_t kFileVersionValue[] = L"FileVersion";

// programDir + "bin\" + name.
inline CString BinFilePath(const CString& programDir, const wchar_t* name) {
    return programDir + kBinFolder + L"\\" + name;
}
