/*
 * Gives the calling thread's and process's ids as the host kernel numbers them, and the fixed
 * pseudo-handles -1 and -2 for the current process and thread.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include "internal/threads.h"
#include "zwin/kernel.h"

namespace zwin_internal {

DWORD CurrentThreadId() {
  // Asked of the kernel once per thread; later calls reuse the stored id.
  thread_local DWORD t_id = static_cast<DWORD>(syscall(SYS_gettid));
  return t_id;
}

}  // namespace zwin_internal

ZWINAPI DWORD GetCurrentThreadId(void) { return zwin_internal::CurrentThreadId(); }

ZWINAPI DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

ZWINAPI HANDLE GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

ZWINAPI HANDLE GetCurrentThread(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
