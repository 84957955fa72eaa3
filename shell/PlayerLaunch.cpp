/*
 * Builds the command line that starts the player, and the portal address of a game's page. The
 * command line holds the quoted player path, the client window's handle as text and one last
 * argument: the encoded address followed by ",1" or ",0" for the first-start flag. One encoder
 * keeps that argument in one piece, the other makes a value fit for a query.
 */
#include "shell/PlayerLaunch.h"

#include <string>

#include "shell/common/CopyData.h"

namespace {

const wchar_t kHexDigits[] = L"0123456789ABCDEF";

void AppendPercent(CString& out, unsigned byte) {
    out += L'%';
    out += kHexDigits[(byte >> 4) & 0xF];
    out += kHexDigits[byte & 0xF];
}

}  // namespace

CString EncodeUrlForCommandLine(const CString& url) {
    CString encoded;
    for (int i = 0; i < url.GetLength(); ++i) {
        const wchar_t ch = url[i];
        // A space would split the argument and a quote would upset its parsing. "%" is left alone,
        // so an existing %20 is not escaped twice.
        if (ch <= L' ' || ch == L'"') {
            AppendPercent(encoded, ch);
        } else {
            encoded += ch;
        }
    }
    return encoded;
}

CString ComposeLaunchArgument(const CString& url, bool firstStart) {
    return EncodeUrlForCommandLine(url) + (firstStart ? L",1" : L",0");
}

CString ComposePlayerCommandLine(const CString& playerPath, HWND clientWindow, const CString& url,
                                 bool firstStart) {
    return L"\"" + playerPath + L"\" " + FormatHandleText(clientWindow) + L" " +
           ComposeLaunchArgument(url, firstStart);
}

CString EncodeQueryValue(const CString& value) {
    const std::wstring& wide = value.str();
    std::string utf8;
    if (!wide.empty()) {
        // This call only measures. The length is passed explicitly, so no terminating zero is
        // counted; a failure leaves the result empty.
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                               0, nullptr, nullptr);
        utf8.resize(size > 0 ? size : 0);
        if (size > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size,
                                  nullptr, nullptr);
        }
    }
    CString encoded;
    // Escaping works on UTF-8 bytes, not characters: U+00E9 becomes %C3%A9.
    for (unsigned char byte : utf8) {
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~';
        if (plain) {
            encoded += static_cast<wchar_t>(byte);
        } else {
            AppendPercent(encoded, byte);
        }
    }
    return encoded;
}

CString GameWindowUrl(const CString& portalBase, const CString& gameId, const CString& serverId) {
    return portalBase + L"/?m=game&c=index&a=gamewin&frame=nuskbox&gid=" + EncodeQueryValue(gameId) +
           L"&sid=" + EncodeQueryValue(serverId);
}
