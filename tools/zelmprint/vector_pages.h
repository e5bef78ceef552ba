// The print host's vector pages: the device mode built with the settings
// library, and the check of each page painted from the job against the
// engine's own rendering of it.
#pragma once

#include <string>
#include <vector>

#include "print_host.h"

// The device mode of a print that picks the vector or printer-font route:
// the settings library's own for the printer, item 174 at 0 for vector
// pages, item 167 at 0 for printer fonts, the options' public fields merged
// in. Empty with *error set when a step fails.
std::vector<BYTE> ZpSettingsDevmode(const ZpPrintOptions& options, std::string* error);

// The operations of a page GDI handed to the engine on a device surface (an
// "Eng..." step): their read-back erased the area, so the page is lost.
// Empty when the driver handled every one.
std::string ZpEngineOperations(const zwin::gdi::PageOutcome& outcome, size_t page);

// Paints each page of the job, writes it as <pictureBase>-page-<n>.png and
// compares it with the reference renderer under the vector rules; on a
// difference writes <pictureBase>-page-<n>-reference.png too. 1 when every
// page agrees; else 0 with *why naming the page, the first pixel and the
// operation over it. The areas left out are added to *notCompared.
int ZpCheckVectorPages(zwin::gdi::Harness* h, const std::string& job, const std::vector<zwin::gdi::PageSpec>& pages,
                       const std::string& pictureBase, bool grey, bool printerFonts,
                       std::vector<std::string>* pictures, std::vector<std::string>* notCompared, std::string* why);
