// The language scripts against the "%s" rule: a detail holds exactly one
// "%s" when a message row giving its code names a part other than 0, else
// none. Every language follows it, so every script is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "status_tables.h"

namespace {

using namespace devstat;

// Whether the detail `id` takes the part list.
bool DetailTakesParts(unsigned id) {
  bool family2 = id >= 2500;
  std::span<const TextMapRow> titles = family2 ? kFamily2Titles : kFamily1Titles;
  std::span<const MessageRow> messages = family2 ? kFamily2Messages : kFamily1Messages;
  for (const TextMapRow& title : titles) {
    if (title.stringId + kDetailIdOffset != id) continue;
    for (const MessageRow& row : messages) {
      if (row.message == title.code && row.part != 0) return true;
    }
  }
  return false;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StatusTextRule, EveryScriptFollowsIt) {
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(DEVSTAT_TEXT_DIR)) {
    if (entry.path().extension() == ".rc") scripts.push_back(entry.path());
  }
  scripts.push_back(DEVSTAT_TEST_TEXT_SCRIPT);
  ASSERT_GE(scripts.size(), 2u);
  const std::regex line(R"re(^\s*(\d+)\s+"(.*)"\s*$)re");
  size_t english = 0;
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.string());
    std::ifstream in(script);
    ASSERT_TRUE(in);
    std::string text;
    while (std::getline(in, text)) {
      std::smatch m;
      if (!std::regex_match(text, m, line)) continue;
      unsigned id = static_cast<unsigned>(std::stoul(m[1]));
      if (!((id >= 2000 && id <= 2141) || (id >= 2500 && id <= 2538))) continue;
      EXPECT_EQ(Count(m[2], "%s"), DetailTakesParts(id) ? 1u : 0u) << id;
      EXPECT_EQ(Count(m[2], "%"), Count(m[2], "%s")) << id;  // no other conversion
      if (script.filename() == "strings_en.rc" && DetailTakesParts(id)) ++english;
    }
  }
  EXPECT_EQ(english, 102u);  // the details of the English script that take the list
}

}  // namespace
