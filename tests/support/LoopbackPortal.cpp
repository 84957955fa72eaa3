#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/support/LoopbackPortal.h"

#include <fstream>
#include <sstream>

namespace {

std::string Base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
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

// Enough JSON string escaping for paths, header names and values.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

}  // namespace

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

LoopbackPortal::LoopbackPortal() {
    wchar_t unixDir[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(L"VEL_LOOPBACK_DIR", unixDir, MAX_PATH)) {
        m_problem =
            "VEL_LOOPBACK_DIR is not set: run the tests through scripts/run-tests.sh or start_loopback";
        return;
    }
    m_dir = std::wstring(L"Z:") + unixDir;
    for (auto& ch : m_dir) {
        if (ch == L'/') ch = L'\\';
    }
    if (::GetFileAttributesW((m_dir + L"\\hosts.ini").c_str()) == INVALID_FILE_ATTRIBUTES) {
        m_problem = "the loopback server's hosts.ini is missing in " + Narrow(m_dir);
    }
}

LoopbackPortal::~LoopbackPortal() {
    for (const auto& file : m_routeFiles) ::DeleteFileW(file.c_str());
}

std::wstring LoopbackPortal::Base(const wchar_t* role) const {
    wchar_t base[256] = {};
    ::GetPrivateProfileStringW(L"hosts", role, L"", base, 256, (m_dir + L"\\hosts.ini").c_str());
    return base;
}

void LoopbackPortal::SetRoute(const std::wstring& name, const LoopbackRoute& route) {
    std::ostringstream json;
    json << "{\"role\": " << JsonString(Narrow(route.role)) << ", \"path\": " << JsonString(route.path)
         << ", \"status\": " << route.status << ", \"body_base64\": " << JsonString(Base64(route.body));
    if (route.delaySeconds > 0) json << ", \"delay\": " << route.delaySeconds;
    if (route.truncateAfter >= 0) json << ", \"truncate\": " << route.truncateAfter;
    if (!route.headers.empty()) {
        json << ", \"headers\": {";
        for (size_t i = 0; i < route.headers.size(); ++i) {
            json << (i ? ", " : "") << JsonString(route.headers[i].first) << ": "
                 << JsonString(route.headers[i].second);
        }
        json << "}";
    }
    json << "}";

    // The server reads routes.d/*.json at every request: the file appears whole.
    std::wstring file = m_dir + L"\\routes.d\\" + name + L".json";
    std::wstring temp = file + L".tmp";
    {
        std::ofstream out(temp.c_str(), std::ios::binary | std::ios::trunc);
        out << json.str();
    }
    ::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
    for (const auto& known : m_routeFiles) {
        if (known == file) return;
    }
    m_routeFiles.push_back(file);
}

std::vector<std::string> LoopbackPortal::RequestsFor(const std::string& path) const {
    std::vector<std::string> found;
    std::ifstream log((m_dir + L"\\requests.log").c_str(), std::ios::binary);
    std::string needle = "\"path\": " + JsonString(path) + ",";
    std::string line;
    while (std::getline(log, line)) {
        if (line.find(needle) != std::string::npos) found.push_back(line);
    }
    return found;
}

int UnusedLoopbackPort() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    int port = 0;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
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
