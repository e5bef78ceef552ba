// Text the common pages take from outside: clipboard bytes through the paste
// filters (code pages 1252 and 932), and the job-merge folder setting, name
// and extension joined into a path.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "modules/common_window.h"

namespace {

// UTF-16 pieces split at a zero character; a missing piece is empty.
std::vector<std::vector<WCHAR>> Pieces(const uint8_t* data, size_t size, size_t wanted) {
  std::vector<std::vector<WCHAR>> pieces(1);
  for (size_t i = 0; i + 1 < size; i += 2) {
    const WCHAR c = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    if (c == 0 && pieces.size() < wanted) {
      pieces.back().push_back(0);
      pieces.emplace_back();
    } else if (c != 0) {
      pieces.back().push_back(c);
    }
  }
  while (pieces.size() < wanted) pieces.emplace_back();
  for (auto& piece : pieces)
    if (piece.empty() || piece.back() != 0) piece.push_back(0);
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    // Exactly the clipboard block's bytes, with no terminator of its own.
    std::vector<BYTE> block(data, data + size);
    for (UINT codePage : {1252u, 932u}) {
      for (int rule : {kPasteLettersDigits, kPasteNoQuote, kPasteTextClass1})
        for (int count : {8, 16, 17, 65, 128}) PasteTextRefused(block.data(), block.size(), count, rule, codePage);
    }
    return 0;
  }
  const auto pieces = Pieces(data, size, 3);
  WCHAR path[260] = {};
  const size_t chars = (mode >> 1) % 261;  // also buffers shorter than a path
  JobMergePathBuild(pieces[0].data(), u"C:\\Windows", pieces[1].data(), pieces[2].data(), chars ? path : nullptr,
                    chars);
  return 0;
}
