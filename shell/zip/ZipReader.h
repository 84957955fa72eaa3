#pragma once
// A small handle-based reader of ZIP archives over minizip: lists the entries
// with Windows attributes and times and extracts them below a base folder,
// making the folders they need. It only reads archives.
//
// Every operation reports through a result code (kZipOk on success); nothing
// is shown or logged. A reader and its handle belong to one thread.

#include <windows.h>

#include <cstddef>

#include "framework/CString.h"

// Result codes of the zip layer.
constexpr DWORD kZipOk = 0;
// The archive cannot be opened or is no ZIP archive; or the target file cannot
// be created (also: a name that would leave the base folder, names a device
// or does not fit in MAX_PATH).
constexpr DWORD kZipCannotOpen = 0x200;
// Writing the target file failed.
constexpr DWORD kZipWriteFailed = 0x400;
// The entry's local header does not match the central directory.
constexpr DWORD kZipBadLocalHeader = 0x700;
// The entry's local extra field cannot be read.
constexpr DWORD kZipBadExtraField = 0x800;
// The entry is encrypted; the layer never has a password.
constexpr DWORD kZipEncrypted = 0x1000;
// Null handle, or an index outside the archive.
constexpr DWORD kZipBadArguments = 0x10000;
// The handle is not a reader handle.
constexpr DWORD kZipNotReader = 0x80000;
// The data cannot be decompressed (damaged, cut short, a CRC that does not
// match, or a compression method other than stored and deflated).
constexpr DWORD kZipDataError = 0x5000000;

// One entry of an archive as GetZipEntry describes it.
struct stZipEntry {
    int index;                  // the entry's index; for index -1: the number of entries
    wchar_t name[MAX_PATH];     // path inside the archive, cleaned (see CleanZipEntryName)
    DWORD attributes;           // FILE_ATTRIBUTE_READONLY/HIDDEN/SYSTEM/DIRECTORY/ARCHIVE
    FILETIME accessTime;        // UTC
    FILETIME creationTime;      // UTC
    FILETIME modificationTime;  // UTC
    DWORD compressedSize;
    DWORD uncompressedSize;
};

class CZipReader;

// What OpenZipReader hands out. kind is kZipReaderKind for a reader.
struct ZipReaderHandle {
    int kind;
    CZipReader* reader;
};
constexpr int kZipReaderKind = 1;

// Opens the archive; null when the file cannot be opened or is no ZIP
// archive. The base folder starts as the process's current folder.
ZipReaderHandle* OpenZipReader(const wchar_t* archivePath);
// Entries are extracted below folder (a "\" is appended when it ends in
// neither "\" nor "/"). An empty folder or one of MAX_PATH characters or more
// gives kZipBadArguments.
DWORD SetZipBaseFolder(ZipReaderHandle* handle, const wchar_t* folder);
// Describes entry index; index -1 gives the number of entries in entry.index.
DWORD GetZipEntry(stZipEntry& entry, ZipReaderHandle* handle, int index);
// Extracts entry index to the base folder + targetName (usually the entry's
// own cleaned name). A directory entry makes the folder. A file entry makes
// its folders and then the file, with the entry's attributes and times. A
// target that fails part-way is removed.
DWORD UnzipZipEntry(ZipReaderHandle* handle, int index, const wchar_t* targetName);
// Closes an open entry and the archive and frees the reader and the handle.
DWORD CloseZipReader(ZipReaderHandle* handle);
bool IsZipReaderHandle(const ZipReaderHandle* handle);

// The DOS date and time of an entry as a FILETIME of the same (local) clock
// reading; zero when the fields give no valid date.
FILETIME DosDateTimeToFileTime(WORD dosTime, WORD dosDate);
// Windows attributes from an entry's "version made by" and external
// attributes: DOS-style hosts (FAT, Macintosh, NTFS, VFAT) carry them in the
// low byte; the others (Unix and the rest) carry a mode in the high word, of
// which the directory type and the owner's write permission count.
DWORD ZipAttributesToWindows(unsigned versionMadeBy, DWORD externalAttributes);
// Applies the first "UT" block of a local extra field: its flag byte and,
// for bits 0, 1 and 2 in that order, a Unix time for the modification,
// access and creation time. Blocks or times that run past the field are not
// read. False when the field has no "UT" block.
bool ApplyUnixTimesFromExtraField(const unsigned char* field, size_t length, stZipEntry& entry);
