// Windows paths on the machine root's virtual file system. Internal to the
// stand-in: every area that touches files maps its paths through here.
#pragma once

#include <string>

#include "zwin/types.h"

namespace zwin_internal {

// Maps a Windows path ("C:\\Windows\\System32\\x.dll", "c:/a//b", a path
// relative to the current folder, "\\\\server\\share\\x") to a host path under
// the machine root. Each existing element is matched without case, so the
// answer names the element as it is stored; elements that do not exist yet
// keep the spelling asked for. Fails (false, *error set to a Windows code such
// as ERROR_PATH_NOT_FOUND or ERROR_INVALID_NAME) for a path that cannot name
// anything; a missing last element is not a failure.
bool MapPath(const WCHAR* windowsPath, std::string* hostPath, DWORD* error);

// The Windows form of a host path under the machine root (for answers such
// as GetModuleFileNameW); empty when the host path lies outside the root.
std::u16string WindowsPathOf(const std::string& hostPath);

}  // namespace zwin_internal
