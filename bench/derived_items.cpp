// Derived items read by condition programs: the 48 programs of a model
// description that names every identified derived item, evaluated with the
// memo warm, against the same number of plain ItemGet reads. The combined
// benchmark reports the ratio of the two measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/cond_eval.h"
#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "model/model_lookup.h"
#include "settings/context.h"
#include "settings/derived_items.h"
#include "settings/devmode_layout.h"
#include "settings/item_access.h"
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

// A context-like record from the template: own item rows, item areas and
// work area, an evaluator stack and the wiring model's image.
struct Bench {
  SettingsContext context{};
  ItemTable table{};
  std::vector<ItemRecord> rows;
  std::vector<ItemMapBlock> blocks;
  ModelProfile profile{};
  std::unique_ptr<ItemAreas> live = std::make_unique<ItemAreas>();
  std::unique_ptr<ContextWorkArea> work = std::make_unique<ContextWorkArea>();
  ModelImage* image = nullptr;
  const ExclusiveEntry* entry = nullptr;
  std::vector<WORD> options;
};

const char* const kPapers[] = {
    "IDS_PAPERSIZE_A3", "IDS_PAPERSIZE_A4", "IDS_PAPERSIZE_A5", "IDS_PAPERSIZE_A6", "IDS_PAPERSIZE_B4",
    "IDS_PAPERSIZE_B5", "IDS_PAPERSIZE_B6", "IDS_PAPERSIZE_LETTER", "IDS_PAPERSIZE_LEGAL", "IDS_PAPERSIZE_HLT",
    "IDS_PAPERSIZE_DLT", "IDS_PAPERSIZE_POSTCARD", "IDS_PAPERSIZE_A3WIDE", "IDS_FREESIZE_INPUT", "IDS_FREESIZE1",
};

// The paper item's hide, disable and lock conditions and those of its 15
// options each read one identified derived item.
std::string WiringModel() {
  std::string text = "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickOne\n";
  for (const char* paper : kPapers) text += std::string("*ZVX_IDC_PRESET_CHOICE_PAPERSIZE ") + paper + ": \"P\"\n";
  text += "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n";
  std::vector<std::string> judges;
  for (const DerivedItemRow* r = g_derivedItemRows; r->item; ++r) {
    if (!r->identifier) continue;
    std::string name = "D" + std::to_string(r->item);
    text += "*Judge " + std::to_string(judges.size() + 1) + "=" + name + ": " + r->identifier + "\n";
    judges.push_back(name);
  }
  text += "*Item 1=PaperOptions: {\n";
  for (size_t k = 0; k < 15; ++k) {
    text += std::string("    { ") + kPapers[k] + " " + judges[3 + 3 * k] + " " + judges[4 + 3 * k] + " " +
            judges[5 + 3 * k] + " }\n";
  }
  text += "}\n*Exclusive: {\n    { ZVX_IDC_PRESET_CHOICE_PAPERSIZE " + judges[0] + " " + judges[1] +
          " PaperOptions NULL NULL NULL " + judges[2] + " }\n}\n";
  return text;
}

Bench& Setup() {
  static Bench* bench = [] {
    auto* b = new Bench;
    const SettingsContext* tmpl = GetTemplateContext();
    b->context = *tmpl;
    const ItemTable* source = tmpl->items;
    b->rows.resize(static_cast<size_t>(source->count));
    b->blocks.resize(b->rows.size());
    for (size_t i = 0; i < b->rows.size(); ++i) {
      const ItemDbRecord& db = source->dbRows[i];
      ItemRecord& row = b->rows[i];
      row = ItemRecord{db.itemNumber, db.identifier, db.storage, db.offset, db.storageKind, db.section,
                       db.valueName,  db.specialCode, db.groupFlags & kItemStateMask, &b->blocks[i], 0};
      b->blocks[i] = {db.valueMap, db.name};
    }
    b->table.count = source->count;
    b->table.rows = b->rows.data();
    b->context.items = &b->table;
    b->profile = *tmpl->profile;
    b->context.profile = &b->profile;
    std::memset(b->live.get(), 0, sizeof(ItemAreas));
    DmWriteAreaOffsets(b->live.get());
    b->context.itemAreas = b->live.get();
    std::memset(static_cast<void*>(b->work.get()), 0, sizeof(ContextWorkArea));
    b->context.workArea = b->work.get();
    SettingsContext* c = &b->context;
    // Fin70, FinMF, Fin160 and a FIN2 unit; A4 in trays 1 and 2, A3 in tray 3.
    for (WORD item : {10083, 10082, 10084, 10090}) ItemSet(c, item, 1);
    ItemSet(c, 46, 9);
    ItemSet(c, 13, 1);
    ItemSet(c, 7, 1);
    ItemSet(c, 121, 65);
    ItemSet(c, 120, 2);
    ItemSet(c, 10175, 9);
    ItemSet(c, 10143, 1);
    ItemSet(c, 10176, 8);
    ItemSet(c, 10177, 9);
    ItemSet(c, 125, 2);
    ItemSet(c, 123, 1);
    std::string text = WiringModel();
    MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
    MdlCompileState* state = reader ? MdlCompileReader(reader) : nullptr;
    if (reader) MdlReaderClose(reader);
    b->image = state ? MdlImageFromState(state) : nullptr;
    if (!b->image || !MdlRelocateImage(b->image) || CondStackAlloc(c) != 0) std::abort();
    c->modelImage = b->image;
    const IdentifierRecord* paper = IdentifierFindByName("ZVX_IDC_PRESET_CHOICE_PAPERSIZE");
    b->entry = paper ? MdlFindExclusive(paper->identifier, c) : nullptr;
    if (!b->entry) std::abort();
    for (const char* name : kPapers) b->options.push_back(static_cast<WORD>(SymbolFindByName(name)->value));
    return b;
  }();
  return *bench;
}

// The 48 programs once; the sum of their values.
LONG EvaluateAll(Bench& b) {
  SettingsContext* c = &b.context;
  LONG sum = CondEvalHidden(b.entry, 0, c) + CondEvalDisabled(b.entry, 0, c) + CondEvalLocked(b.entry, 0, c);
  for (WORD option : b.options) {
    sum += CondEvalHidden(b.entry, option, c) + CondEvalDisabled(b.entry, option, c) + CondEvalLocked(b.entry, option, c);
  }
  return sum;
}

// 48 plain reads of the same kind of items (tray papers, orientation bits).
ULONGLONG ReadAll(Bench& b) {
  static const WORD kItems[] = {10175, 10176, 10177, 10178, 10143, 10144, 10145, 10146};
  ULONGLONG sum = 0;
  for (int i = 0; i < 48; ++i) sum += ItemGet(&b.context, kItems[i % 8], nullptr);
  return sum;
}

void BM_DerivedProgramsWarm(benchmark::State& state) {
  Bench& b = Setup();
  EvaluateAll(b);
  for (auto _ : state) benchmark::DoNotOptimize(EvaluateAll(b));
}
BENCHMARK(BM_DerivedProgramsWarm);

void BM_PlainItemGets(benchmark::State& state) {
  Bench& b = Setup();
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(b));
}
BENCHMARK(BM_PlainItemGets);

// Both in one run: "programs_per_reads" is how many plain ItemGet reads the
// evaluation of one program costs.
void BM_DerivedProgramsVsItemGetRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Bench& b = Setup();
  EvaluateAll(b);
  double programs = 0;
  double reads = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(EvaluateAll(b));
    auto t1 = Clock::now();
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(ReadAll(b));
    auto t2 = Clock::now();
    programs += std::chrono::duration<double>(t1 - t0).count();
    reads += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["programs_us"] = benchmark::Counter(programs * 1e6 / state.iterations() / 100);
  state.counters["reads_us"] = benchmark::Counter(reads * 1e6 / state.iterations() / 100);
  state.counters["programs_per_reads"] = benchmark::Counter(reads > 0 ? programs / reads : 0);
}
BENCHMARK(BM_DerivedProgramsVsItemGetRatio);

}  // namespace
