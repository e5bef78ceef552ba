// The print host: installs the driver package and the sample printer in a
// machine root, and prints the sample document through the graphics library
// as GDI would (the stand-in's harness), then checks the job it wrote
// against the pages the driver drew. `zelmprint` is a thin command line over
// it; the end-to-end tests call it directly.
#pragma once

#include <string>
#include <vector>

#include "zwin/gdi/harness.h"

#define ZP_PRINTER_NAME u"ZELM Sample"
#define ZP_DRIVER_NAME u"ZELM Printer Driver"
// The printer's port: a folder, so the output library writes "<job id>.zelm" there.
#define ZP_JOB_FOLDER u"C:\\ZELM\\Jobs"

// Makes (or reuses) the machine root at the host folder `root` and installs
// the driver package folder `package` (as the build assembles it) and the
// printer ZP_PRINTER_NAME, then initialises the printer as the spooler's
// initialise event will (printer data, data folder, settings ini, stamps
// under Terminal Services). 1 with what was written listed in *written (when
// given), or 0 with *message naming the step.
// A batchIni (host path) is put into the system directory as "zelm.ini"
// before the printer is added.
int ZpInstall(const std::string& root, const std::string& package, std::string* message,
              std::string* written = nullptr, const std::string& batchIni = std::string());
// The printer's preset and quality lists in its settings ini, one line each,
// into *listing. 1, or 0 with *message.
int ZpListPresets(const std::string& root, std::string* message, std::string* listing);

// Called after each page is drawn, with the page's outcome (its picture is
// still alive): tests compare it with the reference renderer. A hook asks
// for a picture of every page even without pictures or check.
typedef void (*ZpPageHook)(void* context, zwin::gdi::Harness* harness, const zwin::gdi::PageSpec& page,
                           const zwin::gdi::PageOutcome& outcome);
// Called after each page is finished: page n of `pages`, and the job's bytes
// the output library has written so far.
typedef void (*ZpProgress)(void* context, unsigned page, unsigned pages, unsigned long long bytes);
// Called with the job as it was read back, before the check: tests damage it
// there to see the check fail.
typedef void (*ZpJobHook)(void* context, std::string* job);

struct ZpPrintOptions {
  std::string root;  // host folder of the machine root
  std::string out;   // host path of the job copy; pictures go to <out without .zelm>-page-<n>.png
  std::string paper = "A4";
  bool landscape = false;
  int copies = 1;
  bool colour = false;
  int resolution = 600;
  bool vector = false;       // vector pages: item 174 at 0 (a device surface)
  bool textAsFonts = false;  // the printer-font route: item 167 at 0
  bool filter = false;    // registers the stand-in output filter before the job
  bool dump = false;      // puts the decoder's listing in the result
  bool pictures = false;  // writes the page PNGs
  bool check = false;     // reads the job back whole and checks every page against the driver's picture
  std::u16string documentName = u"ZELM sample document";
  // Job fields set by escape before the document starts (111, 112), as an
  // application does; empty: not sent.
  std::string userCode;
  std::string owner;
  ZpPageHook pageHook = nullptr;
  void* hookContext = nullptr;
  ZpProgress progress = nullptr;
  void* progressContext = nullptr;
  ZpJobHook jobHook = nullptr;
  void* jobHookContext = nullptr;
};

struct ZpPrintResult {
  unsigned long jobId = 0;
  unsigned pages = 0;
  unsigned long long bytes = 0;       // of the job
  std::vector<std::string> pictures;  // host paths of the PNGs written
  std::string listing;                // with dump
  std::vector<std::string> notCompared;  // vector pages: areas the vector rules left out
  std::string error;                  // the step or DDI call that failed, and why
  std::string warning;                // what the print went without (a settings ini it could not read)
};

// Prints the sample document. 1 when the job was finished (with check: read
// back whole, and every page rebuilt from it equals what the driver drew;
// vector pages always: each painted from the job, written as a picture and
// equal to the reference renderer's under the vector rules) and copied to
// options.out; else 0 with result->error set and nothing at
// options.out (the job is written beside it and renamed when whole).
int ZpPrint(const ZpPrintOptions& options, ZpPrintResult* result);

// Removes the files a print is writing (the job copy and a picture, under
// their temporary names). Safe in a signal handler: zelmprint calls it when
// stopped.
void ZpRemovePartialFiles();

// The paper names --paper takes, separated by `separator`.
std::string ZpPaperNames(const char* separator);

// A system error's text and number: "The system cannot find the path
// specified (error 3)".
std::string ZpErrorText(unsigned long error);

// Why the sample printer did not open, from OpenPrinterW's `error`: `missing`
// when no such printer is installed; the spooler's store and why it cannot be
// read when that is the cause; else the error's text.
std::string ZpOpenFailure(unsigned long error, const std::string& missing);

// The device mode ZpPrint builds: public fields only (paper, orientation,
// copies, colour, resolution). Empty with *error set for a value not offered.
std::vector<BYTE> ZpPublicDevmode(const ZpPrintOptions& options, std::string* error);

// Every DeviceCapabilities answer (1 to 33) of the installed printer as
// text, one line each: lists as their entries (names as names), -1 as
// "none". 1, or 0 with *message naming the step.
int ZpCaps(const std::string& root, std::string* text, std::string* message);
