// The job-information client against the QLTJC64.DLL stand-in.
#include <cstring>
#include <string>

#include "model/mdl_cache.h"
#include "modules/ucf_modules.h"
#include "plugin_fixture.h"
#include "plugins/job_info_client.h"
#include "settings/language.h"
#include "services/path_ini.h"
#include "settings/batch_handover.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/private_fields.h"
#include "zelm/library_kind.h"

namespace {

using plugin_test::PluginTest;

// Fixture that gives each test one settings context made through PluginTest::Make, so the base
// TearDown destroys it; the library is only present in the driver directory once InstallLibrary
// has run.
class JcTest : public PluginTest {
 protected:
  // The base setup runs first, so the printer exists and the QLTJC64_ knobs are removed before the
  // context is made; the assertion stops the test if no context could be created.
  void SetUp() override {
    PluginTest::SetUp();
    context_ = Make();
    ASSERT_NE(nullptr, context_);
  }
  // Whatever built module is named, it is installed as QLTJC64.DLL, so the client finds each
  // variant, such as the one used by the load-failure cases, under the same name.
  void InstallLibrary(const char* built = "QLTJC64.DLL") { Install(built, u"QLTJC64.DLL"); }
  // The client's per-context state in the work area; tests read module, session and ops from it to
  // confirm that nothing stays loaded or open after a call.
  const JcState& State() const { return context_->workArea->jc; }
  SettingsContext* context_ = nullptr;
};

// The job fields of mask 0x389F and a value for each.
struct Field {
  // The settings item that the library value is fetched into or stored from.
  WORD item;
  // Library key; Value3, Value8, Value10 and Value11 live in the process environment rather than
  // the value file, as JcPreset and JcStored handle them.
  const char16_t* key;
  const char16_t* value;
};
// Nine entries; the loops below preset or check every item in this table.
const Field kFields[] = {
    {203, u"Value1", u"1234"},  {204, u"Value2", u"Owner"},    {207, u"Value3", u"jobpw"},
    {202, u"Value4", u"uid"},   {206, u"Value5", u"Document"}, {208, u"Value8", u"stored"},
    {1112, u"Value9", u"user"}, {1113, u"Value10", u"secret"}, {1114, u"Value11", u"netkey"},
};

// With no library in the driver directory, fetch and store both return ERROR_MOD_NOT_FOUND; each
// of the nine items keeps "before", and the provider user code flag set to 1 is left at 1.
TEST_F(JcTest, FetchWithoutTheLibraryChangesNothing) {
  for (const Field& f : kFields) SetItemText(context_, f.item, u"before");
  DmSetProviderUserCodeFlag(context_, 1);
  DmSetProviderUserCode2Flag(context_, 1);
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), JcFetchValues(context_, kJcMaskJobFields));
  for (const Field& f : kFields) EXPECT_EQ(u"before", ItemText(context_, f.item)) << f.item;
  EXPECT_EQ(1u, DmGetProviderUserCodeFlag(context_));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), JcStoreValues(context_, kJcMaskJobFields));
  // The failed attempts keep no module handle.
  EXPECT_EQ(nullptr, State().module);
}

// Only keys present with a non-empty value reach items: Value2 replaces item 204, and Value7 sets
// item 232 to 3 through the extra bit 0x40; Value4 (item 202, never preset) and the empty Value10
// leave "before" in place.
TEST_F(JcTest, FetchReadsWhatTheLibraryHasAndClearsTheProviderFlags) {
  InstallLibrary();
  for (const Field& f : kFields) SetItemText(context_, f.item, u"before");
  JcPreset(u"Value2", u"Owner");
  JcPreset(u"Value7", u"3");
  JcPreset(u"Value10", u"");  // an empty value leaves the item alone
  // Item 232 starts at 1, so reading 3 afterwards shows that the fetch wrote it.
  ItemSet(context_, 232, 1);
  DmSetProviderUserCodeFlag(context_, 1);
  DmSetProviderUserCode2Flag(context_, 1);
  EXPECT_EQ(0u, JcFetchValues(context_, kJcMaskJobFields | 0x40));
  EXPECT_EQ(u"Owner", ItemText(context_, 204));
  EXPECT_EQ(3u, ItemGet(context_, 232, nullptr));
  EXPECT_EQ(u"before", ItemText(context_, 202));
  EXPECT_EQ(u"before", ItemText(context_, 1113));
  // A successful fetch clears the provider user code flag that was set to 1 above.
  EXPECT_EQ(0u, DmGetProviderUserCodeFlag(context_));
  // The fetch opens and closes its own session: the library's open-session counter is back to "0"
  // and no module stays loaded.
  EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
  EXPECT_EQ(nullptr, State().module);
}

// A store with kJcMaskDriverInfo writes "ZELM" as Value256, item 1250's text as Value257 and the
// language id in decimal as Value258; Kind257 and Kind258 record 1 and 4.
TEST_F(JcTest, DriverInfoSendsTheLanguageVersionAndNumber) {
  InstallLibrary();
  // Index 0 has to come from the primary id 0x11 with sub-language 0; the store sends it back as
  // 1041.
  WORD japanese = LanguageIndexFromLangId(0x11, 0);
  ASSERT_EQ(0, japanese);
  ItemSet(context_, 169, japanese);
  SetItemText(context_, 1250, u"9.00");
  EXPECT_EQ(0u, JcStoreValues(context_, kJcMaskDriverInfo));
  EXPECT_EQ(u"ZELM", JcStored(u"Value256"));
  EXPECT_EQ(u"9.00", JcStored(u"Value257"));
  EXPECT_EQ(u"1041", JcStored(u"Value258"));  // 0x0411
  EXPECT_EQ(u"1", JcStored(u"Kind257"));
  EXPECT_EQ(u"4", JcStored(u"Kind258"));

  // Event 57 lets a setting module rewrite the version text first.
  UcfModule row = {};
  // The hook answers only the version-text event: it checks that it is offered a 16-character
  // buffer, copies "9.00a" with its terminator (6 WCHARs) and returns 1, so the store's Value257
  // becomes "9.00a" instead of "9.00".
  row.eventHook = [](SettingsContext*, UINT event, void* argument, void*) -> int {
    if (event != kModuleEventDriverVersionText) return 0;
    auto* args = static_cast<DriverVersionTextEventArgs*>(argument);
    EXPECT_EQ(16u, args->chars);
    std::memcpy(args->buffer, u"9.00a", 6 * sizeof(WCHAR));
    return 1;
  };
  // The one row becomes the context's module table, so the next store consults the hook.
  ASSERT_EQ(1, zelm::test::SetContextModuleRows(context_, &row, 1));
  EXPECT_EQ(0u, JcStoreValues(context_, 0x200));
  EXPECT_EQ(u"9.00a", JcStored(u"Value257"));
}

// Without JcOpenSession, the read, command, language and get calls return 0 and change nothing;
// after it, they act on the single open session until JcCloseSession.
TEST_F(JcTest, SessionOperations) {
  InstallLibrary();
  JcPreset(u"Value2", u"Owner");
  SetItemText(context_, 204, u"before");
  // Without a session nothing is read, written or sent.
  EXPECT_EQ(0u, JcReadValues(context_, 0x2));
  EXPECT_EQ(u"before", ItemText(context_, 204));
  EXPECT_EQ(0u, JcSendCommand(context_, 3));
  EXPECT_EQ(0u, JcSendLanguageInfo(context_));
  EXPECT_EQ(0u, JcGetValue(context_, 12));

  ASSERT_EQ(0u, JcOpenSession(context_));
  // A second open while a session exists also returns 0, and the counter stays at 1.
  EXPECT_EQ(0u, JcOpenSession(context_));  // one session only
  EXPECT_EQ(u"1", Env(u"QLTJC64_OPEN_SESSIONS"));
  // In the open session, get and set of ids 12 and 256 answer kJcResultTooSmall.
  EXPECT_EQ(kJcResultTooSmall, JcGetValue(context_, 12));
  EXPECT_EQ(kJcResultTooSmall, JcSetValue(context_, 12, kJcOpWrite));
  EXPECT_EQ(kJcResultTooSmall, JcGetValue(context_, 256));
  EXPECT_EQ(0u, JcReadValues(context_, 0x2));
  EXPECT_EQ(u"Owner", ItemText(context_, 204));

  // Erasing the line number gives the item its model default, sent as text.
  ItemSet(context_, 232, 7);
  SetItemText(context_, 231, u"0123");
  // Erase with 0x40|0x20 resets item 232 to the model default and sends it as decimal text in
  // Value7, and empties Value6 and item 231.
  EXPECT_EQ(0u, JcEraseValues(context_, 0x40 | 0x20));
  DWORD telLineDefault = static_cast<DWORD>(MdlGetDefaultValue(232, context_));
  EXPECT_EQ(telLineDefault, ItemGet(context_, 232, nullptr));
  // The expected text is the default's decimal digits widened to UTF-16; a default of 0, for
  // example, must appear as u"0".
  std::string digits = std::to_string(telLineDefault);
  EXPECT_EQ(std::u16string(digits.begin(), digits.end()), JcStored(u"Value7"));
  EXPECT_EQ(u"", JcStored(u"Value6"));
  EXPECT_EQ(u"", ItemText(context_, 231));

  ItemSet(context_, 169, 16);  // Chinese, sub-language 2
  EXPECT_EQ(0u, JcSendLanguageInfo(context_));
  // The language goes out as two comma-separated numbers, here 4 and 2 for index 16.
  EXPECT_EQ(u"4,2", JcStored(u"Language"));
  EXPECT_EQ(0u, JcSendCommand(context_, 9));
  EXPECT_EQ(0u, JcSendCommand(context_, 256));
  // Each command is appended to Commands with a trailing comma, in call order.
  EXPECT_EQ(u"9,256,", JcStored(u"Commands"));
  // A store inside the caller's session leaves that session open.
  SetItemText(context_, 204, u"Stored");
  EXPECT_EQ(0u, JcStoreValues(context_, 0x2));
  EXPECT_EQ(u"Stored", JcStored(u"Value2"));
  // The counter stays at "1": the store neither opened nor closed a session of its own.
  EXPECT_EQ(u"1", Env(u"QLTJC64_OPEN_SESSIONS"));
  EXPECT_EQ(0u, JcSendCommand(context_, 2));
  EXPECT_EQ(u"9,256,2,", JcStored(u"Commands"));
  // Closing brings the counter to 0 and releases both the session and the module.
  EXPECT_EQ(0u, JcCloseSession(context_));
  EXPECT_EQ(u"0", Env(u"QLTJC64_OPEN_SESSIONS"));
  EXPECT_EQ(nullptr, State().module);
  EXPECT_EQ(nullptr, State().session);
}

// Each case breaks a different load step: a variant built without an export, or the version check
// or session open refused through a knob set to 50.
TEST_F(JcTest, LoadFailuresLeaveNothingLoaded) {
  struct Case {
    const char* what;
    const char* built;
    const char16_t* knob;
  } cases[] = {
      {"missing export", "QLTJC64_nodispose.DLL", nullptr},
      {"version refused", "QLTJC64.DLL", u"QLTJC64_REFUSE_VERSION"},
      {"session refused", "QLTJC64.DLL", u"QLTJC64_REFUSE_OPEN"},
  };
  // Counted before the loop, so each case can show that a failed load unloaded everything it had
  // loaded.
  int loaded = zwin::test::LoadedModuleCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallLibrary(c.built);
    // The knob is set for this case only and removed at the end, so the next case starts without
    // it.
    if (c.knob) SetEnv(c.knob, u"50");
    SetItemText(context_, 204, u"before");
    JcPreset(u"Value2", u"Owner");
    EXPECT_NE(0u, JcOpenSession(context_));
    EXPECT_NE(0u, JcFetchValues(context_, 0x2));
    EXPECT_EQ(u"before", ItemText(context_, 204));
    // Each broken library makes JcIsAvailable return 0, and no module or ops table is kept.
    EXPECT_EQ(0, JcIsAvailable(context_));
    EXPECT_EQ(nullptr, State().module);
    EXPECT_EQ(nullptr, State().ops);
    EXPECT_EQ(loaded, zwin::test::LoadedModuleCount());
    if (c.knob) SetEnv(c.knob, nullptr);
  }
  // With the good library back, availability is 1, and the check itself leaves no module loaded.
  InstallLibrary();
  EXPECT_EQ(1, JcIsAvailable(context_));
  EXPECT_EQ(nullptr, State().module);
}

TEST_F(JcTest, StoreReportsTheFirstRefusedWrite) {
  InstallLibrary();
  SetItemText(context_, 204, u"Owner");
  SetEnv(u"QLTJC64_REFUSE_WRITES", u"31");
  // With writes refused with code 31, the store returns that code for the first refused value, and
  // Value2 stays absent from the file.
  EXPECT_EQ(31u, JcStoreValues(context_, 0x2 | 0x4));
  EXPECT_EQ(u"<none>", JcStored(u"Value2"));
  SetEnv(u"QLTJC64_REFUSE_WRITES", nullptr);
  EXPECT_EQ(0u, JcStoreValues(context_, 0x2 | 0x4));
  EXPECT_EQ(u"Owner", JcStored(u"Value2"));
}

TEST_F(JcTest, OverLongValueIsCutWhereACharacterEnds) {
  InstallLibrary();
  SetCodePage(932);
  // Nine double-byte characters for a 9-byte item: four fit with the
  // terminator, and no lead byte is left behind.
  JcPreset(u"Value1", u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F\u3051");
  // kJcMaskUserCode fetches Value1 into item 203.
  EXPECT_EQ(0u, JcFetchValues(context_, kJcMaskUserCode));
  EXPECT_EQ(u"\u3042\u3044\u3046\u3048", ItemText(context_, 203));
  // A text far longer than the item's buffer goes through a block of its own.
  JcPreset(u"Value2", std::u16string(300, u'o'));
  // A 300-character value arrives as its first 16 characters; ItemText reads into 300 WCHARs, so
  // the 16-character cut comes from the item, not the helper.
  EXPECT_EQ(0u, JcFetchValues(context_, 0x2));
  EXPECT_EQ(std::u16string(16, u'o'), ItemText(context_, 204));
}

// Without the library, registration returns ERROR_MOD_NOT_FOUND, resets the flag and stores
// nothing; with it, the call returns 0, leaves the flag at 1 and stores the driver-info values.
TEST_F(JcTest, RegisterDriverInfoWithAndWithoutTheLibrary) {
  DmSetProviderUserCodeFlag(context_, 1);
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), JcRegisterDriverInfo(context_));
  EXPECT_EQ(0u, DmGetProviderUserCodeFlag(context_));  // the flags are reset without the library
  EXPECT_EQ(u"<none>", JcStored(u"Value256"));
  // No user code in "zelmucode.ini": nothing to take.
  EXPECT_EQ(1, JcUseLogCodeAsUserCode(context_));

  InstallLibrary();
  DmSetProviderUserCodeFlag(context_, 1);
  SetItemText(context_, 1250, u"9.00");
  EXPECT_EQ(0u, JcRegisterDriverInfo(context_));
  EXPECT_EQ(1u, DmGetProviderUserCodeFlag(context_));
  EXPECT_EQ(u"ZELM", JcStored(u"Value256"));
  EXPECT_EQ(u"9.00", JcStored(u"Value257"));
}

TEST_F(JcTest, ItemsToAndFromPrinterDataAndCleared) {
  SetItemText(context_, 204, u"Owner");
  SetItemText(context_, 1113, u"secret");
  ItemSet(context_, 232, 4);
  // Of the three bits asked for, the result reports only 0x1002|0x40; 0x100 is absent from it.
  EXPECT_EQ(0x1002u | 0x40u, JcSaveItemsToPrinterData(context_, 0x1002 | 0x40 | 0x100));
  EXPECT_EQ(0u, JcClearItems(context_, 0x1002 | 0x40));
  EXPECT_EQ(u"", ItemText(context_, 204));
  EXPECT_EQ(u"", ItemText(context_, 1113));
  EXPECT_EQ(0u, ItemGet(context_, 232, nullptr));
  // Only values that are in printer data count as read.
  EXPECT_EQ(0x1002u | 0x40u, JcLoadItemsFromPrinterData(context_, kJcMaskJobFields | 0x40));
  EXPECT_EQ(u"Owner", ItemText(context_, 204));
  EXPECT_EQ(u"secret", ItemText(context_, 1113));
  EXPECT_EQ(4u, ItemGet(context_, 232, nullptr));
}

TEST_F(JcTest, HandOverGivesTheLibraryOnlyWhatPrinterDataHeld) {
  constexpr const char16_t* kIni = u"C:\\Windows\\System32\\zelm.ini";
  // Reads DrvInstSet for the printer from zelm.ini, with 0x7FFF when absent, so a missing key
  // differs from the 0 that the hand-over writes.
  auto marker = [&] { return IniReadInt(ctx_test::kPrinterName, u"DrvInstSet", 0x7FFF, kIni); };
  // True when the printer data value exists and fits in 1024 bytes.
  auto present = [&](const char16_t* name) {
    BYTE buffer[1024];
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, buffer, sizeof(buffer), &needed) ==
           ERROR_SUCCESS;
  };
  InstallLibrary();
  JcPreset(u"Value2", u"libowner");
  JcPreset(u"Value3", u"libpass");
  // The batch install left only the owner and the authentication password.
  SetItemText(context_, 204, u"batchowner");
  SetItemText(context_, 1113, u"batchsecret");
  ASSERT_EQ(0x1002u, JcSaveItemsToPrinterData(context_, 0x1002));
  // The items are emptied, so the hand-over can only take its values from printer data.
  JcClearItems(context_, 0x1002);

  // Writes refused: everything stays in printer data, the marker still goes.
  SetEnv(u"QLTJC64_REFUSE_WRITES", u"5");
  ASSERT_TRUE(IniWriteString(ctx_test::kPrinterName, u"DrvInstSet", u"1", kIni));
  // With writes refused, the hand-over returns 0 but still resets the marker, and the library
  // keeps "libowner".
  EXPECT_EQ(0u, BatchHandOverRun(context_, nullptr, &g_batchHandOverOps));
  EXPECT_EQ(0, marker());
  EXPECT_TRUE(present(u"zdmOwnerName"));
  EXPECT_TRUE(present(u"wdmAuthenticationPassword"));
  EXPECT_EQ(u"libowner", JcStored(u"Value2"));

  SetEnv(u"QLTJC64_REFUSE_WRITES", nullptr);
  ASSERT_TRUE(IniWriteString(ctx_test::kPrinterName, u"DrvInstSet", u"1", kIni));
  // Accepted writes: the result is the handed-over bits 0x1002, and both printer data values are
  // removed afterwards.
  EXPECT_EQ(0x1002u, BatchHandOverRun(context_, nullptr, &g_batchHandOverOps));
  EXPECT_EQ(0, marker());
  EXPECT_EQ(u"batchowner", JcStored(u"Value2"));
  EXPECT_EQ(u"batchsecret", JcStored(u"Value10"));
  EXPECT_EQ(u"libpass", JcStored(u"Value3"));       // never in printer data: the library keeps its own
  EXPECT_EQ(u"<none>", JcStored(u"Value4"));
  EXPECT_FALSE(present(u"zdmOwnerName"));
  EXPECT_FALSE(present(u"wdmAuthenticationPassword"));
}

// Reads by printer handle and id; the call returns 1 only when g_zelmLibraryKind is
// ZELM_LIBRARY_EXCLUSION, and otherwise returns 0 and the buffer checks are skipped.
TEST_F(JcTest, ReadValueByPrinterInTheExclusionLibrary) {
  InstallLibrary();
  // A surrogate pair across the cut of the 34-byte buffer of id 2.
  std::u16string owner = std::u16string(15, u'a') + u"\xD83D\xDE00" + u"zz";
  JcPreset(u"Value2", owner);
  JcPreset(u"Value6", u"0123");
  BYTE buffer[130];
  // The fill of 0xEE lets byte 34 show that nothing was written past id 2's capacity.
  std::memset(buffer, 0xEE, sizeof(buffer));
  int expected = g_zelmLibraryKind == ZELM_LIBRARY_EXCLUSION ? 1 : 0;
  EXPECT_EQ(expected, JcReadValueByPrinter(printer_, 2, kJcKindText, buffer));
  if (expected) {
    // 34 bytes hold 16 UTF-16 units plus a terminator; 15 'a's plus the high surrogate make 16, so
    // the split pair is dropped whole, leaving 15 'a's.
    EXPECT_EQ(std::u16string(15, u'a'), std::u16string(reinterpret_cast<const char16_t*>(buffer)));
    EXPECT_EQ(0xEE, buffer[34]);  // nothing written past the id's capacity
    EXPECT_EQ(1, JcReadValueByPrinter(printer_, 6, kJcKindText, buffer));
    EXPECT_EQ(u"0123", std::u16string(reinterpret_cast<const char16_t*>(buffer)));
    EXPECT_EQ(0, JcReadValueByPrinter(printer_, 4, kJcKindText, buffer));  // no value
  }
  // Capacities in bytes per id; 130 for id 6 matches the buffer size used above.
  EXPECT_EQ(34u, JcValueCapacity(5));
  EXPECT_EQ(130u, JcValueCapacity(6));
  EXPECT_EQ(18u, JcValueCapacity(8));
  EXPECT_EQ(2u, JcValueCapacity(9));
}

}  // namespace
