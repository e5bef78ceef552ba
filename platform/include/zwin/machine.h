// The machine root: the host folder that holds all state of the simulated
// Windows machine (drive C:, registry, spooler, machine profile).
#pragma once

#include <string>

#include "zwin/api.h"

namespace zwin {

// Absolute host path of the machine root, without a trailing '/'. Taken from
// $ZELM_MACHINE_ROOT, else $XDG_STATE_HOME/zelm/machine, else
// ~/.local/state/zelm/machine, unless SetMachineRoot chose another.
ZWIN_CXX std::string MachineRoot();

// Switches this process to another machine root (tests). The folder is created.
ZWIN_CXX void SetMachineRoot(const std::string& hostPath);

}  // namespace zwin
