// Unpacking a release archive into the staging folder, through the zip
// layer's walk that stops at the first entry it cannot write.

#include "shell/zip/UnzipTask.h"
#include "updater/InstallTransaction.h"

bool UnpackArchive(const CString& archive, const CString& folder, const UnpackProgress& progress) {
    CUnzipTask job;
    return CUnzipTask::ExtractAllStopOnFailure(folder, job, archive, progress) == 1;
}
