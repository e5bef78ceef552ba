// DLGTEMPLATEEX templates built in memory, for the stand-in's own dialogs
// (message boxes, the property sheet's frame, the file dialog): the same
// bytes zrc makes, so the dialog manager reads them as any other template.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "zwin/window.h"

namespace zwin_internal {

class DialogBuilder {
 public:
  // Position and size in dialog units.
  DialogBuilder(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const std::u16string& caption) {
    Word(1);
    Word(0xFFFF);
    Dword(0);  // help id
    Dword(exStyle);
    Dword(style | DS_SETFONT);
    countAt_ = bytes_.size();
    Word(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    Word(9);    // points
    Word(400);  // weight
    bytes_.push_back(0);  // italic
    bytes_.push_back(1);  // charset
    Text(u"Segoe UI");
  }

  // A control of a predefined class (0x80 BUTTON ... 0x85 COMBOBOX) or by name.
  void Control(DWORD id, WORD classOrdinal, const std::u16string& className, const std::u16string& text, DWORD style,
               short x, short y, short cx, short cy, DWORD exStyle = 0) {
    while (bytes_.size() % 4) bytes_.push_back(0);
    Dword(0);
    Dword(exStyle);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Dword(id);
    if (classOrdinal) {
      Word(0xFFFF);
      Word(classOrdinal);
    } else {
      Text(className);
    }
    Text(text);
    Word(0);  // no creation data
    WORD count;
    std::memcpy(&count, bytes_.data() + countAt_, 2);
    ++count;
    std::memcpy(bytes_.data() + countAt_, &count, 2);
  }

  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  void Word(WORD v) { Put(&v, 2); }
  void Dword(DWORD v) { Put(&v, 4); }
  void Put(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Text(const std::u16string& s) {
    for (char16_t c : s) Word(static_cast<WORD>(c));
    Word(0);
  }

  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
};

constexpr WORD kButtonClass = 0x80;
constexpr WORD kEditClass = 0x81;
constexpr WORD kStaticClass = 0x82;
constexpr WORD kListBoxClass = 0x83;
constexpr WORD kComboBoxClass = 0x85;

}  // namespace zwin_internal
