/*
 * Builds the text a player is started with and the address of its game page. The command line
 * contains the launch argument, which contains the encoded URL, so callers pass the URL as it is.
 */
#include "portal/players/PlayerLaunch.h"

#include "shell/common/CopyData.h"
#include "shell/common/InputRules.h"

CString EncodeUrlForCommandLine(const CString& url) {
    CString encoded;
    for (int i = 0; i < url.GetLength(); ++i) {
        const wchar_t ch = url[i];
        if (IsControlCharacter(ch) || ch == L' ' || ch == L'"') {
            // Neither is a plain character of the value encoder: it comes out as "%XX".
            encoded += PercentEncodeValue(CString(ch));
        } else {
            // A "%" passes unchanged: "a%20b c" becomes "a%20b%20c", and encoding that again
            // alters nothing.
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
    // Only the path needs quotes, as encoding leaves no blank in the URL.
    return L"\"" + playerPath + L"\" " + FormatHandleText(clientWindow) + L" " +
           ComposeLaunchArgument(url, firstStart);
}

CString GameWindowUrl(const CString& portalBase, const CString& gameId, const CString& serverId) {
    return portalBase + L"/?m=game&c=index&a=gamewin&frame=nuskbox&gid=" + PercentEncodeValue(gameId) +
           L"&sid=" + PercentEncodeValue(serverId);
}
