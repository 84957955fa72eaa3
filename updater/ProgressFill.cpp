/*
 * Turns a count of finished entries into the pixel widths of the bar's three pieces.
 */
#include "updater/ProgressFill.h"

#include <algorithm>

ProgressFill ComputeProgressFill(int current, int total) {
    ProgressFill fill;
    // Also keeps a zero total out of the divisions below.
    if (total <= 0 || current <= 0) return fill;
    current = std::min(current, total);
    // 64-bit products: an archive of millions of entries must not overflow.
    fill.width = static_cast<int>(static_cast<long long>(current) * kProgressTrackWidth / total);
    fill.percent = static_cast<int>(static_cast<long long>(current) * 100 / total);
    // The pieces add up to width: 100 of 200 gives 163 = 10 + 153 + 0, and a full bar 327 = 10 +
    // 307 + 10.
    fill.left = std::min(fill.width, kProgressCapWidth);
    fill.middle = std::clamp(fill.width - kProgressCapWidth, 0, kProgressTrackWidth - 2 * kProgressCapWidth);
    fill.right = std::max(fill.width - (kProgressTrackWidth - kProgressCapWidth), 0);
    fill.visible = true;
    return fill;
}
