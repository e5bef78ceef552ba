// Pictures of windows as a person would see them.
#pragma once

#include <string>

#include "zwin/window.h"

namespace zwin::test {

// Repaints window's top-level window and its tree and writes its surface as
// <name>.png (see SaveSurfacePicture); answers the path, or a note why not.
std::string SaveWindowPng(HWND window, const std::string& name);

}  // namespace zwin::test
