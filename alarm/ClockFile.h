#pragma once
// bin\clock.ini on the disk. A save writes the whole file beside the old one
// and then moves it into place, so a failure at any point leaves the old file
// as it was; after a load that could not take over the whole file, the first
// save keeps that file as clock.ini.bak. A file that is there but could not
// be read (another program held it) is never replaced: saves fail until a
// later load has read it.

#include <windows.h>

#include <vector>

#include "alarm/ClockStore.h"
#include "framework/CString.h"

class CClockFile {
public:
    // path: the full path of clock.ini; its folder is created when missing.
    explicit CClockFile(const CString& path, UINT ansiCodePage = CP_ACP);

    // The reminders of the file; none when it is missing or unreadable.
    // Read with every kind of sharing, as the system's profile functions do,
    // so a program that holds the file open for writing does not hide it.
    std::vector<stTimeItem> Load();
    // Rewrites the file (no reminders: no file). False when the file could
    // not be replaced, or was not read by the last load; the old one is then
    // unchanged and no other file is left.
    bool Save(const std::vector<stTimeItem>& items);

    const CString& Path() const { return m_path; }
    CString BackupPath() const { return m_path + L".bak"; }
    CString ScratchPath() const { return m_path + L".new"; }
    // The last load left something behind and no save has kept it yet.
    bool BackupPending() const { return m_backupPending; }
    // The file is there, but the last load could not read it.
    bool Unread() const { return m_unread; }

private:
    bool KeepBackup();

    CString m_path;
    UINT m_ansiCodePage;
    bool m_backupPending = false;
    bool m_unread = false;
};
