#pragma once
// bin\clock.ini on the disk. A save writes the whole file beside the old one
// and then moves it into place, so a failure at any point leaves the old file
// as it was; after a load that could not take over the whole file, the first
// save keeps that file as clock.ini.bak.

#include <windows.h>

#include <vector>

#include "alarm/ClockStore.h"
#include "framework/CString.h"

class CClockFile {
public:
    // path: the full path of clock.ini; its folder is created when missing.
    explicit CClockFile(const CString& path, UINT ansiCodePage = CP_ACP);

    // The reminders of the file; none when it is missing or unreadable.
    std::vector<stTimeItem> Load();
    // Rewrites the file (no reminders: no file). False when the file could
    // not be replaced; the old one is then unchanged and no other file is left.
    bool Save(const std::vector<stTimeItem>& items);

    const CString& Path() const { return m_path; }
    CString BackupPath() const { return m_path + L".bak"; }
    CString ScratchPath() const { return m_path + L".new"; }
    // The last load left something behind and no save has kept it yet.
    bool BackupPending() const { return m_backupPending; }

private:
    bool KeepBackup();

    CString m_path;
    UINT m_ansiCodePage;
    bool m_backupPending = false;
};
