// BCryptGenRandom: the system-preferred generator fills whole buffers with
// bytes no other call repeats; anything else it refuses as Windows does.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <array>
#include <bitset>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/security.h"

namespace {

TEST(Random, FillsWholeBuffersThatDifferFromCallToCall) {
  std::array<UCHAR, 16> first{}, second{};
  ASSERT_EQ(BCryptGenRandom(nullptr, first.data(), 16, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
  ASSERT_EQ(BCryptGenRandom(nullptr, second.data(), 16, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
  EXPECT_NE(first, second);
  // A large buffer is filled to its end: its last 64 bytes are not the zeros
  // it started with, and its bytes take most of the 256 values.
  std::vector<UCHAR> large(1 << 20, 0);
  ASSERT_EQ(BCryptGenRandom(nullptr, large.data(), static_cast<ULONG>(large.size()),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG | BCRYPT_RNG_USE_ENTROPY_IN_BUFFER),
            STATUS_SUCCESS);
  int zeros = 0;
  for (size_t i = large.size() - 64; i < large.size(); ++i) zeros += large[i] == 0;
  EXPECT_LT(zeros, 8);
  std::bitset<256> seen;
  for (UCHAR b : large) seen.set(b);
  EXPECT_EQ(seen.count(), 256u);
  EXPECT_TRUE(BCRYPT_SUCCESS(BCryptGenRandom(nullptr, nullptr, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG)));
}

// A host whose kernel lacks the random call, or whose sandbox refuses it,
// still gives whole buffers of bytes that differ from call to call.
TEST(Random, FillsBuffersWhereTheHostRefusesItsRandomCall) {
  for (int err : {ENOSYS, EPERM}) {
    SCOPED_TRACE(err);
    const int code = zwin_test::ExitCodeWithCallRefused(SYS_getrandom, err, [] {
      std::array<UCHAR, 64> first{}, second{};
      if (BCryptGenRandom(nullptr, first.data(), 64, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != STATUS_SUCCESS) return 1;
      if (BCryptGenRandom(nullptr, second.data(), 64, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != STATUS_SUCCESS) return 2;
      int zeros = 0;
      for (UCHAR b : first) zeros += b == 0;
      return first == second ? 3 : zeros > 8 ? 4 : 0;
    });
    EXPECT_EQ(code, 0);
  }
}

TEST(Random, RefusesWhatItDoesNotKnow) {
  UCHAR buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int provider = 0;
  const struct {
    const char* what;
    BCRYPT_ALG_HANDLE algorithm;
    PUCHAR bytes;
    ULONG count;
    ULONG flags;
    NTSTATUS answer;
  } cases[] = {
      {"no flag", nullptr, buffer, 8, 0, STATUS_INVALID_HANDLE},
      {"an algorithm handle", &provider, buffer, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_INVALID_HANDLE},
      {"a null buffer with a length", nullptr, nullptr, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_INVALID_PARAMETER},
      {"an unknown flag", nullptr, buffer, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG | 0x10u, STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BCryptGenRandom(c.algorithm, c.bytes, c.count, c.flags), c.answer);
    EXPECT_FALSE(BCRYPT_SUCCESS(c.answer));
  }
  // A refused call leaves the buffer alone.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], i + 1);
}

}  // namespace
