// Thin printer-data and HKLM wrappers.
#include "services/printer_data.h"

#include <cstring>
#include <vector>

#include "services/registry_read.h"
#include "zwin/kernel.h"
#include "zwin/registry.h"
#include "zwin/text.h"

namespace {

const WCHAR* const kDriverKey = u"SOFTWARE\\QUELT\\ZelmDrv";

// The bytes read, ended after the whole characters returned, copied when the
// text fits the caller's buffer with its NUL.
int TakeText(const std::vector<WCHAR>& read, DWORD returned, WCHAR* buffer, DWORD chars) {
  // An odd trailing byte is dropped (11 bytes are 5 characters), and the text ends at the first
  // NUL among them.
  size_t length = zwin_wcsnlen(read.data(), returned / sizeof(WCHAR));
  // A length equal to chars leaves no room for the NUL, so that also empties the buffer.
  if (length >= chars) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, read.data(), length * sizeof(WCHAR));
  buffer[length] = 0;
  return 1;
}

}  // namespace

int PrinterDataTextRead(HANDLE printer, const WCHAR* key, const WCHAR* valueName, WCHAR* buffer, DWORD chars,
                        DWORD bytes) {
  if (!buffer || chars == 0) return 0;
  // Emptied before any failure can return, so a 0 answer always leaves an empty buffer.
  buffer[0] = 0;
  if (!valueName || bytes == 0) return 0;
  // One character more than the bytes read, so the text always ends.
  std::vector<WCHAR> read(bytes / sizeof(WCHAR) + 2, 0);
  DWORD type = 0;
  DWORD needed = 0;
  DWORD error = key ? GetPrinterDataExW(printer, key, valueName, &type, reinterpret_cast<BYTE*>(read.data()), bytes,
                                        &needed)
                    : GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type,
                                      reinterpret_cast<BYTE*>(read.data()), bytes, &needed);
  if (error != ERROR_SUCCESS) return 0;
  // The count is capped at the bytes given, so TakeText never reads past what the call could fill.
  return TakeText(read, needed < bytes ? needed : bytes, buffer, chars);
}

int HklmTextRead(const WCHAR* subkey, const WCHAR* valueName, WCHAR* buffer, DWORD chars, DWORD bytes) {
  if (!buffer || chars == 0) return 0;
  buffer[0] = 0;
  if (bytes == 0) return 0;
  std::vector<WCHAR> read(bytes / sizeof(WCHAR) + 2, 0);
  HKEY key = nullptr;
  if (RegOpenKeyReadOnly(HKEY_LOCAL_MACHINE, subkey, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  // In and out: the room offered, then the bytes stored.
  DWORD returned = bytes;
  LONG error = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(read.data()), &returned);
  // Closed before the result is checked, so the key is closed on both paths.
  RegCloseKey(key);
  if (error != ERROR_SUCCESS) return 0;
  return TakeText(read, returned < bytes ? returned : bytes, buffer, chars);
}

int PrinterDataGet(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName) {
  if (!buffer || size == 0 || !valueName) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  // Unlike PrinterDataGetSized, bytes past those stored keep what the buffer held.
  return GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<BYTE*>(buffer), size, &needed) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int PrinterDataGetSized(HANDLE printer, void* buffer, DWORD size, const WCHAR* valueName, DWORD* returned) {
  // Zeroed first, so every failure leaves a count of 0.
  if (returned) *returned = 0;
  if (!buffer || size == 0 || !valueName) return 0;
  DWORD type = 0;
  DWORD needed = 0;
  BYTE* bytes = static_cast<BYTE*>(buffer);
  DWORD error = GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, bytes, size, &needed);
  if (error != ERROR_SUCCESS) {
    // GetPrinterDataW answers its error instead of setting it, so it is made the last error here.
    SetLastError(error);
    return 0;
  }
  // The clamp keeps the memset inside the buffer: size 16 and 10 bytes returned zero bytes 10 to
  // 15, and *returned is 10.
  if (needed > size) needed = size;
  std::memset(bytes + needed, 0, size - needed);
  if (returned) *returned = needed;
  return 1;
}

int PrinterDataSet(HANDLE printer, const void* data, DWORD size, DWORD type, const WCHAR* valueName) {
  if (!data || size == 0 || !valueName) return 0;
  // size is the byte count stored; for a text it is bytes, not characters.
  return SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                         const_cast<BYTE*>(static_cast<const BYTE*>(data)), size) == ERROR_SUCCESS
             ? 1
             : 0;
}

int PrinterDataSetBinary(HANDLE printer, const void* data, DWORD size, const WCHAR* valueName) {
  return PrinterDataSet(printer, data, size, REG_BINARY, valueName);
}

int PrinterDataSetString(HANDLE printer, const WCHAR* text, DWORD size, const WCHAR* valueName) {
  return PrinterDataSet(printer, text, size, REG_SZ, valueName);
}

int ReadHklmValue(const WCHAR* subkey, const WCHAR* valueName, void* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyReadOnly(HKEY_LOCAL_MACHINE, subkey, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  // size here only offers room; the caller does not learn how many bytes came, and a shorter value
  // leaves the rest of the buffer as it was.
  LONG error = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? 1 : 0;
}

int WriteHklmValue(const WCHAR* subkey, const WCHAR* valueName, const void* data, DWORD size, DWORD type) {
  HKEY key = nullptr;
  // RegCreateKeyW opens the subkey, creating it when it is missing.
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, subkey, &key) != ERROR_SUCCESS) return 0;
  LONG error = RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? 1 : 0;
}

int DriverKeyRead(const WCHAR* valueName, WCHAR* buffer, DWORD size) {
  // size is in bytes: 520 bytes give 260 characters; under 2 bytes no character fits, so it
  // answers 0.
  if (!buffer || size < sizeof(WCHAR)) return 0;
  return HklmTextRead(kDriverKey, valueName, buffer, size / sizeof(WCHAR), size);
}

int DriverKeyWriteString(const WCHAR* valueName, const WCHAR* text, DWORD size) {
  return WriteHklmValue(kDriverKey, valueName, text, size, REG_SZ);
}
