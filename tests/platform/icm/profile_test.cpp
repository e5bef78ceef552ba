// Opening and closing profiles: memory buffers, files with their share and
// creation modes, malformed bytes, and checked handles.
#include <functional>

#include "icm_fixture.h"

namespace icm_test {
namespace {

// A bare name that resolves in the colour folder. kProfilePath names the same file by its full
// path.
const std::u16string kProfileName = u"test.icc";
const std::u16string kProfilePath = std::u16string(kColourFolder) + u"\\test.icc";

TEST_F(ColourTest, MalformedMemoryProfilesFail) {
  const Bytes good = SrgbProfile();
  ASSERT_GT(good.size(), 200u);
  // The tag table's count sits at offset 128, and its 12-byte entries start at 132 as signature,
  // offset and size. The first entry's offset is therefore at firstTag + 4 and its size at
  // firstTag + 8.
  size_t firstTag = 132;
  struct Case {
    const char* name;
    std::function<void(Bytes*)> change;
  };
  // Each case damages a copy of a good sRGB profile in one way. Offset 0 holds the declared size,
  // 36 the profile signature and 128 the tag count. The last two cases give the first tag a size
  // that runs past the end, or an offset inside the 128-byte header.
  const Case cases[] = {
      {"cut to half", [](Bytes* b) { b->resize(b->size() / 2); }},
      {"one byte short", [](Bytes* b) { b->pop_back(); }},
      {"header only", [](Bytes* b) { b->resize(128); }},
      {"empty", [](Bytes* b) { b->clear(); }},
      {"not a profile", [](Bytes* b) { b->assign(1000, 'Z'); }},
      {"wrong signature", [](Bytes* b) { (*b)[36] = 'x'; }},
      {"declared size beyond the buffer", [](Bytes* b) { PutBigEndian32(b, 0, static_cast<DWORD>(b->size() + 4)); }},
      {"declared size inside the header", [](Bytes* b) { PutBigEndian32(b, 0, 100); }},
      {"tag table beyond the end", [](Bytes* b) { PutBigEndian32(b, 128, 0xFFFFFFFFu); }},
      {"tag running past the end", [&](Bytes* b) { PutBigEndian32(b, firstTag + 8, 0x7FFFFFFFu); }},
      {"tag inside the header", [&](Bytes* b) { PutBigEndian32(b, firstTag + 4, 8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy each round, so the cases do not build on one another.
    Bytes bytes = good;
    c.change(&bytes);
    // Cleared first, so the expected error must come from this call.
    SetLastError(0);
    EXPECT_EQ(OpenMemory(bytes), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));
  }
  // Trailing bytes after the profile's own size are not part of it.
  Bytes padded = good;
  // 64 extra bytes are added, but the declared size at offset 0 still names the original length,
  // so the profile reads as whole.
  padded.resize(good.size() + 64, 0xEE);
  HPROFILE h = OpenMemory(padded);
  EXPECT_NE(h, nullptr) << GetLastError();
  EXPECT_TRUE(CloseColorProfile(h));
}

TEST_F(ColourTest, BadOpenArguments) {
  Bytes srgb = SrgbProfile();
  PROFILE good = MemoryProfile(srgb);
  PROFILE noData = good;
  noData.pProfileData = nullptr;
  PROFILE badType = good;
  // Type 3 is neither PROFILE_FILENAME nor PROFILE_MEMBUFFER.
  badType.dwType = 3;
  std::u16string empty;
  // An empty name still carries its NUL, so cbDataSize is 2, but no file is named.
  PROFILE noName = FileProfile(empty);
  WCHAR unterminated[4] = {u'a', u'b', u'c', u'd'};
  // Four characters and a size of 8 bytes leave no room for a terminator.
  PROFILE longName{PROFILE_FILENAME, unterminated, sizeof unterminated};
  struct Case {
    const char* name;
    PROFILE* profile;
    DWORD access;
  };
  // Every case must fail with ERROR_INVALID_PARAMETER. Access values 0 and 3 are neither
  // PROFILE_READ nor PROFILE_READWRITE.
  const Case cases[] = {
      {"no record", nullptr, PROFILE_READ},
      {"no data", &noData, PROFILE_READ},
      {"unknown type", &badType, PROFILE_READ},
      {"access 0", &good, 0},
      {"access 3", &good, 3},
      {"empty file name", &noName, PROFILE_READ},
      {"name without its NUL", &longName, PROFILE_READ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(OpenColorProfileW(c.profile, c.access, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A memory profile ignores the share and creation modes, and the caller's
  // buffer may go as soon as the handle exists.
  Bytes copy = srgb;
  PROFILE p = MemoryProfile(copy);
  // Share mode 0 and creation mode 77 are passed, and the open is still expected to succeed for a
  // memory profile.
  HPROFILE h = OpenColorProfileW(&p, PROFILE_READWRITE, 0, 77);
  ASSERT_NE(h, nullptr) << GetLastError();
  // The buffer is zeroed and freed before the transform is made, so the handle must have kept its
  // own copy of the bytes.
  std::fill(copy.begin(), copy.end(), 0);
  copy.clear();
  copy.shrink_to_fit();
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
  HTRANSFORM t = CreateColorTransformW(&lcs, h, nullptr, BEST_MODE);
  EXPECT_NE(t, nullptr) << GetLastError();
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(h));
}

TEST_F(ColourTest, HandlesAreChecked) {
  HPROFILE profile = OpenMemory(SrgbProfile());
  ASSERT_NE(profile, nullptr);
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
  HTRANSFORM transform = CreateColorTransformW(&lcs, profile, nullptr, BEST_MODE);
  ASSERT_NE(transform, nullptr);
  HANDLE file = CreateFileW(u"C:\\other.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);

  // Checks both the failure and the last error for one call.
  auto expectInvalid = [](BOOL result, const char* what) {
    EXPECT_FALSE(result) << what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << what;
  };
  // Foreign handles: each kind is refused by the others' calls and survives.
  expectInvalid(CloseColorProfile(transform), "transform as a profile");
  expectInvalid(DeleteColorTransform(profile), "profile as a transform");
  expectInvalid(CloseColorProfile(file), "file as a profile");
  expectInvalid(DeleteColorTransform(file), "file as a transform");
  expectInvalid(CloseColorProfile(nullptr), "null profile");
  expectInvalid(DeleteColorTransform(nullptr), "null transform");
  expectInvalid(CloseHandle(profile), "profile given to CloseHandle");
  SetLastError(0);
  // A transform handle is passed in the destination profile slot.
  EXPECT_EQ(CreateColorTransformW(&lcs, transform, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  // A file handle is passed in the target profile slot.
  EXPECT_EQ(CreateColorTransformW(&lcs, profile, file, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Only CloseHandle accepts the file handle.
  EXPECT_TRUE(CloseHandle(file));

  // The transform outlives its profile; closed handles stay closed.
  EXPECT_TRUE(CloseColorProfile(profile));
  expectInvalid(CloseColorProfile(profile), "profile closed twice");
  // A transform keeps working after its destination profile is closed.
  EXPECT_EQ(Translate(transform, 65535, 65535, 65535).size(), 3u);
  SetLastError(0);
  // A closed profile can no longer make transforms.
  EXPECT_EQ(CreateColorTransformW(&lcs, profile, nullptr, BEST_MODE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(DeleteColorTransform(transform));
  expectInvalid(DeleteColorTransform(transform), "transform deleted twice");
  // A deleted transform translates nothing, so Translate returns empty.
  EXPECT_TRUE(Translate(transform, 0, 0, 0).empty());

  // A handle value is not given out again.
  HPROFILE again = OpenMemory(SrgbProfile());
  ASSERT_NE(again, nullptr);
  // Opening a new profile after the first was closed must not hand back the old handle value.
  EXPECT_NE(again, profile);
  EXPECT_TRUE(CloseColorProfile(again));
}

TEST_F(ColourTest, FileProfilesByNameAndPath) {
  ASSERT_TRUE(MakeColourFolder());
  // The file is written under the colour folder, so the bare name in names[0] resolves to it.
  ASSERT_TRUE(PutFile(kProfilePath, SrgbProfile()));
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
  // Three spellings of one file: the bare name, the full path, and a path with forward slashes and
  // mixed case. Each must open.
  const std::u16string names[] = {kProfileName, kProfilePath, u"c:/windows/system32/SPOOL/drivers/color/TEST.ICC"};
  for (const std::u16string& name : names) {
    PROFILE p = FileProfile(name);
    HPROFILE h = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, nullptr) << GetLastError();
    HTRANSFORM t = CreateColorTransformW(&lcs, h, nullptr, BEST_MODE);
    EXPECT_NE(t, nullptr) << GetLastError();
    EXPECT_TRUE(DeleteColorTransform(t));
    EXPECT_TRUE(CloseColorProfile(h));
  }
  // A cut-off file is as malformed as a cut-off buffer.
  Bytes cut = SrgbProfile();
  // The file is cut ten bytes short of its declared size.
  cut.resize(cut.size() - 10);
  ASSERT_TRUE(PutFile(std::u16string(kColourFolder) + u"\\cut.icc", cut));
  const std::u16string cutName = u"cut.icc";
  PROFILE p = FileProfile(cutName);
  SetLastError(0);
  EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));

  // The logical colour space may name the source profile: here one whose red
  // and blue are swapped, so full red arrives as blue.
  ASSERT_TRUE(PutFile(std::u16string(kColourFolder) + u"\\swapped.icc", RgbProfile(2, 1, 0, 2.2)));
  HPROFILE dest = OpenMemory(SrgbProfile());
  ASSERT_NE(dest, nullptr);
  LOGCOLORSPACEW named = ColourSpace(LCS_sRGB, LCS_GM_GRAPHICS);
  // sizeof includes the terminating NUL, so the whole name is copied.
  std::memcpy(named.lcsFilename, u"swapped.icc", sizeof(u"swapped.icc"));
  // The source colours come from the file named in lcsFilename, as the swapped result below shows.
  HTRANSFORM t = CreateColorTransformW(&named, dest, nullptr, BEST_MODE);
  ASSERT_NE(t, nullptr) << GetLastError();
  std::vector<WORD> red = Translate(t, 65535, 0, 0);
  ASSERT_EQ(red.size(), 3u);
  // Full red in must come out with almost no red (under 1000 of 65535) and nearly full blue.
  EXPECT_LT(red[0], 1000);
  EXPECT_GT(red[2], 64000);
  EXPECT_TRUE(DeleteColorTransform(t));
  EXPECT_TRUE(CloseColorProfile(dest));
}

TEST_F(ColourTest, FileShareModesHoldWhileTheProfileIsOpen) {
  ASSERT_TRUE(MakeColourFolder());
  ASSERT_TRUE(PutFile(kProfilePath, SrgbProfile()));
  PROFILE p = FileProfile(kProfileName);

  // With share mode 0, no other open of the file may succeed while this handle lives.
  HPROFILE exclusive = OpenColorProfileW(&p, PROFILE_READ, 0, OPEN_EXISTING);
  ASSERT_NE(exclusive, nullptr) << GetLastError();
  SetLastError(0);
  EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(CloseColorProfile(exclusive));

  // Two readers that both share read access can be open at once.
  HPROFILE a = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  HPROFILE b = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  // Both read; neither lets a writer in.
  SetLastError(0);
  // A read-write open is refused because the open handles share only reading.
  EXPECT_EQ(OpenColorProfileW(&p, PROFILE_READWRITE, FILE_SHARE_READ, OPEN_EXISTING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(CloseColorProfile(a));
  EXPECT_TRUE(CloseColorProfile(b));
  // With every other handle closed, an exclusive writer opens.
  HPROFILE writer = OpenColorProfileW(&p, PROFILE_READWRITE, 0, OPEN_EXISTING);
  EXPECT_NE(writer, nullptr) << GetLastError();
  EXPECT_TRUE(CloseColorProfile(writer));
}

TEST_F(ColourTest, FileCreationModes) {
  ASSERT_TRUE(MakeColourFolder());
  const Bytes srgb = SrgbProfile();
  LOGCOLORSPACEW lcs = ColourSpace(LCS_sRGB);
  struct Case {
    const char* name;
    bool exists;
    DWORD access;
    DWORD creation;
    DWORD error;  // 0: opens
    bool blank;   // opens blank: no transform, the file is empty
  };
  // Blank cases leave an empty file: either a new file, or one truncated by CREATE_ALWAYS or
  // TRUNCATE_EXISTING. Such a profile opens but gives no transform, and the file stays at 0 bytes
  // after close.
  const Case cases[] = {
      {"open existing", true, PROFILE_READ, OPEN_EXISTING, 0, false},
      {"open missing", false, PROFILE_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false},
      {"open always, existing", true, PROFILE_READ, OPEN_ALWAYS, 0, false},
      {"open always, new", false, PROFILE_READWRITE, OPEN_ALWAYS, 0, true},
      {"create new, existing", true, PROFILE_READWRITE, CREATE_NEW, ERROR_FILE_EXISTS, false},
      {"create new", false, PROFILE_READWRITE, CREATE_NEW, 0, true},
      {"create always, existing", true, PROFILE_READWRITE, CREATE_ALWAYS, 0, true},
      {"truncate existing", true, PROFILE_READWRITE, TRUNCATE_EXISTING, 0, true},
      {"truncate missing", false, PROFILE_READWRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, false},
  };
  const std::u16string path = std::u16string(kColourFolder) + u"\\mode.icc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no file. The result is ignored because the file may not be there.
    DeleteFileW(path.c_str());
    if (c.exists) {
      // Cases that need an existing file get a full sRGB profile.
      ASSERT_TRUE(PutFile(path, srgb));
    }
    // Opened by bare name, so the path resolves through the colour folder.
    const std::u16string name = u"mode.icc";
    PROFILE p = FileProfile(name);
    SetLastError(0);
    // Share mode 0 is used for every case; only access and creation vary.
    HPROFILE h = OpenColorProfileW(&p, c.access, 0, c.creation);
    if (c.error) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
      // Failed opens have nothing to close or measure.
      continue;
    }
    ASSERT_NE(h, nullptr) << GetLastError();
    SetLastError(0);
    HTRANSFORM t = CreateColorTransformW(&lcs, h, nullptr, BEST_MODE);
    if (c.blank) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE));
    } else {
      EXPECT_NE(t, nullptr) << GetLastError();
      EXPECT_TRUE(DeleteColorTransform(t));
    }
    EXPECT_TRUE(CloseColorProfile(h));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    // Closing must leave a blank file at 0 bytes and a full one at its original size.
    EXPECT_EQ(data.nFileSizeLow, c.blank ? 0u : srgb.size());
  }
}

}  // namespace
}  // namespace icm_test
