// Unpacking a release archive into the staging folder, through the zip
// layer's walk that stops at the first entry it cannot write.

#include "shell/zip/UnzipTask.h"
#include "updater/InstallTransaction.h"

bool UnpackArchive(const CString& archive, const CString& folder, const UnpackProgress& progress) {
    CUnzipTask job;
    return CUnzipTask::ExtractAllStopOnFailure(folder, job, archive, progress) == 1;
}

int CountArchiveFiles(const CString& archive) {
    ZipReaderHandle* reader = OpenZipReader(archive);
    if (!reader) return -1;
    stZipEntry entry{};
    int files = -1;
    if (GetZipEntry(entry, reader, -1) == kZipOk) {
        int count = entry.index;
        files = 0;
        for (int i = 0; i < count && files >= 0; ++i) {
            if (GetZipEntry(entry, reader, i) != kZipOk) {
                files = -1;
            } else if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ++files;
            }
        }
    }
    CloseZipReader(reader);
    return files;
}
