// Statuses 47 (header and footer) and 55 (copy protection) through the
// exports on the sample printer, and on small models where the sample cannot
// show a case.
#include <cstring>
#include <memory>
#include <string>

#include "api/status_handlers.h"
#include "model_fixture.h"
#include "settings/item_access.h"
#include "zwin/machine.h"

namespace exc_api_test {
namespace {

// Reads the item's string into a zeroed 80-character buffer and narrows each wide character to
// char up to the first null. Only ASCII round-trips, and an item with no text reads as empty.
std::string Text(SettingsContext* c, WORD item) {
  WCHAR wide[80] = {};
  ItemGetString(c, ItemFind(c, item), wide, 80);
  std::string out;
  for (const WCHAR* p = wide; *p; ++p) out += static_cast<char>(*p);
  return out;
}

class HfTest : public InstanceTest {
 protected:
  // The face list is installed before OpenInstance, so the instance sees exactly these four faces.
  // The last one, 31 characters long, is the longest face the copy-protect checks accept.
  void SetUp() override {
    ApiTest::SetUp();
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.fontFaces = u"Arial;Courier New!;@Arial;A Face Whose Name Is 31 Chars L";
    zwin::SetMachineProfile(p);
    OpenInstance();
  }
  // Returns a record with three element bits on and each position, form, size and order at a value
  // the sample accepts. The version argument lets VersionsAndLevels build older and newer records.
  static ZelmHeaderFooterRecord Hf(int version = 2) {
    ZelmHeaderFooterRecord r{};
    r.version = version;
    r.elements = 7;
    strcpy(r.fontName, "Arial");
    r.fontPoint = 12;
    r.datePosition = 1;
    r.dateForm = 2;
    r.pagePosition = 4;
    r.pageForm = 1;
    r.textPosition = 6;
    r.textForm = 2;
    strcpy(r.text, "Confidential");
    r.order = 1;
    return r;
  }
  // Returns a record in the given mode with every field inside the sample's ranges, so each check
  // case changes just one field.
  static ZelmCopyProtectRecord Cp(int mode = 2) {
    ZelmCopyProtectRecord r{};
    r.version = 1;
    r.mode = mode;
    r.color = 4;
    r.density = 2;
    r.maskPattern = 0;
    r.switchPattern = 1;
    strcpy(r.text, "COPY");
    strcpy(r.fontName, "Arial");
    r.fontPoint = 30;
    r.fontStyle = 1;
    r.angle = 45;
    r.position = 0;
    r.linePitch = 3;
    r.reverse = 0;
    r.outline = 3;
    return r;
  }
  int Set(int id, void* r) { return ZELMDrvSetStatus(handle_, id, r, nullptr, 1); }
  int Error() { return ZELMDrvGetLastError(handle_); }

};

TEST_F(HfTest, SetsEveryFieldAndReadsThemBack) {
  ZelmHeaderFooterRecord r = Hf();
  // 0x0F has one element bit the sample does not take. The set clears it, and the cleared value 7
  // comes back in the caller's record.
  r.elements = 0x0F;
  EXPECT_EQ(Set(47, &r), 0);
  EXPECT_EQ(r.elements, 7);  // written back into the caller's record
  EXPECT_EQ(Item(ctx_, 100), 1);
  EXPECT_EQ(Item(ctx_, 102), 1);
  EXPECT_EQ(Text(ctx_, 114), "Confidential");
  EXPECT_EQ(Text(ctx_, 115), "Arial");
  ZelmHeaderFooterRecord back{};
  // A version-2 get answers 108, the record's size, and fills every field with the values just
  // set.
  EXPECT_EQ(ZELMDrvGetStatus(handle_, 47, &back, 2), 108);
  EXPECT_EQ(back.version, 2);
  EXPECT_EQ(back.elements, 7);
  EXPECT_STREQ(back.fontName, "Arial");
  EXPECT_EQ(back.fontPoint, 12);
  EXPECT_EQ(back.datePosition, 1);
  EXPECT_EQ(back.dateForm, 2);
  EXPECT_EQ(back.pagePosition, 4);
  EXPECT_EQ(back.pageForm, 1);
  EXPECT_EQ(back.textPosition, 6);
  EXPECT_EQ(back.textForm, 2);
  EXPECT_STREQ(back.text, "Confidential");
  EXPECT_EQ(back.order, 1);
}

// With every element off, the font face and size are neither checked nor written: an empty face
// and size 999 pass, and items 115 and 116 keep Arial and 12.
TEST_F(HfTest, AllOffLeavesTheFontAlone) {
  ZelmHeaderFooterRecord r = Hf();
  ASSERT_EQ(Set(47, &r), 0);
  r = Hf();
  r.elements = 0;
  r.fontName[0] = 0;
  r.fontPoint = 999;
  r.datePosition = 99;  // unchecked while the element is off
  EXPECT_EQ(Set(47, &r), 0);
  EXPECT_EQ(Item(ctx_, 100), 0);
  EXPECT_EQ(Item(ctx_, 101), 0);
  EXPECT_EQ(Item(ctx_, 102), 0);
  EXPECT_EQ(Text(ctx_, 115), "Arial");
  EXPECT_EQ(Item(ctx_, 116), 12);
  EXPECT_EQ(Item(ctx_, 108), 1);  // items of an element that is off keep their values
}

// Each case changes one field of an otherwise good record. It must be refused with error 7, or 8
// for a face the machine cannot use, and none of the record may be written.
TEST_F(HfTest, RefusalsLeaveEverything) {
  ZelmHeaderFooterRecord good = Hf();
  ASSERT_EQ(Set(47, &good), 0);
  struct Case {
    const char* what;
    void (*change)(ZelmHeaderFooterRecord*);
    int error;  // 0: the pipeline's 7
  } const cases[] = {
      {"date position", [](ZelmHeaderFooterRecord* r) { r->datePosition = 9; }, 0},
      {"date form", [](ZelmHeaderFooterRecord* r) { r->dateForm = 99; }, 0},
      {"page position", [](ZelmHeaderFooterRecord* r) { r->pagePosition = 0; }, 0},
      {"page form", [](ZelmHeaderFooterRecord* r) { r->pageForm = 77; }, 0},
      {"text position", [](ZelmHeaderFooterRecord* r) { r->textPosition = 7; }, 0},
      {"text form", [](ZelmHeaderFooterRecord* r) { r->textForm = 3; }, 0},
      {"empty fixed text", [](ZelmHeaderFooterRecord* r) { r->text[0] = 0; }, 0},
      {"text without end", [](ZelmHeaderFooterRecord* r) { memset(r->text, 'x', sizeof r->text); }, 0},
      {"font size", [](ZelmHeaderFooterRecord* r) { r->fontPoint = 5; }, 0},
      {"order", [](ZelmHeaderFooterRecord* r) { r->order = 7; }, 0},
      {"empty face", [](ZelmHeaderFooterRecord* r) { r->fontName[0] = 0; }, 0},
      {"face without end", [](ZelmHeaderFooterRecord* r) { memset(r->fontName, 'A', sizeof r->fontName); }, 0},
      {"raster face", [](ZelmHeaderFooterRecord* r) { strcpy(r->fontName, "Courier New"); }, 8},
      {"vertical face", [](ZelmHeaderFooterRecord* r) { strcpy(r->fontName, "@Arial"); }, 8},
      {"unknown face", [](ZelmHeaderFooterRecord* r) { strcpy(r->fontName, "Nope"); }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZelmHeaderFooterRecord r = Hf();
    // Page position 5 and date form 3 differ from the baseline's 4 and 2, so items 110 and 109
    // still reading 4 and 2 show there was no partial write.
    r.pagePosition = 5;
    r.dateForm = 3;
    c.change(&r);
    EXPECT_EQ(Set(47, &r), -1);
    EXPECT_EQ(Error(), c.error ? c.error : 7);
    EXPECT_EQ(Item(ctx_, 110), 4);
    EXPECT_EQ(Item(ctx_, 109), 2);
    EXPECT_EQ(Text(ctx_, 114), "Confidential");
  }
  // The fixed text is only checked for form 2.
  ZelmHeaderFooterRecord r = Hf();
  r.textForm = 1;
  r.text[0] = 0;
  EXPECT_EQ(Set(47, &r), 0);
  EXPECT_EQ(Text(ctx_, 114), "Confidential");
}

// Version 1 needs level 8 and version 2 needs level 10; their gets answer 104 and 108 bytes.
// Version 0 is read as 1. A version-3 set answers 2 as the newest version, but a version-3 get is
// refused.
TEST_F(HfTest, VersionsAndLevels) {
  struct Case {
    int version, level, result, size;
  } const cases[] = {
      {1, 7, -1, -1}, {1, 8, 0, 104}, {2, 9, -1, -1}, {2, 10, 0, 108},
      {0, 8, 0, 104}, {3, 16, 2, -1},  // a newer set answers the newest version; a get refuses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " at " << c.level);
    SetLevel(c.level);
    // Exactly the version's bytes: ASan shows any access past them.
    const size_t bytes = c.version >= 2 ? sizeof(ZelmHeaderFooterRecord) : ZELM_HEADER_FOOTER_V1_SIZE;
    std::unique_ptr<BYTE[]> buffer(new BYTE[bytes]);
    ZelmHeaderFooterRecord full = Hf(c.version);
    memcpy(buffer.get(), &full, bytes);
    EXPECT_EQ(ZELMDrvSetStatus(handle_, 47, buffer.get(), nullptr, 1), c.result);
    memset(buffer.get(), 0, bytes);
    EXPECT_EQ(ZELMDrvGetStatus(handle_, 47, buffer.get(), c.version), c.size);
  }
}

TEST_F(HfTest, CopyProtectModes) {
  // Mode 2 turns switch 79 on and 515 off, and writes colour 4 into 512 and switch pattern 1 into
  // 517. A version-1 get answers 172 bytes.
  ZelmCopyProtectRecord r = Cp(2);
  ASSERT_EQ(Set(55, &r), 0);
  EXPECT_EQ(Item(ctx_, 79), 1);
  EXPECT_EQ(Item(ctx_, 515), 0);
  EXPECT_EQ(Item(ctx_, 512), 4);
  EXPECT_EQ(Item(ctx_, 517), 1);
  EXPECT_EQ(Item(ctx_, 528), 45);  // position 0 keeps the angle
  ZelmCopyProtectRecord back{};
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 55, &back, 1), 172);
  EXPECT_EQ(back.mode, 2);
  EXPECT_EQ(back.color, 4);
  EXPECT_EQ(back.density, 2);
  EXPECT_EQ(back.switchPattern, 1);
  EXPECT_STREQ(back.text, "COPY");
  EXPECT_STREQ(back.fontName, "Arial");
  EXPECT_EQ(back.fontPoint, 30);
  EXPECT_EQ(back.fontStyle, 1);
  EXPECT_EQ(back.angle, 45);
  EXPECT_EQ(back.outline, 3);

  // Mode 3 leaves colour, density, mask and switch pattern alone.
  r = Cp(3);
  r.color = 6;
  r.density = 5;
  r.switchPattern = 0;
  ASSERT_EQ(Set(55, &r), 0);
  EXPECT_EQ(Item(ctx_, 515), 1);
  EXPECT_EQ(Item(ctx_, 512), 4);
  EXPECT_EQ(Item(ctx_, 513), 2);
  EXPECT_EQ(Item(ctx_, 514), 1);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 55, &back, 1), 172);
  EXPECT_EQ(back.mode, 3);

  // Mode 1 clears the text; a get reports mode 1.
  r = Cp(1);
  ASSERT_EQ(Set(55, &r), 0);
  EXPECT_EQ(Text(ctx_, 524), "");
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 55, &back, 1), 172);
  EXPECT_EQ(back.mode, 1);

  // Mode 0 turns switch 79 off, and the get still answers the full 172 bytes.
  r = Cp(0);
  ASSERT_EQ(Set(55, &r), 0);
  EXPECT_EQ(Item(ctx_, 79), 0);
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 55, &back, 1), 172);
  EXPECT_EQ(back.mode, 0);

  r = Cp(4);
  EXPECT_EQ(Set(55, &r), -1);
  EXPECT_EQ(Item(ctx_, 79), 0);  // the switch written before the checks is rolled back
}

// Before each case, a good mode-2 set writes angle 10, a value no case record carries. A refused
// set that still reads 10 in item 528 and COPY in 524 shows nothing was written. The pairs pin
// each range at its edge: density up to 5, size from 24, angle up to 359, text up to 64 characters
// and face up to 31.
TEST_F(HfTest, CopyProtectChecks) {
  struct Case {
    const char* what;
    void (*change)(ZelmCopyProtectRecord*);
    int result, error;
  } const cases[] = {
      {"colour", [](ZelmCopyProtectRecord* r) { r->color = 1; }, -1, 7},
      {"density at the top", [](ZelmCopyProtectRecord* r) { r->density = 5; }, 0, 0},
      {"density past it", [](ZelmCopyProtectRecord* r) { r->density = 6; }, -1, 7},
      {"mask", [](ZelmCopyProtectRecord* r) { r->maskPattern = 1234; }, -1, 7},
      {"switch pattern", [](ZelmCopyProtectRecord* r) { r->switchPattern = 2; }, -1, 7},
      {"size at the bottom", [](ZelmCopyProtectRecord* r) { r->fontPoint = 24; }, 0, 0},
      {"size below", [](ZelmCopyProtectRecord* r) { r->fontPoint = 23; }, -1, 7},
      {"size negative", [](ZelmCopyProtectRecord* r) { r->fontPoint = -1; }, -1, 7},
      {"style", [](ZelmCopyProtectRecord* r) { r->fontStyle = 9; }, -1, 7},
      {"angle at the top", [](ZelmCopyProtectRecord* r) { r->angle = 359; }, 0, 0},
      {"angle past it", [](ZelmCopyProtectRecord* r) { r->angle = 360; }, -1, 7},
      {"position", [](ZelmCopyProtectRecord* r) { r->position = 3; }, -1, 7},
      {"repeat", [](ZelmCopyProtectRecord* r) { r->position = 64; }, 0, 0},
      {"repeat, pitch past", [](ZelmCopyProtectRecord* r) { r->position = 64; r->linePitch = 11; }, -1, 7},
      {"repeat, reverse 2", [](ZelmCopyProtectRecord* r) { r->position = 64; r->reverse = 2; }, -1, 7},
      {"outline 1", [](ZelmCopyProtectRecord* r) { r->outline = 1; }, -1, 7},
      {"white background", [](ZelmCopyProtectRecord* r) { r->outline = 255; }, 0, 0},
      {"text of 64", [](ZelmCopyProtectRecord* r) { memset(r->text, 'T', 64); r->text[64] = 0; }, 0, 0},
      {"text of 65", [](ZelmCopyProtectRecord* r) { memset(r->text, 'T', 65); }, -1, 7},
      {"empty text", [](ZelmCopyProtectRecord* r) { r->text[0] = 0; }, -1, 7},  // refused after the set
      {"face of 31", [](ZelmCopyProtectRecord* r) { strcpy(r->fontName, "A Face Whose Name Is 31 Chars L"); }, 0, 0},
      {"face of 32", [](ZelmCopyProtectRecord* r) { strcpy(r->fontName, "A Face Whose Name Is 31 Chars Lo"); }, -1, 7},
      {"raster face", [](ZelmCopyProtectRecord* r) { strcpy(r->fontName, "Courier New"); }, -1, 8},
      {"empty face", [](ZelmCopyProtectRecord* r) { r->fontName[0] = 0; }, -1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZelmCopyProtectRecord r = Cp(2);
    r.angle = 10;
    ASSERT_EQ(Set(55, &r), 0);
    r = Cp(2);
    c.change(&r);
    EXPECT_EQ(Set(55, &r), c.result);
    // Accepted cases overwrite items, so the write check is made only for refusals.
    if (c.result == -1) {
      EXPECT_EQ(Error(), c.error);
      EXPECT_EQ(Item(ctx_, 528), 10);
      EXPECT_EQ(Text(ctx_, 524), "COPY");
    }
  }
  // A fixed position other than 0 writes angle 0.
  ZelmCopyProtectRecord r = Cp(2);
  r.position = 4;
  ASSERT_EQ(Set(55, &r), 0);
  EXPECT_EQ(Item(ctx_, 528), 0);
  EXPECT_EQ(Item(ctx_, 519), 0);
  // Repeat over the page.
  r = Cp(2);
  // Position 64 repeats the mark over the page. Pitch 10 and reverse 1 are the top values the
  // checks accept, and the get returns them unchanged.
  r.position = 64;
  r.reverse = 1;
  r.linePitch = 10;
  ASSERT_EQ(Set(55, &r), 0);
  ZelmCopyProtectRecord back{};
  ASSERT_EQ(ZELMDrvGetStatus(handle_, 55, &back, 1), 172);
  EXPECT_EQ(back.position, 64);
  EXPECT_EQ(back.reverse, 1);
  EXPECT_EQ(back.linePitch, 10);
}

// Models the sample cannot show: no margin switch descriptor, a disabled
// margin switch, the order capability and the copy-protect gate off.
class HfModelTest : public ModelTest {
 protected:
  // Only Arial, the face Record uses, is installed, so the face check passes on these small
  // models.
  void SetUp() override {
    ModelTest::SetUp();
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.fontFaces = u"Arial";
    zwin::SetMachineProfile(p);
  }
  // Declares the three element switches, pick-one items 108 and 109, and numeric 116 from 6 to 72.
  // Item 103 and margin switch 67 are left out unless a test adds them.
  std::string Items() {
    std::string body;
    for (WORD item : {100, 101, 102}) body += BooleanItem(item);
    body += PickOneItem(108, {1, 2}) + PickOneItem(109, {0, 1}) + NumericItem(116, 6, 72);
    return body;
  }
  // One element is on and order 999 lies outside any range, so a set that passes shows the order
  // was not checked.
  static ZelmHeaderFooterRecord Record() {
    ZelmHeaderFooterRecord r{};
    r.version = 2;
    r.elements = 1;
    strcpy(r.fontName, "Arial");
    r.fontPoint = 10;
    r.datePosition = 1;
    r.order = 999;
    return r;
  }
};

TEST_F(HfModelTest, MarginSwitchAndOrderCapability) {
  UseModel(Items());
  ZelmHeaderFooterRecord r = Record();
  ItemSet(ctx_, 103, 1);
  // No descriptor of the margin switch passes; without item 103 the order
  // is neither checked nor written, and reads 0.
  EXPECT_EQ(DrvSetStatusHeaderFooter(ctx_, 47, &r, nullptr, 1), 1);
  EXPECT_EQ(DrvCheckSetStatusHeaderFooter(ctx_, 47, &r, nullptr, 1), 1);
  EXPECT_EQ(Item(ctx_, 103), 1);
  ZelmHeaderFooterRecord back{};
  EXPECT_EQ(DrvGetStatusHeaderFooter(ctx_, 47, &back, 2), 108);
  EXPECT_EQ(back.order, 0);

  // A margin switch whose rule row has Yes in the third column refuses the set. With No there, the
  // same set passes and turns 67 on from 0.
  const std::string id = IdentName(67);
  UseModel(Items() + BooleanItem(67) + "*Exclusive: { { " + id + " NULL Yes NULL NULL NULL NULL NULL } }\n");
  EXPECT_EQ(DrvSetStatusHeaderFooter(ctx_, 47, &r, nullptr, 1), -1);
  UseModel(Items() + BooleanItem(67) + "*Exclusive: { { " + id + " NULL No NULL NULL NULL NULL NULL } }\n");
  ItemSet(ctx_, 67, 0);
  EXPECT_EQ(DrvSetStatusHeaderFooter(ctx_, 47, &r, nullptr, 1), 1);
  EXPECT_EQ(Item(ctx_, 67), 1);
}

TEST_F(HfModelTest, CopyProtectGetNeedsItsSwitch) {
  // With no model, the copy-protect get answers -1 whether a record is given or null.
  UseModel("");
  ZelmCopyProtectRecord r{};
  EXPECT_EQ(DrvGetStatusCopyProtect(ctx_, 55, &r, 1), -1);
  EXPECT_EQ(DrvGetStatusCopyProtect(ctx_, 55, nullptr, 1), -1);
}

}  // namespace
}  // namespace exc_api_test
