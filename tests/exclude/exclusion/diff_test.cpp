// A new command list against the base: the change list and the merged base.
#include "exclusion_fixture.h"

namespace exc_test {
namespace {

using DiffTest = ExclusionTest;

// One input set is fed to both the diff and the merge. The field change is the expected diff
// output and merged is the expected merge output. Each list ends with an explicit extra NUL, so
// the text the functions receive ends in a double NUL, like a command list answer.
struct DiffCase {
  const char* what;
  std::string base;
  std::string list;
  const char* issued;
  std::string change;
  std::string merged;
};

// The merge path alone takes the handle. Output is copied by the buffer's length, not up to the
// first NUL, so stray NULs in the output would show up as a mismatch.
std::string RunCase(bool merge, ExclusionHandle* handle, const DiffCase& c) {
  TextBuffer buffer;
  EXPECT_EQ(0, TextBufferInit(&buffer));
  if (merge) {
    EXPECT_EQ(0, ExcMergeChange(&buffer, handle, c.base.c_str(), c.list.c_str(), c.issued));
  } else {
    EXPECT_EQ(0, ExcDiffCommandLists(&buffer, c.base.c_str(), c.list.c_str(), c.issued));
  }
  std::string text(buffer.data, static_cast<size_t>(buffer.length));
  TextBufferFree(&buffer);
  return text;
}

TEST_F(DiffTest, ChangeListAndMergedBase) {
  const std::string tray1 = Line("TRAY", "TRAY1");
  const std::string tray2 = Line("TRAY", "TRAY2");
  const std::string duplexOn = Line("DUPLEX", "ON");
  const std::string duplexOff = Line("DUPLEX", "OFF");
  const std::string copies1 = Line("COPIES", "1");
  const std::string copies5 = Line("COPIES", "5");
  const std::string trayPaper = Line("TRAYPAPER1", "A4");
  const std::string issuedDuplex = duplexOn + copies5;
  // In "did not hold", DUPLEX ON was issued but the list still says OFF, so OFF is reported even
  // though it equals the base. In "later issued line", COPIES 5 was issued, so the list's COPIES 1
  // counts as a change. In the malformed case, only TRAY is read from the base, so DUPLEX is
  // neither reported nor merged.
  const DiffCase cases[] = {
      {"nothing changed", tray1 + duplexOff, tray1 + duplexOff + '\0', nullptr, "", tray1 + duplexOff},
      {"a follow-on change", tray1 + duplexOff, tray2 + duplexOff + '\0', nullptr, tray2, tray2 + duplexOff},
      {"the issued value held", tray1 + duplexOff, tray1 + duplexOn + '\0', duplexOn.c_str(), "", tray1 + duplexOn},
      {"the issued value did not hold", tray1 + duplexOff, tray1 + duplexOff + '\0', duplexOn.c_str(), duplexOff,
       tray1 + duplexOff},
      {"a later issued line counts as issued", copies1 + duplexOff, copies1 + duplexOn + '\0', issuedDuplex.c_str(),
       copies1, copies1 + duplexOn},
      {"names the base lacks are not reported", tray1, tray2 + duplexOn + '\0', nullptr, tray2, tray2},
      {"base order is kept, printer values dropped", duplexOff + trayPaper + tray1, tray2 + duplexOff + '\0',
       nullptr, tray2, duplexOff + tray2},
      {"a command absent from the new list keeps the issued or base value", copies1 + tray1, tray1 + '\0',
       copies5.c_str(), "", copies5 + tray1},
      {"a malformed base line ends the scan", tray1 + "junk\r\n" + duplexOff, tray2 + duplexOn + '\0', nullptr,
       tray2, tray2},
  };
  for (const DiffCase& c : cases) {
    // Labels any failure with the case's description.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunCase(false, handle_, c), c.change);
    EXPECT_EQ(RunCase(true, handle_, c), c.merged);
  }
  // No base: nothing.
  TextBuffer buffer;
  ASSERT_EQ(0, TextBufferInit(&buffer));
  // With a null base, both calls succeed and write nothing, so the buffer they share stays at
  // length 0.
  EXPECT_EQ(0, ExcDiffCommandLists(&buffer, nullptr, tray1.c_str(), nullptr));
  EXPECT_EQ(0, ExcMergeChange(&buffer, handle_, nullptr, tray1.c_str(), nullptr));
  EXPECT_EQ(buffer.length, 0);
  TextBufferFree(&buffer);
}

}  // namespace
}  // namespace exc_test
