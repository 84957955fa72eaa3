#pragma once
// What differs between a user's machine and a test for the player: reading
// the game page's document (Wine completes no page, so tests hand in spans)
// and the desktops a game's shortcut goes to.

#include <exdisp.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "player/PlayerPage.h"
#include "shell/common/Shortcut.h"

struct PlayerSeams {
    // The spans of the browser's current document in document order; false
    // when there is no document or no span collection.
    std::function<bool(IWebBrowser2* browser, std::vector<PageSpan>& spans)> readSpans;
    // The all-users and the user's desktop folders.
    std::function<DesktopFolders()> desktopFolders;

    static PlayerSeams Real();
};
