/*
 * Digests a byte stream, however the caller cuts it, by running each 64-byte block through 64
 * mixing steps that update four state words. Update compresses whole blocks straight from the
 * caller's memory and keeps an unfinished tail in m_buffer. Final sends the padding and the length
 * through that same Update, writes the state words out as the digest and restarts the context.
 * m_byteCount is the message length and, modulo 64, also the fill level of m_buffer, so the two
 * must change together.
 */
#include "shell/common/Md5Context.h"

#include <cstring>

namespace {

// The four auxiliary functions of RFC 1321; F and G in forms that need one
// operation less than the textbook ones and give the same bits.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    // Where a bit of x is 1 the two z cancel and y is left; where it is 0 the mask clears the
    // bracket and z is left.
    return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    // The two terms share no bit, so + equals |; the term without x can be
    // computed before x is known.
    return (y & ~z) + (x & z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

// bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The steps pass 4 to 23.
inline uint32_t RotateLeft(uint32_t value, uint32_t bits) {
    return (value << bits) | (value >> (32 - bits));
}

// Builds the word from single bytes, so neither the host's byte order nor the address's alignment
// matters; Update passes pointers into the caller's data. Bytes 01 02 03 04 give 0x04030201.
inline uint32_t LoadLittleEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// One of the 64 steps: the round's function, the message word plus the
// step's sine constant, and the step's shift.
template <uint32_t (*Round)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t wordPlusConstant, uint32_t shift) {
    // The sums wrap modulo 2^32, as MD5 requires, which holds because every operand is unsigned.
    a = b + RotateLeft(a + Round(b, c, d) + wordPlusConstant, shift);
}

inline void StoreLittleEndian(uint32_t value, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

void Md5Context::Init() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_byteCount = 0;
    // The digest does not depend on this, since a block is filled completely before it is
    // compressed; it removes what the last message left behind.
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

void Md5Context::Update(const void* data, size_t length) {
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // Must be taken before the count advances: after 70 bytes it is 6, the part of the second
    // block already held.
    size_t buffered = static_cast<size_t>(m_byteCount % kBlockSize);
    m_byteCount += length;

    if (buffered > 0) {
        size_t take = kBlockSize - buffered;
        if (length < take) {
            std::memcpy(m_buffer + buffered, input, length);
            return;
        }
        // With 60 bytes held and 10 arriving, 4 complete the block and the other 6 go on to the
        // code below.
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
    // The buffer is empty here, either from the start or because its block was just compressed, so
    // the tail of at most 63 bytes goes to its beginning.
    if (length > 0) std::memcpy(m_buffer, input, length);
}

void Md5Context::Final(uint8_t digest[kDigestSize]) {
    uint8_t bitCount[8];
    // Taken before the padding, because the Update calls below advance m_byteCount too. Three
    // message bytes give 24, stored lowest byte first.
    uint64_t bits = m_byteCount * 8;
    for (int i = 0; i < 8; ++i) bitCount[i] = static_cast<uint8_t>(bits >> (8 * i));

    // 0x80, then zeros up to 56 modulo 64, then the 64-bit bit count.
    static const uint8_t kPadding[kBlockSize] = {0x80};
    size_t buffered = static_cast<size_t>(m_byteCount % kBlockSize);
    // The result is 1 to 64, so the 0x80 byte is always written and kPadding is long enough. With
    // 3 bytes held it is 53; with 56 held the count no longer fits behind the 0x80, so 64 bytes
    // carry the padding into the next block.
    size_t padLength = buffered < 56 ? 56 - buffered : 120 - buffered;
    Update(kPadding, padLength);
    // These 8 bytes fill the block exactly, so the last Transform runs inside this call and
    // m_state is final afterwards.
    Update(bitCount, sizeof(bitCount));

    for (int i = 0; i < 4; ++i) StoreLittleEndian(m_state[i], digest + 4 * i);
    Init();
}

// Works on copies of the state words and adds them back at the end, so m_state keeps the previous
// block's result while the steps run.
void Md5Context::Transform(const uint8_t block[kBlockSize]) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // The arguments shift by one place per line instead of the values being moved, so each step
    // changes the word that was left alone longest. This round takes the message words in order.
    Step<F>(a, b, c, d, w[0] + 0xd76aa478u, 7);
    Step<F>(d, a, b, c, w[1] + 0xe8c7b756u, 12);
    Step<F>(c, d, a, b, w[2] + 0x242070dbu, 17);
    Step<F>(b, c, d, a, w[3] + 0xc1bdceeeu, 22);
    Step<F>(a, b, c, d, w[4] + 0xf57c0fafu, 7);
    Step<F>(d, a, b, c, w[5] + 0x4787c62au, 12);
    Step<F>(c, d, a, b, w[6] + 0xa8304613u, 17);
    Step<F>(b, c, d, a, w[7] + 0xfd469501u, 22);
    Step<F>(a, b, c, d, w[8] + 0x698098d8u, 7);
    Step<F>(d, a, b, c, w[9] + 0x8b44f7afu, 12);
    Step<F>(c, d, a, b, w[10] + 0xffff5bb1u, 17);
    Step<F>(b, c, d, a, w[11] + 0x895cd7beu, 22);
    Step<F>(a, b, c, d, w[12] + 0x6b901122u, 7);
    Step<F>(d, a, b, c, w[13] + 0xfd987193u, 12);
    Step<F>(c, d, a, b, w[14] + 0xa679438eu, 17);
    Step<F>(b, c, d, a, w[15] + 0x49b40821u, 22);

    // The word index starts at 1 and grows by 5 modulo 16: 1, 6, 11, 0.
    Step<G>(a, b, c, d, w[1] + 0xf61e2562u, 5);
    Step<G>(d, a, b, c, w[6] + 0xc040b340u, 9);
    Step<G>(c, d, a, b, w[11] + 0x265e5a51u, 14);
    Step<G>(b, c, d, a, w[0] + 0xe9b6c7aau, 20);
    Step<G>(a, b, c, d, w[5] + 0xd62f105du, 5);
    Step<G>(d, a, b, c, w[10] + 0x02441453u, 9);
    Step<G>(c, d, a, b, w[15] + 0xd8a1e681u, 14);
    Step<G>(b, c, d, a, w[4] + 0xe7d3fbc8u, 20);
    Step<G>(a, b, c, d, w[9] + 0x21e1cde6u, 5);
    Step<G>(d, a, b, c, w[14] + 0xc33707d6u, 9);
    Step<G>(c, d, a, b, w[3] + 0xf4d50d87u, 14);
    Step<G>(b, c, d, a, w[8] + 0x455a14edu, 20);
    Step<G>(a, b, c, d, w[13] + 0xa9e3e905u, 5);
    Step<G>(d, a, b, c, w[2] + 0xfcefa3f8u, 9);
    Step<G>(c, d, a, b, w[7] + 0x676f02d9u, 14);
    Step<G>(b, c, d, a, w[12] + 0x8d2a4c8au, 20);

    // The word index starts at 5 and grows by 3 modulo 16: 5, 8, 11, 14, 1.
    Step<H>(a, b, c, d, w[5] + 0xfffa3942u, 4);
    Step<H>(d, a, b, c, w[8] + 0x8771f681u, 11);
    Step<H>(c, d, a, b, w[11] + 0x6d9d6122u, 16);
    Step<H>(b, c, d, a, w[14] + 0xfde5380cu, 23);
    Step<H>(a, b, c, d, w[1] + 0xa4beea44u, 4);
    Step<H>(d, a, b, c, w[4] + 0x4bdecfa9u, 11);
    Step<H>(c, d, a, b, w[7] + 0xf6bb4b60u, 16);
    Step<H>(b, c, d, a, w[10] + 0xbebfbc70u, 23);
    Step<H>(a, b, c, d, w[13] + 0x289b7ec6u, 4);
    Step<H>(d, a, b, c, w[0] + 0xeaa127fau, 11);
    Step<H>(c, d, a, b, w[3] + 0xd4ef3085u, 16);
    Step<H>(b, c, d, a, w[6] + 0x04881d05u, 23);
    Step<H>(a, b, c, d, w[9] + 0xd9d4d039u, 4);
    Step<H>(d, a, b, c, w[12] + 0xe6db99e5u, 11);
    Step<H>(c, d, a, b, w[15] + 0x1fa27cf8u, 16);
    Step<H>(b, c, d, a, w[2] + 0xc4ac5665u, 23);

    // The word index starts at 0 and grows by 7 modulo 16: 0, 7, 14, 5.
    Step<I>(a, b, c, d, w[0] + 0xf4292244u, 6);
    Step<I>(d, a, b, c, w[7] + 0x432aff97u, 10);
    Step<I>(c, d, a, b, w[14] + 0xab9423a7u, 15);
    Step<I>(b, c, d, a, w[5] + 0xfc93a039u, 21);
    Step<I>(a, b, c, d, w[12] + 0x655b59c3u, 6);
    Step<I>(d, a, b, c, w[3] + 0x8f0ccc92u, 10);
    Step<I>(c, d, a, b, w[10] + 0xffeff47du, 15);
    Step<I>(b, c, d, a, w[1] + 0x85845dd1u, 21);
    Step<I>(a, b, c, d, w[8] + 0x6fa87e4fu, 6);
    Step<I>(d, a, b, c, w[15] + 0xfe2ce6e0u, 10);
    Step<I>(c, d, a, b, w[6] + 0xa3014314u, 15);
    Step<I>(b, c, d, a, w[13] + 0x4e0811a1u, 21);
    Step<I>(a, b, c, d, w[4] + 0xf7537e82u, 6);
    Step<I>(d, a, b, c, w[11] + 0xbd3af235u, 10);
    Step<I>(c, d, a, b, w[2] + 0x2ad7d2bbu, 15);
    Step<I>(b, c, d, a, w[9] + 0xeb86d391u, 21);

    // Adding to the old state chains the blocks; without it the steps could be run backwards from
    // the result.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

// The high half of each byte comes first and zeros are kept, so 0x0a gives "0a" and the length is
// always 32. CMd5A::MD5String relies on that when it copies 33 characters, the end included.
std::string Md5ToHex(const uint8_t digest[Md5Context::kDigestSize]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(Md5Context::kDigestSize * 2, '0');
    for (size_t i = 0; i < Md5Context::kDigestSize; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}
