// The output library's job files in a folder every user may write: what
// already stands at a job's name is never written into, a plain file moves
// the job to the next free number, and a refused job fails where it starts
// with the library's error and leaves no file of its own.
#include <filesystem>

#include "doc_fixture.h"

namespace gr_doc_test {
namespace {

class JobFileTest : public DocTest {
 protected:
  static std::u16string Name(DWORD jobId, const char* suffix) { return JobFile(jobId) + Wide(suffix); }

  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  static void Plant(const std::u16string& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(h);
  }

  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // Empties the job folder, so each case starts with free names.
  void ClearJobs() {
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/c/jobs"))
      std::filesystem::remove_all(entry.path());
  }

  // The id the spooler gives the next job: one job is played to learn it.
  DWORD NextJobId() {
    ClearJobs();
    DWORD last = Play(u"Doc", 1);
    EXPECT_NE(last, 0u);
    return last + 1;
  }
};

// Plain files at the next names (offsets from the next job's id, the job
// file or its log): the job lands at the first number where both are free.
TEST_F(JobFileTest, APlainFileAtTheJobsNameMovesTheJobToTheNextFreeNumber) {
  struct Planted {
    DWORD offset;
    const char* suffix;
  };
  struct Case {
    const char* what;
    std::vector<Planted> planted;
    DWORD lands;
  };
  const Case cases[] = {
      {"job file", {{0, ""}}, 1},
      {"log", {{0, ".log"}}, 1},
      {"a run of names", {{0, ""}, {1, ""}, {2, ".log"}, {3, ""}, {3, ".log"}}, 4},
  };
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD next = NextJobId();
    for (const Planted& p : c.planted)
      Plant(Name(next + p.offset, p.suffix), "another user's file " + std::to_string(p.offset) + p.suffix);
    const DWORD job = PlayHarness(u"Doc", 2);
    ASSERT_EQ(job, next);
    for (const Planted& p : c.planted)
      EXPECT_EQ(ReadMachineFile(Name(next + p.offset, p.suffix)),
                "another user's file " + std::to_string(p.offset) + p.suffix);
    const DWORD landed = next + c.lands;
    EXPECT_EQ("F3 F3 F4 F0 F5 F1 F4 F0 F5 F1", Order(Blocks(ReadMachineFile(JobFile(landed)))));
    EXPECT_EQ(0u, ReadMachineFile(Name(landed, ".log")).find("StartDocEx " + std::to_string(job) + "\r\n"));
    // A name left behind at a clash is none of the job's.
    for (DWORD n = next; n < landed; ++n)
      for (const char* suffix : {"", ".log"}) {
        bool planted = false;
        for (const Planted& p : c.planted) planted |= p.offset == n - next && std::string(p.suffix) == suffix;
        EXPECT_EQ(planted, Exists(Name(n, suffix))) << n << suffix;
      }
  }
}

// What cannot take the job (a link, a folder, a second name of an outside
// file at the job's name or its log's) fails DrvStartDoc with the library's
// error; the outside file stays as it was and no empty log is left.
TEST_F(JobFileTest, ARefusedJobFailsAtItsStartWithItsOwnErrorAndLeavesNoLog) {
  enum Kind { kLink, kFolder, kSecondName };
  struct Case {
    const char* what;
    Kind kind;
    const char* suffix;
  };
  const Case cases[] = {
      {"link at the job", kLink, ""},
      {"link at the log", kLink, ".log"},
      {"folder at the job", kFolder, ""},
      {"second name at the job", kSecondName, ""},
      {"second name at the log", kSecondName, ".log"},
  };
  Install();
  const std::u16string outside = u"C:\\outside.dat";
  Plant(outside, "outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD next = NextJobId();
    const std::u16string at = Name(next, c.suffix);
    switch (c.kind) {
      case kLink: ASSERT_TRUE(CreateSymbolicLinkW(at.c_str(), outside.c_str(), 0)); break;
      case kFolder: ASSERT_TRUE(CreateDirectoryW(at.c_str(), nullptr)); break;
      case kSecondName: ASSERT_TRUE(CreateHardLinkW(at.c_str(), outside.c_str(), nullptr)); break;
    }
    zwin::gdi::JobSpec spec;
    spec.documentName = u"Doc";
    spec.pages.resize(1);
    zwin::gdi::JobOutcome outcome;
    EXPECT_FALSE(zwin::gdi::RunJob(JobSetup(), spec, &outcome));
    EXPECT_EQ(outcome.error.call, "DrvStartDoc");
    EXPECT_EQ(outcome.error.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadMachineFile(outside), "outside");
    for (const char* suffix : {"", ".log"}) {
      if (suffix != std::string(c.suffix)) {
        EXPECT_FALSE(Exists(Name(next, suffix))) << suffix;
      }
    }
  }
}

}  // namespace
}  // namespace gr_doc_test
