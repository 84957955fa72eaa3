#include "shell/common/PortalUrl.h"

namespace {

bool IsHostChar(wchar_t ch) {
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || (ch >= L'0' && ch <= L'9') ||
           ch == L'.' || ch == L'-';
}

bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

bool EndsAuthority(wchar_t ch) {
    return ch == L'/' || ch == L'?' || ch == L'#';
}

}  // namespace

bool IsSchemelessWebUrl(const CString& url) {
    const int length = url.GetLength();
    int at = 0;
    while (at < length && IsHostChar(url[at])) ++at;
    // The host needs a dot, so "javascript" or "C" before a ":" is no host.
    if (at == 0 || url.Left(at).Find(L'.') < 0) return false;
    if (at < length && url[at] == L':') {
        const int portStart = ++at;
        while (at < length && IsDigit(url[at])) ++at;
        if (at == portStart) return false;
    }
    return at == length || EndsAuthority(url[at]);
}

bool IsPayHostGameUrl(const CString& url, const CString& payHostName) {
    if (payHostName.IsEmpty()) return false;
    return url.Find(payHostName + L"/?g", 1) >= 1;
}

int AddPayTag(CString& url) {
    // CString::Replace continues after the inserted text, so a tag is never tagged again.
    return url.Replace(L"/?", L"/?ml_pay=nuskbox&");
}
