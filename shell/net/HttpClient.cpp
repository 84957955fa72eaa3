#include "shell/net/HttpClient.h"

#include <string>

#include "shell/net/WebDownload.h"

namespace {

const wchar_t kAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";
constexpr DWORD_PTR kContext = 1;
constexpr DWORD kReadChunkSize = 1024;

const wchar_t* const kRequestHeaders[] = {
    L"Accept: *,*/*",
    L"Accept-Language: zh-cn",
    L"Content-Type: application/x-www-form-urlencoded",
};

}  // namespace

CHttpClient::CHttpClient() : m_session(OpenInternetSession(kAgent, {})) {}

CHttpClient::~CHttpClient() {
    Close();
    m_session.Reset();
}

void CHttpClient::Close() {
    m_request.Close();
}

void CHttpClient::SetTimeouts(DWORD connectMs, DWORD receiveMs) {
    m_timeouts.connectMs = connectMs;
    m_timeouts.receiveMs = receiveMs;
    if (m_session) ApplyTimeouts(m_session.Get(), m_timeouts);
}

void CHttpClient::SetBodyLimits(DWORD totalMs, ULONGLONG maxBytes) {
    m_totalMs = totalMs;
    m_maxBytes = maxBytes;
}

int CHttpClient::Get(const wchar_t* url, CString& text) {
    text.Empty();
    BodyLimits limits;
    if (m_totalMs) limits.deadlineTick = ::GetTickCount64() + m_totalMs;
    limits.maxBytes = m_maxBytes;
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid || !m_session) return kError;

    HttpGetRequest::Options options;
    options.connectFlags = INTERNET_FLAG_KEEP_CONNECTION;
    options.requestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    options.context = kContext;
    options.timeouts = m_timeouts;
    options.headers = kRequestHeaders;
    options.headerCount = sizeof(kRequestHeaders) / sizeof(kRequestHeaders[0]);

    std::string body;
    bool received =
        m_request.Send(m_session.Get(), parts, options) && m_request.ReadAll(body, kReadChunkSize, limits);
    bool success = received && m_request.IsSuccessStatus();
    DWORD error = m_request.Error();
    Close();

    if (!received) return error == ERROR_INTERNET_TIMEOUT ? kTimeout : kError;
    // An error page is not the portal's answer: the callers scan the text
    // for the keys of a real reply.
    if (!success) return kError;
    text = Utf8ToCString(body.c_str());
    return kReplyReceived;
}
