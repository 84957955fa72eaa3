#pragma once
// bin\clock.ini on the disk.
//
// A save writes the whole file beside the old one (clock.ini.new) and then
// moves it into place, so a failure at any point leaves the old file as it
// was.
//
// Before a save replaces or deletes the file, it keeps the version there
// when this program has not seen it whole: after a load that could not take
// over the whole file, and when the file's bytes differ from what this
// program last read or wrote (another program's version, or the rest of a
// rewrite that was under way when it was read); before the first load or
// save, whatever is there is kept. A change is told by an MD5 digest of the
// bytes, never by size and write time, which a rewrite of the same length
// within one tick of the file-time clock leaves as they were. What this
// program wrote is known from the bytes it wrote, not read back afterwards,
// so a write that lands just after its own counts as another's. A file that
// is there but cannot be read (held without read sharing) counts as changed
// and cannot be kept: the save waits, and the caller tries again later.
//
// The version goes to clock.ini.bak, written whole like the file itself
// (clock.ini.bak.new, then a move), so the older backup stays whole until
// the new one is. When that name cannot be written (another program holds
// the backup), the version goes to the one second name clock.ini.bak2
// (kClockSecondBackupSuffix) the same way; the save waits only when both
// fail. The two names keep no order: the second holds the last version that
// found the first held. A version whose bytes one of the two names holds
// already is not kept again, a backup that cannot be read is never
// replaced, and a version without reminders never replaces a backup that
// has some.
//
// A file that is there but could not be read by the last load is never
// replaced: saves fail until a later load has read it.

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "alarm/ClockStore.h"
#include "framework/CString.h"
// The names a save writes beside the file (kClockBackupSuffix and the
// others): the updater keeps its hands off each of them.
#include "shell/common/ProgramFolder.h"

class CClockFile {
public:
    // path: the full path of clock.ini; its folder is created when missing.
    explicit CClockFile(const CString& path, UINT ansiCodePage = CP_ACP);

    // The reminders of the file; none when it is missing or unreadable.
    // Read with every kind of sharing, as the system's profile functions do,
    // so a program that holds the file open for writing does not hide it.
    std::vector<stTimeItem> Load();
    // Rewrites the file (no reminders: no file). False when the file could
    // not be replaced, was not read by the last load, or holds a version
    // that had to be kept and could not be; the old one is then unchanged
    // and no scratch file is left.
    bool Save(const std::vector<stTimeItem>& items);

    const CString& Path() const { return m_path; }
    CString BackupPath() const { return m_path + kClockBackupSuffix; }
    CString SecondBackupPath() const { return m_path + kClockSecondBackupSuffix; }
    CString ScratchPath() const { return m_path + kClockScratchSuffix; }
    // The last load left something behind and no save has kept it yet.
    bool BackupPending() const { return m_backupPending; }
    // The file is there, but the last load could not read it.
    bool Unread() const { return m_unread; }

private:
    // The file as this program last read or wrote it: whether it was there,
    // and the MD5 digest of its bytes.
    struct Known {
        bool present = false;
        std::array<uint8_t, 16> digest = {};
    };

    // Keeps the file's version when it has to be kept; false when it had to
    // and could not be.
    bool KeepChangedFile();
    // Puts a version under one of the backup names, or finds it there.
    bool KeepVersion(const std::string& bytes);
    static Known KnownBytes(const std::string& bytes);

    CString m_path;
    UINT m_ansiCodePage;
    // None before the first load or save (what is there is then unknown and
    // kept), and after a load that could not read the file.
    std::optional<Known> m_known;
    bool m_backupPending = false;
    bool m_unread = false;
};
