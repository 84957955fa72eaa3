#pragma once
// The archive file under a reader: a file the reader opened itself, handed to
// minizip through its table of file functions, with a read-ahead buffer.
// minizip reads every header field on its own (a byte, a word at a time); the
// buffer turns those into one ReadFile per block instead of one per field.

#include <windows.h>

#include <cstdint>
#include <vector>

#include <ioapi.h>

#include "framework/Handles.h"

class ZipArchiveFile {
public:
    // Takes over an open file handle with read access.
    explicit ZipArchiveFile(UniqueHandle file);
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    // Functions for unzOpen2_64; pass this object as its path argument.
    // minizip's close leaves the file open: this object owns it.
    zlib_filefunc64_def FileFunctions();

    // Reads exactly length bytes at offset; false on a short read.
    bool ReadAt(uint64_t offset, void* data, size_t length);

private:
    size_t Read(void* data, size_t length);
    bool Seek(int64_t offset, int origin);

    static voidpf Open(voidpf opaque, const void* path, int mode);
    static uLong ReadCallback(voidpf opaque, voidpf stream, void* data, uLong length);
    static uLong WriteCallback(voidpf opaque, voidpf stream, const void* data, uLong length);
    static ZPOS64_T TellCallback(voidpf opaque, voidpf stream);
    static long SeekCallback(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int CloseCallback(voidpf opaque, voidpf stream);
    static int ErrorCallback(voidpf opaque, voidpf stream);

    UniqueHandle m_file;
    uint64_t m_size = 0;
    uint64_t m_position = 0;  // where the next read starts
    std::vector<unsigned char> m_buffer;
    uint64_t m_bufferStart = 0;  // file offset of m_buffer[0]
    size_t m_bufferLength = 0;   // valid bytes in m_buffer
    bool m_failed = false;
};
