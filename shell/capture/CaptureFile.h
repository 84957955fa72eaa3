#pragma once
// The capture's files and prompt: the system's save dialog as the capture
// tool offers it, and writing a bitmap as BMP (our own writer) or as PNG or
// JPEG (GDI+'s encoders). A file is written beside its target and only then
// put in its place, so a failed save leaves no half file and never
// destroys the file it was to replace.

#include <windows.h>

#include <string>

#include "framework/CString.h"
#include "shell/capture/CaptureLogic.h"

// The save dialog's filter, in the order of CaptureFileType.
extern const wchar_t kCaptureSaveFilter[];

// Runs the system's save-as dialog over `owner` with the proposed name, the
// filter above, "bmp" as the default extension and overwrite confirmation.
CaptureSaveChoice ShowCaptureSaveDialog(HWND owner, const CString& proposedName);

// The bitmap's pixels as a BMP file of bitsPerPixel (1, 4, 8, 24 or 32;
// a colour table for 8 and less), read through the screen's default palette.
// Empty when the bitmap cannot be read.
std::string EncodeBmp(HBITMAP bitmap, int bitsPerPixel);
// The bitmap through GDI+'s encoder for the MIME type ("image/png",
// "image/jpeg"); empty when GDI+ has no such encoder or it failed.
std::string EncodeWithGdiPlus(HBITMAP bitmap, const wchar_t* mimeType);
// The file's bytes in the target's format; BMP at the display's depth.
std::string EncodeCapture(HBITMAP bitmap, CaptureFileType type);

// Writes the bytes beside `path` and then moves them over it. False, with
// any existing file of that name untouched, when either step failed.
bool ReplaceFileWith(const CString& path, const std::string& bytes);
