#pragma once
// bin\clock.ini on the disk. A save writes the whole file beside the old one
// and then moves it into place, so a failure at any point leaves the old file
// as it was; after a load that could not take over the whole file, the first
// save keeps that file as clock.ini.bak. So does a save that finds the file
// changed since this program last read or wrote it (its size or the time of
// its last write): another program's version, or the rest of a rewrite that
// was under way when it was read, is kept, not merged. A file that is there
// but could not be read (another program held it) is never replaced: saves
// fail until a later load has read it.

#include <windows.h>

#include <optional>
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
    // The last load left something behind (or a save found the file
    // changed) and no save has kept it yet.
    bool BackupPending() const { return m_backupPending; }
    // The file is there, but the last load could not read it.
    bool Unread() const { return m_unread; }

    // What a rewrite by another program changes.
    struct Stamp {
        bool present = false;
        ULONGLONG size = 0;
        FILETIME lastWrite = {};
    };

private:
    bool KeepBackup();
    // After this program's own save: the file as it left it.
    void NoteOwnFile();

    CString m_path;
    UINT m_ansiCodePage;
    // The file as this program last read or wrote it; none before the first
    // load or save, and after a load that could not read it.
    std::optional<Stamp> m_known;
    bool m_backupPending = false;
    bool m_unread = false;
};
