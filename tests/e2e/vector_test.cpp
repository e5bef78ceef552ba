// The sample document as vector pages: each page painted from the job and
// held against the engine's reference under the vector rules (zelmprint
// does that itself), the job against golden text, every operation handled
// by the driver, the printer-font route, the output filter, a failing
// output, and printer defaults that choose vector mode.
#include "e2e_fixture.h"

namespace e2e_test {
namespace {

class VectorTest : public E2eTest {
 protected:
  ZpPrintOptions Vector(const std::string& name, bool colour) const {
    ZpPrintOptions options = Options(name);
    options.paper = "A6";
    options.colour = colour;
    options.vector = true;
    return options;
  }
};

// Counts the operations GDI handed to the engine.
void CountEngineSteps(void* context, zwin::gdi::Harness*, const zwin::gdi::PageSpec&,
                      const zwin::gdi::PageOutcome& outcome) {
  for (const zwin::gdi::OpOutcome& op : outcome.ops)
    for (const std::string& step : op.steps)
      if (step.rfind("Eng", 0) == 0) ++*static_cast<unsigned*>(context);
}

TEST_F(VectorTest, SampleDocumentAsVectorPages) {
  struct Case {
    const char* name;
    bool colour;
    bool printerFonts;
  };
  const Case cases[] = {
      {"vector-colour-a6-600", true, false},
      {"vector-mono-a6-600", false, false},
      {"vector-fonts-a6-600", true, true},
  };
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZpPrintOptions options = Vector(c.name, c.colour);
    options.textAsFonts = c.printerFonts;
    unsigned engineSteps = 0;
    options.pageHook = CountEngineSteps;
    options.hookContext = &engineSteps;
    ZpPrintResult result;
    std::string job = Print(options, &result);
    ASSERT_FALSE(job.empty()) << result.error;
    EXPECT_EQ(engineSteps, 0u) << "every operation drawn by the driver";
    JobView view = ViewJob(job);
    ExpectGolden(c.name, view.golden);
    ASSERT_EQ(result.pictures.size(), 2u);
    ASSERT_EQ(view.pageBegins.size(), 2u);
    for (size_t i = 0; i < result.pictures.size(); i++) {
      unsigned width = 0, height = 0;
      ASSERT_TRUE(PngSize(result.pictures[i], &width, &height)) << result.pictures[i];
      EXPECT_EQ(static_cast<long>(width), view.pageBegins[i].width);
      EXPECT_EQ(static_cast<long>(height), view.pageBegins[i].length);
    }
    // Patterns, hatches and the stretched image are left out, and with
    // printer fonts every text too.
    size_t texts = 0;
    for (const std::string& n : result.notCompared) texts += n.find("text in printer fonts") != std::string::npos;
    EXPECT_GE(result.notCompared.size(), 4u);
    if (c.printerFonts)
      EXPECT_GT(texts, 10u);
    else
      EXPECT_EQ(texts, 0u);
  }
}

TEST_F(VectorTest, TheSameJobThroughTheOutputFilter) {
  Install();
  ZpPrintResult result;
  std::string direct = Print(Vector("direct", false), &result);
  ASSERT_FALSE(direct.empty()) << result.error;
  ZpPrintOptions filtered = Vector("filtered", false);
  filtered.filter = true;
  std::string through = Print(filtered, &result);
  ASSERT_FALSE(through.empty()) << result.error;
  EXPECT_TRUE(direct == through) << "the filter changed the job";
}

TEST_F(VectorTest, AFailingOutputLeavesNoJobAndNoPicture) {
  Install();
  DWORD after = 20000;
  ASSERT_EQ(zwin::setup::SetPrinterData(ZP_PRINTER_NAME, u"PrinterDriverData", u"ZelmSplFailAfter", REG_DWORD,
                                        std::vector<BYTE>(reinterpret_cast<BYTE*>(&after),
                                                          reinterpret_cast<BYTE*>(&after) + sizeof(after))),
            static_cast<DWORD>(ERROR_SUCCESS));
  ZpPrintOptions options = Vector("failing", false);
  ZpPrintResult result;
  EXPECT_EQ(ZpPrint(options, &result), 0);
  EXPECT_EQ(result.jobId, 0u);
  EXPECT_TRUE(result.pictures.empty());
  EXPECT_FALSE(std::filesystem::exists(options.out));
  EXPECT_FALSE(std::filesystem::exists(out_ + "/failing-page-1.png"));
}

// Printer defaults that choose vector mode are printed as vector pages.
TEST_F(VectorTest, VectorModeFromThePrinterDefaultsIsPrinted) {
  Install([](std::string* model) { SetDefault(model, "ZVX_IDC_USER_OTHERS_CHOICE_IMAGE", "False"); });
  std::string output;
  EXPECT_EQ(Run("print --root " + Root() + " --out " + out_ + "/vector.zelm --paper A6", &output), 0) << output;
  EXPECT_TRUE(std::filesystem::exists(out_ + "/vector.zelm"));
  EXPECT_TRUE(std::filesystem::exists(out_ + "/vector-page-2.png")) << output;
}

}  // namespace
}  // namespace e2e_test
