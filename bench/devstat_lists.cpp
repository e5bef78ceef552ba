// Long lists into a status record: a PJL reply of n output-bin lines
// (VokSetCentroDataTo) and peripheral-management data of n statuses
// (VokPMInfoToPrnInfoEx), n from 1,000 to 100,000. Appends link after the
// list's last item, so the time per item stays flat: the fitted complexity
// is O(n) and the counter ns_per_item does not grow with n.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "devstat.h"
#include "zwin/kernel.h"

namespace {

// GPTR zero-fills the block, so every list pointer and count in the record starts null or zero;
// only the size field is set, to the minimum record size.
PrnInfoEx* NewRecord() {
  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, PRNINFOEX_MIN_SIZE));
  record->size = PRNINFOEX_MIN_SIZE;
  return record;
}

template <typename Item>
void FreeChain(Item* item) {
  while (item) {
    // The next link is read before GlobalFree, since the node cannot be touched once freed; a null
    // head frees nothing.
    Item* next = item->next;
    GlobalFree(item);
    item = next;
  }
}

QueryInfo* Node(LONG type, const void* data, DWORD size) {
  // Header and payload share one block, with the payload at QUERY_INFO_DATA; with size 0 nothing
  // is copied, so data may be null.
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GPTR, sizeof(QueryInfo) + size));
  node->type = type;
  node->dataSize = size;
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  return node;
}

void BM_ReplyBins(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::string reply = "@PJL INFO OUTBINSTATUS\r\n";
  // Lines alternate by parity, e.g. n = 3 gives UPPER, FINISHERSHIFT, UPPER; the reply then ends
  // with a form feed.
  for (size_t i = 0; i < n; ++i) reply += i % 2 ? "FINISHERSHIFT=READY\r\n" : "UPPER=FULL\r\n";
  reply += "\f";
  QueryInfo* root = Node(QUERY_NODE_ANSWER_ROOT, nullptr, 0);
  // The size passed includes the terminating NUL.
  QueryInfo* text = Node(QUERY_NODE_PJL_TEXT, reply.c_str(), static_cast<DWORD>(reply.size() + 1));
  // The tree has one child, so the root's first and last child are the same text node.
  root->firstChild = root->lastChild = text;
  text->parent = root;
  for (auto _ : state) {
    PrnInfoEx* record = NewRecord();
    // A count other than n marks the run as an error, so a partial parse cannot pass as a fast
    // one.
    if (!VokSetCentroDataTo(root, 0, record, DEVSTAT_VERSION_QUERY) || record->outBinInfoCount != n) {
      state.SkipWithError("the reply was not read");
    }
    // Freeing the appended chain is paused, so only the parse is timed, and each iteration starts
    // on a fresh record.
    state.PauseTiming();
    FreeChain(record->pOutBinInfo);
    GlobalFree(record);
    state.ResumeTiming();
  }
  GlobalFree(text);
  GlobalFree(root);
  state.SetComplexityN(state.range(0));
  // kIsRate divides by elapsed time and kInvert flips it to seconds per item: 10,000 items in 5 ms
  // show as 500 ns.
  state.counters["ns_per_item"] = benchmark::Counter(
      static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PmStatuses(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<PMEngineStatusItem> items(n);
  std::vector<void*> pointers(n);
  for (size_t i = 0; i < n; ++i) {
    // Codes cycle through 40000 to 40999; i = 1234 gives 40234.
    items[i].code = static_cast<int32_t>(40000 + i % 1000);
    items[i].text = "status";
    pointers[i] = &items[i];
  }
  // The list holds pointers into items, so both vectors must outlive the loop.
  PMInfoList list{static_cast<uint32_t>(n), 0, pointers.data()};
  PMInfo info{};
  // Every slot but the engine statuses is null, so only that list is read.
  for (void*& slot : info.slot) slot = nullptr;
  info.slot[PMINFO_SLOT_ENGINE_STATUSES] = &list;
  for (auto _ : state) {
    PrnInfoEx* record = NewRecord();
    if (!VokPMInfoToPrnInfoEx(DEVSTAT_KIND_ENGINE, &info, DEVSTAT_VERSION_PMINFO_ENGINE, PMINFO_ENGINE_STATUSES,
                              record) ||
        record->engineStatusCount != n) {
      state.SkipWithError("the statuses were not read");
    }
    state.PauseTiming();
    FreeChain(record->pEngineStatus);
    GlobalFree(record);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["ns_per_item"] = benchmark::Counter(
      static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A multiplier of 10 over this range runs n = 1,000, 10,000 and 100,000.
BENCHMARK(BM_ReplyBins)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PmStatuses)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
