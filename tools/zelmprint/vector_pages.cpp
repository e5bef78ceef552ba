// The print host's vector pages (see vector_pages.h).
#include "vector_pages.h"

#include <algorithm>

#include "settings/context.h"
#include "settings/devmode_build.h"
#include "settings/item_access.h"
#include "surface_png_writer.h"
#include "zelmjob_paint.h"
#include "zwin/gdi/engine.h"
#include "zwin/spooler.h"

namespace {

// The largest page the painter makes: 32124 dots a side.
constexpr unsigned long long kPagePixelBudget = 32124ull * 32124ull;

// Gives the word that names a drawing kind in a mismatch message. Any kind not listed here reads
// "operation".
const char* KindName(zwin::gdi::DrawKind kind) {
  switch (kind) {
    case zwin::gdi::DrawKind::Fill: return "fill";
    case zwin::gdi::DrawKind::BitBlt: return "image";
    case zwin::gdi::DrawKind::StretchBlt: return "stretched image";
    case zwin::gdi::DrawKind::StretchBltROP: return "stretched image with ROP";
    case zwin::gdi::DrawKind::CopyBits: return "copy";
    case zwin::gdi::DrawKind::StrokePath: return "line";
    case zwin::gdi::DrawKind::FillPath: return "filled path";
    case zwin::gdi::DrawKind::StrokeAndFillPath: return "filled and outlined path";
    case zwin::gdi::DrawKind::Text: return "text";
    default: return "operation";
  }
}

// Roughly where an operation draws: its target, or its path's points
// widened by the pen; text without a known box covers the page.
RECTL Bounds(const zwin::gdi::DrawOp& op) {
  // A destination with positive width and height wins. An empty or inverted one (right <= left or
  // bottom <= top) falls through to the path case or the whole-page case.
  if (op.dest.right > op.dest.left && op.dest.bottom > op.dest.top) return op.dest;
  if (!op.path.figures.empty()) {
    // The box starts inverted, so the first point added sets all four sides.
    LONG l = 0x7FFFFFFF, t = 0x7FFFFFFF, r = -0x7FFFFFFF, b = -0x7FFFFFFF;
    // Path points are GDI 28.4 fixed point. Shifting right by 4 drops the fraction, rounding
    // toward minus infinity, and right/bottom get +1 so they stay exclusive. For example, x = 53
    // (3.3125 px) gives left 3 and right 4.
    auto add = [&](const POINTFIX& p) {
      l = std::min<LONG>(l, p.x >> 4);
      t = std::min<LONG>(t, p.y >> 4);
      r = std::max<LONG>(r, (p.x >> 4) + 1);
      b = std::max<LONG>(b, (p.y >> 4) + 1);
    };
    for (const auto& f : op.path.figures) {
      add(f.start);
      // A bezier element contributes its three points, control points included, so the box can be
      // larger than the curve itself. Any other element contributes one point.
      for (const auto& e : f.elements)
        for (int k = 0; k < (e.bezier ? 3 : 1); k++) add(e.pt[k]);
    }
    // The pen width plus one pixel is added on every side. For example, a pen of width 2 widens
    // each side by 3.
    LONG pen = static_cast<LONG>(op.pen.width) + 1;
    return RECTL{l - pen, t - pen, r + pen, b + pen};
  }
  // An operation with neither a target nor a path gets a box spanning nearly the whole LONG range,
  // so it matches any pixel.
  return RECTL{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
}

// The last operation drawn over (x, y).
std::string OperationAt(const zwin::gdi::PageSpec& page, POINTL at) {
  // Walks the list backwards so the topmost, last-drawn operation covering the pixel is named. Its
  // index is zero-based. Left/top are inclusive and right/bottom exclusive.
  for (size_t i = page.ops.size(); i-- > 0;) {
    RECTL r = Bounds(page.ops[i]);
    if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom)
      return "operation " + std::to_string(i) + " (" + KindName(page.ops[i].kind) + ")";
  }
  return "no operation";
}

// Zero-padded to six upper-case hex digits. A 32-bit value needs at most eight digits, well within
// the 16-byte buffer.
std::string Hex(ULONG v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06lX", static_cast<unsigned long>(v));
  return text;
}

}  // namespace

// An empty public part returns at once, without this function touching *error. After that, each
// failing step sets *error and leaves the result empty.
std::vector<BYTE> ZpSettingsDevmode(const ZpPrintOptions& options, std::string* error) {
  std::vector<BYTE> publicPart = ZpPublicDevmode(options, error);
  if (publicPart.empty()) return {};
  std::u16string name = ZP_PRINTER_NAME;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  // Nothing is open yet on this failure, so there is nothing to close.
  if (!OpenPrinterW(name.data(), &printer, &defaults)) {
    *error = "opening the printer for its device mode: " + ZpErrorText(GetLastError());
    return {};
  }
  SettingsContext* context = SettingsContextCreateBasic(printer, printer, CTXK_UI);
  std::vector<BYTE> devmode;
  if (context == nullptr) {
    *error = "no settings context for the printer";
  } else if ((options.vector && !ItemSetNumber(context, 174, 0)) ||
             (options.textAsFonts && !ItemSetNumber(context, 167, 0))) {
    *error = "setting the item of the vector or printer-font route";
  } else if (!DmConvertFromInput(context, reinterpret_cast<const DEVMODEW*>(publicPart.data()), kMergeInBuffer)) {
    *error = "merging the public fields into the printer's device mode";
  } else {
    // A fixed kDriverDevmodeSize bytes are copied from the context's item areas, before
    // SettingsContextDestroy runs below.
    const BYTE* areas = reinterpret_cast<const BYTE*>(GetItemAreas(context));
    if (areas != nullptr) devmode.assign(areas, areas + kDriverDevmodeSize);
    if (devmode.empty()) *error = "the settings context holds no device mode";
  }
  // Cleanup runs on every path once the printer is open, in reverse order of opening.
  if (context != nullptr) SettingsContextDestroy(context, CTX_DESTROY);
  ClosePrinter(printer);
  return devmode;
}

// For each operation only the first step starting with "Eng" is reported; rfind(..., 0) is a
// prefix test. Entries are joined with "; ", and the page number is printed as given.
std::string ZpEngineOperations(const zwin::gdi::PageOutcome& outcome, size_t page) {
  std::string out;
  for (size_t i = 0; i < outcome.ops.size(); i++) {
    for (const std::string& step : outcome.ops[i].steps) {
      if (step.rfind("Eng", 0) != 0) continue;
      out += (out.empty() ? "" : "; ") + std::string("page ") + std::to_string(page) + " operation " +
             std::to_string(i) + " went to " + step;
      break;
    }
  }
  return out;
}

// Pages are handled one at a time and the first failing page returns 0. Pictures written for
// earlier pages stay listed in *pictures.
int ZpCheckVectorPages(zwin::gdi::Harness* h, const std::string& job, const std::vector<zwin::gdi::PageSpec>& pages,
                       const std::string& pictureBase, bool grey, bool printerFonts,
                       std::vector<std::string>* pictures, std::vector<std::string>* notCompared, std::string* why) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(job.data());
  for (size_t i = 0; i < pages.size(); i++) {
    const std::string pageName = "page " + std::to_string(i + 1);
    HSURF painted = nullptr;
    std::string error;
    // The painter takes 1-based page numbers while pages is 0-based. This failure returns before
    // any surface exists, so nothing needs releasing.
    if (!ZjPaintPage(bytes, job.size(), static_cast<unsigned>(i + 1), kPagePixelBudget, &painted, &error)) {
      *why = "painting " + pageName + " from the job: " + error;
      return 0;
    }
    HSURF reference = zwin::gdi::RenderReference(h, pages[i]);
    SURFOBJ* a = EngLockSurface(painted);
    // The reference renderer may give no surface. Then b stays null and the comparison step below
    // reports the failure.
    SURFOBJ* b = reference != nullptr ? EngLockSurface(reference) : nullptr;
    const std::string path = pictureBase + "-page-" + std::to_string(i + 1) + ".png";
    bool ok = true;
    // A failed write skips the comparison but still reaches the surface cleanup.
    if (!zelm_png::WriteSurfacePng(a, path)) {
      *why = "writing the picture " + path + " failed";
      ok = false;
    } else {
      pictures->push_back(path);
    }
    zwin::gdi::CompareRules rules;
    rules.vector = true;
    rules.printerFonts = printerFonts;
    rules.grey = grey;
    zwin::gdi::Comparison cmp;
    // cmp is only filled when ComparePictures ran, so it is read only while ok holds.
    if (ok && (b == nullptr || !zwin::gdi::ComparePictures(a, b, pages[i], rules, &cmp))) {
      *why = "comparing " + pageName + " with the reference renderer failed";
      ok = false;
    }
    if (ok) {
      // Left-out areas are recorded for every page that compared, whether or not it matched.
      for (const std::string& n : cmp.notCompared) notCompared->push_back(pageName + " " + n);
      if (!cmp.same) {
        const std::string refPath = pictureBase + "-page-" + std::to_string(i + 1) + "-reference.png";
        // The result of this write is not checked. The message names refPath either way.
        zelm_png::WriteSurfacePng(b, refPath);
        *why = pageName + " differs from the reference at pixel (" + std::to_string(cmp.first.x) + ", " +
               std::to_string(cmp.first.y) + "), " + OperationAt(pages[i], cmp.first) + ": painted " +
               Hex(cmp.actual) + ", expected " + Hex(cmp.expected) + "; " + std::to_string(cmp.differing) +
               " pixels differ (reference in " + refPath + ")";
        ok = false;
      }
    }
    // Each surface is unlocked before it is deleted. This runs for passing and failing pages
    // alike, so every iteration frees its surfaces before any return.
    if (b != nullptr) EngUnlockSurface(b);
    if (reference != nullptr) EngDeleteSurface(reference);
    EngUnlockSurface(a);
    EngDeleteSurface(painted);
    if (!ok) return 0;
  }
  return 1;
}
