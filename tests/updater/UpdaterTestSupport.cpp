#include "tests/updater/UpdaterTestSupport.h"

#include <wininet.h>
#include <zlib.h>

#include <algorithm>
#include <functional>

#include "framework/Handles.h"
#include "framework/InternetHandle.h"
#include "tests/support/Harness.h"
#include "updater/ProcessControl.h"

namespace updater_test {

namespace {

void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, unsigned long value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

std::string PostJson(int port, const wchar_t* path, const std::string& body) {
    UniqueInternetHandle session(
        ::InternetOpenW(L"updater-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    UniqueInternetHandle connection(::InternetConnectW(session.Get(), L"127.0.0.1",
                                                       static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                                       INTERNET_SERVICE_HTTP, 0, 0));
    UniqueInternetHandle request(::HttpOpenRequestW(connection.Get(), L"POST", path, nullptr, nullptr,
                                                    nullptr,
                                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!request) return std::string();
    const wchar_t headers[] = L"Content-Type: application/json\r\n";
    if (!::HttpSendRequestW(request.Get(), headers, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()))) {
        return std::string();
    }
    std::string reply;
    char buffer[4096];
    DWORD got = 0;
    while (::InternetReadFile(request.Get(), buffer, sizeof buffer, &got) && got > 0)
        reply.append(buffer, got);
    return reply;
}

int PortOf(const CString& base) {
    int colon = base.ReverseFind(L':');
    return colon < 0 ? 0 : _wtoi(base.Mid(colon + 1));
}

void Snapshot(const CString& root, const std::wstring& relative, const std::vector<std::wstring>& skip,
              TreeSnapshot& out) {
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle find(::FindFirstFileW(root + L"\\" + relative.c_str() + L"*", &found));
    if (!find) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = relative + name;
        if (std::find(skip.begin(), skip.end(), path) != skip.end()) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[path + L"\\"] = std::string();
            Snapshot(root, path + L"\\", skip, out);
        } else {
            UniqueHandle file(::CreateFileW(root + L"\\" + path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
            if (!file) {
                out[path] = "unreadable";
                continue;
            }
            file.Reset();
            std::string bytes = harness::ReadFileBytes(root + L"\\" + path.c_str());
            out[path] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
        }
    } while (::FindNextFileW(find.Get(), &found));
}

}  // namespace

std::string MakeZip(const std::vector<ZipItem>& items) {
    std::string archive, directory;
    for (const ZipItem& item : items) {
        unsigned long crc = crc32(0L, reinterpret_cast<const Bytef*>(item.bytes.data()),
                                  static_cast<uInt>(item.bytes.size()));
        unsigned long offset = static_cast<unsigned long>(archive.size());
        const unsigned kUtf8Names = 0x0800;
        const unsigned kDosTime = (12 << 11), kDosDate = ((2024 - 1980) << 9) | (5 << 5) | 17;
        // Local header.
        Put32(archive, 0x04034b50);
        Put16(archive, 20);
        Put16(archive, kUtf8Names);
        Put16(archive, 0);  // stored
        Put16(archive, kDosTime);
        Put16(archive, kDosDate);
        Put32(archive, crc);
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
        Put32(directory, folder ? 0x10 : 0x20);
        Put32(directory, offset);
        directory += item.name;
    }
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

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Utf8(const wchar_t* text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 1 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

PrivateHost OpenPrivateHost(const wchar_t* role) {
    PrivateHost host;
    int controlPort = PortOf(harness::LoopbackBase(role));
    if (controlPort == 0) return host;
    std::string reply = PostJson(controlPort, L"/__control/listen", "{\"role\": \"" + Utf8(role) + "\"}");
    size_t at = reply.find("\"port\":");
    if (at == std::string::npos) return host;
    host.port = std::atoi(reply.c_str() + at + 7);
    host.base.Format(L"http://127.0.0.1:%d", host.port);
    return host;
}

void AddPrivateRoute(const PrivateHost& host, const std::string& path, const std::string& body, int status) {
    harness::AddLoopbackRoute("{\"path\": \"" + path + "\", \"port\": " + std::to_string(host.port) +
                              ", \"status\": " + std::to_string(status) + ", \"body_base64\": \"" +
                              Base64(body) +
                              "\", \"headers\": {\"Content-Type\": \"application/octet-stream\"}}");
}

void AddPrivateTruncatedRoute(const PrivateHost& host, const std::string& path, const std::string& body,
                              int sendBytes) {
    harness::AddLoopbackRoute("{\"path\": \"" + path + "\", \"port\": " + std::to_string(host.port) +
                              ", \"status\": 200, \"truncate\": " + std::to_string(sendBytes) +
                              ", \"body_base64\": \"" + Base64(body) +
                              "\", \"headers\": {\"Content-Type\": \"application/octet-stream\"}}");
}

int CountPrivateRequests(const PrivateHost& host, const std::string& path) {
    int count = 0;
    std::string port = "\"port\": " + std::to_string(host.port) + ",";
    std::string target = "\"path\": \"" + path + "\"";
    for (const std::string& line : harness::LoopbackRequests()) {
        if (line.find(port) != std::string::npos && line.find(target) != std::string::npos) ++count;
    }
    return count;
}

TreeSnapshot SnapshotTree(const CString& root, const std::vector<std::wstring>& skip) {
    TreeSnapshot snapshot;
    Snapshot(root, std::wstring(), skip, snapshot);
    return snapshot;
}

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

CString StandInProgram() {
    return harness::DistFolder() + L"\\..\\tests\\program_standin.exe";
}

std::vector<StartRecord> ReadStarts(const CString& programPath) {
    std::vector<StartRecord> records;
    std::string text = harness::ReadFileBytes(programPath + L".starts");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
        if (a == std::string::npos || b == std::string::npos || c == std::string::npos) continue;
        StartRecord record;
        record.processId = static_cast<DWORD>(std::stoul(line.substr(0, a)));
        record.usesShowWindow = line.substr(a + 1, b - a - 1) == "1";
        record.showWindow = std::stoi(line.substr(b + 1, c - b - 1));
        record.commandLine = line.substr(c + 1);
        records.push_back(record);
    }
    return records;
}

void EndRecordedProcesses(const CString& programPath) {
    for (const StartRecord& record : ReadStarts(programPath)) {
        UniqueHandle process(::OpenProcess(
            PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, record.processId));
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
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

CString ReadMainKey(const CString& iniPath, const wchar_t* key) {
    wchar_t buffer[260] = {};
    ::GetPrivateProfileStringW(L"main", key, L"", buffer, 260, iniPath);
    return CString(buffer);
}

}  // namespace updater_test
