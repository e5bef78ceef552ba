#include "sample_document.h"

std::vector<zwin::gdi::PageSpec> SampleDocumentPages(const SampleDocumentInfo& info) {
  (void)info;
  return std::vector<zwin::gdi::PageSpec>(2);
}
