// Fuzz target: arbitrary bytes as the colour-profile browse's folder rows and
// typed name (UTF-16, rows split at 0xFFFF units, the last piece the name),
// with the first byte choosing the selected row. The joined path never
// exceeds the limit, is terminated, and is empty whenever the join fails.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/file_dialogs.h"

namespace {

struct Pieces {
  std::vector<std::vector<WCHAR>> rows;
};

int ReadRow(void* data, int row, WCHAR* buffer, size_t cap) {
  auto* pieces = static_cast<Pieces*>(data);
  if (row < 0 || static_cast<size_t>(row) >= pieces->rows.size()) return -1;
  const std::vector<WCHAR>& text = pieces->rows[static_cast<size_t>(row)];
  size_t n = 0;
  while (n < text.size() && text[n]) ++n;
  if (n + 1 > cap) return -1;
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int selected = data[0] % 8 - 1;
  std::vector<WCHAR> units((size - 1) / 2);
  if (!units.empty()) std::memcpy(units.data(), data + 1, units.size() * sizeof(WCHAR));
  Pieces pieces;
  pieces.rows.emplace_back();
  for (WCHAR unit : units) {
    if (unit == 0xFFFF) pieces.rows.emplace_back();
    else pieces.rows.back().push_back(unit);
  }
  std::vector<WCHAR> name = pieces.rows.back();
  pieces.rows.pop_back();
  name.push_back(0);
  for (std::vector<WCHAR>& row : pieces.rows) row.push_back(0);
  for (size_t cap : {size_t{1}, size_t{16}, kFileDialogPathLimit}) {
    std::vector<WCHAR> out(cap + 4, 0x7777);
    const bool joined = ProfileBrowseJoinPath(name.data(), pieces.rows.empty() ? nullptr : &ReadRow, &pieces,
                                              selected, out.data(), cap);
    size_t n = 0;
    while (n < cap && out[n]) ++n;
    if (n == cap) std::abort();
    if (!joined && n != 0) std::abort();
    for (size_t i = cap; i < out.size(); ++i)
      if (out[i] != 0x7777) std::abort();
  }
  return 0;
}
