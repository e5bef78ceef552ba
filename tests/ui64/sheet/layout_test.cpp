// How the pages and dialogs of both sheets read: every template, every
// page of an open sheet and every dialog the pages open lays out its
// controls without one hiding another, a caption running past its control
// or a group box framing nothing, measured with the stand-in's text metrics
// in the dialog's font and read from the painted window; no radio list,
// list, label, unit or tray label stands for a value nothing shows; no text
// of a template has the shape of an identifier; both sheets' titles name the
// printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/driver_dialog.h"
#include "draw/draw_services.h"
#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "model/model_db.h"
#include "model/ui_tables.h"
#include "modules/chapter_pages.h"
#include "modules/settings_summary.h"
#include "settings/context.h"
#include "settings/item_access.h"
#include "setup/device_flags.h"
#include "store/user_stamps_sizes.h"
#include "support/ui_driver.h"
#include "support/ui_text_shape.h"
#include "ui_fixture.h"
#include "zwin/commctrl.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/user.h"
#include "zwin/resource.h"
#include "zwin/sheets.h"

namespace {

using zwin::test::Ui;

std::string Narrow(const std::u16string &s) { return zwin::test::Narrow(s); }

std::u16string TextOf(HWND w) {
  WCHAR buffer[512] = {};
  GetWindowTextW(w, buffer, 512);
  return buffer;
}

std::u16string ClassOf(HWND w) {
  WCHAR buffer[64] = {};
  GetClassNameW(w, buffer, 64);
  return buffer;
}

// Class names compare without regard to case, as the window manager does.
bool SameClass(const std::u16string &a, const char16_t *b) {
  const std::u16string other(b);
  if (a.size() != other.size())
    return false;
  auto lower = [](char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(other[i]))
      return false;
  return true;
}

RECT RectIn(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

bool Overlap(const RECT &a, const RECT &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

bool Inside(const RECT &inner, const RECT &outer) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.right <= outer.right && inner.bottom <= outer.bottom;
}

bool IsGroupBox(HWND w) {
  return SameClass(ClassOf(w), u"Button") &&
         (GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string Name(HWND w) {
  const std::u16string text = TextOf(w);
  return std::to_string(GetDlgCtrlID(w)) + " \"" +
         Narrow(text.substr(0, text.find(u'\r'))) + "\"";
}

// The width and height the control's caption needs in its own font.
SIZE Measure(HWND w, const std::u16string &text, LONG wrapWidth) {
  HDC dc = GetDC(w);
  auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font)
                                      : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 10000, 0};
  UINT format = DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &r, format);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Where a caption of the stand-in's controls has its room: push buttons
// inside a 3-pixel edge, check boxes and radios after their 13-pixel mark
// and its gap, a group box's caption 10 pixels in, statics their whole box
// (word-wrapped).
std::string CaptionFault(HWND w) {
  const std::u16string text = TextOf(w);
  if (text.empty())
    return {};
  const std::u16string cls = ClassOf(w);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  RECT r{};
  GetClientRect(w, &r);
  const LONG cx = r.right, cy = r.bottom;
  LONG room = 0;
  if (SameClass(cls, u"Button")) {
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      room = cx - 6;
      break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      room = cx - 17;
      break;
    case BS_GROUPBOX:
      room = cx - 14;
      break;
    default:
      return {};
    }
    const SIZE need = Measure(w, text, 0);
    if (need.cx > room)
      return "caption " + Name(w) + " needs " + std::to_string(need.cx) +
             " px, has " + std::to_string(room);
    return {};
  }
  if (SameClass(cls, u"Static")) {
    const LONG type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT)
      return {};
    const SIZE line = Measure(w, text, 0);
    if (line.cx <= cx && line.cy <= cy)
      return {};
    const SIZE wrapped = Measure(w, text, cx);
    if (wrapped.cx <= cx && wrapped.cy <= cy)
      return {};
    return "caption " + Name(w) + " needs " + std::to_string(line.cx) + "x" +
           std::to_string(line.cy) + " px (" + std::to_string(wrapped.cy) +
           " px high wrapped), has " + std::to_string(cx) + "x" +
           std::to_string(cy);
  }
  return {};
}

// What a painted top-level window shows: its surface read back, looked at
// by screen rectangles. The surface holds the frame from its top: the client
// area sits inside the side borders and below the caption.
class Painted {
public:
  explicit Painted(HWND any) {
    HWND top = GetAncestor(any, GA_ROOT);
    zwin::test::PaintWindowTree(top);
    if (SURFOBJ *surface = zwin::test::LockWindowSurface(top)) {
      width_ = surface->sizlBitmap.cx;
      height_ = surface->sizlBitmap.cy;
      if (!zwin::gdi::ReadSurfaceRgb(surface, &rgb_))
        rgb_.clear();
      EngUnlockSurface(surface);
    }
    RECT client{};
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    const LONG side = (width_ - client.right) / 2;
    frame_ = RECT{origin.x - side,
                  origin.y - side - GetSystemMetrics(SM_CYCAPTION), 0, 0};
  }

  // How many pixels of the rectangle show each colour; pixels off the
  // surface are left out.
  std::map<uint32_t, size_t> Colours(const RECT &screen) const {
    std::map<uint32_t, size_t> count;
    if (rgb_.empty())
      return count;
    for (LONG y = std::max<LONG>(screen.top - frame_.top, 0);
         y < std::min<LONG>(screen.bottom - frame_.top, height_); ++y)
      for (LONG x = std::max<LONG>(screen.left - frame_.left, 0);
           x < std::min<LONG>(screen.right - frame_.left, width_); ++x)
        ++count[rgb_[static_cast<size_t>(y * width_ + x)]];
    return count;
  }
  // The colour most pixels of the rectangle show.
  uint32_t Ground(const RECT &screen) const {
    const std::map<uint32_t, size_t> count = Colours(screen);
    auto most = std::max_element(
        count.begin(), count.end(),
        [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == count.end() ? 0 : most->first;
  }
  // Whether the rectangle shows anything but one plain colour.
  bool ShowsSomething(const RECT &screen) const {
    return Colours(screen).size() > 1;
  }
  // Whether a pixel of the rectangle shows another colour than `ground`.
  bool Marked(const RECT &screen, uint32_t ground) const {
    const std::map<uint32_t, size_t> count = Colours(screen);
    return std::any_of(count.begin(), count.end(),
                       [&](const auto &c) { return c.first != ground; });
  }

private:
  RECT frame_{};
  LONG width_ = 0, height_ = 0;
  std::vector<uint32_t> rgb_;
};

// A control one pixel wide or high (a layout shrinks what it sets aside so)
// shows nothing.
bool HasRoom(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r.right - r.left > 1 && r.bottom - r.top > 1;
}

// A group box frames what it groups: some shown control draws something in
// the upper half of its inside. A picture the model cannot describe draws
// nothing there and does not count.
std::string EmptyGroupFault(HWND group, const std::vector<HWND> &shown,
                            const Painted &painted) {
  RECT g{};
  GetWindowRect(group, &g);
  const LONG caption = Measure(group, u"Ag", 0).cy;
  const RECT upper{g.left + 2, g.top + caption, g.right - 2,
                   g.top + (g.bottom - g.top) / 2};
  if (upper.bottom <= upper.top || upper.right <= upper.left)
    return {};
  for (HWND c : shown) {
    if (c == group || IsGroupBox(c))
      continue;
    RECT r{};
    GetWindowRect(c, &r);
    if (Overlap(r, upper) && painted.ShowsSomething(r))
      return {};
  }
  return "group box " + Name(group) +
         " shows nothing in the upper half of its frame";
}

// Nor does it frame a band across its inside, three lines of text high or
// more, that shows nothing.
std::string EmptyBandFault(HWND group, const Painted &painted) {
  RECT g{};
  GetWindowRect(group, &g);
  const LONG line = Measure(group, u"Ag", 0).cy;
  const RECT inside{g.left + 3, g.top + line, g.right - 3, g.bottom - 3};
  if (inside.bottom <= inside.top || inside.right <= inside.left)
    return {};
  const uint32_t ground = painted.Ground(inside);
  LONG run = 0, longest = 0;
  for (LONG y = inside.top; y < inside.bottom; ++y) {
    run = painted.Marked(RECT{inside.left, y, inside.right, y + 1}, ground)
              ? 0
              : run + 1;
    longest = std::max(longest, run);
  }
  if (longest < 3 * line)
    return {};
  return "group box " + Name(group) + " frames a band " +
         std::to_string(longest) + " px high that shows nothing";
}

// A text its control cuts, as painted: a left-aligned static whose text
// reaches its right edge (the paint is clipped there), a multi-line edit
// whose lines run past its bottom and whose last shown line is not whole
// (the stand-in's edit draws lines of the font's height from the top, inside
// its frame).
std::string CutTextFault(HWND w, const Painted &painted) {
  const std::u16string text = TextOf(w);
  if (text.empty())
    return {};
  const std::u16string cls = ClassOf(w);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  RECT r{};
  GetWindowRect(w, &r);
  if (SameClass(cls, u"Static") && (style & SS_TYPEMASK) == SS_LEFT) {
    if (painted.Marked(RECT{r.right - 1, r.top, r.right, r.bottom},
                       painted.Ground(r)))
      return "text of " + Name(w) + " runs past its right edge";
    return {};
  }
  if (!SameClass(cls, u"Edit") || !(style & ES_MULTILINE))
    return {};
  HDC dc = GetDC(w);
  auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font)
                                      : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  const LONG inset = (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 3
                     : (style & WS_BORDER)                               ? 2
                                                                         : 1;
  RECT client{};
  GetClientRect(w, &client);
  const LONG room = client.bottom - 2 * inset, line = metrics.tmHeight;
  LONG lines = 1;
  for (size_t at = text.find(u"\r\n"); at != std::u16string::npos;
       at = text.find(u"\r\n", at + 2))
    ++lines;
  if (line <= 0 || lines * line <= room || room % line == 0)
    return {};
  return "the last line " + Name(w) +
         " shows is cut: " + std::to_string(room % line) + " of its " +
         std::to_string(line) + " px";
}

// Every fault of one dialog or page: two shown controls that overlap (a
// control inside its group box is meant to), a caption that does not fit.
// A control counts as shown by its own style: a template's page is not
// shown itself. With the painted window: a group box that frames nothing, a
// text its control cuts.
std::vector<std::string> LayoutFaults(HWND parent, const std::string &where,
                                      const Painted *painted = nullptr) {
  std::vector<HWND> shown;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if ((GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) && HasRoom(c))
      shown.push_back(c);
  std::vector<std::string> faults;
  for (size_t i = 0; i < shown.size(); ++i) {
    const RECT a = RectIn(parent, shown[i]);
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const RECT b = RectIn(parent, shown[j]);
      if (!Overlap(a, b))
        continue;
      if (IsGroupBox(shown[i]) && Inside(b, a))
        continue;
      if (IsGroupBox(shown[j]) && Inside(a, b))
        continue;
      faults.push_back(where + ": " + Name(shown[i]) + " overlaps " +
                       Name(shown[j]));
    }
    const std::string cut = CaptionFault(shown[i]);
    if (!cut.empty())
      faults.push_back(where + ": " + cut);
    if (!painted)
      continue;
    for (const std::string &drawn :
         IsGroupBox(shown[i])
             ? std::vector<std::string>{EmptyGroupFault(shown[i], shown,
                                                        *painted),
                                        EmptyBandFault(shown[i], *painted)}
             : std::vector<std::string>{CutTextFault(shown[i], *painted)})
      if (!drawn.empty())
        faults.push_back(where + ": " + drawn);
  }
  return faults;
}

std::string Join(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines)
    all += line + "\n";
  return all;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

using zwin::test::LooksLikeIdentifier;

TEST(ResourceTextShape, KindWordsBeforeNamesAndUnderscoresAreIdentifiers) {
  struct Case {
    const char16_t *text;
    bool identifier;
  };
  const Case cases[] = {
      {u"Static papersize", true},  {u"Radiolist 1", true},
      {u"Item 1090", true},         {u"Choice centering", true},
      {u"ZVX_IDD_PRESET", true},    {u"Group orientation", true},
      {u"Paper size:", false},      {u"Status of the printer:", false},
      {u"Button", false},           {u"Restore Defaults", false},
      {u"2-sided printing", false}, {u"A4 (210 x 297 mm)", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LooksLikeIdentifier(c.text), c.identifier) << Narrow(c.text);
}

// The page record the engine keeps for a page window of an open sheet, and
// its id.
const PageRecord *PageRecordOf(HWND page) {
  const auto *context = reinterpret_cast<const SettingsContext *>(
      GetWindowLongPtrW(page, DWLP_USER));
  if (!context || !context->pages)
    return nullptr;
  for (INT_PTR i = 0; i < context->pages->count; ++i)
    if (context->pages->rows[i].window == page)
      return &context->pages->rows[i];
  return nullptr;
}

int PageIdOf(HWND page) {
  const PageRecord *row = PageRecordOf(page);
  return row ? row->pageId : 0;
}

class SheetLayoutTest : public ui_test::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    if (HasFatalFailure())
      return;
    resources_ = LoadLibraryW(
        (zwin::setup::DriverDirectory() + u"zelmui_us.dll").c_str());
    ASSERT_NE(resources_, nullptr);
    host_ = CreateWindowExW(0, u"STATIC", u"host", WS_POPUP | WS_VISIBLE, 0, 0,
                            800, 900, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (host_)
      DestroyWindow(host_);
    if (resources_)
      FreeLibrary(resources_);
    UiTest::TearDown();
  }

  // Every template of the resource library: one per page of the page table.
  template <typename F> void ForEachTemplate(F &&look) {
    std::set<WORD> seen;
    for (const PageRecord &page : g_pageRows) {
      if (!seen.insert(page.pageId).second)
        continue;
      HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(resources_),
                                       MAKEINTRESOURCEW(page.pageId), host_,
                                       &PlainDialogProc, 0);
      if (!dialog) {
        ADD_FAILURE() << "no template " << page.pageId;
        continue;
      }
      look(page.pageId, dialog);
      DestroyWindow(dialog);
    }
  }

  // Each page of an open sheet in turn, as the person who clicks its tab sees
  // it.
  static std::vector<std::string> SheetFaults(HWND sheet,
                                              const std::string &which) {
    std::vector<std::string> faults;
    HWND tabs = nullptr;
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (SameClass(ClassOf(c), u"SysTabControl32"))
        tabs = c;
    if (!tabs)
      return {which + ": no tabs"};
    const LRESULT pages = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < pages; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      MSG msg;
      for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
           ++n)
        DispatchMessageW(&msg);
      HWND page = reinterpret_cast<HWND>(
          SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      const Painted painted(sheet);
      const std::vector<std::string> more =
          LayoutFaults(page,
                       which + " page " + std::to_string(PageIdOf(page)) +
                           " (tab " + std::to_string(i) + ")",
                       &painted);
      faults.insert(faults.end(), more.begin(), more.end());
    }
    return faults;
  }

  HMODULE resources_ = nullptr;
  HWND host_ = nullptr;
};

TEST_F(SheetLayoutTest, NoTemplateTextHasTheShapeOfAnIdentifier) {
  std::vector<std::string> found;
  ForEachTemplate([&](WORD id, HWND dialog) {
    const std::u16string title = TextOf(dialog);
    if (LooksLikeIdentifier(title))
      found.push_back(std::to_string(id) + " title \"" + Narrow(title) + "\"");
    for (HWND c = GetWindow(dialog, GW_CHILD); c;
         c = GetWindow(c, GW_HWNDNEXT)) {
      if (LooksLikeIdentifier(TextOf(c)))
        found.push_back(std::to_string(id) + ": " + Name(c));
    }
  });
  EXPECT_TRUE(found.empty()) << Join(found);
}

TEST_F(SheetLayoutTest,
       EveryTemplateShowsEachControlWholeWithItsCaptionInside) {
  std::vector<std::string> faults;
  ForEachTemplate([&](WORD id, HWND dialog) {
    const std::vector<std::string> more =
        LayoutFaults(dialog, "template " + std::to_string(id));
    faults.insert(faults.end(), more.begin(), more.end());
  });
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

TEST_F(SheetLayoutTest,
       EveryPageOfBothSheetsShowsEachControlWholeWithItsCaptionInside) {
  std::vector<std::string> faults;
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      faults = SheetFaults(sheet, "document sheet");
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    std::vector<BYTE> out(65536, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(),
                        reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                        DM_COPY | DM_PROMPT);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      const std::vector<std::string> more = SheetFaults(sheet, "printer sheet");
      faults.insert(faults.end(), more.begin(), more.end());
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The dialogs the pages open, each as its page opens it: on a settings
// context of the printer, run by its own dialog procedure, so that the
// texts the driver sets and the layout it makes are what is looked at.
constexpr WORD kPageDialogs[] = {1013, 1023, 4003, 1007, 1032, 1020,
                                 1024, 1044, 4017, 4031, 4032};

// Each step of a modal dialog waits until the dialog takes input.
struct Ready {
  std::function<void(Ui &, HWND)> action;
  void operator()(Ui &u, HWND dialog) const {
    if (!IsWindowEnabled(dialog) || !IsWindowVisible(dialog))
      return u.Then(*this);
    action(u, dialog);
  }
};

TEST_F(SheetLayoutTest,
       EveryDialogThePagesOpenShowsEachControlWholeWithItsCaptionInside) {
  ZelmuiRegisterWindowHooks();
  std::vector<std::string> faults;
  for (WORD id : kPageDialogs) {
    SettingsContext *context = SettingsContextCreateWithInfo(
        printer_, printer_, CTXK_UI, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    FixupDialogTables(context);
    ChapterSettingsEnsureLoaded(context);
    bool looked = false;
    {
      Ui ui;
      ui.Then(Ready{[&](Ui &, HWND dialog) {
        const Painted painted(dialog);
        const std::vector<std::string> more =
            LayoutFaults(dialog, "dialog " + std::to_string(id), &painted);
        faults.insert(faults.end(), more.begin(), more.end());
        looked = true;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }});
      OpenDriverDialog(context, kDriverDialogModal, id, nullptr);
    }
    SettingsContextDestroy(context, CTX_DESTROY);
    EXPECT_TRUE(looked) << "dialog " << id << " did not open";
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The chapter table 2813 holds the user's own entries and is empty until the
// user adds one.
constexpr int kListsWithoutModelRows[] = {2813};

// The visible lists of one page that show no row.
std::vector<std::string> EmptyLists(HWND page, const std::string &where) {
  std::vector<std::string> empty;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c))
      continue;
    if (std::count(std::begin(kListsWithoutModelRows),
                   std::end(kListsWithoutModelRows), GetDlgCtrlID(c)))
      continue;
    const std::u16string cls = ClassOf(c);
    LRESULT rows = -1;
    if (SameClass(cls, u"ComboBox"))
      rows = SendMessageW(c, CB_GETCOUNT, 0, 0);
    else if (SameClass(cls, u"ListBox"))
      rows = SendMessageW(c, LB_GETCOUNT, 0, 0);
    if (rows == 0)
      empty.push_back(where + ": list " + std::to_string(GetDlgCtrlID(c)));
  }
  return empty;
}

// The preset icon lists (2001 on the preset page, 2139 in preset
// maintenance) keep each row's settings key as its text and draw the
// preset's name and picture from it.
constexpr int kListsKeyedByRowText[] = {2001, 2139};

// The rows of every combo and list box of one page, shown or not, that read
// as an identifier. An owner-drawn list without strings keeps no text to read.
std::vector<std::string> IdentifierRows(HWND page, const std::string &where) {
  std::vector<std::string> found;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (std::count(std::begin(kListsKeyedByRowText),
                   std::end(kListsKeyedByRowText), GetDlgCtrlID(c)))
      continue;
    const std::u16string cls = ClassOf(c);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    const bool combo = SameClass(cls, u"ComboBox"),
               list = SameClass(cls, u"ListBox");
    if (!combo && !list)
      continue;
    const bool ownerDrawn =
        combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
              : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    const bool strings =
        combo ? (style & CBS_HASSTRINGS) != 0 : (style & LBS_HASSTRINGS) != 0;
    if (ownerDrawn && !strings)
      continue;
    const LRESULT rows =
        SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < rows; ++i) {
      const LRESULT length =
          SendMessageW(c, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
                       static_cast<WPARAM>(i), 0);
      if (length <= 0)
        continue;
      std::u16string text(static_cast<size_t>(length) + 1, u'\0');
      SendMessageW(c, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<size_t>(length));
      if (LooksLikeIdentifier(text))
        found.push_back(where + ": list " + std::to_string(GetDlgCtrlID(c)) +
                        " row " + std::to_string(i) + " \"" + Narrow(text) +
                        "\"");
    }
  }
  return found;
}

// Each page of both sheets in turn, as the person who clicks its tab sees it.
template <typename F>
void ForEachPageOfBothSheets(HANDLE printer, std::u16string &name,
                             BOOL (*printerProperties)(HWND, HANDLE),
                             F &&look) {
  auto walk = [&](HWND sheet, const std::string &which) {
    HWND tabs = nullptr;
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (SameClass(ClassOf(c), u"SysTabControl32"))
        tabs = c;
    ASSERT_NE(tabs, nullptr);
    const LRESULT pages = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < pages; ++i) {
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0);
      MSG msg;
      for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
           ++n)
        DispatchMessageW(&msg);
      HWND page = reinterpret_cast<HWND>(
          SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      look(page, which + " page " + std::to_string(PageIdOf(page)));
    }
  };
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      walk(sheet, "document sheet");
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    std::vector<BYTE> out(65536, 0);
    DocumentPropertiesW(nullptr, printer, name.data(),
                        reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                        DM_COPY | DM_PROMPT);
  }
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      walk(sheet, "printer sheet");
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    printerProperties(nullptr, printer);
  }
}

// What `find` names on every page of both sheets.
std::vector<std::string>
FoundOnBothSheets(HANDLE printer, std::u16string &name,
                  BOOL (*printerProperties)(HWND, HANDLE),
                  std::vector<std::string> (*find)(HWND, const std::string &)) {
  std::vector<std::string> found;
  ForEachPageOfBothSheets(printer, name, printerProperties,
                          [&](HWND page, const std::string &where) {
                            const std::vector<std::string> more =
                                find(page, where);
                            found.insert(found.end(), more.begin(), more.end());
                          });
  return found;
}

TEST_F(SheetLayoutTest, EveryListOfBothSheetsShowsRows) {
  const std::vector<std::string> empty = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      EmptyLists);
  EXPECT_TRUE(empty.empty()) << Join(empty);
}

// A list row reads as the model's or the user's name for it: a preset by
// its name, never the settings key it is stored under.
TEST_F(SheetLayoutTest, NoListRowOfBothSheetsHasTheShapeOfAnIdentifier) {
  const std::vector<std::string> found = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      IdentifierRows);
  EXPECT_TRUE(found.empty()) << Join(found);
}

// The shown push buttons of one page without a caption: the stand-in's
// templates make them plain push buttons, which draw no icon in its place.
std::vector<std::string> BlankButtons(HWND page, const std::string &where) {
  std::vector<std::string> blank;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c) || !SameClass(ClassOf(c), u"Button"))
      continue;
    const LONG type = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
      continue;
    if (TextOf(c).empty())
      blank.push_back(where + ": button " + std::to_string(GetDlgCtrlID(c)));
  }
  return blank;
}

TEST_F(SheetLayoutTest, EveryPushButtonOfBothSheetsHasACaption) {
  const std::vector<std::string> blank = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      BlankButtons);
  EXPECT_TRUE(blank.empty()) << Join(blank);
}

// The rows of a combo box as it shows them.
std::vector<std::string> ComboRows(HWND combo) {
  std::vector<std::string> rows;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(text));
    rows.push_back(Narrow(text));
  }
  return rows;
}

// The basic page's lists choose the same items as the preset page's and
// show the same rows: the sample model's papers, output sizes, colour
// modes, print methods, media and output trays.
TEST_F(SheetLayoutTest, BasicPageListsShowTheSampleModelsValues) {
  struct Pair {
    const char *what;
    int presetControl; // page 1001
    int basicControl;  // page 1002
  };
  const Pair pairs[] = {
      {"paper size", 2017, 2017}, {"output size", 2023, 2053},
      {"colour", 2013, 2044},     {"print method", 2032, 2041},
      {"media type", 2009, 2064}, {"output tray", 2011, 2066}};
  std::vector<std::vector<std::string>> preset, basic;
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      for (int tab : {0, 1}) {
        SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
        MSG msg;
        for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
             ++n)
          DispatchMessageW(&msg);
        HWND page = reinterpret_cast<HWND>(
            SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(PageIdOf(page), tab == 0 ? 1001 : 1002);
        for (const Pair &p : pairs)
          (tab == 0 ? preset : basic)
              .push_back(ComboRows(GetDlgItem(
                  page, tab == 0 ? p.presetControl : p.basicControl)));
      }
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    std::vector<BYTE> out(65536, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(),
                        reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                        DM_COPY | DM_PROMPT);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  ASSERT_EQ(preset.size(), std::size(pairs));
  ASSERT_EQ(basic.size(), std::size(pairs));
  // What the sample offers: 3 output trays, 2 colour modes, 4 media, 6 print
  // methods.
  const size_t fewest[] = {10, 10, 2, 6, 4, 3};
  for (size_t i = 0; i < std::size(pairs); ++i) {
    EXPECT_GE(basic[i].size(), fewest[i]) << pairs[i].what;
    EXPECT_EQ(basic[i], preset[i]) << pairs[i].what;
  }
}

// Both sheets' titles name the printer.
TEST_F(SheetLayoutTest, BothSheetTitlesNameThePrinter) {
  std::u16string documentTitle, printerTitle;
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      documentTitle = TextOf(sheet);
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    std::vector<BYTE> out(65536, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(),
                        reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                        DM_COPY | DM_PROMPT);
  }
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      printerTitle = TextOf(sheet);
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
  }
  const std::u16string expected = name_ + u" Properties";
  EXPECT_EQ(Narrow(documentTitle), Narrow(expected));
  EXPECT_EQ(Narrow(printerTitle), Narrow(expected));
}

// The shown drop-down lists of one page that hold rows but choose none: a
// value the list cannot show leaves the field blank.
std::vector<std::string> CombosWithoutChoice(HWND page,
                                             const std::string &where) {
  std::vector<std::string> blank;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c) || !SameClass(ClassOf(c), u"ComboBox"))
      continue;
    if (SendMessageW(c, CB_GETCOUNT, 0, 0) > 0 &&
        SendMessageW(c, CB_GETCURSEL, 0, 0) < 0)
      blank.push_back(where + ": list " + std::to_string(GetDlgCtrlID(c)));
  }
  return blank;
}

TEST_F(SheetLayoutTest, EveryDropDownListOfBothSheetsShowsAChoice) {
  const std::vector<std::string> blank = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      CombosWithoutChoice);
  EXPECT_TRUE(blank.empty()) << Join(blank);
}

// The shown, enabled radio lists of one page (the radio buttons of one
// identifier) that mark none of their buttons.
std::vector<std::string> RadioListsWithoutChoice(HWND page,
                                                 const std::string &where) {
  std::vector<std::string> blank;
  const PageRecord *row = PageRecordOf(page);
  if (!row)
    return blank;
  std::map<WORD, std::pair<std::string, bool>>
      lists; // identifier: the buttons, one marked
  for (WORD i = 0; i < row->controlCount; ++i) {
    const ControlRecord &control = row->controls[i];
    HWND button = GetDlgItem(page, control.controlId);
    if (control.kind != 41 || !button || !IsWindowVisible(button) ||
        !IsWindowEnabled(button))
      continue;
    auto &list = lists[control.identifier];
    list.first += " " + std::to_string(control.controlId);
    list.second =
        list.second || SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  for (const auto &[identifier, list] : lists)
    if (!list.second)
      blank.push_back(where + ": radio list" + list.first);
  return blank;
}

TEST_F(SheetLayoutTest, EveryRadioListOfBothSheetsMarksAChoice) {
  const std::vector<std::string> blank = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      RadioListsWithoutChoice);
  EXPECT_TRUE(blank.empty()) << Join(blank);
}

// The shown group boxes of one page that frame no control but texts and
// pictures: words about a choice the page does not offer.
std::vector<std::string> GroupsWithoutAChoice(HWND page,
                                              const std::string &where) {
  std::vector<HWND> shown;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && HasRoom(c))
      shown.push_back(c);
  std::vector<std::string> found;
  for (HWND group : shown) {
    if (!IsGroupBox(group))
      continue;
    const RECT g = RectIn(page, group);
    const bool offers = std::any_of(shown.begin(), shown.end(), [&](HWND c) {
      return c != group && !IsGroupBox(c) &&
             !SameClass(ClassOf(c), u"Static") && Inside(RectIn(page, c), g);
    });
    if (!offers)
      found.push_back(where + ": group box " + Name(group) +
                      " frames no choice");
  }
  return found;
}

TEST_F(SheetLayoutTest, EveryGroupBoxOfBothSheetsFramesAChoice) {
  const std::vector<std::string> found = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      GroupsWithoutAChoice);
  EXPECT_TRUE(found.empty()) << Join(found);
}

bool IsLabel(HWND w) {
  const std::u16string text = TextOf(w);
  return SameClass(ClassOf(w), u"Static") && !text.empty() &&
         text.back() == u':';
}

bool IsUnit(const std::u16string &text) {
  for (const char16_t *unit :
       {u"MB", u"KB", u"GB", u"mm", u"cm", u"in", u"inch", u"%", u"dpi", u"pt"})
    if (text == unit)
      return true;
  return false;
}

// Whether a shown control shows a value: a text of its own or any other
// control, but not a label.
bool ShowsValue(HWND w) {
  if (IsLabel(w) || IsGroupBox(w))
    return false;
  return !SameClass(ClassOf(w), u"Static") || !TextOf(w).empty();
}

// Whether a value a unit follows is a number of that unit: a text ends in a
// digit; what a control holds is taken as it stands.
bool MeasuredByUnit(HWND value) {
  if (!SameClass(ClassOf(value), u"Static"))
    return true;
  const std::u16string text = TextOf(value);
  return !text.empty() && text.back() >= u'0' && text.back() <= u'9';
}

// The texts of one page that stand for a value nobody shows: a label (a text
// ending in ':') with no value to its right on its row or just below it, a
// unit whose nearest value to its left on its row is not a number ("Standard
// MB") or that has none.
std::vector<std::string> TextsWithoutTheirValue(HWND page,
                                                const std::string &where) {
  std::vector<HWND> shown;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c) && HasRoom(c))
      shown.push_back(c);
  std::vector<std::string> found;
  for (HWND text : shown) {
    const bool label = IsLabel(text),
               unit =
                   SameClass(ClassOf(text), u"Static") && IsUnit(TextOf(text));
    if (!label && !unit)
      continue;
    const RECT t = RectIn(page, text);
    const LONG middle = (t.top + t.bottom) / 2, height = t.bottom - t.top;
    bool valued = false;
    HWND measured =
        nullptr; // a unit's value: the nearest to its left on its row
    LONG measuredRight = 0;
    for (HWND other : shown) {
      if (other == text || !ShowsValue(other))
        continue;
      const RECT o = RectIn(page, other);
      const bool row = o.top <= middle && middle < o.bottom;
      const bool below = o.top >= t.bottom && o.top < t.bottom + height &&
                         o.left < t.right && t.left < o.right;
      if (label && ((row && o.left >= t.right) || below))
        valued = true;
      if (unit && row && o.right <= t.left &&
          (!measured || o.right > measuredRight)) {
        measured = other;
        measuredRight = o.right;
      }
    }
    if (unit)
      valued = measured && MeasuredByUnit(measured);
    if (!valued)
      found.push_back(where + ": " + (label ? "label " : "unit ") + Name(text) +
                      " stands without its value");
  }
  return found;
}

TEST_F(SheetLayoutTest, NoLabelOrUnitOfBothSheetsStandsWithoutItsValue) {
  const std::vector<std::string> found = FoundOnBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      TextsWithoutTheirValue);
  EXPECT_TRUE(found.empty()) << Join(found);
}

// A tray label of the setup page shows, after its name and the separator,
// the paper its slot holds before the feed arrow: more is painted there than
// the arrow's square, one text line wide.
TEST_F(SheetLayoutTest, SetupPageTrayLabelsNameThePaperBeforeTheArrow) {
  WCHAR separator[16] = {};
  LoadStringW(resources_, 854, separator, 16);
  ASSERT_NE(separator[0], 0);
  std::vector<std::string> faults;
  int looked = 0;
  ForEachPageOfBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      [&](HWND page, const std::string &where) {
        if (PageIdOf(page) != 1010)
          return;
        const Painted painted(page);
        for (HWND c = GetWindow(page, GW_CHILD); c;
             c = GetWindow(c, GW_HWNDNEXT)) {
          const int slot = TrayLabelSlot(static_cast<WORD>(GetDlgCtrlID(c)));
          if (slot < 0 || slot == 29 || !IsWindowVisible(c))
            continue;
          ++looked;
          RECT r{};
          GetWindowRect(c, &r);
          const LONG line = Measure(c, u"Ag", 0).cy;
          const LONG from = r.left + Measure(c, TextOf(c) + separator, 0).cx;
          const uint32_t ground = painted.Ground(r);
          LONG last = from;
          for (LONG x = from; x < r.right; ++x)
            if (painted.Marked(RECT{x, r.top, x + 1, r.bottom}, ground))
              last = x + 1;
          if (last - from <= line + 1)
            faults.push_back(where + ": tray label " + Name(c) +
                             " shows its arrow alone");
        }
      });
  EXPECT_GT(looked, 0);
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// The texts of the tray labels the setup page of the document sheet shows,
// in order, and the faults of its layout; `settings` is given the sheet's
// context before the page is first shown (and laid out).
template <typename F>
std::vector<std::string> SetupPageTrays(HANDLE printer, std::u16string &name,
                                        F &&settings,
                                        std::vector<std::string> *faults) {
  std::vector<std::string> trays;
  Ui ui;
  ui.Then([&](Ui &, HWND sheet) {
    HWND first = reinterpret_cast<HWND>(
        SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(PageIdOf(first), 1010);
    settings(reinterpret_cast<SettingsContext *>(
        GetWindowLongPtrW(first, DWLP_USER)));
    HWND tabs = nullptr;
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (SameClass(ClassOf(c), u"SysTabControl32"))
        tabs = c;
    const LRESULT pages = tabs ? SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) : 0;
    for (LRESULT tab = 0; tab < pages; ++tab) {
      SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
      MSG msg;
      for (int n = 0; n < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
           ++n)
        DispatchMessageW(&msg);
      HWND page = reinterpret_cast<HWND>(
          SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      if (PageIdOf(page) != 1010)
        continue;
      for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (TrayLabelSlot(static_cast<WORD>(GetDlgCtrlID(c))) >= 0 &&
            IsWindowVisible(c))
          trays.push_back(Narrow(TextOf(c)));
      const Painted painted(sheet);
      *faults = LayoutFaults(page, "setup page", &painted);
      break;
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  std::vector<BYTE> out(65536, 0);
  DocumentPropertiesW(nullptr, printer, name.data(),
                      reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                      DM_COPY | DM_PROMPT);
  std::sort(trays.begin(), trays.end());
  return trays;
}

// The setup page shows a tray by the paper it holds, so it leaves out a
// tray whose paper the printer did not name: the sample printer answers the
// papers of trays 1-3 and none for its bypass tray (0, "Unknown"), and it
// has no tray 4, tray 5 or large-capacity tray. A paper held in the bypass
// tray when the page is laid out brings its label; a value its item's map
// does not offer names none. The sheets are opened one after another in
// this process, on the one context it keeps for the printer, so each shows
// the page laid out again for what it holds, its box closed up round the
// trays it shows.
TEST_F(SheetLayoutTest, SetupPageShowsTheTraysThatHoldANamedPaper) {
  struct Case {
    const char *what;
    ULONGLONG bypassPaper; // raw value of item 10202 (zdmTray28PaperManual), 0
                           // as the printer answers
    std::vector<std::string> trays;
  };
  const Case cases[] = {
      {"as the printer answers", 0, {"Tray 1", "Tray 2", "Tray 3"}},
      {"A4 in the bypass tray",
       9,
       {"Bypass tray", "Tray 1", "Tray 2", "Tray 3"}},
      {"a value the map does not offer", 7, {"Tray 1", "Tray 2", "Tray 3"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> faults;
    const std::vector<std::string> trays = SetupPageTrays(
        printer_, name_,
        [&](SettingsContext *context) {
          ASSERT_NE(context, nullptr);
          ItemSet(context, 10202, c.bypassPaper);
        },
        &faults);
    EXPECT_EQ(trays, c.trays) << c.what;
    EXPECT_TRUE(faults.empty()) << c.what << "\n" << Join(faults);
  }
}

// The rows the options page's tray list shows once the list is filled again
// for the bypass tray's paper (raw value of item 10202): each row's tray name,
// then "  <paper>" when its paper cell is painted and " ->" when its feed
// arrow cell is, as read back from the painted sheet.
std::vector<std::string>
OptionPageTrays(HANDLE printer, BOOL (*printerProperties)(HWND, HANDLE),
                ULONGLONG bypassPaper) {
  std::vector<std::string> trays;
  Ui ui;
  ui.Then([&](Ui &, HWND sheet) {
    HWND page = reinterpret_cast<HWND>(
        SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_EQ(PageIdOf(page), 1011);
    auto *context =
        reinterpret_cast<SettingsContext *>(GetWindowLongPtrW(page, DWLP_USER));
    ASSERT_NE(context, nullptr);
    HWND list = GetDlgItem(page, 2166);
    ASSERT_NE(list, nullptr);
    // The Defaults button fills the list again, by what the trays hold now.
    ItemSet(context, 10202, bypassPaper);
    SendMessageW(page, WM_COMMAND,
                 static_cast<WPARAM>(2176 | (BN_CLICKED << 16)),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 2176)));
    const Painted painted(list);
    LONG columns[3] = {};
    for (int i = 0; i < 3; ++i)
      columns[i] = static_cast<LONG>(
          SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < rows; ++i) {
      WCHAR text[128] = {};
      LVITEMW row{};
      row.iSubItem = 0;
      row.pszText = text;
      row.cchTextMax = 128;
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&row));
      std::string shown = Narrow(text);
      RECT r{};
      SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&r));
      MapWindowPoints(list, nullptr, reinterpret_cast<POINT *>(&r), 2);
      const uint32_t ground = painted.Ground(r);
      const LONG paper = r.left + columns[0], arrow = paper + columns[1];
      if (painted.Marked(RECT{paper, r.top, arrow, r.bottom}, ground))
        shown += "  <paper>";
      if (painted.Marked(RECT{arrow, r.top, arrow + columns[2], r.bottom},
                         ground))
        shown += " ->";
      trays.push_back(shown);
    }
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  printerProperties(nullptr, printer);
  return trays;
}

// The options page lists every offered tray, and a tray by the paper it
// holds, as the setup page shows it: the sample printer names no paper for
// its bypass tray (0, "Unknown"), whose row shows its name alone rather than
// an arrow to an empty paper type; A4 in that tray gives its row the paper
// and the arrow, a value the map does not offer does not.
TEST_F(SheetLayoutTest, OptionsPageListsTheTraysThatHoldANamedPaper) {
  struct Case {
    const char *what;
    ULONGLONG bypassPaper;
    std::vector<std::string> trays;
  };
  const Case cases[] = {
      {"as the printer answers",
       0,
       {"Tray 1  <paper> ->", "Tray 2  <paper> ->", "Tray 3  <paper> ->",
        "Bypass tray"}},
      {"A4 in the bypass tray",
       9,
       {"Tray 1  <paper> ->", "Tray 2  <paper> ->", "Tray 3  <paper> ->",
        "Bypass tray  <paper> ->"}},
      {"a value the map does not offer",
       7,
       {"Tray 1  <paper> ->", "Tray 2  <paper> ->", "Tray 3  <paper> ->",
        "Bypass tray"}},
  };
  const auto printerProperties =
      Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties");
  for (const Case &c : cases)
    EXPECT_EQ(OptionPageTrays(printer_, printerProperties, c.bypassPaper),
              c.trays)
        << c.what;
}

// The sample printer reports 256 MB; the options page shows it.
TEST_F(SheetLayoutTest, OptionsPageShowsThePrintersMemory) {
  std::string shown;
  ForEachPageOfBothSheets(
      printer_, name_, Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties"),
      [&](HWND page, const std::string &) {
        HWND memory = GetDlgItem(page, 2617);
        if (!memory || PageIdOf(page) != 1011)
          return;
        const LRESULT row = SendMessageW(memory, CB_GETCURSEL, 0, 0);
        const std::vector<std::string> rows = ComboRows(memory);
        shown = row >= 0 && static_cast<size_t>(row) < rows.size()
                    ? rows[static_cast<size_t>(row)]
                    : "(none)";
      });
  EXPECT_EQ(shown, "256 MB");
}

// Where a window lies against the screen: empty when wholly on it.
std::string OffScreen(HWND w, const std::string &what) {
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN)};
  RECT r{};
  GetWindowRect(w, &r);
  if (Inside(r, screen))
    return {};
  return what + " at (" + std::to_string(r.left) + "," + std::to_string(r.top) +
         ")-(" + std::to_string(r.right) + "," + std::to_string(r.bottom) +
         ") leaves the " + std::to_string(screen.right) + "x" +
         std::to_string(screen.bottom) + " screen";
}

// Both sheets, and every dialog of the resource library opened over them as
// the pages open theirs, lie wholly on the screen: nothing, OK and Cancel
// least of all, is out of reach.
TEST_F(SheetLayoutTest, BothSheetsAndTheirDialogsFitTheScreen) {
  // The page table names every template; the pop-up ones are dialogs.
  std::set<WORD> dialogs;
  for (const PageRecord &page : g_pageRows) {
    HWND probe = CreateDialogParamW(reinterpret_cast<HINSTANCE>(resources_),
                                    MAKEINTRESOURCEW(page.pageId), host_,
                                    &PlainDialogProc, 0);
    if (probe && !(GetWindowLongW(probe, GWL_STYLE) & WS_CHILD))
      dialogs.insert(page.pageId);
    if (probe)
      DestroyWindow(probe);
  }
  ASSERT_FALSE(dialogs.empty());

  std::vector<std::string> faults;
  auto look = [&](HWND sheet, const std::string &which) {
    const std::string sheetFault = OffScreen(sheet, which);
    if (!sheetFault.empty())
      faults.push_back(sheetFault);
    HWND page = reinterpret_cast<HWND>(
        SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    for (WORD id : dialogs) {
      HWND dialog =
          CreateDialogParamW(reinterpret_cast<HINSTANCE>(resources_),
                             MAKEINTRESOURCEW(id), page, &PlainDialogProc, 0);
      if (!dialog) {
        faults.push_back(which + ": no dialog " + std::to_string(id));
        continue;
      }
      const std::string fault =
          OffScreen(dialog, which + " dialog " + std::to_string(id));
      if (!fault.empty())
        faults.push_back(fault);
      DestroyWindow(dialog);
    }
  };
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      look(sheet, "document sheet");
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    std::vector<BYTE> out(65536, 0);
    DocumentPropertiesW(nullptr, printer_, name_.data(),
                        reinterpret_cast<DEVMODEW *>(out.data()), nullptr,
                        DM_COPY | DM_PROMPT);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  {
    Ui ui;
    ui.Then([&](Ui &, HWND sheet) {
      look(sheet, "printer sheet");
      PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    Export<BOOL (*)(HWND, HANDLE)>("PrinterProperties")(nullptr, printer_);
    EXPECT_EQ(ui.StepsLeft(), 0u);
  }
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// True when the model names the identifier's values: an option list, or a
// switch (a one-bit item) that reads On or Off.
bool HasValueNames(WORD identifier) {
  for (const SymbolRecord &r : g_resourceNameRows)
    if (r.owner == identifier && r.tied)
      return true;
  for (const SymbolRecord &r : g_valueNameRows)
    if (r.owner == identifier && r.tied)
      return true;
  for (const IdentifierRecord &id : g_identifierRows) {
    if (id.identifier != identifier || !id.item)
      continue;
    for (const ItemDbRecord &item : g_itemRows)
      if (item.itemNumber == id.item)
        return StorageIsBit(item.storage);
  }
  return false;
}

bool BareNumber(const std::u16string &text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c >= u'0' && c <= u'9';
  });
}

// The settings summaries (the printer status and preset maintenance) read
// as the other pages do: each value after its label and ": ", and a value
// the model names by its name, never as a bare number.
TEST_F(SheetLayoutTest, SummaryValuesFollowTheirLabelsByName) {
  SettingsContext *context = SettingsContextCreateWithInfo(
      printer_, printer_, CTXK_UI, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  std::vector<std::string> faults;
  int checked = 0;
  for (WORD summary : {2248, 2148}) {
    ControlRecord *control = nullptr;
    for (INT_PTR p = 0; p < context->pages->count && !control; ++p)
      control = PageFindControl(&context->pages->rows[p], summary);
    ASSERT_NE(control, nullptr) << summary;
    const auto *list = reinterpret_cast<const SummaryKindData *>(
        GetControlKindData(control, 4));
    ASSERT_NE(list, nullptr) << summary;
    std::vector<WCHAR> buffer(10240, 0);
    SettingsSummaryText(context, control, buffer.data(),
                        static_cast<UINT>(buffer.size()));
    std::vector<std::u16string> lines;
    for (std::u16string text(buffer.data()); !text.empty();) {
      const size_t end = text.find(u"\r\n");
      lines.push_back(text.substr(0, end));
      text =
          end == std::u16string::npos ? std::u16string() : text.substr(end + 2);
    }
    // Rows and lines run in the same order; a hidden row has no line.
    size_t next = 0;
    for (WORD i = 0; i < list->count; ++i) {
      const SummaryRow &row = list->rows[i];
      if (!row.valueIdentifier && !row.switchIdentifier)
        continue;
      WCHAR label[256] = {};
      LoadStringW(resources_, row.label, label, 256);
      const std::u16string prefix(label);
      if (prefix.empty())
        continue;
      size_t at = next;
      while (at < lines.size() &&
             lines[at].compare(0, prefix.size(), prefix) != 0)
        ++at;
      if (at == lines.size())
        continue;
      next = at + 1;
      const std::u16string value = lines[at].substr(prefix.size());
      if (value.empty())
        continue;
      ++checked;
      const std::string where =
          std::to_string(summary) + " \"" + Narrow(lines[at]) + "\"";
      if (prefix.size() < 2 || prefix.compare(prefix.size() - 2, 2, u": ") != 0)
        faults.push_back(where + ": no \": \" after the label");
      const bool switchOn =
          !row.switchIdentifier ||
          ItemGetUiByIdentifier(context, row.switchIdentifier, nullptr) == 1;
      const WORD shown = row.valueIdentifier && switchOn ? row.valueIdentifier
                                                         : row.switchIdentifier;
      if (BareNumber(value) && HasValueNames(shown))
        faults.push_back(where + ": a bare number for identifier " +
                         std::to_string(shown));
    }
  }
  SettingsContextDestroy(context, CTX_DESTROY);
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(faults.empty()) << Join(faults);
}

// A dialog of the installed printer opened on a context of this process, as
// the pages open it, once `prepare` has been given the context; `look` sees
// the context and the dialog once it takes input, then it is cancelled.
template <typename P, typename F>
void WithDialogOn(HANDLE printer, WORD dialogId, P &&prepare, F &&look) {
  ZelmuiRegisterWindowHooks();
  SettingsContext *context = SettingsContextCreateWithInfo(
      printer, printer, CTXK_UI, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  FixupDialogTables(context);
  prepare(context);
  struct Seen {
    F *look;
    SettingsContext *context;
    bool done;
  } seen{&look, context, false};
  zwin::test::SetIdleHandler(
      [](HWND dialog, void *data) {
        auto *s = static_cast<Seen *>(data);
        if (!s->done)
          (*s->look)(s->context, dialog);
        s->done = true;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
      },
      &seen);
  OpenDriverDialog(context, kDriverDialogModal, dialogId, nullptr);
  zwin::test::SetIdleHandler(nullptr, nullptr);
  SettingsContextDestroy(context, CTX_DESTROY);
  EXPECT_TRUE(seen.done) << dialogId;
}

template <typename F> void WithDialog(HANDLE printer, WORD dialogId, F &&look) {
  WithDialogOn(
      printer, dialogId, [](SettingsContext *) {},
      [&](SettingsContext *, HWND dialog) { look(dialog); });
}

// No label or unit of a dialog the pages open, each as its page opens it,
// stands without its value.
TEST_F(SheetLayoutTest,
       NoLabelOrUnitOfTheDialogsThePagesOpenStandsWithoutItsValue) {
  std::vector<std::string> found;
  for (WORD id : kPageDialogs) {
    WithDialog(printer_, id, [&](HWND dialog) {
      const std::vector<std::string> more =
          TextsWithoutTheirValue(dialog, "dialog " + std::to_string(id));
      found.insert(found.end(), more.begin(), more.end());
    });
  }
  EXPECT_TRUE(found.empty()) << Join(found);
}

// What the sample printer's dialogs show in their fields: the image stamp
// names no file while the stamp in force is a text one and offers the
// stamp's positions with the one in force chosen, and saving a preset takes
// its name alone, with the length it may have as a hint.
TEST_F(SheetLayoutTest, DialogFieldsShowTheSettingsAndTheirHints) {
  WithDialog(printer_, 1023, [](HWND dialog) {
    EXPECT_EQ(Narrow(TextOf(GetDlgItem(dialog, 2341))), "");
    HWND position = GetDlgItem(dialog, 2334);
    const std::vector<std::string> rows = ComboRows(position);
    EXPECT_EQ(rows.size(), 7u) << "the sample's seven stamp positions";
    const LRESULT chosen = SendMessageW(position, CB_GETCURSEL, 0, 0);
    EXPECT_EQ(chosen >= 0 && static_cast<size_t>(chosen) < rows.size()
                  ? rows[static_cast<size_t>(chosen)]
                  : "(none)",
              "Center");
  });
  WithDialog(printer_, 1032, [](HWND dialog) {
    std::vector<int> typed;
    bool hint = false;
    for (HWND c = GetWindow(dialog, GW_CHILD); c;
         c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c))
        continue;
      if (SameClass(ClassOf(c), u"Edit") &&
          !(GetWindowLongW(c, GWL_STYLE) & ES_READONLY))
        typed.push_back(GetDlgCtrlID(c));
      if (SameClass(ClassOf(c), u"Static") &&
          Narrow(TextOf(c)) == "1-31 characters")
        hint = true;
    }
    EXPECT_EQ(typed, std::vector<int>{2452})
        << "only the preset's name is typed";
    EXPECT_TRUE(hint);
  });
}

// The drop-down lists of the chapter, cover and lock dialogs offer what the
// sample describes for their items and open on a choice: the chapter kind (a
// sheet from the chapter tray or a new chapter), the paper type of the
// chapter sheets, front cover, inserted sheets and back cover, and the
// resolution a lock keeps, which a new printer has never chosen, so the lock
// dialog offers the model's default.
TEST_F(SheetLayoutTest, ChapterAndLockDialogListsOfferTheModelsValues) {
  struct Case {
    WORD dialog;
    int list;
    std::vector<std::string> rows;
    const char *chosen;
  };
  const Case cases[] = {
      {1044, 2781, {"Copy the pages", "Start a new chapter"}, "Copy the pages"},
      {1044,
       2867,
       {"Plain paper", "Recycled paper", "Thick paper", "Index paper"},
       "Plain paper"},
      {4031, 3148, {"600 dpi", "1200 dpi"}, "600 dpi"},
      {1030,
       2861,
       {"Plain paper", "Recycled paper", "Thick paper", "Index paper"},
       "Plain paper"},
      {1031,
       2863,
       {"Plain paper", "Recycled paper", "Thick paper", "Index paper"},
       "Plain paper"},
      {1043,
       2865,
       {"Plain paper", "Recycled paper", "Thick paper", "Index paper"},
       "Plain paper"},
  };
  for (const Case &c : cases) {
    WithDialog(printer_, c.dialog, [&](HWND dialog) {
      HWND list = GetDlgItem(dialog, c.list);
      ASSERT_NE(list, nullptr) << c.list;
      EXPECT_TRUE(IsWindowVisible(list)) << c.list;
      const std::vector<std::string> rows = ComboRows(list);
      EXPECT_EQ(rows, c.rows) << c.list;
      const LRESULT chosen = SendMessageW(list, CB_GETCURSEL, 0, 0);
      EXPECT_EQ(chosen >= 0 && static_cast<size_t>(chosen) < rows.size()
                    ? rows[static_cast<size_t>(chosen)]
                    : "(none)",
                c.chosen)
          << c.list;
    });
  }
}

// What a tray label of an open cover or chapter dialog says, as its paint
// draws it: the tray's name with the separator, the paper, " ->" for the
// feed arrow and " /" with the paper type after it; empty for a label that
// says nothing, or for a control that is no tray label of the dialog.
std::string TrayLabelShown(SettingsContext *context, WORD dialogId,
                           HWND label) {
  PageRecord *page = ContextFindPage(context, dialogId);
  ControlRecord *control =
      page ? PageFindControl(page, static_cast<WORD>(GetDlgCtrlID(label)))
           : nullptr;
  TrayLabelText text{};
  if (!control || !ChapterTrayLabelText(context, page, control, &text))
    return {};
  std::string shown = Narrow(text.label) + Narrow(text.paper);
  if (text.arrow)
    shown += " ->";
  if (text.type[0])
    shown += " /" + Narrow(text.type);
  return shown;
}

// The tray labels of the chapter and front-cover dialogs that say something
// show what their painter draws (a tray's name, its paper, or the body
// tray's "Auto select"), as the dialog stands once painted whole: the
// dialog's background is not laid over them after they were painted.
TEST_F(SheetLayoutTest,
       ChapterAndCoverDialogTrayLabelsShowWhatIsPaintedIntoThem) {
  for (WORD id : {WORD{1044}, WORD{1030}}) {
    WithDialogOn(
        printer_, id, [](SettingsContext *) {},
        [&](SettingsContext *context, HWND dialog) {
          const Painted painted(dialog);
          int looked = 0;
          for (HWND c = GetWindow(dialog, GW_CHILD); c;
               c = GetWindow(c, GW_HWNDNEXT)) {
            if (TrayLabelSlot(static_cast<WORD>(GetDlgCtrlID(c))) < 0 ||
                !IsWindowVisible(c) || !HasRoom(c))
              continue;
            if (TrayLabelShown(context, id, c).empty())
              continue;
            ++looked;
            RECT r{};
            GetWindowRect(c, &r);
            EXPECT_TRUE(painted.ShowsSomething(r))
                << "dialog " << id << ": tray label " << Name(c)
                << " shows nothing";
          }
          EXPECT_GT(looked, 0) << id;
        });
  }
}

// The tray labels of the cover, slip-sheet, back-cover and chapter dialogs
// say what the printer's trays hold, as the options page lists it: the
// sample printer answers Letter and plain paper for tray 1, Ledger and plain
// paper for tray 2 and no paper for its bypass tray. A tray whose paper the
// printer did not name (none answered yet, or the bypass tray) shows its
// name alone, the body tray's "Auto select" names no tray and stands alone,
// a label with no tray to name says nothing, and the second line of a tray
// does not say again what its first line says. Each label's text is read
// as its paint draws it, and a label shows something exactly when it says
// something.
TEST_F(SheetLayoutTest, CoverAndChapterDialogTrayLabelsSayWhatTheTraysHold) {
  enum Answer { kAnswered, kUnanswered };
  struct Case {
    const char *what;
    Answer answer;
    WORD dialog;
    WORD trayItem;  // the dialog's tray item, 0 to leave it
    ULONGLONG tray; // its option
    ULONGLONG body; // option of dmDefaultSource, 0 to leave it (Auto select)
    std::map<int, std::string> labels; // every tray label of the dialog
  };
  const std::string tray1 = "Tray 1: Letter (8.5 x 11 in) -> /Plain paper";
  const std::string tray1Paper = "Tray 1: Letter (8.5 x 11 in) ->";
  const std::string tray2 = "Tray 2: Ledger (11 x 17 in) -> /Plain paper";
  const Case cases[] = {
      {"front cover",
       kAnswered,
       1030,
       0,
       0,
       0,
       {{2458, tray1},
        {2459, ""},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"slip sheets",
       kAnswered,
       1031,
       0,
       0,
       0,
       {{2518, tray1},
        {2519, tray1Paper},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"back cover",
       kAnswered,
       1043,
       0,
       0,
       0,
       {{2754, tray1},
        {2760, tray1Paper},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"chapters",
       kAnswered,
       1044,
       0,
       0,
       0,
       {{2772, tray1},
        {2782, tray1Paper},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"front cover from tray 2 onto a body from tray 1",
       kAnswered,
       1030,
       125,
       3,
       2,
       {{2458, tray2}, {2459, ""}, {2462, tray1}, {2463, "Tray 1"}}},
      {"chapters from the bypass tray",
       kAnswered,
       1044,
       1003,
       4,
       0,
       {{2772, "Bypass tray"},
        {2782, "Bypass tray"},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"front cover before the printer answered",
       kUnanswered,
       1030,
       0,
       0,
       0,
       {{2458, "Tray 1"},
        {2459, ""},
        {2462, "Auto select"},
        {2463, "Auto select"}}},
      {"chapters before the printer answered",
       kUnanswered,
       1044,
       0,
       0,
       3,
       {{2772, "Tray 1"},
        {2782, "Tray 1"},
        {2462, "Tray 2"},
        {2463, "Tray 2"}}},
  };
  for (const Case &c : cases) {
    const auto prepare = [&](SettingsContext *context) {
      ChapterSettingsEnsureLoaded(context);
      if (c.answer == kAnswered) {
        DrvRequestDeviceQuery(context, nullptr);
      } else {
        for (WORD slot = 0; slot < 32; ++slot)
          ItemSet(context, static_cast<WORD>(10175 + slot), 0);
      }
      if (c.trayItem)
        ItemSetUi(context, c.trayItem, c.tray);
      if (c.body)
        ItemSetUi(context, 13, c.body);
    };
    std::map<int, std::string> labels;
    std::vector<std::string> faults;
    WithDialogOn(
        printer_, c.dialog, prepare,
        [&](SettingsContext *context, HWND dialog) {
          const Painted painted(dialog);
          for (HWND w = GetWindow(dialog, GW_CHILD); w;
               w = GetWindow(w, GW_HWNDNEXT)) {
            if (TrayLabelSlot(static_cast<WORD>(GetDlgCtrlID(w))) < 0 ||
                !IsWindowVisible(w))
              continue;
            const std::string shown = TrayLabelShown(context, c.dialog, w);
            labels[GetDlgCtrlID(w)] = shown;
            RECT r{};
            GetWindowRect(w, &r);
            if (painted.ShowsSomething(r) != !shown.empty())
              faults.push_back("label " + std::to_string(GetDlgCtrlID(w)) +
                               " \"" + shown + "\" is painted " +
                               (shown.empty() ? "with something" : "blank"));
          }
        });
    EXPECT_EQ(labels, c.labels) << c.what;
    EXPECT_TRUE(faults.empty()) << c.what << "\n" << Join(faults);
  }
}

} // namespace
