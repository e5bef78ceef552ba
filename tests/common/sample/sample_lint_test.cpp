// Lint of the sample model description (model code 165): it compiles without
// a single diagnostic, every paper carries a size and a printable area at
// every offered resolution in both orientations, and what the job text and
// the rules name is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/mdl_compile.h"
#include "model/model_db.h"
#include "model/model_lookup.h"

namespace {

std::string ReadSample() {
  std::ifstream in(ZELM_SAMPLE_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Diagnostic {
  UINT line;
  UINT code;
  std::string keyword;
  std::string detail;
};

void Collect(void* user, const MdlDiagnostic* d) {
  static_cast<std::vector<Diagnostic>*>(user)->push_back({d->line, d->code, d->keyword, d->detail});
}

const ItemDbRecord* ItemRow(ULONG_PTR item) {
  for (const ItemDbRecord& row : g_itemRows) {
    if (row.itemNumber == item) return &row;
  }
  return nullptr;
}

// The stored value whose shown value is `shown` in the item's first map
// section; -1 when none.
LONG RawOf(ULONG_PTR item, WORD shown) {
  const ItemDbRecord* row = ItemRow(item);
  if (!row || !row->valueMap) return -1;
  for (const ValueMapRow* m = row->valueMap; m->shown != 0; ++m) {
    if (m->shown == shown) return m->raw;
  }
  return -1;
}

// Paper length in dots, to the nearest dot.
LONG Dots(LONG tenthsMm, LONG dpi) { return (tenthsMm * dpi * 2 + 254) / (2 * 254); }

class SampleLint : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = ReadSample();
    ASSERT_FALSE(text_.empty()) << "cannot read " << ZELM_SAMPLE_FILE;
    MdlReader* reader = MdlReaderOpenMemory(text_.data(), static_cast<DWORD>(text_.size()));
    ASSERT_NE(reader, nullptr);
    MdlDiagnosticHook previous = MdlSetDiagnosticHook(Collect, &diagnostics_);
    state_ = MdlCompileReader(reader);
    MdlSetDiagnosticHook(previous, nullptr);
    MdlReaderClose(reader);
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override { MdlCompileStateFree(state_); }

  // The item's own descriptor (not a variant).
  const ItemDescriptor* Descriptor(WORD item) const {
    for (const ItemDescriptor* d = state_->header->descriptors; d; d = d->next) {
      if (d->item == item && d->variant == 0) return d;
    }
    return nullptr;
  }
  const ItemDescriptor* ByIdentifier(WORD identifier) const {
    for (const ItemDescriptor* d = state_->header->descriptors; d; d = d->next) {
      if (d->identifier == identifier) return d;
    }
    return nullptr;
  }
  bool Describes(WORD identifier) const { return ByIdentifier(identifier) != nullptr; }
  static std::vector<WORD> OptionIds(const ItemDescriptor* d) {
    std::vector<WORD> ids;
    for (auto* e = static_cast<const OptionEntry*>(d ? d->values : nullptr); e; e = e->next)
      ids.push_back(static_cast<WORD>(e->optionId));
    return ids;
  }

  std::string text_;
  std::vector<Diagnostic> diagnostics_;
  MdlCompileState* state_ = nullptr;
};

TEST_F(SampleLint, CompilesWithoutDiagnostics) {
  std::string report;
  for (const Diagnostic& d : diagnostics_) {
    report += "line " + std::to_string(d.line) + " code " + std::to_string(d.code) + " " + d.keyword + ": " +
              d.detail + "\n";
  }
  EXPECT_TRUE(diagnostics_.empty()) << report;
}

// A line that begins with a blank is skipped without a word unless it lies
// inside a statement (a value goes on over line ends only inside quotes,
// parentheses and braces): such a line is a lost half of a statement.
TEST_F(SampleLint, EveryIndentedLineBelongsToAStatement) {
  MdlReader* reader = MdlReaderOpenMemory(text_.data(), static_cast<DWORD>(text_.size()));
  MdlStatement* statement = MdlStatementCreate();
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(statement, nullptr);
  std::set<UINT> covered;
  int result;
  while ((result = MdlReadStatement(statement, reader)) == MDL_READ_OK || result == MDL_READ_BAD) {
    for (UINT line = reader->statementLine; line < reader->line; ++line) covered.insert(line);
  }
  EXPECT_EQ(result, MDL_READ_END);
  MdlStatementFree(statement);
  MdlReaderClose(reader);

  std::istringstream lines(text_);
  std::string line;
  for (UINT number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      EXPECT_TRUE(covered.count(number)) << "line " << number << " is skipped: " << line;
    }
  }
}

// A rule name that begins with a kind prefix reads as a reference by number,
// and a Judge name that is also a database name reads as that name inside a
// condition.
TEST_F(SampleLint, RuleNamesAreUnambiguous) {
  MdlReader* reader = MdlReaderOpenMemory(text_.data(), static_cast<DWORD>(text_.size()));
  MdlStatement* statement = MdlStatementCreate();
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(statement, nullptr);
  const char* const kinds[] = {"Judge", "Item", "Action", "Transact", "AlertAction", "Alert"};
  int names = 0;
  int result;
  while ((result = MdlReadStatement(statement, reader)) == MDL_READ_OK || result == MDL_READ_BAD) {
    if (result != MDL_READ_OK) continue;
    std::string keyword = statement->keyword.bytes;
    if (std::find(std::begin(kinds), std::end(kinds), keyword) == std::end(kinds)) continue;
    std::string label = statement->word1.bytes;
    size_t eq = label.find('=');
    if (eq == std::string::npos) continue;
    std::string name = label.substr(eq + 1);
    ++names;
    for (const char* prefix : {"Judge", "Item", "Action", "Transact", "Alert", "NULL"}) {
      EXPECT_NE(name.rfind(prefix, 0), 0u) << keyword << " " << name << " begins with " << prefix;
    }
    if (keyword == "Judge") {
      EXPECT_EQ(IdentifierFindByName(name.c_str()), nullptr) << name << " is an identifier";
      EXPECT_EQ(SymbolFindByName(name.c_str()), nullptr) << name << " is a value or resource name";
    }
  }
  MdlStatementFree(statement);
  MdlReaderClose(reader);
  EXPECT_GT(names, 0);
}

// Every option text is a bare PJL value framed by its item's OptionCommand
// into one SET line, and every CommandString is whole PJL lines, a Universal
// Exit Language sequence aside.
TEST_F(SampleLint, JobTextIsWholePjlLines) {
  const std::string uel = "\x1B%-12345X";
  const char* const kValueBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const ItemDescriptor* d = state_->header->descriptors; d; d = d->next) {
    if (!d->commands) continue;
    SCOPED_TRACE("item " + std::to_string(d->item));
    std::string first = d->commands->first ? d->commands->first : "";
    std::string second = d->commands->second ? d->commands->second : "";
    EXPECT_EQ(first.rfind("@PJL SET ", 0), 0u) << first;
    // A text value (a name, a path) stands in quotes.
    if (first.ends_with(" = \"")) {
      EXPECT_EQ(second, "\" \r\n");
    } else {
      EXPECT_TRUE(first.ends_with(" = ")) << first;
      EXPECT_EQ(second, " \r\n");
    }
    if (MdlBaseType(d->type) & 1) {
      for (auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
        std::string value = e->command ? e->command : "";
        EXPECT_FALSE(value.empty()) << "option " << e->optionId;
        EXPECT_EQ(value.find_first_not_of(kValueBytes), std::string::npos) << value;
      }
    } else if (MdlBaseType(d->type) == MDL_TYPE_BOOLEAN) {
      auto* b = static_cast<const BooleanValues*>(d->values);
      ASSERT_NE(b, nullptr);
      for (const char* value : {b->trueCommand, b->falseCommand}) {
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::string(value).find_first_not_of(kValueBytes), std::string::npos) << value;
      }
    }
  }
  for (const CommandStringEntry* c = state_->commandStrings; c; c = c->next) {
    std::string text(c->bytes, c->length - 1);
    SCOPED_TRACE("CommandString " + std::to_string(c->number));
    size_t at = 0;
    while (at < text.size()) {
      if (text.compare(at, uel.size(), uel) == 0) {
        at += uel.size();
        continue;
      }
      size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "unterminated line: " << text.substr(at);
      EXPECT_EQ(text.compare(at, 4, "@PJL"), 0) << text.substr(at, end - at);
      at = end + 2;
    }
  }
}

TEST_F(SampleLint, VersionAndLibraryNames) {
  const ModelImageHeader* h = state_->header;
  // The cache file is kept only for the profile's version, compared as text.
  EXPECT_EQ(Narrow(h->fileVersion), Narrow(g_modelProfile.driverVersionText));

  // The resource library: a bare file name whose two language letters stand
  // right before a three-letter extension, long enough for the bitmap
  // library's name to be made from it.
  std::string res = Narrow(h->uiResDllName);
  ASSERT_GE(res.size(), 8u);
  EXPECT_EQ(res.find_first_of("\\/:"), std::string::npos) << res;
  EXPECT_EQ(res.find(".."), std::string::npos) << res;
  size_t dot = res.rfind('.');
  ASSERT_EQ(dot, res.size() - 4) << res;
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(res[dot - 2])) &&
              std::isalpha(static_cast<unsigned char>(res[dot - 1])))
      << res;

  // The exclusion library is the one the model profile names.
  EXPECT_EQ(Lower(Narrow(h->excDepDllName)), Lower(Narrow(g_modelProfile.exclusionLibraryName)));
}

TEST_F(SampleLint, EveryPaperHasSizeAndAreasAtEveryResolution) {
  const ItemDescriptor* papers = Descriptor(8);
  const ItemDescriptor* resolutions = Descriptor(38);
  const ItemDescriptor* orientations = Descriptor(7);
  ASSERT_NE(papers, nullptr);
  ASSERT_NE(resolutions, nullptr);
  ASSERT_NE(orientations, nullptr);
  ASSERT_EQ(MdlBaseType(papers->type), MDL_TYPE_PICK_PAGE);
  std::vector<WORD> resIds = OptionIds(resolutions);
  std::vector<WORD> orientIds = OptionIds(orientations);
  ASSERT_FALSE(resIds.empty());
  ASSERT_EQ(orientIds.size(), 2u);

  int paperCount = 0;
  for (auto* p = static_cast<const PageOptionEntry*>(papers->values); p;
       p = reinterpret_cast<const PageOptionEntry*>(p->head.next)) {
    ++paperCount;
    const WORD id = static_cast<WORD>(p->head.optionId);
    SCOPED_TRACE("paper option " + std::to_string(id));
    EXPECT_GT(p->paperWidth, 0);
    EXPECT_GT(p->paperLength, 0);
    EXPECT_LE(p->paperWidth, p->paperLength) << "sizes are given upright";

    for (WORD res : resIds) {
      for (WORD orient : orientIds) {
        bool found = false;
        for (const PageAreaEntry* a = p->areas; a; a = a->next) {
          found |= a->resolution == res && a->orientation == orient && a->conditionIdentifier == 0;
        }
        EXPECT_TRUE(found) << "no unconditional row at resolution " << res << " orientation " << orient;
      }
    }

    for (const PageAreaEntry* a = p->areas; a; a = a->next) {
      SCOPED_TRACE("row " + std::to_string(a->resolution) + "/" + std::to_string(a->orientation));
      // Rows name the shown values of items 38 and 7, never dpi or 1 and 2.
      LONG dpi = RawOf(38, a->resolution);
      LONG orientRaw = RawOf(7, a->orientation);
      ASSERT_GT(dpi, 0) << "resolution is not a shown value of item 38";
      ASSERT_TRUE(orientRaw == 1 || orientRaw == 2) << "orientation is not a shown value of item 7";
      EXPECT_NE(std::find(resIds.begin(), resIds.end(), a->resolution), resIds.end()) << "resolution not offered";
      if (a->conditionIdentifier) {
        EXPECT_NE(IdentifierFind(a->conditionIdentifier), nullptr);
      }
      const bool landscape = orientRaw == 2;
      LONG width = Dots(landscape ? p->paperLength : p->paperWidth, dpi);
      LONG length = Dots(landscape ? p->paperWidth : p->paperLength, dpi);
      if (a->paperWidth || a->paperLength) {
        EXPECT_LE(std::labs(a->paperWidth - width), 1) << "paper width does not match the size";
        EXPECT_LE(std::labs(a->paperLength - length), 1) << "paper length does not match the size";
        width = a->paperWidth;
        length = a->paperLength;
      }
      EXPECT_GE(a->left, 0);
      EXPECT_GE(a->top, 0);
      EXPECT_GT(a->printableWidth, 0);
      EXPECT_GT(a->printableLength, 0);
      EXPECT_LE(a->left + a->printableWidth, width) << "area wider than the paper";
      EXPECT_LE(a->top + a->printableLength, length) << "area longer than the paper";
    }
  }
  EXPECT_GT(paperCount, 0);
}

TEST_F(SampleLint, EveryPaperIsFedByATray) {
  const ItemDescriptor* papers = Descriptor(8);
  const ItemDescriptor* trays = Descriptor(13);
  ASSERT_NE(papers, nullptr);
  ASSERT_NE(trays, nullptr);
  ASSERT_EQ(MdlBaseType(trays->type), MDL_TYPE_PICK_SLOT);
  std::vector<WORD> paperIds = OptionIds(papers);
  std::set<WORD> fed;
  for (auto* s = static_cast<const SlotOptionEntry*>(trays->values); s;
       s = reinterpret_cast<const SlotOptionEntry*>(s->head.next)) {
    EXPECT_GT(s->paperCount, 0) << "tray " << s->head.optionId << " feeds nothing";
    for (LONG i = 0; i < s->paperCount; ++i) {
      EXPECT_NE(std::find(paperIds.begin(), paperIds.end(), s->papers[i]), paperIds.end())
          << "tray " << s->head.optionId << " feeds paper " << s->papers[i] << ", which is no paper option";
      fed.insert(s->papers[i]);
    }
  }
  for (WORD id : paperIds) EXPECT_TRUE(fed.count(id)) << "no tray feeds paper " << id;
}

// The job-text generator stops a whole block at an item without descriptor,
// writes an item without OptionCommand as a bare value, and writes nothing
// for a CommandString number without string.
TEST_F(SampleLint, JobTextNamesDescribedItemsAndStrings) {
  const ModelImageHeader* h = state_->header;
  ASSERT_NE(h->jobStart, nullptr);
  ASSERT_NE(h->pageStart, nullptr);
  ASSERT_NE(h->pageEnd, nullptr);
  std::set<ULONG_PTR> strings;
  for (const CommandStringEntry* c = state_->commandStrings; c; c = c->next) strings.insert(c->number);
  std::set<ULONG_PTR> judges;
  for (const JudgeEntry* j = state_->judges; j; j = j->next) judges.insert(j->number);

  std::vector<const CommandProgram*> pending = {h->jobStart, h->jobEnd, h->docReset, h->pageStart, h->pageEnd};
  int statements = 0;
  while (!pending.empty()) {
    const CommandProgram* program = pending.back();
    pending.pop_back();
    if (!program) continue;
    if (program->condition.raw) {
      EXPECT_TRUE(judges.count(program->condition.raw)) << program->condition.raw;
    }
    for (const CommandStatement* list : {program->thenList, program->elseList}) {
      for (const CommandStatement* s = list; s; s = s->next) {
        ++statements;
        switch (s->kind) {
          case COMMAND_GROUP_TYPE: {
            WORD identifier = reinterpret_cast<const CommandGroupStatement*>(s)->identifier;
            const ItemDescriptor* d = ByIdentifier(identifier);
            EXPECT_NE(d, nullptr) << "identifier " << identifier << " has no descriptor";
            if (d) {
              EXPECT_NE(d->commands, nullptr) << "identifier " << identifier << " has no OptionCommand";
            }
            break;
          }
          case COMMAND_STRING_TYPE:
            EXPECT_TRUE(strings.count(reinterpret_cast<const CommandStringStatement*>(s)->length))
                << "no CommandString " << reinterpret_cast<const CommandStringStatement*>(s)->length;
            break;
          case COMMAND_CONDITIONAL:
            pending.push_back(reinterpret_cast<const CommandCondStatement*>(s)->program);
            break;
          default:
            break;
        }
      }
    }
  }
  EXPECT_GT(statements, 0);
}

// Rule references by number may point forward and resolve only when the
// image is written: every one must name a rule that exists.
TEST_F(SampleLint, ExclusiveEntriesNameDescribedItemsAndExistingRules) {
  std::set<ULONG_PTR> judges;
  for (const JudgeEntry* j = state_->judges; j; j = j->next) judges.insert(j->number);
  std::set<ULONG_PTR> groups[kMdlRuleGroupKinds];
  for (UINT k = 0; k < kMdlRuleGroupKinds; ++k) {
    for (const RuleGroup* g = state_->groups[k]; g; g = g->next) groups[k].insert(g->number);
  }
  auto check = [](const std::set<ULONG_PTR>& defined, ULONG_PTR number, const char* what) {
    if (number) {
      EXPECT_TRUE(defined.count(number)) << what << " " << number << " is not defined";
    }
  };
  int entries = 0;
  for (const ExclusiveEntry* e = state_->exclusives; e; e = e->next) {
    ++entries;
    SCOPED_TRACE("Exclusive entry of identifier " + std::to_string(e->identifier));
    // Pages and rule blocks (an identifier of no item) have no descriptor.
    const IdentifierRecord* id = IdentifierFind(e->identifier);
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(Describes(e->identifier) || id->item == 0);
    check(judges, e->hide.raw, "Judge");
    check(judges, e->disable.raw, "Judge");
    check(judges, e->lock.raw, "Judge");
    check(groups[MDL_RULE_ITEM - 1], e->items.raw, "Item");
    check(groups[MDL_RULE_ALERT - 1], e->alerts.raw, "Alert");
    check(groups[MDL_RULE_TRANSACT - 1], e->transacts.raw, "Transact");
    check(groups[MDL_RULE_TRANSACT - 1], e->transacts2.raw, "Transact");
  }
  EXPECT_GT(entries, 0);
}

}  // namespace
