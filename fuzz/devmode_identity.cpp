// Fuzz target: the identity tests on device modes from outside (the first
// 220 bytes are the public part; dmSize + dmDriverExtra say how many bytes
// the device mode has) and the language of a help file's name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "settings/language.h"
#include "settings/devmode_layout.h"
#include "zelm/library_kind.h"

// The language helpers reach item access, which the settings library links
// with the library kind.
extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= sizeof(DEVMODEW)) {
    DEVMODEW pub;
    std::memcpy(&pub, data, sizeof(pub));
    // The device mode is exactly as long as its header says.
    std::vector<BYTE> devmode(static_cast<size_t>(pub.dmSize) + pub.dmDriverExtra);
    if (devmode.size() >= sizeof(DEVMODEW)) {
      std::memcpy(devmode.data(), data, std::min(devmode.size(), size));
      const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
      int own = DmIsOwnDevmode(dm);
      int anyVersion = DmIsOwnDevmodeAnyVersion(dm);
      int ownModel = DmIsOwnModelDevmode(dm);
      if (own && !(anyVersion && ownModel)) __builtin_trap();
    }
  }
  std::u16string name(size / 2, u'\0');
  if (!name.empty()) std::memcpy(name.data(), data, name.size() * 2);
  const WCHAR* code = HelpNameLanguageCode(name.c_str());
  if (!code || LanguageIndexFromCode(code) != HelpNameLanguageIndex(name.c_str())) __builtin_trap();
  return 0;
}
