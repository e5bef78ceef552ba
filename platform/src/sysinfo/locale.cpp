// Locale answers over a small table of the locales a printer driver meets.
// The user's and the system's locale are both the machine profile's.
#include <string>

#include "zwin/codepage.h"
#include "zwin/machine.h"
#include "zwin/sysinfo.h"

namespace {

// Each row holds one locale's answers, keyed by langId. Strings are NUL-terminated UTF-16 literals
// that live for the whole program, so Field can hand them out as pointers without copying.
struct LocaleRow {
  WORD langId;
  const char16_t* name;         // LOCALE_SNAME
  const char16_t* abbrevLang;   // LOCALE_SABBREVLANGNAME
  const char16_t* engLang;      // LOCALE_SENGLANGUAGE
  const char16_t* nativeLang;   // LOCALE_SNATIVELANGNAME
  const char16_t* display;      // LOCALE_SLANGUAGE (English UI)
  DWORD country;                // LOCALE_ICOUNTRY
  const char16_t* engCountry;   // LOCALE_SENGCOUNTRY, LOCALE_SCOUNTRY
  const char16_t* nativeCountry;
  const char16_t* abbrevCountry;
  const char16_t* iso639;
  const char16_t* iso3166;
  // The three code pages are returned as numbers. GetLocaleInfoA also converts its text through
  // ansiCp unless the caller passes LOCALE_USE_CP_ACP.
  DWORD ansiCp, oemCp, macCp;
  const char16_t* list;
  DWORD measure;  // 0 metric, 1 U.S.
  DWORD paper;    // 1 Letter, 9 A4
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* date;
  const char16_t* time;
};

// U+00A0 is the thousands separator for the locales that group digits with a non-breaking space.
// It is undefined right after the table so the macro does not leak into the rest of the file.
#define NBSP u"\u00A0"

// Find scans these rows in order and stops at the first langId match. A language missing from this
// list makes every lookup fail with ERROR_INVALID_PARAMETER.
const LocaleRow kLocales[] = {
    {0x0409, u"en-US", u"ENU", u"English", u"English", u"English (United States)", 1, u"United States",
     u"United States", u"USA", u"en", u"US", 1252, 437, 10000, u",", 1, 1, u".", u",", u"/", u":"},
    {0x0809, u"en-GB", u"ENG", u"English", u"English", u"English (United Kingdom)", 44, u"United Kingdom",
     u"United Kingdom", u"GBR", u"en", u"GB", 1252, 850, 10000, u",", 0, 9, u".", u",", u"/", u":"},
    {0x0C09, u"en-AU", u"ENA", u"English", u"English", u"English (Australia)", 61, u"Australia", u"Australia",
     u"AUS", u"en", u"AU", 1252, 850, 10000, u",", 0, 9, u".", u",", u"/", u":"},
    {0x1C09, u"en-ZA", u"ENS", u"English", u"English", u"English (South Africa)", 27, u"South Africa",
     u"South Africa", u"ZAF", u"en", u"ZA", 1252, 437, 10000, u",", 0, 9, u".", u",", u"/", u":"},
    {0x1009, u"en-CA", u"ENC", u"English", u"English", u"English (Canada)", 2, u"Canada", u"Canada", u"CAN", u"en",
     u"CA", 1252, 850, 10000, u",", 0, 1, u".", u",", u"-", u":"},
    {0x0411, u"ja-JP", u"JPN", u"Japanese", u"\u65E5\u672C\u8A9E", u"Japanese (Japan)", 81, u"Japan",
     u"\u65E5\u672C", u"JPN", u"ja", u"JP", 932, 932, 10001, u",", 0, 9, u".", u",", u"/", u":"},
    {0x0407, u"de-DE", u"DEU", u"German", u"Deutsch", u"German (Germany)", 49, u"Germany", u"Deutschland", u"DEU",
     u"de", u"DE", 1252, 850, 10000, u";", 0, 9, u",", u".", u".", u":"},
    {0x0807, u"de-CH", u"DES", u"German", u"Deutsch", u"German (Switzerland)", 41, u"Switzerland", u"Schweiz",
     u"CHE", u"de", u"CH", 1252, 850, 10000, u";", 0, 9, u".", u"'", u".", u":"},
    {0x0C07, u"de-AT", u"DEA", u"German", u"Deutsch", u"German (Austria)", 43, u"Austria", u"\u00D6sterreich",
     u"AUT", u"de", u"AT", 1252, 850, 10000, u";", 0, 9, u",", u".", u".", u":"},
    {0x040C, u"fr-FR", u"FRA", u"French", u"fran\u00E7ais", u"French (France)", 33, u"France", u"France", u"FRA",
     u"fr", u"FR", 1252, 850, 10000, u";", 0, 9, u",", NBSP, u"/", u":"},
    {0x080C, u"fr-BE", u"FRB", u"French", u"fran\u00E7ais", u"French (Belgium)", 32, u"Belgium", u"Belgique",
     u"BEL", u"fr", u"BE", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x0C0C, u"fr-CA", u"FRC", u"French", u"fran\u00E7ais", u"French (Canada)", 2, u"Canada", u"Canada", u"CAN",
     u"fr", u"CA", 1252, 850, 10000, u";", 0, 1, u",", NBSP, u"-", u":"},
    {0x0410, u"it-IT", u"ITA", u"Italian", u"italiano", u"Italian (Italy)", 39, u"Italy", u"Italia", u"ITA", u"it",
     u"IT", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x0C0A, u"es-ES", u"ESN", u"Spanish", u"espa\u00F1ol", u"Spanish (Spain, International Sort)", 34, u"Spain",
     u"Espa\u00F1a", u"ESP", u"es", u"ES", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x040A, u"es-ES_tradnl", u"ESP", u"Spanish", u"espa\u00F1ol", u"Spanish (Spain, Traditional Sort)", 34,
     u"Spain", u"Espa\u00F1a", u"ESP", u"es", u"ES", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x080A, u"es-MX", u"ESM", u"Spanish", u"espa\u00F1ol", u"Spanish (Mexico)", 52, u"Mexico", u"M\u00E9xico",
     u"MEX", u"es", u"MX", 1252, 850, 10000, u",", 0, 1, u".", u",", u"/", u":"},
    {0x0413, u"nl-NL", u"NLD", u"Dutch", u"Nederlands", u"Dutch (Netherlands)", 31, u"Netherlands", u"Nederland",
     u"NLD", u"nl", u"NL", 1252, 850, 10000, u";", 0, 9, u",", u".", u"-", u":"},
    {0x0813, u"nl-BE", u"NLB", u"Dutch", u"Nederlands", u"Dutch (Belgium)", 32, u"Belgium", u"Belgi\u00EB", u"BEL",
     u"nl", u"BE", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x041D, u"sv-SE", u"SVE", u"Swedish", u"svenska", u"Swedish (Sweden)", 46, u"Sweden", u"Sverige", u"SWE",
     u"sv", u"SE", 1252, 850, 10000, u";", 0, 9, u",", NBSP, u"-", u":"},
    {0x040B, u"fi-FI", u"FIN", u"Finnish", u"suomi", u"Finnish (Finland)", 358, u"Finland", u"Suomi", u"FIN", u"fi",
     u"FI", 1252, 850, 10000, u";", 0, 9, u",", NBSP, u".", u":"},
    {0x0406, u"da-DK", u"DAN", u"Danish", u"dansk", u"Danish (Denmark)", 45, u"Denmark", u"Danmark", u"DNK", u"da",
     u"DK", 1252, 850, 10000, u";", 0, 9, u",", u".", u"-", u":"},
    {0x0414, u"nb-NO", u"NOR", u"Norwegian (Bokm\u00E5l)", u"norsk (bokm\u00E5l)", u"Norwegian, Bokm\u00E5l (Norway)",
     47, u"Norway", u"Norge", u"NOR", u"nb", u"NO", 1252, 850, 10000, u";", 0, 9, u",", NBSP, u".", u":"},
    {0x0416, u"pt-BR", u"PTB", u"Portuguese", u"portugu\u00EAs", u"Portuguese (Brazil)", 55, u"Brazil", u"Brasil",
     u"BRA", u"pt", u"BR", 1252, 850, 10000, u";", 0, 9, u",", u".", u"/", u":"},
    {0x0816, u"pt-PT", u"PTG", u"Portuguese", u"portugu\u00EAs", u"Portuguese (Portugal)", 351, u"Portugal",
     u"Portugal", u"PRT", u"pt", u"PT", 1252, 850, 10000, u";", 0, 9, u",", NBSP, u"/", u":"},
    {0x0804, u"zh-CN", u"CHS", u"Chinese (Simplified)", u"\u4E2D\u6587(\u7B80\u4F53)",
     u"Chinese (Simplified, PRC)", 86, u"People's Republic of China", u"\u4E2D\u534E\u4EBA\u6C11\u5171\u548C\u56FD",
     u"CHN", u"zh", u"CN", 936, 936, 10008, u",", 0, 9, u".", u",", u"/", u":"},
    {0x0404, u"zh-TW", u"CHT", u"Chinese (Traditional)", u"\u4E2D\u6587(\u7E41\u9AD4)",
     u"Chinese (Traditional, Taiwan)", 886, u"Taiwan", u"\u53F0\u7063", u"TWN", u"zh", u"TW", 950, 950, 10002, u",",
     0, 9, u".", u",", u"/", u":"},
    {0x0412, u"ko-KR", u"KOR", u"Korean", u"\uD55C\uAD6D\uC5B4", u"Korean (Korea)", 82, u"Korea",
     u"\uB300\uD55C\uBBFC\uAD6D", u"KOR", u"ko", u"KR", 949, 949, 10003, u",", 0, 9, u".", u",", u"-", u":"},
    {0x0419, u"ru-RU", u"RUS", u"Russian", u"\u0440\u0443\u0441\u0441\u043A\u0438\u0439", u"Russian (Russia)", 7,
     u"Russia", u"\u0420\u043E\u0441\u0441\u0438\u044F", u"RUS", u"ru", u"RU", 1251, 866, 10007, u";", 0, 9, u",",
     NBSP, u".", u":"},
    {0x0415, u"pl-PL", u"PLK", u"Polish", u"polski", u"Polish (Poland)", 48, u"Poland", u"Polska", u"POL", u"pl",
     u"PL", 1250, 852, 10029, u";", 0, 9, u",", NBSP, u".", u":"},
    {0x0405, u"cs-CZ", u"CSY", u"Czech", u"\u010De\u0161tina", u"Czech (Czech Republic)", 420, u"Czech Republic",
     u"\u010Cesk\u00E1 republika", u"CZE", u"cs", u"CZ", 1250, 852, 10029, u";", 0, 9, u",", NBSP, u".", u":"},
};

#undef NBSP

// Turns any accepted LCID into one whose low 16 bits can be matched against LocaleRow::langId. The
// sort and other high bits are ignored later, because Find keeps only the language id.
LCID Resolve(LCID lcid) {
  WORD lang = LANGIDFROMLCID(lcid);
  // Each default or neutral form, including the language ids 0x0400 and 0x0800, resolves to the
  // machine profile's locale. The user and system locale are the same here.
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL || lang == 0x0400 ||
      lang == 0x0800)
    return zwin::GetMachineProfile().locale;
  if (lcid == LOCALE_INVARIANT) return 0x0409;  // the invariant locale reads like en-US here
  // A neutral sublanguage falls back to that language's default sublanguage. For example 0x0009
  // becomes MAKELANGID(0x09, SUBLANG_DEFAULT), which is 0x0409, the en-US row. Likewise 0x0007
  // becomes 0x0407, de-DE.
  if (SUBLANGID(lang) == SUBLANG_NEUTRAL) return MAKELANGID(PRIMARYLANGID(lang), SUBLANG_DEFAULT);
  return lcid;
}

// Returns a pointer into the static table, or nullptr when no row has the resolved language id.
const LocaleRow* Find(LCID lcid) {
  WORD lang = LANGIDFROMLCID(Resolve(lcid));
  for (const LocaleRow& row : kLocales)
    if (row.langId == lang) return &row;
  return nullptr;
}

// kNumber means both text and number were written. kString means only text was written and number
// keeps the caller's value. kBadType means the LCTYPE has no entry.
enum class Answer { kString, kNumber, kBadType };

// The field's text, and its number for the numeric fields.
Answer Field(const LocaleRow& r, LCTYPE type, std::u16string* text, DWORD* number) {
  // For numeric fields the decimal text is built byte by byte from std::to_string, which is plain
  // ASCII. For example, country 358 gives the text "358" and the number 358.
  auto num = [&](DWORD n) {
    *number = n;
    *text = std::u16string();
    for (char c : std::to_string(n)) *text += static_cast<char16_t>(c);
    return Answer::kNumber;
  };
  auto str = [&](const char16_t* s) {
    *text = s;
    return Answer::kString;
  };
  switch (type) {
    case LOCALE_ILANGUAGE: {
      // LOCALE_ILANGUAGE is the only field whose text is hexadecimal rather than decimal.
      static const char hex[] = "0123456789abcdef";
      *number = r.langId;
      *text = std::u16string();
      // Always four lowercase hex digits, most significant nibble first. 0x0C09 gives "0c09" and
      // 0x0409 gives "0409", zero padding included.
      for (int shift = 12; shift >= 0; shift -= 4) *text += static_cast<char16_t>(hex[(r.langId >> shift) & 15]);
      return Answer::kNumber;
    }
    case LOCALE_IDEFAULTLANGUAGE: {
      // Answers exactly as LOCALE_ILANGUAGE does, so this row's own language id comes back in both
      // forms.
      Answer a = Field(r, LOCALE_ILANGUAGE, text, number);
      return a;
    }
    case LOCALE_SLANGUAGE: return str(r.display);
    case LOCALE_SENGLANGUAGE: return str(r.engLang);
    case LOCALE_SABBREVLANGNAME: return str(r.abbrevLang);
    case LOCALE_SNATIVELANGNAME: return str(r.nativeLang);
    // Both country types return the telephone-style country code stored in the row.
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: return num(r.country);
    // SCOUNTRY and SENGCOUNTRY share the English country name, so the result does not depend on
    // the UI language.
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY: return str(r.engCountry);
    case LOCALE_SABBREVCTRYNAME: return str(r.abbrevCountry);
    case LOCALE_SNATIVECTRYNAME: return str(r.nativeCountry);
    // LOCALE_IDEFAULTCODEPAGE is the OEM page. The ANSI page has its own type on the next case.
    case LOCALE_IDEFAULTCODEPAGE: return num(r.oemCp);
    case LOCALE_IDEFAULTANSICODEPAGE: return num(r.ansiCp);
    case LOCALE_IDEFAULTMACCODEPAGE: return num(r.macCp);
    case LOCALE_SLIST: return str(r.list);
    case LOCALE_IMEASURE: return num(r.measure);
    case LOCALE_IPAPERSIZE: return num(r.paper);
    case LOCALE_SDECIMAL: return str(r.decimal);
    case LOCALE_STHOUSAND: return str(r.thousand);
    case LOCALE_SDATE: return str(r.date);
    case LOCALE_STIME: return str(r.time);
    case LOCALE_SISO639LANGNAME: return str(r.iso639);
    case LOCALE_SISO3166CTRYNAME: return str(r.iso3166);
    case LOCALE_SNAME: return str(r.name);
    // Any other LCTYPE, after Lookup has stripped its flag bits, reaches here and becomes
    // ERROR_INVALID_FLAGS.
    default: return Answer::kBadType;
  }
}

// Looks the field up; false with the last error set when it cannot.
bool Lookup(LCID lcid, LCTYPE type, const LocaleRow** row, std::u16string* text, DWORD* number, bool* asNumber) {
  *row = Find(lcid);
  if (!*row) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *asNumber = (type & LOCALE_RETURN_NUMBER) != 0;
  // The modifier flags are removed before the switch so that, for example, LOCALE_SDECIMAL |
  // LOCALE_NOUSEROVERRIDE still matches LOCALE_SDECIMAL. No user overrides exist, so that flag
  // changes nothing.
  LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  Answer a = Field(**row, base, text, number);
  // LOCALE_RETURN_NUMBER on a string field, such as LOCALE_SLIST, is refused with
  // ERROR_INVALID_FLAGS rather than answered as text.
  if (a == Answer::kBadType || (*asNumber && a != Answer::kNumber)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  return true;
}

}  // namespace

// The user, system and thread locale all read the same profile value and cannot differ from one
// another.
ZWINAPI LCID GetUserDefaultLCID(void) { return zwin::GetMachineProfile().locale; }
ZWINAPI LCID GetSystemDefaultLCID(void) { return zwin::GetMachineProfile().locale; }
ZWINAPI LCID GetThreadLocale(void) { return zwin::GetMachineProfile().locale; }
// The language getters take the low 16 bits of the profile locale, dropping any sort id.
ZWINAPI LANGID GetUserDefaultLangID(void) { return LANGIDFROMLCID(GetUserDefaultLCID()); }
ZWINAPI LANGID GetSystemDefaultLangID(void) { return LANGIDFROMLCID(GetSystemDefaultLCID()); }
ZWINAPI LANGID GetUserDefaultUILanguage(void) { return LANGIDFROMLCID(GetUserDefaultLCID()); }
ZWINAPI LANGID GetSystemDefaultUILanguage(void) { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

// Follows the usual size protocol. With cchData 0 it returns the needed count without writing. A
// buffer that is too small gets ERROR_INSUFFICIENT_BUFFER and 0. On success it returns the count
// written, terminator included.
ZWINAPI int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  // A null buffer is allowed only for the size query with cchData 0.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleRow* row;
  std::u16string text;
  DWORD number = 0;
  bool asNumber;
  if (!Lookup(Locale, LCType, &row, &text, &number, &asNumber)) return 0;
  if (asNumber) {
    // A numeric answer is the raw DWORD laid into the buffer, so its size in WCHARs is 4 / 2 = 2,
    // and no terminator is added.
    const int needed = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return needed;
    if (cchData < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    __builtin_memcpy(lpLCData, &number, sizeof number);
    return needed;
  }
  // The count includes the terminator. "en-US" needs 6, and the single "," list separator needs 2.
  int needed = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // std::u16string::copy does not add a terminator, so the next line writes it. The room for it
  // was checked above.
  text.copy(lpLCData, text.size());
  lpLCData[text.size()] = 0;
  return needed;
}

// Same size protocol as GetLocaleInfoW, but counts are in bytes. The text is converted to a code
// page before any size is known, so even a size query performs the conversion.
ZWINAPI int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleRow* row;
  std::u16string text;
  DWORD number = 0;
  bool asNumber;
  if (!Lookup(Locale, LCType, &row, &text, &number, &asNumber)) return 0;
  if (asNumber) {
    // The numeric answer takes 4 bytes here, compared with 2 WCHARs in the W form.
    const int needed = sizeof(DWORD);
    if (cchData == 0) return needed;
    if (cchData < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    __builtin_memcpy(lpLCData, &number, sizeof number);
    return needed;
  }
  // The A form answers in the locale's own ANSI code page unless asked for
  // the machine's.
  UINT cp = (LCType & LOCALE_USE_CP_ACP) ? CP_ACP : row->ansiCp;
  std::string narrow;
  if (!text.empty()) {
    // The first call only measures the converted length. The second call writes into a string of
    // exactly that size.
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // A text the code page cannot convert fails the whole call, returning 0 and leaving the
    // conversion's own error in place.
    if (n <= 0) return 0;  // last error set by the conversion
    narrow.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  }
  // The count includes the terminator. An empty text skips conversion and needs only 1.
  int needed = static_cast<int>(narrow.size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  narrow.copy(lpLCData, narrow.size());
  lpLCData[narrow.size()] = 0;
  return needed;
}
