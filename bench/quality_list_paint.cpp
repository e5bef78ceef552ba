// The user-quality list 2134 of page 1006 painted with eight entries (each
// row's picture and its label from the entry's name key) against eight
// plain reads of those name keys in the same run. The counter
// "quality_paint_per_name_read" is how many rounds of eight reads one paint
// of the eight rows costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/engine_services.h"
#include "glue/model_glue.h"
#include "modules/setting_modules.h"
#include "modules/ucf_modules.h"
#include "modules/window_hooks.h"
#include "sample_printer.h"
#include "services/path_ini.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "settings/names.h"
#include "zwin/controls.h"
#include "zwin/gdi/draw.h"
#include "zwin/profile.h"
#include "zwin/window.h"

namespace {

constexpr int kEntries = 8;
constexpr int kRowHeight = 24;
// The bitmap is 220 by 24 × 8 = 192 pixels, one 24-pixel band per row.
constexpr int kWidth = 220;

HANDLE Printer() {
  static HANDLE printer = BenchSamplePrinter("quality-list", {true, true, true});
  return printer;
}

// Only one digit is appended, so entries run 0 to 9. For example, entry 3 gives "QualityList3"
// and, with name, "QualityList3Name".
std::u16string Key(int entry, bool name) {
  std::u16string key = u"QualityList" + std::u16string(1, static_cast<char16_t>(u'0' + entry));
  return name ? key + u"Name" : key;
}

// Page 1006 bound, eight entries in the user list, a bitmap the rows draw
// into.
struct List {
  SettingsContext* context = nullptr;
  PageRecord* page = nullptr;
  ControlRecord* list = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::u16string ini, section;

  // Both keys of each entry are written into the user ini under the printer's name. Entry 0 gets
  // path C:\quality0.qst and the name "Quality entry 1".
  explicit List(HANDLE printer) {
    ZelmuiRegisterWindowHooks();
    context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
    if (!context) std::abort();
    page = ContextFindPage(context, 1006);
    if (!page) std::abort();
    BindDialogTables(context, page);
    list = PageFindControl(page, 2134);
    if (!list) std::abort();
    ini = UserIniPath(context);
    section = PrinterNameGet(context);
    for (int entry = 0; entry < kEntries; ++entry) {
      const std::u16string path = u"C:\\quality" + std::u16string(1, static_cast<char16_t>(u'0' + entry)) + u".qst";
      const std::u16string name = u"Quality entry " + std::u16string(1, static_cast<char16_t>(u'1' + entry));
      WritePrivateProfileStringW(section.c_str(), Key(entry, false).c_str(), path.c_str(), ini.c_str());
      WritePrivateProfileStringW(section.c_str(), Key(entry, true).c_str(), name.c_str(), ini.c_str());
    }
    // The memory DC's original bitmap is kept in old, so the destructor can select it back before
    // deleting the bitmap.
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kWidth, kRowHeight * kEntries);
    old = SelectObject(dc, bitmap);
  }
  ~List() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SettingsContextDestroy(context, CTX_DESTROY);
    UcfRegisterWindowHooks(nullptr);
  }
  // Each row gets its own WM_DRAWITEM with rcItem offset by row × 24, so row 5 covers y 120 to
  // 144. Only row 2 is drawn selected.
  void Paint() {
    for (int row = 0; row < kEntries; ++row) {
      DRAWITEMSTRUCT draw{};
      draw.CtlType = ODT_LISTBOX;
      draw.CtlID = 2134;
      draw.itemID = static_cast<UINT>(row);
      draw.itemAction = ODA_DRAWENTIRE;
      draw.itemState = row == 2 ? ODS_SELECTED : 0;
      draw.hDC = dc;
      draw.rcItem = RECT{0, row * kRowHeight, kWidth, (row + 1) * kRowHeight};
      draw.itemData = static_cast<ULONG_PTR>(135 + row);
      // Any return other than 1 aborts, so a row the hook did not draw cannot pass as a fast
      // paint.
      if (QualityControlHook(context, page, list, WM_DRAWITEM, 2134, reinterpret_cast<LPARAM>(&draw), nullptr) != 1)
        std::abort();
    }
  }
  // The empty default and the 261-character buffer apply to every read. DoNotOptimize keeps each
  // read from being dropped.
  void ReadNames() {
    WCHAR name[261];
    for (int entry = 0; entry < kEntries; ++entry) {
      IniReadString(section.c_str(), Key(entry, true).c_str(), u"", name, 261, ini.c_str());
      benchmark::DoNotOptimize(name[0]);
    }
  }
};

// Paint and reads are timed on elapsed time within the same iteration, so both share the machine's
// load when their ratio is taken.
void BM_QualityListPaint(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  zelm::test::ResetProcessState();
  List list(Printer());
  double paint = 0, reads = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    list.Paint();
    auto t1 = Clock::now();
    list.ReadNames();
    auto t2 = Clock::now();
    paint += std::chrono::duration<double>(t1 - t0).count();
    reads += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["quality_paint_us"] = benchmark::Counter(paint * 1e6 / state.iterations());
  state.counters["name_reads_us"] = benchmark::Counter(reads * 1e6 / state.iterations());
  // Reports 0 when the reads measured no time.
  state.counters["quality_paint_per_name_read"] = benchmark::Counter(reads > 0 ? paint / reads : 0);
}
BENCHMARK(BM_QualityListPaint);

}  // namespace
