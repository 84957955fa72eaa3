#pragma once
// MD5 digests (RFC 1321) of texts and files, as 32 lower-case hex digits.
// Texts are digested as their bytes in the ANSI code page, never as UTF-16,
// because the portal computes its signatures over those bytes.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/CString.h"

// The RFC 1321 state machine: feed bytes with Update, then Final once.
class Md5Context {
public:
    static constexpr size_t kBlockSize = 64;
    static constexpr size_t kDigestSize = 16;

    Md5Context() { Init(); }
    void Init();
    void Update(const void* data, size_t length);
    // Pads, appends the bit count and writes the digest; the context is
    // wiped and starts over afterwards.
    void Final(uint8_t digest[kDigestSize]);

private:
    void Transform(const uint8_t block[kBlockSize]);

    uint32_t m_state[4];
    uint64_t m_byteCount;
    uint8_t m_buffer[kBlockSize];
};

// The 16 digest bytes as 32 lower-case hex digits.
std::string Md5ToHex(const uint8_t digest[Md5Context::kDigestSize]);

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
    // queue. Looking costs a trip into the window manager, so it is done per
    // slice of the data rather than per block; 1024 blocks (64 KiB) take well
    // under a millisecond, which keeps a window's thread responsive.
    static constexpr size_t kBlocksPerMessageCheck = 1024;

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
