// Profile (ini) files: the reading rules, lists and truncation, integers,
// writes that keep the rest of the file, kept lines that follow the disk,
// crash safety, code pages.
#include "zwin/profile.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files_fixture.h"
#include "zwin/files.h"
#include "zwin/machine.h"

namespace profile_test {
namespace {

using files_test::Narrow;

constexpr const WCHAR* kIni = u"C:\\test.ini";

class Profile : public files_test::FilesTest {
 protected:
  void Ini(const std::string& bytes) const { MakeFile("c/test.ini", bytes); }
  std::string IniBytes() const { return HostText("c/test.ini"); }
};

std::u16string Get(const WCHAR* app, const WCHAR* key, const WCHAR* def, DWORD size = 256, DWORD* n = nullptr) {
  std::vector<WCHAR> buf(size + 1, u'#');
  DWORD got = GetPrivateProfileStringW(app, key, def, buf.data(), size, kIni);
  if (n) *n = got;
  return std::u16string(buf.data(), got);
}

// The raw buffer of a list answer, NULs shown as '|'.
std::string List(const WCHAR* app, DWORD size, DWORD* n, bool section = false) {
  std::vector<WCHAR> buf(size + 4, u'#');
  *n = section ? GetPrivateProfileSectionW(app, buf.data(), size, kIni)
               : GetPrivateProfileStringW(app, nullptr, nullptr, buf.data(), size, kIni);
  std::string s;
  for (DWORD i = 0; i < size; ++i) s += buf[i] ? static_cast<char>(buf[i]) : '|';
  return s;
}

const char kSample[] =
    "[Sec]\r\n"
    "Key1=value1\r\n"
    "  spaced  =   padded value   \r\n"
    "quoted=\"  in quotes  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "noequals\r\n"
    ";comment=hidden\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "\r\n"
    "[ other ]\r\n"
    "k=v\r\n"
    "[sec]\r\n"
    "late=1\r\n";

TEST_F(Profile, ReadingRules) {
  Ini(kSample);
  struct Case {
    const char16_t* app;
    const char16_t* key;
    const char16_t* def;
    const char16_t* value;
  } cases[] = {
      {u"Sec", u"Key1", u"d", u"value1"},
      {u"SEC", u"KEY1", u"d", u"value1"},           // names without case
      {u"Sec", u"spaced", u"d", u"padded value"},   // blanks trimmed
      {u"Sec", u"quoted", u"d", u"  in quotes  "},  // one pair of quotes stripped
      {u"Sec", u"single", u"d", u"x"},
      {u"Sec", u"half", u"d", u"\"open"},  // an unpaired quote stays
      {u"Sec", u"empty", u"dflt", u""},    // empty value: empty, not the default
      {u"Sec", u"noequals", u"dflt", u""},
      {u"Sec", u";comment", u"dflt", u"dflt"},   // comments are not keys
      {u"Sec", u"missing", u"def  \t", u"def"},  // default without its trailing blanks
      {u"Sec", u"missing", nullptr, u""},
      {u"Sec", u"dup", u"d", u"first"},
      {u"Sec", u"late", u"d", u"d"},  // only the first section of a name counts
      {u"other", u"K", u"d", u"v"},
      {u" other ", u"k", u"d", u"v"},
      {u"nosuch", u"k", u"d", u"d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.app) + "/" + Narrow(c.key));
    DWORD n = 0;
    EXPECT_EQ(Get(c.app, c.key, c.def, 256, &n), std::u16string(c.value));
    EXPECT_EQ(n, std::u16string(c.value).size());
    EXPECT_EQ(GetLastError(), 0u);
  }
}

TEST_F(Profile, MissingFileGivesTheDefault) {
  DWORD n = 0;
  EXPECT_EQ(Get(u"a", u"b", u"fallback ", 256, &n), u"fallback");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileIntW(u"a", u"b", 9, kIni), 9u);
  EXPECT_FALSE(HostExists("c/test.ini"));  // reading never creates the file
}

TEST_F(Profile, ValuesAreCutToTheBuffer) {
  Ini("[s]\r\nk=0123456789\r\n");
  struct Case {
    const char16_t* key;
    DWORD size;
    const char16_t* value;
  } cases[] = {
      {u"k", 11, u"0123456789"}, {u"k", 10, u"012345678"}, {u"k", 5, u"0123"}, {u"k", 1, u""},
      {u"x", 4, u"def"},         {u"x", 3, u"de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    DWORD n = 99;
    EXPECT_EQ(Get(u"s", c.key, u"default", c.size, &n), std::u16string(c.value));
    EXPECT_EQ(n, std::u16string(c.value).size());
  }
  WCHAR buf[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 0, kIni), 0u);
  EXPECT_EQ(buf[0], u'#');  // size 0: nothing written
}

TEST_F(Profile, ListsEndWithTwoNulsAndAreCutToSizeMinusTwo) {
  Ini(kSample);
  struct Case {
    const char16_t* app;  // null: section names
    bool section;         // GetPrivateProfileSectionW
    DWORD size;
    const char* buffer;
    DWORD result;
  } cases[] = {
      {nullptr, false, 12, "Sec|other||#", 10},
      {nullptr, false, 11, "Sec|other||", 10},
      {nullptr, false, 10, "Sec|othe||", 8},  // cut: size-2, two NULs
      {nullptr, false, 7, "Sec|o||", 5},
      {nullptr, false, 2, "||", 0},
      {u"Sec", false, 60, "Key1|spaced|quoted|single|half|empty|noequals|dup||", 50},
      {u"Sec", false, 14, "Key1|spaced||", 12},
      {u"nosuch", false, 4, "||##", 0},
      {u"other", true, 6, "k=v||#", 4},
      {u"Sec", true, 30, "Key1=value1|spaced=padded va||", 28},
      {u"nosuch", true, 3, "||#", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app ? Narrow(c.app) : "<null>") + " " + std::to_string(c.size));
    DWORD n = 0;
    std::string got = List(c.app, c.size, &n, c.section);
    EXPECT_EQ(got.substr(0, std::string(c.buffer).size()), c.buffer);
    EXPECT_EQ(n, c.result);
  }
  WCHAR names[32];
  EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 32, kIni), 10u);
}

TEST_F(Profile, Integers) {
  Ini("[n]\r\na=102abc\r\nb=\r\nc=-5\r\nd=0x1F\r\ne=abc\r\nf=  42  \r\ng=\"12\"\r\nh=+7\r\n");
  struct Case {
    const char16_t* key;
    UINT value;
  } cases[] = {
      {u"a", 102}, {u"b", 77}, {u"c", static_cast<UINT>(-5)}, {u"d", 31}, {u"e", 0}, {u"f", 42}, {u"g", 12},
      {u"h", 7},   {u"z", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 77, kIni), c.value);
  }
  EXPECT_EQ(GetPrivateProfileIntW(u"n", nullptr, 77, kIni), 77u);
  EXPECT_EQ(GetPrivateProfileIntA("N", "A", 77, "C:\\test.ini"), 102u);
}

TEST_F(Profile, WritesKeepOrderAndTheRestOfTheFile) {
  struct Step {
    const char16_t* app;
    const char16_t* key;
    const char16_t* value;
    const char* after;
  } steps[] = {
      {u"S1", u"a", u"1", "[S1]\r\na=1\r\n"},
      {u"S2", u"b", u"2", "[S1]\r\na=1\r\n[S2]\r\nb=2\r\n"},
      {u"s1", u"c", u"3", "[S1]\r\na=1\r\nc=3\r\n[S2]\r\nb=2\r\n"},
      {u"S1", u"A", u"x y", "[S1]\r\na=x y\r\nc=3\r\n[S2]\r\nb=2\r\n"},  // replaced in place, stored key kept
      {u"S1", u"a", u"x y", "[S1]\r\na=x y\r\nc=3\r\n[S2]\r\nb=2\r\n"},
      {u"S2", u"z", u"", "[S1]\r\na=x y\r\nc=3\r\n[S2]\r\nb=2\r\nz=\r\n"},
      {u"S1", u"C", nullptr, "[S1]\r\na=x y\r\n[S2]\r\nb=2\r\nz=\r\n"},  // null value deletes the key
      {u"S1", u"nokey", nullptr, "[S1]\r\na=x y\r\n[S2]\r\nb=2\r\nz=\r\n"},
      {u"s2", nullptr, nullptr, "[S1]\r\na=x y\r\n"},  // null key deletes the section
      {u"none", nullptr, nullptr, "[S1]\r\na=x y\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.after);
    ASSERT_TRUE(WritePrivateProfileStringW(s.app, s.key, s.value, kIni));
    EXPECT_EQ(IniBytes(), s.after);
  }
  EXPECT_EQ(Get(u"S1", u"a", u""), u"x y");
  // The all-null call flushes (nothing is cached) and changes nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(IniBytes(), "[S1]\r\na=x y\r\n");
}

// Writes that remove lines through the kept lines of a file read just before
// find the sections where they now are.
TEST_F(Profile, RemovalsThroughKeptLinesStayInTheirSection) {
  struct Case {
    const char* before;
    const char16_t* app;
    const char16_t* key;
    const char* after;
  } cases[] = {
      {"[s]\r\nk=1\r\n[t]\r\nk=2\r\n", u"s", u"k", "[s]\r\n[t]\r\nk=2\r\n"},
      {"[s]\r\nk=1\r\nK=2\r\n[t]\r\nk=3\r\n", u"s", u"k", "[s]\r\n[t]\r\nk=3\r\n"},
      {"[a]\r\nx=1\r\n[b]\r\ny=2\r\n[A]\r\nz=3\r\n[c]\r\n", u"a", nullptr, "[b]\r\ny=2\r\n[c]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Ini(c.before);
    Get(c.app, u"x", u"-");  // the file kept as read
    ASSERT_TRUE(WritePrivateProfileStringW(c.app, c.key, nullptr, kIni));
    EXPECT_EQ(IniBytes(), c.after);
  }
}

TEST_F(Profile, InsertedKeysGoAfterTheSectionsLastLine) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"[S1]\r\na=1\r\n\r\n[S2]\r\n", "[S1]\r\na=1\r\nb=2\r\n\r\n[S2]\r\n"},
      {"[S1]\r\na=1", "[S1]\r\na=1\r\nb=2\r\n"},  // an unterminated last line
      {"[S1]\na=1\n;note\n[S2]\nz=\x81\x8d\n",
       "[S1]\na=1\n;note\nb=2\r\n[S2]\nz=\x81\x8d\n"},  // other lines keep their bytes
      {"top=1\r\n", "top=1\r\n[S1]\r\nb=2\r\n"},
      {"", "[S1]\r\nb=2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Ini(c.before);
    ASSERT_TRUE(WritePrivateProfileStringW(u"S1", u"b", u"2", kIni));
    EXPECT_EQ(IniBytes(), c.after);
  }
  Ini("[S]\na=1\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"2", kIni));
  EXPECT_EQ(IniBytes(), "[S]\na=2\r\n");
}

TEST_F(Profile, WriteWholeSections) {
  Ini("[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"a", u"p=1\0q=2\0", kIni));
  EXPECT_EQ(IniBytes(), "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"C", u"r=9\0", kIni));
  EXPECT_EQ(IniBytes(), "[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nz=3\r\n[C]\r\nr=9\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"B", nullptr, kIni));
  EXPECT_EQ(IniBytes(), "[A]\r\np=1\r\nq=2\r\n\r\n[C]\r\nr=9\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionA("A", "", "C:\\test.ini"));
  EXPECT_EQ(IniBytes(), "[A]\r\n\r\n[C]\r\nr=9\r\n");
}

TEST_F(Profile, ReadOnlyFilesAndMissingFolders) {
  Ini("[s]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", nullptr, nullptr, kIni));
  EXPECT_FALSE(WritePrivateProfileSectionW(u"s", u"a=b\0", kIni));
  EXPECT_EQ(IniBytes(), "[s]\r\nk=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 0, kIni), 1u);  // reading is fine
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", u"C:\\nodir\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A handle that does not share writing blocks a write, as on Windows.
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_NORMAL));
  HANDLE h = files_test::Open(kIni, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
}

// A FIFO or a device at a profile name: a read answers the default and a
// write fails, each at once, with ERROR_ACCESS_DENIED; the entry stays, and
// profile calls beside it in its folder go on.
TEST_F(Profile, AFifoOrADeviceAtTheNameIsRefusedWithoutWaiting) {
  constexpr const WCHAR* kSpecial = u"C:\\k\\cfg.ini";
  constexpr const WCHAR* kBeside = u"C:\\k\\beside.ini";
  for (files_test::Special kind : {files_test::Special::kFifo, files_test::Special::kDevice}) {
    SCOPED_TRACE(files_test::SpecialName(kind));
    std::filesystem::remove_all(Host("c/k"));
    MakeDir("c/k");
    if (!files_test::MakeSpecial(Host("c/k/cfg.ini"), kind)) {
      ASSERT_EQ(kind, files_test::Special::kDevice);
      continue;  // no privilege to make a device here
    }
    MakeFile("c/k/beside.ini", "[s]\r\nk=beside\r\n");
    const int code = files_test::ExitCodeWithin(5, [&] {
      WCHAR value[32];
      int failed = 0;
      if (GetPrivateProfileStringW(u"s", u"k", u"def", value, 32, kSpecial) != 3 || value != std::u16string(u"def") ||
          GetLastError() != ERROR_ACCESS_DENIED)
        failed |= 1;
      if (GetPrivateProfileIntW(u"s", u"n", 7, kSpecial) != 7 || GetLastError() != ERROR_ACCESS_DENIED) failed |= 2;
      if (WritePrivateProfileStringW(u"s", u"k", u"v", kSpecial) || GetLastError() != ERROR_ACCESS_DENIED) failed |= 4;
      if (!WritePrivateProfileStringW(u"s", u"n", u"2", kBeside)) failed |= 8;
      if (GetPrivateProfileIntW(u"s", u"n", 0, kBeside) != 2) failed |= 16;
      if (GetPrivateProfileStringW(u"s", u"k", u"", value, 32, kBeside) != 6) failed |= 32;
      return failed;
    });
    EXPECT_EQ(code, 0);
    struct stat st;
    ASSERT_EQ(::lstat(Host("c/k/cfg.ini").c_str(), &st), 0);
    EXPECT_EQ(S_ISFIFO(st.st_mode), kind == files_test::Special::kFifo);
  }
}

std::atomic<int> g_stalled{0};
std::thread::id g_staller;

// Keeps the staller inside its file call, its folder's guard taken.
void StallInsideTheCall(const char* step) {
  if (std::this_thread::get_id() != g_staller || std::string(step) != "checked") return;
  g_stalled = 1;
  while (g_stalled.load() == 1) std::this_thread::yield();
}

// A call stalled in the file's folder holds that folder's guard: a read
// still answers what the file holds, never its default; a write fails
// loudly.
TEST_F(Profile, AReadBesideAStalledCallInItsFolderAnswersTheFile) {
  Ini("[s]\r\nk=stored\r\nn=5\r\n");
  g_stalled = 0;
  zwin::test::SetFileStepHook(&StallInsideTheCall);
  std::thread staller([] {
    g_staller = std::this_thread::get_id();
    HANDLE h = files_test::Open(u"C:\\w.txt", GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  });
  while (g_stalled.load() != 1) std::this_thread::yield();
  EXPECT_EQ(Get(u"s", u"k", u"default"), u"stored");
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(u"s", u"n", 0, kIni), 5u);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"new", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  g_stalled = 2;
  staller.join();
  zwin::test::SetFileStepHook(nullptr);
  EXPECT_EQ(Get(u"s", u"k", u"default"), u"stored");
}

std::string g_iniHost;
std::atomic<int> g_lookups{0};

// A process outside the platform puts a fresh copy of the file at its name
// at every look, 50 ms each.
void ReplaceAtEveryLook(const char* step) {
  if (std::string(step) != "checked") return;
  ++g_lookups;
  const std::string fresh = g_iniHost + ".fresh";
  std::ofstream(fresh, std::ios::binary) << "[s]\r\nk=1\r\n";
  ::rename(fresh.c_str(), g_iniHost.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A write whose file keeps being replaced under it looks again a few times
// and then, past the bound, fails: it never makes all its tries, each a
// whole read and rewrite.
TEST_F(Profile, AWriteWhoseFileKeepsChangingStopsAtTheBound) {
  Ini("[s]\r\nk=1\r\n");
  g_iniHost = Host("c/test.ini");
  g_lookups = 0;
  zwin::test::SetFileStepHook(&ReplaceAtEveryLook);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  zwin::test::SetFileStepHook(nullptr);
  EXPECT_GE(g_lookups.load(), 3);
  EXPECT_LT(g_lookups.load(), 64);  // each try looks at least twice
  EXPECT_EQ(IniBytes(), "[s]\r\nk=1\r\n");
}

TEST_F(Profile, WritesKeepAttributesAndCreationTime) {
  Ini("[s]\r\nk=1\r\n");
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_HIDDEN));
  WIN32_FILE_ATTRIBUTE_DATA before, after;
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &before));
  usleep(20000);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni));
  ASSERT_TRUE(GetFileAttributesExW(kIni, GetFileExInfoStandard, &after));
  EXPECT_EQ(CompareFileTime(&before.ftCreationTime, &after.ftCreationTime), 0);
  EXPECT_EQ(GetFileAttributesW(kIni), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(Get(u"s", u"k", u""), u"2");
}

TEST_F(Profile, EveryCallSeesTheBytesOnDisk) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
  EXPECT_EQ(Get(u"s", u"k", u""), u"1");
  Ini("[s]\r\nk=changed behind its back\r\n");
  EXPECT_EQ(Get(u"s", u"k", u""), u"changed behind its back");
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"j", u"2", kIni));
  EXPECT_EQ(IniBytes(), "[s]\r\nk=changed behind its back\r\nj=2\r\n");
}

// Writers in several threads and a second process take turns: no update is lost.
TEST_F(Profile, ConcurrentWritersLoseNoUpdate) {
  auto writer = [](int id) {
    for (int i = 0; i < 15; ++i) {
      std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + id)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i));
      WritePrivateProfileStringW(u"s", key.c_str(), u"1", kIni);
    }
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    writer(9);
    _exit(0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) threads.emplace_back(writer, t);
  for (auto& t : threads) t.join();
  int status = 0;
  waitpid(child, &status, 0);
  for (int id : {0, 1, 2, 9}) {
    for (int i = 0; i < 15; ++i) {
      std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + id)) +
                           std::u16string(1, static_cast<char16_t>(u'a' + i));
      EXPECT_EQ(GetPrivateProfileIntW(u"s", key.c_str(), 0, kIni), 1u) << Narrow(key);
    }
  }
}

// A caller holding a file's writer turn makes its own writes (the turn
// nests), while another thread's and another process's writes of the file
// wait for its end and then go through; past the bound they fail as a
// locked range does.
TEST_F(Profile, AHeldWriterTurnMakesAReadAndItsWriteOneStep) {
  Ini("[s]\r\nk=0\r\n");
  void* turn = nullptr;
  ASSERT_EQ(zwin::TakeProfileWriterTurn(kIni, &turn), 0u);
  void* inner = nullptr;
  ASSERT_EQ(zwin::TakeProfileWriterTurn(u"c:\\TEST.INI", &inner), 0u);
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
  zwin::ReleaseProfileWriterTurn(inner);
  std::atomic<bool> written{false};
  std::thread other([&] { written = WritePrivateProfileStringW(u"s", u"k", u"thread", kIni) != FALSE; });
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WritePrivateProfileStringW(u"s", u"child", u"1", kIni) ? 0 : 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Still the holder's: nothing of the others landed.
  EXPECT_FALSE(written.load());
  EXPECT_EQ(Get(u"s", u"k", u""), u"1");
  EXPECT_EQ(Get(u"s", u"child", u"none"), u"none");
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni));
  zwin::ReleaseProfileWriterTurn(turn);
  other.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(written.load());
  EXPECT_EQ(Get(u"s", u"k", u""), u"thread");
  EXPECT_EQ(Get(u"s", u"child", u""), u"1");

  // A turn kept past the bound fails the other writer, not the holder.
  ASSERT_EQ(zwin::TakeProfileWriterTurn(kIni, &turn), 0u);
  std::thread late([&] {
    written = WritePrivateProfileStringW(u"s", u"k", u"late", kIni) != FALSE;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  });
  late.join();
  EXPECT_FALSE(written.load());
  zwin::ReleaseProfileWriterTurn(turn);
  EXPECT_EQ(Get(u"s", u"k", u""), u"thread");
}

void DieBeforeRename(const char* step) {
  if (std::string(step) == "temp-written") _exit(3);
}

TEST_F(Profile, AWriteThatDiesMidwayLosesNothing) {
  const char original[] = "[keep]\r\na=1\r\n[s]\r\nk=old\r\n";
  Ini(original);
  // A process on this machine root dies after writing the temporary file,
  // before it takes the file's place.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zwin::test::SetProfileWriteHook(&DieBeforeRename);
    WritePrivateProfileStringW(u"s", u"k", u"new", kIni);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 3);
  bool leftover = false;
  for (const auto& e : std::filesystem::directory_iterator(Host("c")))
    leftover |= e.path().filename().string().rfind("test.ini:", 0) == 0;
  ASSERT_TRUE(leftover);  // the write really got that far
  EXPECT_EQ(IniBytes(), original);
  EXPECT_EQ(Get(u"s", u"k", u""), u"old");
  // The temporary file left behind is invisible to Windows calls.
  WIN32_FIND_DATAW data;
  HANDLE f = FindFirstFileW(u"C:\\test*", &data);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Narrow(data.cFileName), "test.ini");
  EXPECT_FALSE(FindNextFileW(f, &data));
  FindClose(f);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"new", kIni));
  EXPECT_EQ(IniBytes(), "[keep]\r\na=1\r\n[s]\r\nk=new\r\n");
}

// A write that cannot finish for want of room changes nothing and says so,
// whichever way the file is written: replaced by a new file, or rewritten in
// place because someone holds it or it has two names. The room is cut by the
// file size limit of a child process.
TEST_F(Profile, AWriteWithoutRoomChangesNothingAndFailsAsADiskFull) {
  enum Way { kReplaced, kHeld, kTwoNames };
  for (Way way : {kReplaced, kHeld, kTwoNames}) {
    SCOPED_TRACE(way);
    std::string original = "[keep]\r\na=1\r\n[s]\r\nk=" + std::string(3000, 'o') + "\r\n";
    Ini(original);
    if (way == kTwoNames) {
      ASSERT_TRUE(CreateHardLinkW(u"C:\\second.ini", kIni, nullptr));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE held = INVALID_HANDLE_VALUE;
      if (way == kHeld)
        held = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (way == kHeld && held == INVALID_HANDLE_VALUE) _exit(2);
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {4000, 4000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const std::u16string big(2000, u'n');
      const BOOL wrote = WritePrivateProfileStringW(u"s", u"k2", big.c_str(), kIni);
      _exit(!wrote && GetLastError() == ERROR_DISK_FULL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(IniBytes(), original);
    if (way == kTwoNames) DeleteFileW(u"C:\\second.ini");
  }
}

// A file rewritten in place where the host cannot reserve room: the write
// goes through whole, and without room it fails as a disk-full with the old
// text kept.
TEST_F(Profile, ARewriteInPlaceWhereTheHostCannotReserveRoom) {
  for (int err : {ENOSYS, EINVAL}) {
    for (long limit : {0L, 4000L}) {
      SCOPED_TRACE(testing::Message() << err << " " << limit);
      const std::string original = "[keep]\r\na=1\r\n[s]\r\nk=" + std::string(3000, 'o') + "\r\n";
      Ini(original);
      ASSERT_TRUE(CreateHardLinkW(u"C:\\second.ini", kIni, nullptr));
      const int code = zwin_test::ExitCodeWithCallRefused(SYS_fallocate, err, [limit] {
        if (limit) {
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit cap{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
          ::setrlimit(RLIMIT_FSIZE, &cap);
        }
        const std::u16string big(2000, u'n');
        const BOOL wrote = WritePrivateProfileStringW(u"s", u"k2", big.c_str(), kIni);
        if (limit) return !wrote && GetLastError() == ERROR_DISK_FULL ? 0 : 1;
        return wrote ? 0 : 2;
      });
      EXPECT_EQ(code, 0);
      const std::string expected = limit ? original : original + "k2=" + std::string(2000, 'n') + "\r\n";
      EXPECT_EQ(IniBytes(), expected);
      EXPECT_EQ(HostText("c/second.ini"), expected);
      DeleteFileW(u"C:\\second.ini");
    }
  }
}

std::atomic<bool> g_readDone{false};
std::atomic<bool> g_holdDone{false};
std::thread* g_other = nullptr;

// A reader that comes while a held file is rewritten in place waits for the
// whole new text.
void ReadDuringRewrite(const char* step) {
  if (std::string(step) != "room-taken" || g_other) return;
  g_other = new std::thread([] {
    EXPECT_EQ(Get(u"s", u"k", u"?"), u"new");
    g_readDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(g_readDone.load());
}

TEST_F(Profile, AReaderNeverSeesHalfARewriteInPlace) {
  Ini("[s]\r\nk=old\r\n");
  HANDLE held = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  g_readDone = false;
  zwin::test::SetProfileWriteHook(&ReadDuringRewrite);
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"new", kIni));
  zwin::test::SetProfileWriteHook(nullptr);
  ASSERT_NE(g_other, nullptr);
  g_other->join();
  delete g_other;
  g_other = nullptr;
  EXPECT_TRUE(g_readDone.load());
  CloseHandle(held);
}

// Someone who starts holding the file while a write is on its way holds the
// file the write leaves at the name, never one a rename then takes away.
void HoldDuringWrite(const char* step) {
  if (std::string(step) != "temp-written" || g_other) return;
  g_other = new std::thread([] {
    HANDLE h = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_test::ReadAll(h), "[s]\r\nk=new\r\n");
    CloseHandle(h);
    g_holdDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(g_holdDone.load());
}

TEST_F(Profile, AHoldTakenDuringAWriteHoldsTheWrittenFile) {
  Ini("[s]\r\nk=old\r\n");
  g_holdDone = false;
  zwin::test::SetProfileWriteHook(&HoldDuringWrite);
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"new", kIni));
  zwin::test::SetProfileWriteHook(nullptr);
  ASSERT_NE(g_other, nullptr);
  g_other->join();
  delete g_other;
  g_other = nullptr;
  EXPECT_TRUE(g_holdDone.load());
}

TEST_F(Profile, BareFileNamesMeanTheWindowsFolder) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"v", u"app.ini"));
  EXPECT_EQ(HostText("c/Windows/app.ini"), "[s]\r\nk=v\r\n");
  WCHAR buf[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"", buf, 8, u"APP.INI"), 1u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"w", u"k", u"v", nullptr));  // win.ini
  EXPECT_EQ(HostText("c/Windows/win.ini"), "[w]\r\nk=v\r\n");
}

TEST_F(Profile, AnsiFunctionsIn1252) {
  ASSERT_TRUE(WritePrivateProfileStringA("Sekti\xF6n", "K\xE9y", "caf\xE9", "C:\\test.ini"));
  EXPECT_EQ(IniBytes(), "[Sekti\xF6n]\r\nK\xE9y=caf\xE9\r\n");
  EXPECT_EQ(Get(u"sekti\u00d6n", u"k\u00c9y", u""), u"caf\u00e9");  // case folds beyond ASCII
  char buf[16];
  EXPECT_EQ(GetPrivateProfileStringA("SEKTI\xD6N", "K\xC9Y", "", buf, 16, "C:\\test.ini"), 4u);
  EXPECT_STREQ(buf, "caf\xE9");
  EXPECT_EQ(GetPrivateProfileStringA("Sekti\xF6n", "K\xE9y", "", buf, 3, "C:\\test.ini"), 2u);
  EXPECT_STREQ(buf, "ca");
  EXPECT_EQ(GetPrivateProfileSectionA("Sekti\xF6n", buf, 16, "C:\\test.ini"), 9u);
  EXPECT_EQ(std::string(buf, 10), std::string("K\xE9y=caf\xE9\0", 10));
}

class Profile932 : public Profile {
 protected:
  void SetUp() override {
    Profile::SetUp();
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.ansiCodePage = 932;
    zwin::SetMachineProfile(p);
  }
};

TEST_F(Profile932, ShiftJisTextInNamesAndValues) {
  // "ゾ" ends in the byte of ']', "ソ" in that of '\': names hold them whole.
  ASSERT_TRUE(WritePrivateProfileStringW(u"\u30be\u30bd", u"\u5024", u"\u65e5\u672c\u8a9e", kIni));
  EXPECT_EQ(IniBytes(), "[\x83\x5d\x83\x5c]\r\n\x92\x6c=\x93\xfa\x96\x7b\x8c\xea\r\n");
  EXPECT_EQ(Get(u"\u30be\u30bd", u"\u5024", u""), u"\u65e5\u672c\u8a9e");
  DWORD n = 0;
  std::string names = List(nullptr, 8, &n);
  EXPECT_EQ(names.substr(0, 4), "\xbe\xbd||");  // low bytes of the two characters
  EXPECT_EQ(n, 3u);

  // ANSI answers never split a double-byte character.
  char buf[16];
  struct Case {
    DWORD size;
    const char* value;
  } cases[] = {
      {16, "\x93\xfa\x96\x7b\x8c\xea"}, {6, "\x93\xfa\x96\x7b"}, {5, "\x93\xfa\x96\x7b"}, {4, "\x93\xfa"}, {2, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    DWORD got = GetPrivateProfileStringA("\x83\x5d\x83\x5c", "\x92\x6c", "", buf, c.size, "C:\\test.ini");
    EXPECT_EQ(got, std::string(c.value).size());
    EXPECT_STREQ(buf, c.value);
  }
  // A section list cut in the middle of a character keeps whole characters.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, nullptr, buf, 5, "C:\\test.ini"), 3u);
  EXPECT_EQ(std::string(buf, 5), std::string("\x83\x5d\0\0\0", 5));
}

template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST_F(Profile, UnicodeFilesStayUnicode) {
  Ini(Bytes("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x3b\x26\r\0\n\0"));
  EXPECT_EQ(Get(u"s", u"k", u""), u"\u263b");
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"j", u"\u263a", kIni));
  EXPECT_EQ(IniBytes(), Bytes("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x3b\x26\r\0\n\0j\0=\0\x3a\x26\r\0\n\0"));
  // A dangling odd byte stays last, so added lines keep their alignment.
  Ini(Bytes("\xFF\xFE[\0s\0]\0\x41"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", u"k", u"v", kIni));
  EXPECT_EQ(IniBytes(), Bytes("\xFF\xFE[\0s\0]\0\r\0\n\0[\0t\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0\x41"));
  EXPECT_EQ(Get(u"t", u"k", u""), u"v");
}

// Every answer a profile file gives, for comparing two files.
std::u16string Answers(const WCHAR* file) {
  std::vector<WCHAR> buf(4096);
  std::u16string out;
  auto add = [&](DWORD n) {
    for (DWORD i = 0; i < n; ++i) out += buf[i] ? buf[i] : u'|';
    out += u"\n";
  };
  add(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf.data(), 4096, file));
  std::vector<std::u16string> sections;
  for (const WCHAR* s = buf.data(); *s; s += std::u16string(s).size() + 1) sections.emplace_back(s);
  for (const auto& s : sections) {
    add(GetPrivateProfileSectionW(s.c_str(), buf.data(), 4096, file));
    add(GetPrivateProfileStringW(s.c_str(), nullptr, nullptr, buf.data(), 4096, file));
    std::vector<std::u16string> keys;
    for (const WCHAR* k = buf.data(); *k; k += std::u16string(k).size() + 1) keys.emplace_back(k);
    for (const auto& k : keys) add(GetPrivateProfileStringW(s.c_str(), k.c_str(), u"-", buf.data(), 4096, file));
  }
  return out;
}

// The lines kept after a write answer as the written bytes read afresh (a
// copy of the file under another name is parsed anew).
TEST_F(Profile, KeptLinesAnswerAsTheBytesOnDisk) {
  struct Case {
    std::string start;
    const char16_t* app;
    const char16_t* key;
    const char16_t* value;
  } cases[] = {
      {"[s]\r\nk=1\r\n", u"s", u"k", u"2"},
      {"[s]\r\nk=1", u"s", u"j", u"2"},
      {"[s]\r\nk=1\r\n", u"s", u"k", u"line\nbreak"},     // a value that reads back as two lines
      {"[s]\r\nk=1\r\n", u"s", u"k", u"\u4e00 \u00e9"},  // not in 1252: read back as '?'
      {"[s]\r\nk=1\r\n", u"s", u"k", u"  padded  "},
      {"[s]\r\nk=1\r\n", u"s", u"new", u"[t]"},
      {"[s]\r\nk=1\r\n", u"s", u"k", u"a\rb"},
      {"[s]\r\nk=1\r\n", u"s", u"k", u"end\r"},
      {"[a]\r\nx=1\r\n[s]\r\nk=1\r\n", u"a", nullptr, nullptr},
      {"[s]\r\nk=1\r\n[t]\r\nj=2\r\n", u"new", u"k", u"2"},  // a section added at the end
      {"[s]\r\nk=1\r\n[t]\r\nj=2\r\n", u"s", u"k", u"1"},    // a write that changes nothing
      {"[s]\r\nk=1\r\n[t]\r\nj=2\r\n", u"t", u"k", u"1\n[s]\nk=3"},  // reads back as new headers
      {Bytes("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0"), u"s", u"k", u"\u263a\nx"},
      {Bytes("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0"), u"s", u"j", u"\u263a"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    Ini(c.start);
    Answers(kIni);  // the file kept as read
    ASSERT_TRUE(WritePrivateProfileStringW(c.app, c.key, c.value, kIni));
    std::string copy = "c/copy" + std::to_string(n++) + ".ini";
    MakeFile(copy, IniBytes());
    std::u16string copyName = u"C:\\" + std::u16string(copy.begin() + 2, copy.end());
    EXPECT_EQ(Answers(kIni), Answers(copyName.c_str()));
  }
}

// Dropping the kept lines between calls changes no answer, also of a file
// written through the kept lines just before.
TEST_F(Profile, ForgottenFilesAnswerAsBefore) {
  Ini("[s]\r\nk=1\r\n[t]\r\nj=2\r\n");
  const auto before = Answers(kIni);
  zwin::test::ForgetProfileFiles();
  EXPECT_EQ(Answers(kIni), before);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"3", kIni));
  zwin::test::ForgetProfileFiles();
  EXPECT_EQ(Get(u"s", u"k", u"-"), u"3");
  EXPECT_EQ(Get(u"t", u"j", u"-"), u"2");
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", u"j", u"4", kIni));
  EXPECT_EQ(IniBytes(), "[s]\r\nk=3\r\n[t]\r\nj=4\r\n");
  // Dropping the lines of removed files keeps the others' answers; a file
  // made again under a removed name answers with its own lines.
  MakeFile("c/other.ini", "[o]\r\nk=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"o", u"k", 0, u"C:\\other.ini"), 1u);
  std::filesystem::remove(Host("c/other.ini"));
  zwin::test::ForgetGoneProfileFiles();
  EXPECT_EQ(Get(u"t", u"j", u"-"), u"4");
  EXPECT_EQ(GetPrivateProfileIntW(u"o", u"k", 7, u"C:\\other.ini"), 7u);
  MakeFile("c/other.ini", "[o]\r\nk=2\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(u"o", u"k", 0, u"C:\\other.ini"), 2u);
}

// A change of the same size made right after a read or write, within the
// file clock's tick, or a while later, is seen.
TEST_F(Profile, SameSizeChangesBehindItsBackAreSeen) {
  for (int waitMs : {0, 120}) {
    SCOPED_TRACE(waitMs);
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
    EXPECT_EQ(Get(u"s", u"k", u""), u"1");
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    EXPECT_EQ(Get(u"s", u"k", u""), u"1");
    Ini("[s]\r\nk=2\r\n");
    EXPECT_EQ(Get(u"s", u"k", u""), u"2");
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    Ini("[s]\r\nk=3\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(u"s", u"k", 0, kIni), 3u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"j", u"4", kIni));
    EXPECT_EQ(IniBytes(), "[s]\r\nk=3\r\nj=4\r\n");
  }
}

}  // namespace
}  // namespace profile_test
