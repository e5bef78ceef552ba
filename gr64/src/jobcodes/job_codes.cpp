// The job-code client of the graphics library. It binds "QLTJC64.DLL" on
// its own (the settings library's client keeps its state in the context,
// this one lives for one call), and every way out closes the session,
// disposes both interfaces and frees the library. Buffers that held
// passwords or keys are wiped before they are freed or left.
#include "jobcodes/job_codes.h"

#include <cstring>

#include "jobsettings/job_settings.h"
#include "settings/build_switches.h"
#include "settings/driver_values.h"
#include "services/memory.h"
#include "settings/names.h"
#include "services/text_convert.h"
#include "settings/item_access.h"
#include "settings/private_fields.h"
#include "zwin/codepage.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"
#include "zwin/sysinfo.h"
#include "zwin/text.h"

// Looked up by id in RequestOf. Each row gives the request code, buffer size and item that
// WriteValue uses for one value.
const GrJcRequestRow g_grJcRequests[kGrJcRequestCount] = {
    {1, 111, 18, 203},
    {2, 112, 34, 204},
    {3, 113, 18, 207},
    {4, 114, 18, 202},
    {5, 115, 34, 206},
    {6, 116, 130, 231},
    {7, 117, 18, 232},
    {8, 118, 18, 208},
    {9, 123, 258, 1112},
    {10, 125, 386, 1113},
    {11, 124, 66, 1114},
};

namespace {

constexpr WCHAR kLibraryName[] = u"QLTJC64.DLL";
// The zero entry ends the list for the loop in GrQueryJobCodes.
constexpr WORD kVersionList[] = {kJcInterfaceVersion, 0};
constexpr DWORD kRawRequestCode = 1;
// Value ids handled specially: 7 is stored as a number, 10 is decoded, and 9 and 11 are key values
// skipped without authentication.
constexpr DWORD kTelLineId = 7;
constexpr DWORD kPasswordId = 10;
constexpr DWORD kKeyUserId = 9;
constexpr DWORD kKeyNetworkId = 11;
constexpr DWORD kKeyBufferBytes = 258;
constexpr DWORD kPasswordRawBytes = 512;
constexpr DWORD kTextMax = 193;  // the largest job-field item
constexpr DWORD kUserChars = 256;
constexpr DWORD kClientNameChars = 261;
constexpr DWORD kLocalBufferBytes = 386;  // the largest request buffer
constexpr int kFeatureAuthentication = 0;

const GrJcRequestRow* RequestOf(DWORD id) {
  // The first row with the id wins. An id missing from the table gives null.
  for (const GrJcRequestRow& row : g_grJcRequests)
    if (row.id == id) return &row;
  return nullptr;
}

// The text ends with its zero inside bytes and never in the first half of a
// double-byte character.
void CutAnsi(char* text, DWORD bytes) {
  if (bytes == 0) return;
  UINT codePage = GetACP();
  // The last byte is kept for the terminating zero.
  DWORD end = bytes - 1;
  DWORD i = 0;
  while (i < end && text[i]) {
    DWORD step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[i])) ? 2 : 1;
    // A lead byte whose trail byte would land on the reserved last byte is cut off together with
    // it. For example, with bytes 4 and a lead byte at index 2, the text ends at index 2.
    if (i + step > end) break;
    i += step;
  }
  // Zeroes everything from the cut to the end of the buffer, not just one byte.
  std::memset(text + i, 0, bytes - i);
}

LONG ParseDecimal(const char* text) {
  LONG value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p)
    if (value < 100000000) value = value * 10 + (*p - '0');
  return value;
}

// The printing user: the job's unless it is empty or "UNKNOWN", else the
// thread's. 1 when there is one.
int FindUser(HANDLE printer, DWORD jobId, WCHAR* user) {
  user[0] = 0;
  DWORD needed = 0;
  // The first call only asks for the buffer size.
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    auto* job = static_cast<BYTE*>(MemAlloc(needed));
    if (job && GetJobW(printer, jobId, 1, job, needed, &needed)) {
      const WCHAR* name = reinterpret_cast<JOB_INFO_1W*>(job)->pUserName;
      // The count includes the terminator, so at most kUserChars characters are copied.
      if (name && name[0] && zwin_wcscmp(name, u"UNKNOWN") != 0) lstrcpynW(user, name, kUserChars + 1);
    }
    MemFree(job);
  }
  if (!user[0]) {
    // chars counts the terminator as well.
    DWORD chars = kUserChars + 1;
    if (!GetUserNameW(user, &chars)) user[0] = 0;
  }
  return user[0] != 0;
}

// Everything bound for one query, released on every way out.
struct Binding {
  HMODULE module;
  JcDisposeInterfaceFn dispose;
  const JcOps* ops;
  const JcTransformOps* transform;
  HANDLE session;
};

void Release(Binding* b) {
  // The session is closed and both interfaces are disposed before FreeLibrary, because these
  // functions live in the loaded module.
  if (b->session && b->ops && b->ops->close) b->ops->close(b->session);
  b->session = nullptr;
  if (b->dispose) {
    if (b->ops) b->dispose(b->ops);
    // The transform interface is disposed through the same function as the main one.
    if (b->transform) b->dispose(reinterpret_cast<const JcOps*>(b->transform));
  }
  b->ops = nullptr;
  b->transform = nullptr;
  if (b->module) FreeLibrary(b->module);
  b->module = nullptr;
}

// One value into its item.
void WriteValue(SettingsContext* settings, HANDLE printer, const Binding& b, const GrJcRequestRow& row) {
  char text[kTextMax];
  // When the fetch fails, the item keeps its old value.
  if (!GrJcFetchText(b.ops, b.session, row.id, row.requestCode, row.bufferBytes, text, sizeof(text))) return;
  if (row.id == kTelLineId) {
    ItemSet(settings, row.item, static_cast<DWORD>(ParseDecimal(text)));
    return;
  }
  ItemRecord* record = ItemFind(settings, row.item);
  // Only items whose storage fits the local buffer are written.
  if (record && StorageSize(record->storage) <= kTextMax) {
    if (row.id == kPasswordId) {
      // The fetched text is dropped: the item takes the decoded one.
      GrWipe(text, sizeof(text));
      GrJcDecodePassword(printer, text, sizeof(text), b.transform, b.ops, b.session);
    }
    // Cutting to the item's storage size puts the terminating zero inside it and never splits a
    // double-byte character.
    CutAnsi(text, StorageSize(record->storage));
    ItemValueWrite(settings, record, reinterpret_cast<ULONG_PTR>(text));
  }
  GrWipe(text, sizeof(text));
}

}  // namespace

int GrRunJobCodeProvider(SettingsContext* settings, HANDLE printer, DWORD jobId) {
  // Returns 1 whether or not the feature is on or the query succeeds.
  if (IsBuildFeatureOn()) GrQueryJobCodes(settings, printer, jobId, kJcMaskJobFields);
  return 1;
}

int GrQueryJobCodes(SettingsContext* settings, HANDLE printer, DWORD jobId, DWORD mask) {
  // The printer info is needed for the client printer name. Every way out below frees it.
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfoBlock(printer, 2));
  if (!info) return 0;
  Binding b = {};
  WCHAR path[MAX_PATH + 16] = {};
  if (DriverDirGetByHandle(printer, path) && path[0]) {
    size_t n = zwin_wcslen(path);
    // path[0] is non-zero, so n is at least 1 and path[n - 1] exists.
    if (path[n - 1] != u'\\') path[n++] = u'\\';
    // The name's length here includes its terminating zero.
    if (n + sizeof(kLibraryName) / sizeof(WCHAR) <= MAX_PATH) {
      std::memcpy(path + n, kLibraryName, sizeof(kLibraryName));
      b.module = LoadLibraryW(path);
    }
  }
  auto getInterface = reinterpret_cast<JcGetInterfaceFn>(
      reinterpret_cast<void*>(b.module ? GetProcAddress(b.module, "JCGetInterface") : nullptr));
  b.dispose = reinterpret_cast<JcDisposeInterfaceFn>(
      reinterpret_cast<void*>(b.module ? GetProcAddress(b.module, "JCDisposeInterface") : nullptr));
  // Both exports are required. dispose is cleared so that Release does not call a function that
  // was never obtained.
  if (!getInterface || !b.dispose) {
    b.dispose = nullptr;
    Release(&b);
    MemFree(info);
    return 0;
  }
  WORD version = 0;
  // Stops at the first version that yields an interface or at the zero entry.
  for (const WORD* v = kVersionList; *v && !b.ops; ++v) {
    const JcOps* ops = nullptr;
    if (getInterface(*v, &ops) == 0 && ops) {
      b.ops = ops;
      version = *v;
    }
  }
  // The transform interface is only asked for when the version found is at least
  // kJcInterfaceVersion.
  if (b.ops && version >= kJcInterfaceVersion) {
    const JcOps* transform = nullptr;
    if (getInterface(kJcTransformVersion, &transform) == 0 && transform)
      b.transform = reinterpret_cast<const JcTransformOps*>(transform);
  }
  WCHAR user[kUserChars + 1];
  WCHAR name[kClientNameChars + 1] = {};
  int asked = 0;
  // Without both interfaces or a user nothing is asked.
  if (b.ops && b.transform && b.ops->open && b.ops->queryValue && FindUser(printer, jobId, user)) {
    // The session is opened with the client form of the printer name.
    PrinterNameGetClientForm(printer, name, kClientNameChars, info);
    if (name[0] && b.ops->open(name, &b.session) == 0) {
      bool authentication = IsCapabilityOn(settings, kFeatureAuthentication) != 0;
      for (const JcValueRow& value : g_jcValueRows) {
        // Only values whose bit is in mask and whose id has a request row are fetched.
        if (!(mask & value.bit)) continue;
        const GrJcRequestRow* row = RequestOf(value.id);
        if (!row) continue;
        if (!authentication && (row->id == kKeyUserId || row->id == kPasswordId || row->id == kKeyNetworkId))
          continue;
        WriteValue(settings, printer, b, *row);
      }
      // A session that opens counts as asked, even when no value was written.
      asked = 1;
    } else {
      // A failed open leaves no session for Release to close.
      b.session = nullptr;
    }
  }
  Release(&b);
  MemFree(info);
  return asked;
}

int GrJcFetchText(const JcOps* ops, HANDLE session, DWORD id, DWORD requestCode, DWORD bufferBytes, char* text,
                  DWORD textBytes) {
  // The text is cleared first, so every failure leaves it empty.
  std::memset(text, 0, textBytes);
  if (!ops || !ops->queryValue || bufferBytes < 2 * sizeof(WCHAR) || bufferBytes > kLocalBufferBytes) return 0;
  DWORD size = 0;
  DWORD probe = ops->queryValue(session, id, requestCode, nullptr, 0, &size);
  // A "too small" reply to the size probe is accepted. Any other error, or a size of 0, ends the
  // fetch.
  if ((probe != 0 && probe != kJcResultTooSmall) || size == 0) return 0;
  WCHAR local[kLocalBufferBytes / sizeof(WCHAR)] = {};
  WCHAR* wide = local;
  WCHAR* large = nullptr;
  // A value larger than the row's buffer is read whole into a heap block and cut to bufferBytes.
  // For example, buffer 18 and size 40 keep 9 WCHARs, the last of which becomes a zero.
  if (size > bufferBytes) {
    // One character more, so a text without its zero still ends.
    large = static_cast<WCHAR*>(MemAlloc(static_cast<SIZE_T>(size) + sizeof(WCHAR)));
    if (!large) return 0;
    wide = large;
  }
  DWORD read = size;
  DWORD result = ops->queryValue(session, id, requestCode, wide, size, &read);
  if (large) {
    std::memcpy(local, large, bufferBytes);
    GrWipe(large, static_cast<SIZE_T>(size) + sizeof(WCHAR));
    MemFree(large);
  }
  if (result != 0) {
    GrWipe(local, sizeof(local));
    return 0;
  }
  // The last WCHAR inside bufferBytes is always zero, whatever was read.
  local[bufferBytes / sizeof(WCHAR) - 1] = 0;
  WideToAnsi(text, local, static_cast<int>(textBytes));
  GrWipe(local, sizeof(local));
  return 1;
}

LONG GrJcGetRaw(const JcOps* ops, DWORD id, DWORD bufferBytes, WCHAR* wide, HANDLE session) {
  std::memset(wide, 0, bufferBytes);
  // Returns -1 for its own failures and otherwise the library's result.
  if (!ops || !ops->getAttributes || !ops->queryValue || bufferBytes < sizeof(WCHAR)) return -1;
  DWORD flags = 0;
  DWORD result = ops->getAttributes(session, id, &flags);
  if (result != 0) return static_cast<LONG>(result);
  // A value not marked available is not read.
  if (!(flags & kJcAttributeAvailable)) return -1;
  DWORD size = 0;
  result = ops->queryValue(session, id, kRawRequestCode, nullptr, 0, &size);
  if ((result != 0 && result != kJcResultTooSmall) || size == 0) return -1;
  DWORD read = size;
  // A value that fits is read directly. A larger one is read into a heap block and cut to
  // bufferBytes.
  if (size <= bufferBytes) {
    result = ops->queryValue(session, id, kRawRequestCode, wide, bufferBytes, &read);
  } else {
    auto* large = static_cast<BYTE*>(MemAlloc(static_cast<SIZE_T>(size) + sizeof(WCHAR)));
    if (!large) return -1;
    result = ops->queryValue(session, id, kRawRequestCode, large, size, &read);
    std::memcpy(wide, large, bufferBytes);
    GrWipe(large, static_cast<SIZE_T>(size) + sizeof(WCHAR));
    MemFree(large);
  }
  // The last WCHAR inside bufferBytes is forced to zero.
  wide[bufferBytes / sizeof(WCHAR) - 1] = 0;
  return static_cast<LONG>(result);
}

int GrSecureModeOn(HANDLE printer) {
  DWORD value = 0;
  if (!PrinterDataGetSized(printer, &value, sizeof(value), u"AuthenticationSecureMode", nullptr)) return 0;
  // A missing value counts as off. Only bit 0 is looked at.
  return (value & 1) != 0 ? 1 : 0;
}

namespace {

// One transform with its size query; the output (length + 1 bytes, ended)
// in a new block, or null with the result in *result.
BYTE* RunTransform(const JcTransformOps* t, HANDLE handle, const void* input, DWORD length, DWORD* outLength,
                   LONG* result) {
  DWORD needed = 0;
  // The first call only reports the output size.
  DWORD r = t->transform(handle, input, length, nullptr, 0, &needed);
  if (r != 0) {
    *result = static_cast<LONG>(r);
    return nullptr;
  }
  SIZE_T bytes = static_cast<SIZE_T>(needed) + 1;
  auto* output = static_cast<BYTE*>(MemAlloc(bytes));
  if (!output) {
    *result = -1;
    return nullptr;
  }
  DWORD produced = 0;
  // produced may not exceed needed, so the zero always fits in the extra byte.
  r = t->transform(handle, input, length, output, needed + 1, &produced);
  if (r != 0 || produced > needed) {
    GrWipe(output, bytes);
    MemFree(output);
    *result = r != 0 ? static_cast<LONG>(r) : -1;
    return nullptr;
  }
  output[produced] = 0;
  *outLength = produced;
  *result = 0;
  return output;
}

}  // namespace

LONG GrJcDecodePassword(HANDLE printer, char* text, DWORD textBytes, const JcTransformOps* transform,
                        const JcOps* ops, HANDLE session) {
  // Every early return leaves the text empty.
  std::memset(text, 0, textBytes);
  if (!transform || !transform->open || !transform->close || !transform->transform) return -1;
  DWORD mode = GrSecureModeOn(printer) ? kJcTransformModeSecure : kJcTransformModePlain;
  HANDLE handle = nullptr;
  DWORD opened = transform->open(mode, &handle);
  if (opened != 0) return static_cast<LONG>(opened);

  LONG result = 0;
  if (mode == kJcTransformModeSecure) {
    WCHAR user[kKeyBufferBytes / sizeof(WCHAR)];
    WCHAR key[kKeyBufferBytes / sizeof(WCHAR)];
    // Results are not checked here. GrJcGetRaw zeroes its buffer first, so a failed read passes an
    // empty key.
    GrJcGetRaw(ops, kKeyUserId, kKeyBufferBytes, user, session);
    GrJcGetRaw(ops, kKeyNetworkId, kKeyBufferBytes, key, session);
    const WCHAR* keys[2] = {user, key};
    // The keys are passed as two pointers, 16 bytes in all.
    static_assert(sizeof(keys) == 16);
    result = transform->setKeys ? static_cast<LONG>(transform->setKeys(handle, kJcTransformKeysCode, keys, sizeof(keys)))
                                : -1;
    // The keys are wiped whether or not setKeys succeeded.
    GrWipe(user, sizeof(user));
    GrWipe(key, sizeof(key));
    if (result != 0) {
      transform->close(handle);
      return result;
    }
  }

  WCHAR raw[kPasswordRawBytes / sizeof(WCHAR)];
  result = GrJcGetRaw(ops, kPasswordId, kPasswordRawBytes, raw, session);
  if (result != 0) {
    GrWipe(raw, sizeof(raw));
    transform->close(handle);
    return result;
  }
  // The buffer is sized for the largest number of bytes per converted unit, plus the terminating
  // zero.
  char ansi[kPasswordRawBytes / sizeof(WCHAR) * kAnsiUnitBytes + 1];
  WideToAnsi(ansi, raw, static_cast<int>(sizeof(ansi)));
  GrWipe(raw, sizeof(raw));
  DWORD length = 0;
  // The first pass runs in the chosen mode on the ANSI text without its terminating zero.
  BYTE* first = RunTransform(transform, handle, ansi, static_cast<DWORD>(strlen(ansi)), &length, &result);
  GrWipe(ansi, sizeof(ansi));
  transform->close(handle);
  if (!first) return result;

  // An empty first result skips the second pass. The function then returns 0 with an empty text.
  if (length > 0) {
    handle = nullptr;
    // The second pass runs in final mode on the output of the first.
    result = static_cast<LONG>(transform->open(kJcTransformModeFinal, &handle));
    if (result == 0) {
      DWORD decodedLength = 0;
      BYTE* decoded = RunTransform(transform, handle, first, length, &decodedLength, &result);
      transform->close(handle);
      if (decoded) {
        // At most textBytes bytes are copied. When the result fills the buffer, CutAnsi places the
        // zero in the last byte. For example, with 200 bytes into 193, the text ends by index 192.
        DWORD n = decodedLength < textBytes ? decodedLength : textBytes;
        std::memcpy(text, decoded, n);
        if (n < textBytes) text[n] = 0;
        CutAnsi(text, textBytes);
        GrWipe(decoded, static_cast<SIZE_T>(decodedLength) + 1);
        MemFree(decoded);
      }
    }
  }
  GrWipe(first, static_cast<SIZE_T>(length) + 1);
  MemFree(first);
  // Any failure in the second stage clears the text again.
  if (result != 0) std::memset(text, 0, textBytes);
  return result;
}
