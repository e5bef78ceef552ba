// The sample against its checklist (samples/zelmdata-checklist.txt): every
// identifier or item the driver reads through the model is described the
// way its reader needs it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/mdl_compile.h"
#include "model/model_db.h"
#include "model/model_lookup.h"

namespace {

// Reads the whole file as bytes. An unreadable path gives an empty string, which the callers
// assert against.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splitting "a,,b" on ',' gives "a", "", "b". A trailing separator adds no empty last part, and an
// empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// One checklist line. It holds the line number for messages, a subject written as kind:name, its
// comma-separated needs, and the reader text, which is used only in the trace.
struct Row {
  int line;
  std::string subject;
  std::vector<std::string> needs;
  std::string reader;
};

// The compiled sample, walked the way the checks need it.
class SampleChecklist : public ::testing::Test {
 protected:
  // IndexRules must run after the compile, since it walks state_'s judges, Exclusive entries and
  // rule groups.
  void SetUp() override {
    sample_ = ReadFile(ZELM_SAMPLE_FILE);
    ASSERT_FALSE(sample_.empty());
    MdlReader* reader = MdlReaderOpenMemory(sample_.data(), static_cast<DWORD>(sample_.size()));
    ASSERT_NE(reader, nullptr);
    state_ = MdlCompileReader(reader);
    MdlReaderClose(reader);
    ASSERT_NE(state_, nullptr);
    IndexRules();
  }
  void TearDown() override { MdlCompileStateFree(state_); }

  // A negative slot index means the item has no slot, and this gives null instead of indexing the
  // slots array.
  const ItemDescriptor* Slot(WORD item) const {
    int slot = MdlSlotIndex(item);
    return slot < 0 ? nullptr : state_->header->slots[slot];
  }
  // Returns the first descriptor in list order that carries the identifier, whatever its variant.
  const ItemDescriptor* ByIdentifier(WORD identifier) const {
    for (const ItemDescriptor* d = state_->header->descriptors; d; d = d->next) {
      if (d->identifier == identifier) return d;
    }
    return nullptr;
  }
  // Returns the first Exclusive entry for the identifier, or null when the identifier has no
  // rules.
  const ExclusiveEntry* Rules(WORD identifier) const {
    for (const ExclusiveEntry* e = state_->exclusives; e; e = e->next) {
      if (e->identifier == identifier) return e;
    }
    return nullptr;
  }
  // groups is indexed by kind minus 1, so rule kinds count from 1.
  const RuleGroup* Group(MdlRuleKind kind, ULONG_PTR number) const {
    for (const RuleGroup* g = state_->groups[kind - 1]; g; g = g->next) {
      if (g->number == number) return g;
    }
    return nullptr;
  }
  // Entries of a group are linked through their first 8 bytes.
  template <typename Entry>
  void ForEntries(MdlRuleKind kind, ULONG_PTR number, const std::function<void(const Entry&)>& visit) const {
    const RuleGroup* g = Group(kind, number);
    for (auto* e = static_cast<const Entry*>(g ? g->first : nullptr); e; e = e->next.ptr) visit(*e);
  }

  // Every item number that a condition of a rule entry reads: the entry's
  // own conditions, its per-option conditions, its messages and its rules
  // (those run by a message's answers too).
  void IndexRules() {
    // Judges are indexed by number. A reference that names no Judge, such as an unset 0, is
    // skipped by the lambda below.
    std::map<ULONG_PTR, const JudgeEntry*> judges;
    for (const JudgeEntry* j = state_->judges; j; j = j->next) judges.emplace(j->number, j);
    auto judge = [&](ULONG_PTR number) {
      auto it = judges.find(number);
      if (it == judges.end()) return;
      // byteLength divided by the cell size gives the number of cells. Only item cells add their
      // operand, which is an item number, to readByRules_.
      for (DWORD i = 0; i < it->second->byteLength / sizeof(CondCell); ++i) {
        if (it->second->program[i].kind == COND_CELL_ITEM) readByRules_.insert(it->second->program[i].operand);
      }
    };
    // Transact lists are reached both from an entry and from a message's answers, so one helper
    // serves both.
    auto transacts = [&](ULONG_PTR number) {
      ForEntries<TransactEntry>(MDL_RULE_TRANSACT, number, [&](const TransactEntry& t) { judge(t.condition.raw); });
    };
    // For each Exclusive entry, this covers the hide, disable and lock judges, the per-option item
    // rules, each alert's condition and its answers' transacts, and then both transact references.
    for (const ExclusiveEntry* e = state_->exclusives; e; e = e->next) {
      for (ULONG_PTR j : {e->hide.raw, e->disable.raw, e->lock.raw}) judge(j);
      ForEntries<ItemRuleEntry>(MDL_RULE_ITEM, e->items.raw, [&](const ItemRuleEntry& r) {
        for (ULONG_PTR j : {r.hide.raw, r.disable.raw, r.lock.raw}) judge(j);
      });
      ForEntries<AlertEntry>(MDL_RULE_ALERT, e->alerts.raw, [&](const AlertEntry& a) {
        judge(a.condition.raw);
        ForEntries<AlertActionEntry>(MDL_RULE_ALERT_ACTION, a.alertActions.raw,
                                     [&](const AlertActionEntry& answer) { transacts(answer.transacts.raw); });
      });
      transacts(e->transacts.raw);
      transacts(e->transacts2.raw);
    }
  }

  // An unknown event name records a failure and returns null, so the caller's EXPECT_NE fails as
  // well.
  const CommandProgram* Program(const std::string& event) const {
    const ModelImageHeader* h = state_->header;
    if (event == "JobStart") return h->jobStart;
    if (event == "JobEnd") return h->jobEnd;
    if (event == "PageStart") return h->pageStart;
    if (event == "PageEnd") return h->pageEnd;
    if (event == "DocReset") return h->docReset;
    ADD_FAILURE() << "no event " << event;
    return nullptr;
  }

  // The checks of one row; each failure names the row's line and need.
  void Check(const Row& row) {
    // Every failure inside Check, including those from CheckItem and CheckPapers, carries this
    // line, subject and reader.
    SCOPED_TRACE("checklist line " + std::to_string(row.line) + ": " + row.subject + " (" + row.reader + ")");
    // The subject is cut at the first colon. With no colon, find returns npos and npos + 1 wraps
    // to 0, so kind and name are both the whole subject, and the subject ends at the
    // unknown-subject failure.
    std::string kind = row.subject.substr(0, row.subject.find(':'));
    std::string name = row.subject.substr(row.subject.find(':') + 1);
    if (kind == "header") return CheckHeader(name, row.needs);
    if (kind == "program") {
      // Program rows accept "present" as their only need.
      for (const std::string& need : row.needs) EXPECT_EQ(need, "present");
      EXPECT_NE(Program(name), nullptr);
      return;
    }
    if (kind == "string") {
      bool found = false;
      for (const CommandStringEntry* c = state_->commandStrings; c; c = c->next) {
        // found only counts a CommandString whose length is over 1, so a string of length 0 or 1
        // counts as missing.
        found |= c->number == std::stoul(name) && c->length > 1;
      }
      EXPECT_TRUE(found) << "no CommandString " << name;
      return;
    }
    if (kind == "derived") {
      // Derived rows are checked only against what the rule conditions read, never against a
      // descriptor.
      for (const std::string& need : row.needs) EXPECT_EQ(need, "read-by-rule");
      EXPECT_TRUE(readByRules_.count(static_cast<WORD>(std::stoul(name)))) << "no rule reads derived item " << name;
      return;
    }
    WORD item = 0;
    WORD identifier = 0;
    const ItemDescriptor* d = nullptr;
    // An item row finds its descriptor through its slot and takes the identifier from it, or 0
    // when there is no descriptor. An id row looks up the name in the identifier database and
    // takes the item from there.
    if (kind == "item") {
      item = static_cast<WORD>(std::stoul(name));
      d = Slot(item);
      identifier = d ? d->identifier : 0;
    } else if (kind == "id") {
      const IdentifierRecord* id = IdentifierFindByName(name.c_str());
      ASSERT_NE(id, nullptr) << name << " is no identifier";
      identifier = id->identifier;
      item = id->item;
      d = ByIdentifier(identifier);
    } else {
      // FAIL returns from Check, so the needs loop below does not run for an unknown kind.
      FAIL() << "unknown subject " << row.subject;
    }
    for (const std::string& need : row.needs) CheckItem(need, item, identifier, d);
  }

  // A need starting with "version=" compares the rest with the file version, and every other need
  // must be "present". The name then selects the field that must be set or counted. FileVersion
  // needs nothing more, and an unknown name records a failure.
  void CheckHeader(const std::string& name, const std::vector<std::string>& needs) {
    const ModelImageHeader* h = state_->header;
    for (const std::string& need : needs) {
      if (need.rfind("version=", 0) == 0) {
        // Building a u16string from char iterators widens each byte on its own.
        std::u16string want(need.begin() + 8, need.end());
        EXPECT_EQ(std::u16string(h->fileVersion), want);
      } else {
        EXPECT_EQ(need, "present");
      }
    }
    if (name == "UIResDLLName") {
      EXPECT_NE(h->uiResDllName, nullptr);
    } else if (name == "ExcDepDLLName") {
      EXPECT_NE(h->excDepDllName, nullptr);
    } else if (name == "DeviceFonts") {
      EXPECT_GT(h->deviceFontCount, 0u);
    } else if (name == "FontCartridge") {
      EXPECT_GT(h->fontCartridgeCount, 0u);
    } else if (name != "FileVersion") {
      ADD_FAILURE() << "no header field " << name;
    }
  }

  // Order matters here. "none" and "read-by-rule" need no descriptor, and the rule needs need only
  // the Exclusive entry. Every later need ASSERTs the descriptor, which ends this call when it is
  // missing.
  void CheckItem(const std::string& need, WORD item, WORD identifier, const ItemDescriptor* d) {
    SCOPED_TRACE("needs " + need);
    // Maps the checklist's type words to the base type constants compared below.
    static const std::map<std::string, WORD> kTypes = {
        {"PickOne", MDL_TYPE_PICK_ONE},   {"PickMany", MDL_TYPE_PICK_MANY}, {"Boolean", MDL_TYPE_BOOLEAN},
        {"Numeric", MDL_TYPE_NUMERIC},    {"String", MDL_TYPE_STRING},      {"PickPage", MDL_TYPE_PICK_PAGE},
        {"PickSlot", MDL_TYPE_PICK_SLOT}, {"FontTbl", MDL_TYPE_FONT_TABLE},
    };
    // The item must have no slot descriptor, and no descriptor of any variant may carry its
    // number.
    if (need == "none") {
      EXPECT_EQ(d, nullptr);
      for (const ItemDescriptor* x = state_->header->descriptors; x; x = x->next) EXPECT_NE(x->item, item);
      return;
    }
    if (need == "read-by-rule") {
      EXPECT_TRUE(readByRules_.count(item)) << "no rule reads item " << item;
      return;
    }
    const ExclusiveEntry* rules = Rules(identifier);
    if (need == "rules") {
      EXPECT_NE(rules, nullptr);
      return;
    }
    if (need == "hide" || need == "disable" || need == "option-rules" || need == "transact" || need == "alert") {
      ASSERT_NE(rules, nullptr);
      // Only the reference that the need names must be nonzero. The lock reference is not
      // reachable from a need.
      ULONG_PTR ref = need == "hide"           ? rules->hide.raw
                      : need == "disable"      ? rules->disable.raw
                      : need == "option-rules" ? rules->items.raw
                      : need == "transact"     ? rules->transacts.raw
                                               : rules->alerts.raw;
      EXPECT_NE(ref, 0u);
      return;
    }
    ASSERT_NE(d, nullptr) << "not described";
    // Type needs compare with the base type from MdlBaseType, not with the raw type bits.
    const WORD base = MdlBaseType(d->type);
    if (auto type = kTypes.find(need); type != kTypes.end()) {
      EXPECT_EQ(base, type->second);
    } else if (need == "any") {
    } else if (need == "defined") {
      EXPECT_EQ(d->type & MDL_TYPE_UNKNOWN, 0);
    } else if (need == "unknown") {
      EXPECT_NE(d->type & MDL_TYPE_UNKNOWN, 0);
    } else if (need == "command") {
      ASSERT_NE(d->commands, nullptr);
      EXPECT_NE(d->commands->first, nullptr);
    } else if (need == "plain-frame") {
      // A value the command set takes from the model: a bare SET line.
      ASSERT_NE(d->commands, nullptr);
      ASSERT_NE(d->commands->first, nullptr);
      ASSERT_NE(d->commands->second, nullptr);
      std::string first = d->commands->first;
      // The first part must open with "@PJL SET " and end with " = ", and the second must be
      // exactly " \r\n". Together with a bare value between them, that makes one SET line.
      EXPECT_EQ(first.rfind("@PJL SET ", 0), 0u) << first;
      EXPECT_TRUE(first.ends_with(" = ")) << first;
      EXPECT_STREQ(d->commands->second, " \r\n");
    } else if (need == "options") {
      // Only base types with bit 0 set are walked as option lists. Each option id must be a symbol
      // that is tied to this item.
      ASSERT_TRUE(base & 1);
      int count = 0;
      for (auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next, ++count) {
        const SymbolRecord* s = SymbolFindByValue(item, static_cast<WORD>(e->optionId));
        EXPECT_TRUE(s && s->tied) << "option " << e->optionId << " is no value of item " << item;
      }
      EXPECT_GT(count, 0);
    } else if (need == "sizes" || need == "areas" || need == "conditional-row" || need == "four-number-row") {
      CheckPapers(need, d);
    } else if (need == "slot-papers") {
      int count = 0;
      // Slot entries are linked through head.next, which is cast back to SlotOptionEntry at each
      // step. Every slot must list at least one paper.
      for (auto* s = static_cast<const SlotOptionEntry*>(d->values); s;
           s = reinterpret_cast<const SlotOptionEntry*>(s->head.next), ++count) {
        EXPECT_GT(s->paperCount, 0) << "slot " << s->head.optionId;
      }
      EXPECT_GT(count, 0);
    } else if (need == "pairs") {
      // At least one font table entry needs pairs, not all of them.
      bool pairs = false;
      for (auto* f = static_cast<const FontTableEntry*>(d->values); f;
           f = reinterpret_cast<const FontTableEntry*>(f->head.next)) {
        pairs |= f->pairCount > 0;
      }
      EXPECT_TRUE(pairs);
    } else if (need == "multiplier") {
      // Fields 4 and 5 of the numeric range must both be nonzero.
      auto* range = static_cast<const NumericRange*>(d->values);
      ASSERT_NE(range, nullptr);
      EXPECT_NE(range->fields[4], 0);
      EXPECT_NE(range->fields[5], 0);
    } else if (need == "default-bit0") {
      // Only Boolean and Numeric items have a default here, and it must be odd. Any other type is
      // a failure.
      LONGLONG value = 0;
      if (base == MDL_TYPE_BOOLEAN) {
        value = static_cast<const BooleanValues*>(d->values)->defaultValue;
      } else if (base == MDL_TYPE_NUMERIC) {
        value = static_cast<const NumericRange*>(d->values)->defaultValue;
      } else {
        ADD_FAILURE() << "no default to test";
      }
      EXPECT_EQ(value & 1, 1);
    } else if (need == "variants") {
      // The item needs more than one descriptor carrying its number.
      int count = 0;
      for (const ItemDescriptor* x = state_->header->descriptors; x; x = x->next) count += x->item == item;
      EXPECT_GT(count, 1);
    } else if (need.rfind("variant=", 0) == 0) {
      // The text after "variant=" is the variant number. It must be on a descriptor of the same
      // identifier that is not an Identity one.
      WORD variant = static_cast<WORD>(std::stoul(need.substr(8)));
      bool found = false;
      for (const ItemDescriptor* x = state_->header->descriptors; x; x = x->next) {
        found |= x->identifier == identifier && x->variant == variant && !(x->type & MDL_TYPE_IDENTITY);
      }
      EXPECT_TRUE(found);
    } else if (need == "identity") {
      // An Identity descriptor of the item only counts if it has values.
      bool found = false;
      for (const ItemDescriptor* x = state_->header->descriptors; x; x = x->next) {
        found |= x->item == item && (x->type & MDL_TYPE_IDENTITY) != 0 && x->values != nullptr;
      }
      EXPECT_TRUE(found);
    } else {
      ADD_FAILURE() << "unknown need";
    }
  }

  // Every paper option is walked through head.next. "sizes" needs a positive width and length on
  // each paper. "conditional-row" and "four-number-row" are met if any row of any paper has a
  // condition identifier, or has zero width and length.
  void CheckPapers(const std::string& need, const ItemDescriptor* d) {
    ASSERT_EQ(MdlBaseType(d->type), MDL_TYPE_PICK_PAGE);
    bool any = false;
    for (auto* p = static_cast<const PageOptionEntry*>(d->values); p;
         p = reinterpret_cast<const PageOptionEntry*>(p->head.next)) {
      if (need == "sizes") {
        EXPECT_GT(p->paperWidth, 0) << "paper " << p->head.optionId;
        EXPECT_GT(p->paperLength, 0) << "paper " << p->head.optionId;
      }
      for (const PageAreaEntry* a = p->areas; a; a = a->next) {
        if (need == "conditional-row") any |= a->conditionIdentifier != 0;
        if (need == "four-number-row") any |= a->paperWidth == 0 && a->paperLength == 0;
      }
      if (need == "areas") {
        // Every offered resolution in both orientations (the lint test checks
        // the numbers).
        std::set<std::pair<WORD, WORD>> rows;
        // The set drops repeated rows and leaves out conditional ones. With 3 resolution options,
        // exactly 6 distinct unconditional pairs are needed, one per orientation.
        for (const PageAreaEntry* a = p->areas; a; a = a->next) {
          if (!a->conditionIdentifier) rows.insert({a->resolution, a->orientation});
        }
        size_t resolutions = 0;
        for (auto* r = static_cast<const OptionEntry*>(Slot(38)->values); r; r = r->next) ++resolutions;
        EXPECT_EQ(rows.size(), resolutions * 2) << "paper " << p->head.optionId;
      }
    }
    // any is only judged once every paper has been seen.
    if (need == "conditional-row" || need == "four-number-row") {
      EXPECT_TRUE(any);
    }
  }

  // The sample's text, read in SetUp and compiled from memory.
  std::string sample_;
  MdlCompileState* state_ = nullptr;
  // Filled only by IndexRules. Since IndexRules only adds, it has to be cleared before
  // re-indexing.
  std::set<WORD> readByRules_;
};

// line counts blank and comment lines too, so a row's number is its line in the file. For example,
// "item:8\tsizes,areas\tR" becomes subject "item:8" with needs "sizes" and "areas".
TEST_F(SampleChecklist, EveryRowHolds) {
  std::string text = ReadFile(ZELM_SAMPLE_CHECKLIST);
  ASSERT_FALSE(text.empty()) << "cannot read " << ZELM_SAMPLE_CHECKLIST;
  std::vector<Row> rows;
  int line = 0;
  for (const std::string& l : Split(text, '\n')) {
    ++line;
    if (l.empty() || l[0] == '#') continue;
    std::vector<std::string> fields = Split(l, '\t');
    // A line without exactly three tab-separated fields ends the test before any check runs.
    ASSERT_EQ(fields.size(), 3u) << "line " << line << " needs three tab-separated fields: " << l;
    rows.push_back({line, fields[0], Split(fields[1], ','), fields[2]});
  }
  // An empty checklist fails instead of passing with nothing checked.
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) Check(row);
}

// The checks themselves fail where the sample falls short: a model without
// the job header, with a paper lacking its size and with no derived item in
// its rules.
TEST_F(SampleChecklist, ChecksFailOnAShortModel) {
  // Frees SetUp's state before replacing it. TearDown then frees the short model's state.
  MdlCompileStateFree(state_);
  std::string shortModel =
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n";
  MdlReader* reader = MdlReaderOpenMemory(shortModel.data(), static_cast<DWORD>(shortModel.size()));
  ASSERT_NE(reader, nullptr);
  state_ = MdlCompileReader(reader);
  MdlReaderClose(reader);
  ASSERT_NE(state_, nullptr);
  readByRules_.clear();
  IndexRules();
  // Each row is expected to fail on the short model. It has no JobStart program, a paper without a
  // size, no rule that reads 797, and no Numeric descriptor for item 9.
  for (const Row& row : {Row{1, "program:JobStart", {"present"}, ""}, Row{2, "item:8", {"sizes"}, ""},
                         Row{3, "derived:797", {"read-by-rule"}, ""}, Row{4, "item:9", {"Numeric"}, ""}}) {
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // Inside the block, the fake reporter collects Check's failures instead of failing this
      // test. Leaving the block ends the interception before they are counted.
      Check(row);
    }
    EXPECT_GT(failures.size(), 0) << row.subject << " passed on a model without it";
  }
}

}  // namespace

namespace {

// The sample shows the whole language: every keyword, both option forms and
// both ID-list forms, defaults, numbered variants and Identity items, every
// item type and TypeUnknown, every word of the message vocabularies, and
// conditional job text with ElseIf and Else.
TEST_F(SampleChecklist, UsesEveryKeywordAndForm) {
  // Reads the sample statement by statement. A BAD result keeps the loop going but is skipped, and
  // any other result ends it.
  MdlReader* reader = MdlReaderOpenMemory(sample_.data(), static_cast<DWORD>(sample_.size()));
  MdlStatement* statement = MdlStatementCreate();
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(statement, nullptr);
  std::set<std::string> keywords;
  std::string values;
  bool defaults = false, wordOptions = false, idListWithCommands = false, bareIdList = false;
  int result;
  while ((result = MdlReadStatement(statement, reader)) == MDL_READ_OK || result == MDL_READ_BAD) {
    if (result != MDL_READ_OK) continue;
    std::string keyword = statement->keyword.bytes;
    std::string value = statement->value.bytes;
    keywords.insert(keyword);
    // Values are joined with line ends so the word search below can look for substrings across all
    // statements.
    values += value + "\n";
    if (keyword.rfind("DefaultZVX_", 0) == 0) defaults = true;
    if (keyword.rfind("ZVX_", 0) == 0) {
      if (statement->word1.length) wordOptions = true;
      // An IDList value with a quote counts as the form with commands, and one without a quote as
      // the bare form.
      if (value.rfind("IDList", 0) == 0) (value.find('"') != std::string::npos ? idListWithCommands : bareIdList) = true;
    }
  }
  MdlStatementFree(statement);
  MdlReaderClose(reader);
  for (const char* k : {"FileVersion", "OpenUI", "CloseUI", "NumericValue", "StringValue", "PageValue", "PageMMValue",
                        "SlotPaper", "OptionCommand", "CommandGroup", "DeviceFonts", "FontCartridge", "TTFS",
                        "CommandString", "Judge", "Item", "Action", "Transact", "AlertAction", "Alert", "Exclusive",
                        "UIResDLLName", "ExcDepDLLName"}) {
    EXPECT_TRUE(keywords.count(k)) << "keyword " << k << " is not used";
  }
  EXPECT_TRUE(defaults);
  EXPECT_TRUE(wordOptions);
  EXPECT_TRUE(idListWithCommands);
  EXPECT_TRUE(bareIdList);
  for (const char* word : {"Command:", "ElseIf:", "Else {", "GroupType", "StringType", "FontType", "JobStart",
                           "JobEnd", "PageStart", "PageEnd", "DocReset"}) {
    EXPECT_NE(values.find(word), std::string::npos) << word << " is not used";
  }

  std::set<WORD> types;
  bool identity = false, unknown = false, variant = false;
  // The descriptor list must show every base type, an Identity item, an unknown type and a
  // numbered variant that is not Identity.
  for (const ItemDescriptor* d = state_->header->descriptors; d; d = d->next) {
    types.insert(MdlBaseType(d->type));
    identity |= (d->type & MDL_TYPE_IDENTITY) != 0;
    unknown |= (d->type & MDL_TYPE_UNKNOWN) != 0;
    variant |= d->variant != 0 && (d->type & MDL_TYPE_IDENTITY) == 0;
  }
  for (WORD type : {MDL_TYPE_PICK_ONE, MDL_TYPE_PICK_MANY, MDL_TYPE_BOOLEAN, MDL_TYPE_NUMERIC, MDL_TYPE_STRING,
                    MDL_TYPE_PICK_PAGE, MDL_TYPE_PICK_SLOT, MDL_TYPE_FONT_TABLE}) {
    EXPECT_TRUE(types.count(type)) << "type " << type << " is not used";
  }
  EXPECT_TRUE(identity);
  EXPECT_TRUE(unknown);
  EXPECT_TRUE(variant);

  std::set<WORD> icons, buttons, timings;
  // The sets must match exactly, so an extra icon, button or timing value fails as well.
  for (const RuleGroup* g = state_->groups[MDL_RULE_ALERT - 1]; g; g = g->next) {
    for (auto* a = static_cast<const AlertEntry*>(g->first); a; a = a->next.ptr) {
      icons.insert(a->icon);
      buttons.insert(a->buttons);
      timings.insert(a->timing);
    }
  }
  EXPECT_EQ(icons, (std::set<WORD>{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(buttons, (std::set<WORD>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(timings, (std::set<WORD>{0, 1, 2, 3}));

  // Answers of both button pairs, and actions on a page and on the built-in
  // functions.
  std::set<WORD> answers;
  for (const RuleGroup* g = state_->groups[MDL_RULE_ALERT_ACTION - 1]; g; g = g->next) {
    for (auto* a = static_cast<const AlertActionEntry*>(g->first); a; a = a->next.ptr) answers.insert(a->answer);
  }
  for (const char* name : {"IDYESBUTTON", "IDNOBUTTON", "IDOKBUTTON", "IDCANCELBUTTON"}) {
    // Each answer word must be the identifier of some alert action's answer.
    EXPECT_TRUE(answers.count(IdentifierFindByName(name)->identifier)) << name;
  }
  bool pageTarget = false, builtIn = false;
  // The actions must include one aimed at a page, and one aimed at the item of ZVX_BuiltInFunc.
  for (const RuleGroup* g = state_->groups[MDL_RULE_ACTION - 1]; g; g = g->next) {
    for (auto* a = static_cast<const ActionEntry*>(g->first); a; a = a->next.ptr) {
      pageTarget |= a->targetKind == ACTION_TARGET_PAGE;
      builtIn |= a->targetKind == ACTION_TARGET_ITEM && a->target == IdentifierFindByName("ZVX_BuiltInFunc")->item;
    }
  }
  EXPECT_TRUE(pageTarget);
  EXPECT_TRUE(builtIn);
}

}  // namespace
