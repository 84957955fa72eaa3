/*
 * Runs both extraction walks over a job that holds the open reader, the last result code and the
 * current entry. Begin checks the arguments, opens the archive and yields the entry count; the
 * walk then extracts the entries by index, and End closes the reader once the walk is over or has
 * failed.
 */
#include "shell/zip/UnzipTask.h"

#include "shell/zip/ZipFolders.h"

namespace {

bool IsExistingFile(const CString& path) {
    DWORD attributes = ::GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CUnzipTask::~CUnzipTask() {
    End(*this);
}

void CUnzipTask::End(CUnzipTask& job) {
    if (job.m_handle) CloseZipReader(job.m_handle);
    // Makes a second End harmless, which the destructor and Begin rely on.
    job.m_handle = nullptr;
}

int CUnzipTask::Begin(const CString& folder, CUnzipTask& job, const CString& archive) {
    End(job);
    if (folder.IsEmpty() || archive.IsEmpty()) return -1;
    if (!IsExistingFile(archive)) return -1;
    if (!FolderExists(folder) && !CreateFolderChain(folder)) return -1;
    job.m_handle = OpenZipReader(archive);
    if (!job.m_handle) {
        job.m_result = kZipCannotOpen;
        return -1;
    }
    job.m_result = SetZipBaseFolder(job.m_handle, folder);
    // Index -1 asks for the archive as a whole; the entry's index then holds the number of
    // entries.
    if (job.m_result == kZipOk) job.m_result = GetZipEntry(job.m_entry, job.m_handle, -1);
    if (job.m_result != kZipOk) {
        End(job);
        return -1;
    }
    return job.m_entry.index;
}

int CUnzipTask::ExtractAll(const CString& folder, CUnzipTask& job, const CString& archive) {
    const int count = Begin(folder, job, archive);
    if (count < 0) return 0;
    for (int i = 0; i < count; ++i) {
        // A failing entry does not stop the walk: the others are still worth having.
        job.m_result = GetZipEntry(job.m_entry, job.m_handle, i);
        // Replaces the code of the lookup above, so the job keeps the extraction's code.
        job.m_result = UnzipZipEntry(job.m_handle, i, job.m_entry.name);
    }
    End(job);
    return 1;
}

int CUnzipTask::ExtractAllStopOnFailure(const CString& folder, CUnzipTask& job, const CString& archive,
                                        const UnzipProgress& progress) {
    const int count = Begin(folder, job, archive);
    if (count < 0) return 0;
    if (progress) progress(0, count);
    for (int i = 0; i < count; ++i) {
        GetZipEntry(job.m_entry, job.m_handle, i);
        job.m_result = UnzipZipEntry(job.m_handle, i, job.m_entry.name);
        if (job.m_result != kZipOk) {
            // Names the failing entry for the caller; End leaves this field alone.
            job.m_entry.index = i;
            End(job);
            return 0;
        }
        if (progress) progress(i + 1, count);
    }
    End(job);
    return 1;
}
