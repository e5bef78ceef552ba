// BCryptGenRandom: random bytes from the host's random source, so names a
// caller makes with them cannot be foreseen by another process.
#include <errno.h>
#include <sys/random.h>

#include "zwin/security.h"

ZWINAPI NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer, ULONG dwFlags) {
  if (hAlgorithm || !(dwFlags & BCRYPT_USE_SYSTEM_PREFERRED_RNG)) return STATUS_INVALID_HANDLE;
  if ((dwFlags & ~(BCRYPT_USE_SYSTEM_PREFERRED_RNG | BCRYPT_RNG_USE_ENTROPY_IN_BUFFER)) || (!pbBuffer && cbBuffer))
    return STATUS_INVALID_PARAMETER;
  // Large requests come back in parts; a signal may cut one short.
  for (ULONG done = 0; done < cbBuffer;) {
    const ssize_t got = ::getrandom(pbBuffer + done, cbBuffer - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return STATUS_UNSUCCESSFUL;
    }
    done += static_cast<ULONG>(got);
  }
  return STATUS_SUCCESS;
}
