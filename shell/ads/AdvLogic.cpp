/*
 * Turns the advertisement list's texts into the values its window works with: identity, size,
 * position, close button and link target. The functions keep no state. Position relies on a size
 * already clamped for the same screen, so AdWindowSize comes before AdWindowPosition.
 */
#include "shell/ads/AdvLogic.h"

#include <algorithm>

#include "shell/common/PortalUrl.h"
#include "shell/common/ProfileList.h"

namespace {

// Far beyond any screen: the clamp below takes over from here.
constexpr long kNumberCeiling = 1000000;

// Leading white space, a sign and the digits after it, as _wtoi reads them;
// anything else gives 0. Saturates instead of overflowing.
int LeadingNumber(const CString& text) {
    int at = 0;
    const int length = text.GetLength();
    while (at < length && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) ++at;
    bool negative = false;
    if (at < length && (text[at] == L'-' || text[at] == L'+')) negative = text[at++] == L'-';
    long value = 0;
    while (at < length && text[at] >= L'0' && text[at] <= L'9') {
        // Capping at every digit keeps the next step small: at most 1000000 * 10 + 9, which fits a
        // 32-bit long.
        value = std::min(kNumberCeiling, value * 10 + (text[at++] - L'0'));
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

AdList ReadAdList(const CString& listFile) {
    AdList list;
    list.url = ReadListValue(listFile, L"url", L"url");
    list.img = ReadListValue(listFile, L"url", L"img");
    list.pos = ReadListValue(listFile, L"url", L"pos");
    return list;
}

CString AdIdentity(const CString& pageUrl) {
    // Only the first "=" counts: "p?a=1&b=2" gives "1&b=2".
    const int equals = pageUrl.Find(L'=');
    return equals < 0 ? pageUrl : pageUrl.Mid(equals + 1);
}

bool IsShowableAdPage(const CString& pageUrl) {
    return IsWebUrl(pageUrl);
}

SIZE AdWindowSize(const CString& sizeText, int screenWidth, int screenHeight) {
    SIZE size = {kAdDefaultWidth, kAdDefaultHeight};
    if (!sizeText.IsEmpty()) {
        const int comma = sizeText.Find(L',');
        if (comma < 0) {
            size = {0, LeadingNumber(sizeText)};
        } else {
            size = {LeadingNumber(sizeText.Left(comma)), LeadingNumber(sizeText.Mid(comma + 1))};
        }
    }
    // The upper limit is applied first and zero last, so zero wins even if the screen is smaller
    // than the gap. On 1920 x 1080, "5000,-20" becomes 1919 x 0.
    size.cx = std::max(0L, std::min<LONG>(size.cx, screenWidth - 1));
    size.cy = std::max(0L, std::min<LONG>(size.cy, screenHeight - kAdBottomGap));
    return size;
}

POINT AdWindowPosition(SIZE size, int screenWidth, int screenHeight) {
    // For 350 x 250 on 1920 x 1080 this gives (1569, 792).
    return POINT{screenWidth - size.cx - 1, screenHeight - size.cy - kAdBottomGap};
}

RECT AdCloseRect(int windowWidth, int imageWidth, int imageHeight) {
    // Half the picture is one frame. A 40 x 18 picture in a window 350 wide gives left 327, right
    // 347, top 1, bottom 19.
    const int frameWidth = std::max(0, imageWidth) / 2;
    RECT rect;
    rect.top = 1;
    rect.left = windowWidth - frameWidth - 3;
    rect.right = rect.left + frameWidth;
    rect.bottom = 1 + std::max(0, imageHeight);
    return rect;
}

AdLinkRoute RouteAdLink(const CString& url) {
    AdLinkRoute route;
    const int slash = url.ReverseFind(L'/');
    const CString segment = slash < 0 ? url : url.Mid(slash + 1);
    const int comma = segment.Find(L',');
    // Tested before the web address check, so a link ending in "/12,3" opens game 12 on server 3
    // instead of the browser. A segment starting with a comma has no game id and falls through.
    if (comma >= 1) {
        route.action = AdLinkAction::kOpenGame;
        route.gameId = segment.Left(comma);
        route.serverId = segment.Mid(comma + 1);
        return route;
    }
    route.action = IsWebUrl(url) ? AdLinkAction::kShellOpen : AdLinkAction::kDrop;
    return route;
}
