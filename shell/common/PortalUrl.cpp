#include "shell/common/PortalUrl.h"

namespace {

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
    const int length = lstrlenW(prefix);
    return text.GetLength() >= length && text.Left(length).CompareNoCase(prefix) == 0;
}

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

bool IsWebUrl(const CString& url) {
    int hostStart = 0;
    if (StartsWithNoCase(url, L"http://")) {
        hostStart = 7;
    } else if (StartsWithNoCase(url, L"https://")) {
        hostStart = 8;
    } else {
        return false;
    }
    // "http:///x" and "http://\\share" name no host.
    return url.GetLength() > hostStart && IsHostChar(url[hostStart]);
}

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

int AddPayTag(CString& url) {
    // CString::Replace continues after the inserted text, so a tag is never tagged again.
    return url.Replace(L"/?", L"/?ml_pay=nuskbox&");
}
