#pragma once
// What differs between a user's machine and a test for the player: reading
// the game page's document (Wine completes no page, so tests hand in spans)
// and the desktops a game's shortcut goes to. Both are called on the UI
// thread; the shortcut's worker gets the desktops as values in its job.

#include <exdisp.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "player/PlayerPage.h"
#include "shell/common/Shortcut.h"

struct PlayerSeams {
    // The spans of the browser's current document in document order; false
    // when there is no document or no span collection (UI thread, when the
    // game page has loaded).
    std::function<bool(IWebBrowser2* browser, std::vector<PageSpan>& spans)> readSpans;
    // The all-users and the user's desktop folders (UI thread, when a
    // shortcut job is made).
    std::function<DesktopFolders()> desktopFolders;

    static PlayerSeams Real();
};
