// BCryptGenRandom: random bytes from the host's random source, so names a
// caller makes with them cannot be foreseen by another process.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "zwin/security.h"

namespace {

// The kernel's pool read as a device, for hosts whose kernel lacks the call
// or whose sandbox refuses it.
bool FromDevice(PUCHAR buffer, ULONG count) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ULONG done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<ULONG>(got);
  }
  ::close(fd);
  return done == count;
}

}  // namespace

ZWINAPI NTSTATUS BCryptGenRandom(BCRYPT_ALG_HANDLE hAlgorithm, PUCHAR pbBuffer, ULONG cbBuffer, ULONG dwFlags) {
  if (hAlgorithm || !(dwFlags & BCRYPT_USE_SYSTEM_PREFERRED_RNG)) return STATUS_INVALID_HANDLE;
  if ((dwFlags & ~(BCRYPT_USE_SYSTEM_PREFERRED_RNG | BCRYPT_RNG_USE_ENTROPY_IN_BUFFER)) || (!pbBuffer && cbBuffer))
    return STATUS_INVALID_PARAMETER;
  // Large requests come back in parts; a signal may cut one short.
  for (ULONG done = 0; done < cbBuffer;) {
    const ssize_t got = ::getrandom(pbBuffer + done, cbBuffer - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSYS || errno == EPERM)
        return FromDevice(pbBuffer + done, cbBuffer - done) ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
      return STATUS_UNSUCCESSFUL;
    }
    done += static_cast<ULONG>(got);
  }
  return STATUS_SUCCESS;
}
