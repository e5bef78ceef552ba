// The document and page protocol: the output binding (the output library
// alone or behind a chain of output filters), the text blocks and the job
// settings read at document start.
#pragma once

#include "pdev.h"
#include "zelmout.h"

struct GrStream;

// The chain of the filter list's install paths, the output library's path
// and a null entry; null for a missing path or no memory (nothing kept).
PluginIdList* GrBuildFilterChain(const PluginList* filters, const char* libraryPath);
// Binds the first filter's interface: 1, or 0 with nothing bound.
int GrBindFilterInterface(GrPdev* device);
// The bound filter's functions, read from the packed record.
struct GrFilterCalls {
  PFN_FilterOpen open;
  PFN_FilterHandle close;
  PFN_FilterStartDoc startDoc;
  PFN_FilterHandle endDoc;
  PFN_FilterHandle startPage;
  PFN_FilterEndPage endPage;
  PFN_FilterWrite write;
};
void GrReadFilterCalls(const GrFilterInterface* filter, GrFilterCalls* calls);

// A text source: counts with no buffer, fills with one (see job_text.h).
typedef int (*GrTextSource)(SettingsContext* context, DWORD length, BYTE* buffer, DWORD* outLength);
// One block of the source's text: 1, or 0 when the text could not be made
// (nothing written) or the write failed.
int GrWriteTextBlock(GrStream* stream, SettingsContext* settings, BYTE type, GrTextSource source);
int GrWriteJobStartBlock(GrStream* stream, SettingsContext* settings);
// The page-start text and the empty 0xF0 block behind it.
int GrWritePageStartBlock(GrStream* stream, SettingsContext* settings);
int GrWritePageEndBlock(GrStream* stream, SettingsContext* settings);

// Job settings at document start (jobsettings/): 1, or 0 when the job's
// device mode could not be merged.
int GrRefreshJobSettings(GrPdev* device, BYTE* devmode, DWORD mode, HANDLE printer, DWORD jobId);
// Groups: 0 group A (front-function bit 0x8), 1 group B (bit 0x20).
// Restore: 1 when saved values were put back. Refit: the group fitted again
// and marked not saved; 1.
int GrRestorePaperGroup(GrPdev* device, int group);
int GrRefitPaperGroup(GrPdev* device, int group);
