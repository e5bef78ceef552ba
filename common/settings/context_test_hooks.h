// Hooks for tests of the settings context and the process services.
#pragma once

#include "model/model_db.h"

namespace zelm::test {

// Back to the state of a freshly loaded library: destroys every parked
// context, frees the cached model images, deletes the cache locks and closes
// the global mutex handle,
// forgets the cached OS and terminal-server answers, clears g_initialising
// and the destroy observer.
void ResetProcessState();

// Called with each context at the start of its destruction (null: none).
void SetContextDestroyObserver(void (*observer)(SettingsContext*));

// From the calling thread: 1 when the cache lock of the kind could be
// entered (it is then left again), 0 when another thread holds it.
int TryProcessLock(int kind);

}  // namespace zelm::test
