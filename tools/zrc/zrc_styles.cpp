// Style names of dialog scripts, one row each.
#include <cctype>

#include "zrc.h"

namespace zrc {
namespace {

// One table entry: a style name as written in a dialog script, paired with the bit value it stands
// for.
struct StyleRow {
  const char* name;
  uint32_t bits;
};

// Every name here is uppercase, which SameName relies on because it folds only its first argument;
// several rows carry zero bits (WS_OVERLAPPED, BS_PUSHBUTTON, ES_LEFT and others), and
// DS_SHELLFONT equals the OR of DS_SETFONT and DS_FIXEDSYS.
const StyleRow kStyles[] = {
    {"WS_OVERLAPPED", 0x00000000u},   {"WS_POPUP", 0x80000000u},       {"WS_CHILD", 0x40000000u},
    {"WS_VISIBLE", 0x10000000u},      {"WS_DISABLED", 0x08000000u},    {"WS_CLIPSIBLINGS", 0x04000000u},
    {"WS_CLIPCHILDREN", 0x02000000u}, {"WS_CAPTION", 0x00C00000u},     {"WS_BORDER", 0x00800000u},
    {"WS_DLGFRAME", 0x00400000u},     {"WS_VSCROLL", 0x00200000u},     {"WS_HSCROLL", 0x00100000u},
    {"WS_SYSMENU", 0x00080000u},      {"WS_THICKFRAME", 0x00040000u},  {"WS_GROUP", 0x00020000u},
    {"WS_TABSTOP", 0x00010000u},      {"WS_EX_CLIENTEDGE", 0x00000200u}, {"WS_EX_STATICEDGE", 0x00020000u},
    {"WS_EX_CONTEXTHELP", 0x00000400u}, {"WS_EX_CONTROLPARENT", 0x00010000u},
    {"WS_EX_NOPARENTNOTIFY", 0x00000004u}, {"WS_EX_TRANSPARENT", 0x00000020u},
    {"DS_SETFONT", 0x40u},            {"DS_MODALFRAME", 0x80u},        {"DS_3DLOOK", 0x4u},
    {"DS_FIXEDSYS", 0x8u},            {"DS_CONTROL", 0x400u},          {"DS_CENTER", 0x800u},
    {"DS_SHELLFONT", 0x48u},
    {"BS_PUSHBUTTON", 0x0u},          {"BS_DEFPUSHBUTTON", 0x1u},      {"BS_CHECKBOX", 0x2u},
    {"BS_AUTOCHECKBOX", 0x3u},        {"BS_RADIOBUTTON", 0x4u},        {"BS_3STATE", 0x5u},
    {"BS_AUTO3STATE", 0x6u},          {"BS_GROUPBOX", 0x7u},           {"BS_AUTORADIOBUTTON", 0x9u},
    {"BS_OWNERDRAW", 0xBu},           {"BS_NOTIFY", 0x4000u},
    {"ES_LEFT", 0x0u},                {"ES_MULTILINE", 0x4u},          {"ES_UPPERCASE", 0x8u},
    {"ES_LOWERCASE", 0x10u},          {"ES_PASSWORD", 0x20u},          {"ES_AUTOVSCROLL", 0x40u},
    {"ES_AUTOHSCROLL", 0x80u},        {"ES_READONLY", 0x800u},         {"ES_WANTRETURN", 0x1000u},
    {"ES_NUMBER", 0x2000u},
    {"SS_LEFT", 0x0u},                {"SS_CENTER", 0x1u},             {"SS_RIGHT", 0x2u},
    {"SS_ICON", 0x3u},                {"SS_OWNERDRAW", 0xDu},          {"SS_BITMAP", 0xEu},
    {"SS_NOPREFIX", 0x80u},           {"SS_NOTIFY", 0x100u},           {"SS_SUNKEN", 0x1000u},
    {"LBS_NOTIFY", 0x1u},             {"LBS_SORT", 0x2u},              {"LBS_MULTIPLESEL", 0x8u},
    {"LBS_OWNERDRAWFIXED", 0x10u},    {"LBS_HASSTRINGS", 0x40u},       {"LBS_NOINTEGRALHEIGHT", 0x100u},
    {"LBS_MULTICOLUMN", 0x200u},      {"LBS_WANTKEYBOARDINPUT", 0x400u}, {"LBS_EXTENDEDSEL", 0x800u},
    {"CBS_SIMPLE", 0x1u},             {"CBS_DROPDOWN", 0x2u},          {"CBS_DROPDOWNLIST", 0x3u},
    {"CBS_OWNERDRAWFIXED", 0x10u},    {"CBS_SORT", 0x100u},            {"CBS_HASSTRINGS", 0x200u},
    {"SBS_HORZ", 0x0u},               {"SBS_VERT", 0x1u},
    {"TBS_HORZ", 0x0u},               {"TBS_VERT", 0x2u},              {"TBS_AUTOTICKS", 0x1u},
    {"TBS_NOTICKS", 0x10u},
    {"LVS_REPORT", 0x1u},             {"LVS_SINGLESEL", 0x4u},         {"LVS_SHOWSELALWAYS", 0x8u},
    {"LVS_OWNERDRAWFIXED", 0x400u},   {"LVS_NOCOLUMNHEADER", 0x4000u},
    {"TVS_HASBUTTONS", 0x1u},         {"TVS_HASLINES", 0x2u},          {"TVS_LINESATROOT", 0x4u},
    {"TVS_SHOWSELALWAYS", 0x20u},
};

// Case-insensitive match of a against b: only a is folded to upper case, so b must already be
// uppercase, as every table name is.
bool SameName(const std::string& a, const char* b) {
  size_t i = 0;
  // Stops at the end of either string; the cast to unsigned char keeps toupper defined for bytes
  // above 127.
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != b[i]) return false;
  // Equal only if both strings ended together, so "WS_CHILDX" or "WS_CHIL" does not match
  // "WS_CHILD" even though one is a prefix of the other.
  return i == a.size() && !b[i];
}

}  // namespace

// Looks up one style name, ignoring case, and stores its bits through bits, which must not be
// null.
bool StyleBits(const std::string& name, uint32_t* bits) {
  // Linear scan over the whole table in row order; the first row whose name matches wins.
  for (const StyleRow& r : kStyles)
    if (SameName(name, r.name)) {
      *bits = r.bits;
      // True can come with zero bits, since several rows are zero, so callers must test the return
      // value rather than the bits.
      return true;
    }
  // On an unknown name *bits is left unchanged.
  return false;
}

}  // namespace zrc
