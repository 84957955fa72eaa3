#include "shell/net/WebDownload.h"

#include "framework/Handles.h"
#include "shell/common/FileUtils.h"
#include "shell/net/InternetRequest.h"

namespace {

constexpr DWORD kDownloadChunkSize = 5120;
constexpr DWORD kCacheChunkSize = 1024;
constexpr DWORD kReplyChunkSize = 1024;

constexpr DownloadLimits kFetchToCacheLimits = {2000, 0, 0, 0};
constexpr DownloadLimits kHttpGetStringLimits = {1000, 2000, 0, 0};

const wchar_t kFailedReply[] = L"-1";

// The folder part of a path, with its trailing backslash; "." for a bare name.
CString FolderOf(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    int forward = path.ReverseFind(L'/');
    if (forward > slash) slash = forward;
    return slash >= 0 ? path.Left(slash + 1) : CString(L".");
}

// The body of a successful reply, written into a new temporary file in
// folder. Returns the temporary file's path, empty on failure (and then
// no temporary file is left).
CString WriteBodyToTemporaryFile(HttpGetRequest& request, const CString& folder, const BodyLimits& limits) {
    wchar_t tempPath[MAX_PATH] = {};
    if (!::GetTempFileNameW(folder, L"vel", 0, tempPath)) return CString();
    CString temp(tempPath);
    bool written = false;
    {
        UniqueHandle file(
            ::CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        written = file && WriteBodyToFile(request, file.Get(), kDownloadChunkSize, limits);
    }
    if (!written) {
        ::DeleteFileW(temp);
        return CString();
    }
    return temp;
}

// The body of a successful reply as the URL's new entry in the WinINet
// cache. Returns the entry's file, empty on failure (and then nothing of
// it is left). The body is stored by us rather than by WinINet on the
// side: WinINet keeps no copy of a reply its headers mark "no-cache"
// (Wine, for one), and the callers need the file all the same.
CString StoreBodyInUrlCache(HttpGetRequest& request, const wchar_t* url, const HttpUrlParts& parts,
                            const BodyLimits& limits) {
    std::wstring extension = UrlFileExtension(parts.object);
    wchar_t cachePath[MAX_PATH] = {};
    if (!::CreateUrlCacheEntryW(url, 0, extension.empty() ? nullptr : extension.c_str(), cachePath, 0)) {
        return CString();
    }
    CString cacheFile(cachePath);
    bool written = false;
    {
        UniqueHandle file(::CreateFileW(cacheFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        written = file && WriteBodyToFile(request, file.Get(), kCacheChunkSize, limits);
    }
    FILETIME unset = {};
    if (!written || !::CommitUrlCacheEntryW(url, cacheFile, unset, unset, NORMAL_CACHE_ENTRY, nullptr, 0,
                                            nullptr, nullptr)) {
        ::DeleteFileW(cacheFile);
        return CString();
    }
    return cacheFile;
}

// The body limits of a request made now.
BodyLimits BodyLimitsFrom(const DownloadLimits& limits) {
    BodyLimits body;
    body.deadlineTick = limits.totalMs ? ::GetTickCount64() + limits.totalMs : 0;
    body.maxBytes = limits.maxBytes;
    return body;
}

// Connects and sends a GET that is always answered by the server, never
// from or into the cache. False on failure or an error status.
bool SendFreshGet(HINTERNET session, const HttpUrlParts& parts, const RequestTimeouts& timeouts,
                  HttpGetRequest& request) {
    HttpGetRequest::Options options;
    options.connectFlags = INTERNET_FLAG_KEEP_CONNECTION;
    options.requestFlags =
        INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    options.timeouts = timeouts;
    return request.Send(session, parts, options) && request.IsSuccessStatus();
}

}  // namespace

int DownloadToFile(const wchar_t* url, const wchar_t* path, bool skipIfPresent) {
    if (!path || !*path) return 0;
    if (skipIfPresent && FileExists(path)) return 1;
    return DownloadToFileWithin(url, path, DownloadLimits());
}

int DownloadToFileWithin(const wchar_t* url, const wchar_t* path, const DownloadLimits& limits) {
    if (!path || !*path) return 0;
    const BodyLimits bodyLimits = BodyLimitsFrom(limits);
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return 0;

    RequestTimeouts timeouts = {limits.connectMs, limits.receiveMs};
    UniqueInternetHandle session = OpenInternetSession(ProgramAgentName(), timeouts);
    if (!session) return 0;
    EvictFromUrlCache(url);

    HttpGetRequest request;
    if (!SendFreshGet(session.Get(), parts, timeouts, request)) return 0;

    CString target(path);
    CString temp = WriteBodyToTemporaryFile(request, FolderOf(target), bodyLimits);
    request.Close();
    if (temp.IsEmpty()) return 0;
    if (!::MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(temp);
        return 0;
    }
    return 1;
}

CString FetchToCache(const wchar_t* url, IOnlineState* network) {
    return FetchToCacheWithin(url, network, kFetchToCacheLimits);
}

CString FetchToCacheWithin(const wchar_t* url, IOnlineState* network, const DownloadLimits& limits) {
    const BodyLimits bodyLimits = BodyLimitsFrom(limits);
    if (network && !network->CheckNetwork()) return CString();
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return CString();
    // From here on the old copy is gone, whatever happens next.
    EvictFromUrlCache(url);

    RequestTimeouts timeouts = {limits.connectMs, limits.receiveMs};
    UniqueInternetHandle session = OpenInternetSession(ProgramAgentName(), timeouts);
    if (!session) return CString();
    HttpGetRequest request;
    if (!SendFreshGet(session.Get(), parts, timeouts, request)) return CString();

    CString stored = StoreBodyInUrlCache(request, url, parts, bodyLimits);
    request.Close();
    if (stored.IsEmpty()) return CString();
    return GetUrlCacheFile(url);
}

CString HttpGetString(const wchar_t* url, const IOnlineState* network) {
    return HttpGetStringWithin(url, network, kHttpGetStringLimits);
}

CString HttpGetStringWithin(const wchar_t* url, const IOnlineState* network, const DownloadLimits& limits) {
    const BodyLimits bodyLimits = BodyLimitsFrom(limits);
    if (network && !network->IsOnline()) return kFailedReply;
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return kFailedReply;

    RequestTimeouts timeouts = {limits.connectMs, limits.receiveMs};
    UniqueInternetHandle session = OpenInternetSession(ProgramAgentName(), timeouts);
    if (!session) return kFailedReply;
    HttpGetRequest request;
    // A short reply is an answer of the moment: always from the server.
    if (!SendFreshGet(session.Get(), parts, timeouts, request)) return kFailedReply;

    std::string body;
    if (!request.ReadAll(body, kReplyChunkSize, bodyLimits)) return kFailedReply;
    return Utf8ToCString(JoinReplyLines(body).c_str());
}

CString Utf8ToCString(const char* text) {
    if (!text || !*text) return CString();
    int needed = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (needed <= 1) return CString();
    std::wstring wide(static_cast<size_t>(needed), L'\0');
    if (!::MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], needed)) return CString();
    wide.resize(static_cast<size_t>(needed) - 1);
    return CString(std::move(wide));
}

std::string JoinReplyLines(const std::string& reply) {
    std::string joined;
    joined.reserve(reply.size());
    for (size_t i = 0; i < reply.size(); ++i) {
        char ch = reply[i];
        if (ch == '\n') continue;
        if (ch == '\r' && i + 1 < reply.size() && reply[i + 1] == '\n') continue;
        joined += ch;
    }
    return joined;
}
