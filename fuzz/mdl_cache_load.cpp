// Arbitrary bytes as a model image cache file. The loader only takes a file
// whose header total size equals its size; the target makes it so, then
// relocates. A refused image must be left as it was; an accepted one is
// walked through every reference the lookups and the evaluator follow, each
// of which must stay inside the image.
//
// The header alone is larger than the fuzzer's usual input cap, and almost
// all of it is the slot table, mostly zero; so the input gives the image in
// a compact form the target expands:
//   bytes 0-47     the header up to the slot table (version, total size,
//                  zero word, descriptor list head)
//   bytes 48-135   the header after the slot table (names, programs, font
//                  lists, exclusives, font counts)
//   bytes 136-137  n, the number of slot records (16-bit)
//   n x 10 bytes   a slot index (16-bit; taken modulo the slot count; a
//                  later record for a slot wins) and its 8-byte reference
//   the rest       the image after the header
// Numbers are little-endian, as in the file; tools/mdl_cache_compact.py
// turns a cache file into this form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "zelm/library_kind.h"

extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Walker {
  const BYTE* base;
  size_t size;
  std::unordered_set<const void*> seen;

  bool First(const void* p) { return p && seen.insert(p).second; }

  void Inside(const void* p, size_t bytes) {
    auto* b = static_cast<const BYTE*>(p);
    Check(b >= base + kMdlHeaderSize && bytes <= size && b <= base + size - bytes);
  }

  void String(const char* s) {
    if (!s) return;
    Inside(s, 1);
    Check(std::memchr(s, 0, base + size - reinterpret_cast<const BYTE*>(s)) != nullptr);
  }

  void Condition(const CondCell* c) {
    if (!c) return;
    Inside(c, sizeof(CondCell));
    Check(MdlCheckJudge(c, static_cast<UINT>((base + size - reinterpret_cast<const BYTE*>(c)) / sizeof(CondCell))));
  }

  void Transacts(const TransactEntry* t) {
    for (; First(t); t = t->next.ptr) {
      Inside(t, sizeof(*t));
      Condition(t->condition.ptr);
      for (const ActionEntry* a = t->actions.ptr; First(a); a = a->next.ptr) Inside(a, sizeof(*a));
    }
  }

  void Program(const CommandProgram* p) {
    if (!p) return;
    Inside(p, sizeof(*p));
    Condition(p->condition.ptr);
    for (const CommandStatement* list : {p->thenList, p->elseList}) {
      for (const CommandStatement* s = list; s; s = s->next) {
        Inside(s, sizeof(*s));
        if (s->kind == COMMAND_STRING_TYPE) {
          const auto* c = reinterpret_cast<const CommandStringStatement*>(s);
          Inside(c->string, c->length);
          Check(c->string[c->length - 1] == 0);
        } else if (s->kind == COMMAND_CONDITIONAL) {
          Program(reinterpret_cast<const CommandCondStatement*>(s)->program);
        }
      }
    }
  }

  void Run(const ModelImage* image) {
    const ModelImageHeader& h = image->header;
    for (const ItemDescriptor* d = h.descriptors; d; d = d->next) {
      Inside(d, sizeof(*d));
      if (d->commands) {
        Inside(d->commands, sizeof(*d->commands));
        String(d->commands->first);
        String(d->commands->second);
      }
      MdlImageGetDefaultValue(d->item, image);
      WORD base = MdlBaseType(d->type);
      if (!d->values) continue;
      if (base == MDL_TYPE_BOOLEAN) {
        const auto* b = static_cast<const BooleanValues*>(d->values);
        Inside(b, sizeof(*b));
        String(b->trueCommand);
        String(b->falseCommand);
      } else if (base == MDL_TYPE_NUMERIC || base == MDL_TYPE_STRING) {
        Inside(d->values, base == MDL_TYPE_NUMERIC ? sizeof(NumericRange) : sizeof(StringFormat));
      } else if (First(d->values)) {
        for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) {
          Inside(e, MdlValueEntrySize(base));
          String(e->command);
          if (base == MDL_TYPE_PICK_PAGE) {
            for (const PageAreaEntry* a = reinterpret_cast<const PageOptionEntry*>(e)->areas; a; a = a->next)
              Inside(a, sizeof(*a));
          } else if (base == MDL_TYPE_PICK_SLOT) {
            const auto* slot = reinterpret_cast<const SlotOptionEntry*>(e);
            if (slot->paperCount) Inside(slot->papers, 2ull * slot->paperCount);
          } else if (base == MDL_TYPE_FONT_TABLE) {
            const auto* font = reinterpret_cast<const FontTableEntry*>(e);
            for (LONG i = 0; i < font->pairCount; ++i) {
              String(font->trueTypeNames[i]);
              String(font->deviceNames[i]);
            }
          }
        }
      }
    }
    for (UINT item : {0u, 1u, 8u, 696u, 697u, 1543u, 1554u, 10001u, 10434u, 65535u})
      MdlImageFindDescriptor(static_cast<WORD>(item), image);
    for (const ExclusiveEntry* e = h.exclusives; e; e = e->next ? e + 1 : nullptr) {
      Inside(e, sizeof(*e));
      for (const CondCell* c : {e->hide.ptr, e->disable.ptr, e->lock.ptr}) Condition(c);
      for (const ItemRuleEntry* i = e->items.ptr; First(i); i = i->next.ptr) {
        Inside(i, sizeof(*i));
        for (const CondCell* c : {i->hide.ptr, i->disable.ptr, i->lock.ptr}) Condition(c);
      }
      for (const AlertEntry* a = e->alerts.ptr; First(a); a = a->next.ptr) {
        Inside(a, sizeof(*a));
        Condition(a->condition.ptr);
        for (const AlertActionEntry* x = a->alertActions.ptr; First(x); x = x->next.ptr) {
          Inside(x, sizeof(*x));
          Transacts(x->transacts.ptr);
        }
      }
      Transacts(e->transacts.ptr);
      Transacts(e->transacts2.ptr);
    }
    for (const CommandProgram* p : {h.jobStart, h.jobEnd, h.docReset, h.pageStart, h.pageEnd}) Program(p);
    for (auto [list, count] : {std::pair{h.deviceFonts, h.deviceFontCount}, std::pair{h.fontCartridges, h.fontCartridgeCount}}) {
      for (DWORD i = 0; i < count; ++i) {
        Inside(list[i], sizeof(FontListEntry));
        String(list[i]->name);
      }
    }
  }
};

// The image the compact input stands for, in a block of exactly its size
// (MdlAlloc); null when the input is too short to name one.
constexpr size_t kHeadBytes = offsetof(ModelImageHeader, slots);
constexpr size_t kTailOffset = offsetof(ModelImageHeader, uiResDllName);
constexpr size_t kTailBytes = kMdlHeaderSize - kTailOffset;
constexpr size_t kSlotsAt = kHeadBytes + kTailBytes;
constexpr size_t kSlotRecordBytes = 10;
static_assert(kHeadBytes == 48 && kTailBytes == 88 && kSlotsAt == 136);

ModelImage* Expand(const uint8_t* data, size_t size, size_t* imageSize) {
  if (size < kSlotsAt + 2) return nullptr;
  const size_t slotCount = data[kSlotsAt] | data[kSlotsAt + 1] << 8;
  const size_t bodyAt = kSlotsAt + 2 + slotCount * kSlotRecordBytes;
  if (bodyAt > size) return nullptr;
  const size_t total = kMdlHeaderSize + (size - bodyAt);
  if (total > (4u << 20)) return nullptr;
  auto* image = static_cast<ModelImage*>(MdlAlloc(total));
  Check(image != nullptr);
  auto* bytes = reinterpret_cast<BYTE*>(image);
  std::memset(bytes, 0, kMdlHeaderSize);
  std::memcpy(bytes, data, kHeadBytes);
  std::memcpy(bytes + kTailOffset, data + kHeadBytes, kTailBytes);
  for (size_t i = 0; i < slotCount; ++i) {
    const uint8_t* record = data + kSlotsAt + 2 + i * kSlotRecordBytes;
    const size_t slot = (record[0] | record[1] << 8) % kMdlSlotCount;
    std::memcpy(bytes + kHeadBytes + slot * sizeof(ULONGLONG), record + 2, sizeof(ULONGLONG));
  }
  if (size > bodyAt) std::memcpy(bytes + kMdlHeaderSize, data + bodyAt, size - bodyAt);
  *imageSize = total;
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t imageSize = 0;
  ModelImage* image = Expand(data, size, &imageSize);
  if (!image) return 0;
  image->header.totalSize = static_cast<DWORD>(imageSize);
  std::vector<BYTE> before(reinterpret_cast<BYTE*>(image), reinterpret_cast<BYTE*>(image) + imageSize);
  if (MdlRelocateImage(image)) {
    Walker walker{reinterpret_cast<const BYTE*>(image), imageSize, {}};
    walker.Run(image);
  } else {
    Check(std::memcmp(before.data(), image, imageSize) == 0);
  }
  MdlFree(image);
  return 0;
}
