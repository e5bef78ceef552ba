// A fresh machine root per test with the driver package installed through
// the print host's library (or a copy of the package whose model text the
// test changed), the wall clock standing still, and readers of what a job
// holds: its blocks and texts as golden text, its image formats and page
// sizes. Golden texts are in golden/; ZELM_UPDATE_GOLDEN=1 rewrites them.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "print_host.h"
#include "support/machine_fixture.h"
#include "support/surface_png.h"
#include "zelmjob_walk.h"
#include "zwin/files.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/harness.h"
#include "zwin/gdi/objects.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace e2e_test {

using zwin_test::ReadMachineFile;

// 2026-03-02 09:30:00 as FILETIME ticks.
constexpr ULONGLONG kWallClock = 134169174000000000ull;

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Text with line ends, escape and other control bytes made visible.
inline std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n    ";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

// What a job holds, read with the decoder library's walk.
struct JobView {
  std::string golden;                // block order and texts, page-begin records
  std::vector<std::string> texts;    // payloads of the F3, F4 and F1 blocks, in order
  std::vector<unsigned> imageFormats;  // byte 2 of every image record
  struct PageBegin {
    long width, length;
    unsigned xdpi, ydpi;
  };
  std::vector<PageBegin> pageBegins;
};

inline int ViewBlock(void* context, const ZjBlock* b) {
  auto* v = static_cast<JobView*>(context);
  char head[16];
  std::snprintf(head, sizeof(head), "%02X", b->type);
  std::string payload(reinterpret_cast<const char*>(b->data), b->length);
  if (b->type == 0xF5) {
    // A run of command blocks shows once: how the stream is cut is the stream's business.
    if (v->golden.size() < 3 || v->golden.compare(v->golden.size() - 3, 3, "F5\n") != 0) v->golden += "F5\n";
    return 1;
  }
  if (b->type == 0xF3 || b->type == 0xF4 || b->type == 0xF1) {
    v->texts.push_back(payload);
    v->golden += std::string(head) + " " + Visible(payload) + "\n";
  } else if (b->type == 0xF7) {
    v->golden += std::string(head) + " device mode, " + std::to_string(b->length) + " bytes\n";
  } else {
    v->golden += std::string(head) + "\n";
  }
  return 1;
}

inline int ViewRecord(void* context, const ZjRecord* r) {
  auto* v = static_cast<JobView*>(context);
  if (r->opcode == 0x20 && r->length >= 3) v->imageFormats.push_back(r->data[2]);
  if (r->opcode == 0x60 && r->length >= 16) {
    auto le32 = [&](size_t at) {
      return static_cast<long>(r->data[at] | (r->data[at + 1] << 8) | (r->data[at + 2] << 16) |
                               (static_cast<unsigned long>(r->data[at + 3]) << 24));
    };
    JobView::PageBegin p{le32(4), le32(8), static_cast<unsigned>(r->data[12] | (r->data[13] << 8)),
                         static_cast<unsigned>(r->data[14] | (r->data[15] << 8))};
    v->pageBegins.push_back(p);
  }
  return 1;
}

inline JobView ViewJob(const std::string& job) {
  JobView v;
  ZjWalker walker = {&v, ViewBlock, ViewRecord};
  EXPECT_EQ(ZjWalk(reinterpret_cast<const unsigned char*>(job.data()), job.size(), &walker), 1);
  for (size_t i = 0; i < v.pageBegins.size(); i++) {
    const JobView::PageBegin& p = v.pageBegins[i];
    v.golden += "page " + std::to_string(i + 1) + " begin " + std::to_string(p.width) + "x" +
                std::to_string(p.length) + " dots " + std::to_string(p.xdpi) + "x" + std::to_string(p.ydpi) +
                " dpi\n";
  }
  return v;
}

// Compares text with golden/<name>.txt, or rewrites it with ZELM_UPDATE_GOLDEN=1.
inline void ExpectGolden(const std::string& name, const std::string& text) {
  std::string path = std::string(ZELM_GOLDEN_DIR) + "/" + name + ".txt";
  const char* update = std::getenv("ZELM_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::exists(path, ec)) << path << " is missing; run with ZELM_UPDATE_GOLDEN=1 to write it";
  EXPECT_EQ(ReadHostFile(path), text) << "golden " << path << " (ZELM_UPDATE_GOLDEN=1 rewrites it)";
}

// FNV-1a over pixels as 0x00RRGGBB, top row first.
inline uint64_t PixelsHash(const std::vector<uint32_t>& rgb) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t v : rgb) {
    for (int i = 0; i < 3; i++) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Width, height and PixelsHash of a PNG file, or false when it does not read.
inline bool PngSize(const std::string& path, unsigned* width, unsigned* height, uint64_t* hash = nullptr) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  *width = image.width;
  *height = image.height;
  if (hash) {
    std::vector<uint32_t> rgb(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < rgb.size(); i++)
      rgb[i] = (uint32_t(pixels[3 * i]) << 16) | (uint32_t(pixels[3 * i + 1]) << 8) | pixels[3 * i + 2];
    *hash = PixelsHash(rgb);
  }
  return ok;
}

// Each page the driver drew, compared with the engine's reference rendering.
struct ReferenceCheck {
  bool monochrome = false;
  ULONG expectedFormat = BMF_1BPP;
  std::vector<std::string> problems;
  unsigned pages = 0;
  std::vector<uint64_t> pictureHashes;  // PixelsHash of each page's picture
};

inline void CompareWithReference(void* context, zwin::gdi::Harness* h, const zwin::gdi::PageSpec& page,
                                 const zwin::gdi::PageOutcome& outcome) {
  auto* check = static_cast<ReferenceCheck*>(context);
  unsigned n = ++check->pages;
  SURFOBJ* drawn = EngLockSurface(outcome.picture);
  HSURF reference = zwin::gdi::RenderReference(h, page);
  SURFOBJ* ref = reference ? EngLockSurface(reference) : nullptr;
  std::vector<uint32_t> rgb;
  check->pictureHashes.push_back(drawn && zwin::gdi::ReadSurfaceRgb(drawn, &rgb) ? PixelsHash(rgb) : 0);
  rgb = std::vector<uint32_t>();
  if (!drawn || !ref) {
    check->problems.push_back("page " + std::to_string(n) + ": no picture or no reference");
  } else {
    if (drawn->iBitmapFormat != check->expectedFormat)
      check->problems.push_back("page " + std::to_string(n) + ": format " + std::to_string(drawn->iBitmapFormat));
    zwin::gdi::CompareRules rules;
    rules.stretchesHalftoned = check->monochrome;
    zwin::gdi::Comparison c;
    zwin::gdi::ComparePictures(drawn, ref, page, rules, &c);
    if (!c.same) {
      std::string name = "e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         "-page-" + std::to_string(n);
      check->problems.push_back("page " + std::to_string(n) + ": " + std::to_string(c.differing) +
                                " pixels differ from the reference, first at " + std::to_string(c.first.x) + "," +
                                std::to_string(c.first.y) + " (" + zwin_test::SaveSurfacePicture(drawn, name) +
                                ", " + zwin_test::SaveSurfacePicture(ref, name + "-reference") + ")");
    }
  }
  if (ref) EngUnlockSurface(ref);
  if (reference) EngDeleteSurface(reference);
  if (drawn) EngUnlockSurface(drawn);
}

class E2eTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    zwin::MachineProfile profile = zwin::GetMachineProfile();
    profile.wallClock = kWallClock;
    zwin::SetMachineProfile(profile);
    out_ = zwin_test::MakeTempFolder("zelm-e2e-");
  }

  void TearDown() override {
    std::error_code ec;
    if (!package_.empty()) std::filesystem::remove_all(package_, ec);
    std::filesystem::remove_all(out_, ec);
    MachineTest::TearDown();
  }

  // Installs the build's driver package, or a copy whose model text `edit` changed.
  void Install(const std::function<void(std::string*)>& edit = nullptr) {
    std::string package = ZELMPRINT_PACKAGE_DIR;
    if (edit) {
      package_ = zwin_test::MakeTempFolder("zelm-e2e-package-");
      for (const auto& entry : std::filesystem::directory_iterator(ZELMPRINT_PACKAGE_DIR))
        std::filesystem::copy_file(entry.path(), package_ + "/" + entry.path().filename().string());
      std::string model = ReadHostFile(package_ + "/zelmdata.zmd");
      edit(&model);
      std::ofstream(package_ + "/zelmdata.zmd", std::ios::binary | std::ios::trunc) << model;
      package = package_;
    }
    std::string message;
    ASSERT_EQ(ZpInstall(Root(), package, &message), 1) << message;
  }

  ZpPrintOptions Options(const std::string& name) const {
    ZpPrintOptions o;
    o.root = Root();
    o.out = out_ + "/" + name + ".zelm";
    o.pictures = true;
    o.check = true;
    return o;
  }

  // Prints; the job copy's bytes, or "" when the print failed.
  std::string Print(const ZpPrintOptions& options, ZpPrintResult* result) {
    if (!ZpPrint(options, result)) return "";
    return ReadHostFile(options.out);
  }

  // Runs zelmprint with the arguments; its exit status and everything it wrote.
  static int Run(const std::string& args, std::string* output) {
    std::string command = std::string(ZELMPRINT_PROGRAM) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t got = 0;
    output->clear();
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, got);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The model text with the default of an item's identifier set to `value`.
  static void SetDefault(std::string* model, const std::string& identifier, const std::string& value) {
    std::string key = "*Default" + identifier + ":";
    size_t at = model->find(key);
    ASSERT_NE(at, std::string::npos) << key;
    size_t end = model->find('\n', at);
    model->replace(at, end - at, key + " " + value);
  }

  // The model text with the default of a Numeric item's block set to `value`
  // (the second number of its NumericValue).
  static void SetNumericDefault(std::string* model, const std::string& identifier, const std::string& value) {
    size_t block = model->find("*OpenUI *" + identifier + ":");
    ASSERT_NE(block, std::string::npos) << identifier;
    size_t at = model->find("*NumericValue:", block);
    ASSERT_NE(at, std::string::npos) << identifier;
    at = model->find('"', at);
    size_t first = model->find(' ', at);
    size_t second = model->find(' ', first + 1);
    ASSERT_TRUE(at != std::string::npos && first != std::string::npos && second != std::string::npos);
    model->replace(first + 1, second - first - 1, value);
  }

  std::string out_;
  std::string package_;
};

}  // namespace e2e_test
