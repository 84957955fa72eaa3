#include "shell/common/CopyData.h"

#include <cstdio>
#include <cwchar>

#include "shell/common/InputRules.h"

bool SendCopyData(HWND target, ULONG_PTR command, const wchar_t* text, HWND sender, UINT timeoutMs,
                  LRESULT* reply) {
    if (!target || !::IsWindow(target)) return false;
    if (!text) text = L"";
    COPYDATASTRUCT data = {};
    data.dwData = command;
    data.cbData = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(text);
    DWORD_PTR result = 0;
    // A plain SendMessage would wait forever on a receiver that stopped
    // taking messages; the sender is often a window the user is looking at.
    // Not SMTO_BLOCK: a receiver may send a command back while this one waits.
    LRESULT sent =
        ::SendMessageTimeoutW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                              reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, timeoutMs, &result);
    if (reply) *reply = static_cast<LRESULT>(result);
    return sent != 0;
}

CString ReadCopyDataText(const COPYDATASTRUCT* data) {
    if (!data || !data->lpData || data->cbData < sizeof(wchar_t)) return CString();
    const auto* text = static_cast<const wchar_t*>(data->lpData);
    const size_t limit = data->cbData / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && text[length] != L'\0') ++length;
    return CString(text, static_cast<int>(length));
}

CopyDataParts SplitCopyDataText(const CString& text, wchar_t separator) {
    CopyDataParts parts;
    const int at = text.Find(separator);
    if (at < 0) {
        parts.right = text;
        return parts;
    }
    parts.left = text.Left(at);
    parts.right = text.Mid(at + 1);
    return parts;
}

CString FormatHandleText(HWND window) {
    wchar_t text[32];
    // User handles fit in 32 bits in both builds.
    std::swprintf(text, 32, L"0x%x", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(window)));
    return text;
}

HWND ParseHandleText(const CString& text) {
    // The whole text is the number: no sign, blank or anything after it.
    const int start = (text.GetLength() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) ? 2 : 0;
    if (start >= text.GetLength()) return nullptr;
    unsigned long long value = 0;
    for (int i = start; i < text.GetLength(); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0) return nullptr;
        value = value * 16 + static_cast<unsigned>(digit);
        // Commands carry 32-bit handles: a longer number is none of ours, and
        // cut to the build's width it could name another window.
        if (value > 0xFFFFFFFFull) return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}
