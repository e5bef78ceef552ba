// zrc --name <Windows file name> -o <table.bin> [--exports <list>]
//     [--version-script <out.map>] [--depfile <out.d>] [script.zrc ...]
//
// Compiles resource scripts and an exports list into the module table that
// zelm_module links into a module's ".zwinrsrc" section.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "resource/module_table.h"
#include "zrc.h"

namespace {

// Reads the whole file as raw bytes. It returns false only when the file cannot be opened or the
// stream reports a hard error, so an empty file gives an empty vector and true.
bool ReadAll(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes to path plus ".tmp" and then renames that over path, so a reader of path sees either the
// old file or the complete new one. The inner scope closes the stream before the rename, so the
// data is flushed first.
bool WriteAll(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed write returns here, before the rename, so path keeps its earlier contents.
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

std::string DepEscape(const std::string& p) {
  std::string s;
  for (char c : p) {
    if (c == ' ' || c == '#' || c == '\\') s += '\\';
    if (c == '$') s += '$';
    s += c;
  }
  return s;
}

const char kUsage[] =
    "usage: zrc --name <file name> -o <table> [--exports <list>] [--version-script <map>] "
    "[--depfile <deps>] [script...]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// Work happens in order: parse the arguments, parse the scripts in the order given into one
// Module, parse the exports, build the table, check it reads back, write it, then write the
// version script and the depfile.
int main(int argc, char** argv) {
  std::string name, output, exportsFile, versionScript, depfile;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after an option. It returns false when the option is the last argument,
    // which makes the caller exit through Usage with status 2.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--name") {
      if (!value(&name)) return Usage();
    } else if (a == "-o") {
      if (!value(&output)) return Usage();
    } else if (a == "--exports") {
      if (!value(&exportsFile)) return Usage();
    } else if (a == "--version-script") {
      if (!value(&versionScript)) return Usage();
    } else if (a == "--depfile") {
      if (!value(&depfile)) return Usage();
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      scripts.push_back(a);
    }
  }
  if (output.empty() || name.empty()) return Usage();
  bool ok = true;
  std::u16string moduleName = zrc::Utf8ToUtf16(name, &ok);
  // A module name that is not valid UTF-8, or is longer than 255 UTF-16 units, stops the run
  // before any script is read.
  if (!ok || moduleName.size() > 255) {
    std::fprintf(stderr, "zrc: bad module name\n");
    return 1;
  }

  zrc::Module module;
  std::vector<std::string> deps;
  std::string error;
  for (const std::string& script : scripts) {
    std::vector<uint8_t> text;
    if (!ReadAll(script, &text)) {
      std::fprintf(stderr, "zrc: cannot read %s\n", script.c_str());
      return 1;
    }
    // The depfile lists each script, every file a script reads, and the exports file, so a change
    // to any of them makes the build run zrc again.
    deps.push_back(script);
    std::filesystem::path dir = std::filesystem::path(script).parent_path();
    zrc::FileReader reader = [&](const std::string& path, std::vector<uint8_t>* bytes) {
      std::filesystem::path p(path);
      // A relative path inside a script is resolved against that script's own directory, not the
      // working directory. The resolved path is what goes into the depfile.
      if (p.is_relative()) p = dir / p;
      deps.push_back(p.string());
      return ReadAll(p.string(), bytes);
    };
    std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    if (!zrc::ParseScript(view, script, reader, &module, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  std::vector<zrc::Export> exports;
  if (!exportsFile.empty()) {
    std::vector<uint8_t> text;
    if (!ReadAll(exportsFile, &text)) {
      std::fprintf(stderr, "zrc: cannot read %s\n", exportsFile.c_str());
      return 1;
    }
    deps.push_back(exportsFile);
    std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    if (!zrc::ParseExports(view, exportsFile, &exports, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  std::vector<uint8_t> table;
  if (!zrc::BuildTable(moduleName, module, exports, &table, &error)) {
    std::fprintf(stderr, "zrc: %s\n", error.c_str());
    return 1;
  }
  // The loader's own reader must accept what we wrote.
  zwin_internal::ModuleTable check;
  if (!zwin_internal::ParseModuleTable(table.data(), table.size(), &check)) {
    std::fprintf(stderr, "zrc: internal error: the table does not read back\n");
    return 1;
  }
  // The table is written only after it has been built and read back, so a failing run leaves any
  // existing output untouched.
  if (!WriteAll(output, table.data(), table.size())) {
    std::fprintf(stderr, "zrc: cannot write %s\n", output.c_str());
    return 1;
  }
  if (!versionScript.empty()) {
    std::string s = zrc::VersionScript(exports);
    if (!WriteAll(versionScript, s.data(), s.size())) {
      std::fprintf(stderr, "zrc: cannot write %s\n", versionScript.c_str());
      return 1;
    }
  }
  if (!depfile.empty()) {
    std::ostringstream d;
    // Produces one rule, "output: dep dep ...", with every path escaped.
    d << DepEscape(output) << ":";
    for (const std::string& p : deps) d << " " << DepEscape(p);
    d << "\n";
    std::string s = d.str();
    // A depfile that cannot be written ends the run with status 1 and no message.
    if (!WriteAll(depfile, s.data(), s.size())) return 1;
  }
  return 0;
}
