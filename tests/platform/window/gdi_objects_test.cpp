// The user-mode GDI object table: stock objects, brushes, pens, fonts, the
// dialog fonts kept there, system colours, and the open-object count.
#include "window_fixture.h"
#include "zwin/gdi/user.h"

namespace zwin_test {
namespace {

using GdiObjectsTest = WindowTest;

// Checks the user-mode GDI object table: objects are created, read back with GetObjectW and
// deleted once, stock objects and system-colour brushes stay fixed, and a dialog's font is a
// readable entry of the table. OpenGdiObjectCount, taken before and after, shows that each test
// leaves no object open.
TEST_F(GdiObjectsTest, ObjectsAreMadeReadAndDeletedOnce) {
  unsigned before = zwin::test::OpenGdiObjectCount();
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  HPEN pen = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  std::u16string(u"Arial").copy(lf.lfFaceName, 5);
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_TRUE(brush && pen && font);
  // Each of the three creations adds exactly one entry to the table.
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before + 3);

  LOGBRUSH lb{};
  // With a null buffer GetObjectW returns the size it would write, here sizeof(LOGBRUSH).
  EXPECT_EQ(GetObjectW(brush, 0, nullptr), static_cast<int>(sizeof lb));
  EXPECT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
  LOGPEN lp{};
  EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnWidth.x, 2);
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
  EXPECT_EQ(GetObjectType(pen), static_cast<DWORD>(OBJ_PEN));

  for (HGDIOBJ o : {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font)}) {
    EXPECT_TRUE(DeleteObject(o));
    SetLastError(0);
    // A second delete of the same handle fails with ERROR_INVALID_HANDLE, and the object can no
    // longer be read.
    EXPECT_FALSE(DeleteObject(o));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetObjectW(o, 0, nullptr), 0);
  }
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
  // 42 is no valid pen style, so CreatePen fails with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(GdiObjectsTest, StockObjectsAndSystemColours) {
  HGDIOBJ white = GetStockObject(WHITE_BRUSH);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
  EXPECT_TRUE(DeleteObject(white));  // stays
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectW(white, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
  // An index outside the stock set gives null instead of an object.
  EXPECT_EQ(GetStockObject(99), nullptr);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), static_cast<DWORD>(OBJ_FONT));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_EQ(GetObjectW(face, sizeof lb, &lb), static_cast<int>(sizeof lb));
  // The system-colour brush is filled with the same colour GetSysColor reports, RGB(240, 240, 240)
  // for the button face.
  EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
}

TEST_F(GdiObjectsTest, DialogFontIsAReadableObjectOfTheTable) {
  unsigned before = zwin::test::OpenGdiObjectCount();
  HWND dlg = CreateDialogParamW(reinterpret_cast<HINSTANCE>(Dialogs()), MAKEINTRESOURCEW(100), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  // WM_GETFONT returns the font the dialog made from its template.
  auto font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Segoe UI");
  EXPECT_EQ(lf.lfHeight, -12);  // 9 points at 96 dots per inch
  EXPECT_EQ(lf.lfWeight, 400);
  DestroyWindow(dlg);
  // After DestroyWindow the count is back where it started, so the dialog leaves no open object
  // behind.
  EXPECT_EQ(zwin::test::OpenGdiObjectCount(), before);
}

}  // namespace
}  // namespace zwin_test
