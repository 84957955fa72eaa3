#include "shell/app/CommandLine.h"

namespace {

// The markers before "<game id>.<server id>": "ss." written by the game
// shortcuts, "yy." by pages.
const wchar_t kShortcutGameMarker[] = L"ss.";
const wchar_t kPageGameMarker[] = L"yy.";

// "<game id>.<server id>": the game id ends at the first "." after the
// marker; a "." right at the start of the text does not count.
void SplitGameText(const CString& text, ClientStartRequest& request) {
    int dot = text.Find(L".");
    if (!text.IsEmpty() && dot >= 1) {
        request.gameId = text.Left(dot);
        request.serverId = text.Mid(dot + 1);
    } else {
        request.gameId = text;
        request.serverId.Empty();
    }
}

}  // namespace

ClientStartRequest ParseClientCommandLine(const CString& line) {
    ClientStartRequest request;
    int at = line.Find(kShortcutGameMarker);
    if (at >= 0) {  // game shortcuts write "app ss.<game>.<server>"
        SplitGameText(line.Mid(at + 3), request);
        return request;
    }
    at = line.Find(kPageGameMarker);
    if (at >= 1) {
        SplitGameText(line.Mid(at + 3), request);
        return request;
    }
    if (line.Find(L"zz.") >= 1) {
        request.delayMs = 3000;
        return request;
    }
    if (line == L"Auto") {  // the Run value's log-on start
        request.autoLogin = FALSE;
        request.show = false;
    }
    return request;
}

bool GetForwardedGameText(const CString& commandLine, CString& text) {
    for (const wchar_t* marker : {kShortcutGameMarker, kPageGameMarker}) {
        int at = commandLine.Find(marker);
        if (at >= 1) {
            text = commandLine.Mid(at + 3);
            return true;
        }
    }
    return false;
}
