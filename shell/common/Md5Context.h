#pragma once
// The MD5 algorithm of RFC 1321 on bytes, free of any Windows type so that
// it can be checked and measured on its own.

#include <cstddef>
#include <cstdint>
#include <string>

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
