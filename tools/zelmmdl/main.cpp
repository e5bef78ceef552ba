// zelmmdl: lets a model author check a model description without writing a
// program. A thin front end over the driver's own compiler.
//
//   zelmmdl check FILE           every diagnostic as FILE:LINE: text
//   zelmmdl image [--cache] FILE  a summary of the compiled image; --cache
//                                 also writes the cache file beside FILE
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "zelm/library_kind.h"

// The compiler is shared by the driver libraries; the tool reads as the
// printer-interface library does.
extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

// Exit status 0 means clean, 1 diagnostics or no image, 2 a usage, read or cache-write error;
// --help prints this to stdout with 0, a bad command line to stderr with 2.
const char kUsage[] =
    "usage: zelmmdl check FILE\n"
    "       zelmmdl image [--cache] FILE\n"
    "  check    compiles FILE and prints every diagnostic as FILE:LINE: text;\n"
    "           exit 1 when there is any\n"
    "  image    prints a summary of the compiled image (records, sizes, FileVersion);\n"
    "           exit 1 when the compilation gave diagnostics\n"
    "  --cache  also writes the image's cache file (.BCS) beside FILE\n"
    "Exit status: 0 clean, 1 diagnostics or no image, 2 usage or input error.\n";

int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

// Unknown codes fall back to the word "diagnostic", so every diagnostic still prints a line.
const char* DiagnosticName(UINT code) {
  switch (code) {
    case MDL_DIAG_BAD_STATEMENT: return "bad statement";
    case MDL_DIAG_INCOMPLETE: return "the file ends inside a statement";
    case MDL_DIAG_UNKNOWN_KEYWORD: return "unknown keyword";
    case MDL_DIAG_REFUSED: return "statement refused";
    case MDL_DIAG_NAME_NOT_FOUND: return "name not found";
    case MDL_DIAG_RECORD_DROPPED: return "record dropped";
    case MDL_DIAG_OUTSIDE_BLOCK: return "outside an OpenUI block";
    case MDL_DIAG_WRONG_BLOCK: return "wrong block for this statement";
    case MDL_DIAG_NO_EFFECT: return "no effect";
    case MDL_DIAG_TUPLE_SPLIT: return "an inner '}' closes an incomplete tuple";
    case MDL_DIAG_SKIPPED_LINE: return "line skipped";
    default: return "diagnostic";
  }
}

// Set up by Compile and updated by Print during compilation: the file name printed on each line
// and the number of diagnostics seen.
struct Diagnostics {
  const char* file;
  unsigned count;
};

// Diagnostic hook: counts each diagnostic and prints a line such as "FILE:12: unknown keyword
// (*K)"; the detail follows a colon only when present and not the same text as the keyword.
void Print(void* user, const MdlDiagnostic* d) {
  auto* diagnostics = static_cast<Diagnostics*>(user);
  diagnostics->count++;
  std::printf("%s:%u: %s", diagnostics->file, d->line, DiagnosticName(d->code));
  if (d->keyword && *d->keyword) std::printf(" (*%s)", d->keyword);
  if (d->detail && *d->detail && !(d->keyword && std::strcmp(d->detail, d->keyword) == 0))
    std::printf(": %s", d->detail);
  std::printf("\n");
}

bool ReadAll(const char* path, std::string* text) {
  std::error_code ec;
  // Directories and other non-regular paths are refused; the error_code overload keeps the check
  // from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Compiles the text; null when memory runs out or the text is too large.
MdlCompileState* Compile(const char* path, const std::string& text, Diagnostics* diagnostics) {
  // The reader takes a DWORD length, so text of 4 GiB or more is refused.
  if (text.size() > 0xFFFFFFFFu) return nullptr;
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  if (!reader) return nullptr;
  diagnostics->file = path;
  diagnostics->count = 0;
  MdlLocalLockEnter();
  void* previousUser = nullptr;
  // The previous hook is saved and put back after compiling, so Print and this Diagnostics are in
  // use only for this compilation.
  MdlDiagnosticHook previous = MdlGetDiagnosticHook(&previousUser);
  MdlSetDiagnosticHook(Print, diagnostics);
  MdlCompileState* state = MdlCompileReader(reader);
  MdlSetDiagnosticHook(previous, previousUser);
  MdlLocalLockLeave();
  MdlReaderClose(reader);
  return state;
}

template <typename T>
unsigned CountList(const T* first) {
  unsigned n = 0;
  for (; first; first = first->next) n++;
  return n;
}

// The cache file's name: the extension of the file-name part replaced by
// "BCS", as the driver names it.
std::string CachePath(const std::string& path) {
  // Only '/' separates directories, so a dot in a directory name is no extension: "a.d/model"
  // gives "a.d/model.BCS", "a/m.mdl" gives "a/m.BCS".
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".BCS";
  return path.substr(0, dot + 1) + "BCS";
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
  // The data goes to a .tmp file beside the target and is then renamed onto it; when the rename
  // fails the temp file is removed and the comma expression yields false.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0 || (std::remove(temp.c_str()), false);
}

int Check(const char* path) {
  std::string text;
  if (!ReadAll(path, &text)) {
    std::fprintf(stderr, "zelmmdl: cannot read %s\n", path);
    return 2;
  }
  Diagnostics diagnostics{};
  MdlCompileState* state = Compile(path, text, &diagnostics);
  if (!state) {
    std::fprintf(stderr, "zelmmdl: %s: the compiler ran out of memory\n", path);
    return 1;
  }
  // Only the diagnostics matter here, so the state is freed at once; any diagnostic gives exit 1.
  MdlCompileStateFree(state);
  return diagnostics.count ? 1 : 0;
}

// Record counts and area sizes of a compile state.
void Summary(const char* path, const MdlCompileState* state) {
  unsigned groups = 0;
  // state->groups holds several list heads, and each list is counted to its end.
  for (const RuleGroup* g : state->groups) groups += CountList(g);
  std::printf("%s\n", path);
  std::printf("  descriptors %u, command strings %u, judges %u, rule groups %u, exclusives %u\n",
              CountList(state->header->descriptors), CountList(state->commandStrings), CountList(state->judges),
              groups, CountList(state->exclusives));
  std::printf("  rule area %llu bytes, descriptor area %llu bytes, tail area %llu bytes\n",
              static_cast<unsigned long long>(MdlRulesSize(state)),
              static_cast<unsigned long long>(MdlDescriptorsSize(state)),
              static_cast<unsigned long long>(MdlTailSize(state)));
}

int Image(const char* path, bool writeCache) {
  std::string text;
  if (!ReadAll(path, &text)) {
    std::fprintf(stderr, "zelmmdl: cannot read %s\n", path);
    return 2;
  }
  Diagnostics diagnostics{};
  // Serialising reads the compiler's name lists too: one lock around both.
  MdlLocalLockEnter();
  MdlCompileState* state = Compile(path, text, &diagnostics);
  ModelImage* image = nullptr;
  if (state) {
    // Summary must run before MdlImageFromState, which frees the state; after this, state is only
    // tested for null.
    Summary(path, state);
    image = MdlImageFromState(state);  // frees the state
  }
  MdlLocalLockLeave();
  if (!state) {
    std::fprintf(stderr, "zelmmdl: %s: the compiler ran out of memory\n", path);
    return 1;
  }
  if (!image) {
    std::fprintf(stderr, "zelmmdl: %s: no image (too large, or out of memory)\n", path);
    return 1;
  }
  std::string version;
  // FileVersion is copied up to its first zero or kMdlFileVersionChars characters, with bytes of
  // 0x80 and above shown as '?'.
  for (size_t i = 0; i < kMdlFileVersionChars && image->header.fileVersion[i]; ++i)
    version += static_cast<char>(image->header.fileVersion[i] < 0x80 ? image->header.fileVersion[i] : '?');
  std::printf("  image %u bytes, FileVersion \"%s\", device fonts %u, font cartridges %u\n",
              static_cast<unsigned>(image->header.totalSize), version.c_str(),
              static_cast<unsigned>(image->header.deviceFontCount),
              static_cast<unsigned>(image->header.fontCartridgeCount));
  // The image is what the driver would build, but a description with
  // diagnostics is not clean.
  int result = diagnostics.count ? 1 : 0;
  if (diagnostics.count) std::printf("  %u diagnostics, listed above\n", diagnostics.count);
  if (writeCache) {
    std::string cache = CachePath(path);
    // The cache file holds header.totalSize bytes from the start of the image; a failed write sets
    // the exit status to 2 even when there were diagnostics.
    if (WriteAll(cache, image, image->header.totalSize)) {
      std::printf("  cache file %s\n", cache.c_str());
    } else {
      std::fprintf(stderr, "zelmmdl: cannot write %s\n", cache.c_str());
      result = 2;
    }
  }
  MdlFree(image);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // --help or -h anywhere on the line wins, printing to stdout with status 0.
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
  }
  // argv[2] and argv[3] are args[1] and args[2]; "image --cache" with no file falls to Usage, so a
  // file named --cache can be given only after the flag.
  if (args.size() == 2 && args[0] == "check") return Check(argv[2]);
  if (args.size() == 2 && args[0] == "image" && args[1] != "--cache") return Image(argv[2], false);
  if (args.size() == 3 && args[0] == "image" && args[1] == "--cache") return Image(argv[3], true);
  return Usage();
}
