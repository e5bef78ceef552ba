// Compiling model-description text held in memory, with the diagnostics the
// compiler reports.
#pragma once

#include <string>
#include <vector>

#include "model/mdl_compile.h"

namespace mdl_test {

struct Diagnostic {
  UINT line;
  UINT code;
  std::string keyword;
  std::string detail;
};

// Owns a compile state and the diagnostics of its compilation. Freeing it
// checks that every block of the compilation was freed exactly once.
class Compiled {
 public:
  explicit Compiled(const std::string& text);
  ~Compiled();
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  MdlCompileState* state() const { return state_; }
  ModelImageHeader* header() const { return state_ ? state_->header : nullptr; }
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  bool HasDiagnostic(UINT code) const;
  std::string DiagnosticText() const;

  // The n-th descriptor of the list (file order).
  ItemDescriptor* Descriptor(size_t n) const;
  size_t DescriptorCount() const;

 private:
  MdlCompileState* state_ = nullptr;
  std::vector<Diagnostic> diagnostics_;
  LONG liveBefore_ = 0;
  LONG badFreesBefore_ = 0;
};

// Option ids of a value list in order.
std::vector<WORD> OptionIds(const void* values);
// The value of a name in the value-name or resource-name table (16 bits).
WORD Symbol(const char* name);
// The identifier of an identifier name.
WORD Identifier(const char* name);
// Cells of a Judge program, as "k:o" words joined by blanks.
std::string Cells(const CondCell* cells, UINT count);

}  // namespace mdl_test
