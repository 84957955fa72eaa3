#include "shell/common/Md5.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/Handles.h"

namespace {

// Wide text in the ANSI code page; characters the code page lacks become
// the code page's default character, as the portal's side expects.
std::string ToAnsiBytes(const wchar_t* text) {
    if (!text || !*text) return std::string();
    int needed = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return std::string();
    std::string bytes(static_cast<size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, &bytes[0], needed, nullptr, nullptr);
    bytes.resize(static_cast<size_t>(needed) - 1);
    return bytes;
}

CString HexToCString(const std::string& hex) {
    return CString(std::wstring(hex.begin(), hex.end()));
}

}  // namespace

CString CMd5A::GetMD5(const CString& text) {
    std::string bytes = ToAnsiBytes(text.GetString());
    return HexToCString(MD5String(bytes.c_str()));
}

const char* CMd5A::MD5String(const char* text) {
    thread_local char result[Md5Context::kDigestSize * 2 + 1];
    Md5Context context;
    if (text) context.Update(text, std::strlen(text));
    uint8_t digest[Md5Context::kDigestSize];
    context.Final(digest);
    std::memcpy(result, Md5ToHex(digest).c_str(), sizeof(result));
    return result;
}

void CFileMd5::Reset() {
    m_context.Init();
    m_ok = true;
    m_quitSeen = false;
    m_byteCount = 0;
    m_error.Empty();
    m_result.Empty();
}

void CFileMd5::Fail(const CString& error) {
    m_ok = false;
    if (m_error.IsEmpty()) m_error = error;
}

void CFileMd5::DispatchWaitingMessages() {
    // Once the quit message has come by it is posted again, and looking
    // again would only fetch it back: the rest of this digest runs without
    // dispatching, and the caller's loop ends as it was told to.
    if (m_quitSeen) return;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_quitSeen = true;
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

void CFileMd5::Digest(const uint8_t* data, size_t length) {
    constexpr size_t kSlice = kBlocksPerMessageCheck * Md5Context::kBlockSize;
    // Checks at every slice boundary of the whole stream, so the rhythm does
    // not depend on how the caller cut the data.
    while (length > 0) {
        size_t intoSlice = static_cast<size_t>(m_byteCount % kSlice);
        if (intoSlice == 0) DispatchWaitingMessages();
        size_t take = std::min(length, kSlice - intoSlice);
        m_context.Update(data, take);
        m_byteCount += take;
        data += take;
        length -= take;
    }
}

CString CFileMd5::GetResult() {
    if (!m_ok) {
        if (m_error.IsEmpty()) m_error = L"Have something wrong with MD5!";
        return CString();
    }
    uint8_t digest[Md5Context::kDigestSize];
    m_context.Final(digest);
    m_result = HexToCString(Md5ToHex(digest));
    return m_result;
}

CString CFileMd5::GetFileMD5(const wchar_t* path) {
    Reset();
    if (!path || !*path) {
        Fail(L"Have not assign a file !");
        return GetResult();
    }

    // The wide name opens every file the user can see, also names with
    // characters outside the ANSI code page. Others may read, write and
    // delete meanwhile: a digest must not block the program that owns it.
    UniqueHandle file(::CreateFileW(path, GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        CString error;
        error.Format(L"Can not open the file [ %ls ] !", path);
        Fail(error);
        return GetResult();
    }

    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kReadChunkSize);
    } catch (const std::bad_alloc&) {
        Fail(L"The Memory is not enough !");
        return GetResult();
    }

    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), buffer.data(), kReadChunkSize, &read, nullptr)) {
            // A read error is not the end of the file: a digest of part of
            // the data would pass for the digest of the file.
            CString error;
            error.Format(L"Can not read the file [ %ls ] !", path);
            Fail(error);
            break;
        }
        if (read == 0) break;
        Digest(buffer.data(), read);
    }
    // An empty file looks at the queue once, as every digest of this class does.
    if (m_ok && m_byteCount == 0) DispatchWaitingMessages();
    return GetResult();
}

CString CFileMd5::GetStringMD5(const wchar_t* text) {
    Reset();
    std::string bytes = ToAnsiBytes(text);
    // An empty text looks at the queue once, as every digest of this class does.
    if (bytes.empty()) DispatchWaitingMessages();
    Digest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return GetResult();
}
