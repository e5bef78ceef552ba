// Peripheral-management data built from the input: every slot, list,
// item, number, text and pointer may be absent (null or all bits set) or
// anything else. Every block is exactly its size, so the conversion may not
// read past any of them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "devstat.h"
#include "flat_record.h"
#include "pminfo.h"
#include "prninfoex_lists.h"

namespace {

// Hands out the input one byte at a time. Once the input runs out, each read gives 0, so a short
// input still builds the whole structure, just filled with zeros.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  // The low three bits of one byte pick the form. For example, 0x03 followed by 0x05 gives 200 + 5
  // * 4 = 220, and 0x02 followed by 0x21 gives 1 << 1 = 2. Values 4 to 7 read four more bytes,
  // high byte first. An exhausted input lands on case 0 and yields 0xFFFFFFFF.
  uint32_t Number() {
    // Mostly small values and the markers, so tables and absences are hit.
    switch (Byte() % 8) {
      case 0:
        return 0xFFFFFFFF;
      case 1:
        return Byte();
      case 2:
        return 1u << (Byte() % 32);
      case 3:
        return 200 + Byte() * 4;  // millimetres and codes
      default: {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
      }
    }
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Twelve entries, picked by byte % 12. The last one is empty, so an empty text is among the
// choices.
const char* const kNames[] = {"Tray 1",
                              "Tray 2",
                              "LCT",
                              "Bypass Tray",
                              "Interposer Tray",
                              "Finisher Shift Tray 2",
                              "External Tray",
                              "VOXA",
                              "Adobe PostScript 3",
                              "PCL XL Emulation",
                              "ZELM",
                              ""};

class Builder {
 public:
  explicit Builder(Input* in) : in_(in) {}

  // The Builder owns every block until it is destroyed at the end of the run, so pointers stored
  // in the data stay valid for every call. make_unique of an array zero-fills it, so fields left
  // unset are zero. A zero size still gets one byte, so the pointer is never null.
  void* Block(size_t size) {
    blocks_.push_back(std::make_unique<unsigned char[]>(size ? size : 1));
    return blocks_.back().get();
  }
  // Null, all bits set, a known name, or bytes of the input (no terminator
  // beyond the one the block needs).
  const char* Text() {
    uint8_t kind = in_->Byte();
    if (kind % 8 == 0) return nullptr;
    if (kind % 8 == 1) return static_cast<const char*>(PMINFO_ABSENT);
    if (kind % 8 < 5) return Copy(kNames[in_->Byte() % (sizeof(kNames) / sizeof(kNames[0]))]);
    // Values 5 to 7 give an even length of up to 510 bytes. Each byte gets its low bit set, so no
    // zero appears inside the text. The zeroed extra byte ends the text right at the block's end.
    // For example, a length byte of 3 gives 6 characters in a 7-byte block.
    size_t length = in_->Byte() * 2;
    auto* text = static_cast<char*>(Block(length + 1));
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(in_->Byte() | 1);
    return text;
  }
  template <typename T>
  T* Item() {
    return static_cast<T*>(Block(sizeof(T)));
  }
  const void* Pointer(const void* real) {
    // Values 2 to 5 keep the real pointer, so four in six choices point at real data. The other
    // two give null or the absence marker.
    switch (in_->Byte() % 6) {
      case 0:
        return nullptr;
      case 1:
        return PMINFO_ABSENT;
      default:
        return real;
    }
  }
  // A list whose items `make` builds; the slot, count or array may be absent.
  template <typename Make>
  void* List(Make make) {
    // Values 0 and 1 give a null or absent slot. Value 2 sets the count to all bits while still
    // building n items, value 3 makes the array absent, and any other value gives a count of n.
    // For example, shape 2 with a next byte of 13 gives n = 3 and a count of 0xFFFFFFFF over three
    // item pointers. With n = 0 the items field stays null.
    uint8_t shape = in_->Byte();
    if (shape % 8 == 0) return nullptr;
    if (shape % 8 == 1) return PMINFO_ABSENT;
    auto* list = Item<PMInfoList>();
    uint32_t n = in_->Byte() % 10;
    list->count = shape % 8 == 2 ? 0xFFFFFFFF : n;
    if (shape % 8 == 3) {
      list->items = static_cast<void**>(PMINFO_ABSENT);
      return list;
    }
    if (n == 0) return list;
    list->items = static_cast<void**>(Block(n * sizeof(void*)));
    // make() runs before Pointer reads its byte, so an item's bytes come before its choice byte.
    // An item that is replaced by null or the marker is still owned by the builder.
    for (uint32_t i = 0; i < n; ++i) list->items[i] = const_cast<void*>(Pointer(make()));
    return list;
  }

 private:
  const char* Copy(const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Block(n));
    std::memcpy(copy, text, n);
    return copy;
  }
  Input* in_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

// The engine family gets a status word and the font, emulation and engine-status lists. The other
// family gets the device record and five lists. The input is used up in exactly this call order.
void Build(Builder& b, Input& in, PMInfo* info, bool engine) {
  if (engine) {
    auto* word = b.Item<uint32_t>();
    *word = in.Number();
    info->slot[PMINFO_SLOT_STATUS_WORD] = const_cast<void*>(b.Pointer(word));
    info->slot[PMINFO_SLOT_FONTS] = b.List([&] {
      auto* f = b.Item<PMFontItem>();
      f->name = b.Text();
      return f;
    });
    info->slot[PMINFO_SLOT_EMULATIONS] = b.List([&] {
      auto* e = b.Item<PMEmulItem>();
      e->version = b.Text();
      e->name = b.Text();
      return e;
    });
    info->slot[PMINFO_SLOT_ENGINE_STATUSES] = b.List([&] {
      auto* s = b.Item<PMEngineStatusItem>();
      s->code = static_cast<int32_t>(in.Number());
      s->text = b.Text();
      s->severity = static_cast<int32_t>(in.Number());
      return s;
    });
    return;
  }
  auto* device = b.Item<PMDeviceRecord>();
  device->modelName = b.Text();
  device->sysVersion = b.Text();
  device->memoryBytes = in.Number();
  device->makerName = b.Text();
  info->slot[PMINFO_SLOT_DEVICE] = const_cast<void*>(b.Pointer(device));
  info->slot[PMINFO_SLOT_TRAYS_A] = b.List([&] {
    auto* t = b.Item<PMTrayItemA>();
    t->name = b.Text();
    t->state = in.Number();
    t->width = in.Number();
    t->height = in.Number();
    t->mediaName = b.Text();
    t->mediaBits = in.Number();
    auto* second = b.Item<uint32_t>();
    *second = in.Number();
    t->secondMedia = static_cast<const uint32_t*>(b.Pointer(second));
    t->flags = in.Number();
    return t;
  });
  info->slot[PMINFO_SLOT_OUTBINS] = b.List([&] {
    auto* o = b.Item<PMOutBinItem>();
    o->name = b.Text();
    o->state = in.Number();
    return o;
  });
  info->slot[PMINFO_SLOT_OPTIONS] = b.List([&] {
    auto* o = b.Item<PMOptionItem>();
    o->code = in.Number();
    return o;
  });
  info->slot[PMINFO_SLOT_FLAGS] = b.List([&] {
    auto* f = b.Item<PMFlagItem>();
    // An odd byte fixes the code at 2008, so that value comes up in half the items.
    f->code = in.Byte() % 2 ? 2008 : in.Number();
    return f;
  });
  info->slot[PMINFO_SLOT_TRAYS_B] = b.List([&] {
    auto* t = b.Item<PMTrayItemB>();
    t->name = b.Text();
    t->state = in.Number();
    t->width = in.Number();
    t->height = in.Number();
    t->mediaName = b.Text();
    t->mediaBits = in.Number();
    t->flags = in.Number();
    return t;
  });
}

// The same names serve both for the count checks and for the clean-up.
const char* const kLists[] = {"pEngineStatus", "pLoadedEmul", "pLoadedFont", "pTrayInfo", "pOutBinInfo", "pDeviceInfo"};

}  // namespace

// Byte 0: kind (0x1 peripheral, 0x2 second family) and the letter's
// correctness; bytes 1-2: flags; the rest builds the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  uint8_t head = in.Byte();
  // Bit 0 clear means the engine family. Bit 1 sets the top bit of the kind. Bit 2 picks the
  // letter 'x' instead of the family's letter.
  bool engine = !(head & 0x1);
  DWORD kind = (engine ? DEVSTAT_KIND_ENGINE : DEVSTAT_KIND_PERIPHERAL) | ((head & 0x2) ? 0x80000000u : 0);
  DWORD letter = (head & 0x4) ? 'x' : (engine ? 'd' : 'h');
  // Bytes 1 and 2 form the flags, low byte first.
  DWORD flags = static_cast<DWORD>(in.Byte()) | static_cast<DWORD>(in.Byte()) << 8;

  Builder b(&in);
  auto* info = b.Item<PMInfo>();
  Build(b, in, info, engine);

  auto* record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, PRNINFOEX_MIN_SIZE));
  record->size = PRNINFOEX_MIN_SIZE;
  for (int round = 0; round < 2; ++round) {  // a second call replaces what the first made
    DWORD error = devstat::PmInfoToPrnInfoEx(kind, info, letter, flags, record);
    // Only success is accepted, or ERROR_INVALID_PARAMETER when bit 2 chose the 'x' letter.
    if (error != 0 && (error != ERROR_INVALID_PARAMETER || !(head & 0x4))) std::abort();
  }
  for (const char* name : kLists) {
    devstat::PrnListRef list;
    devstat::PrnInfoExListByName(record, name, &list);
    DWORD n = 0;
    for (PrnListItem* item = *list.head; item; item = item->next) ++n;
    // Walking each chain must give exactly the count stored beside it.
    if (n != *list.count) std::abort();
  }
  for (const EngineStatusItem* s = record->pEngineStatus; s; s = s->next) {
    // Each fixed text field must hold a zero within its size.
    if (strnlen(s->text, sizeof(s->text)) == sizeof(s->text)) std::abort();
  }
  for (const LoadedEmulItem* e = record->pLoadedEmul; e; e = e->next) {
    if (strnlen(e->version, sizeof(e->version)) == sizeof(e->version)) std::abort();
  }
  PrnInfo flat;
  // Flattening must succeed on whatever the two conversions left behind.
  if (!VokPrnInfoExToPrnInfo(record, &flat, 0xFFFFFFFF)) std::abort();

  // Releases the record's lists and strings before the record itself. The builder's blocks are
  // freed when b leaves scope.
  for (const char* name : kLists) devstat::PrnInfoExClear(record, name);
  for (const char* name :
       {"pModelName", "pMakerName", "pDescription", "pSYSVersion", "pMainProgVersion", "pQPSVersion"}) {
    devstat::PrnInfoExSetString(record, name, nullptr);
  }
  GlobalFree(record);
  return 0;
}
