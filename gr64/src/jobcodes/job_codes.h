// The job-code client: at document start the printing user's job fields
// (user code, owner, passwords, user id, document name, authentication)
// come from the maker's job-information library "QLTJC64.DLL", when the
// printer's driver directory holds it. The library is loaded, asked and
// freed inside one document start.
#pragma once

#include "model/model_db.h"
#include "plugins/job_info_client.h"
#include "zwin/types.h"

constexpr WORD kJcTransformVersion = 642;
constexpr DWORD kJcTransformKeysCode = 256;
constexpr DWORD kJcTransformModeFinal = 1;
constexpr DWORD kJcTransformModeSecure = 2;
constexpr DWORD kJcTransformModePlain = 4;

// The transform interface (version 642): its first four slots.
struct JcTransformOps {
  DWORD (*open)(DWORD mode, HANDLE* handle);
  DWORD (*close)(HANDLE handle);
  DWORD (*setKeys)(HANDLE handle, DWORD code, const void* data, DWORD size);
  DWORD (*transform)(HANDLE handle, const void* input, DWORD inputLength, void* output, DWORD outputSize,
                     DWORD* outputLength);
};
static_assert(sizeof(JcTransformOps) == 32);

// Per value id: the request code passed to the library, the size of the
// UTF-16 buffer in bytes and the item written.
struct GrJcRequestRow {
  DWORD id;
  DWORD requestCode;
  DWORD bufferBytes;
  WORD item;
};
constexpr int kGrJcRequestCount = 11;
extern const GrJcRequestRow g_grJcRequests[kGrJcRequestCount];

// 1; asks the library when the build switch holds.
int GrRunJobCodeProvider(SettingsContext* settings, HANDLE printer, DWORD jobId);
// 1 when a session was opened and the values of the mask were walked.
int GrQueryJobCodes(SettingsContext* settings, HANDLE printer, DWORD jobId, DWORD mask);
// The value as ANSI text in text (textBytes bytes, zero-filled, cut where a
// character ends): 1, or 0 when the library has no value or refused a read
// (text stays zero).
int GrJcFetchText(const JcOps* ops, HANDLE session, DWORD id, DWORD requestCode, DWORD bufferBytes, char* text,
                  DWORD textBytes);
// The raw UTF-16 value (bufferBytes, cleared first, last character zero):
// the library's result, or -1 when the value is not present.
LONG GrJcGetRaw(const JcOps* ops, DWORD id, DWORD bufferBytes, WCHAR* wide, HANDLE session);
// The decoded authentication password into text (textBytes, zero-filled,
// cut at a character boundary): 0, or the failing result (text empty).
LONG GrJcDecodePassword(HANDLE printer, char* text, DWORD textBytes, const JcTransformOps* transform,
                        const JcOps* ops, HANDLE session);
// Bit 0 of printer data "AuthenticationSecureMode"; 0 when unreadable.
int GrSecureModeOn(HANDLE printer);
