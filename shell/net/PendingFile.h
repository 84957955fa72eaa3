#pragma once
// A file that is being written and is gone unless it is kept: it carries a
// delete mark (its delete disposition) from its opening until Keep takes
// the mark off. Closed without that (by its owner, the worker of a request
// the caller gave up on, or the end of the process), the system deletes
// it, so that a body written for a caller that no longer waits never
// outlives its writer, even when the program ends first.
//
// The mark is the disposition rather than FILE_FLAG_DELETE_ON_CLOSE, which
// nothing can take off again.

#include <windows.h>

#include <string>

#include "framework/CString.h"
#include "framework/Handles.h"

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() = default;  // closes the file: it goes unless kept
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Opens path for writing (creation as CreateFileW takes it), the delete
    // mark set. False on failure, and then no file of path stays.
    bool Open(const CString& path, DWORD creation);
    // A new file of a name no file in folder has ("vel....tmp"), marked.
    bool CreateIn(const CString& folder);

    HANDLE Handle() const { return m_file.Get(); }
    const CString& Path() const { return m_path; }
    bool IsOpen() const { return static_cast<bool>(m_file); }

    // Writes all of bytes at the file's end.
    bool Write(const std::string& bytes);
    // Takes the mark off and closes the file, which stays. False when the
    // mark could not be taken off: the file is then gone.
    bool Keep();
    // Closes the file now: it goes.
    void Discard();

private:
    UniqueHandle m_file;
    CString m_path;
};
