// The settings-section engine: header checks, the driver-name section of a
// plain save, item 37 after a restore, the list sections' keys, the secret
// items no write carries, long sections, and the device items of a plain
// restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "store/store_limits_test_hooks.h"
#include "common/store/settings_files_fixture.h"
#include "settings/paths.h"
#include "settings/item_rules.h"
#include "store/secret_items.h"
#include "store/settings_files.h"

namespace {

using files_test::SettingsFilesTest;

// The probe item: tests set it, restore a file and read it back to see whether the file's body was
// taken.
constexpr WORD kItemMediaType = 54;

class SettingsSections : public SettingsFilesTest {
 protected:
  void SetUp() override {
    SettingsFilesTest::SetUp();
    context_ = Make();
    ASSERT_NE(context_, nullptr);
    path_ = DriverFile(u"saved.qst");
  }

  // Builds the three header lines of a settings section. The language comes from item 169 of this
  // context, so only version and machine vary between cases.
  std::string Header(int version, int machine) {
    const int language = static_cast<int>(ItemGet(context_, 169, nullptr));
    return "QstVersion=" + std::to_string(version) + "\r\nQstMachine=" + std::to_string(machine) +
           "\r\nQstLanguage=" + std::to_string(language) + "\r\n";
  }
  int ModelCode() { return static_cast<int>(context_->profile->modelCode); }

  SettingsContext* context_ = nullptr;
  std::u16string path_;
};

// Versions 300, 322 and 399 load, while 299, 400 and another model's machine code are refused. A
// refusal shows one message naming the file, except under kXferSilent or kXferQuality.
TEST_F(SettingsSections, HeaderChecks) {
  struct Case {
    int version;
    bool otherModel;
    DWORD flags;
    LONG status;
    bool message;
  };
  const Case cases[] = {
      {322, false, 0, kLoadOk, false},         {399, false, 0, kLoadOk, false},
      {300, false, 0, kLoadOk, false},         {299, false, 0, kLoadHeaderRefused, true},
      {400, false, 0, kLoadHeaderRefused, true}, {322, true, 0, kLoadHeaderRefused, true},
      {322, true, kXferSilent, kLoadHeaderRefused, false}, {322, true, kXferQuality, kLoadHeaderRefused, false},
  };
  for (const Case& c : cases) {
    // Packs version, flags and the model bit into one number that tells the cases apart in failure
    // output.
    SCOPED_TRACE(c.version * 100000 + static_cast<int>(c.flags) + (c.otherModel ? 1 : 0));
    // The item starts at 3 and the file sets 9. So 9 afterwards means the body was read, and 3
    // means the header kept it out.
    ItemSet(context_, kItemMediaType, 3);
    const std::string media = Key(context_, kItemMediaType).empty() ? "" : files_test::Narrow(Key(context_, kItemMediaType));
    WriteFileText(path_, "[ZELM Test]\r\n" + Header(c.version, c.otherModel ? ModelCode() + 1 : ModelCode()) +
                             media + "=9\r\n");
    zwin::test::ClearMessageBoxes();
    // A refusal with a message needs one queued IDOK; without it the fixture's handler fails the
    // test.
    if (c.message) zwin::test::QueueMessageBoxAnswer(IDOK);
    // Keys the file lacks clear the result; the status tells the header's fate.
    const int result = DrvTransferSettingsSection(printer_, path_.c_str(), c.flags | kXferRead, context_);
    // A refused header still returns 1, and only the status records the refusal.
    EXPECT_TRUE(c.status == kLoadOk || result == 1);
    EXPECT_EQ(c.status, GetSettingsLoadStatus(context_));
    EXPECT_EQ(c.status == kLoadOk ? 9u : 3u, ItemGet(context_, kItemMediaType, nullptr));
    auto boxes = zwin::test::MessageBoxes();
    ASSERT_EQ(c.message ? 1u : 0u, boxes.size());
    if (c.message) {
      EXPECT_NE(std::u16string::npos, boxes[0].text.find(path_));
      EXPECT_EQ(std::u16string(u"ZELM Test"), boxes[0].caption);
    }
  }
}

// A relative path and a path in a missing directory both answer 0 and set kLoadUnreadable.
TEST_F(SettingsSections, UnreadableAndRelativePaths) {
  EXPECT_EQ(0, DrvTransferSettingsSection(printer_, u"relative.qst", kXferRead, context_));
  EXPECT_EQ(static_cast<LONG>(kLoadUnreadable), GetSettingsLoadStatus(context_));
  EXPECT_EQ(0, DrvTransferSettingsSection(printer_, u"Q:\\no\\such\\dir\\x.qst", kXferRead, context_));
  EXPECT_EQ(static_cast<LONG>(kLoadUnreadable), GetSettingsLoadStatus(context_));
}

TEST_F(SettingsSections, PlainSaveRestoresOnAnotherPrinterOfTheDriver) {
  ItemSet(context_, kItemMediaType, 260);  // one of the model's media values
  ItemSet(context_, 37, 3);
  // Flags 0 is the plain save.
  ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
  // The driver-name section, printer name put back afterwards.
  EXPECT_EQ(u"322", IniGet(path_, ctx_test::kDriverName, u"QstVersion"));
  EXPECT_EQ(u"<missing>", IniGet(path_, ctx_test::kPrinterName, u"QstVersion"));
  EXPECT_EQ(std::u16string(u"ZELM Test"), std::u16string(PrinterNameGet(context_)));

  // A second printer of the same driver with its own UI context, kept in contexts_ with the
  // others.
  AddPrinter(u"ZELM Second", 0);
  HANDLE second = Open(u"ZELM Second");
  SettingsContext* other = Create(CTXK_UI, 0, second);
  ASSERT_NE(other, nullptr);
  contexts_.push_back(other);
  // Set to 1 first, so 260 after the restore shows the file's value was taken.
  ItemSet(other, kItemMediaType, 1);
  DrvRestoreSettingsFile(second, path_.c_str(), 0, other);
  EXPECT_EQ(static_cast<LONG>(kLoadOk), GetSettingsLoadStatus(other));
  EXPECT_EQ(260u, ItemGet(other, kItemMediaType, nullptr));
  // Item 37 reads back as 255 in its low byte after this restore, though 3 was set before the
  // save. The next test shows the same after setting 2.
  EXPECT_EQ(255u, static_cast<BYTE>(ItemGet(other, 37, nullptr)));
  // The restore leaves the second printer's own name in place.
  EXPECT_EQ(std::u16string(u"ZELM Second"), std::u16string(PrinterNameGet(other)));
}

// The file carries only a "ZELM Test" section, not the driver-name section a plain save writes,
// and is still restored.
TEST_F(SettingsSections, OlderPrinterNameSectionStillRead) {
  WriteFileText(path_, "[ZELM Test]\r\n" + Header(322, ModelCode()) + files_test::Narrow(Key(context_, kItemMediaType)) +
                           "=272\r\n");
  ItemSet(context_, 37, 2);
  DrvRestoreSettingsFile(printer_, path_.c_str(), 0, context_);
  EXPECT_EQ(static_cast<LONG>(kLoadOk), GetSettingsLoadStatus(context_));
  EXPECT_EQ(272u, ItemGet(context_, kItemMediaType, nullptr));
  EXPECT_EQ(255u, static_cast<BYTE>(ItemGet(context_, 37, nullptr)));
}

// Looks for a text item of at least 64 units that is not secret, whose key a plain save writes,
// and which survives a save and restore of "probe". Each rejected candidate gets its old text
// back.
TEST_F(SettingsSections, TextValuesComeBackWholeAndPlantNoKey) {
  ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
  const std::vector<std::u16string> keys = SectionKeys(path_, ctx_test::kDriverName);
  // A text item of room enough that a plain save writes and a plain
  // restore reads.
  auto back = [&](ItemRecord* r) {
    // Room for the full storage size plus the terminator.
    std::vector<WCHAR> text(StorageSize(r->storage) + 1, 0);
    ItemGetString(context_, r, text.data(), static_cast<UINT>(text.size()));
    return std::u16string(text.data());
  };
  ItemRecord* row = nullptr;
  for (INT_PTR i = 0; i < context_->items->count && !row; ++i) {
    ItemRecord* r = &context_->items->rows[i];
    const WORD item = static_cast<WORD>(r->itemNumber);
    if (!ItemIsText(r) || StorageSize(r->storage) < 64 || IsSecretItem(item) ||
        std::find(keys.begin(), keys.end(), Key(context_, item)) == keys.end())
      continue;
    const std::u16string kept = back(r);
    ItemSetString(context_, r, u"probe");
    DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_);
    ItemSetString(context_, r, u"other");
    DrvRestoreSettingsFile(printer_, path_.c_str(), 0, context_);
    if (back(r) == u"probe") row = r;
    else ItemSetString(context_, r, kept.c_str());
  }
  ASSERT_NE(nullptr, row);
  // Each value is saved and restored. Line breaks, brackets, '=' and '%' come back as written, and
  // text after an embedded null is dropped. Characters outside the ANSI code page return as '?',
  // and control characters keep their places.
  struct Case {
    std::u16string value;
    std::u16string back;  // what a restore gives
  } cases[] = {
      {u"A\r\nwdmWmLinePitch=77", u"A\r\nwdmWmLinePitch=77"},
      {u"two\nlines", u"two\nlines"},
      {u"carriage\rreturn", u"carriage\rreturn"},
      {u"[x]", u"[x]"},
      {u"a=b", u"a=b"},
      {u"100%0A", u"100%0A"},
      {u"\x7F" u"mark", u"\x7F" u"mark"},
      {std::u16string(u"cut\0here", 8), u"cut"},
      // Long runs, characters of the ANSI page, characters it lacks and
      // control characters keep their places.
      {std::u16string(29, u'z'), std::u16string(29, u'z')},
      {u"caf\u00E9 cr\u00E8me\tbr\u00FBl\u00E9e", u"caf\u00E9 cr\u00E8me\tbr\u00FBl\u00E9e"},
      {u"\u65E5\u672C and more", u"?? and more"},
      {u"a\x01\x02\x0B\x0C\x0E\x1F" u"after eight", u"a\x01\x02\x0B\x0C\x0E\x1F" u"after eight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(files_test::Narrow(c.back));
    ASSERT_TRUE(ItemSetString(context_, row, c.value.c_str()));
    ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
    // The saved section has exactly the first save's keys, so a value holding
    // "\r\nwdmWmLinePitch=77" plants no key of its own.
    EXPECT_EQ(keys, SectionKeys(path_, ctx_test::kDriverName));
    ItemSetString(context_, row, u"other");
    DrvRestoreSettingsFile(printer_, path_.c_str(), 0, context_);
    EXPECT_EQ(static_cast<LONG>(kLoadOk), GetSettingsLoadStatus(context_));
    EXPECT_EQ(c.back, back(row));
  }
}

// Every secret item gets a value: "s3cret" for text, 4711 otherwise. Under each flag set below,
// neither the written file nor zelmpset.txt may hold a secret key line, and the file may hold
// neither value.
TEST_F(SettingsSections, NoSecretInAnyWrittenFile) {
  for (WORD item : kSecretItems) {
    ItemRecord* row = ItemFind(context_, item);
    if (!row) continue;
    if (ItemIsText(row))
      ItemSetString(context_, row, u"s3cret");
    else
      ItemValueWrite(context_, row, 4711);
  }
  const DWORD flags[] = {0, 0x8000, 4, 0x20004, 16, 0x2010, 0x1010, 32, 128, 256, 0x10000};
  for (DWORD f : flags) {
    SCOPED_TRACE(f);
    const std::u16string path = DriverFile(u"secrets.qst");
    // The file is emptied first, so finding QstVersion shows that this save wrote it.
    WriteFileText(path, "");
    ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path.c_str(), f, context_));
    std::string text = ReadFileText(path);
    EXPECT_NE(std::string::npos, text.find("QstVersion")) << "nothing was written";
    WCHAR psetPath[260] = {};
    DataFolderPath(psetPath, 260, u"zelmpset.txt", context_);
    const std::string pset = ReadFileText(psetPath);
    for (WORD item : kSecretItems) {
      const std::string key = files_test::Narrow(Key(context_, item));
      if (key.empty()) continue;
      // Searching for "\n" + key + "=" matches the whole key at a line start, not a longer key
      // that merely contains it.
      EXPECT_EQ(std::string::npos, text.find("\n" + key + "=")) << key;
      EXPECT_EQ(std::string::npos, pset.find("\n" + key + "=")) << key;
    }
    EXPECT_EQ(std::string::npos, text.find("s3cret"));
    EXPECT_EQ(std::string::npos, text.find("=4711"));
  }
}

// kXferFreeSize writes QstVersion and the keys of items 915 to 919 in that order, and nothing
// else.
TEST_F(SettingsSections, ListSectionsHoldOnlyTheirKeys) {
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, path_.c_str(), kXferFreeSize | kXferWrite, context_));
  std::vector<std::u16string> expected = {u"QstVersion"};
  for (WORD item = 915; item <= 919; ++item) expected.push_back(Key(context_, item));
  EXPECT_EQ(expected, SectionKeys(path_, u"ZELM Test"));

  // kXferWatermark writes QstVersion first, then only keys of items whose state bits 6 and 7 are
  // not both 0.
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, path_.c_str(), kXferWatermark | kXferWrite, context_));
  std::vector<std::u16string> keys = SectionKeys(path_, u"ZELM Test");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(u"QstVersion", keys[0]);
  for (size_t i = 1; i < keys.size(); ++i) {
    bool watermark = false;
    for (INT_PTR r = 0; r < context_->items->count; ++r) {
      const ItemRecord& row = context_->items->rows[r];
      // Takes bits 6 and 7 of the row's state. A key that matches no row leaves watermark false,
      // so the check fails.
      if (Key(context_, static_cast<WORD>(row.itemNumber)) == keys[i]) watermark = ((row.state >> 6) & 3u) != 0;
    }
    EXPECT_TRUE(watermark) << files_test::Narrow(keys[i]);
  }
}

// The model's items fill a few kilobytes; a small first buffer stands for a
// section larger than the 32,768 bytes the engine starts with.
class SmallSectionBuffer : public SettingsSections {
 protected:
  // The engine starts with 512 bytes. Every text item among rows 0 to 1248, outside 696 to 913, is
  // filled to its storage size with 'y', so the section outgrows that first buffer.
  void SetUp() override {
    SettingsSections::SetUp();
    zelm::test::SetSectionBufferBytes(512);
    for (INT_PTR r = 0; r <= 1248 && r < context_->items->count; ++r) {
      ItemRecord* row = &context_->items->rows[r];
      if (r >= 696 && r <= 913) continue;
      if (ItemIsText(row)) ItemSetString(context_, row, std::u16string(StorageSize(row->storage), u'y').c_str());
    }
  }
  void TearDown() override {
    zelm::test::SetSectionBufferBytes(0);
    SettingsSections::TearDown();
  }
};

// The reference file is written with the default buffer. The file from a 512-byte start must match
// it key for key and byte for byte, and at over 2048 bytes it needed the buffer to grow.
TEST_F(SmallSectionBuffer, SectionIsWrittenWhole) {
  zelm::test::SetSectionBufferBytes(0);
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, DriverFile(u"whole.qst").c_str(), kXferWrite, context_));
  const std::vector<std::u16string> whole = SectionKeys(DriverFile(u"whole.qst"), ctx_test::kPrinterName);
  zelm::test::SetSectionBufferBytes(512);
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, path_.c_str(), kXferWrite, context_));
  EXPECT_EQ(whole, SectionKeys(path_, ctx_test::kPrinterName));
  EXPECT_EQ(ReadFileText(DriverFile(u"whole.qst")), ReadFileText(path_));
  EXPECT_GT(ReadFileText(path_).size(), 2048u);
}

TEST_F(SmallSectionBuffer, AllocationFailureWhileGrowingLeavesTheFile) {
  const std::string old = "[ZELM Test]\r\nold=1\r\n";
  // Count the allocations of a save, then let memory run out at points
  // spread over it: whenever the save fails, the file is as it was.
  zwin::test::FailAllocations(1000000);
  // A limit of 1,000,000 lets this save run with no failed allocation, so the run only counts
  // allocations.
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, DriverFile(u"count.qst").c_str(), kXferWrite, context_));
  const unsigned long calls = zwin::test::AllocationCalls();
  zwin::test::StopFailingAllocations();
  int failures = 0;
  // Failure points start at 0 and are calls / 25 + 1 apart; 250 calls give 0, 11, 22 and so on up
  // to 242.
  for (unsigned long n = 0; n < calls; n += calls / 25 + 1) {
    WriteFileText(path_, old);
    zwin::test::FailAllocations(n);
    const int result = DrvTransferSettingsSection(printer_, path_.c_str(), kXferWrite, context_);
    zwin::test::StopFailingAllocations();
    // Saves that succeed despite the failure are not checked, but any that answer 0 must leave the
    // old text.
    if (result == 0) {
      ++failures;
      EXPECT_EQ(old, ReadFileText(path_)) << n;
    }
  }
  EXPECT_GT(failures, 2);  // the first buffers and at least one growth
}

// Item 10354 is taken from a plain restore only while printer data BidiFlag is 1; without that
// value it stays 0.
TEST_F(SettingsSections, BidiItemsOfAPlainRestore) {
  const std::u16string key54 = Key(context_, 10354);
  ASSERT_FALSE(key54.empty());
  // The writable case runs first, and its deletion leaves no BidiFlag for the second case.
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    if (writable) PutDword(u"BidiFlag", 1);
    ItemSet(context_, 10354, 0);
    WriteFileText(path_, "[ZELM Test]\r\n" + Header(322, ModelCode()) + files_test::Narrow(key54) + "=1\r\n");
    DrvRestoreSettingsFile(printer_, path_.c_str(), 0, context_);
    EXPECT_EQ(writable ? 1u : 0u, ItemGet(context_, 10354, nullptr));
    // Back to no BidiFlag value.
    if (writable) DeletePrinterDataW(printer_, const_cast<WCHAR*>(u"BidiFlag"));
  }
}

TEST_F(SettingsSections, ReadLoadsTheFileOnceAndSaveWritesOneSection) {
  // Creates the file before the counters are reset.
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, path_.c_str(), kXferWrite, context_));
  zwin::test::ResetProfileCounters();
  // With kXferPreset the save writes its section in one call and never key by key.
  ASSERT_EQ(1, DrvTransferSettingsSection(printer_, path_.c_str(), kXferWrite | kXferPreset, context_));
  EXPECT_EQ(1u, zwin::test::ProfileSectionWrites());
  EXPECT_EQ(0u, zwin::test::ProfileKeyWrites());
  zwin::test::ResetProfileCounters();
  // A silent read reaches kLoadOk with no per-key profile reads.
  DrvTransferSettingsSection(printer_, path_.c_str(), kXferRead | kXferSilent, context_);
  EXPECT_EQ(static_cast<LONG>(kLoadOk), GetSettingsLoadStatus(context_));
  EXPECT_EQ(0u, zwin::test::ProfileKeyReads());
}

// With the tray lock on and item 13 at 4, a file whose dmDefaultSource is other than 4, missing or
// empty is refused as kLoadLocked. The restore then answers 0, shows one message naming the file,
// and the media item stays 1.
TEST_F(SettingsSections, TrayLockRefusesDifferingValues) {
  ItemSet(context_, 10419, 1);  // tray lock
  ItemSet(context_, 13, 4);
  ItemSet(context_, kItemMediaType, 1);
  const std::string media = files_test::Narrow(Key(context_, kItemMediaType));
  struct Case {
    const char* tray;  // null: no key
    LONG status;
  };
  // A repeated key reads as its first occurrence in the check and the
  // transfer alike: the later 5 neither passes the check nor is taken.
  const Case cases[] = {{"4", kLoadOk},
                        {"5", kLoadLocked},
                        {nullptr, kLoadLocked},
                        {"", kLoadLocked},
                        {"4\r\ndmCopies=1\r\ndmDefaultSource=5", kLoadOk},
                        {"5\r\ndmCopies=1\r\ndmDefaultSource=4", kLoadLocked}};
  // Item 13 must never change, whichever case loads.
  const ULONGLONG tray = ItemGet(context_, 13, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tray ? c.tray : "missing");
    std::string text = "[ZELM Test]\r\n" + Header(322, ModelCode()) + media + "=260\r\n";
    if (c.tray) text += "dmDefaultSource=" + std::string(c.tray) + "\r\n";
    WriteFileText(path_, text);
    zwin::test::ClearMessageBoxes();
    if (c.status == kLoadLocked) zwin::test::QueueMessageBoxAnswer(IDOK);
    const int result = DrvRestoreSettingsFile(printer_, path_.c_str(), 0, context_);
    EXPECT_TRUE(c.status != kLoadLocked || result == 0);
    EXPECT_EQ(c.status, GetSettingsLoadStatus(context_));
    EXPECT_EQ(c.status == kLoadOk ? 260u : 1u, ItemGet(context_, kItemMediaType, nullptr));
    EXPECT_EQ(tray, ItemGet(context_, 13, nullptr));
    auto boxes = zwin::test::MessageBoxes();
    ASSERT_EQ(c.status == kLoadLocked ? 1u : 0u, boxes.size());
    if (!boxes.empty()) {
      EXPECT_NE(std::u16string::npos, boxes[0].text.find(path_));
    }
    // Back to 1 for the next case, since a successful one leaves 260.
    ItemSet(context_, kItemMediaType, 1);
  }
}

// Items 1201 to 1216 are absent from a plain save. A preset read of a file giving 1201 a new value
// leaves the item as it was.
TEST_F(SettingsSections, LockInfoItemsNeverWrittenOrRead) {
  ASSERT_FALSE(Key(context_, 1201).empty());
  ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
  std::vector<std::u16string> keys = SectionKeys(path_, ctx_test::kDriverName);
  ASSERT_FALSE(keys.empty());
  for (WORD item = 1201; item <= 1216; ++item)
    EXPECT_EQ(keys.end(), std::find(keys.begin(), keys.end(), Key(context_, item))) << item;
  const ULONGLONG before = ItemGet(context_, 1201, nullptr);
  WriteFileText(path_, "[ZELM Test]\r\n" + Header(322, ModelCode()) + files_test::Narrow(Key(context_, 1201)) +
                           "=" + std::to_string(before + 1) + "\r\n");
  DrvTransferSettingsSection(printer_, path_.c_str(), kXferRead | kXferPreset, context_);
  EXPECT_EQ(before, ItemGet(context_, 1201, nullptr));
}

// A plain save writes the settings file once (its device items in the same
// section write) and the device section of "zelmpset.txt" once, never key by
// key, and no key twice.
TEST_F(SettingsSections, PlainSaveWritesEachFileOnce) {
  ItemSet(context_, 10419, 1);  // a lock bit: the lock-info items take part
  zwin::test::ResetProfileCounters();
  ASSERT_EQ(1, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
  // No key writes and two section writes: one for the settings file and one for the device section
  // of zelmpset.txt.
  EXPECT_EQ(0u, zwin::test::ProfileKeyWrites());
  EXPECT_EQ(2u, zwin::test::ProfileSectionWrites());
  std::vector<std::u16string> keys = SectionKeys(path_, ctx_test::kDriverName);
  ASSERT_FALSE(keys.empty());
  // A sorted copy with no equal neighbours means no key is written twice.
  std::vector<std::u16string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
  // The key of item 10354 is among them whenever the model names it.
  const std::u16string bidi = Key(context_, 10354);
  if (!bidi.empty()) {
    EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), bidi));
  }
}

// A save that cannot write the file answers 0 and leaves it byte for byte.
TEST_F(SettingsSections, FailedPlainSaveLeavesTheOldFile) {
  const std::string old = "[ZELM Printer Driver]\r\nQstVersion=1\r\nold=1\r\n";
  WriteFileText(path_, old);
  // The read-only attribute makes the write fail.
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  ItemSet(context_, kItemMediaType, 7);
  EXPECT_EQ(0, DrvSaveSettingsFile(printer_, path_.c_str(), 0, context_));
  EXPECT_EQ(old, ReadFileText(path_));
  // Clears the attribute so the file is writable again.
  SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The driver's default settings file: the header and the device items in
// its language section, in one write; 10001-10003 stay out, and the font
// tables go out as 0 while the items keep their values.
TEST_F(SettingsSections, DeviceItemsToTheDefaultSettingsFile) {
  // The first call, before DefaultQst is set, answers 1 and writes nothing.
  EXPECT_EQ(1, DrvSaveDeviceItemsToDefaultQst(context_));  // no DefaultQst: nothing to do
  const std::u16string ini = DriverIniPath(context_);
  const std::u16string section = GetLanguageSection(context_);
  ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"DefaultQst", u"default.qst", ini.c_str()));
  ItemRecord* font = nullptr;
  WORD fontItem = 0;
  // Picks the first of items 10004 to 10009 that has a key and is neither text nor a pointer item.
  // If there is none, the font checks below are skipped.
  for (WORD item = 10004; item <= 10009 && !font; ++item) {
    ItemRecord* row = ItemFind(context_, item);
    if (row && !Key(context_, item).empty() && !ItemIsText(row) && !ItemIsPointerItem(item)) {
      font = row;
      fontItem = item;
    }
  }
  // Set to 3 so the written 0 differs from the item's value.
  if (font) ItemValueWrite(context_, font, 3);
  zwin::test::ResetProfileCounters();
  ASSERT_EQ(1, DrvSaveDeviceItemsToDefaultQst(context_));
  EXPECT_EQ(1u, zwin::test::ProfileSectionWrites());
  EXPECT_EQ(0u, zwin::test::ProfileKeyWrites());
  const std::u16string file = DriverFile(u"default.qst");
  const std::vector<std::u16string> keys = SectionKeys(file, section);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(u"QstVersion", keys[0]);
  // Items 10001 to 10003 stay out wherever they have a key.
  for (WORD item = 10001; item <= 10003; ++item) {
    if (Key(context_, item).empty()) continue;
    EXPECT_EQ(keys.end(), std::find(keys.begin(), keys.end(), Key(context_, item))) << item;
  }
  if (font != nullptr) {
    EXPECT_EQ(u"0", IniGet(file, section, Key(context_, fontItem).c_str()));
    EXPECT_EQ(3u, ItemGet(context_, fontItem, nullptr));
  }
}

// The export writes the fixed section of the settings data in the data
// folder: the header and the preset items only; the printer's name stays.
TEST_F(SettingsSections, ExportOfTheSettingsDataSection) {
  WCHAR pset[260] = {};
  DataFolderPath(pset, 260, u"zelmpset.txt", context_);
  const std::u16string folder = std::u16string(pset).substr(0, std::u16string(pset).rfind(u'\\'));
  // The folder of zelmpset.txt must exist. The result is not checked, so an existing folder is
  // fine.
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_EQ(1, DrvExportQsdSection(printer_, path_.c_str(), kXferWrite, context_));
  const std::vector<std::u16string> keys = SectionKeys(pset, u"ZELMQsdSection");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(u"QstVersion", keys[0]);
  EXPECT_EQ(std::u16string(u"ZELM Test"), std::u16string(PrinterNameGet(context_)));
  const std::u16string media = Key(context_, kItemMediaType);
  ItemRecord* row = ItemFind(context_, kItemMediaType);
  ASSERT_NE(row, nullptr);
  // State bits 2 and 3 mark a preset item. The media key is in the section exactly when they are
  // not both 0.
  const bool presetItem = ((row->state >> 2) & 3u) != 0;
  EXPECT_EQ(presetItem, std::find(keys.begin(), keys.end(), media) != keys.end());
  EXPECT_TRUE(SectionKeys(path_, ctx_test::kDriverName).empty());  // the path is not written
}

}  // namespace
