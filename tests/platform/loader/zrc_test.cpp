// The resource compiler: its language, its errors, and the table it lays out
// as the loader reads it.
#include <gtest/gtest.h>

#include <cstring>

#include "resource/module_table.h"
#include "resource/version_block.h"
#include "zwin/errors.h"
#include "zrc.h"

namespace {

using zwin_internal::ModuleTable;

// Runs the four stages in order (exports, script, table build, then the loader's own table parse)
// and stops at the first one that fails. The zrc stages put their message in error; a failed final
// parse returns false without one.
bool Compile(const std::string& script, ModuleTable* t, std::vector<uint8_t>* table, std::string* error,
             const std::string& exportsText = "") {
  // Serves three files from memory. Every other path returns false, which is what the
  // "missing.bmp" case needs to get its read error.
  zrc::FileReader reader = [](const std::string& path, std::vector<uint8_t>* bytes) {
    if (path == "ok.bmp") {
      // Sixty bytes with the 'BM' signature. Later the bitmap resource is expected to be 60 - 14
      // bytes, because the 14-byte file header is dropped.
      bytes->assign(60, 7);
      (*bytes)[0] = 'B';
      (*bytes)[1] = 'M';
      return true;
    }
    // Three plain bytes. They are not a bitmap, cursor or icon, so they trigger each format error,
    // and they also serve as raw resource data.
    if (path == "data.txt") {
      bytes->assign({'x', 'y', 'z'});
      return true;
    }
    // The directory header is 6 bytes: byte 2 is the type (2, cursor) and byte 4 is the count. In
    // the entry, the image size sits at +8 and its offset at +12, so 100 + 40 > 62.
    if (path == "past.cur") {
      // One image of 40 bytes said to start at 100 in a 62-byte file.
      bytes->assign(62, 0);
      (*bytes)[2] = 2;
      (*bytes)[4] = 1;
      (*bytes)[6 + 8] = 40;
      (*bytes)[6 + 12] = 100;
      return true;
    }
    return false;
  };
  zrc::Module m;
  std::vector<zrc::Export> exports;
  // Exports are parsed before the script, so a .def fault is reported even when the script is
  // empty.
  if (!zrc::ParseExports(exportsText, "x.def", &exports, error)) return false;
  if (!zrc::ParseScript(script, "x.zrc", reader, &m, error)) return false;
  if (!zrc::BuildTable(u"x.dll", m, exports, table, error)) return false;
  return zwin_internal::ParseModuleTable(table->data(), table->size(), t);
}

TEST(ZrcTest, ReportsFaultsWithTheirLine) {
  // The exports text goes to ParseExports. The message only has to appear somewhere in the error,
  // and where it includes "x.zrc:3:" or "x.def:2:" the file name and line are checked too.
  struct Case {
    const char* script;
    const char* exports;
    const char* message;
  } cases[] = {
      {"stringtable {\n 1 \"a\"\n 1 \"b\" }", "", "x.zrc:3: string 1 given twice"},
      {"stringtable { 0x10000 \"x\" }", "", "out of range"},
      {"stringtable { 1 \"open }", "", "unterminated text"},
      {"stringtable { 1 \"\\q\" }", "", "unknown escape"},
      {"stringtable { 1 \"\xC3\x28\" }", "", "not UTF-8"},
      {"stringtable { 1 \"\\uD800\" }", "", "surrogate escape"},
      {"\n\nbogus", "", "x.zrc:3: expected a statement"},
      {"versioninfo { fileversion 1, 2, 3 }", "", "expected ','"},
      {"versioninfo { colour 3 }", "", "unknown version statement"},
      {"bitmap X \"missing.bmp\"", "", "cannot read \"missing.bmp\""},
      {"bitmap X \"data.txt\"", "", "not a .bmp file"},
      {"rcdata 0 \"data.txt\"", "", "must not be 0"},
      {"rcdata A \"data.txt\"\nrcdata a \"data.txt\"", "", "given twice"},
      {"", "A @2\nB @2", "x.def:2: ordinal 2 given twice"},
      {"", "A @0", "ordinal out of range"},
      {"", "1bad", "bad export name"},
      {"", "A @2 EXTRA", "unexpected 'EXTRA'"},
      {"dialog 1 { style WS_BOGUS }", "", "unknown style 'WS_BOGUS'"},
      {"dialog 1 { control 5 BUTTON \"x\" 1, 2, 3 }", "", "expected ','"},
      {"dialog 1 { wobble 3 }", "", "unknown dialog statement"},
      {"menu 1 { }", "", "an empty menu"},
      {"menu 1 { item \"x\" }", "", "expected a command id"},
      {"cursor 1 \"data.txt\"", "", "not a .cur file"},
      {"icon 1 \"data.txt\"", "", "not an .ico file"},
      {"cursor 1 \"past.cur\"", "", "image past the end"},
  };
  // Each case gets a fresh table and error string, so nothing is left over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ModuleTable t;
    std::vector<uint8_t> table;
    std::string error;
    EXPECT_FALSE(Compile(c.script, &t, &table, &error, c.exports));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A dialog in the documented DLGTEMPLATEEX layout, byte for byte.
TEST(ZrcTest, DialogsHaveTheExtendedTemplateLayout) {
  // No reader is passed, since a dialog reads no files.
  zrc::Module m;
  std::string error;
  ASSERT_TRUE(zrc::ParseScript("dialog 7 {\n style WS_POPUP | 0x80\n position 1, 2, 30, 40\n caption \"T\"\n"
                               " font 8, \"F\"\n control 9 BUTTON \"B\" 3, 4, 5, 6 style WS_TABSTOP\n}",
                               "x.zrc", nullptr, &m, &error))
      << error;
  ASSERT_EQ(m.resources.size(), 1u);
  const std::vector<uint8_t>& d = m.resources[0].data;
  // All fields are little-endian. The font name ends at byte 44, a multiple of 4, so the control
  // item follows with no padding. The control gets WS_CHILD | WS_VISIBLE added to its own
  // WS_TABSTOP.
  std::vector<uint8_t> expected = {
      1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,  // version, signature, help id, ex style
      0xC0, 0, 0, 0x80,                          // WS_POPUP | DS_MODALFRAME | DS_SETFONT
      1, 0, 1, 0, 2, 0, 30, 0, 40, 0,            // one item; x, y, cx, cy
      0, 0, 0, 0, 'T', 0, 0, 0,                  // no menu, no class, "T"
      8, 0, 0, 0, 0, 1, 'F', 0, 0, 0,            // 8 points, weight 0, not italic, charset 1, "F" (44 bytes: aligned)
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x50,     // help id, ex style, WS_CHILD | WS_VISIBLE | WS_TABSTOP
      3, 0, 4, 0, 5, 0, 6, 0, 9, 0, 0, 0,        // x, y, cx, cy, id
      0xFF, 0xFF, 0x80, 0, 'B', 0, 0, 0, 0, 0,   // class 0x80, "B", no creation data
  };
  EXPECT_EQ(d, expected);
}

// A cursor file: its image (hot spot first) and a group directory naming it;
// a second group's images are numbered after the first's.
TEST(ZrcTest, CursorsAndIconsBecomeImagesAndDirectories) {
  // A 40-byte image whose first byte is its header size and whose byte 14 is the bit count (1).
  // The group entries built from it report that bit count.
  std::vector<uint8_t> image(40, 0);
  image[0] = 40;
  image[14] = 1;  // bits per pixel
  // The header says cursor type 2 with one entry. The entry is 16 x 16 with hot spot (3, 5), image
  // size 40, and offset 22 (6 header bytes plus 16 entry bytes).
  std::vector<uint8_t> file = {0, 0, 2, 0, 1, 0, 16, 16, 0, 0, 3, 0, 5, 0, 40, 0, 0, 0, 22, 0, 0, 0};
  file.insert(file.end(), image.begin(), image.end());
  zrc::FileReader reader = [&](const std::string& path, std::vector<uint8_t>* bytes) {
    *bytes = file;
    // The icon file differs only in the type word, 1 instead of 2.
    if (path == "a.ico") (*bytes)[2] = 1;
    return true;
  };
  zrc::Module m;
  std::string error;
  // Each file statement yields an image and a group directory, so three statements make six
  // resources.
  ASSERT_TRUE(zrc::ParseScript("cursor 7 \"a.cur\"\ncursor HAND \"a.cur\"\nicon 8 \"a.ico\"", "x.zrc", reader, &m, &error))
      << error;
  ASSERT_EQ(m.resources.size(), 6u);
  // Type 1 is the cursor image, and it takes id 1. Its data is the hot spot as two 16-bit words
  // followed by the unchanged image.
  EXPECT_EQ(m.resources[0].type.id, 1);
  EXPECT_EQ(m.resources[0].name.id, 1);
  std::vector<uint8_t> cursorImage = {3, 0, 5, 0};
  cursorImage.insert(cursorImage.end(), image.begin(), image.end());
  EXPECT_EQ(m.resources[0].data, cursorImage);
  // Type 12 is the cursor group. Its entry holds width 16, height 32 (twice the file's 16), planes
  // 1, bit count 1, and size 44 (40 plus the 4 hot-spot bytes). The entry ends with the 16-bit
  // image id 1 in place of the file offset.
  EXPECT_EQ(m.resources[1].type.id, 12);
  EXPECT_EQ(m.resources[1].data, (std::vector<uint8_t>{0, 0, 2, 0, 1, 0, 16, 0, 32, 0, 1, 0, 1, 0, 44, 0, 0, 0, 1, 0}));
  EXPECT_EQ(m.resources[2].name.id, 2);  // the second cursor's image
  EXPECT_EQ(m.resources[3].name.text, u"HAND");
  // Type 3 is the icon image, kept exactly as in the file, with no hot spot.
  EXPECT_EQ(m.resources[4].type.id, 3);
  EXPECT_EQ(m.resources[4].data, image);
  // Type 14 is the icon group. Its entry copies the file's entry but ends with the 16-bit id 1,
  // because icon images are numbered apart from cursor images.
  EXPECT_EQ(m.resources[5].type.id, 14);
  EXPECT_EQ(m.resources[5].data, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 3, 0, 5, 0, 40, 0, 0, 0, 1, 0}));
}

TEST(ZrcTest, LaysOutStringBlocksNamesAndOrdinals) {
  ModuleTable t;
  std::vector<uint8_t> table;
  std::string error;
  ASSERT_TRUE(Compile("stringtable language 0x0407 { 17 \"a\" \"b\" 31 \"\" }\n"
                      "bitmap Bm_One \"ok.bmp\"\n"
                      "resource \"My Type\" 3 language 0 \"data.txt\"\n"
                      "rcdata \"caf\u00e9\" \"data.txt\"\n",
                      &t, &table, &error, "EXPORTS\n  Second @9 ; comment\n  First @ 3\n  NameOnly\n"))
      << error;
  EXPECT_EQ(zwin_internal::RecordedModuleName(t), u"x.dll");
  zwin_internal::ResName type, name;
  const zwin_table::ResourceEntry* e = nullptr;
  // String 17 is entry 1 of block 2.
  type.id = 6;
  name.id = 2;
  ASSERT_EQ(zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kExact, 0x0407, &e), 0u);
  const WCHAR* text = nullptr;
  int length = -1;
  // The two adjacent literals after 17 form one string, "ab".
  ASSERT_TRUE(zwin_internal::StringEntryAt(t.base + e->dataOffset, e->dataSize, 1, &text, &length));
  EXPECT_EQ(std::u16string(text, length), u"ab");
  ASSERT_TRUE(zwin_internal::StringEntryAt(t.base + e->dataOffset, e->dataSize, 15, &text, &length));
  EXPECT_EQ(length, 0);
  // The block holds 16 length words plus the two UTF-16 units of "ab". The empty string 31 adds
  // only its length word.
  EXPECT_EQ(e->dataSize, 2u * 16 + 2u * 2);
  // Names are kept in upper case; a bitmap loses its file header.
  ASSERT_TRUE(zwin_internal::MakeResName(u"bm_one", &name));
  type.id = 2;
  // Fallback mode finds the bitmap even though the request asks for 0x0409.
  ASSERT_EQ(zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kFallback, 0x0409, &e), 0u);
  EXPECT_EQ(e->dataSize, 60u - 14u);
  // A type given by name, paired with the numeric name 3 and the exact language 0.
  ASSERT_TRUE(zwin_internal::MakeResName(u"my type", &type));
  // Reset first, because name still holds the text name from the bitmap lookup.
  name = zwin_internal::ResName();
  name.id = 3;
  ASSERT_EQ(zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kExact, 0, &e), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.base + e->dataOffset), e->dataSize), "xyz");
  // Resource data starts on a 4-byte boundary within the table.
  EXPECT_EQ(e->dataOffset % 4, 0u);
  // A name beyond ASCII is folded as the lookup folds it.
  type = zwin_internal::ResName();
  // Type 10 is the rcdata type.
  type.id = 10;
  for (const char16_t* spelling : {u"caf\u00e9", u"CAF\u00c9"}) {
    ASSERT_TRUE(zwin_internal::MakeResName(spelling, &name));
    EXPECT_EQ(zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kFallback, 0x0409, &e), 0u);
  }
  // Ordinals sorted; names without ordinal only in the version script.
  std::string exportName;
  // NameOnly has no ordinal, so only two exports are in the table, and ordinal 4 has none.
  ASSERT_EQ(t.exportCount, 2u);
  EXPECT_TRUE(zwin_internal::ExportNameOf(t, 3, &exportName));
  EXPECT_EQ(exportName, "First");
  EXPECT_TRUE(zwin_internal::ExportNameOf(t, 9, &exportName));
  EXPECT_EQ(exportName, "Second");
  EXPECT_FALSE(zwin_internal::ExportNameOf(t, 4, &exportName));
  std::vector<zrc::Export> exports;
  ASSERT_TRUE(zrc::ParseExports("First @3\nNameOnly", "x.def", &exports, &error));
  // The script lists DllMain and every named export, ordinal or not, as global. "local: *;" hides
  // everything else.
  std::string script = zrc::VersionScript(exports);
  for (const char* word : {"DllMain;", "First;", "NameOnly;", "local:", "*;"})
    EXPECT_NE(script.find(word), std::string::npos) << word;
}

TEST(ZrcTest, VersionInformationHasTheWindowsLayout) {
  ModuleTable t;
  std::vector<uint8_t> table;
  std::string error;
  ASSERT_TRUE(Compile("versioninfo { fileversion 1, 2, 3, 4\n block \"040904B0\" { \"FileVersion\" \"1.2.3.4\" "
                      "\"Odd\" \"abc\" }\n translation 0x0409, 1200 }",
                      &t, &table, &error))
      << error;
  zwin_internal::ResName type, name;
  // Type 16 is the version resource. It takes name 1 and the language from the translation
  // statement.
  type.id = 16;
  name.id = 1;
  const zwin_table::ResourceEntry* e = nullptr;
  ASSERT_EQ(zwin_internal::FindResourceEntry(t, type, name, zwin_internal::LangMode::kExact, 0x0409, &e), 0u);
  const uint8_t* b = t.base + e->dataOffset;
  uint16_t words[3];
  // The first three words of the root block are its total length, its value length, and its type.
  std::memcpy(words, b, sizeof words);
  EXPECT_EQ(words[0], e->dataSize);  // wLength of the root
  EXPECT_EQ(words[1], 52);           // the fixed information
  EXPECT_EQ(words[2], 0);
  // 32 bytes covers the 15 key characters plus their terminating NUL.
  EXPECT_EQ(std::memcmp(b + 6, u"VS_VERSION_INFO", 32), 0);
  uint32_t fixed[13];
  // 6 header bytes plus the 32-byte key give 38, padded to 40. The 13 DWORDs (52 bytes) match the
  // value length read above.
  std::memcpy(fixed, b + 40, sizeof fixed);
  EXPECT_EQ(fixed[0], 0xFEEF04BDu);
  // Structure version 1.0. The next two words pack the file version as 1.2 in the high word and
  // 3.4 in the low word.
  EXPECT_EQ(fixed[1], 0x00010000u);
  EXPECT_EQ(fixed[2], 0x00010002u);
  EXPECT_EQ(fixed[3], 0x00030004u);
  zwin_internal::VersionValue v;
  ASSERT_TRUE(zwin_internal::QueryVersionBlock(b, e->dataSize, u"\\StringFileInfo\\040904B0\\Odd", &v));
  EXPECT_TRUE(v.isText);
  // For text, the length counts characters including the NUL: "abc" gives 4.
  EXPECT_EQ(v.length, 4u);
  EXPECT_EQ(v.offset % 4, 0u);
  ASSERT_TRUE(zwin_internal::QueryVersionBlock(b, e->dataSize, u"\\VarFileInfo\\Translation", &v));
  EXPECT_FALSE(v.isText);
  // The translation value holds two 16-bit words, 0x0409 and 1200, so 4 bytes.
  EXPECT_EQ(v.length, 4u);
  // A limit inside the tree finds only what lies before it.
  EXPECT_FALSE(zwin_internal::QueryVersionBlock(b, 100, u"\\VarFileInfo\\Translation", &v));
}

// The id index of a loaded module answers every lookup as the scan of the
// whole table does, also on a table out of order with duplicate entries.
TEST(ZrcTest, TheIdIndexAnswersAsTheScan) {
  using zwin_table::kNamedBit;
  struct Row {
    uint32_t type, name;
    uint16_t language;
  };
  // The named bit plus offset 0 points at the pool string "NAMED". It is used as a type in row 2,
  // a name in row 3, and a bitmap name in row 9.
  const uint32_t kNamed = kNamedBit | 0;  // pool offset 0: "NAMED"
  // Rows 0 and 4 are identical. Rows 6 and 8 are neutral entries for 6/1 and 6/2, and type 3 has
  // only specific languages.
  const Row rows[] = {
      {6, 2, 0x0407}, {6, 2, 0x0409}, {kNamed, 2, 0},   {6, kNamed, 0},   {6, 2, 0x0407},
      {3, 1, 0x0410}, {6, 1, 0x0000}, {3, 1, 0x0c07}, {6, 2, 0x0000}, {2, kNamed, 0x0409},
  };
  const size_t count = sizeof rows / sizeof rows[0];
  const std::u16string poolName = u"NAMED";
  // The layout is header, then all entries, then the pool. A pool string is a 16-bit unit count
  // followed by its units: 2 + 5 * 2 = 12 bytes.
  const size_t resourceOffset = sizeof(zwin_table::Header);
  const size_t poolOffset = resourceOffset + count * sizeof(zwin_table::ResourceEntry);
  const size_t poolSize = 2 + poolName.size() * 2;
  // Rounded up to whole 32-bit words. Storing the table as uint32_t gives 4-byte alignment.
  std::vector<uint32_t> words((poolOffset + poolSize + 3) / 4, 0);  // 4-aligned storage
  uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
  zwin_table::Header h{};
  std::memcpy(h.magic, zwin_table::kMagic, 4);
  h.version = zwin_table::kVersion;
  h.headerSize = sizeof h;
  // The total size includes the rounding padding.
  h.totalSize = static_cast<uint32_t>(words.size() * 4);
  h.moduleName = zwin_table::kNoString;
  h.resourceCount = static_cast<uint32_t>(count);
  h.resourceOffset = static_cast<uint32_t>(resourceOffset);
  h.poolOffset = static_cast<uint32_t>(poolOffset);
  h.poolSize = static_cast<uint32_t>(poolSize);
  std::memcpy(bytes, &h, sizeof h);
  for (size_t i = 0; i < count; ++i) {
    // Fields not set here stay zero, so every entry has empty data.
    zwin_table::ResourceEntry e{};
    e.type = rows[i].type;
    e.name = rows[i].name;
    e.language = rows[i].language;
    std::memcpy(bytes + resourceOffset + i * sizeof e, &e, sizeof e);
  }
  const uint16_t units = static_cast<uint16_t>(poolName.size());
  std::memcpy(bytes + poolOffset, &units, 2);
  std::memcpy(bytes + poolOffset + 2, poolName.data(), poolName.size() * 2);

  ModuleTable scan;
  ASSERT_TRUE(zwin_internal::ParseModuleTable(bytes, words.size() * 4, &scan));
  // The copy is indexed while scan stays unindexed, so the same lookups can go through both paths.
  ModuleTable indexed = scan;
  zwin_internal::IndexResources(&indexed);
  ASSERT_TRUE(indexed.indexed);

  std::vector<zwin_internal::ResName> names;
  // Id 7 appears in no row, so lookups with it exercise the "not found" answers.
  for (uint16_t id : {1, 2, 3, 6, 7}) {
    zwin_internal::ResName n;
    n.id = id;
    names.push_back(n);
  }
  zwin_internal::ResName named;
  ASSERT_TRUE(zwin_internal::MakeResName(u"named", &named));
  names.push_back(named);
  // Turns an entry pointer into its position among scan's rows, or -1 when nothing was found. The
  // two answers must then be the same row.
  auto index = [&](const zwin_table::ResourceEntry* e) { return e ? e - scan.resources : -1; };
  for (const auto& type : names) {
    for (const auto& name : names) {
      for (auto mode : {zwin_internal::LangMode::kExact, zwin_internal::LangMode::kFallback}) {
        // 0x0809 and 0x0009 appear in no row.
        for (LANGID language : {0x0000, 0x0407, 0x0409, 0x0809, 0x0c07, 0x0009}) {
          SCOPED_TRACE(testing::Message() << "type " << type.id << " name " << name.id << " exact "
                                          << (mode == zwin_internal::LangMode::kExact) << " language " << language);
          const zwin_table::ResourceEntry *a = nullptr, *b = nullptr;
          DWORD ea = zwin_internal::FindResourceEntry(scan, type, name, mode, language, &a);
          DWORD eb = zwin_internal::FindResourceEntry(indexed, type, name, mode, language, &b);
          EXPECT_EQ(ea, eb);
          EXPECT_EQ(index(a), index(b));
        }
      }
    }
  }
  // What the scan answers, for the rules themselves: the first of equal
  // entries, neutral before the language, any entry as the last resort.
  struct Expect {
    uint16_t type, name;
    zwin_internal::LangMode mode;
    LANGID language;
    DWORD error;
    long entry;
  };
  // For 6/2 at 0x0407, the exact lookup returns row 0 over the duplicate row 4. The fallback
  // lookup returns neutral row 8 instead. For 3/1, fallback returns the exact row 7 when it
  // exists, and otherwise the first row 5. Type 2 exists but not with name 1.
  const Expect expects[] = {
      {6, 2, zwin_internal::LangMode::kExact, 0x0407, ERROR_SUCCESS, 0},
      {6, 2, zwin_internal::LangMode::kExact, 0x0809, ERROR_RESOURCE_LANG_NOT_FOUND, -1},
      {6, 2, zwin_internal::LangMode::kFallback, 0x0407, ERROR_SUCCESS, 8},
      {3, 1, zwin_internal::LangMode::kFallback, 0x0c07, ERROR_SUCCESS, 7},
      {3, 1, zwin_internal::LangMode::kFallback, 0x0411, ERROR_SUCCESS, 5},
      {3, 2, zwin_internal::LangMode::kFallback, 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND, -1},
      {7, 1, zwin_internal::LangMode::kFallback, 0x0409, ERROR_RESOURCE_TYPE_NOT_FOUND, -1},
      {2, 1, zwin_internal::LangMode::kFallback, 0x0409, ERROR_RESOURCE_NAME_NOT_FOUND, -1},
  };
  for (const Expect& x : expects) {
    zwin_internal::ResName type, name;
    type.id = x.type;
    name.id = x.name;
    const zwin_table::ResourceEntry* e = nullptr;
    EXPECT_EQ(x.error, zwin_internal::FindResourceEntry(indexed, type, name, x.mode, x.language, &e))
        << x.type << "/" << x.name << " " << x.language;
    EXPECT_EQ(x.entry, index(e)) << x.type << "/" << x.name << " " << x.language;
  }
}

}  // namespace
