// A text block whose source reads another state between its count and its
// fill: the block is taken again, or fails under an error of its own.
#include <cstring>
#include <string>

#include "../stream/stream_fixture.h"
#include "doc/doc.h"
#include "zwin/errors.h"

namespace gr_test {
namespace {

// Each call gives the next text of the table (a printer-data value replaced
// between the calls); the last one repeats.
struct Changing {
  const char* texts[4];
  int count;
  int calls;
};
Changing g_source;

int ChangingSource(SettingsContext*, DWORD length, BYTE* buffer, DWORD* outLength) {
  int index = g_source.calls < g_source.count ? g_source.calls : g_source.count - 1;
  ++g_source.calls;
  const char* text = g_source.texts[index];
  DWORD n = static_cast<DWORD>(strlen(text));
  *outLength = n;
  if (buffer == nullptr) return n != 0 ? 1 : 0;
  if (n > length) return -1;
  memcpy(buffer, text, n);
  return 0;
}

using TextBlockTest = StreamTest;

TEST_F(TextBlockTest, CountAndFillMeetOneState) {
  struct Case {
    Changing source;
    int written;
    const char* payload;
  };
  const Case cases[] = {
      {{{"LOGFILE zelmgr.log", "LOGFILE zelmgr.log"}, 2, 0}, 1, "LOGFILE zelmgr.log"},
      // shorter, then longer at the fill: both taken again
      {{{"LOGFILE zelmgr.log", "LOGFILE", "LOGFILE zelmgr.log"}, 3, 0}, 1, "LOGFILE zelmgr.log"},
      {{{"LOGFILE", "LOGFILE zelmgr.log", "LOGFILE"}, 3, 0}, 1, "LOGFILE"},
  };
  for (const Case& c : cases) {
    g_source = c.source;
    EXPECT_EQ(GrWriteTextBlock(stream(), nullptr, 0xF5, ChangingSource), c.written);
    std::vector<BYTE> out = TakeOutput();
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(std::string(out.begin() + 8, out.end()), c.payload);
    EXPECT_EQ(BlockLengths(out), std::vector<DWORD>{static_cast<DWORD>(strlen(c.payload))});
  }
}

TEST_F(TextBlockTest, SourceThatNeverSettlesWritesNothingAndSaysWhy) {
  // Every count is followed by a fill of another length.
  static int calls;
  calls = 0;
  auto flipping = [](SettingsContext*, DWORD length, BYTE* buffer, DWORD* outLength) -> int {
    DWORD n = (calls++ % 2) != 0 ? 4 : 9;
    *outLength = n;
    if (buffer == nullptr) return 1;
    if (n > length) return -1;
    memset(buffer, 'x', n);
    return 0;
  };
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GrWriteTextBlock(stream(), nullptr, 0xF5, flipping), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(TakeOutput().empty());
}

}  // namespace
}  // namespace gr_test
