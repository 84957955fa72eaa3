#include "shell/net/WebDownload.h"

#include <functional>
#include <memory>

#include "framework/Handles.h"
#include "shell/common/FileUtils.h"
#include "shell/net/BoundedRequest.h"
#include "shell/net/InternetRequest.h"
#include "shell/net/PendingFile.h"

namespace {

constexpr DWORD kDownloadChunkSize = 5120;
constexpr DWORD kCacheChunkSize = 1024;
constexpr DWORD kReplyChunkSize = 1024;

const wchar_t kFailedReply[] = L"-1";

// A body its caller bounded to this size or less (a manifest, a list, a
// picture, a card, an icon) stays in memory until the caller commits it; a
// longer one, or one without a bound, goes into a file marked to go unless
// the caller keeps it.
constexpr ULONGLONG kBodyInMemoryMaxBytes = 4 * 1024 * 1024;

// The folder part of a path, with its trailing backslash; "." for a bare name.
CString FolderOf(const CString& path) {
    int slash = path.ReverseFind(L'\\');
    int forward = path.ReverseFind(L'/');
    if (forward > slash) slash = forward;
    return slash >= 0 ? path.Left(slash + 1) : CString(L".");
}

bool KeepsBodyInMemory(const DownloadLimits& limits) {
    return limits.maxBytes > 0 && limits.maxBytes <= kBodyInMemoryMaxBytes;
}

// What the worker took of a body: its bytes, or the marked file it wrote
// them into. Shared by the caller and the worker; the caller touches it only
// once the worker ended in time. Whatever holds it last closes the file,
// which then goes unless the caller kept it.
struct TakenBody {
    std::string bytes;
    PendingFile file;
};

// A new entry file of the WinINet cache for url, not yet committed, open
// and marked. False on failure (and then nothing of it is left).
bool OpenCacheFile(const wchar_t* url, const HttpUrlParts& parts, PendingFile& file) {
    std::wstring extension = UrlFileExtension(parts.object);
    wchar_t cachePath[MAX_PATH] = {};
    if (!::CreateUrlCacheEntryW(url, 0, extension.empty() ? nullptr : extension.c_str(), cachePath, 0)) {
        return false;
    }
    return file.Open(cachePath, CREATE_ALWAYS);
}

// A failed write's file goes at once, before the worker ends: a caller
// that sees the request end finds nothing of it.
bool WrittenOrDiscarded(PendingFile& file, bool written) {
    if (!written) file.Discard();
    return written;
}

// The taken body in a marked file: the worker's own, or a new one made by
// open and filled from memory. False on failure (and then no file is left).
bool BodyInFile(TakenBody& taken, bool inMemory, const std::function<bool(PendingFile&)>& open) {
    if (!inMemory) return taken.file.IsOpen();
    return open(taken.file) && taken.file.Write(taken.bytes);
}

// A file written as the URL's new entry in the WinINet cache. The body is
// stored by us rather than by WinINet on the side: WinINet keeps no copy of
// a reply its headers mark "no-cache" (Wine, for one), and the callers need
// the file all the same. False when it could not be committed (and then the
// file is gone).
bool CommitCacheFile(const wchar_t* url, PendingFile& file) {
    const CString cacheFile = file.Path();
    if (!file.Keep()) return false;
    FILETIME unset = {};
    if (!::CommitUrlCacheEntryW(url, cacheFile, unset, unset, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                nullptr)) {
        ::DeleteFileW(cacheFile);
        return false;
    }
    return true;
}

// The deadline of a request made now; 0 when it has no overall limit.
ULONGLONG DeadlineFrom(const DownloadLimits& limits) {
    return limits.totalMs ? ::GetTickCount64() + limits.totalMs : 0;
}

// A GET that is always answered by the server, never from or into the
// cache, bounded as a whole by deadline. takeBody gets the request of a
// success status on the worker, with the body's limits, and says whether it
// took the body. True when the body was taken in time.
bool FreshGetBefore(ULONGLONG deadline, const HttpUrlParts& parts, const DownloadLimits& limits,
                    std::function<bool(HttpGetRequest&, const BodyLimits&)> takeBody) {
    BoundedGetRequest request;
    request.agent = ProgramAgentName().GetString();
    request.url = parts;
    request.options.connectFlags = INTERNET_FLAG_KEEP_CONNECTION;
    request.options.requestFlags =
        INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    request.options.timeouts = {limits.connectMs, limits.receiveMs};
    BodyLimits bodyLimits;
    bodyLimits.deadlineTick = deadline;
    bodyLimits.maxBytes = limits.maxBytes;
    const BoundedGetOutcome outcome =
        GetBefore(deadline, request, [takeBody = std::move(takeBody), bodyLimits](HttpGetRequest& get) {
            return get.IsSuccessStatus() && takeBody(get, bodyLimits);
        });
    return outcome.inTime && outcome.bodyTaken;
}

}  // namespace

DWORD LateAllowanceMs(const DownloadLimits& limits) {
    return BodyLateMs(limits.receiveMs);
}

int DownloadToFile(const wchar_t* url, const wchar_t* path, bool skipIfPresent) {
    if (!path || !*path) return 0;
    if (skipIfPresent && FileExists(path)) return 1;
    return DownloadToFileWithin(url, path, kDownloadToFileLimits);
}

int DownloadToFileWithin(const wchar_t* url, const wchar_t* path, const DownloadLimits& limits) {
    if (!path || !*path) return 0;
    const ULONGLONG deadline = DeadlineFrom(limits);
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return 0;
    EvictFromUrlCache(url);

    CString target(path);
    const CString folder = FolderOf(target);
    const bool inMemory = KeepsBodyInMemory(limits);
    auto taken = std::make_shared<TakenBody>();
    const bool gotBody = FreshGetBefore(
        deadline, parts, limits,
        [taken, folder, inMemory](HttpGetRequest& request, const BodyLimits& bodyLimits) {
            if (inMemory) return request.ReadAll(taken->bytes, kDownloadChunkSize, bodyLimits);
            // The body goes to a temporary file beside the target, which
            // replaces the target only when complete.
            return WrittenOrDiscarded(
                taken->file, taken->file.CreateIn(folder) && WriteBodyToFile(request, taken->file.Handle(),
                                                                             kDownloadChunkSize, bodyLimits));
        });
    if (!gotBody) return 0;
    if (!BodyInFile(*taken, inMemory, [&folder](PendingFile& file) { return file.CreateIn(folder); }))
        return 0;
    const CString temp = taken->file.Path();
    if (!taken->file.Keep()) return 0;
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
    const ULONGLONG deadline = DeadlineFrom(limits);
    if (network && !network->CheckNetwork()) return CString();
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return CString();
    // From here on the old copy is gone, whatever happens next.
    EvictFromUrlCache(url);

    const std::wstring address(url);
    const bool inMemory = KeepsBodyInMemory(limits);
    auto taken = std::make_shared<TakenBody>();
    const bool gotBody = FreshGetBefore(
        deadline, parts, limits,
        [taken, address, parts, inMemory](HttpGetRequest& request, const BodyLimits& bodyLimits) {
            if (inMemory) return request.ReadAll(taken->bytes, kCacheChunkSize, bodyLimits);
            return WrittenOrDiscarded(
                taken->file, OpenCacheFile(address.c_str(), parts, taken->file) &&
                                 WriteBodyToFile(request, taken->file.Handle(), kCacheChunkSize, bodyLimits));
        });
    if (!gotBody) return CString();
    if (!BodyInFile(*taken, inMemory, [&](PendingFile& file) { return OpenCacheFile(url, parts, file); })) {
        return CString();
    }
    if (!CommitCacheFile(url, taken->file)) return CString();
    return GetUrlCacheFile(url);
}

CString HttpGetString(const wchar_t* url, const IOnlineState* network) {
    return HttpGetStringWithin(url, network, kHttpGetStringLimits);
}

CString HttpGetStringWithin(const wchar_t* url, const IOnlineState* network, const DownloadLimits& limits) {
    const ULONGLONG deadline = DeadlineFrom(limits);
    if (network && !network->IsOnline()) return kFailedReply;
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid) return kFailedReply;

    // A short reply is an answer of the moment: always from the server.
    auto body = std::make_shared<std::string>();
    const bool taken = FreshGetBefore(deadline, parts, limits,
                                      [body](HttpGetRequest& request, const BodyLimits& bodyLimits) {
                                          return request.ReadAll(*body, kReplyChunkSize, bodyLimits);
                                      });
    if (!taken) return kFailedReply;
    return Utf8ToCString(JoinReplyLines(*body).c_str());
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
