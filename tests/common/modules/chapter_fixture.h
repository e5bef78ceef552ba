// A context with a chapter table: printer "P1", the settings ini at the
// drive's root, wdmChapterMax 4 and wdmChapterTrayMax 2 unless changed.
#pragma once

#include <string>
#include <vector>

#include "common/items/items_fixture.h"
#include "modules/chapter_table.h"
#include "services/memory.h"
#include "services/path_ini.h"
#include "zwin/text.h"

namespace items_test {

// Default file for IniText, and the path SetUp writes into the work area.
inline constexpr const char16_t* kChapterIni = u"C:\\zelmcfg.ini";

class ChapterTest : public ItemsTest {
 protected:
  void SetUp() override {
    // The base setup runs first so the context and its work area exist; std::copy writes no
    // terminator, so the strings end only where the buffers already hold zeros.
    ItemsTest::SetUp();
    ContextWorkArea* work = items_.work();
    std::u16string name = u"P1";
    std::u16string ini = kChapterIni;
    std::copy(name.begin(), name.end(), work->printerName);
    std::copy(ini.begin(), ini.end(), work->settingsIniPath);
    ItemSet(ctx(), kItemChapterMax, 4);
    ItemSet(ctx(), kItemChapterTrayMax, 2);
  }
  void TearDown() override {
    // The chapter list is freed and its pointer cleared before the base teardown runs.
    MemFree(items_.work()->chapterList);
    items_.work()->chapterList = nullptr;
    ItemsTest::TearDown();
  }
  ChapterArray* array() { return ChapterArrayEnsure(ctx()); }
  ChapterEntry* entries() { return ChapterArrayEntries(array()); }
  // Puts entries {page, kind, tray, print, range} in and sets the count.
  struct Row {
    SHORT page;
    BYTE kind;
    SHORT tray;
    BYTE print;
    const char16_t* range = nullptr;
  };
  void Fill(const std::vector<Row>& rows) {
    ChapterEntry* e = entries();
    // The whole capacity is zeroed first, so slots after the given rows read as empty and Pages
    // stops there.
    memset(e, 0, array()->capacity * sizeof(ChapterEntry));
    for (size_t i = 0; i < rows.size(); ++i) {
      e[i].startPage = rows[i].page;
      e[i].kind = rows[i].kind;
      e[i].tray = rows[i].tray;
      e[i].print = rows[i].print;
      std::u16string r = rows[i].range ? rows[i].range : u"";
      std::copy(r.begin(), r.end(), e[i].pageRange);
    }
    ItemSet(ctx(), kItemChapterNum, rows.size());
  }
  std::vector<SHORT> Pages() {
    std::vector<SHORT> pages;
    // Reads the array, not the count item, and stops at the first zero start page or at capacity.
    for (DWORD i = 0; i < array()->capacity && entries()[i].startPage; ++i) pages.push_back(entries()[i].startPage);
    return pages;
  }
  DWORD Count() { return static_cast<DWORD>(ItemGet(ctx(), kItemChapterNum, nullptr)); }
  std::u16string IniText(const char16_t* section, const char16_t* key, const char16_t* file = kChapterIni) {
    WCHAR buffer[64] = {};
    IniReadString(section, key, u"<none>", buffer, 64, file);
    return buffer;
  }
};

}  // namespace items_test
