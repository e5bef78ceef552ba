/*
 * Keeps the library's two process-wide values and the exports that need no printer data: choosing
 * the status language, the fixed peripheral profile and the status palette. DllMain stores the
 * module handle at process attach. VokSetLocale turns a two-letter code into a language identifier
 * and stores it, and every later status text in any thread reads it. Each export reports its
 * outcome through Succeed or Fail, which set the thread's last error before returning TRUE or
 * FALSE.
 */
#include "frame.h"

#include <atomic>
#include <cstring>

#include "zwin/loader.h"

namespace devstat {

namespace {

// Atomic because DllMain writes it while other threads may read it through ModuleHandle.
std::atomic<HMODULE> g_module{nullptr};
// Read by every text call in every thread while another thread may set it.
std::atomic<WORD> g_statusLanguage{kDefaultStatusLanguage};

struct LocaleRow {
  const char* code;
  WORD language;
};

// Codes are upper case, because LanguageForCode upper-cases its input before comparing.
const LocaleRow kLocales[] = {
    {"JP", 0x0411}, {"EN", 0x0409}, {"DE", 0x0407}, {"FR", 0x040C}, {"IT", 0x0410}, {"ES", 0x040A},
    {"NL", 0x0413}, {"SV", 0x041D}, {"DA", 0x0406}, {"NO", 0x0414}, {"FI", 0x040B},
};

// Palette entries of the status picture: red, green, blue, flags; the entry
// whose flags byte is 0xFF ends the list. This library's pictures carry
// their own colours, so the list is empty.
struct PaletteEntry {
  BYTE red, green, blue, flags;
};
// The terminator is the only entry, so VokGetPalette counts zero entries.
const PaletteEntry kPalette[] = {{0, 0, 0, 0xFF}};

}  // namespace

HMODULE ModuleHandle() { return g_module.load(); }
void SetModuleHandle(HMODULE module) { g_module.store(module); }

WORD StatusLanguage() { return g_statusLanguage.load(); }
void SetStatusLanguage(WORD language) { g_statusLanguage.store(language); }

WORD LanguageForCode(const char* code) {
  // Holds at most nine characters and a zero, so a longer code is cut to nine and can never match
  // a two-letter row; "en" becomes "EN" and matches.
  char upper[10] = {};
  for (size_t i = 0; i < sizeof(upper) - 1 && code[i]; ++i) {
    char c = code[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const LocaleRow& row : kLocales) {
    if (std::strcmp(row.code, upper) == 0) return row.language;
  }
  return 0;
}

DWORD HandOutText(const char* text, char* buffer, DWORD* size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  // A null text is handed out as the empty text, so one byte is needed.
  if (!text) text = "";
  DWORD needed = static_cast<DWORD>(std::strlen(text)) + 1;
  DWORD room = *size;
  *size = needed;
  if (!buffer || room < needed) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, text, needed);
  return ERROR_SUCCESS;
}

}  // namespace devstat

using namespace devstat;

extern "C" DEVSTAT_API int32_t VokSetLocale(const char* code) {
  if (!code) return Fail(ERROR_INVALID_PARAMETER);
  WORD language = LanguageForCode(code);
  if (language == 0) return Fail(DEVSTAT_ERROR_UNKNOWN_LANGUAGE);
  SetStatusLanguage(language);
  return Succeed();
}

extern "C" DEVSTAT_API int32_t VokGetPeripheralProfile(uint32_t kind, PeripheralProfile* profile, uint32_t* size) {
  constexpr DWORD kSize = sizeof(PeripheralProfile);
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  DWORD room = *size;
  *size = kSize;
  if (!IsStatusKind(kind)) return Fail(ERROR_INVALID_PARAMETER);
  if (room < kSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (!profile) return Fail(ERROR_INVALID_PARAMETER);
  // Only the low 16 bits of the kind choose between the peripheral and engine values.
  bool peripheral = (kind & 0xFFFF) == DEVSTAT_KIND_PERIPHERAL;
  profile->value[0] = 0x00020000;
  profile->value[1] = 3;
  profile->value[2] = peripheral ? 64 : 3;
  profile->value[3] = peripheral ? 0 : 2;
  profile->value[4] = 0;
  return Succeed();
}

extern "C" DEVSTAT_API int32_t VokGetPalette(void* palette, uint32_t* size) {
  if (!size || (*size != 0 && !palette)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD count = 0;
  while (kPalette[count].flags != 0xFF) ++count;
  if (count == 0) return Fail(DEVSTAT_ERROR_NO_PALETTE);
  // Four bytes per entry plus a four-byte header, so three entries would need 16 bytes.
  DWORD needed = count * 4 + 4;
  // *size is written only when it is too small or there is no buffer; on success it keeps the
  // caller's value.
  if (*size < needed || !palette) {
    *size = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  auto* out = static_cast<BYTE*>(palette);
  // The header is two WORDs: the fixed 0x0300 word, then the entry count.
  const WORD header[2] = {0x0300, static_cast<WORD>(count)};
  std::memcpy(out, header, sizeof(header));
  std::memcpy(out + 4, kPalette, count * 4);
  return Succeed();
}

// The entry point: keeps the module handle at process attach, nothing else.
extern "C" DEVSTAT_API BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) SetModuleHandle(module);
  return TRUE;
}
