/*
 * Compiles model-description text from memory for tests and collects the compiler's diagnostics.
 * The constructor takes a snapshot of the live-block and bad-free counters. It routes the
 * diagnostic hook into a vector only for the MdlCompileReader call, then restores the previous
 * hook. The destructor frees the compile state and expects both counters back at their snapshot
 * values. The other helpers walk the header's linked descriptor list, look up names and format
 * condition cells for assertions.
 */
#include "mdl_test_support.h"

#include <gtest/gtest.h>

#include "model/model_lookup.h"

namespace mdl_test {

namespace {

// Hook callback whose user pointer is a Compiled object's diagnostics_ vector; each field is
// copied into the record, so the record does not point into the compiler's struct.
void Collect(void* user, const MdlDiagnostic* d) {
  static_cast<std::vector<Diagnostic>*>(user)->push_back({d->line, d->code, d->keyword, d->detail});
}

}  // namespace

Compiled::Compiled(const std::string& text) {
  // The snapshot is taken before compiling, so the destructor's checks ignore blocks that other
  // code still holds.
  liveBefore_ = MdlLiveBlocks();
  badFreesBefore_ = MdlBadFrees();
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  void* previousUser = nullptr;
  // The previous hook and its user pointer are saved, so the hook is put back and no later
  // diagnostic reaches this object's vector.
  MdlDiagnosticHook previous = MdlGetDiagnosticHook(&previousUser);
  MdlSetDiagnosticHook(Collect, &diagnostics_);
  state_ = MdlCompileReader(reader);
  MdlSetDiagnosticHook(previous, previousUser);
  MdlReaderClose(reader);
}

Compiled::~Compiled() {
  // Freeing comes before the checks: a leaked block leaves the live count high and a double free
  // raises the bad-free count.
  MdlCompileStateFree(state_);
  EXPECT_EQ(MdlLiveBlocks(), liveBefore_) << "blocks left after freeing the compile state";
  EXPECT_EQ(MdlBadFrees(), badFreesBefore_) << "blocks freed twice";
}

bool Compiled::HasDiagnostic(UINT code) const {
  for (const Diagnostic& d : diagnostics_) {
    if (d.code == code) return true;
  }
  return false;
}

std::string Compiled::DiagnosticText() const {
  std::string out;
  for (const Diagnostic& d : diagnostics_) {
    out += "line " + std::to_string(d.line) + " code " + std::to_string(d.code) + " " + d.keyword + ": " +
           d.detail + "\n";
  }
  return out;
}

ItemDescriptor* Compiled::Descriptor(size_t n) const {
  // Zero-based, so n = 0 gives the head; a null state, or n at or past the list length, gives
  // nullptr because the walk stops at a null link.
  ItemDescriptor* d = header() ? header()->descriptors : nullptr;
  while (d && n--) d = d->next;
  return d;
}

size_t Compiled::DescriptorCount() const {
  size_t n = 0;
  for (ItemDescriptor* d = header() ? header()->descriptors : nullptr; d; d = d->next) ++n;
  return n;
}

std::vector<WORD> OptionIds(const void* values) {
  std::vector<WORD> ids;
  // values is read as the head of an OptionEntry chain; null gives an empty vector, and each id is
  // cut to 16 bits.
  for (auto* e = static_cast<const OptionEntry*>(values); e; e = e->next) ids.push_back(static_cast<WORD>(e->optionId));
  return ids;
}

WORD Symbol(const char* name) {
  const SymbolRecord* symbol = SymbolFindByName(name);
  // A missing name fails the current test but still returns 0, so the caller can go on.
  EXPECT_NE(symbol, nullptr) << name;
  return symbol ? static_cast<WORD>(symbol->value) : 0;
}

WORD Identifier(const char* name) {
  const IdentifierRecord* id = IdentifierFindByName(name);
  EXPECT_NE(id, nullptr) << name;
  return id ? id->identifier : 0;
}

std::string Cells(const CondCell* cells, UINT count) {
  std::string out;
  for (UINT i = 0; i < count; ++i) {
    if (i) out += ' ';
    // Example: cells {kind 1, operand 5} and {kind 3, operand 0} give "1:5 3:0".
    out += std::to_string(cells[i].kind) + ":" + std::to_string(cells[i].operand);
  }
  return out;
}

}  // namespace mdl_test
