// Geometry of a web tab's own painting.

#include <gtest/gtest.h>

#include "portal/web/WebTabLayout.h"

TEST(WebTabLayout, OfflinePictureStandsUpAndLeftOfTheMiddleAtItsSize) {
    const struct {
        int width, height;
        RECT area;
        RECT expected;
    } cases[] = {
        {120, 80, {0, 0, 800, 600}, {260, 200, 380, 280}},
        // Integer halves of the area's size; the area's own offset is not added.
        {0, 0, {10, 20, 811, 621}, {260, 200, 260, 200}},
        // An area smaller than the offset puts the picture above and left of it.
        {10, 10, {0, 0, 100, 100}, {-90, -50, -80, -40}},
    };
    for (const auto& c : cases) {
        const RECT r =
            GetOfflineImageRect(c.width, c.height, c.area.left, c.area.top, c.area.right, c.area.bottom);
        EXPECT_TRUE(::EqualRect(&r, &c.expected))
            << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
    }
}
