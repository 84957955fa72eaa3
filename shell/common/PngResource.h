#pragma once
// PNG pictures embedded in a program's resources (resource type "PNG"), as
// GDI+ images. The updater and the alarm clock draw their faces from these.
// GDI+ must be started before the call and the image freed before it is shut
// down.

#include <windows.h>

#include <memory>

#include "shell/common/DrawUtils.h"

// Loads the PNG resource `resourceId` of `module` (the running program when
// null) into `image`. False, with `image` empty, when the resource is missing
// or is not a picture GDI+ can read.
bool LoadPngResource(UINT resourceId, std::unique_ptr<Gdiplus::Image>& image, HMODULE module = nullptr);
