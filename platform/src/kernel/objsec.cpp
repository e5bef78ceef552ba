/*
 * Holds one process-wide pointer to the security hooks; the release store and acquire load make
 * anything written to the table before it is set visible to readers.
 */
#include <atomic>

#include "internal/objsec.h"

namespace zwin_internal {
namespace {
std::atomic<const KernelObjectSecurity*> g_hooks{nullptr};
}

void SetKernelObjectSecurity(const KernelObjectSecurity* hooks) { g_hooks.store(hooks, std::memory_order_release); }

const KernelObjectSecurity* GetKernelObjectSecurity() { return g_hooks.load(std::memory_order_acquire); }

}  // namespace zwin_internal
