#pragma once
// A decoder for the one kind of PNG the skins are made of: 8 bits per
// channel, red, green, blue and alpha, not interlaced. GDI+ reads such a
// file through its codec machinery (a codec object per picture, the file
// held open while the picture lives), which costs milliseconds per picture
// at every start; this reads the bytes in one pass. Any other PNG, or one
// whose chunks ask for a colour correction (gAMA, cHRM, iCCP, sBIT), is left
// to GDI+, so a picture never looks different for having been read here.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngPixels {
    int width = 0;
    int height = 0;
    // Rows top-down, 4 bytes a pixel in GDI+'s 32bppARGB order (blue, green,
    // red, alpha), alpha not premultiplied.
    std::vector<uint8_t> bgra;
};

// True with the pixels for a complete, valid PNG of the plain kind above;
// false for anything else (other kinds, damaged or cut-off files).
bool DecodePlainPng(const uint8_t* bytes, size_t size, PngPixels& pixels);
