// zelmsetup: sets up a machine root in one call: installs printer drivers
// from a folder, adds printers (local or connections), writes printer data
// and the machine profile, and lists what is there.
//
//   zelmsetup [--root <dir>] <command> [options] [<command> [options]]...
//   zelmsetup --self-test
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zwin/codepage.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace {

// Printed after every usage error, and alone for --help or -h.
const char kUsage[] =
    "usage: zelmsetup [--root <dir>] <command> [options] [<command> [options]]...\n"
    "       zelmsetup --self-test\n"
    "\n"
    "Commands run in order on one machine root (default: $ZELM_MACHINE_ROOT):\n"
    "  install-driver <folder> --name <driver> --driver-file <f> --data-file <f>\n"
    "      --config-file <f> [--help-file <f>] [--dependent-file <f>]...\n"
    "      [--environment <env>] [--version <n>] [--monitor <m>] [--default-datatype <t>]\n"
    "      copies every file of <folder> into the driver directory and installs the driver\n"
    "  add-printer --name <printer> --driver <driver> [--server <s>] [--share <s>]\n"
    "      [--port <p>] [--comment <c>] [--location <l>] [--attributes <n>] [--bidi]\n"
    "      [--devmode <file>] [--short-server-name <s>] [--no-ds-spooler]\n"
    "      a name \\\\server\\printer or \\\\CSR|server\\printer adds a connection\n"
    "  set-data --printer <printer> [--key <key>] --value <name>\n"
    "      (--sz <text> | --dword <n> | --binary-hex <hex>)\n"
    "      printer data; the key defaults to PrinterDriverData\n"
    "  profile [--admin 0|1] [--user <name>]\n"
    "  list\n";

// Two-pass conversion: the first call measures the UTF-16 length, the second fills the buffer. If
// measuring fails (n <= 0), the result is an empty string rather than an error.
std::u16string Wide(const std::string& s) {
  if (s.empty()) return std::u16string();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Same two-pass scheme as Wide, measuring UTF-8 bytes first.
std::string Utf8(std::u16string_view s) {
  if (s.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A null pointer prints as "(none)", which is used for absent fields of the printer and driver
// info.
std::string Utf8(const WCHAR* s) { return s ? Utf8(std::u16string_view(s)) : std::string("(none)"); }

// Base 0 accepts decimal, "0x" hex and leading-0 octal: "0x10" gives 16, "010" gives 8. Trailing
// characters or values above 0xFFFFFFFF are rejected, and *out is left untouched on failure.
bool ParseNumber(const std::string& text, DWORD* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  if (*end || n > 0xFFFFFFFFull) return false;
  *out = static_cast<DWORD>(n);
  return true;
}

// -1 marks any character that is not a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly two hex digits per byte: no sign, no blanks, no "0x".
bool ParseHex(const std::string& text, std::vector<BYTE>* out) {
  // An odd length is rejected before *out is cleared. A bad digit later leaves *out partly filled.
  // Example: "0aFF" gives the bytes 0x0A and 0xFF.
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<BYTE>(high * 16 + low));
  }
  return true;
}

// What an error number means, for the person reading the message.
const char* ErrorText(DWORD error) {
  // Any code not listed reads "unexpected error"; Report prints the number alongside it.
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return "the file was not found";
    case ERROR_PATH_NOT_FOUND: return "the path was not found";
    case ERROR_ACCESS_DENIED: return "access is denied";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    case ERROR_INVALID_DATA: return "the data is not valid";
    case ERROR_WRITE_FAULT: return "a file could not be written";
    case ERROR_READ_FAULT: return "a file could not be read";
    case ERROR_INVALID_PARAMETER: return "a parameter is not valid";
    case ERROR_INVALID_NAME: return "a name is not valid";
    case ERROR_BAD_PATHNAME: return "the path is not valid";
    case ERROR_DIRECTORY: return "the name is not a folder";
    case ERROR_UNKNOWN_PRINTER_DRIVER: return "the printer driver is unknown";
    case ERROR_INVALID_PRINTER_NAME: return "the printer name is not valid";
    default: return "unexpected error";
  }
}

// The options of one command, up to the next command word.
class Args {
 public:
  // One Args holds the whole command line and is shared by all commands. Each command consumes its
  // own options and leaves pos_ at the next command word.
  Args(std::vector<std::string> words) : words_(std::move(words)) {}

  bool Done() const { return pos_ >= words_.size(); }
  const std::string& Peek() const { return words_[pos_]; }
  std::string Next() { return words_[pos_++]; }
  bool IsCommand(const std::string& w) const {
    return w == "install-driver" || w == "add-printer" || w == "set-data" || w == "profile" || w == "list";
  }
  // The next option of the current command, or false at its end.
  bool Option(std::string* name) {
    if (Done() || IsCommand(Peek())) return false;
    *name = Next();
    return true;
  }
  // Takes the next word whatever it is, even a command word or another option. It fails only at
  // the end of input, naming the option that wanted a value.
  bool Value(const std::string& option, std::string* value) {
    if (Done()) {
      std::fprintf(stderr, "zelmsetup: %s needs a value\n", option.c_str());
      return false;
    }
    *value = Next();
    return true;
  }

 private:
  std::vector<std::string> words_;
  size_t pos_ = 0;
};

// Exit code 2 marks usage errors; Report gives 1 for a failed step and 0 for success.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "zelmsetup: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Prints `done` on success, else what failed (`what`), the error's text and
// number and the step's own message.
int Report(DWORD error, const std::string& done, const std::string& what, const std::string& message) {
  if (error == ERROR_SUCCESS) {
    std::printf("%s\n", done.c_str());
    return 0;
  }
  std::fprintf(stderr, "zelmsetup: %s failed: %s (error %u)%s%s\n", what.c_str(), ErrorText(error),
               static_cast<unsigned>(error), message.empty() ? "" : ": ", message.c_str());
  return 1;
}

// The folder is positional and must come first. A word starting with "--", or a command word, in
// that place is a usage error.
int InstallDriverCommand(Args& args) {
  if (args.Done() || args.IsCommand(args.Peek()) || args.Peek().rfind("--", 0) == 0)
    return Usage("install-driver needs a folder");
  zwin::setup::DriverSpec d;
  d.hostFolder = args.Next();
  std::string option, value;
  while (args.Option(&option)) {
    // --bidi takes no value, so it is caught before Value and does not swallow the next word.
    if (option == "--bidi") return Usage("--bidi belongs to add-printer");
    if (!args.Value(option, &value)) return 2;
    if (option == "--name")
      d.name = Wide(value);
    else if (option == "--driver-file")
      d.driverFile = Wide(value);
    else if (option == "--data-file")
      d.dataFile = Wide(value);
    else if (option == "--config-file")
      d.configFile = Wide(value);
    else if (option == "--help-file")
      d.helpFile = Wide(value);
    else if (option == "--dependent-file")
      d.dependentFiles.push_back(Wide(value));
    else if (option == "--environment")
      d.environment = Wide(value);
    else if (option == "--monitor")
      d.monitorName = Wide(value);
    else if (option == "--default-datatype")
      d.defaultDataType = Wide(value);
    else if (option == "--version") {
      if (!ParseNumber(value, &d.version)) return Usage("bad --version " + value);
    } else {
      return Usage("unknown option " + option + " of install-driver");
    }
  }
  std::string message;
  // Required options are not checked here. InstallDriver receives whatever was given, including
  // empty names.
  DWORD r = zwin::setup::InstallDriver(d, &message);
  return Report(r, "installed driver " + Utf8(d.name), "installing driver " + Utf8(d.name), message);
}

int AddPrinterCommand(Args& args) {
  zwin::setup::PrinterSpec p;
  std::string option, value;
  while (args.Option(&option)) {
    // The flags --bidi and --no-ds-spooler are handled before Value, so they take no argument.
    if (option == "--bidi") {
      p.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
      continue;
    }
    if (option == "--no-ds-spooler") {
      p.writeDsSpooler = false;
      continue;
    }
    if (!args.Value(option, &value)) return 2;
    if (option == "--name")
      p.name = Wide(value);
    else if (option == "--driver")
      p.driverName = Wide(value);
    else if (option == "--server")
      p.serverName = Wide(value);
    else if (option == "--share")
      p.shareName = Wide(value);
    else if (option == "--port")
      p.portName = Wide(value);
    else if (option == "--comment")
      p.comment = Wide(value);
    else if (option == "--location")
      p.location = Wide(value);
    else if (option == "--short-server-name")
      p.shortServerName = Wide(value);
    else if (option == "--attributes") {
      DWORD a = 0;
      if (!ParseNumber(value, &a)) return Usage("bad --attributes " + value);
      // Bits are OR'd in, so --bidi and --attributes combine in any order.
      p.attributes |= a;
    } else if (option == "--devmode") {
      std::ifstream in(value, std::ios::binary);
      // Any failure to open the file is reported as file-not-found, with exit code 1.
      if (!in) return Report(ERROR_FILE_NOT_FOUND, "", "reading " + value, "");
      // The file's bytes are taken as they are, with no size or layout check here.
      p.devMode.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      return Usage("unknown option " + option + " of add-printer");
    }
  }
  std::string message;
  DWORD r = zwin::setup::AddPrinter(p, &message);
  return Report(r, "added printer " + Utf8(p.name), "adding printer " + Utf8(p.name), message);
}

int SetDataCommand(Args& args) {
  std::u16string printer, key = u"PrinterDriverData", name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  bool haveValue = false;
  std::string option, value;
  while (args.Option(&option)) {
    if (!args.Value(option, &value)) return 2;
    if (option == "--printer")
      printer = Wide(value);
    else if (option == "--key")
      key = Wide(value);
    else if (option == "--value") {
      name = Wide(value);
      haveValue = true;
    } else if (option == "--sz") {
      // The terminating NUL is appended so the stored REG_SZ includes it. The byte size is units ×
      // 2: for example, "ab" becomes 6 bytes.
      std::u16string text = Wide(value) + u'\0';
      const BYTE* b = reinterpret_cast<const BYTE*>(text.data());
      data.assign(b, b + text.size() * 2);
      type = REG_SZ;
    } else if (option == "--dword") {
      DWORD n = 0;
      if (!ParseNumber(value, &n)) return Usage("bad --dword " + value);
      // The four bytes of n are stored in the host's memory order.
      data.assign(reinterpret_cast<BYTE*>(&n), reinterpret_cast<BYTE*>(&n) + 4);
      type = REG_DWORD;
    } else if (option == "--binary-hex") {
      if (!ParseHex(value, &data)) return Usage("bad --binary-hex " + value);
      type = REG_BINARY;
    } else {
      return Usage("unknown option " + option + " of set-data");
    }
  }
  // A later data option replaces an earlier one together with its type. haveValue records that
  // --value was given, so an empty value name is still accepted.
  if (printer.empty() || !haveValue || type == REG_NONE)
    return Usage("set-data needs --printer, --value and one of --sz, --dword, --binary-hex");
  DWORD r = zwin::setup::SetPrinterData(printer, key, name, type, data);
  std::string target = Utf8(key) + "\\" + Utf8(name) + " of " + Utf8(printer);
  return Report(r, "set " + target, "setting " + target, "");
}

int ProfileCommand(Args& args) {
  // Starts from the current profile, so any field not given keeps its value.
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  std::string option, value;
  while (args.Option(&option)) {
    if (!args.Value(option, &value)) return 2;
    // --admin accepts only "0" or "1", and --user must be non-empty; anything else is a usage
    // error.
    if (option == "--admin" && (value == "0" || value == "1"))
      profile.isAdmin = value == "1";
    else if (option == "--user" && !value.empty())
      profile.userName = Wide(value);
    else
      return Usage("bad profile option " + option + " " + value);
  }
  zwin::SetMachineProfile(profile);
  return Report(ERROR_SUCCESS, "profile: user " + Utf8(profile.userName) + (profile.isAdmin ? ", administrator" : ""), "",
                "");
}

// Reads a printer back through the spooler API, as a driver would.
bool ShowPrinter(const std::u16string& name, FILE* out) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr)) return false;
  bool ok = false;
  DWORD needed = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the size needed.
  // The buffer is made of 8-byte units rounded up, so the structure's pointers are aligned: for
  // example, needed 13 gives 2 units, 16 bytes.
  if (!GetPrinterW(h, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    std::vector<unsigned long long> block((needed + 7) / 8);
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    if (GetPrinterW(h, 2, reinterpret_cast<BYTE*>(block.data()), needed, &needed)) {
      std::fprintf(out, "printer %s\n  server %s, port %s, driver %s, attributes 0x%x%s\n",
                   Utf8(info->pPrinterName).c_str(), Utf8(info->pServerName).c_str(), Utf8(info->pPortName).c_str(),
                   Utf8(info->pDriverName).c_str(), static_cast<unsigned>(info->Attributes),
                   info->pDevMode ? ", default device mode" : "");
      ok = true;
    }
  }
  // Driver info is read only after the printer info succeeded, and a failed read sets ok to false.
  // If the sizing call fails in any other way, ok keeps its value.
  if (ok && !GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    std::vector<unsigned long long> block((needed + 7) / 8);
    auto* d = reinterpret_cast<DRIVER_INFO_3W*>(block.data());
    ok = GetPrinterDriverW(h, nullptr, 3, reinterpret_cast<BYTE*>(block.data()), needed, &needed);
    if (ok)
      std::fprintf(out, "  driver file %s\n  data file %s\n", Utf8(d->pDriverPath).c_str(), Utf8(d->pDataFile).c_str());
  }
  // A value that cannot be read, including a missing one, is skipped and does not change ok.
  // sizeof text is the buffer size in bytes, 260.
  for (const char16_t* value : {u"printerName", u"shortServerName"}) {
    WCHAR text[130];
    DWORD type = 0;
    if (GetPrinterDataExW(h, u"DsSpooler", value, &type, reinterpret_cast<BYTE*>(text), sizeof text, &needed) ==
        ERROR_SUCCESS) {
      // The data need not end with a NUL: only the bytes given back count.
      std::u16string_view shown(text, needed / sizeof(WCHAR));
      // The text is cut at the first NUL, if any.
      shown = shown.substr(0, shown.find(u'\0'));
      std::fprintf(out, "  DsSpooler %s = %s\n", Utf8(value).c_str(), Utf8(shown).c_str());
    }
  }
  ClosePrinter(h);
  return ok;
}

int ListCommand(Args& args) {
  std::string option;
  if (args.Option(&option)) return Usage("list takes no options");
  std::printf("machine root %s\n", zwin::MachineRoot().c_str());
  std::vector<std::u16string> names;
  std::string message;
  const DWORD r = zwin::setup::PrinterNames(&names, &message);
  if (r != ERROR_SUCCESS) return Report(r, "", "listing the printers", message);
  int failures = 0;
  for (const std::u16string& name : names) {
    // Keeps going after a printer fails so every printer is tried; the exit code is 1 if any
    // failed.
    if (!ShowPrinter(name, stdout)) {
      std::fprintf(stderr, "zelmsetup: cannot read printer %s back\n", Utf8(name).c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}

// Commands run in order, and the first non-zero result stops the rest. An empty command line is a
// usage error.
int Run(std::vector<std::string> words) {
  Args args(std::move(words));
  if (args.Done()) return Usage("no command");
  while (!args.Done()) {
    // The word here must be a command; an option word in this place counts as an unknown command.
    std::string command = args.Next();
    int r = 2;
    if (command == "install-driver")
      r = InstallDriverCommand(args);
    else if (command == "add-printer")
      r = AddPrinterCommand(args);
    else if (command == "set-data")
      r = SetDataCommand(args);
    else if (command == "profile")
      r = ProfileCommand(args);
    else if (command == "list")
      r = ListCommand(args);
    else
      return Usage("unknown command " + command);
    if (r != 0) return r;
  }
  return 0;
}

// Sets up a temporary machine root with a small driver and two printers,
// reads them back through the spooler API and removes the root again.
int SelfTest() {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  // Falls back to /tmp when no temporary directory is known. mkdtemp replaces the XXXXXX in place
  // and needs a writable NUL-terminated buffer, hence the copy into a vector.
  std::string pattern = ((ec ? std::filesystem::path("/tmp") : temp) / "zelmsetup-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "zelmsetup: cannot make a temporary folder\n");
    return 1;
  }
  std::string base = buffer.data();
  std::string folder = base + "/driver";
  if (!std::filesystem::create_directories(folder, ec)) {
    std::fprintf(stderr, "zelmsetup: cannot make %s\n", folder.c_str());
    std::filesystem::remove_all(base, ec);
    return 1;
  }
  // The files only need to exist with some content for install-driver to copy them.
  for (const char* f : {"zelmgr.dll", "zelmui.dll", "zelm.zmd"}) std::ofstream(folder + "/" + f) << "self-test " << f;
  // From here on, the process uses a subfolder of the temporary folder as its machine root.
  if (zwin::SetMachineRoot(base + "/root") != ERROR_SUCCESS) {
    std::fprintf(stderr, "zelmsetup: cannot use %s/root as the machine root\n", base.c_str());
    std::filesystem::remove_all(base, ec);
    return 1;
  }

  // A single Run call exercises the driver install, a local printer with bidi, a connection named
  // as \\server\printer, and list.
  std::vector<std::string> words = {"install-driver",
                                    folder,
                                    "--name",
                                    "ZELM Self-Test",
                                    "--driver-file",
                                    "zelmgr.dll",
                                    "--data-file",
                                    "zelm.zmd",
                                    "--config-file",
                                    "zelmui.dll",
                                    "add-printer",
                                    "--name",
                                    "ZELM Local",
                                    "--driver",
                                    "ZELM Self-Test",
                                    "--bidi",
                                    "add-printer",
                                    "--name",
                                    "\\\\srv.example\\ZELM Shared",
                                    "--driver",
                                    "ZELM Self-Test",
                                    "list"};
  int r = Run(words);
  // The self-test passes only with exactly the two printers added; a successful list alone is not
  // enough.
  std::vector<std::u16string> names = zwin::setup::PrinterNames();
  if (r == 0 && names.size() != 2) r = 1;
  // The temporary tree is removed whether the test passed or not.
  std::filesystem::remove_all(base, ec);
  std::printf("zelmsetup self-test %s\n", r == 0 ? "passed" : "FAILED");
  return r == 0 ? 0 : 1;
}

// Chooses the machine root of --root: an existing folder named by an
// absolute path, so a typing slip never scatters a machine elsewhere.
int UseRoot(const std::string& root) {
  if (root.empty()) return Usage("--root needs a folder, not an empty name");
  if (root[0] != '/') return Usage("the machine root must be an absolute path, not " + root);
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(root, ec);
  // status with an error_code does not throw; a path that cannot be examined shows as not
  // existing.
  if (!std::filesystem::exists(status)) {
    std::fprintf(stderr, "zelmsetup: the machine root %s does not exist; create the folder first\n", root.c_str());
    return 1;
  }
  if (!std::filesystem::is_directory(status)) {
    std::fprintf(stderr, "zelmsetup: the machine root %s is not a folder\n", root.c_str());
    return 1;
  }
  DWORD r = zwin::SetMachineRoot(root);
  return r == ERROR_SUCCESS ? 0 : Report(r, "", "choosing the machine root " + root, "");
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries' words (why the global mutex waits or fails) on the error
  // stream, when the program was started with one.
  if (::fcntl(2, F_GETFD) >= 0) zwin::SetDebugOutputSink([](const char* text) { std::fputs(text, stderr); });
  std::vector<std::string> words(argv + 1, argv + argc);
  // --self-test counts only when it is the sole word. With other words it reaches Run and is an
  // unknown command.
  if (words.size() == 1 && words[0] == "--self-test") return SelfTest();
  // --help or -h anywhere, even as an option's value, prints the usage and exits 0 before anything
  // runs.
  for (const std::string& w : words) {
    if (w == "--help" || w == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
  }
  // --root is recognised only as the first word; its folder must follow.
  if (!words.empty() && words[0] == "--root") {
    if (words.size() < 2) return Usage("--root needs a folder");
    // UseRoot returns 0 on success, and any other code becomes the exit code.
    if (int r = UseRoot(words[1])) return r;
    words.erase(words.begin(), words.begin() + 2);
  }
  return Run(std::move(words));
}
