/*
 * Reaches a loopback HTTP server from tests through files in its state folder and, for extra
 * ports, one control request. The constructor finds the folder from the environment; where that
 * fails, m_dir stays empty and the lookups return empty results while SetRoute writes nothing. A
 * route travels from AddRoute through SetRoute and RouteJson into a JSON file, which the
 * destructor deletes. Base reads hosts.ini, and OpenPrivateHost builds on it to know where to
 * post. What the server received comes back through its log, split by Requests and filtered by
 * RequestsFor.
 */
#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <wininet.h>
#include <ws2tcpip.h>

#include "tests/support/LoopbackPortal.h"

#include <cwchar>
#include <sstream>

#include "framework/InternetHandle.h"
#include "tests/support/TestFolder.h"

// Packs three bytes into 24 bits and emits four 6-bit characters; a rest of one or two bytes is
// padded with '='. For example, "Ma" gives n = 0x4D6100, so the indexes 19, 22 and 4, and the text
// "TWE=". Empty input gives an empty string.
std::string EncodeBase64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The addition stays on the left: size() - 2 would wrap round for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the uint8_t casts a signed char of 0x80 or above would sign-extend and overwrite
        // the bits of its neighbours.
        uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = uint8_t(bytes[i]) << 16;
        if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

namespace {

// Enough JSON string escaping for paths, header names and values.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // Control characters pass through unescaped, so text must not hold line breaks or the JSON
        // becomes invalid.
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

// Optional fields are written only when switched on. The body goes as Base64, so it may hold any
// bytes, including NULs and quotes that JsonString could not carry alone.
std::string RouteJson(const LoopbackRoute& route) {
    std::ostringstream json;
    json << "{\"role\": " << JsonString(Narrow(route.role)) << ", \"path\": " << JsonString(route.path)
         << ", \"status\": " << route.status << ", \"body_base64\": " << JsonString(EncodeBase64(route.body));
    if (route.port > 0) json << ", \"port\": " << route.port;
    if (route.delaySeconds > 0) json << ", \"delay\": " << route.delaySeconds;
    // Zero counts as set here: it announces the body and sends none of it. Only a negative value
    // leaves the field out.
    if (route.truncateAfter >= 0) json << ", \"truncate\": " << route.truncateAfter;
    if (route.trickleSeconds > 0) json << ", \"trickle\": " << route.trickleSeconds;
    if (route.trickleHeadersSeconds > 0) json << ", \"trickle_headers\": " << route.trickleHeadersSeconds;
    if (route.trickleChunkSeconds > 0) {
        json << ", \"trickle_chunk\": " << route.trickleChunkSeconds
             << ", \"chunk_extension\": " << route.chunkExtensionBytes;
    }
    if (route.endlessSeconds > 0) json << ", \"endless\": " << route.endlessSeconds;
    if (!route.releaseFile.empty()) json << ", \"release_file\": " << JsonString(route.releaseFile);
    if (route.holdAfter >= 0 && !route.holdFile.empty()) {
        json << ", \"hold_after\": " << route.holdAfter << ", \"hold_file\": " << JsonString(route.holdFile);
    }
    if (!route.headers.empty()) {
        json << ", \"headers\": {";
        for (size_t i = 0; i < route.headers.size(); ++i) {
            json << (i ? ", " : "") << JsonString(route.headers[i].first) << ": "
                 << JsonString(route.headers[i].second);
        }
        json << "}";
    }
    json << "}";
    return json.str();
}

// Returns an empty string when the request cannot be made or sent. The HTTP status is not looked
// at, so the caller must judge the reply by its text.
std::string PostJson(int port, const wchar_t* path, const std::string& body) {
    UniqueInternetHandle session(
        ::InternetOpenW(L"vel-tests", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    UniqueInternetHandle connection(::InternetConnectW(session.Get(), L"127.0.0.1",
                                                       static_cast<INTERNET_PORT>(port), nullptr, nullptr,
                                                       INTERNET_SERVICE_HTTP, 0, 0));
    UniqueInternetHandle request(::HttpOpenRequestW(connection.Get(), L"POST", path, nullptr, nullptr,
                                                    nullptr,
                                                    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
    // One check covers all three handles, since a WinINet call given a null parent handle fails
    // too.
    if (!request) return std::string();
    const wchar_t headers[] = L"Content-Type: application/json\r\n";
    // A length of -1 makes WinINet measure the NUL-terminated header text itself.
    if (!::HttpSendRequestW(request.Get(), headers, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()))) {
        return std::string();
    }
    std::string reply;
    char buffer[4096];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the reply.
    while (::InternetReadFile(request.Get(), buffer, sizeof buffer, &got) && got > 0)
        reply.append(buffer, got);
    return reply;
}

int PortOf(const std::wstring& base) {
    size_t colon = base.rfind(L':');
    return colon == std::wstring::npos ? 0 : _wtoi(base.c_str() + colon + 1);
}

}  // namespace

LoopbackPortal::LoopbackPortal() {
    wchar_t unixDir[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"VEL_LOOPBACK_DIR", unixDir, MAX_PATH)) {
        m_problem =
            "VEL_LOOPBACK_DIR is not set: run the tests through scripts/run-tests.sh or start_loopback";
        return;
    }
    // Wine by default maps drive Z: to the Unix root, so "/tmp/loop" becomes "Z:\tmp\loop" once
    // the slashes are turned.
    m_dir = std::wstring(L"Z:") + unixDir;
    for (auto& ch : m_dir) {
        if (ch == L'/') ch = L'\\';
    }
    if (::GetFileAttributesW((m_dir + L"\\hosts.ini").c_str()) == INVALID_FILE_ATTRIBUTES) {
        m_problem = "the loopback server's hosts.ini is missing in " + Narrow(m_dir);
        // The other methods test m_dir while IsReady tests m_problem, so both must tell the same
        // story.
        m_dir.clear();
    }
}

LoopbackPortal::~LoopbackPortal() {
    for (const auto& file : m_routeFiles) ::DeleteFileW(file.c_str());
}

std::wstring LoopbackPortal::Base(const wchar_t* role) const {
    if (m_dir.empty()) return std::wstring();
    wchar_t base[256] = {};
    ::GetPrivateProfileStringW(L"hosts", role, L"", base, 256, (m_dir + L"\\hosts.ini").c_str());
    return base;
}

std::vector<std::pair<std::wstring, std::wstring>> LoopbackPortal::Hosts() const {
    std::vector<std::pair<std::wstring, std::wstring>> hosts;
    if (m_dir.empty()) return hosts;
    // Without a key the profile function lists the section's keys, each ended by a NUL.
    wchar_t keys[4096] = {};
    ::GetPrivateProfileStringW(L"hosts", nullptr, L"", keys, 4096, (m_dir + L"\\hosts.ini").c_str());
    // The list ends with an empty string: "a", NUL, "portal", NUL, NUL yields two keys and stops.
    for (const wchar_t* key = keys; *key; key += wcslen(key) + 1) {
        std::wstring base = Base(key);
        if (!base.empty()) hosts.emplace_back(key, base);
    }
    return hosts;
}

LoopbackHost LoopbackPortal::OpenPrivateHost(const wchar_t* role) const {
    LoopbackHost host;
    // The control request goes to the role's ordinary port, so an unknown role ends here with port
    // 0.
    int controlPort = PortOf(Base(role));
    if (controlPort == 0) return host;
    std::string reply =
        PostJson(controlPort, L"/__control/listen", "{\"role\": " + JsonString(Narrow(role)) + "}");
    size_t at = reply.find("\"port\":");
    if (at == std::string::npos) return host;
    // Skips the 7 characters of "port": with its quotes and colon; atoi then passes over blanks,
    // so "port": 8123 gives 8123.
    host.port = std::atoi(reply.c_str() + at + 7);
    host.base = L"http://127.0.0.1:" + std::to_wstring(host.port);
    return host;
}

void LoopbackPortal::SetRoute(const std::wstring& name, const LoopbackRoute& route) {
    if (m_dir.empty()) return;
    // The server reads routes.d/*.json at every request: the file appears whole.
    std::wstring file = m_dir + L"\\routes.d\\" + name + L".json";
    // The .tmp ending keeps the half-written file outside the *.json pattern until the rename.
    std::wstring temp = file + L".tmp";
    WriteBytes(temp.c_str(), RouteJson(route));
    ::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    // A route set again under the same name is listed once for deletion.
    for (const auto& known : m_routeFiles) {
        if (known == file) return;
    }
    m_routeFiles.push_back(file);
}

void LoopbackPortal::AddRoute(const LoopbackRoute& route) {
    static LONG counter = 0;
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    // The server reads the route files in name order and the last match wins:
    // the count is padded so that the tenth route still sorts after the ninth.
    wchar_t count[16] = {};
    ::swprintf(count, 16, L"%06ld", ::InterlockedIncrement(&counter));
    // The process id leads the name, so the count orders only routes of the same process. The
    // counter is shared by every portal object in it.
    SetRoute(
        L"t" + std::to_wstring(::GetCurrentProcessId()) + L"_" + count + L"_" + std::to_wstring(now.QuadPart),
        route);
}

std::vector<std::string> LoopbackPortal::Requests() const {
    std::vector<std::string> lines;
    if (m_dir.empty()) return lines;
    std::string log = ReadBytes((m_dir + L"\\requests.log").c_str());
    size_t start = 0;
    // Only lines ended by a newline count, so an entry still being written is left for a later
    // call.
    for (size_t at; (at = log.find('\n', start)) != std::string::npos; start = at + 1) {
        if (at > start) lines.push_back(log.substr(start, at - start));
    }
    return lines;
}

std::vector<std::string> LoopbackPortal::RequestsFor(const std::string& path, int port) const {
    std::vector<std::string> found;
    // The closing quote and comma make the match exact: "/a" does not find "/ab", nor port 80 find
    // 8080. The match also depends on the log's spacing and on another field following.
    std::string pathField = "\"path\": " + JsonString(path) + ",";
    std::string portField = "\"port\": " + std::to_string(port) + ",";
    for (const auto& line : Requests()) {
        if (line.find(pathField) == std::string::npos) continue;
        if (port > 0 && line.find(portField) == std::string::npos) continue;
        found.push_back(line);
    }
    return found;
}

LoopbackPortal& SharedLoopbackPortal() {
    // Built at the first call and destroyed at normal program exit, which is when its routes are
    // deleted.
    static LoopbackPortal portal;
    return portal;
}

int UnusedLoopbackPort() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    int port = 0;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
        // The zeroed port asks the system to choose a free one, which getsockname then reports.
        // The socket never listens, and once closed nothing reserves the port. A result of 0 means
        // failure.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
        ::closesocket(s);
    }
    ::WSACleanup();
    return port;
}
