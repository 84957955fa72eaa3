#include "shell/common/Md5.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/Handles.h"

namespace {

// Per-round shift amounts and sine-derived constants of RFC 1321.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotateLeft(uint32_t value, uint32_t bits) {
    return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadLittleEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

inline void StoreLittleEndian(uint32_t value, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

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

// Files are read in pieces this large; the digest itself runs in slices of
// kBlocksPerMessageCheck blocks within each piece.
constexpr DWORD kReadChunkSize = 256 * 1024;

}  // namespace

void Md5Context::Init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_byteCount = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

void Md5Context::Update(const void* data, size_t length) {
    const uint8_t* input = static_cast<const uint8_t*>(data);
    size_t buffered = static_cast<size_t>(m_byteCount % kBlockSize);
    m_byteCount += length;

    if (buffered > 0) {
        size_t take = kBlockSize - buffered;
        if (length < take) {
            std::memcpy(m_buffer + buffered, input, length);
            return;
        }
        std::memcpy(m_buffer + buffered, input, take);
        Transform(m_buffer);
        input += take;
        length -= take;
    }
    while (length >= kBlockSize) {
        Transform(input);
        input += kBlockSize;
        length -= kBlockSize;
    }
    if (length > 0) std::memcpy(m_buffer, input, length);
}

void Md5Context::Final(uint8_t digest[kDigestSize]) {
    uint8_t bitCount[8];
    uint64_t bits = m_byteCount * 8;
    for (int i = 0; i < 8; ++i) bitCount[i] = static_cast<uint8_t>(bits >> (8 * i));

    // 0x80, then zeros up to 56 modulo 64, then the 64-bit bit count.
    static const uint8_t kPadding[kBlockSize] = {0x80};
    size_t buffered = static_cast<size_t>(m_byteCount % kBlockSize);
    size_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
    Update(kPadding, padLength);
    Update(bitCount, sizeof(bitCount));

    for (int i = 0; i < 4; ++i) StoreLittleEndian(m_state[i], digest + 4 * i);
    Init();
}

void Md5Context::Transform(const uint8_t block[kBlockSize]) {
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = d ^ (b & (c ^ d));
            g = i;
        } else if (i < 32) {
            f = c ^ (d & (b ^ c));
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        uint32_t rotated = RotateLeft(a + f + kSine[i] + words[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

std::string Md5ToHex(const uint8_t digest[Md5Context::kDigestSize]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(Md5Context::kDigestSize * 2, '0');
    for (size_t i = 0; i < Md5Context::kDigestSize; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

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
    return GetResult();
}

CString CFileMd5::GetStringMD5(const wchar_t* text) {
    Reset();
    std::string bytes = ToAnsiBytes(text);
    // Even an empty or one-block text looks at the queue once, as every
    // digest of this class does.
    if (bytes.empty()) DispatchWaitingMessages();
    Digest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return GetResult();
}
