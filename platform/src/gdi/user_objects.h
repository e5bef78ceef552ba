// The object table's calls for the rest of libzwin.
#pragma once

#include <vector>

#include "zwin/gdi/user.h"

namespace zwin_internal {

// A font record alive for the process (a dialog template's font): one per
// distinct LOGFONTW, readable with GetObjectW, never counted or freed.
HFONT PermanentFont(const LOGFONTW& font);

enum class UserKind { kNone, kBitmap, kBrush, kPen, kFont, kPalette };
// A copy of an object's record for drawing; kNone for no object.
struct UserRecord {
  UserKind kind = UserKind::kNone;
  LOGBRUSH brush{};
  LOGPEN pen{};
  LOGFONTW font{};
  std::vector<COLORREF> palette;  // kPalette: its entries
};
UserRecord ReadUserObject(HGDIOBJ h);
// Puts a palette of COLORREFs into the table (counted, freed by DeleteObject).
HPALETTE AddUserPalette(const std::vector<COLORREF>& entries);
// The stock DEFAULT_PALETTE: the 20 static colours.
HGDIOBJ DefaultPalette();
// Puts an engine bitmap into the table (counted, freed by DeleteObject).
HBITMAP AddUserBitmap(HBITMAP engineBitmap);
// The 1x1 bitmap a new memory DC holds (stock).
HBITMAP DefaultBitmap();

}  // namespace zwin_internal
