#pragma once
// Skin images: loading from files and resources, and the drawing forms the
// skinned windows use (part of an image, a sprite row, a sprite frame).
// A picture that could not be loaded is held as null and every drawing
// function draws nothing for it, so a missing skin file never stops a window.

#include <memory>

#include "framework/skin/GdiPlus.h"

using ImagePtr = std::unique_ptr<Gdiplus::Image>;

// The picture in a PNG, JPEG, BMP or GIF file; null when it cannot be read.
ImagePtr LoadImageFile(const wchar_t* path);
// The PNG resource `resourceId` (resource type "PNG") of `module`, the running
// program when null, into `image`. False, with `image` empty, when there is
// no such resource or GDI+ cannot read it.
bool LoadPngResource(UINT resourceId, ImagePtr& image, HMODULE module = nullptr);
// The class of GDI+'s encoder for a MIME type ("image/png", "image/jpeg",
// ...; any case) into `clsid`; false when GDI+ has none.
bool FindImageEncoder(const wchar_t* mimeType, CLSID& clsid);

// (left, top, right - left, bottom - top) as floats.
Gdiplus::RectF RectToRectF(int left, int top, int right, int bottom);
// (x, y, width, height) as floats: a text box in pixel figures.
Gdiplus::RectF BoxF(int x, int y, int width, int height);
// (x, y) as floats: where a text starts.
Gdiplus::PointF PointAt(int x, int y);

// Size of a loaded picture; 0 for none.
int ImageWidth(Gdiplus::Image* image);
int ImageHeight(Gdiplus::Image* image);

// True for the rectangle (-1, -1, -1, -1) of a hidden painted button and
// for any other empty rectangle: such a button is neither drawn nor hit.
bool IsHiddenRect(const RECT& rect);
// The hidden rectangle.
RECT HiddenRect();

// Draws the source part (srcX, srcY, srcWidth, srcHeight) of the picture into
// the destination (x, y, width, height), stretched when the sizes differ.
void DrawImagePart(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int width, int height,
                   int srcX, int srcY, int srcWidth, int srcHeight);
// The whole picture scaled into (x, y, width, height).
void DrawImageScaled(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int x, int y, int width, int height);
// Row `row` of a picture whose states stand one below the other, each
// rowHeight high and as wide as the picture, into the rectangle.
void DrawSpriteRow(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int row, int rowHeight,
                   const RECT& dest);
// Frame `frame` of a picture whose states stand side by side, each
// frameWidth wide and as high as the picture, into the rectangle.
void DrawSpriteFrame(Gdiplus::Graphics& graphics, Gdiplus::Image* image, int frame, int frameWidth,
                     const RECT& dest);
