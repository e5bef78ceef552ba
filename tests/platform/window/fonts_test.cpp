// EnumFontFamiliesW over the machine profile's faces, on the screen's DC.
#include "window_fixture.h"
#include "zwin/gdi/fonts.h"
#include "zwin/machine.h"

namespace zwin_test {
namespace {

using FontsTest = WindowTest;

// Lists font faces through EnumFontFamiliesW on the screen DC, with the face list taken from a
// machine profile that the test sets. Walk is the callback's state, passed in LPARAM: it collects
// each face name and font type, and returns 0 once stopAfter faces are seen so the enumeration
// ends early. The second test makes the screen DC fail on request and checks that a window DC
// still works.
struct Walk {
  std::vector<std::u16string> faces;
  std::vector<DWORD> types;
  size_t stopAfter = 100;

  static int Proc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lp) {
    auto* w = reinterpret_cast<Walk*>(lp);
    w->faces.push_back(lf->lfFaceName);
    w->types.push_back(type);
    // A zero return stops the enumeration, and EnumFontFamiliesW then returns that same 0; with
    // stopAfter at 2 it stops after the second face.
    return w->faces.size() < w->stopAfter ? 1 : 0;
  }
};

TEST_F(FontsTest, ProfileFacesInOrderStoppingOnZero) {
  zwin::MachineProfile p = zwin::GetMachineProfile();
  // Faces are separated by semicolons; the face written with a trailing "!" is reported without it
  // and with RASTER_FONTTYPE, while the others are TrueType.
  p.fontFaces = u"Arial;MS Sans Serif!;@MS Mincho;Segoe UI";
  zwin::SetMachineProfile(p);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  Walk all;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Walk::Proc, reinterpret_cast<LPARAM>(&all)), 1);
  EXPECT_EQ(all.faces, (std::vector<std::u16string>{u"Arial", u"MS Sans Serif", u"@MS Mincho", u"Segoe UI"}));
  EXPECT_EQ(all.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE, RASTER_FONTTYPE, TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE}));
  Walk early;
  early.stopAfter = 2;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Walk::Proc, reinterpret_cast<LPARAM>(&early)), 0);
  EXPECT_EQ(early.faces.size(), 2u);
  Walk one;
  // A face name limits the walk to that one family.
  EXPECT_EQ(EnumFontFamiliesW(screen, u"Segoe UI", &Walk::Proc, reinterpret_cast<LPARAM>(&one)), 1);
  EXPECT_EQ(one.faces, (std::vector<std::u16string>{u"Segoe UI"}));
  ReleaseDC(nullptr, screen);
  SetLastError(0);
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, &Walk::Proc, 0), 0);  // released
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FontsTest, ScreenDcCanBeMadeToFail) {
  // Only the screen DC, GetDC(nullptr), fails while this is set; the window DC below must still be
  // handed out.
  zwin::test::SetScreenDcFails(true);
  SetLastError(0);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  HWND w = MakeWindow(u"Still draws");
  HDC dc = GetDC(w);
  EXPECT_NE(dc, nullptr);
  ReleaseDC(w, dc);
  zwin::test::SetScreenDcFails(false);
  dc = GetDC(nullptr);
  EXPECT_NE(dc, nullptr);
  ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace zwin_test
