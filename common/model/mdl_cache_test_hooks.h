// Hooks for tests of the image cache.
#pragma once

namespace zelm::test {

// Number of images in the process's image cache.
int MdlCacheEntryCount();

}  // namespace zelm::test
