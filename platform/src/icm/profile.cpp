// OpenColorProfileW and CloseColorProfile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "icm/icm_internal.h"
#include "zwin/kernel.h"

namespace zwin_icm {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagEntrySize = 12;

DWORD BigEndian32(const BYTE* p) {
  return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | DWORD{p[3]};
}

// The profile's own size when the bytes hold a whole ICC profile: the header
// with its signature, a tag table inside the declared size and every tag
// inside it too. 0 otherwise. LittleCMS itself quietly drops tags that run
// past the end, so a cut-off profile would open without this.
size_t WholeProfileSize(const BYTE* bytes, size_t available) {
  if (!bytes || available < kHeaderSize + 4) return 0;
  uint64_t declared = BigEndian32(bytes);
  if (declared < kHeaderSize + 4 || declared > available) return 0;
  if (std::memcmp(bytes + 36, "acsp", 4) != 0) return 0;
  uint64_t tags = BigEndian32(bytes + kHeaderSize);
  uint64_t tableEnd = kHeaderSize + 4 + tags * kTagEntrySize;
  if (tableEnd > declared) return 0;
  for (uint64_t i = 0; i < tags; ++i) {
    const BYTE* entry = bytes + kHeaderSize + 4 + i * kTagEntrySize;
    uint64_t offset = BigEndian32(entry + 4);
    uint64_t size = BigEndian32(entry + 8);
    if (offset < kHeaderSize || offset + size > declared) return 0;
  }
  return static_cast<size_t>(declared);
}

// LittleCMS's reading of checked bytes, or null (ERROR_INVALID_PROFILE).
cmsHPROFILE ParseProfile(const BYTE* bytes, size_t available) {
  size_t size = WholeProfileSize(bytes, available);
  cmsHPROFILE cms =
      size && Context() ? cmsOpenProfileFromMemTHR(Context(), bytes, static_cast<cmsUInt32Number>(size)) : nullptr;
  if (!cms) SetLastError(ERROR_INVALID_PROFILE);
  return cms;
}

// A file name without a folder names a file in the colour folder.
std::u16string ProfilePath(const std::u16string& name) {
  if (name.find_first_of(u"\\/:") != std::u16string::npos) return name;
  WCHAR system[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(system, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return name;
  return std::u16string(system, n) + u"\\spool\\drivers\\color\\" + name;
}

bool ReadAll(HANDLE file, std::vector<BYTE>* bytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return false;
  // A profile states its size in 32 bits.
  if (size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PROFILE);
    return false;
  }
  bytes->resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes->size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(file, bytes->data() + done, chunk, &got, nullptr)) return false;
    if (got == 0) break;  // shrank behind our back: parse what is there
    done += got;
  }
  bytes->resize(done);
  return true;
}

// The name of a PROFILE_FILENAME record: NUL-terminated, within cbDataSize
// bytes when that is given.
bool FileNameOf(const PROFILE* profile, std::u16string* name) {
  const WCHAR* text = static_cast<const WCHAR*>(profile->pProfileData);
  size_t limit = profile->cbDataSize ? profile->cbDataSize / sizeof(WCHAR) : SIZE_MAX;
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  if (n == 0 || n == limit) return false;
  name->assign(text, n);
  return true;
}

HPROFILE OpenFileProfile(const PROFILE* profile, DWORD access, DWORD share, DWORD creation) {
  std::u16string name;
  if (!FileNameOf(profile, &name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string path = ProfilePath(name);
  DWORD fileAccess = access == PROFILE_READWRITE ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE file = CreateFileW(path.c_str(), fileAccess, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;

  auto record = std::make_shared<ColorProfile>();
  record->file = file;  // closed with the record from here on
  if (creation == CREATE_NEW || creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING ||
      (creation == OPEN_ALWAYS && !existed)) {
    record->blank = true;
    record->cms = Context() ? cmsCreateProfilePlaceholder(Context()) : nullptr;
    if (!record->cms) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  } else {
    std::vector<BYTE> bytes;
    if (!ReadAll(file, &bytes)) return nullptr;
    record->cms = ParseProfile(bytes.data(), bytes.size());
    if (!record->cms) return nullptr;
  }
  return AddProfile(std::move(record));
}

HPROFILE OpenMemoryProfile(const PROFILE* profile) {
  auto record = std::make_shared<ColorProfile>();
  record->cms = ParseProfile(static_cast<const BYTE*>(profile->pProfileData), profile->cbDataSize);
  if (!record->cms) return nullptr;
  return AddProfile(std::move(record));
}

}  // namespace

cmsHPROFILE LoadProfileFile(const std::u16string& name) {
  std::u16string path = ProfilePath(name);
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<BYTE> bytes;
  bool read = ReadAll(file, &bytes);
  DWORD error = GetLastError();
  CloseHandle(file);
  if (!read) {
    SetLastError(error);
    return nullptr;
  }
  return ParseProfile(bytes.data(), bytes.size());
}

}  // namespace zwin_icm

ZWINAPI HPROFILE OpenColorProfileW(PPROFILE pProfile, DWORD dwDesiredAccess, DWORD dwShareMode, DWORD dwCreationMode) {
  if (!pProfile || !pProfile->pProfileData ||
      (dwDesiredAccess != PROFILE_READ && dwDesiredAccess != PROFILE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (pProfile->dwType) {
    case PROFILE_FILENAME:
      return zwin_icm::OpenFileProfile(pProfile, dwDesiredAccess, dwShareMode, dwCreationMode);
    case PROFILE_MEMBUFFER:
      // The share and creation modes concern files only.
      return zwin_icm::OpenMemoryProfile(pProfile);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

ZWINAPI BOOL CloseColorProfile(HPROFILE hProfile) { return zwin_icm::RemoveProfile(hProfile) ? TRUE : FALSE; }
