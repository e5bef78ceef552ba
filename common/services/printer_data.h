// Thin printer-data and HKLM wrappers.
//
// Every text read from printer data or the registry is ended after the bytes
// the store returned, whether the stored value carries its NUL or not.
#pragma once

#include "zwin/spooler.h"
#include "zwin/types.h"

// ---------------------------------------------------------------------------
// Texts. Read with at most bytes bytes into a buffer of chars characters and
// ended after the bytes returned (whole characters); 1 when the read
// succeeded and the text fits the buffer with its NUL, else 0 and an empty
// buffer. A key of null reads the printer's "PrinterDriverData".

int PrinterDataTextRead(HANDLE printer, const WCHAR* key, const WCHAR* valueName, WCHAR* buffer, DWORD chars,
                        DWORD bytes);
int HklmTextRead(const WCHAR* subkey, const WCHAR* valueName, WCHAR* buffer, DWORD chars, DWORD bytes);

// ---------------------------------------------------------------------------
// Printer-data wrappers: 1 on success, 0 on failure or for a null or zero
// buffer, size or name.

int PrinterDataGet(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName);
// The same, for every fixed-size read: a stored value may be shorter than the
// buffer, so the bytes after those returned are zeroed (no earlier contents
// survive behind it) and their count goes to *returned (when given). A value
// longer than size fails, with the error as the thread's last error. No
// allocation.
int PrinterDataGetSized(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD* returned);
int PrinterDataSetBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName);
int PrinterDataSet(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName);
int PrinterDataSetString(HANDLE printer, const WCHAR* text, DWORD size, const WCHAR* valueName);

// ---------------------------------------------------------------------------
// Registry (HKEY_LOCAL_MACHINE).

int ReadHklmValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size);
int WriteHklmValue(const WCHAR* subkey, const WCHAR* valueName, const void* data, DWORD size, DWORD type);
// A text of "SOFTWARE\QUELT\ZelmDrv" read with at most size bytes into a
// buffer of size bytes; 0 when it cannot be read or does not fit with its NUL.
int DriverKeyRead(const WCHAR* valueName, WCHAR* buffer, DWORD size);
// REG_SZ under "SOFTWARE\QUELT\ZelmDrv" (created when missing).
int DriverKeyWriteString(const WCHAR* valueName, const WCHAR* text, DWORD size);
