// Making, carrying and releasing a physical device.
#pragma once

#include "pdev.h"

// Render settings of the device's context into the record; always succeeds.
void GrReadRenderSettings(GrPdev* device);
void GrReadPaperGeometry(GrPdev* device);
// The driver directory (without a trailing "\") into buffer (MAX_PATH
// characters), appended to PATH unless PATH holds it already; with the
// library name, "\" and outputLibraryName behind it. 1, or 0 with buffer
// empty.
int GrOutputLibraryPath(GrPdev* device, HANDLE printer, WCHAR* buffer, BOOL withLibraryName);
// The Windows directory + "\" + file into buffer; 0 with an empty buffer
// when an argument is missing or it does not fit.
int GrWindowsDirFile(WCHAR* buffer, UINT size, const WCHAR* file);
// Frees the device-mode copy, releases the settings context and destroys the
// pool with the record.
void GrPdevRelease(GrPdev* device);

// Carry-over of a job across DrvResetPDEV (jobsettings/carry.cpp). Job
// fields: 1, 0 without settings. Device mode: 1 when carried; only between
// the driver's own device modes of one size and the same colour, print
// quality and duplex.
int GrCarryJobFields(GrPdev* oldDevice, GrPdev* newDevice);
int GrCarryDevmode(GrPdev* oldDevice, GrPdev* newDevice);

// Glyph cache: frees every entry, empties the buckets and raises
// glyphCounter. TRUE.
BOOL GrGlyphCacheEmpty(GrPdev* device);
