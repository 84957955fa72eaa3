/*
 * Gives minizip read access to an already open file through a read-ahead buffer. FileFunctions
 * hands out the callbacks, and the path given to minizip has to be the ZipArchiveFile itself,
 * since Open returns it as the stream that the other callbacks cast back. Seeking only moves
 * m_position; Read copies from the buffer and goes to the file when the position lies outside it.
 * The object has to outlive the minizip handle.
 */
#include "shell/zip/ZipArchiveFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Large enough that the compressed data of big entries (read in 16 KiB
// pieces) and the headers of many small ones come in few system calls.
constexpr size_t kReadAheadSize = 256 * 1024;

}  // namespace

ZipArchiveFile::ZipArchiveFile(UniqueHandle file) : m_file(std::move(file)) {
    LARGE_INTEGER size{};
    if (m_file && ::GetFileSizeEx(m_file.Get(), &size)) m_size = static_cast<uint64_t>(size.QuadPart);
}

zlib_filefunc64_def ZipArchiveFile::FileFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &ZipArchiveFile::Open;
    functions.zread_file = &ZipArchiveFile::ReadCallback;
    functions.zwrite_file = &ZipArchiveFile::WriteCallback;
    functions.ztell64_file = &ZipArchiveFile::TellCallback;
    functions.zseek64_file = &ZipArchiveFile::SeekCallback;
    functions.zclose_file = &ZipArchiveFile::CloseCallback;
    functions.zerror_file = &ZipArchiveFile::ErrorCallback;
    functions.opaque = this;
    return functions;
}

// Returns fewer bytes than asked for at the end of the file or on a failure. With 262144 bytes
// buffered from offset 0, a request for 100 bytes at 262100 copies 44, refills at 262144 and
// copies the other 56.
size_t ZipArchiveFile::Read(void* data, size_t length) {
    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    while (done < length && m_position < m_size) {
        if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferLength) {
            size_t offset = static_cast<size_t>(m_position - m_bufferStart);
            size_t count = std::min(length - done, m_bufferLength - offset);
            std::memcpy(out + done, m_buffer.data() + offset, count);
            done += count;
            m_position += count;
            continue;
        }
        // Refill the buffer at the current position.
        LARGE_INTEGER where;
        where.QuadPart = static_cast<LONGLONG>(m_position);
        if (!::SetFilePointerEx(m_file.Get(), where, nullptr, FILE_BEGIN)) {
            m_failed = true;
            break;
        }
        if (m_buffer.empty()) m_buffer.resize(kReadAheadSize);
        DWORD got = 0;
        if (!::ReadFile(m_file.Get(), m_buffer.data(), static_cast<DWORD>(m_buffer.size()), &got, nullptr)) {
            m_failed = true;
            // The failed read may have overwritten part of the buffer, so its old contents no
            // longer count.
            m_bufferLength = 0;
            break;
        }
        m_bufferStart = m_position;
        m_bufferLength = got;
        // The file may have become shorter than m_size; without this the loop would never end.
        if (got == 0) break;
    }
    return done;
}

// A target past the end is accepted, and Read then gives 0 bytes. In a file of 1000 bytes, -22
// from the end leads to 978; a negative target leaves the position as it was.
bool ZipArchiveFile::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = static_cast<int64_t>(m_position);
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = static_cast<int64_t>(m_size);
    int64_t target = base + offset;
    if (target < 0) return false;
    m_position = static_cast<uint64_t>(target);
    return true;
}

// Moves the same position that the callbacks use, and counts a short read as a failure.
bool ZipArchiveFile::ReadAt(uint64_t offset, void* data, size_t length) {
    m_position = offset;
    return Read(data, length) == length;
}

voidpf ZipArchiveFile::Open(voidpf opaque, const void* path, int mode) {
    // Only reading is offered; the file is already open.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return const_cast<void*>(path);
}

uLong ZipArchiveFile::ReadCallback(voidpf, voidpf stream, void* data, uLong length) {
    return static_cast<uLong>(static_cast<ZipArchiveFile*>(stream)->Read(data, length));
}

uLong ZipArchiveFile::WriteCallback(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZipArchiveFile::TellCallback(voidpf, voidpf stream) {
    return static_cast<ZipArchiveFile*>(stream)->m_position;
}

long ZipArchiveFile::SeekCallback(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    // minizip passes offsets relative to the end or the current position as
    // unsigned values that wrap around for backward steps.
    return static_cast<ZipArchiveFile*>(stream)->Seek(static_cast<int64_t>(offset), origin) ? 0 : -1;
}

int ZipArchiveFile::CloseCallback(voidpf, voidpf) {
    // The file stays open for further reads, as its handle belongs to the object.
    return 0;
}

int ZipArchiveFile::ErrorCallback(voidpf, voidpf stream) {
    return static_cast<ZipArchiveFile*>(stream)->m_failed ? 1 : 0;
}
