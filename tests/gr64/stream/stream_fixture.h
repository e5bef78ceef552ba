// A device with a pool and a page stream bound to a capturing write
// function, for the stream and encoder tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdev.h"
#include "zelmjob_decode.h"
#include "zwin/kernel.h"

namespace gr_test {

// What the output library received.
struct Capture {
  std::vector<BYTE> bytes;
  std::vector<DWORD> pieces;  // length of every call
  bool fail = false;          // answer FALSE
  DWORD shortBy = 0;          // report this many bytes fewer than offered
};

inline BOOL CaptureWrite(HANDLE handle, LPVOID bytes, DWORD count, LPDWORD written) {
  auto* capture = static_cast<Capture*>(handle);
  capture->pieces.push_back(count);
  if (capture->fail) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  capture->bytes.insert(capture->bytes.end(), p, p + count);
  *written = count - (capture->shortBy < count ? capture->shortBy : count);
  return TRUE;
}

// "10 00 01 00" -> bytes; spaces are ignored.
inline std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> out;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::string ToHex(const BYTE* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; i++) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}
inline std::string ToHex(const std::vector<BYTE>& v) { return ToHex(v.data(), v.size()); }

// The 0xF5 block heads of a written stream: their payload lengths in order.
inline std::vector<DWORD> BlockLengths(const std::vector<BYTE>& job) {
  std::vector<DWORD> lengths;
  size_t p = 0;
  while (p + 8 <= job.size()) {
    DWORD length = job[p + 4] | (job[p + 5] << 8) | (job[p + 6] << 16) | (job[p + 7] << 24);
    lengths.push_back(length);
    p += 8 + length;
  }
  return lengths;
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = GrPoolCreate();
    ASSERT_NE(pool_, nullptr);
    device_ = static_cast<GrPdev*>(GrPoolAlloc(pool_, sizeof(GrPdev)));
    ASSERT_NE(device_, nullptr);
    device_->signature = GR_PDEV_SIGNATURE;
    device_->signatureEnd = GR_PDEV_SIGNATURE;
    device_->pool = pool_;
    device_->machineTypeColor = 1;
    device_->color = 2;
    device_->pageNumber = 1;
    device_->stream.device = device_;
    GrStreamReset(stream());
    BindOutput();
  }

  void TearDown() override {
    zwin::test::StopFailingAllocations();
    GrPoolDestroy(pool_);
  }

  void BindOutput() {
    stream()->outputModule = reinterpret_cast<HMODULE>(&capture_);
    stream()->outputHandle = &capture_;
    stream()->writeFunction = CaptureWrite;
  }

  GrStream* stream() { return &device_->stream; }

  // Flushes and returns what reached the output since the last call.
  std::vector<BYTE> Flush() {
    EXPECT_EQ(GrFlushStream(stream()), 1);
    return TakeOutput();
  }

  std::vector<BYTE> TakeOutput() {
    std::vector<BYTE> out;
    out.swap(capture_.bytes);
    capture_.pieces.clear();
    return out;
  }

  // Decodes a job and expects it to be well formed.
  static std::string Decode(const std::vector<BYTE>& job, unsigned options = 0) {
    std::string text;
    ZjResult result;
    ZjDecode(job.data(), job.size(), options, &text, &result);
    EXPECT_EQ(result.ok, 1) << result.error << " at " << result.errorOffset << "\n" << text;
    return text;
  }

  GrPool* pool_ = nullptr;
  GrPdev* device_ = nullptr;
  Capture capture_;
};

}  // namespace gr_test
