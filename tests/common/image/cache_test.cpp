// The process's image cache and the "BCS" cache file beside the data file,
// in a fresh machine root: when the file is kept, trusted, ignored, deleted
// or rebuilt; keys; threads; the lock order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "model/mdl_cache_test_hooks.h"
#include "image_support.h"
#include "services/process_locks.h"
#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zwin/kernel.h"

namespace {

using img_test::ImageMachineTest;
using img_test::ImagePtr;

constexpr char16_t kFolder[] = u"C:\\models";
constexpr char16_t kData[] = u"C:\\models\\zelm.zmd";
constexpr char16_t kCache[] = u"C:\\models\\zelm.BCS";
constexpr LONGLONG kSecond = 10000000;

std::string Model(const char* version, const char* item = "ZVX_zdmJobBinder") {
  std::string text;
  if (version) text += std::string("*FileVersion: ") + version + "\n";
  text += std::string("*OpenUI *") + item + ": PickOne\n*" + item + " ZDMJOBBINDER_OFF: \"OFF\"\n*CloseUI: *" + item +
          "\n";
  return text;
}

// The bytes a compilation of the text gives, before relocation.
std::string ImageBytes(const std::string& text) {
  ImagePtr image = img_test::Build(text);
  return image ? img_test::Bytes(image.get()) : std::string();
}

// The text of a relocated image compiled from the text.
std::string Described(const std::string& text) {
  ImagePtr image = img_test::Build(text);
  if (!image || !MdlRelocateImage(image.get())) return "refused";
  return img_test::Describe(image.get());
}

class MdlCache : public ImageMachineTest {
 protected:
  void SetUp() override {
    ImageMachineTest::SetUp();
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
  }

  // A fresh process: the image cache is empty again.
  static const ModelImage* LoadAnew(const char16_t* path = kData) {
    MdlFreeCache();
    return MdlLoadForDataFile(nullptr, path);
  }

  static std::string CacheBytes() {
    std::string bytes;
    return img_test::ReadFile(kCache, &bytes) ? bytes : std::string("(none)");
  }

  // Writes the cache file with the bytes, older or newer than the data file.
  static void PutCache(const std::string& bytes, LONGLONG offset = kSecond) {
    img_test::WriteFile(kCache, bytes);
    img_test::SetLastWrite(kCache, img_test::Shifted(img_test::LastWrite(kData), offset));
  }
};

TEST_F(MdlCache, KeptOnlyForTheExpectedVersion) {
  struct Case {
    const char* version;
    bool kept;
  } cases[] = {{"9.00", true}, {"9.01", false}, {"8.00", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "no FileVersion");
    DeleteFileW(kCache);
    std::string text = Model(c.version);
    img_test::WriteFile(kData, text);
    const ModelImage* image = LoadAnew();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(img_test::Describe(image), Described(text));
    EXPECT_EQ(img_test::FileExists(kCache), c.kept);
    if (c.kept) {
      EXPECT_EQ(CacheBytes(), ImageBytes(text));
    }
  }
}

// A valid cache file is trusted: the image comes from it, not from the text,
// as long as it is not older than the data file.
TEST_F(MdlCache, CurrentCacheFileIsUsed) {
  std::string text = Model("9.00");
  img_test::WriteFile(kData, text);
  std::string other = Model("9.00", "ZVX_zdmMVInstalled");
  PutCache(ImageBytes(other), 0);  // same time stamp: not older
  const ModelImage* image = LoadAnew();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(img_test::Describe(image), Described(other));
  EXPECT_EQ(CacheBytes(), ImageBytes(other));
}

TEST_F(MdlCache, OlderCacheFileIsRebuilt) {
  std::string text = Model("9.00");
  img_test::WriteFile(kData, text);
  PutCache(ImageBytes(Model("9.00", "ZVX_zdmMVInstalled")), -kSecond);
  const ModelImage* image = LoadAnew();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(img_test::Describe(image), Described(text));
  EXPECT_EQ(CacheBytes(), ImageBytes(text));
  FILETIME cacheTime = img_test::LastWrite(kCache);
  FILETIME dataTime = img_test::LastWrite(kData);
  EXPECT_GE(CompareFileTime(&cacheTime, &dataTime), 0);
}

// A file whose size is not the header's is ignored: rebuilt for 9.00, left
// alone for another version.
TEST_F(MdlCache, SizeMismatchIsIgnored) {
  for (const char* version : {"9.00", "8.00"}) {
    SCOPED_TRACE(version);
    std::string text = Model(version);
    img_test::WriteFile(kData, text);
    std::string wrong = ImageBytes(Model(version, "ZVX_zdmMVInstalled")) + std::string(8, '\0');
    PutCache(wrong);
    const ModelImage* image = LoadAnew();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(img_test::Describe(image), Described(text));
    EXPECT_EQ(CacheBytes(), std::string(version) == "9.00" ? ImageBytes(text) : wrong);
  }
}

// A cache file of another FileVersion is deleted; a new one is written only
// when the data file carries the expected version.
TEST_F(MdlCache, OtherVersionIsDeleted) {
  std::string current = Model("9.00");
  img_test::WriteFile(kData, current);
  PutCache(ImageBytes(Model("8.00")));
  ASSERT_NE(LoadAnew(), nullptr);
  EXPECT_EQ(CacheBytes(), ImageBytes(current));

  std::string old = Model("8.00");
  img_test::WriteFile(kData, old);
  PutCache(ImageBytes(old));  // even a matching one: 8.00 is never kept
  const ModelImage* image = LoadAnew();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(img_test::Describe(image), Described(old));
  EXPECT_FALSE(img_test::FileExists(kCache));
}

// Cut and damaged cache files are refused and rebuilt from the text.
TEST_F(MdlCache, TruncatedAndGarbageFilesAreRebuilt) {
  std::string text = img_test::kAllKinds;
  img_test::WriteFile(kData, text);
  std::string good = ImageBytes(text);
  ASSERT_FALSE(good.empty());
  std::string headerOnly = good.substr(0, kMdlHeaderSize);
  std::string garbage = good;
  for (size_t i = kMdlHeaderSize; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
  std::string badHead = good;
  ULONGLONG intoHeader = 64;
  std::memcpy(&badHead[offsetof(ModelImageHeader, descriptors)], &intoHeader, 8);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"header only", headerOnly},
      {"garbage after the header", garbage},
      {"descriptor list in the header", badHead},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutCache(c.bytes);
    const ModelImage* image = LoadAnew();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(img_test::Describe(image), Described(text));
    EXPECT_EQ(CacheBytes(), good);
  }
}

// The key is the whole path without case: two data files of one name in two
// folders are two images, short paths are kept too, and a path that differs
// only in case is the same file.
TEST_F(MdlCache, KeyIsTheWholePathWithoutCase) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\a", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\b", nullptr));
  std::string textA = Model("9.00");
  std::string textB = Model("9.00", "ZVX_zdmMVInstalled");
  img_test::WriteFile(u"C:\\a\\zelm.zmd", textA);
  img_test::WriteFile(u"C:\\b\\zelm.zmd", textB);
  img_test::WriteFile(u"C:\\z.zmd", textB);
  const ModelImage* a = MdlLoadForDataFile(nullptr, u"C:\\a\\zelm.zmd");
  const ModelImage* b = MdlLoadForDataFile(nullptr, u"C:\\b\\zelm.zmd");
  const ModelImage* shortPath = MdlLoadForDataFile(nullptr, u"C:\\z.zmd");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(shortPath, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(img_test::Describe(a), Described(textA));
  EXPECT_EQ(img_test::Describe(b), Described(textB));
  EXPECT_EQ(MdlLoadForDataFile(nullptr, u"C:\\z.zmd"), shortPath);
  EXPECT_EQ(MdlLoadForDataFile(nullptr, u"c:\\A\\ZELM.ZMD"), a);
  EXPECT_EQ(zelm::test::MdlCacheEntryCount(), 3);
  EXPECT_TRUE(img_test::FileExists(u"C:\\a\\zelm.BCS"));
  EXPECT_TRUE(img_test::FileExists(u"C:\\b\\zelm.BCS"));
}

TEST(MdlCacheFile, NameTakesTheExtensionOfTheFileName) {
  struct Case {
    const char16_t* data;
    const char16_t* cache;
  } cases[] = {
      {u"C:\\a\\zelm.zmd", u"C:\\a\\zelm.BCS"},
      {u"C:\\dir.v2\\zelmdata", u"C:\\dir.v2\\zelmdata.BCS"},
      {u"C:\\a\\zelm.zmd.zmd", u"C:\\a\\zelm.zmd.BCS"},
      {u"C:\\a\\zelm.", u"C:\\a\\zelm.BCS"},
      {u"C:/x.y/zelm", u"C:/x.y/zelm.BCS"},
      {u"zelm", u"zelm.BCS"},
      // Two data files that differ only in extension share one cache file.
      {u"C:\\a\\zelm.abc", u"C:\\a\\zelm.BCS"},
  };
  for (const Case& c : cases) {
    WCHAR* path = MdlCacheFilePath(c.data);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path), std::u16string(c.cache));
    MdlFree(path);
  }
}

// Threads that load the same data file at once get one image, compiled once.
TEST_F(MdlCache, ThreadsLoadingAtOnceGetOneImage) {
  img_test::WriteFile(kData, img_test::ReadSample());
  MdlFreeCache();
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::vector<const ModelImage*> images(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      images[i] = MdlLoadForDataFile(nullptr, kData);
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(images[0], nullptr);
  for (const ModelImage* image : images) EXPECT_EQ(image, images[0]);
  EXPECT_EQ(zelm::test::MdlCacheEntryCount(), 1);
}

// A load waiting for the global mutex holds no local lock: a load without
// the global lock goes on meanwhile.
TEST_F(MdlCache, WaitingForTheGlobalMutexHoldsNoLocalLock) {
  HANDLE printer = InstallPrinter(Model("9.00"));
  ASSERT_NE(printer, nullptr);
  img_test::WriteFile(kData, Model("9.00"));
  SettingsContext* context = CreateContext(printer);
  ASSERT_NE(context, nullptr);
  MdlFreeCache();

  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread owner([&] {
    EXPECT_EQ(LockGlobalMutex(nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    held = true;
    while (!release.load()) Sleep(1);
    UnlockGlobalMutex(nullptr);
  });
  while (!held.load()) std::this_thread::yield();
  auto waiting = std::async(std::launch::async, [&] { return MdlLoadForPrinter(context); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  auto meanwhile = std::async(std::launch::async, [] { return MdlLoadForDataFile(nullptr, kData); });
  bool finished = meanwhile.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  release = true;
  owner.join();
  EXPECT_TRUE(finished);
  EXPECT_NE(meanwhile.get(), nullptr);
  EXPECT_NE(waiting.get(), nullptr);
  SettingsContextDestroy(context, CTX_DESTROY);
}

// A context of an installed printer gets its image from the text, then in a
// later process from the cache file written beside the data file.
TEST_F(MdlCache, ContextGetsItsImageFromTextThenFromTheCacheFile) {
  std::string sample = img_test::ReadSample();
  HANDLE printer = InstallPrinter(sample);
  ASSERT_NE(printer, nullptr);
  std::u16string data = DriverFile(u"zelm.zmd");
  std::u16string cache = DriverFile(u"zelm.BCS");
  EXPECT_FALSE(img_test::FileExists(cache));

  SettingsContext* context = CreateContext(printer);
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->modelImage, nullptr);
  EXPECT_EQ(img_test::Describe(context->modelImage), Described(sample));
  std::string bytes;
  ASSERT_TRUE(img_test::ReadFile(cache, &bytes));
  EXPECT_EQ(bytes, ImageBytes(sample));
  // A second context of the process shares the image.
  SettingsContext* second = CreateContext(printer, CTXF_NOMUTEX);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->modelImage, context->modelImage);
  SettingsContextDestroy(second, CTX_DESTROY);
  SettingsContextDestroy(context, CTX_DESTROY);

  // A later process: the data file now says less, but the cache file is not
  // older than it, so the image comes from the cache file.
  zelm::test::ResetProcessState();
  MdlFreeCache();
  FILETIME stamp = img_test::LastWrite(data);
  img_test::WriteFile(data, Model("9.00"));
  img_test::SetLastWrite(data, stamp);
  context = CreateContext(printer);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(img_test::Describe(context->modelImage), Described(sample));
  SettingsContextDestroy(context, CTX_DESTROY);
}

// No data file: no image, and so no context.
TEST_F(MdlCache, MissingDataFileGivesNoImage) {
  EXPECT_EQ(MdlLoadForDataFile(nullptr, u"C:\\models\\none.zmd"), nullptr);
  EXPECT_EQ(MdlLoadForDataFile(nullptr, u""), nullptr);
  EXPECT_EQ(MdlLoadForPrinter(nullptr), nullptr);
  EXPECT_EQ(zelm::test::MdlCacheEntryCount(), 0);
}

}  // namespace
