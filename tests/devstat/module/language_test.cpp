// Every language of the module. Its string blocks are read with the resource
// calls and checked against the id set and the text rules; then every status
// is asked for through the exports in that language. The languages covered
// are those the scripts of devstat/text declare, so a new script needs no new
// test; the module must hold exactly those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "answer_tables.h"
#include "byte_buffer.h"
#include "devstat.h"
#include "english_texts.h"
#include "module_fixture.h"
#include "status_records.h"
#include "status_select.h"
#include "status_tables.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/resource.h"

using namespace devstat_module_test;
using namespace devstat_test;
using namespace devstat;

namespace {

constexpr DWORD kFamily1 = DEVSTAT_KIND_ENGINE;
constexpr DWORD kFamily2 = DEVSTAT_KIND_SECOND_FAMILY | DEVSTAT_KIND_ENGINE;
constexpr DWORD kNotFound = DEVSTAT_ERROR_NOT_FOUND;

// The eleven languages: resource language, VokSetLocale code, ANSI code page.
struct Language {
  WORD id;
  const char* locale;
  UINT codePage;
};
constexpr Language kLanguages[] = {
    {0x0411, "JP", 932},  {0x0409, "EN", 1252}, {0x0407, "DE", 1252}, {0x040C, "FR", 1252},
    {0x0410, "IT", 1252}, {0x040A, "ES", 1252}, {0x0413, "NL", 1252}, {0x041D, "SV", 1252},
    {0x0406, "DA", 1252}, {0x0414, "NO", 1252}, {0x040B, "FI", 1252},
};
constexpr WORD kJapanese = 0x0411;
constexpr WORD kEnglish = 0x0409;

// The languages the scripts of devstat/text declare.
std::set<WORD> DeclaredLanguages() {
  std::set<WORD> found;
  const std::regex line(R"re(^\s*language\s+0x([0-9A-Fa-f]+)\s*$)re");
  for (const auto& entry : std::filesystem::directory_iterator(DEVSTAT_TEXT_DIR)) {
    if (entry.path().extension() != ".rc") continue;
    std::ifstream in(entry.path());
    std::string text;
    while (std::getline(in, text)) {
      std::smatch m;
      if (std::regex_match(text, m, line)) found.insert(static_cast<WORD>(std::stoul(m[1], nullptr, 16)));
    }
  }
  return found;
}

// The ids every language holds: English's, Japanese adding 1500 and lacking
// the family-2 details. French keeps its names at 5010-5012 like the others.
std::set<unsigned> ExpectedIds(WORD language) {
  std::set<unsigned> ids;
  auto add = [&](unsigned from, unsigned to) {
    for (unsigned id = from; id <= to; ++id) ids.insert(id);
  };
  add(1000, 1141);
  add(1501, 1538);
  add(2000, 2141);
  if (language == kJapanese) {
    ids.insert(1500);
  } else {
    add(2501, 2538);
  }
  add(3000, 3015);
  ids.insert(3500);
  add(4000, 4005);
  add(5000, 5012);
  return ids;
}

// Whether the detail `id` takes the part list (the "%s" rule).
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

// The non-empty entries of every string block of one language.
using Strings = std::map<unsigned, std::u16string>;
Strings ReadStrings(HMODULE module, WORD language) {
  Strings strings;
  for (unsigned block = 1; block <= 0x1000; ++block) {
    HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCE(block), language);
    if (!found) continue;
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    DWORD size = SizeofResource(module, found);
    if (!data) {
      ADD_FAILURE() << "block " << block << " not loadable";
      continue;
    }
    DWORD offset = 0;
    for (unsigned entry = 0; entry < 16; ++entry) {
      WORD length = 0;
      if (offset + 2 > size) {
        ADD_FAILURE() << "block " << block << " ends inside entry " << entry;
        break;
      }
      std::memcpy(&length, data + offset, 2);
      offset += 2;
      if (size - offset < DWORD{length} * 2) {
        ADD_FAILURE() << "block " << block << " ends inside entry " << entry;
        break;
      }
      std::u16string text(length, u'\0');
      std::memcpy(text.data(), data + offset, DWORD{length} * 2);
      offset += DWORD{length} * 2;
      if (length) strings[(block - 1) * 16 + entry] = text;
    }
  }
  return strings;
}

// `text` in the code page; false when a character has no code there (a
// default character or a best fit that does not read back the same).
bool ToCodePage(UINT codePage, const std::u16string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const auto* wide = reinterpret_cast<LPCWSTR>(text.data());
  int n = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  int bytes = WideCharToMultiByte(codePage, 0, wide, n, nullptr, 0, nullptr, &usedDefault);
  if (bytes <= 0) return false;
  out->resize(static_cast<size_t>(bytes));
  usedDefault = FALSE;
  if (WideCharToMultiByte(codePage, 0, wide, n, out->data(), bytes, nullptr, &usedDefault) != bytes) return false;
  std::u16string back(text.size() + 1, u'\0');
  int chars = MultiByteToWideChar(codePage, 0, out->data(), bytes, reinterpret_cast<LPWSTR>(back.data()),
                                  static_cast<int>(back.size()));
  return !usedDefault && chars == n && back.substr(0, static_cast<size_t>(chars)) == text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A status code that gives `message` in a family: the row's own code, or its
// pattern with digits for the letters that no exactly equal row takes (41000
// gives 1041000, 41001 gives 41000). -254 is the no-response byte.
LONG StatusCodeFor(std::span<const MessageRow> rows, LONG message) {
  for (const MessageRow& row : rows) {
    if (row.message != message) continue;
    std::string pattern = row.pattern;
    if (pattern == "4294967042") return kNoResponseCode;
    for (int n = 0; n < 100; ++n) {
      std::string code = pattern;
      int digits = n;
      for (size_t k = code.size(); k-- > 0;) {
        if (code[k] >= 'a' && code[k] <= 'z') {
          code[k] = static_cast<char>('0' + digits % 10);
          digits /= 10;
        }
      }
      bool taken = code != pattern && std::any_of(rows.begin(), rows.end(), [&](const MessageRow& other) {
                     return code == other.pattern;
                   });
      if (!taken) return std::stol(code);
    }
  }
  ADD_FAILURE() << "no status gives " << message;
  return 0;
}

StatusShape ShapeFor(const std::vector<LONG>& codes, const std::vector<WORD>& options = {}) {
  StatusShape shape{{}, options};
  for (LONG code : codes) {
    if (code == kNoResponseCode) {
      shape.noResponse = true;
    } else {
      shape.codes.push_back(code);
    }
  }
  return shape;
}

struct TextResult {
  BOOL ok;
  DWORD error;
  std::string text;
};

class ModuleLanguages : public DevstatModule {
 protected:
  void SetUp() override {
    DevstatModule::SetUp();
    declared_ = DeclaredLanguages();
  }

  TextResult Get(DWORD kind, const StatusShape& shape, DWORD textKind) {
    StatusCase c = MakeStatus(shape);
    char buffer[1024];
    uint32_t size = sizeof(buffer);
    SetLastError(12345);
    BOOL ok = x.getStatusString(kind, c.tree.get(), DEVSTAT_VERSION_STATUS, textKind, buffer, &size);
    return TextResult{ok, GetLastError(), ok ? std::string(buffer) : std::string()};
  }
  TextResult Name(DWORD nameKind, const void* key, DWORD version) {
    char buffer[300] = {};
    uint32_t size = sizeof(buffer);
    SetLastError(12345);
    BOOL ok = x.getDeviceName(nameKind, key, version, buffer, &size);
    return TextResult{ok, GetLastError(), ok ? std::string(buffer) : std::string()};
  }

  // The language's strings in its code page (every one converts: the rules
  // test checks that).
  std::map<unsigned, std::string> Converted(const Language& language) {
    std::map<unsigned, std::string> out;
    for (const auto& [id, text] : ReadStrings(module_, language.id)) ToCodePage(language.codePage, text, &out[id]);
    return out;
  }

  // The part list the detail of `codes` (selected in this order) should
  // carry: the distinct parts of their message records in part-map order.
  static std::string PartList(std::map<unsigned, std::string>& s, DWORD kind, const StatusShape& shape,
                              const std::vector<LONG>& codes) {
    Record record = StatusRecord(shape);
    RecordArray* messages = NewRecordArray(sizeof(StatusMessageRecord), kStatusGrowth, 0);
    for (LONG code : codes) EXPECT_EQ(MapStatusMessages(kind, record.get(), code, messages), 0u);
    std::set<size_t> rows;
    for (DWORD k = 1; k <= RecordCount(messages); ++k) {
      LONG part = static_cast<StatusMessageRecord*>(RecordAt(messages, k))->part;
      for (size_t row = 0; row < kPartNames.size() && part != 0; ++row) {
        if (kPartNames[row].code == part) rows.insert(row);
      }
    }
    FreeRecordArray(messages);
    std::string list;
    for (size_t row : rows) list += (list.empty() ? "" : s[kPartSeparatorId]) + s[kPartNames[row].stringId];
    return list;
  }

  // The detail of `codes`: the template of the first with its "%s" replaced
  // by the whole part list.
  static std::string ExpectedDetail(std::map<unsigned, std::string>& s, DWORD kind, unsigned detailId,
                                    const StatusShape& shape, const std::vector<LONG>& codes) {
    std::string text = s[detailId];
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, PartList(s, kind, shape, codes));
    return text;
  }

  std::vector<const Language*> Covered() {
    std::vector<const Language*> covered;
    for (const Language& language : kLanguages) {
      if (declared_.count(language.id)) covered.push_back(&language);
    }
    return covered;
  }

  std::set<WORD> declared_;
};

TEST_F(ModuleLanguages, ScriptsAreTheElevenAndAllInTheModule) {
  std::set<WORD> eleven;
  for (const Language& language : kLanguages) eleven.insert(language.id);
  for (WORD id : declared_) EXPECT_TRUE(eleven.count(id)) << std::hex << "a script declares 0x" << id;
  ASSERT_TRUE(declared_.count(kEnglish));
  // A script left out of DEVSTAT_TEXT_SCRIPTS has no texts in the module; a
  // language without a script has none either (no other language's stand in).
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.locale);
    EXPECT_EQ(ReadStrings(module_, language.id).empty(), declared_.count(language.id) == 0);
  }
  std::string missing;
  for (const Language& language : kLanguages) {
    if (!declared_.count(language.id)) missing += std::string(" ") + language.locale;
  }
  EXPECT_TRUE(missing.empty()) << "languages without a script:" << missing;
}

// Every language's ids and the rules every text meets in its code page.
TEST_F(ModuleLanguages, IdSetsAndTextRules) {
  for (const Language* language : Covered()) {
    SCOPED_TRACE(language->locale);
    Strings strings = ReadStrings(module_, language->id);
    std::set<unsigned> ids;
    for (const auto& [id, text] : strings) ids.insert(id);
    std::set<unsigned> expected = ExpectedIds(language->id);
    for (unsigned id : expected) EXPECT_TRUE(ids.count(id)) << "missing " << id;
    for (unsigned id : ids) EXPECT_TRUE(expected.count(id)) << "extra " << id;

    for (const auto& [id, text] : strings) {
      SCOPED_TRACE(id);
      std::string converted;
      ASSERT_TRUE(ToCodePage(language->codePage, text, &converted)) << "a character outside the code page";
      size_t limit = id == kPartSeparatorId ? 16 : id >= 3000 ? 256 : 512;
      EXPECT_LT(converted.size(), limit);
      bool detail = id >= 2000 && id < 3000;
      size_t wanted = detail && DetailTakesParts(id) ? 1 : 0;
      EXPECT_EQ(Count(converted, "%s"), wanted);
      EXPECT_EQ(Count(converted, "%"), wanted);  // no other conversion
      // The part list goes on its own line at the end.
      if (wanted) {
        EXPECT_TRUE(converted.size() >= 3 && converted.ends_with("\n%s")) << converted;
      }
    }
    if (language->id == kJapanese) {
      EXPECT_EQ(strings[1500], strings[1000]);  // its "Operational"
      EXPECT_EQ(strings[kPartSeparatorId], u"\u30FB");
    } else {
      EXPECT_EQ(strings[kPartSeparatorId], u",");
    }
  }
}

// The fixed English titles, names and separator, and the ten fixed details
// byte for byte.
TEST_F(ModuleLanguages, EnglishTexts) {
  Strings strings = ReadStrings(module_, kEnglish);
  for (const EnglishText& row : kEnglishTexts) {
    std::string converted;
    ASSERT_TRUE(ToCodePage(1252, strings[row.id], &converted)) << row.id;
    EXPECT_EQ(converted, row.text) << row.id;
  }
  // Every detail is a real text, not its title (1500 and 2500 stay empty).
  for (auto titles : {kFamily1Titles, kFamily2Titles}) {
    for (const TextMapRow& title : titles) {
      const std::u16string& text = strings[title.stringId];
      if (text.empty()) continue;
      EXPECT_FALSE(strings[title.stringId + kDetailIdOffset].starts_with(text)) << title.stringId + kDetailIdOffset;
    }
  }
}

// Every message code of the title maps, alone, in every language.
TEST_F(ModuleLanguages, EveryMessageThroughTheExports) {
  for (const Language* language : Covered()) {
    SCOPED_TRACE(language->locale);
    ASSERT_TRUE(x.setLocale(language->locale));
    std::map<unsigned, std::string> s = Converted(*language);
    for (DWORD kind : {kFamily1, kFamily2}) {
      bool family2 = kind == kFamily2;
      std::span<const MessageRow> rows = family2 ? kFamily2Messages : kFamily1Messages;
      for (const TextMapRow& map : family2 ? kFamily2Titles : kFamily1Titles) {
        LONG code = StatusCodeFor(rows, map.code);
        SCOPED_TRACE(testing::Message() << "family " << (family2 ? 2 : 1) << ", message " << map.code << " as "
                                        << code);
        StatusShape shape = ShapeFor({code});
        TextResult title = Get(kind, shape, DEVSTAT_TEXT_TITLE);
        ASSERT_TRUE(title.ok) << title.error;
        EXPECT_EQ(title.text, s[map.stringId]);
        // Only family 2's 10001 has the empty title 1500 (Japanese has one).
        bool emptyTitle = family2 && map.code == 10001 && language->id != kJapanese;
        EXPECT_EQ(title.text.empty(), emptyTitle);

        TextResult detail = Get(kind, shape, DEVSTAT_TEXT_DETAIL);
        if (family2 && language->id == kJapanese) {
          EXPECT_FALSE(detail.ok);  // Japanese has no family-2 details
          EXPECT_EQ(detail.error, kNotFound);
          continue;
        }
        ASSERT_TRUE(detail.ok) << detail.error;
        unsigned detailId = map.stringId + kDetailIdOffset;
        EXPECT_EQ(detail.text, ExpectedDetail(s, kind, detailId, shape, {code}));
        EXPECT_EQ(detail.text.empty(), family2 && map.code == 10001);
      }
    }
  }
}

// A detail with "%s" keeps its whole part list when every other code of the
// same priority is reported with it (one code per pattern, the LCT and the
// booklet finisher installed): no translation is too long for it.
TEST_F(ModuleLanguages, LongestPartListsFit) {
  const std::vector<WORD> options = {104, 38};
  for (const Language* language : Covered()) {
    SCOPED_TRACE(language->locale);
    ASSERT_TRUE(x.setLocale(language->locale));
    std::map<unsigned, std::string> s = Converted(*language);
    for (DWORD kind : {kFamily1, kFamily2}) {
      bool family2 = kind == kFamily2;
      if (family2 && language->id == kJapanese) continue;
      std::span<const MessageRow> rows = family2 ? kFamily2Messages : kFamily1Messages;
      std::set<DWORD> all;  // one status code per pattern
      for (const MessageRow& row : rows) {
        LONG code = StatusCodeFor(rows, row.message);
        if (code != kNoResponseCode) all.insert(static_cast<DWORD>(code));
      }
      for (const TextMapRow& map : family2 ? kFamily2Titles : kFamily1Titles) {
        unsigned detailId = map.stringId + kDetailIdOffset;
        if (!DetailTakesParts(detailId)) continue;
        LONG first = StatusCodeFor(rows, map.code);
        std::vector<LONG> codes = {first};
        for (DWORD other : all) {
          if (other > static_cast<DWORD>(first) && StatusPriority(static_cast<LONG>(other)) == StatusPriority(first)) {
            codes.push_back(static_cast<LONG>(other));
          }
        }
        SCOPED_TRACE(testing::Message() << "message " << map.code << " with " << codes.size() - 1 << " more");
        StatusShape shape = ShapeFor(codes, options);
        TextResult detail = Get(kind, shape, DEVSTAT_TEXT_DETAIL);
        ASSERT_TRUE(detail.ok) << detail.error;
        EXPECT_EQ(detail.text, ExpectedDetail(s, kind, detailId, shape, codes));
      }
    }
  }
}

// The edge cases of every language: a misfeed's two parts joined by the
// language's separator, the service code after the service detail, and a
// name for every tray, bin and option, distinct within each kind.
TEST_F(ModuleLanguages, PartsServiceCodeAndDeviceNames) {
  for (const Language* language : Covered()) {
    SCOPED_TRACE(language->locale);
    ASSERT_TRUE(x.setLocale(language->locale));
    std::map<unsigned, std::string> s = Converted(*language);

    TextResult misfeed = Get(kFamily1, ShapeFor({42000}, {104}), DEVSTAT_TEXT_DETAIL);
    ASSERT_TRUE(misfeed.ok) << misfeed.error;
    EXPECT_NE(misfeed.text.find(s[3004] + s[kPartSeparatorId] + s[3012]), std::string::npos) << misfeed.text;

    // The separator in the code page: the Japanese middle dot is 0x81 0x45.
    EXPECT_EQ(s[kPartSeparatorId], language->id == kJapanese ? "\x81\x45" : ",");

    StatusShape service = ShapeFor({40800});
    service.text = "E-123 SC100 x SC542";
    TextResult detail = Get(kFamily1, service, DEVSTAT_TEXT_DETAIL);
    ASSERT_TRUE(detail.ok) << detail.error;
    EXPECT_EQ(detail.text, s[2124] + "SC542");

    for (DWORD kind : {DEVSTAT_NAME_TRAY, DEVSTAT_NAME_BIN}) {
      std::set<std::string> names;
      for (const NamedNumber& row : kind == DEVSTAT_NAME_TRAY ? kPmTrayNames : kPmBinNames) {
        TextResult name = Name(kind, row.name, DEVSTAT_VERSION_TRAY_BIN_NAME);
        ASSERT_TRUE(name.ok) << row.name << ": " << name.error;
        EXPECT_FALSE(name.text.empty()) << row.name;
        EXPECT_EQ(name.text, s[row.stringId]) << row.name;
        EXPECT_TRUE(names.insert(name.text).second) << row.name << " named as another: " << name.text;
      }
    }
    std::set<std::string> options;
    for (const TextMapRow& row : kOptionNames) {
      int32_t code = row.code;
      TextResult name = Name(DEVSTAT_NAME_OPTION, &code, DEVSTAT_VERSION_OPTION_NAME);
      ASSERT_TRUE(name.ok) << code << ": " << name.error;
      EXPECT_FALSE(name.text.empty()) << code;
      EXPECT_TRUE(options.insert(name.text).second) << code << " named as another: " << name.text;
    }
  }
}

}  // namespace
