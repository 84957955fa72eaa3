#include "shell/zip/ZipReader.h"

#include <unzip.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "framework/Handles.h"
#include "shell/zip/ZipArchiveFile.h"
#include "shell/zip/ZipEntryName.h"
#include "shell/zip/ZipFolders.h"

namespace {

// Decompressed data is written in pieces of this size.
constexpr size_t kWriteBufferSize = 16384;
// An entry name is at most 65,535 bytes long (a 16-bit length).
constexpr size_t kMaxNameBytes = 65535;
// Seconds from 1601-01-01 (FILETIME's start) to 1970-01-01 (Unix time's).
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = Z_DEFLATED;
constexpr unsigned kFlagEncrypted = 0x1;

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

bool IsZero(const FILETIME& time) {
    return time.dwLowDateTime == 0 && time.dwHighDateTime == 0;
}

FILETIME UnixTimeToFileTime(int32_t unixTime) {
    uint64_t ticks =
        static_cast<uint64_t>(static_cast<int64_t>(unixTime) + kUnixEpochInFileTimeSeconds) * 10000000ULL;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

uint16_t ReadLe16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t ReadLe32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Removes a target that could not be completed; a read-only one included.
void RemovePartialFile(const CString& path) {
    ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(path);
}

// Creates the target file of an entry, and its folders when they are
// missing. Most entries go to a new file in a folder that is already there,
// so the file is tried first and the folders and an existing file looked at
// only when that fails: each look costs a path walk, dearly so under Wine.
HANDLE CreateTargetFile(const CString& path, DWORD attributes, const CString& baseFolder,
                        const CString& folders) {
    auto create = [&](DWORD disposition) {
        return ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, attributes, nullptr);
    };
    HANDLE file = create(CREATE_NEW);
    DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_PATH_NOT_FOUND) {
        EnsureFolderChain(baseFolder, folders);
        file = create(CREATE_NEW);
        error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
    // An existing read-only file stays as it is. Windows refuses to open it
    // for writing anyway; file systems that would let a privileged process
    // through (Wine running as root) must not decide otherwise.
    DWORD existing = ::GetFileAttributesW(path);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY))
        return INVALID_HANDLE_VALUE;
    return create(CREATE_ALWAYS);
}

}  // namespace

class CZipReader {
public:
    explicit CZipReader(UniqueHandle file) : m_file(std::move(file)) {}
    ~CZipReader() { Close(); }
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    bool Open();
    void Close();
    void CloseOpenEntry();

    // Moves minizip's current entry to index (0 <= index < m_entryCount).
    DWORD MoveTo(int index);
    // Describes minizip's current entry (number index) and caches it.
    DWORD DescribeCurrent(int index, stZipEntry& entry);
    // Extracts the current entry, which must be the cached one.
    DWORD Extract(int index, const CString& targetName);

    int EntryCount() const { return m_entryCount; }
    void SetBaseFolder(const CString& folder) { m_baseFolder = folder; }
    const stZipEntry* Cached(int index) const { return index == m_cachedIndex ? &m_cachedEntry : nullptr; }

private:
    DWORD ReadLocalExtraField(int index, stZipEntry& entry);
    DWORD WriteCurrentEntry(HANDLE target);

    ZipArchiveFile m_file;
    unzFile m_archive = nullptr;
    int m_openEntry = -1;
    stZipEntry m_cachedEntry{};
    int m_cachedIndex = -1;
    unsigned m_cachedFlags = 0;
    int m_cachedMethod = 0;
    std::vector<char> m_writeBuffer;
    CString m_baseFolder;

    int m_entryCount = 0;
    int m_currentIndex = 0;  // minizip's current entry
    std::vector<char> m_nameBuffer;
};

bool CZipReader::Open() {
    zlib_filefunc64_def functions = m_file.FileFunctions();
    m_archive = unzOpen2_64(&m_file, &functions);
    if (!m_archive) return false;
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(m_archive, &info) != UNZ_OK || info.number_entry > INT32_MAX) {
        Close();
        return false;
    }
    m_entryCount = static_cast<int>(info.number_entry);
    m_currentIndex = 0;
    return true;
}

void CZipReader::Close() {
    CloseOpenEntry();
    if (m_archive) unzClose(m_archive);
    m_archive = nullptr;
}

void CZipReader::CloseOpenEntry() {
    if (m_openEntry >= 0 && m_archive) unzCloseCurrentFile(m_archive);
    m_openEntry = -1;
}

DWORD CZipReader::MoveTo(int index) {
    if (index < m_currentIndex) {
        if (unzGoToFirstFile(m_archive) != UNZ_OK) return kZipBadLocalHeader;
        m_currentIndex = 0;
    }
    while (m_currentIndex < index) {
        if (unzGoToNextFile(m_archive) != UNZ_OK) {
            // The central directory holds fewer readable entries than it
            // counts; start from the first again next time.
            unzGoToFirstFile(m_archive);
            m_currentIndex = 0;
            return kZipBadLocalHeader;
        }
        ++m_currentIndex;
    }
    return kZipOk;
}

DWORD CZipReader::DescribeCurrent(int index, stZipEntry& entry) {
    if (m_nameBuffer.empty()) m_nameBuffer.resize(kMaxNameBytes + 1);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_archive, &info, m_nameBuffer.data(),
                                static_cast<uLong>(m_nameBuffer.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
        return kZipBadLocalHeader;
    }
    size_t nameBytes = info.size_filename < kMaxNameBytes ? info.size_filename : kMaxNameBytes;
    CString rawName = DecodeZipEntryName(m_nameBuffer.data(), nameBytes);
    CString name = CleanZipEntryName(rawName);
    // The fixed name buffer cannot hold it, and a shortened name would be
    // another name.
    if (name.GetLength() >= MAX_PATH) return kZipCannotOpen;

    stZipEntry described{};
    described.index = index;
    wmemcpy(described.name, name.GetString(), static_cast<size_t>(name.GetLength()) + 1);
    described.attributes = ZipAttributesToWindows(info.version, info.external_fa);
    // Some tools mark folders by the trailing separator alone.
    if (!rawName.IsEmpty() && IsSeparator(rawName[rawName.GetLength() - 1])) {
        described.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    described.compressedSize = static_cast<DWORD>(info.compressed_size);
    described.uncompressedSize = static_cast<DWORD>(info.uncompressed_size);
    FILETIME localTime = DosDateTimeToFileTime(LOWORD(info.dosDate), HIWORD(info.dosDate));
    FILETIME utc{};
    if (!IsZero(localTime)) ::LocalFileTimeToFileTime(&localTime, &utc);
    described.accessTime = described.creationTime = described.modificationTime = utc;

    // Only entries the layer can decompress are opened here: opening one
    // checks its local header, and the extra field there carries the times.
    const int method = static_cast<int>(info.compression_method);
    if (method == kMethodStored || method == kMethodDeflated) {
        DWORD code = ReadLocalExtraField(index, described);
        if (code != kZipOk) return code;
    }

    m_cachedEntry = described;
    m_cachedIndex = index;
    m_cachedFlags = static_cast<unsigned>(info.flag);
    m_cachedMethod = method;
    entry = described;
    return kZipOk;
}

DWORD CZipReader::ReadLocalExtraField(int index, stZipEntry& entry) {
    if (unzOpenCurrentFile(m_archive) != UNZ_OK) return kZipBadLocalHeader;
    m_openEntry = index;
    DWORD code = kZipOk;
    int length = unzGetLocalExtrafield(m_archive, nullptr, 0);
    if (length > 0) {
        // minizip places the field without the bytes that may stand in front
        // of the archive (a self-extractor's stub); the data position counts
        // them, and the field ends where the data begins.
        ZPOS64_T dataPosition = unzGetCurrentFileZStreamPos64(m_archive);
        std::vector<unsigned char> field(static_cast<size_t>(length));
        if (dataPosition < static_cast<ZPOS64_T>(length) ||
            !m_file.ReadAt(dataPosition - static_cast<ZPOS64_T>(length), field.data(), field.size())) {
            code = kZipBadExtraField;
        } else {
            ApplyUnixTimesFromExtraField(field.data(), field.size(), entry);
        }
    } else if (length < 0) {
        code = kZipBadExtraField;
    }
    CloseOpenEntry();
    return code;
}

DWORD CZipReader::Extract(int index, const CString& targetName) {
    if (index != m_cachedIndex || index != m_currentIndex) return kZipBadArguments;
    const stZipEntry& entry = m_cachedEntry;
    CString fullPath, relativePath, baseFullPath;
    if (!ResolveZipTargetPath(m_baseFolder, targetName, fullPath, relativePath, baseFullPath)) {
        return kZipCannotOpen;
    }
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
        EnsureFolderChain(baseFullPath, relativePath);
        return kZipOk;
    }
    // A file needs a name of its own below the base folder.
    if (relativePath.IsEmpty() || IsSeparator(relativePath[relativePath.GetLength() - 1]))
        return kZipCannotOpen;
    if (m_cachedFlags & kFlagEncrypted) return kZipEncrypted;
    if (m_cachedMethod != kMethodStored && m_cachedMethod != kMethodDeflated) return kZipDataError;

    DWORD fileAttributes = entry.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    int lastSeparator = relativePath.ReverseFind(L'\\');
    UniqueHandle target(CreateTargetFile(fullPath, fileAttributes ? fileAttributes : FILE_ATTRIBUTE_NORMAL,
                                         baseFullPath, relativePath.Left(lastSeparator + 1)));
    if (!target) return kZipCannotOpen;

    DWORD code = WriteCurrentEntry(target.Get());
    if (code == kZipOk) {
        ::SetFileTime(target.Get(), &entry.creationTime, &entry.accessTime, &entry.modificationTime);
        target.Reset();
    } else {
        target.Reset();
        RemovePartialFile(fullPath);
    }
    return code;
}

DWORD CZipReader::WriteCurrentEntry(HANDLE target) {
    int opened = unzOpenCurrentFile(m_archive);
    if (opened != UNZ_OK) return opened == UNZ_BADZIPFILE ? kZipBadLocalHeader : kZipDataError;
    m_openEntry = m_currentIndex;
    if (m_writeBuffer.empty()) m_writeBuffer.resize(kWriteBufferSize);

    DWORD code = kZipOk;
    for (;;) {
        int got =
            unzReadCurrentFile(m_archive, m_writeBuffer.data(), static_cast<unsigned>(m_writeBuffer.size()));
        if (got < 0) {
            code = kZipDataError;
            break;
        }
        if (got > 0) {
            DWORD written = 0;
            if (!::WriteFile(target, m_writeBuffer.data(), static_cast<DWORD>(got), &written, nullptr) ||
                written != static_cast<DWORD>(got)) {
                code = kZipWriteFailed;
                break;
            }
            continue;
        }
        // Nothing came: either the entry's end or data that ran out early.
        if (unzeof(m_archive) != 1) code = kZipDataError;
        break;
    }
    // Closing checks the CRC of everything read; a mismatch is damaged data.
    int closed = unzCloseCurrentFile(m_archive);
    m_openEntry = -1;
    if (code == kZipOk && closed != UNZ_OK) code = kZipDataError;
    return code;
}

namespace {

DWORD CheckHandle(const ZipReaderHandle* handle) {
    if (!handle) return kZipBadArguments;
    if (!IsZipReaderHandle(handle)) return kZipNotReader;
    return kZipOk;
}

}  // namespace

bool IsZipReaderHandle(const ZipReaderHandle* handle) {
    return handle != nullptr && handle->kind == kZipReaderKind && handle->reader != nullptr;
}

ZipReaderHandle* OpenZipReader(const wchar_t* archivePath) {
    if (!archivePath || !*archivePath) return nullptr;
    UniqueHandle file(::CreateFileW(archivePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return nullptr;
    auto reader = std::make_unique<CZipReader>(std::move(file));
    if (!reader->Open()) return nullptr;

    wchar_t current[MAX_PATH] = {};
    DWORD length = ::GetCurrentDirectoryW(MAX_PATH, current);
    CString base(length > 0 && length < MAX_PATH ? current : L".");
    if (!IsSeparator(base[base.GetLength() - 1])) base += L'\\';
    reader->SetBaseFolder(base);
    return new ZipReaderHandle{kZipReaderKind, reader.release()};
}

DWORD SetZipBaseFolder(ZipReaderHandle* handle, const wchar_t* folder) {
    if (DWORD code = CheckHandle(handle)) return code;
    CString base(folder);
    if (base.IsEmpty()) return kZipBadArguments;
    if (!IsSeparator(base[base.GetLength() - 1])) base += L'\\';
    if (base.GetLength() >= MAX_PATH) return kZipBadArguments;
    handle->reader->SetBaseFolder(base);
    return kZipOk;
}

DWORD GetZipEntry(stZipEntry& entry, ZipReaderHandle* handle, int index) {
    entry = stZipEntry{};
    if (DWORD code = CheckHandle(handle)) return code;
    CZipReader& reader = *handle->reader;
    if (index < -1 || index >= reader.EntryCount()) return kZipBadArguments;
    reader.CloseOpenEntry();
    if (index == -1) {
        entry.index = reader.EntryCount();
        return kZipOk;
    }
    if (const stZipEntry* cached = reader.Cached(index)) {
        entry = *cached;
        return kZipOk;
    }
    if (DWORD code = reader.MoveTo(index)) return code;
    return reader.DescribeCurrent(index, entry);
}

DWORD UnzipZipEntry(ZipReaderHandle* handle, int index, const wchar_t* targetName) {
    if (DWORD code = CheckHandle(handle)) return code;
    CZipReader& reader = *handle->reader;
    reader.CloseOpenEntry();
    if (index < 0 || index >= reader.EntryCount()) return kZipBadArguments;
    if (DWORD code = reader.MoveTo(index)) return code;
    stZipEntry entry;
    if (DWORD code = GetZipEntry(entry, handle, index)) return code;
    return reader.Extract(index, CString(targetName));
}

DWORD CloseZipReader(ZipReaderHandle* handle) {
    if (DWORD code = CheckHandle(handle)) return code;
    delete handle->reader;
    delete handle;
    return kZipOk;
}

FILETIME DosDateTimeToFileTime(WORD dosTime, WORD dosDate) {
    SYSTEMTIME clock{};
    clock.wYear = static_cast<WORD>((dosDate >> 9) + 1980);
    clock.wMonth = static_cast<WORD>((dosDate >> 5) & 0xF);
    clock.wDay = static_cast<WORD>(dosDate & 0x1F);
    clock.wHour = static_cast<WORD>((dosTime >> 11) & 0x1F);
    clock.wMinute = static_cast<WORD>((dosTime >> 5) & 0x3F);
    clock.wSecond = static_cast<WORD>((dosTime & 0x1F) * 2);
    FILETIME time{};
    if (!::SystemTimeToFileTime(&clock, &time)) time = FILETIME{};
    return time;
}

DWORD ZipAttributesToWindows(unsigned versionMadeBy, DWORD externalAttributes) {
    const unsigned host = (versionMadeBy >> 8) & 0xFF;
    const bool dosStyle = host == 0 || host == 7 || host == 11 || host == 14;
    if (dosStyle) {
        return externalAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE);
    }
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (externalAttributes & 0x40000000) attributes |= FILE_ATTRIBUTE_DIRECTORY;    // S_IFDIR << 16
    if (!(externalAttributes & 0x00800000)) attributes |= FILE_ATTRIBUTE_READONLY;  // S_IWUSR << 16
    return attributes;
}

bool ApplyUnixTimesFromExtraField(const unsigned char* field, size_t length, stZipEntry& entry) {
    if (!field) return false;
    size_t offset = 0;
    while (length >= offset + 5) {
        const unsigned tag = ReadLe16(field + offset);
        const size_t dataSize = ReadLe16(field + offset + 2);
        const size_t dataStart = offset + 4;
        if (tag != 0x5455) {  // "UT"
            offset = dataStart + dataSize;
            continue;
        }
        // Times must lie inside both the block and the field.
        const size_t dataEnd = dataStart + dataSize < length ? dataStart + dataSize : length;
        const unsigned flags = field[dataStart];
        size_t at = dataStart + 1;
        FILETIME* targets[] = {&entry.modificationTime, &entry.accessTime, &entry.creationTime};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(flags & (1u << bit))) continue;
            if (at + 4 > dataEnd) break;
            *targets[bit] = UnixTimeToFileTime(ReadLe32(field + at));
            at += 4;
        }
        return true;
    }
    return false;
}
