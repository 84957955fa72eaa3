#include "shell/common/PendingUpdate.h"

#include "shell/common/IniFile.h"
#include "shell/common/ProgramFolder.h"
#include "shell/common/UpdaterWork.h"

namespace {
const wchar_t kArchiveNameKey[] = L"UName";
const wchar_t kVersionKey[] = L"ver";
}  // namespace

// The two keys belong together: each is read or written with the other in
// one hold of the settings lock.
PendingUpdate ReadPendingUpdate(const CString& iniPath) {
    SettingsLock lock(iniPath);
    CIniFile ini(iniPath);
    PendingUpdate pending;
    pending.archiveName = ini.ReadString(kArchiveNameKey, L"");
    pending.version = ini.ReadString(kVersionKey, L"");
    return pending;
}

void RecordPendingUpdate(const CString& iniPath, const wchar_t* archiveName, const wchar_t* version) {
    SettingsLock lock(iniPath);
    CIniFile ini(iniPath);
    ini.WriteString(kArchiveNameKey, archiveName);
    ini.WriteString(kVersionKey, version);
}

void ClearPendingUpdate(const CString& iniPath) {
    RecordPendingUpdate(iniPath, L"", L"");
}

CString PendingArchivePath(const CString& programDir, const CString& archiveName) {
    // The system's own files of bin are never an archive: the updater
    // deletes its archive once it has dealt with it.
    if (!IsPlainFileName(archiveName) || IsSystemBinName(archiveName)) return CString();
    return BinFilePath(programDir, archiveName);
}
