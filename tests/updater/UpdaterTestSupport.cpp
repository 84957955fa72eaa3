#include "tests/updater/UpdaterTestSupport.h"

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "framework/Handles.h"
#include "tests/support/Harness.h"
#include "tests/support/LoopbackPortal.h"
#include "tests/support/StandInControl.h"
#include "updater/ProcessControl.h"

namespace updater_test {

namespace {

// Little-endian, as ZIP fields are: 0x0800 goes out as the bytes 00 08. Bits above the lowest
// sixteen are dropped, so name lengths and item counts have to stay below 65536.
void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, which keeps the whole value little-endian: 0x04034b50 becomes 50 4B 03
// 04, the "PK" mark of a local header.
void Put32(std::string& out, unsigned long value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

// Recursive walk; relative is empty or ends with a backslash, so the search pattern can be formed
// by adding "*" alone. For "sub\" below C:\p the pattern is C:\p\sub\*.
void Snapshot(const CString& root, const std::wstring& relative, const std::vector<std::wstring>& skip,
              TreeSnapshot& out) {
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(root + L"\\" + relative.c_str() + L"*", &found));
    // A folder that cannot be listed adds nothing below itself, and a missing root gives an empty
    // snapshot.
    if (!find) return;
    do {
        std::wstring name = found.cFileName;
        // Following these two entries would make the recursion go round in the same folders.
        if (name == L"." || name == L"..") continue;
        std::wstring path = relative + name;
        // The match is exact, letter case included, and is made before the backslash is added:
        // "sub" leaves out the folder and sub\z.txt, while "sub\" would match nothing.
        if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The folder gets an entry of its own, so an empty one still shows, and a file that
            // takes the place of a folder has a different key.
            out[path + L"\\"] = std::string();
            Snapshot(root, path + L"\\", skip, out);
        } else {
            // This handle only tests whether the file can be read; the bytes are fetched by path
            // below. The wide sharing admits files that a running program holds open for writing.
            UniqueHandle file(::CreateFileW(root + L"\\" + path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            if (!file) {
                out[path] = "unreadable";
                continue;
            }
            file.Reset();
            std::string bytes = harness::ReadFileBytes(root + L"\\" + path.c_str());
            // The three bytes "a 1" give "3:" and their hash. std::hash is only bound to repeat
            // its values within one run of the program, so snapshots are for comparing in memory,
            // not for storing.
            out[path] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
        }
    } while (::FindNextFileW(find.Get(), &found));
}

}  // namespace

// Headers and data go straight into archive while the central entries gather in directory, which
// is appended once the last item is written. Sizes and offsets must fit 32 bits. No items at all
// gives the end record alone, 22 bytes.
std::string MakeZip(const std::vector<ZipItem>& items) {
    std::string archive, directory;
    for (const ZipItem& item : items) {
        unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(item.bytes.data()),
                                  static_cast<uInt>(item.bytes.size()));
        // Taken before the header is written, because the central entry must point at the header's
        // first byte. After a first item "a.txt" holding "a 1" the next offset is 30 + 5 + 3 = 38.
        unsigned long offset = static_cast<unsigned long>(archive.size());
        const unsigned kUtf8Names = 0x0800;
        // A fixed time and date make equal items give equal archive bytes.
        const unsigned kDosTime = (12 << 11), kDosDate = ((2024 - 1980) << 9) | (5 << 5) | 17;
        // Local header.
        Put32(archive, 0x04034b50);
        Put16(archive, 20);
        Put16(archive, kUtf8Names);
        Put16(archive, 0);  // stored
        Put16(archive, kDosTime);
        Put16(archive, kDosDate);
        Put32(archive, crc);
        // Compressed and uncompressed size are the same number because the item is stored.
        Put32(archive, static_cast<unsigned long>(item.bytes.size()));
        Put32(archive, static_cast<unsigned long>(item.bytes.size()));
        Put16(archive, static_cast<unsigned>(item.name.size()));
        Put16(archive, 0);
        archive += item.name;
        archive += item.bytes;
        // Central directory entry.
        bool folder = !item.name.empty() && item.name.back() == '/';
        Put32(directory, 0x02014b50);
        Put16(directory, 20);  // made by: MS-DOS attributes
        Put16(directory, 20);
        Put16(directory, kUtf8Names);
        Put16(directory, 0);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, static_cast<unsigned long>(item.bytes.size()));
        Put32(directory, static_cast<unsigned long>(item.bytes.size()));
        Put16(directory, static_cast<unsigned>(item.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        // The external attributes: 0x10 marks a folder and 0x20 a plain file, for readers that go
        // by attributes and not by the trailing slash.
        Put32(directory, folder ? 0x10 : 0x20);
        Put32(directory, offset);
        directory += item.name;
    }
    // Has to be read before the directory is appended, since the end record gives the place where
    // the directory starts.
    unsigned long directoryOffset = static_cast<unsigned long>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<unsigned>(items.size()));
    Put16(archive, static_cast<unsigned>(items.size()));
    Put32(archive, static_cast<unsigned long>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

std::string Base64(const std::string& bytes) { return EncodeBase64(bytes); }

std::string Utf8(const wchar_t* text) { return Narrow(text); }

PrivateHost OpenPrivateHost(const wchar_t* role) {
    LoopbackHost opened = SharedLoopbackPortal().OpenPrivateHost(role);
    PrivateHost host;
    host.port = opened.port;
    host.base = opened.base;
    return host;
}

namespace {

// The common part of the routes below; the port confines a route to its host, and the callers set
// what makes their answer special before adding it.
LoopbackRoute PrivateRoute(const PrivateHost& host, const std::string& path, const std::string& body) {
    LoopbackRoute route;
    route.path = path;
    route.port = host.port;
    route.body = body;
    route.headers = {{"Content-Type", "application/octet-stream"}};
    return route;
}

}  // namespace

void AddPrivateRoute(const PrivateHost& host, const std::string& path, const std::string& body, int status) {
    LoopbackRoute route = PrivateRoute(host, path, body);
    route.status = status;
    SharedLoopbackPortal().AddRoute(route);
}

void AddPrivateTruncatedRoute(const PrivateHost& host, const std::string& path, const std::string& body,
                              int sendBytes) {
    LoopbackRoute route = PrivateRoute(host, path, body);
    route.truncateAfter = sendBytes;
    SharedLoopbackPortal().AddRoute(route);
}

void AddPrivateSlowHeadRoute(const PrivateHost& host, const std::string& path, const std::string& body) {
    LoopbackRoute route = PrivateRoute(host, path, body);
    route.trickleHeadersSeconds = 1;
    SharedLoopbackPortal().AddRoute(route);
}

void AddPrivateSlowChunkRoute(const PrivateHost& host, const std::string& path, const std::string& body) {
    LoopbackRoute route = PrivateRoute(host, path, body);
    route.trickleChunkSeconds = 1;
    SharedLoopbackPortal().AddRoute(route);
}

int CountPrivateRequests(const PrivateHost& host, const std::string& path) {
    return static_cast<int>(SharedLoopbackPortal().RequestsFor(path, host.port).size());
}

TreeSnapshot SnapshotTree(const CString& root, const std::vector<std::wstring>& skip) {
    TreeSnapshot snapshot;
    Snapshot(root, std::wstring(), skip, snapshot);
    return snapshot;
}

// Gone and changed paths come first, mixed in map order, then the added ones. Expected texts
// depend on this order: capitals sort before small letters, so Velbox.exe precedes a.txt.
std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after) {
    std::string differences;
    for (const auto& [path, value] : before) {
        auto found = after.find(path);
        if (found == after.end()) {
            differences += "gone: " + Utf8(path.c_str()) + "\n";
        } else if (found->second != value) {
            differences += "changed: " + Utf8(path.c_str()) + "\n";
        }
    }
    for (const auto& [path, value] : after) {
        if (before.find(path) == before.end()) differences += "added: " + Utf8(path.c_str()) + "\n";
    }
    return differences;
}

CString StandInProgram() { return harness::StandInExe(); }

std::vector<StartRecord> ReadStarts(const CString& programPath) {
    std::vector<StartRecord> records;
    for (const harness::StandInStart& start : harness::ReadStandInRecord(programPath + L".starts").starts) {
        // Filled by position, so the order must follow the fields of StartRecord.
        records.push_back({start.processId, start.usesShowWindow, start.showWindow, start.commandLine});
    }
    return records;
}

// Works on the records as they stand at the call, and waits up to ten seconds for each process it
// ends, so that its files are normally released on return.
void EndRecordedProcesses(const CString& programPath) {
    for (const StartRecord& record : ReadStarts(programPath)) {
        UniqueHandle process(::OpenProcess(
            PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, record.processId));
        // The process has already gone or may not be opened; either way the next record is tried.
        if (!process) continue;
        // A process id can be reused: end it only while it still runs the program.
        wchar_t image[MAX_PATH * 2] = {};
        DWORD length = MAX_PATH * 2;
        if (!::QueryFullProcessImageNameW(process.Get(), 0, image, &length) ||
            !SameFilePath(image, programPath)) {
            continue;
        }
        ::TerminateProcess(process.Get(), 0);
        ::WaitForSingleObject(process.Get(), 10000);
    }
}

bool IsProcessRunning(DWORD processId) {
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    // A process handle is signalled once the process has ended, so a zero wait that times out
    // means it still runs. Opening alone proves nothing, as an ended process can be opened while
    // another handle to it exists.
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// A missing file, section or key gives an empty string, and a value is cut at 259 characters.
CString ReadMainKey(const CString& iniPath, const wchar_t* key) {
    wchar_t buffer[260] = {};
    ::GetPrivateProfileStringW(L"main", key, L"", buffer, 260, iniPath);
    return CString(buffer);
}

}  // namespace updater_test
