// FormatMessageW for system error codes: the English texts of the codes the
// stand-in itself sets, in a buffer the call allocates or the caller gives.
#include <cstring>

#include "zwin/errors.h"
#include "zwin/kernel.h"

namespace {

// One table row: a system error code and its text, NUL-terminated UTF-16.
struct SystemText {
  DWORD code;
  const char16_t* text;
};

// Each text ends with a period and CR LF, as the system's own do.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_NO_MORE_FILES, u"There are no more files.\r\n"},
    {ERROR_WRITE_FAULT, u"The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, u"The system cannot read from the specified device.\r\n"},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     u"The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, u"Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_NOT_FOUND, u"Element not found.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle.\r\n"},
    {ERROR_DIRECTORY, u"The directory name is invalid.\r\n"},
    {ERROR_BAD_PATHNAME, u"The specified path is invalid.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, u"The printer driver is unknown.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists.\r\n"},
    {ERROR_INVALID_LEVEL, u"The system call level is not correct.\r\n"},
    {ERROR_INVALID_PRINTER_COMMAND, u"The printer command is invalid.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, u"The specified resource name cannot be found in the image file.\r\n"},
    {ERROR_PRIVILEGE_NOT_HELD, u"A required privilege is not held by the client.\r\n"},
};

// This is a linear scan of the table: the first row with the code wins, and an unknown code gives
// null.
const char16_t* SystemTextOf(DWORD code) {
  for (const SystemText& row : kSystemTexts) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

}  // namespace

// Only FORMAT_MESSAGE_FROM_SYSTEM requests are answered, and source, language and arguments are
// ignored. lpBuffer must be non-null in both buffer modes, because even the allocating mode writes
// through it.
ZWINAPI DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                             LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  (void)lpSource;
  (void)dwLanguageId;
  (void)Arguments;
  // Only system texts exist here, and none of them takes an insert.
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = SystemTextOf(dwMessageId);
  if (text == nullptr) {
    // A code missing from the table fails the call without touching the buffer.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The length leaves out the NUL: "Access is denied.\r\n" gives 19, so it needs 20 characters in
  // all.
  const DWORD length = static_cast<DWORD>(std::char_traits<char16_t>::length(text));
  WCHAR* target = nullptr;
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // nSize is then the least number of characters to allocate.
    const DWORD chars = (length + 1 > nSize) ? length + 1 : nSize;
    // With an nSize of 0 that text gets 20 characters; with 64 it gets 64. The LMEM_FIXED block's
    // handle is its address, and that address is stored through lpBuffer, which is taken as a
    // WCHAR**.
    target = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, chars * sizeof(WCHAR)));
    if (target == nullptr) {
      // An allocation failure, including one forced by the test hook, leaves lpBuffer untouched.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<WCHAR**>(lpBuffer) = target;
  } else {
    // The caller's buffer must hold the text and its NUL. 19 characters need an nSize of at least
    // 20; an nSize of 19 fails with nothing written.
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Here nSize is the capacity of lpBuffer in characters.
    target = lpBuffer;
  }
  // The NUL is copied along with the text.
  std::memcpy(target, text, (length + 1) * sizeof(WCHAR));
  // The answer counts characters without the NUL (19 for the example) in both modes. An allocated
  // buffer is freed by the caller with LocalFree.
  return length;
}
