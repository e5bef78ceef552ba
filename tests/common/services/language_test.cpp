// The language table, its lookups and the language of a help file's name.
#include <string>

#include "common/settings/printer_fixture.h"
#include "settings/language.h"
#include "services/memory.h"
#include "settings/context.h"
#include "zwin/machine.h"
#include "zwin/ustring.h"

namespace {

// A null string becomes "<null>", so a null answer never equals a real code and still prints in a
// failure message.
std::u16string Str(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }
std::string Name(const WCHAR* text) { return zwin::Utf16ToUtf8(Str(text)); }

TEST(LanguageTable, RowsAndEndRow) {
  EXPECT_EQ(19, kLanguageCount);
  // The row at kLanguageCount, one past the last language, is an end row: a null code and 0xFFFF
  // in every numeric field.
  const LanguageRow& end = g_languageRows[kLanguageCount];
  EXPECT_EQ(nullptr, end.code);
  EXPECT_EQ(0xFFFF, static_cast<WORD>(end.index));
  EXPECT_EQ(0xFFFF, end.primaryId);
  EXPECT_EQ(0xFFFF, end.subLanguage);
  // Rows 15-18 are not in index order: Russian has index 15.
  EXPECT_EQ(Str(u"ru"), Str(g_languageRows[18].code));
  EXPECT_EQ(15, g_languageRows[18].index);
  // Lookups go by a row's index field, not its position: position 15 holds index 16, and position
  // 18 holds index 15.
  EXPECT_EQ(16, g_languageRows[15].index);
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(2u, std::u16string(g_languageRows[i].code).size());
}

// Code lookups ignore case, and "Jp" is answered with the table's "jp". An unknown, empty or null
// code falls back to index 1 and "us".
TEST(LanguageTable, CodeLookups) {
  struct Case {
    const char16_t* code;
    int index;
    const char16_t* normal;
  } cases[] = {
      {u"us", 1, u"us"}, {u"US", 1, u"us"}, {u"xx", 1, u"us"}, {u"ru", 15, u"ru"},
      {u"Jp", 0, u"jp"}, {u"CT", 17, u"ct"}, {u"", 1, u"us"},  {nullptr, 1, u"us"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, LanguageIndexFromCode(c.code)) << Name(c.code);
    EXPECT_EQ(Str(c.normal), Str(LanguageCodeNormalize(c.code))) << Name(c.code);
  }
  // The normalised code is the table's own string.
  EXPECT_EQ(g_languageRows[16].code, LanguageCodeNormalize(u"CT"));

  struct IndexCase {
    int index;
    const char16_t* code;
    int known;
  } indexes[] = {{0, u"jp", 1}, {14, u"sw", 1}, {15, u"ru", 1}, {18, u"kr", 1}, {19, u"us", 0}, {-1, u"us", 0}};
  // Index to code goes by the index field, so 15 finds "ru" in position 18. Index 19, which equals
  // kLanguageCount, and -1 are unknown, and their code falls back to "us".
  for (const IndexCase& c : indexes) {
    EXPECT_EQ(Str(c.code), Str(LanguageCodeFromIndex(c.index))) << c.index;
    EXPECT_EQ(c.known, IsKnownLanguageIndex(c.index)) << c.index;
  }
}

TEST(LanguageTable, WindowsLanguageIds) {
  struct Case {
    LCID lcid;
    WORD index;
  } cases[] = {
      {0x0804, 16}, {0x0404, 17}, {0x0409, 0xFFFF}, {0x0011, 0}, {0x0411, 0xFFFF},
      {0x0012, 18}, {0x0019, 15}, {0x0007, 4},      {0x0C04, 0xFFFF}, {0x0000, 0xFFFF},
  };
  // 0x0804 splits into primary id 0x04 and sublanguage 2, giving index 16 as the next line does. A
  // sublanguage must match the row's unless the one asked for is 0. So 0x0409, with sublanguage 1,
  // misses the "us" row, whose sublanguage is 0. Unknown ids give 0xFFFF, not the default 1.
  for (const Case& c : cases) EXPECT_EQ(c.index, LanguageIndexFromLcid(c.lcid)) << std::hex << c.lcid;
  EXPECT_EQ(16, LanguageIndexFromLangId(0x04, 2));
  EXPECT_EQ(16, LanguageIndexFromLangId(0x04, 0));  // 0 matches every row of the primary id

  WORD sub = 99;
  EXPECT_EQ(0x04, LanguageLangIdGet(16, &sub));
  EXPECT_EQ(2, sub);
  sub = 99;
  EXPECT_EQ(0x09, LanguageLangIdGet(1, &sub));
  EXPECT_EQ(0, sub);
  sub = 99;
  // An unknown index answers 0 and still writes 0 through the sublanguage pointer, which may also
  // be null.
  EXPECT_EQ(0, LanguageLangIdGet(19, &sub));
  EXPECT_EQ(0, sub);
  EXPECT_EQ(0x19, LanguagePrimaryIdGet(15));
  EXPECT_EQ(0x11, LanguageLangIdGet(0, nullptr));
}

TEST(LanguageTable, HelpFileNames) {
  struct Case {
    const char16_t* name;
    int index;
    const char16_t* code;
  } cases[] = {
      {u"C:\\drv\\zelmus.hlp", 1, u"us"},
      {u"ZELMJP.HLP", 0, u"jp"},
      {u"zelmfr.hlp", 6, u"fr"},
      {u"fr.", 6, u"fr"},
      {u"ru.chm", 15, u"ru"},
      {u"u.hlp", 1, u"us"},             // one character only: the default
      {u".hlp", 1, u"us"},
      {u"C:\\dir.gm\\x.hlp", 1, u"us"},  // never from a folder name
      {u"C:\\a.b\\c", 1, u"us"},         // no '.' in the file-name part
      {u"C:\\dir\\", 1, u"us"},
      {u"", 1, u"us"},
      {u"zelmxx.hlp", 1, u"us"},
      {nullptr, 1, u"us"},
  };
  // The code is the two characters just before the last '.' of the file-name part, in any case, so
  // "zelmfr.hlp" and "fr." both give "fr". Fewer than two characters there, no '.' after the last
  // '\\', or an unknown code gives index 1 and "us".
  for (const Case& c : cases) {
    EXPECT_EQ(c.index, HelpNameLanguageIndex(c.name)) << Name(c.name);
    EXPECT_EQ(Str(c.code), Str(HelpNameLanguageCode(c.name))) << Name(c.name);
  }
}

class LanguagePrinterTest : public ctx_test::PrinterTest {};

TEST_F(LanguagePrinterTest, UserLocale) {
  struct Case {
    LCID locale;
    WORD index;
  } cases[] = {{0x0409, 0xFFFF}, {0x0804, 16}, {0x0011, 0}};
  // The locale is read from the machine profile at each call and mapped as LanguageIndexFromLcid
  // maps it, so 0x0409 gives 0xFFFF.
  for (const Case& c : cases) {
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.locale = c.locale;
    zwin::SetMachineProfile(profile);
    EXPECT_EQ(c.index, LanguageIndexFromUserLocale()) << std::hex << c.locale;
  }
}

TEST_F(LanguagePrinterTest, PrinterAndDriverHelpFiles) {
  // Without printer data "HelpFileName": the default.
  EXPECT_EQ(Str(u"us"), Str(PrinterLanguageCodeGet(printer_)));
  EXPECT_EQ(Str(u"us"), Str(PrinterLanguageCodeGet(nullptr)));
  // Stored without its terminator.
  SetPrinterData(u"HelpFileName", REG_SZ, ctx_test::WideBytes(u"C:\\x\\zelmgm.hlp", false));
  // The missing terminator does not stop the name being read.
  EXPECT_EQ(Str(u"gm"), Str(PrinterLanguageCodeGet(printer_)));

  SettingsContext* context = Create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(Str(u"gm"), Str(PrinterHelpLanguageCode(context)));
  EXPECT_EQ(4, PrinterHelpLanguageIndex(context));
  // The driver's help file is zelmfr.hlp.
  EXPECT_EQ(Str(u"fr"), Str(DriverHelpLanguageCode(context)));
  EXPECT_EQ(6, DriverHelpLanguageIndex(context));
  SettingsContextDestroy(context, CTX_DESTROY);
  // A null context falls back to index 1 and "us".
  EXPECT_EQ(1, DriverHelpLanguageIndex(nullptr));
  EXPECT_EQ(Str(u"us"), Str(PrinterHelpLanguageCode(nullptr)));

  // A value longer than the buffer counts as absent.
  SetPrinterData(u"HelpFileName", REG_SZ, ctx_test::WideBytes(std::u16string(1100, u'a') + u"gm.hlp", true));
  // The name ends in "gm.hlp", yet at 1106 characters it does not fit, and "us" is answered.
  EXPECT_EQ(Str(u"us"), Str(PrinterLanguageCodeGet(printer_)));
}

}  // namespace
