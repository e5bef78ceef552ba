// zrc: the resource compiler. Turns resource scripts and an exports list
// into the module table a module carries (platform/src/resource/
// table_format.h), and the exports list into a linker version script.
//
// Script language (UTF-8 text; '#' or '//' start a comment):
//
//   language 0x0409                 default language of what follows
//   stringtable [language N] {
//       1000 "Operational"          id and text; adjacent texts join
//   }
//   versioninfo [language N] {
//       fileversion 9, 0, 0, 1
//       productversion 9, 0, 0, 1
//       fileflagsmask 0x3F   fileflags 0   fileos 0x40004
//       filetype 2   filesubtype 0
//       block "040904B0" {
//           "FileVersion" "9.0.0.1"
//       }
//       translation 0x0409, 1200
//   }
//   bitmap NAME [language N] "file.bmp"      a .bmp file without its file header
//   rcdata NAME [language N] "file"          raw bytes
//   cursor NAME [language N] "file.cur"      RT_CURSOR images and their RT_GROUP_CURSOR
//   icon NAME [language N] "file.ico"        RT_ICON images and their RT_GROUP_ICON
//   resource TYPE NAME [language N] "file"   raw bytes of any type
//   dialog NAME [language N] { ... }         a DLGTEMPLATEEX (zrc_parse.cpp has
//                                            its statements); styles are numbers
//                                            and WS_/DS_/BS_/... names joined by '|'
//   menu NAME [language N] { popup "text" { item "text" ID [grayed] [checked]  separator } }
//
// NAME and TYPE are numbers (ids) or identifiers / quoted texts (names, kept
// in upper case). Texts take \n \t \r \0 \\ \" \xHH and \uHHHH escapes.
// Files are found beside the script. Each statement kind is one function in
// a table, so dialogs and menus come as new rows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zrc {

struct Name {
  bool isId = true;
  uint16_t id = 0;
  std::u16string text;  // upper case
};

struct Resource {
  Name type;
  Name name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
};

struct Export {
  std::string name;
  uint16_t ordinal = 0;  // 0: exported by name only
};

// Everything the scripts of one module declare.
struct Module {
  std::vector<Resource> resources;
  // language -> string id -> text
  std::map<uint16_t, std::map<uint16_t, std::u16string>> strings;
  std::vector<std::string> dependencies;  // files read
};

// Reads a file named by a script (path as written, resolved by the caller).
// false when it cannot be read.
using FileReader = std::function<bool(const std::string& path, std::vector<uint8_t>* bytes)>;

// Adds one script to m. false with *error ("file:line: message") on a fault.
bool ParseScript(std::string_view text, const std::string& fileName, const FileReader& reader, Module* m,
                 std::string* error);

// Reads an exports list: "name @ordinal" or "name" per line; ';' and '#'
// comments; "EXPORTS" and "LIBRARY ..." lines are skipped.
bool ParseExports(std::string_view text, const std::string& fileName, std::vector<Export>* out,
                  std::string* error);

// The module table: string tables made into blocks of 16, resources sorted,
// ordinal table. false with *error on duplicates or limits.
bool BuildTable(const std::u16string& moduleName, const Module& m, const std::vector<Export>& exports,
                std::vector<uint8_t>* table, std::string* error);

// A linker version script exporting DllMain and the listed names only.
std::string VersionScript(const std::vector<Export>& exports);

std::u16string Utf8ToUtf16(std::string_view s, bool* ok);

// The bits of a window or control style name (WS_CHILD, BS_AUTOCHECKBOX, ...),
// compared without case. false for an unknown name.
bool StyleBits(const std::string& name, uint32_t* bits);

}  // namespace zrc
