// zelmpjl's work: options, loading zelmexc.dll, the calls and their output.
#include "zelmpjl_lib.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "zelmexc.h"
#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

#ifndef ZELMPJL_SAMPLE_BASE
// Builds may define the path of the sample's command base here; ZjRun reads from this path
// whenever --base is not given.
#define ZELMPJL_SAMPLE_BASE ""
#endif

namespace {

// The signature of ExcGetCommandValue: unlike the other buffer exports it takes the value name and
// the enabled-only flag before the size, buffer and size-out arguments, so CallValues adapts it to
// the shape Fetch calls.
typedef int (*ExcGetCommandValueProc)(ExclusionHandle* handle, const char* name, int enabledOnly, int size,
                                      char* buffer, int* sizeOut);

// The exports ZjRun binds by name; Drive runs only after every Bind has succeeded, so no member is
// null when it is called.
struct Exports {
  ExcGetExclusiveProc getExclusive;
  ExcFreeExclusiveProc freeExclusive;
  ExcSetCommandBaseProc setCommandBase;
  ExcGetCommandBaseProc getCommandBase;
  ExcUpdateCommandProc updateCommand;
  ExcGetCommandChangeProc getCommandChange;
  ExcGetCommandValueProc getCommandValue;
};

// Casts through a plain function pointer type, so the conversion stays function pointer to
// function pointer. A missing export leaves *out null and names that export in *error. ZjRun's &&
// chain stops at the first missing one.
template <typename T>
bool Bind(HMODULE module, const char* name, T* out, std::string* error) {
  *out = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  if (!*out) *error = std::string("zelmexc.dll has no export ") + name;
  return *out != nullptr;
}

// Two calls with the ANSI code page. The first, with length -1, returns the size including the
// terminator. The second fills the string, and the terminator is then trimmed. For example, "ZELM
// Sample" gives n = 12 and a result of 11 characters. A failed conversion returns an empty string,
// which DriverFolder treats as an invalid printer name.
std::u16string Wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

// The same two-call pattern as Wide, in the other direction; it is used only to show the DLL path
// in the load-failure message.
std::string Narrow(const std::u16string& text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

// The folder of the printer's driver, from its driver record.
bool DriverFolder(const std::string& printer, std::u16string* folder, std::string* error) {
  std::u16string name = Wide(printer);
  HANDLE handle = nullptr;
  // An empty wide name is treated as ERROR_INVALID_PRINTER_NAME without calling OpenPrinterW.
  if (name.empty() || !OpenPrinterW(name.data(), &handle, nullptr) || !handle) {
    // No such printer, or a spooler's store that cannot be read, with why.
    const DWORD opened = name.empty() ? ERROR_INVALID_PRINTER_NAME : GetLastError();
    // The printer names are fetched only to learn whether the spooler's store can be read. When it
    // can, the open failure is reported with its code; when it cannot, *error is left as
    // PrinterNames wrote it.
    std::vector<std::u16string> names;
    if (opened == ERROR_INVALID_PRINTER_NAME)
      *error = "no printer \"" + printer + "\" is installed (run zelmprint install --root <dir> first)";
    else if (zwin::setup::PrinterNames(&names, error) == ERROR_SUCCESS)
      *error = "cannot open the printer \"" + printer + "\" (error " + std::to_string(opened) + ")";
    return false;
  }
  DWORD needed = 0;
  // Level 2 is a DRIVER_INFO_2W record. This call only sizes it and is expected to fail. If it
  // reports no size, needed stays 0 and ok is false without a second call.
  GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed);
  // At least one byte, so info.data() is a valid pointer for the cast below even when the sizing
  // call reported nothing.
  std::vector<BYTE> info(needed ? needed : 1);
  bool ok = needed && GetPrinterDriverW(handle, nullptr, 2, info.data(), needed, &needed);
  // Closed before the record is read: the record lives in info, not behind the handle.
  ClosePrinter(handle);
  const auto* record = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
  // ok is tested first, so the record's fields are read only after the second call filled it.
  if (!ok || !record->pDriverPath) {
    *error = "the driver of \"" + printer + "\" cannot be read";
    return false;
  }
  std::u16string path = record->pDriverPath;
  // The trailing separator is kept, so ZjRun can append the DLL name directly; for example,
  // "C:\\d\\x.dll" gives "C:\\d\\". A path with no separator gives an empty folder, and
  // LoadLibraryW then gets the bare file name.
  const size_t cut = path.find_last_of(u"\\/");
  *folder = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
  return true;
}

// Binary mode keeps CR LF pairs as the file has them. It returns false only when the file cannot
// be opened.
bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// One buffer export fetched in two calls: the size, then the text.
int Fetch(int (*call)(void*, int, char*, int*), void* self, std::string* text) {
  // The first call passes size 0 and a null buffer to ask only for the size. A negative result is
  // passed up. A size of 0 or less yields empty text and 0 without a second call. Any nonzero
  // result of the second call leaves *text unchanged and is returned; callers treat it as failure.
  int size = 0;
  int result = call(self, 0, nullptr, &size);
  if (result < 0) return result;
  if (size <= 0) {
    text->clear();
    return 0;
  }
  std::vector<char> buffer(static_cast<size_t>(size));
  result = call(self, size, buffer.data(), &size);
  if (result == 0) text->assign(buffer.data(), static_cast<size_t>(size));
  return result;
}

// The state the three Call adapters need, handed to Fetch as void*. name and enabledOnly are read
// only by CallValues. Drive keeps it on its stack for the whole life of the handle.
struct Session {
  const Exports* x;
  ExclusionHandle* handle;
  std::string name;
  int enabledOnly;
};

// The adapters give each export the (self, size, buffer, sizeOut) shape that Fetch calls.
int CallChange(void* self, int size, char* buffer, int* out) {
  auto* s = static_cast<Session*>(self);
  return s->x->getCommandChange(s->handle, size, buffer, out);
}
int CallBase(void* self, int size, char* buffer, int* out) {
  auto* s = static_cast<Session*>(self);
  return s->x->getCommandBase(s->handle, size, buffer, out);
}
int CallValues(void* self, int size, char* buffer, int* out) {
  auto* s = static_cast<Session*>(self);
  return s->x->getCommandValue(s->handle, s->name.c_str(), s->enabledOnly, size, buffer, out);
}

std::string Failed(const char* name, int result) {
  return std::string(name) + " failed: " + std::to_string(result);
}

// The change list and the stored base after a step; false when a fetch failed.
bool Report(Session* s, std::string* out, std::string* error) {
  std::string text;
  // The change list is fetched before the base. If the base fetch fails, *out already holds the
  // "changed:" section.
  int result = Fetch(CallChange, s, &text);
  if (result != 0) {
    *error = Failed("ExcGetCommandChange", result);
    return false;
  }
  *out += "changed:\n" + ZjLines(text.data(), static_cast<int>(text.size()));
  result = Fetch(CallBase, s, &text);
  if (result != 0) {
    *error = Failed("ExcGetCommandBase", result);
    return false;
  }
  *out += "base:\n" + ZjLines(text.data(), static_cast<int>(text.size()));
  return true;
}

int Drive(const Exports& x, const ZjOptions& options, const std::string& base, std::string* out,
          std::string* error) {
  // Order: take the handle, set the base and report, then list values or apply the line. Every
  // path after a handle is obtained reaches freeExclusive before returning.
  ExclusionHandle* handle = x.getExclusive(options.printer.c_str());
  if (!handle) {
    *error = "ExcGetExclusive failed: NULL";
    return 1;
  }
  Session s{&x, handle, options.valuesOf, options.enabledOnly ? 1 : 0};
  int status = 0;
  int changeLength = 0;
  int result = x.setCommandBase(handle, base.c_str(), &changeLength);
  *out += "ExcSetCommandBase: " + std::to_string(result) + "\n";
  // Only a negative result counts as a failure. Any other result has already been printed, and the
  // report follows.
  if (result < 0) {
    *error = Failed("ExcSetCommandBase", result);
    status = 1;
  } else if (!Report(&s, out, error)) {
    status = 1;
  } else if (!options.valuesOf.empty()) {
    std::string list;
    result = Fetch(CallValues, &s, &list);
    if (result != 0) {
      *error = Failed("ExcGetCommandValue", result);
      status = 1;
    } else {
      *out += "values of " + options.valuesOf + (options.enabledOnly ? " (enabled only)" : "") + ":\n";
      // The list is NUL-separated names ended by an empty one. For example, "A\0B\0\0" prints A
      // and B. The loop also stops at the end of the fetched bytes, and c_str() terminates a last
      // name that has no NUL.
      for (size_t at = 0; at < list.size() && list[at];) {
        const std::string one(list.c_str() + at);
        *out += one + "\n";
        at += one.size() + 1;
      }
    }
  } else if (!options.line.empty()) {
    // CR LF is appended, as the usage text promises, and the export gets the terminated line.
    const std::string line = options.line + "\r\n";
    result = x.updateCommand(handle, line.c_str(), &changeLength);
    *out += "ExcUpdateCommand: " + std::to_string(result) + "\n";
    if (result < 0) {
      *error = Failed("ExcUpdateCommand", result);
      status = 1;
    } else if (!Report(&s, out, error)) {
      status = 1;
    }
  }
  x.freeExclusive(handle);
  return status;
}

}  // namespace

std::string ZjUsageText() {
  return "usage: zelmpjl --root <dir> [--printer <name>] [--base <file>]\n"
         "               [--values <NAME> [--enabled] | \"@PJL SET NAME = VALUE\"]\n"
         "\n"
         "Opens an exclusion handle on the printer (default \"ZELM Sample\") of an installed machine\n"
         "root, sets the command base (default: the sample's) and shows the result, the commands the\n"
         "driver changed and the stored base; then applies the command line (CR LF added) and shows\n"
         "the commands it changed and the new base, or lists the values NAME may take (--enabled:\n"
         "only those that force no other change). Exit status: 0 done, 1 a step failed, 2 usage.\n";
}

// Only sets fields, so *options must start at its defaults. The value lambda needs a next argument
// that is not empty, and it moves i past it. Any unknown "--" argument is an error, so a command
// line cannot start with "--". A lone "-x" is taken as the command line.
int ZjParseArgs(int argc, const char* const* argv, ZjOptions* options, std::string* problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc || !argv[i + 1][0]) {
        *problem = a + " needs a value";
        return false;
      }
      *into = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      options->help = true;
    } else if (a == "--root") {
      if (!value(&options->root)) return 2;
    } else if (a == "--printer") {
      if (!value(&options->printer)) return 2;
    } else if (a == "--base") {
      if (!value(&options->baseFile)) return 2;
    } else if (a == "--values") {
      if (!value(&options->valuesOf)) return 2;
    } else if (a == "--enabled") {
      options->enabledOnly = true;
    } else if (a.rfind("--", 0) == 0) {
      *problem = "unknown option " + a;
      return 2;
    } else if (options->line.empty()) {
      options->line = a;
    } else {
      *problem = "only one command line can be applied";
      return 2;
    }
  }
  // Help skips the checks below, so --help works without --root. Errors met earlier in the loop
  // still return 2.
  if (options->help) return 0;
  if (options->root.empty()) {
    *problem = "--root is needed";
    return 2;
  }
  if (!options->line.empty() && !options->valuesOf.empty()) {
    *problem = "either a command line or --values, not both";
    return 2;
  }
  if (options->enabledOnly && options->valuesOf.empty()) {
    *problem = "--enabled goes with --values";
    return 2;
  }
  return 0;
}

// Drops every CR and ends a line at each LF. It stops at length or the first NUL. A last line
// without LF still gets one, and empty lines are kept. For example, "A\r\nB" gives "A\nB\n".
std::string ZjLines(const char* text, int length) {
  std::string out;
  std::string line;
  for (int i = 0; i < length && text[i]; ++i) {
    const char c = text[i];
    if (c == '\n') {
      out += line + "\n";
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) out += line + "\n";
  return out;
}

int ZjRun(const ZjOptions& options, std::string* out, std::string* error) {
  // Without --base, the built-in sample path is used.
  const std::string baseFile = options.baseFile.empty() ? std::string(ZELMPJL_SAMPLE_BASE) : options.baseFile;
  std::string base;
  if (!ReadFile(baseFile, &base)) {
    *error = "cannot read the command base " + baseFile;
    return 1;
  }
  // The export gets base.c_str(), so text after a NUL could not reach it anyway. Cutting keeps the
  // string's size the same as what is passed.
  if (base.find('\0') != std::string::npos) base.resize(base.find('\0'));
  // The machine root is set before any spooler call, including the printer lookup in DriverFolder.
  if (DWORD status = zwin::SetMachineRoot(options.root); status != ERROR_SUCCESS) {
    *error = "machine root " + options.root + " cannot be used (error " + std::to_string(status) + ")";
    return 1;
  }
  std::u16string folder;
  if (!DriverFolder(options.printer, &folder, error)) return 1;
  const std::u16string path = folder + u"zelmexc.dll";
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    *error = "cannot load " + Narrow(path) + " (error " + std::to_string(GetLastError()) + ")";
    return 1;
  }
  Exports x{};
  // Stays 1 unless every export binds; in that case *error names the first missing one.
  int status = 1;
  if (Bind(module, "ExcGetExclusive", &x.getExclusive, error) &&
      Bind(module, "ExcFreeExclusive", &x.freeExclusive, error) &&
      Bind(module, "ExcSetCommandBase", &x.setCommandBase, error) &&
      Bind(module, "ExcGetCommandBase", &x.getCommandBase, error) &&
      Bind(module, "ExcUpdateCommand", &x.updateCommand, error) &&
      Bind(module, "ExcGetCommandChange", &x.getCommandChange, error) &&
      Bind(module, "ExcGetCommandValue", &x.getCommandValue, error))
    status = Drive(x, options, base, out, error);
  // Freed only after Drive has released the handle; none of the bound exports may be called after
  // this.
  FreeLibrary(module);
  return status;
}
