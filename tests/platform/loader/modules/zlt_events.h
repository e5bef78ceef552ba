// What a test module tells the test about its entry point. The test puts
// the address of a ZltEvents in the host environment variable ZLT_EVENTS.
#pragma once

struct ZltEvents {
  int attach;
  int detach;
  void* lastInstance;
  void* lastReserved;
  int failAttach;  // set: DllMain answers FALSE at attach
};
