// Printer escapes: what ExtEscape reaches in the graphics library.
#pragma once

#include "jobtext/job_text.h"
#include "pdev.h"

constexpr ULONG kGrEscQueryEscSupport = 8;
constexpr ULONG kGrEscSetCopyCount = 17;
constexpr ULONG kGrEscPassthrough = 19;
constexpr ULONG kGrEscGetTechnology = 20;
constexpr ULONG kGrEscPrintableArea = 42;
constexpr ULONG kGrEscBuildName = 140;
constexpr ULONG kGrEscOutputLibraryName = 141;
constexpr ULONG kGrMaxCopies = 999;
// What DrvEscape answers for a failed passthrough or copy count.
constexpr ULONG kGrEscapeFailed = 0xFFFFFFFFu;

// 1 for the escapes the device answers (19 only with firstPageSuppressed).
ULONG GrEscapeSupported(const GrPdev* device, ULONG escape);
// Flushes the page stream, then writes the bytes raw: 1, or 0 after a failed
// write.
int GrPassthrough(GrStream* stream, const BYTE* bytes, DWORD count);
// The texts of the received rows into the destination rows at the same
// positions, for destination rows whose key is not 0; at most receivedRows
// rows are read and none past the received end row (key 0).
void GrReceiveEscapeTexts(EscapeStringRow* destination, const EscapeStringRow* received, DWORD receivedRows);
