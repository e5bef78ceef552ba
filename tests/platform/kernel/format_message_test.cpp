// FormatMessageW's system texts: the errors the stand-in sets read as the
// system's own, so a caller's message says what went wrong.
#include <gtest/gtest.h>

#include <string>

#include "zwin/errors.h"
#include "zwin/kernel.h"

namespace {

std::u16string SystemText(DWORD code) {
  WCHAR text[256] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 256, nullptr);
  return std::u16string(text, n);
}

TEST(FormatMessage, FileErrorsHaveTheSystemsText) {
  struct Case {
    DWORD code;
    const char16_t* text;
  };
  const Case cases[] = {
      {ERROR_SHARING_VIOLATION,
       u"The process cannot access the file because it is being used by another process.\r\n"},
      {ERROR_LOCK_VIOLATION,
       u"The process cannot access the file because another process has locked a portion of the file.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SystemText(c.code), c.text);
  }
}

}  // namespace
