/*
 * Decodes an RGBA PNG held in memory into top-down BGRA rows. DecodePlainPng walks the chunks,
 * checking each CRC and joining the IDAT data, then inflates it in one call, and finally undoes
 * each row's filter and swaps red with blue. Every read is checked against the bytes left, and
 * sizes are bounded before memory is taken. A late failure, such as a bad filter byte, can leave
 * the output partly filled, so callers must use it only when the result is true.
 */
#include "framework/skin/PngDecode.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Larger pictures are no skin's: left to GDI+, and no size sum can overflow.
constexpr uint32_t kMaxSide = 16384;

// Each byte is widened before its shift, so a high first byte cannot overflow a signed int. Bytes
// 0, 0, 1, 2 give 258.
uint32_t ReadBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool IsChunk(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Predicts a byte from its left (a), upper (b) and upper-left (c) neighbours: the one nearest to a
// + b - c wins. With 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and b is
// taken. Ties must go to a, then b, as the PNG encoder did, or the rest of the picture goes wrong.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

// Undoes one row's filter in place; prior is the row above, already undone
// (zeros for the first row).
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length) {
    // The left neighbour is the same channel one pixel back, hence 4 bytes; for the first pixel it
    // counts as 0.
    constexpr size_t kPixelBytes = 4;
    switch (filter) {
        case 0:
            return true;
        case 1:
            // Goes forwards because each byte builds on its restored left neighbour. Sums wrap at
            // 256: 200 + 100 gives 44.
            for (size_t i = kPixelBytes; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - kPixelBytes]);
            return true;
        case 2:
            for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
            return true;
        case 3:
            for (size_t i = 0; i < length; ++i) {
                const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
                // The average is taken in int, so the sum does not wrap first: 200 and 101 give
                // 150.
                row[i] = static_cast<uint8_t>(row[i] + ((left + prior[i]) >> 1));
            }
            return true;
        case 4:
            for (size_t i = 0; i < length; ++i) {
                const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
                const int upperLeft = i >= kPixelBytes ? prior[i - kPixelBytes] : 0;
                row[i] = static_cast<uint8_t>(row[i] + Paeth(left, prior[i], upperLeft));
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

bool DecodePlainPng(const uint8_t* bytes, size_t size, PngPixels& pixels) {
    if (!bytes || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    bool haveHeader = false;
    bool ended = false;
    std::vector<uint8_t> compressed;
    size_t at = sizeof kSignature;
    while (!ended) {
        // 12 bytes is the smallest chunk: length, type and CRC, 4 each. The cursor stays within
        // size, so this subtraction cannot wrap; a file that runs out before IEND fails here.
        if (size - at < 12) return false;
        const uint32_t length = ReadBigEndian(bytes + at);
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = bytes + at + 8;
        // Compared with what is left rather than added to the cursor, so a huge length cannot
        // overflow the test.
        if (length > size - at - 12) return false;
        // A damaged chunk makes the file no picture, as it does for GDI+.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length) + 4);
        // The CRC covers the type and the data but not the length field, hence the 4 added to the
        // length above.
        if (crc != ReadBigEndian(data + length)) return false;
        if (IsChunk(type, "IHDR")) {
            if (haveHeader || length != 13) return false;
            width = ReadBigEndian(data);
            height = ReadBigEndian(data + 4);
            // Depth 8, colour type 6 (RGBA), compression 0, filter 0, no interlace.
            if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
            haveHeader = true;
        } else if (!haveHeader) {
            return false;
        } else if (IsChunk(type, "IDAT")) {
            // The compressed stream may be split at any byte between IDAT chunks, so the pieces
            // are joined before inflating.
            compressed.insert(compressed.end(), data, data + length);
        } else if (IsChunk(type, "IEND")) {
            ended = true;
        } else if (IsChunk(type, "gAMA") || IsChunk(type, "cHRM") || IsChunk(type, "iCCP") ||
                   IsChunk(type, "sBIT")) {
            return false;
        } else if ((type[0] & 0x20) == 0) {
            // An unknown critical chunk: not a file of the plain kind.
            return false;
        }
        // Optional chunks, those with a lowercase first letter, end up here and are skipped unless
        // refused above.
        at += 12 + static_cast<size_t>(length);
    }
    if (compressed.empty()) return false;

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Each row carries one filter byte in front: 2 x 3 pixels need (8 + 1) * 3 = 27 bytes. The
    // largest allowed picture needs 1,073,758,208, which still fits zlib's 32-bit counter.
    const size_t rawSize = (rowBytes + 1) * height;
    // Deflate shrinks by at most about 1032 to 1: a header that promises more
    // than its data can hold is a damaged file, refused before its picture's
    // memory is asked for.
    constexpr size_t kMaxInflateRatio = 1032;
    // Dividing rounds down in the file's favour: 100 compressed bytes allow up to 104,231 raw
    // ones.
    if (rawSize / kMaxInflateRatio > compressed.size()) return false;
    std::vector<uint8_t> raw(rawSize);
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = raw.data();
    stream.avail_out = static_cast<uInt>(raw.size());
    const int result = inflate(&stream, Z_FINISH);
    // Both tests are needed: the stream must reach its end and must fill the buffer exactly, so
    // too little and too much data both fail.
    const bool complete = result == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!complete) return false;

    // Stands in for the missing row above the first one.
    std::vector<uint8_t> zeros(rowBytes, 0);
    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    pixels.bgra.assign(rowBytes * height, 0);
    const uint8_t* prior = zeros.data();
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* line = raw.data() + y * (rowBytes + 1);
        if (!Unfilter(line[0], line + 1, prior, rowBytes)) return false;
        uint8_t* out = pixels.bgra.data() + y * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 4) {
            // Skips the filter byte and turns red, green, blue, alpha into blue, green, red,
            // alpha.
            out[x] = line[1 + x + 2];
            out[x + 1] = line[1 + x + 1];
            out[x + 2] = line[1 + x];
            out[x + 3] = line[1 + x + 3];
        }
        // Filters work on the restored bytes in file order, so the next row looks back into raw,
        // not into the swapped output.
        prior = line + 1;
    }
    return true;
}
