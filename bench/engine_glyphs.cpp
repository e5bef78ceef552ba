// Realising a page of text (2,000 characters in 50 lines of DejaVu Sans at
// 11 points, 600 dpi) into string objects: with a cold glyph cache (a fresh
// font object per page, every glyph rendered by FreeType) against the same
// page with a warm cache (one font object, every glyph found). The counter
// cold_per_warm is cold time / warm time in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "zwin/gdi/descriptions.h"
#include "zwin/gdi/objcalls.h"

namespace {

std::vector<std::u16string> PageLines() {
  const std::u16string words =
      u"The quick brown fox jumps over the lazy dog; ZELM prints 0123456789 pages, "
      u"(with) [every] {glyph} of \u00E9t\u00E9 & \u00C5ngstr\u00F6m at 600 dpi! ";
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < 50; ++i) {
    std::u16string line;
    for (size_t k = 0; line.size() < 40; ++k) line += words[(i * 7 + k) % words.size()];
    lines.push_back(line);
  }
  return lines;
}

zwin::gdi::TestFontSpec PageFont() {
  zwin::gdi::TestFontSpec spec;
  spec.face = u"DejaVu Sans";
  spec.heightPixels = 92;  // 11 points at 600 dpi
  return spec;
}

// Every line of the page as a string object (which realises its glyphs).
bool Realise(FONTOBJ* font, const std::vector<std::u16string>& lines) {
  zwin::gdi::TextSpec text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text.text = lines[i];
    text.origin = POINTL{300, static_cast<LONG>(300 + i * 110)};
    STROBJ* str = zwin::gdi::CreateStr(font, text);
    if (!str) return false;
    benchmark::DoNotOptimize(str->rclBkGround);
    zwin::gdi::DeleteStr(str);
  }
  return true;
}

void BM_RealisePage(benchmark::State& state) {
  const std::vector<std::u16string> lines = PageLines();
  const zwin::gdi::TestFontSpec spec = PageFont();
  FONTOBJ* warm = zwin::gdi::CreateTestFont(spec);
  if (!warm || !Realise(warm, lines)) {
    state.SkipWithError("no DejaVu Sans");
    return;
  }
  double coldSeconds = 0, warmSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    FONTOBJ* cold = zwin::gdi::CreateTestFont(spec);
    bool ok = cold && Realise(cold, lines);
    zwin::gdi::DeleteTestFont(cold);
    auto t1 = std::chrono::steady_clock::now();
    ok = Realise(warm, lines) && ok;
    auto t2 = std::chrono::steady_clock::now();
    if (!ok) state.SkipWithError("realising failed");
    coldSeconds += std::chrono::duration<double>(t1 - t0).count();
    warmSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  zwin::gdi::DeleteTestFont(warm);
  state.counters["cold_per_warm"] = warmSeconds > 0 ? coldSeconds / warmSeconds : 0;
  state.counters["cold_ms"] = coldSeconds * 1000 / static_cast<double>(state.iterations());
  state.counters["warm_ms"] = warmSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RealisePage)->Unit(benchmark::kMillisecond);

}  // namespace
