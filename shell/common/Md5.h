#pragma once
// MD5 digests (RFC 1321) of texts and files, as 32 lower-case hex digits.
// Texts are digested as their bytes in the ANSI code page, never as UTF-16,
// because the portal computes its signatures over those bytes.

#include <windows.h>

#include <cstdint>

#include "framework/CString.h"
#include "shell/common/Md5Context.h"

// Text digests for the check-in signature.
class CMd5A {
public:
    virtual ~CMd5A() = default;

    // MD5 of the text's ANSI code-page bytes (no terminating zero).
    CString GetMD5(const CString& text);
    // MD5 of a zero-terminated narrow text. The result lives in a buffer of
    // the calling thread and stays valid until that thread's next call.
    const char* MD5String(const char* text);
};

// File and text digests for the release manifest, the partner-box list, the
// portal API signature and the per-user file. A digest dispatches the
// calling thread's window messages between blocks, so a digest on a UI
// thread keeps its windows alive; a quit message seen meanwhile is posted
// again for the caller's own loop.
class CFileMd5 {
public:
    CFileMd5() = default;
    CFileMd5(const CFileMd5&) = delete;
    CFileMd5& operator=(const CFileMd5&) = delete;

    // Empty text when the file cannot be opened or read.
    CString GetFileMD5(const wchar_t* path);
    // MD5 of the text's ANSI code-page bytes; empty text gives the MD5 of zero bytes.
    CString GetStringMD5(const wchar_t* text);

    // What went wrong in the last digest (empty after a success).
    const CString& GetErrorText() const { return m_error; }

    // How many 64-byte blocks are digested between two looks at the message
    // queue. A look costs a round trip to the window manager (about 40 us
    // under Wine, the time it takes to digest some 25 KiB), so it is made
    // per 1 MiB: a few milliseconds of digest, short enough for a window's
    // thread, while looking costs about 1% of the digest.
    static constexpr size_t kBlocksPerMessageCheck = 16384;
    // Files are read in pieces of this size.
    static constexpr DWORD kReadChunkSize = 1024 * 1024;

private:
    void Reset();
    void Fail(const CString& error);
    // Digests data in slices, dispatching waiting messages before each.
    void Digest(const uint8_t* data, size_t length);
    void DispatchWaitingMessages();
    CString GetResult();

    Md5Context m_context;
    bool m_ok = true;
    bool m_quitSeen = false;
    uint64_t m_byteCount = 0;
    CString m_error;
    CString m_result;
};
