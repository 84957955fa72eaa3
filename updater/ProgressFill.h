#pragma once
// Geometry of the progress bar: a track of 327 pixels and a fill drawn as a
// 10-pixel left cap, a stretched middle and a 10-pixel right cap, so that the
// fill never leaves the track and a full fill covers it exactly.

constexpr int kProgressTrackWidth = 327;
constexpr int kProgressCapWidth = 10;

struct ProgressFill {
    int width = 0;  // pixels of the track covered
    int left = 0;   // widths of the three pieces, in drawing order
    int middle = 0;
    int right = 0;
    int percent = 0;  // what the text shows
    bool visible = false;
};

// current entries done out of total; values outside 0..total are held to it.
ProgressFill ComputeProgressFill(int current, int total);
