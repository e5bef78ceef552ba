// Default device modes of new contexts, versions, the size conversions and
// the merge's classification of incoming private parts.
#include <cstring>

#include "devmode_fixture.h"
#include "settings/devmode_public.h"
#include "settings/free_size.h"
#include "settings/private_fields.h"
#include "zwin/errors.h"

namespace {

using devmode_test::DevmodeTest;

// The buffer starts zeroed, so an item that writes nothing gives an empty string; the result is
// the text up to the first null.
std::u16string Text(SettingsContext* context, WORD item) {
  WCHAR buffer[64] = {};
  ItemGetString(context, ItemFind(context, item), buffer, 64);
  return buffer;
}

// A context on a printer without a stored device mode: the header, sizes and version come from the
// driver, and the string items from the model defaults.
TEST_F(DevmodeTest, NewContextTakesTheModelDefaults) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  DriverDevmode* dm = Dm(context);
  EXPECT_EQ(0, std::memcmp(dm->header.signature, "ZELM", 4));
  // 220 public bytes plus 1016 private bytes make the 1236-byte device mode; 1236 is also the
  // area-2 offset that ExpectLiveOffsets checks.
  EXPECT_EQ(dm->pub.dmSize, 220);
  EXPECT_EQ(dm->pub.dmDriverExtra, 1016);
  EXPECT_EQ(DmReadDword(dm, DM_OFF_VERSION), 322u);
  ExpectLiveOffsets(context);
  EXPECT_EQ(Text(context, 1250), u"9.00");
  EXPECT_EQ(Text(context, 115), u"Arial");
  EXPECT_EQ(Text(context, 525), u"Arial");
  // The y resolution is kept equal to the print quality.
  EXPECT_EQ(dm->pub.dmYResolution, dm->pub.dmPrintQuality);
  EXPECT_EQ(dm->state.defaultSettings, 1);
  EXPECT_EQ(dm->state.defaultRst, 1);
  EXPECT_EQ(dm->state.osGeneration, 2);
  EXPECT_EQ(std::string(dm->header.iniFileName), "zelmcfg.ini");
  // The common-settings mark: not in the exclusion library's build.
  bool exclusion = g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION;
  EXPECT_EQ(std::string(dm->header.qcomMark), exclusion ? "" : "QCOMMON");
  EXPECT_EQ(dm->header.qcomVersion, exclusion ? 0 : 5);
  EXPECT_TRUE(DmIsOwnDevmode(&dm->pub));
}

TEST_F(DevmodeTest, JapaneseResourceLibraryGivesTheJapaneseFace) {
  WCHAR buffer[kUiFontNameChars];
  // Called with a null context; the text it hands back is compared as a string, so it must be
  // null-terminated within kUiFontNameChars.
  EXPECT_EQ(std::u16string(GetDefaultUiFontName(nullptr, buffer)), u"Arial");
}

TEST_F(DevmodeTest, PrinterDevmodeOfThisDriverIsTakenUnlessKind3) {
  // A stored device mode of this driver with another copy count and garbage
  // area words: taken by kinds 0-2 (through the printer's default) and by
  // kind 3 only through the identity test; the words are ours either way.
  AddPrinter();
  // The source context only supplies a device mode of this driver to store; the second AddPrinter
  // makes printer_ the "ZELM Stored" printer, so the Create calls below open that one.
  SettingsContext* source = Create();
  ASSERT_NE(source, nullptr);
  std::vector<BYTE> stored = Own(source);
  // Copies 7 marks the stored public part; the three area words get values that must not reach the
  // live device mode.
  As(stored)->pub.dmCopies = 7;
  DmWriteWord(stored.data(), DM_OFF_AREA1, 0x7777);
  DmWriteWord(stored.data(), DM_OFF_AREA2, 0xFFFF);
  DmWriteWord(stored.data(), DM_OFF_AREA3, 0x1234);
  AddPrinter(stored, u"ZELM Stored");
  // Only creation modes 2 and 3 are run, and both must end with 7 copies and the live area words.
  for (WORD mode : {2, 3}) {
    SCOPED_TRACE(mode);
    SettingsContext* context = Create(mode);
    ASSERT_NE(context, nullptr);
    ExpectLiveOffsets(context);
    EXPECT_EQ(Dm(context)->pub.dmCopies, 7);
    // The graphics library keeps the work items of the printer's device mode.
    bool taken = mode != 3;
    // Item 1250 keeps its default "9.00" unless the stored device mode was taken and the build is
    // the graphics library, where it comes out empty.
    bool workDefaults = !taken || g_zelmLibraryKind != ZELM_LIBRARY_GRAPHICS;
    EXPECT_EQ(Text(context, 1250), workDefaults ? u"9.00" : u"");
  }
}

TEST_F(DevmodeTest, VersionCompare) {
  struct Case {
    DWORD a, b;
    int result;
  };
  // From the table: 0 whenever a is at or above b; 1 for a lower 3xx against 322; 2 when a is in
  // major 2 or b is in a higher major than a.
  const Case cases[] = {{321, 322, 1}, {300, 322, 1}, {322, 322, 0}, {401, 322, 0},
                        {250, 322, 2}, {250, 260, 2}, {323, 322, 0}, {322, 401, 2}};
  for (const Case& c : cases) EXPECT_EQ(DevmodeVersionCompare(c.a, c.b), c.result) << c.a << " " << c.b;
  // A null device mode gives -1.
  EXPECT_EQ(DevmodeVersionCheck(nullptr), -1);
}

TEST_F(DevmodeTest, SpecVersionFromSize) {
  DEVMODEW dm{};
  dm.dmSpecVersion = 0x0123;
  // Only sizes 188, 212 and 220 map to a spec version; any other size, 156 here, returns the
  // field's own 0x0123.
  const std::pair<WORD, WORD> cases[] = {{188, 0x0320}, {212, 0x0400}, {220, 0x0401}, {156, 0x0123}};
  for (auto [size, version] : cases) {
    dm.dmSize = size;
    EXPECT_EQ(DmSpecVersionFromSize(&dm), version) << size;
  }
  // A null device mode gives 0.
  EXPECT_EQ(DmSpecVersionFromSize(nullptr), 0);
}

TEST_F(DevmodeTest, ConvertByModeSizesTheBuffers) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  std::vector<BYTE> input = Own(context);
  std::vector<BYTE> output(1300, 0);
  // One byte short of 188 + 1016: the call fails, writes the needed 1204 back into size and sets
  // ERROR_INSUFFICIENT_BUFFER, so the retry with the updated size succeeds.
  LONG size = 1203;
  SetLastError(0);
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(output.data()), &size,
                                 CDM_CONVERT351), 0);
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(output.data()), &size,
                                 CDM_CONVERT351), 1);
  EXPECT_EQ(size, 1204);
  const auto* out = reinterpret_cast<const DEVMODEW*>(output.data());
  EXPECT_EQ(out->dmSize, 188);
  EXPECT_EQ(out->dmSpecVersion, 0x0320);
  EXPECT_EQ(out->dmDriverVersion, 0x0350);
  EXPECT_EQ(out->dmDriverExtra, 1016);
  // The private part moves from offset 220 in the input to offset 188 in the 3.51 output, right
  // after its smaller public part.
  EXPECT_EQ(0, std::memcmp(output.data() + 188, input.data() + 220, 1016));

  // CDM_DRIVER_DEFAULT with too small a size returns 0 and reports 1236; with that size it returns
  // 2, as mode 9 does even with a null output.
  size = 100;
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(output.data()), &size,
                                 CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(size, 1236);
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(output.data()), &size,
                                 CDM_DRIVER_DEFAULT), 2);
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), nullptr, &size, 9), 2);
  SetLastError(0);
  // A null size pointer is rejected with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), nullptr, nullptr, CDM_CONVERT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // CDM_CONVERT: into an output of this driver's sizes.
  std::vector<BYTE> own(1236, 0);
  // The output already carries this driver's sizes; 1236 bytes succeed and 1235 fail.
  As(own)->pub.dmSize = 220;
  As(own)->pub.dmDriverExtra = 1016;
  size = 1236;
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(own.data()), &size, CDM_CONVERT), 1);
  EXPECT_EQ(size, 1236);
  EXPECT_EQ(0, std::memcmp(own.data() + 220, input.data() + 220, 1016));
  size = 1235;
  EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(input), reinterpret_cast<DEVMODEW*>(own.data()), &size, CDM_CONVERT), 0);

  // Inputs too short to hold their own sizes convert nothing.
  for (WORD bad : {0, 71, 75}) {
    std::vector<BYTE> shortInput(input);
    As(shortInput)->pub.dmSize = bad;
    size = 1236;
    SetLastError(0);
    EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(shortInput), reinterpret_cast<DEVMODEW*>(own.data()), &size,
                                   CDM_CONVERT), 0) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad;
    size = 1204;
    EXPECT_EQ(ConvertDevmodeByMode(nullptr, Pub(shortInput), reinterpret_cast<DEVMODEW*>(output.data()), &size,
                                   CDM_CONVERT351), 0) << bad;
  }
}

TEST_F(DevmodeTest, InputConversionByPublicSize) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  std::vector<BYTE> destination = Own(context);
  std::vector<BYTE> source = Own(context);
  // A 156-byte public part (not a 3.51 device mode) with a whole private part.
  std::vector<BYTE> small(156 + 1016, 0);
  std::memcpy(small.data(), source.data(), 156);
  std::memcpy(small.data() + 156, source.data() + 220, 1016);
  small[156 + 400] = 0x5A;
  As(small)->pub.dmSize = 156;
  As(small)->pub.dmSpecVersion = 0x0400;
  // The result is 156 + 1016 = 1172 bytes read; the private part is placed at offset 220 and the
  // destination keeps its own dmSize of 220.
  EXPECT_EQ(ConvertInputDevmode(Pub(small), reinterpret_cast<DEVMODEW*>(destination.data())), 156 + 1016);
  EXPECT_EQ(destination[220 + 400], 0x5A);
  EXPECT_EQ(As(destination)->pub.dmSize, 220);

  // Another driver version: only the public part.
  std::vector<BYTE> other(source);
  // With a foreign driver version the call returns -1: the public copies (9) arrive, the private
  // marker 0x6B does not.
  As(other)->pub.dmDriverVersion = 0x0123;
  As(other)->pub.dmCopies = 9;
  other[220 + 400] = 0x6B;
  destination = Own(context);
  EXPECT_EQ(ConvertInputDevmode(Pub(other), reinterpret_cast<DEVMODEW*>(destination.data())), -1);
  EXPECT_EQ(As(destination)->pub.dmCopies, 9);
  EXPECT_NE(destination[220 + 400], 0x6B);

  // A 188-byte input: the private part up to the smaller size, no version test.
  std::vector<BYTE> old(188 + 500, 0);
  std::memcpy(old.data(), source.data(), 188);
  As(old)->pub.dmSize = 188;
  As(old)->pub.dmDriverExtra = 500;
  // The 188-byte input carries driver version 0x0350, the one CDM_CONVERT351 writes.
  As(old)->pub.dmDriverVersion = 0x0350;
  std::memset(old.data() + 188, 0x3C, 500);
  destination = Own(context);
  // Only the 500 private bytes given are copied, to offsets 220 to 719; offset 720 keeps the
  // destination's own byte.
  EXPECT_EQ(ConvertInputDevmode(Pub(old), reinterpret_cast<DEVMODEW*>(destination.data())), 188 + 500);
  EXPECT_EQ(destination[220], 0x3C);
  EXPECT_EQ(destination[220 + 499], 0x3C);
  EXPECT_EQ(destination[220 + 500], source[220 + 500]);
}

TEST_F(DevmodeTest, OutputOnlyFlagsChangeNothing) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  // The snapshot covers all sizeof(ItemAreas) bytes, so any write by the merge would show.
  std::vector<BYTE> before(context->itemAreas->bytes, context->itemAreas->bytes + sizeof(ItemAreas));
  std::vector<BYTE> input = Own(context);
  As(input)->pub.dmCopies = 5;
  EXPECT_EQ(DmConvertFromInput(context, Pub(input), kMergeOutput), 1);
  EXPECT_EQ(0, std::memcmp(before.data(), context->itemAreas->bytes, before.size()));
}

// Classification of the incoming private part: {version, own tag, kept}.
TEST_F(DevmodeTest, IncomingPrivatePartByVersionAndOwner) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  struct Case {
    const char* name;
    DWORD version;
    bool foreignTag;
    bool kept;
  };
  const Case cases[] = {
      {"own", 322, false, true},
      {"newer major: kept unconverted", 401, false, true},
      {"older minor: converted", 321, false, true},
      {"major 2: replaced", 250, false, false},
      {"foreign tag: replaced", 322, true, false},
  };
  constexpr WORD kProbe = 119;  // zdmSortType, a private item
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(context, kProbe, 1);
    std::vector<BYTE> input = Own(context);
    DmWriteDword(input.data(), DM_OFF_VERSION, c.version);
    if (c.foreignTag) DmWriteDword(input.data(), DM_OFF_PRIVATE_TAG, 0x12345678);
    // The 6 goes into the input copy at the item's offset, not into the context.
    ItemValueWriteIn(input.data(), ItemFind(context, kProbe), 6);
    EXPECT_EQ(DmConvertFromInput(context, Pub(input), kMergeInBuffer), 1);
    EXPECT_EQ(ItemValueReadIn(context->itemAreas, ItemFind(context, kProbe)) == 6, c.kept);
    ExpectLiveOffsets(context);
    // The converted and replaced ones carry this model's version.
    if (c.version == 321 || !c.kept) {
      EXPECT_EQ(DmReadDword(Dm(context), DM_OFF_VERSION), 322u);
    }
  }
}

TEST_F(DevmodeTest, ProcessOwnedBytesSurviveAnyPrivatePart) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  DriverDevmode* dm = Dm(context);
  // These state bytes, the front function and the locked print method are set on the live device
  // mode, and the input clears them or carries other values.
  dm->state.noPermission = 1;
  dm->state.deviceSheet = 1;
  dm->state.bidiFunc = 0xA5;
  dm->state.terminalServer = 1;
  DmSetFrontFunc(dm, 0x0BADF00D);
  DmSetLockPrnMethod(dm, 3);
  std::vector<BYTE> input = Own(context);
  DriverDevmode* in = As(input);
  std::memset(&in->state, 0, sizeof in->state);
  DmSetFrontFunc(in, 0);
  DmSetLockPrnMethod(in, 9);
  ASSERT_EQ(DmConvertFromInput(context, Pub(input), kMergeInBuffer), 1);
  EXPECT_EQ(dm->state.noPermission, 1);
  EXPECT_EQ(dm->state.deviceSheet, 1);
  EXPECT_EQ(dm->state.bidiFunc, 0xA5);
  EXPECT_EQ(dm->state.terminalServer, 1);
  EXPECT_EQ(DmGetFrontFunc(dm), 0x0BADF00Du);
  // The print method is the printer's only while its lock bit is set.
  EXPECT_EQ(DmGetLockPrnMethod(dm), 9);
  // Item 10424 is set before the copy, so the input carries the lock bit too.
  Set(context, 10424, 1);
  input = Own(context);
  DmSetLockPrnMethod(As(input), 5);
  DmSetLockPrnMethod(dm, 3);
  ASSERT_EQ(DmConvertFromInput(context, Pub(input), kMergeInBuffer), 1);
  // With the lock bit set and no flag, the live method 3 stays; with kMergeKeepLockedMethod the
  // input's 5 is taken.
  EXPECT_EQ(DmGetLockPrnMethod(dm), 3);
  ASSERT_EQ(DmConvertFromInput(context, Pub(input), kMergeInBuffer | kMergeKeepLockedMethod), 1);
  EXPECT_EQ(DmGetLockPrnMethod(dm), 5);
}

}  // namespace

namespace {

// The exclusion library leaves a locked item at its value; the others reset it.
TEST_F(DevmodeTest, LockedItemsAndModelDefaults) {
  AddPrinter();
  SettingsContext* context = Create();
  ASSERT_NE(context, nullptr);
  DmItemsFromModelDefaults(context);
  LONG duplexDefault = Get(context, 58);
  // Flipping between 0 and 1 guarantees the value differs from the model default.
  Set(context, 58, duplexDefault == 0 ? 1 : 0);
  LONG locked = Get(context, 58);
  Set(context, 10423, 1);  // duplex lock
  DmItemsFromModelDefaults(context);
  bool exclusion = g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION;
  // With the duplex lock (item 10423) set, the exclusion build keeps the flipped value and the
  // other builds return to the default.
  EXPECT_EQ(Get(context, 58), exclusion ? locked : duplexDefault);
  // Without the lock bit every build takes the default.
  Set(context, 10423, 0);
  Set(context, 58, locked);
  DmItemsFromModelDefaults(context);
  EXPECT_EQ(Get(context, 58), duplexDefault);
}

}  // namespace
