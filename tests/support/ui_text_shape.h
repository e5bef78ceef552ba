// Whether a text a person reads in the driver's windows still has the shape
// of the identifier it was named after ("Static presetname", "Preset button
// init", "Radiolist 1", "PresetList0", "Source tray1", "IDS_PAPERSIZE_A4",
// "... (tip)").
// For string-table texts and dialog-template texts alike.
#pragma once

#include <string_view>

namespace zwin::test {

bool LooksLikeIdentifier(std::u16string_view text);

}  // namespace zwin::test
