// Read-only file mappings.
#include <cstring>

#include "files_fixture.h"

namespace files_test {
namespace {

using Mapping = FilesTest;

// Checks read-only file mappings. A view stays readable after both the file handle and the mapping
// handle are closed, and the file can then be opened with no sharing. A table of
// CreateFileMappingW calls that must fail gives the error for each one. Views are refused for
// write access, for an unaligned offset, and for a length past the mapping's size.
TEST_F(Mapping, ViewOutlivesBothHandles) {
  ASSERT_TRUE(PutFile(u"C:\\m.bin", "0123456789"));
  HANDLE file = Open(u"C:\\m.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_TRUE(CloseHandle(map));
  EXPECT_EQ(std::string(view, 10), "0123456789");
  // The file is free again once the handles are closed.
  HANDLE w = Open(u"C:\\m.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address is no longer mapped, so a second unmap fails with ERROR_INVALID_ADDRESS.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
}

TEST_F(Mapping, Refusals) {
  ASSERT_TRUE(PutFile(u"C:\\empty.bin", ""));
  ASSERT_TRUE(PutFile(u"C:\\m.bin", "0123456789"));
  HANDLE empty = Open(u"C:\\empty.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // FILE_SHARE_WRITE lets the write-only handle below open the same file alongside this one.
  HANDLE file = Open(u"C:\\m.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  HANDLE writeOnly = Open(u"C:\\m.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect, sizeLow;
    DWORD error;
  } cases[] = {
      {"empty file", empty, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"write-only handle", writeOnly, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"larger than the file", file, PAGE_READONLY, 11, ERROR_NOT_ENOUGH_MEMORY},
      {"writable mapping", file, PAGE_READWRITE, 0, ERROR_NOT_SUPPORTED},
      {"bad protection", file, 0x7777, 0, ERROR_INVALID_PARAMETER},
      {"not a handle", reinterpret_cast<HANDLE>(0x4444), PAGE_READONLY, 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.sizeLow, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A 4-byte mapping of the 10-byte file.
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 4, nullptr);
  ASSERT_NE(map, nullptr);
  // A read-only mapping cannot give a writable view.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // An offset of 1 is not on the allocation boundary.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 5), nullptr);  // beyond the mapping's 4 bytes
  const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 4));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, "0123", 4), 0);
  UnmapViewOfFile(view);
  for (HANDLE h : {map, empty, file, writeOnly}) CloseHandle(h);
}

}  // namespace
}  // namespace files_test
