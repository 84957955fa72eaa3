#pragma once
// The job of extracting a whole ZIP archive into a folder, in two forms:
// ExtractAll, which walks every entry whatever each one gives (the client's
// partner-box archives), and ExtractAllStopOnFailure, which reports progress
// and stops at the first entry it cannot write (the updater's release
// archive).

#include <windows.h>

#include <functional>

#include "framework/CString.h"
#include "shell/zip/ZipReader.h"

// Progress of ExtractAllStopOnFailure: entries written so far, of total. It
// is called once with 0 before the first entry and once after each entry
// that was written.
using UnzipProgress = std::function<void(int done, int total)>;

class CUnzipTask {
public:
    CUnzipTask() = default;
    ~CUnzipTask();
    CUnzipTask(const CUnzipTask&) = delete;
    CUnzipTask& operator=(const CUnzipTask&) = delete;

    // 1 when the archive was opened and every entry tried (whatever each one
    // gave; job.m_result holds the last entry's code), 0 when the walk did
    // not start: empty arguments, no such archive, a folder that cannot be
    // made, no ZIP archive. A missing archive leaves the folder unmade.
    static int ExtractAll(const CString& folder, CUnzipTask& job, const CString& archive);
    // 1 when every entry was extracted; 0 when the walk did not start or at
    // the first entry that could not be extracted (job.m_result holds its
    // code and job.m_entry.index its index; earlier entries stay written,
    // later ones are not touched).
    static int ExtractAllStopOnFailure(const CString& folder, CUnzipTask& job, const CString& archive,
                                       const UnzipProgress& progress);

    ZipReaderHandle* m_handle = nullptr;
    DWORD m_result = kZipOk;
    stZipEntry m_entry{};

private:
    // Steps shared by both walks: check the arguments, make the folder, open
    // the archive, set the base folder, count the entries. The entry count,
    // or -1 when the walk cannot start (nothing left open).
    static int Begin(const CString& folder, CUnzipTask& job, const CString& archive);
    static void End(CUnzipTask& job);
};
