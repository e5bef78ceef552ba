/*
 * Exercises the Reg* functions from zwin/registry.h against the machine root that
 * zwin_test::MachineTest provides, checking result codes, value types and exact bytes rather than
 * only success. Values are written as raw byte vectors built by Bytes and Text, and the fixture's
 * Read helper compares them back. Some tests change process-wide state that later steps depend on:
 * the machine profile (isAdmin, userName) through SetMachineProfile, write refusal through
 * zwin::test, and the ZWIN_MEMORY_STORES environment variable. That state persists until the test
 * itself changes it again. Order inside a test therefore matters; for example, the access test
 * relies on its loop ending with the administrator profile.
 */
#include "zwin/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "zwin/machine.h"
#include "zwin/profile.h"

namespace {

// Copies n raw bytes starting at p, so a DWORD or array becomes the buffer RegSetValueExW takes;
// Bytes(&seven, 4) yields the four in-memory bytes of 7.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

// Two bytes per UTF-16 unit, with an optional terminator unit: u"ab" with withNul gives 6 bytes,
// without it 4. s is taken by value so the push_back never touches the caller's string.
std::vector<BYTE> Text(std::u16string s, bool withNul) {
  if (withNul) s.push_back(u'\0');
  return Bytes(s.data(), s.size() * 2);
}

class RegistryTest : public zwin_test::MachineTest {
 protected:
  // Reads the whole current profile and changes only isAdmin, so userName and the other fields
  // survive; the setting lasts until changed again in the same test.
  void SetAdmin(bool admin) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.isAdmin = admin;
    zwin::SetMachineProfile(p);
  }

  // An HKLM key with one value, put there by the installer.
  void SeedMachineKey() {
    // Written through zwin::setup rather than RegSetValueExW, so the access cases start with an
    // existing HKLM key and value under either profile.
    DWORD seven = 7;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetRegistryValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUELT\\ZelmDrv", u"Count",
                                                           REG_DWORD, Bytes(&seven, 4)));
  }

  // The value's type and bytes, asked the two-call way.
  LONG Read(HKEY key, const char16_t* name, DWORD* type, std::vector<BYTE>* data) {
    // First call passes no buffer and only learns the size; any failure there, such as a missing
    // value, is returned unchanged.
    DWORD size = 0;
    LONG r = RegQueryValueExW(key, name, nullptr, type, nullptr, &size);
    if (r != ERROR_SUCCESS) return r;
    // Filling with 0xEE makes any byte the second call fails to write show up as a mismatch
    // against the expected bytes.
    data->assign(size, 0xEE);
    return RegQueryValueExW(key, name, nullptr, type, data->data(), &size);
  }
};

TEST_F(RegistryTest, TypedValuesComeBackByteForByte) {
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  DWORD number = 0x12345678;
  // Zeros and 0xFF inside the blob show that binary data is not cut at a zero byte.
  const BYTE blob[] = {0, 1, 0, 0xFF, 0};
  const Case cases[] = {
      {u"TextNoNul", REG_SZ, Text(u"zelmspl.DLL", false)},  // kept without a terminator
      {u"TextNul", REG_SZ, Text(u"C:\\Windows", true)},
      {u"Expand", REG_EXPAND_SZ, Text(u"%SystemRoot%\\x", true)},
      {u"Number", REG_DWORD, Bytes(&number, 4)},
      {u"Blob", REG_BINARY, Bytes(blob, sizeof blob)},
      {u"Empty", REG_BINARY, {}},
      {u"List", REG_MULTI_SZ, Text(std::u16string(u"a\0bc\0", 5), true)},
      {u"", REG_SZ, Text(u"default value", true)},
  };
  // Writing through one handle and reading through a reopened KEY_READ handle shows the values are
  // stored in the key, not held on the handle.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\QUELT\\Values", &key));
  for (const Case& c : cases)
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QUELT\\Values", 0, KEY_READ, &key));
  for (const Case& c : cases) {
    // Narrows each UTF-16 unit to a char, which is enough for these ASCII names; the default
    // value's trace is empty.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(ERROR_SUCCESS, Read(key, c.name, &type, &data));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, data);
  }
  // A null value name is the default value.
  DWORD type = 0;
  std::vector<BYTE> data;
  // The null name must reach what was stored under u"".
  EXPECT_EQ(ERROR_SUCCESS, Read(key, nullptr, &type, &data));
  EXPECT_EQ(Text(u"default value", true), data);
  RegCloseKey(key);
}

// The value is 16 characters plus terminator, so need is 34 bytes: sizes 0 and 33 fail with
// ERROR_MORE_DATA, 34 and 44 succeed, and every call reports 34.
TEST_F(RegistryTest, ShortBufferGetsMoreDataAndTheSize) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\QUELT", &key));
  std::vector<BYTE> text = Text(u"LogFileDirectory", true);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"V", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())));
  struct Case {
    DWORD given;
    LONG result;
  };
  const DWORD need = static_cast<DWORD>(text.size());
  for (Case c : {Case{0, ERROR_MORE_DATA}, Case{need - 1, ERROR_MORE_DATA}, Case{need, ERROR_SUCCESS},
                 Case{need + 10, ERROR_SUCCESS}}) {
    // The buffer is need + 10 bytes, so even the largest given size fits and byte need stays 0xEE
    // unless the call overruns.
    std::vector<BYTE> buffer(need + 10, 0xEE);
    DWORD size = c.given, type = 0;
    EXPECT_EQ(c.result, RegQueryValueExW(key, u"V", nullptr, &type, buffer.data(), &size)) << c.given;
    EXPECT_EQ(need, size) << c.given;
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    if (c.result == ERROR_SUCCESS) {
      EXPECT_EQ(0, std::memcmp(buffer.data(), text.data(), need));
      EXPECT_EQ(0xEE, buffer[need]) << "nothing written past the value";
    }
  }
  // Data without a size is a bad call, not a crash.
  BYTE one = 0;
  // A data pointer with no size pointer must be refused with ERROR_INVALID_PARAMETER rather than
  // written.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(key, u"V", nullptr, nullptr, &one, nullptr));
  RegCloseKey(key);
}

// Absence is ERROR_FILE_NOT_FOUND for both open functions, for a value query and for deleting a
// value.
TEST_F(RegistryTest, MissingKeysAndValuesAreFileNotFound) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NoSuchMaker", &key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\None", 0, KEY_READ, &key));
  // HKLM\SOFTWARE is asserted to exist here without any seeding, so only the named value is
  // absent.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key));
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"Absent", nullptr, nullptr, nullptr, &size));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Q", &key));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key, u"Absent"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesCompareWithoutCase) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Quelt\\ZelmDrv", &key));
  std::vector<BYTE> a = Text(u"first", true), b = Text(u"second", true);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"_ZELMDirectory", 0, REG_SZ, a.data(), static_cast<DWORD>(a.size())));
  // Differs from the previous name only in case, so it must overwrite rather than add.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"_zelmdirectory", 0, REG_SZ, b.data(), static_cast<DWORD>(b.size())));
  RegCloseKey(key);

  HKEY again = nullptr;
  // Every component spelt differently from the create still reaches the same key.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\QUELT\\zelmdrv", 0, KEY_READ, &again));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, values) << "a second spelling replaces the value";
  DWORD type = 0;
  std::vector<BYTE> data;
  // A third spelling reads the second write's bytes.
  ASSERT_EQ(ERROR_SUCCESS, Read(again, u"_ZelmDIRECTORY", &type, &data));
  EXPECT_EQ(b, data);
  RegCloseKey(again);

  // RegCreateKeyW on another spelling opens the same key and keeps the stored spelling.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\quelt", 0, KEY_READ, &again));
  WCHAR name[64];
  DWORD chars = 64;
  // Enumeration returns the spelling from the create, and chars comes back as the name length
  // without the terminator.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(again, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"ZelmDrv"), std::u16string(name, chars));
  chars = 64;
  // Index 1 ends the enumeration, so there is exactly one subkey.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExW(again, 1, name, &chars, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(again);
}

// What a user who is not an administrator may do, and an administrator.
TEST_F(RegistryTest, AccessFollowsTheProfile) {
  // The table expects a plain user to get read-only HKLM handles from RegOpenKeyW and from
  // RegCreateKeyW on an existing key, and denial for creating or asking write rights there. An
  // administrator succeeds in every row, and HKCU allows everything for both.
  SeedMachineKey();
  enum Op { kOpenKey, kCreateExisting, kCreateMissing, kOpenEx, kOpenExA };
  struct Case {
    const char* what;
    HKEY root;
    Op op;
    REGSAM sam;
    LONG user;       // result for a plain user
    LONG admin;      // for an administrator
    bool userSets;   // a later RegSetValueExW on the opened key works for the user
    bool adminSets;  // ... for an administrator
  };
  const Case cases[] = {
      {"RegOpenKeyW HKLM", HKEY_LOCAL_MACHINE, kOpenKey, 0, ERROR_SUCCESS, ERROR_SUCCESS, false, true},
      {"RegCreateKeyW existing HKLM", HKEY_LOCAL_MACHINE, kCreateExisting, 0, ERROR_SUCCESS, ERROR_SUCCESS, false,
       true},
      {"RegCreateKeyW missing HKLM", HKEY_LOCAL_MACHINE, kCreateMissing, 0, ERROR_ACCESS_DENIED, ERROR_SUCCESS, false,
       true},
      {"KEY_ALL_ACCESS HKLM", HKEY_LOCAL_MACHINE, kOpenEx, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS, false,
       true},
      {"KEY_WRITE HKLM", HKEY_LOCAL_MACHINE, kOpenEx, KEY_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, false, true},
      {"KEY_SET_VALUE HKLM", HKEY_LOCAL_MACHINE, kOpenEx, KEY_SET_VALUE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, false,
       true},
      {"GENERIC_WRITE HKLM", HKEY_LOCAL_MACHINE, kOpenEx, GENERIC_WRITE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, false,
       true},
      {"KEY_READ HKLM", HKEY_LOCAL_MACHINE, kOpenEx, KEY_READ, ERROR_SUCCESS, ERROR_SUCCESS, false, false},
      {"KEY_ALL_ACCESS HKLM, ANSI", HKEY_LOCAL_MACHINE, kOpenExA, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS,
       false, true},
      {"KEY_READ HKLM, ANSI", HKEY_LOCAL_MACHINE, kOpenExA, KEY_READ, ERROR_SUCCESS, ERROR_SUCCESS, false, false},
      {"KEY_ALL_ACCESS HKCU", HKEY_CURRENT_USER, kOpenEx, KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, true, true},
      {"RegCreateKeyW missing HKCU", HKEY_CURRENT_USER, kCreateMissing, 0, ERROR_SUCCESS, ERROR_SUCCESS, true, true},
  };
  // The same path is created in HKCU so the HKCU rows open an existing key.
  ASSERT_EQ(ERROR_SUCCESS,
            zwin::setup::SetRegistryValue(HKEY_CURRENT_USER, u"SOFTWARE\\QUELT\\ZelmDrv", u"Count", REG_BINARY, {}));
  for (bool admin : {false, true}) {
    SetAdmin(admin);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (admin ? " (admin)" : " (user)"));
      HKEY key = nullptr;
      LONG r = ERROR_SUCCESS;
      // A separate name per pass makes the administrator's kCreateMissing really create a key
      // instead of opening the one the user pass made in HKCU.
      std::u16string missing = admin ? u"SOFTWARE\\QUELT\\NewA" : u"SOFTWARE\\QUELT\\NewU";
      switch (c.op) {
        case kOpenKey:
          r = RegOpenKeyW(c.root, u"SOFTWARE\\QUELT\\ZelmDrv", &key);
          break;
        case kCreateExisting:
          r = RegCreateKeyW(c.root, u"SOFTWARE\\QUELT\\ZelmDrv", &key);
          break;
        case kCreateMissing:
          r = RegCreateKeyW(c.root, missing.c_str(), &key);
          break;
        case kOpenEx:
          r = RegOpenKeyExW(c.root, u"SOFTWARE\\QUELT\\ZelmDrv", 0, c.sam, &key);
          break;
        case kOpenExA:
          r = RegOpenKeyExA(c.root, "SOFTWARE\\QUELT\\ZelmDrv", 0, c.sam, &key);
          break;
      }
      // ASSERT stops the whole test at the first row whose open or create result differs from the
      // table.
      ASSERT_EQ(admin ? c.admin : c.user, r);
      if (r != ERROR_SUCCESS) {
        // A refused create must leave nothing behind, so probing the name must still fail.
        if (c.op == kCreateMissing) {
          HKEY probe = nullptr;
          EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyW(c.root, missing.c_str(), &probe)) << "nothing was created";
        }
        continue;
      }
      DWORD one = 1;
      // Setting a value tests the rights the handle was opened with, not only whether the open
      // succeeded.
      LONG set = RegSetValueExW(key, u"Written", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
      EXPECT_EQ((admin ? c.adminSets : c.userSets) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, set);
      // Non-Ex operations have no sam, so they are treated as readable; Ex rows read only when sam
      // includes KEY_QUERY_VALUE, which KEY_WRITE and KEY_SET_VALUE lack.
      bool reads = (c.op != kOpenEx && c.op != kOpenExA) || (c.sam & KEY_QUERY_VALUE);
      // Only HKLM rows that opened the seeded key query Count.
      if (c.op != kCreateMissing && c.root == HKEY_LOCAL_MACHINE && reads) {
        DWORD size = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Count", nullptr, nullptr, nullptr, &size)) << "reads work";
      }
      EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    }
  }
  // A subkey is made through a handle that may make subkeys, whoever asks.
  ASSERT_TRUE(zwin::GetMachineProfile().isAdmin);
  // Even as administrator, a new subkey needs KEY_CREATE_SUB_KEY on the parent handle, while
  // opening an existing subkey works with either set of rights.
  for (REGSAM sam : {static_cast<REGSAM>(KEY_READ), static_cast<REGSAM>(KEY_READ | KEY_CREATE_SUB_KEY)}) {
    SCOPED_TRACE(sam);
    HKEY parent = nullptr, child = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUELT", 0, sam, &parent));
    const bool mayCreate = (sam & KEY_CREATE_SUB_KEY) != 0;
    EXPECT_EQ(mayCreate ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, RegCreateKeyW(parent, u"ViaHandle", &child));
    if (child) RegCloseKey(child);
    child = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyW(parent, u"ZelmDrv", &child)) << "an existing key still opens";
    if (child) RegCloseKey(child);
    RegCloseKey(parent);
  }
}

TEST_F(RegistryTest, AnsiFunctionsSpeakTheAnsiCodePage) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\QUELT\\ZelmPlugins\\UIControl\\b.plug", &key));
  // Name is stored as four UTF-16 units with no terminator; InstallPath keeps its terminator.
  std::vector<BYTE> name = Text(u"Caf\u00e9", false), path = Text(u"C:\\p.dll", true);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Name", 0, REG_SZ, name.data(), static_cast<DWORD>(name.size())));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key, u"InstallPath", 0, REG_SZ, path.data(), static_cast<DWORD>(path.size())));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\QUELT\\ZelmPlugins\\UIControl\\A.plug", &key));
  RegCloseKey(key);

  HKEY kind = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\QUELT\\ZelmPlugins\\UIControl", 0, KEY_ALL_ACCESS, &kind));
  DWORD subkeys = 0, maxName = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(kind, nullptr, nullptr, nullptr, &subkeys, &maxName, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(2u, subkeys);
  // Both subkey names are six characters long, and the reported maximum excludes the terminator.
  EXPECT_EQ(6u, maxName);
  char id[16];
  // Six characters cannot hold a six-character name plus NUL, so enumeration must report
  // ERROR_MORE_DATA.
  DWORD chars = 6;  // one short of name + NUL
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(kind, 0, id, &chars, nullptr, nullptr, nullptr, nullptr));
  std::vector<std::string> ids;
  for (DWORD i = 0;; ++i) {
    // The call overwrites chars with the name length, so it is reset before each index.
    chars = sizeof id;
    LONG r = RegEnumKeyExA(kind, i, id, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(ERROR_SUCCESS, r);
    EXPECT_EQ(std::strlen(id), chars);
    ids.push_back(id);
  }
  // A.plug was created after b.plug but comes first, since ordering ignores case.
  EXPECT_EQ((std::vector<std::string>{"A.plug", "b.plug"}), ids) << "subkeys come in name order without case";

  HKEY plug = nullptr;
  // Opens relative to kind with an upper-case spelling.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(kind, "B.PLUG", 0, KEY_READ, &plug));
  char text[32];
  DWORD size = 0, type = 0;
  // The size query reports the ANSI length, one byte per character here, not the stored 8 UTF-16
  // bytes.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(plug, "name", nullptr, &type, nullptr, &size));
  EXPECT_EQ(4u, size) << "four ANSI bytes, no terminator added";
  size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(plug, "name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  EXPECT_EQ(std::string("Caf\xE9"), std::string(text, size));
  size = sizeof text;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(plug, "InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
  // The stored terminator is counted, so 8 characters plus NUL give 9 bytes.
  EXPECT_EQ(std::string("C:\\p.dll", 9), std::string(text, size)) << "a stored terminator stays";
  RegCloseKey(plug);
  RegCloseKey(kind);
}

TEST_F(RegistryTest, BadHandlesAndDeletedKeysFailCleanly) {
  DWORD size = 0;
  // A null handle is ERROR_INVALID_HANDLE for both query and close.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(nullptr, u"x", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Gone\\Child", &key));
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  // After a close the same handle value is invalid for close and query alike.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key)) << "closed twice";
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size));
  // A leading backslash is refused as ERROR_BAD_PATHNAME instead of being treated as a relative
  // path.
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyW(HKEY_CURRENT_USER, u"\\Software", &key));

  HKEY parent = nullptr, child = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Gone", &parent));
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(parent, u"Child", &child));
  // Deleting a key that still has a subkey is refused.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Gone")) << "a key with subkeys stays";
  // Deletion works through the parent handle with a differently cased name.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(parent, u"child"));
  // The still-open child handle reports ERROR_KEY_DELETED for reads and writes, and a second
  // delete finds nothing.
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(child, u"x", nullptr, nullptr, nullptr, &size));
  DWORD one = 1;
  EXPECT_EQ(ERROR_KEY_DELETED, RegSetValueExW(child, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(parent, u"Child"));
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, EachUserHasItsOwnCurrentUserHive) {
  ASSERT_EQ(ERROR_SUCCESS, zwin::setup::SetRegistryValue(HKEY_CURRENT_USER, u"Software\\Q", u"Who", REG_SZ,
                                                         Text(u"first user", true)));
  // HKEY_CURRENT_USER follows userName in the profile; the first value is written under the
  // fixture's user.
  zwin::MachineProfile p = zwin::GetMachineProfile();
  p.userName = u"Second";
  zwin::SetMachineProfile(p);
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Q", &key));
  // Matching ignores case, so this spelling reaches the first user's hive again.
  p.userName = u"USER";  // the first user, spelt another way
  zwin::SetMachineProfile(p);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Q", &key));
  RegCloseKey(key);
}

TEST_F(RegistryTest, RefusedWritesAndDamagedFilesLoseNothing) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Q", &key));
  DWORD one = 1;
  // While refusal is on, the write returns the given code; passing 0 turns refusal off again.
  zwin::test::RefuseRegistryWrites(ERROR_WRITE_FAULT);
  EXPECT_EQ(ERROR_WRITE_FAULT, RegSetValueExW(key, u"x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4));
  zwin::test::RefuseRegistryWrites(0);
  DWORD size = 0;
  // The refused write left no value behind.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, &size));
  RegCloseKey(key);

  // A damaged hive file answers ERROR_BADDB and is left as it is.
  std::string hive = Root() + "/registry/machine.hive";
  { std::ofstream(hive, std::ios::binary) << "not a hive"; }
  // The block around the write closes the stream, so the garbage bytes are on disk before the
  // registry opens the hive.
  EXPECT_EQ(ERROR_BADDB, RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE", &key));
  // As administrator the create cannot fail on access, so ERROR_BADDB is the only expected cause.
  SetAdmin(true);
  EXPECT_EQ(ERROR_BADDB, RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", &key));
  // The damaged file must be left byte for byte as written.
  std::ifstream in(hive, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("not a hive", content);
}

// Writers in several processes on one machine root: no write is lost.
TEST_F(RegistryTest, TwoProcessesShareOneRootWithoutLosingWrites) {
  // Each child writes 20 distinct names, "v" plus its letter plus the write's letter: child 1's
  // third write is "vBc" with value 102, giving 60 names in all.
  constexpr int kChildren = 3, kWrites = 20;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Shared", &key));
  RegCloseKey(key);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Each child opens its own handle after the fork and counts every failed call.
    if (pid == 0) {
      HKEY k = nullptr;
      int failures = RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Shared", &k) != ERROR_SUCCESS;
      for (int i = 0; i < kWrites; ++i) {
        std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + c)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + i));
        DWORD n = static_cast<DWORD>(c * 100 + i);
        failures += RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4) != ERROR_SUCCESS;
      }
      // _exit skips atexit handlers and static destructors, so the child leaves without running
      // the parent's test teardown; status 1 means at least one call failed.
      _exit(failures ? 1 : 0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Every child must be reaped and must have exited normally with status 0.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Shared", &key));
  DWORD values = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                            nullptr, nullptr, nullptr));
  // Sixty values means no process's write replaced another's file contents.
  EXPECT_EQ(static_cast<DWORD>(kChildren * kWrites), values);
  WCHAR name[16];
  DWORD chars = 16, type = 0, data = 0, size = 4;
  // size 4 fits one REG_DWORD, so enumerating index 0 also checks the stored type.
  ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(key, 0, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  RegCloseKey(key);
}

}  // namespace

namespace {

// Whole file as a string; a file that cannot be opened yields an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fuzz targets' switch: changes stay in this process's memory, the hive
// file keeps what it held, and reads see the change; a profile file read
// again after a rewrite gives the new value.
TEST_F(RegistryTest, MemoryStoresKeepChangesOutOfTheFiles) {
  HKEY key = nullptr;
  // Created before the switch is set, so the key is already in the files that are snapshotted.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Mem", &key));
  RegCloseKey(key);
  setenv("ZWIN_MEMORY_STORES", "1", 1);
  std::vector<std::string> files;
  // Every .hive file under the registry folder is snapshotted, whichever hive the write lands in.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root() + "/registry"))
    if (entry.path().extension() == ".hive") files.push_back(entry.path().string());
  std::vector<std::string> before;
  for (const auto& f : files) before.push_back(FileBytes(f));
  DWORD value = 5, size = 4, got = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\Mem", &key));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size));
  EXPECT_EQ(5u, got);
  RegCloseKey(key);
  // After a write that reads back, every hive file must still hold its snapshot bytes.
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(before[i], FileBytes(files[i])) << files[i];

  // Each rewrite of the profile file must be read back as its latest value, not a cached earlier
  // one.
  for (const char16_t* text : {u"1", u"2", u"3"}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", text, u"C:\\mem.ini"));
    WCHAR read[8] = {};
    GetPrivateProfileStringW(u"s", u"k", u"", read, 8, u"C:\\mem.ini");
    EXPECT_EQ(std::u16string(text), std::u16string(read));
  }
  // The switch is process-wide, so it is cleared here to keep later tests on file-backed stores.
  unsetenv("ZWIN_MEMORY_STORES");
}

// Stores put back: a value changed and one added since they were kept read
// as they were; the files stay untouched throughout.
TEST_F(RegistryTest, MemoryStoresPutBackWhatWasKept) {
  // The key is created before the switch, and the same handle is used throughout the memory-store
  // steps.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\Kept", &key));
  setenv("ZWIN_MEMORY_STORES", "1", 1);
  DWORD value = 1;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  // The snapshot holds v = 1; the changes to v and the new value after it must vanish on put-back.
  zwin::test::KeepMemoryStores();
  value = 2;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"added", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  zwin::test::RestoreMemoryStores();
  DWORD got = 0, size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size));
  EXPECT_EQ(1u, got);
  size = 4;
  // added was written only after the snapshot, so it is gone after put-back.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"added", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size));
  // Writes after a put-back land on the kept tree, and a second put-back drops them again.
  value = 3;
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size));
  EXPECT_EQ(3u, got);
  // The snapshot is not consumed by a put-back, so a second one brings v back to 1 again.
  zwin::test::RestoreMemoryStores();
  size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size));
  EXPECT_EQ(1u, got);
  RegCloseKey(key);
  unsetenv("ZWIN_MEMORY_STORES");
}

}  // namespace
