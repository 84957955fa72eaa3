#include "shell/common/CopyData.h"

#include <cwchar>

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
