// The sample document through zelmgr.dll on the sample printer: each page
// as the driver's bands held it equals the engine's reference rendering.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "installed_sample.h"
#include "print_host.h"
#include "sample_document.h"
#include "support/machine_fixture.h"
#include "support/surface_png.h"
#include "zwin/gdi/engine.h"

namespace {

// name becomes the test's name suffix and part of the saved picture names. format is the surface
// format the driver must enable for this paper, colour and resolution.
struct Case {
  const char* name;
  const char* paper;
  bool colour;
  int dpi;
  bool landscape;
  ULONG format;
};

// Googletest calls this to print a parameter, so failure output shows the case name rather than
// the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SampleDocumentTest : public InstalledSampleTest, public ::testing::WithParamInterface<Case> {
 protected:
  // The harness is freed here rather than in the test body, because a failed ASSERT returns from
  // the test early.
  void TearDown() override {
    if (h_ != nullptr) zwin::gdi::DeleteHarness(h_);
    InstalledSampleTest::TearDown();
  }

  zwin::gdi::Harness* h_ = nullptr;
};

TEST_P(SampleDocumentTest, EveryPageAsTheDriverDrewItEqualsTheReference) {
  const Case& c = GetParam();
  zwin::gdi::HarnessSetup setup;
  setup.printer = ZP_PRINTER_NAME;
  ZpPrintOptions options;
  options.paper = c.paper;
  options.colour = c.colour;
  options.resolution = c.dpi;
  options.landscape = c.landscape;
  std::string error;
  // The devmode is built from the same options a print would use. An empty result means it could
  // not be built, and error says why.
  setup.devmode = ZpPublicDevmode(options, &error);
  ASSERT_FALSE(setup.devmode.empty()) << error;
  // Load has to come before Enable. Each failure reports the call that failed.
  h_ = zwin::gdi::CreateHarness(setup);
  ASSERT_TRUE(zwin::gdi::HarnessLoad(h_)) << zwin::gdi::HarnessLastError(h_).call;
  ASSERT_TRUE(zwin::gdi::HarnessEnable(h_)) << zwin::gdi::HarnessLastError(h_).call;
  zwin::gdi::HarnessState state = {};
  ASSERT_TRUE(zwin::gdi::GetHarnessState(h_, &state));
  // These check that the driver honoured the devmode: format, resolution, and orientation judged
  // by the wider dimension.
  ASSERT_EQ(state.surface->iBitmapFormat, c.format);
  ASSERT_EQ(state.gdiinfo.ulLogPixelsX, static_cast<ULONG>(c.dpi));
  EXPECT_EQ(state.gdiinfo.ulHorzRes > state.gdiinfo.ulVertRes, c.landscape);

  SampleDocumentInfo info;
  info.printer = ZP_PRINTER_NAME;
  info.driver = ZP_DRIVER_NAME;
  info.paper = std::u16string(c.paper, c.paper + std::strlen(c.paper));
  // Only 600 and 1200 are used by the cases, so any other dpi would be labelled 1200.
  info.resolution = c.dpi == 600 ? u"600 dpi" : u"1200 dpi";
  info.date = u"2026-12-13 15:40";
  // The document is laid out on the page size the driver reports, so its drawing fits the enabled
  // surface.
  info.width = static_cast<LONG>(state.gdiinfo.ulHorzRes);
  info.height = static_cast<LONG>(state.gdiinfo.ulVertRes);
  info.dpi = state.gdiinfo.ulLogPixelsX;
  info.colour = c.colour;
  std::vector<zwin::gdi::PageSpec> pages = SampleDocumentPages(info);
  ASSERT_EQ(pages.size(), 2u);

  ASSERT_TRUE(zwin::gdi::HarnessStartDoc(h_, u"Sample")) << zwin::gdi::HarnessLastError(h_).call;
  // The state is read again after StartDoc, and its jobId is what locates the job file at the end.
  ASSERT_TRUE(zwin::gdi::GetHarnessState(h_, &state));
  for (size_t p = 0; p < pages.size(); p++) {
    zwin::gdi::PageOutcome outcome;
    ASSERT_TRUE(zwin::gdi::HarnessPage(h_, pages[p], &outcome)) << zwin::gdi::HarnessLastError(h_).call;
    for (size_t i = 0; i < outcome.ops.size(); i++)
      EXPECT_FALSE(outcome.ops[i].failed) << "page " << p + 1 << " operation " << i;
    // More than two bands means page 2's band edges, checked below, are real cuts inside the page.
    EXPECT_GT(outcome.bands.size(), 2u) << "page " << p + 1;
    if (p == 1) {
      // Every band edge cuts through a line of text and through the image.
      for (size_t b = 1; b < outcome.bands.size(); b++) {
        LONG edge = outcome.bands[b].y;
        if (edge >= info.height) continue;  // the band after a page that fills its last band
        bool text = false, image = false;
        for (const zwin::gdi::DrawOp& op : pages[p].ops) {
          if (op.kind == zwin::gdi::DrawKind::Text) {
            LONG ascent = 0, descent = 0;
            zwin::gdi::TestFontExtent(op.font, &ascent, &descent);
            // A text line spans from origin.y - ascent to origin.y + descent, and the edge must
            // fall strictly inside. With origin 100, ascent 30 and descent 8, edges 71 to 107
            // count.
            text = text || (op.text.origin.y - ascent < edge && edge < op.text.origin.y + descent);
          } else if (op.kind == zwin::gdi::DrawKind::BitBlt) {
            // The image counts only if the edge falls strictly between its top and bottom, not on
            // either one.
            image = image || (op.dest.top < edge && edge < op.dest.bottom);
          }
        }
        EXPECT_TRUE(text && image) << "band edge at " << edge;
      }
    }
    ASSERT_NE(outcome.picture, nullptr);
    SURFOBJ* picture = EngLockSurface(outcome.picture);
    HSURF reference = zwin::gdi::RenderReference(h_, pages[p]);
    SURFOBJ* ref = EngLockSurface(reference);
    ASSERT_NE(ref, nullptr);
    zwin::gdi::CompareRules rules;
    // In mono, stretched areas are halftoned, so the comparison leaves them out and lists them in
    // notCompared.
    rules.stretchesHalftoned = !c.colour;
    zwin::gdi::Comparison comparison;
    ASSERT_TRUE(zwin::gdi::ComparePictures(picture, ref, pages[p], rules, &comparison));
    std::string name = std::string("sample-") + c.name + "-page-" + std::to_string(p + 1);
    EXPECT_TRUE(comparison.same) << "page " << p + 1 << ": " << comparison.differing << " pixels, first at "
                                 << comparison.first.x << "," << comparison.first.y << " ("
                                 << comparison.actual << " for " << comparison.expected << ") "
                                 << zwin_test::SaveSurfacePicture(picture, name) << " "
                                 << zwin_test::SaveSurfacePicture(ref, name + "-reference");
    // Only the mono first page is expected to have an area left out, since only its stretch is
    // affected.
    EXPECT_EQ(comparison.notCompared.size(), !c.colour && p == 0 ? 1u : 0u);
    if (!comparison.notCompared.empty()) {
      // The document's stretch asks for halftone itself: the area left out matches too.
      ASSERT_TRUE(zwin::gdi::ComparePictures(picture, ref, pages[p], {}, &comparison));
      EXPECT_TRUE(comparison.same) << comparison.differing << " pixels, first at " << comparison.first.x << ","
                                   << comparison.first.y;
    }
    // Each surface is unlocked before it is deleted, the reference first, then the driver's
    // picture.
    EngUnlockSurface(ref);
    EngDeleteSurface(reference);
    EngUnlockSurface(picture);
    EngDeleteSurface(outcome.picture);
  }
  ASSERT_TRUE(zwin::gdi::HarnessEndDoc(h_)) << zwin::gdi::HarnessLastError(h_).call;

  // The job reached the port folder.
  std::string id = std::to_string(state.jobId);
  // The job file is the job id with the .zelm extension, in the port's job folder.
  std::u16string job = std::u16string(ZP_JOB_FOLDER) + u"\\" + std::u16string(id.begin(), id.end()) + u".zelm";
  // More than 10000 bytes shows the pages' data was written, not just an empty job.
  EXPECT_GT(zwin_test::ReadMachineFile(job).size(), 10000u);
}

// A colour A4 page is about 100 MB of bands, too much under the sanitizers.
INSTANTIATE_TEST_SUITE_P(Jobs, SampleDocumentTest,
                         ::testing::Values(Case{"A4_mono", "A4", false, 600, false, BMF_1BPP},
                                           Case{"A6_colour", "A6", true, 600, false, BMF_24BPP},
                                           Case{"A6_mono_1200_landscape", "A6", false, 1200, true, BMF_1BPP}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
