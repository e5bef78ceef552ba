// zelmprint: the print host. Installs the driver package and the printer
// "ZELM Sample" in a machine root, and prints the sample document through
// zelmgr.dll into a ZELM job file; on request with a PNG picture of each
// page and a check of every page against what the driver drew.
//   zelmprint install --root <dir> [--package <dir>] [--batch <file>]
//   zelmprint list-presets --root <dir>
//   zelmprint print --root <dir> --out <file> [options]
//   zelmprint caps --root <dir>
//   zelmprint query --root <dir>
// Exit status: 0 done, 1 a step failed, 2 usage.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "device_query.h"
#include "print_host.h"
#include "zwin/kernel.h"

#ifndef ZELMPRINT_PACKAGE_DIR
// Builds may define the package path here. When this value is empty, install requires --package.
#define ZELMPRINT_PACKAGE_DIR ""
#endif

namespace {

// The paper choices come from the print host's own list, joined with "|".
std::string UsageText() {
  return "usage: zelmprint install --root <dir> [--package <dir>] [--batch <file>]\n"
         "       zelmprint list-presets --root <dir>\n"
         "       zelmprint print --root <dir> --out <file> [--paper " +
         ZpPaperNames("|") +
         "]\n"
         "                 [--orientation portrait|landscape] [--copies 1-999] [--color]\n"
         "                 [--resolution 300|600|1200] [--png] [--check] [--dump] [--filter] [--vector]\n"
         "                 [--text-as-fonts] [--quiet]\n"
         "                 [--user-code <code>] [--owner <name>]\n"
         "       zelmprint caps --root <dir>\n"
         "       zelmprint query --root <dir>\n"
         "\n"
         "install  makes or reuses the machine root and installs the driver package (default: the one\n"
         "         the build assembled) and the printer \"ZELM Sample\", initialises the printer and\n"
         "         lists the data folder and the printer data written; --batch puts <file> into the\n"
         "         system directory as the batch-install ini zelm.ini before the printer is added\n"
         "list-presets  lists the printer's presets and quality lists of its settings ini\n"
         "print    prints the sample document (A4, portrait, 1 copy, monochrome, 600 dpi unless told)\n"
         "         into <file>; --png writes <file without .zelm>-page-<n>.png for each page as the\n"
         "         driver drew it, --check reads the job back and checks every page against that,\n"
         "         --dump shows the job, --filter sends it through the stand-in output filter,\n"
         "         --vector prints vector pages (item 174 at 0): each page is painted from the job into\n"
         "         <file without .zelm>-page-<n>.png and compared with the reference renderer; a difference\n"
         "         also writes <...>-page-<n>-reference.png and fails naming the page, pixel and operation;\n"
         "         --text-as-fonts takes the printer-font route for text (item 167 at 0);\n"
         "         --quiet shows no progress; --user-code and --owner set the job's user code and owner\n"
         "         as an application does\n"
         "caps     shows every DeviceCapabilities answer (1-33) of the printer; \"none\" for -1; exit 1\n"
         "         when a query failed on a global mutex the stand-in refused, naming why\n"
         "query    asks the sample printer's device (the stand-in bidi library of the package) silently\n"
         "         and shows the device items, the flags and the device cache; exit 1 when it failed\n";
}

// Every usage error exits with status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "zelmprint: %s\n%s", problem.c_str(), UsageText().c_str());
  return 2;
}

int Help() {
  std::fputs(UsageText().c_str(), stdout);
  return 0;
}

bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// The whole text must be a base-10 number within ±100000; for example, "600" is accepted and
// "600dpi" is refused. Values in that bound go on to ZpPublicDevmode, whose problem text becomes
// the usage error.
bool ParseInt(const std::string& text, int* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (*end || n < -100000 || n > 100000) return false;
  *out = static_cast<int>(n);
  return true;
}

// A stopped print leaves no half-written file under the names it writes.
void OnStop(int signal) {
  // After the cleanup the default handler is restored and the signal raised again, so the process
  // ends with that signal's own status.
  ZpRemovePartialFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installed only when not quiet and stderr is a terminal.
void Progress(void*, unsigned page, unsigned pages, unsigned long long bytes) {
  std::fprintf(stderr, "zelmprint: page %u of %u done, %llu bytes of the job written\n", page, pages, bytes);
}

// The commands that take only --root: -1 with *root set, else the exit
// status (help or a usage error).
int RootOnly(const std::vector<std::string>& args, const std::string& command, std::string* root) {
  for (size_t i = 0; i < args.size(); i++) {
    if (IsHelp(args[i])) return Help();
    if (args[i] == "--root" && i + 1 < args.size()) {
      *root = args[++i];
    } else {
      return Usage("unknown or incomplete option " + args[i] + " of " + command);
    }
  }
  if (root->empty()) return Usage(command + " needs --root");
  return -1;
}

int Install(const std::vector<std::string>& args) {
  std::string root, package = ZELMPRINT_PACKAGE_DIR, batch;
  for (size_t i = 0; i < args.size(); i++) {
    if (IsHelp(args[i])) return Help();
    // Each of the three options needs a following value; the conditional below picks the string to
    // assign, and a repeat overrides.
    if ((args[i] == "--root" || args[i] == "--package" || args[i] == "--batch") && i + 1 < args.size()) {
      (args[i] == "--root" ? root : args[i] == "--package" ? package : batch) = args[i + 1];
      i++;
    } else {
      return Usage("unknown or incomplete option " + args[i] + " of install");
    }
  }
  if (root.empty()) return Usage("install needs --root");
  if (package.empty()) return Usage("install needs --package");
  // The batch ini is checked before anything is installed, so a missing file changes nothing in
  // the root.
  if (!batch.empty() && access(batch.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "zelmprint: the batch-install ini %s is missing\n", batch.c_str());
    return 1;
  }
  std::string message, written;
  // written is the listing of the data folder and printer data, sent to stdout; the status line
  // goes to stderr.
  if (!ZpInstall(root, package, &message, &written, batch)) {
    std::fprintf(stderr, "zelmprint: install failed: %s\n", message.c_str());
    return 1;
  }
  std::fprintf(stderr, "zelmprint: installed the printer \"ZELM Sample\" in %s\n", root.c_str());
  std::fputs(written.c_str(), stdout);
  return 0;
}

int Query(const std::vector<std::string>& args) {
  std::string root;
  if (int exit = RootOnly(args, "query", &root); exit >= 0) return exit;
  std::string report, message;
  const int ok = ZpQuery(root, &report, &message);
  // Printed even when the query failed, so the answers gathered so far are shown.
  std::fputs(report.c_str(), stdout);
  if (!ok) {
    std::fprintf(stderr, "zelmprint: query failed: %s\n", message.c_str());
    return 1;
  }
  return 0;
}

int ListPresets(const std::vector<std::string>& args) {
  std::string root;
  if (int exit = RootOnly(args, "list-presets", &root); exit >= 0) return exit;
  std::string message, listing;
  if (!ZpListPresets(root, &message, &listing)) {
    std::fprintf(stderr, "zelmprint: list-presets failed: %s\n", message.c_str());
    return 1;
  }
  std::fputs(listing.c_str(), stdout);
  return 0;
}

int Print(const std::vector<std::string>& args) {
  ZpPrintOptions options;
  bool quiet = false;
  // Flags first, then options that take a value. A value option given as the last argument has no
  // value and falls through to the unknown-option error.
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (IsHelp(a)) {
      return Help();
    } else if (a == "--color" || a == "--colour") {
      options.colour = true;
    } else if (a == "--dump") {
      options.dump = true;
    } else if (a == "--filter") {
      options.filter = true;
    } else if (a == "--vector") {
      options.vector = true;
    } else if (a == "--text-as-fonts") {
      options.textAsFonts = true;
    } else if (a == "--png") {
      options.pictures = true;
    } else if (a == "--check") {
      options.check = true;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (i + 1 < args.size() && (a == "--root" || a == "--out" || a == "--paper" || a == "--orientation" ||
                                       a == "--copies" || a == "--resolution" || a == "--user-code" ||
                                       a == "--owner")) {
      const std::string& v = args[++i];
      if (a == "--root") {
        options.root = v;
      } else if (a == "--out") {
        options.out = v;
      } else if (a == "--paper") {
        options.paper = v;
      } else if (a == "--orientation") {
        if (v != "portrait" && v != "landscape") return Usage("--orientation is portrait or landscape");
        options.landscape = v == "landscape";
      } else if (a == "--user-code") {
        options.userCode = v;
      } else if (a == "--owner") {
        options.owner = v;
      } else if (a == "--copies") {
        if (!ParseInt(v, &options.copies)) return Usage("bad --copies " + v);
      } else if (!ParseInt(v, &options.resolution)) {
        return Usage("bad --resolution " + v);
      }
    } else {
      return Usage("unknown or incomplete option " + a + " of print");
    }
  }
  if (options.root.empty()) return Usage("print needs --root");
  if (options.out.empty()) return Usage("print needs --out");
  std::string problem;
  // The options are turned into a device mode before anything is printed; an empty result means
  // they were refused, with problem saying why.
  if (ZpPublicDevmode(options, &problem).empty()) return Usage(problem);
  if (!quiet && isatty(STDERR_FILENO)) options.progress = Progress;
  // Installed just before printing, so a stop during ZpPrint removes the partial files.
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  ZpPrintResult result;
  const int printed = ZpPrint(options, &result);
  // A warning is shown whether or not the print succeeded.
  if (!result.warning.empty()) std::fprintf(stderr, "zelmprint: %s\n", result.warning.c_str());
  if (!printed) {
    std::fprintf(stderr, "zelmprint: print failed: %s\n", result.error.c_str());
    return 1;
  }
  // The job listing is written raw, and only when the print succeeded.
  if (options.dump) std::fwrite(result.listing.data(), 1, result.listing.size(), stdout);
  if (!quiet) {
    std::fprintf(stderr, "zelmprint: job %lu, %u pages, %llu bytes: %s\n", result.jobId, result.pages, result.bytes,
                 options.out.c_str());
    for (const std::string& p : result.pictures) std::fprintf(stderr, "zelmprint: page picture %s\n", p.c_str());
    for (const std::string& n : result.notCompared) std::fprintf(stderr, "zelmprint: not compared: %s\n", n.c_str());
  }
  return 0;
}

int Caps(const std::vector<std::string>& args) {
  std::string root;
  if (int exit = RootOnly(args, "caps", &root); exit >= 0) return exit;
  std::string text, message;
  if (!ZpCaps(root, &text, &message)) {
    std::fprintf(stderr, "zelmprint: caps failed: %s\n", message.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries' words (why the global mutex waits or fails) on the error
  // stream, when the program was started with one.
  if (::fcntl(2, F_GETFD) >= 0) zwin::SetDebugOutputSink([](const char* text) { std::fputs(text, stderr); });
  // Drops the program name. The first argument picks the command, and each command parses the
  // rest, including its own --help.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  if (IsHelp(args[0])) return Help();
  std::string command = args[0];
  args.erase(args.begin());
  if (command == "install") return Install(args);
  if (command == "query") return Query(args);
  if (command == "print") return Print(args);
  if (command == "list-presets") return ListPresets(args);
  if (command == "caps") return Caps(args);
  return Usage("unknown command " + command);
}
