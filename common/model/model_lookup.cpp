// Lookups over the model database. The static tables (identifiers, value
// names, resource names) are searched through indexes built once per process;
// every index answers the row the scan in table order would answer first.
#include "model/model_lookup.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Finds rows of the model database: identifiers, symbols (value names, then resource names),
// pages, controls and messages. Identifier and symbol lookups go through hash indexes that
// Indexes() builds on the first call. Each index is filled in table order and keeps the first row
// for a key, so it gives the same answer as a linear scan. Pages, controls and messages are
// scanned linearly over the context's tables. A null context falls back to the global message
// table, and to the global page table only in PageFindByName. Controls are searched on one page
// or, with a null page, across the context's pages in order.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// FNV-1a over the name's bytes: names are compared byte for byte, case kept.
uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

// The mask keeps only the low bits. In a symbol key the low 16 bits are the value and the item
// sits above them, so without this mixing, equal values of different items would all start probing
// at the same slot.
uint32_t KeyHash(uint32_t key) {
  key ^= key >> 16;
  key *= 0x7FEB352Du;
  key ^= key >> 15;
  key *= 0x846CA68Bu;
  key ^= key >> 16;
  return key;
}

// Open addressing over a power-of-two slot count at most half full. Rows
// are added in table order and a key already present keeps its row, so a
// lookup answers the first match in that order.
size_t SlotCountFor(size_t rows) {
  // Example: 20 rows gives 16, then 32, then 64 slots, the first count not below 40. Even zero
  // rows gets 16 slots. The power of two lets `size - 1` serve as a mask.
  size_t count = 16;
  while (count < rows * 2) count *= 2;
  return count;
}

struct NameSlot {
  const char* name;  // null: free
  const void* row;
};

struct NameIndex {
  std::vector<NameSlot> slots;

  explicit NameIndex(size_t rows) : slots(SlotCountFor(rows)) {}

  void Add(const char* name, const void* row) {
    if (!name) return;  // a row without a name never matches
    size_t mask = slots.size() - 1;
    // Linear probing. The loop always ends because Add runs at most once per row, so at most half
    // the slots are ever taken and a free one always exists.
    for (size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
      if (!slots[i].name) {
        slots[i] = {name, row};
        return;
      }
      // A repeated name leaves the earlier row in place, so the first row in table order wins.
      if (std::strcmp(slots[i].name, name) == 0) return;
    }
  }

  const void* Find(const char* name) const {
    size_t mask = slots.size() - 1;
    // Probing stops at the first free slot. Nothing is ever removed, so a key's probe chain is
    // never broken.
    for (size_t i = NameHash(name) & mask; slots[i].name; i = (i + 1) & mask) {
      if (std::strcmp(slots[i].name, name) == 0) return slots[i].row;
    }
    return nullptr;
  }
};

struct KeySlot {
  uint32_t key;
  // A null row marks a free slot, so key 0 is still a usable key and every row added must be
  // non-null.
  const void* row;  // null: free
};

struct KeyIndex {
  std::vector<KeySlot> slots;

  explicit KeyIndex(size_t rows) : slots(SlotCountFor(rows)) {}

  void Add(uint32_t key, const void* row) {
    size_t mask = slots.size() - 1;
    for (size_t i = KeyHash(key) & mask;; i = (i + 1) & mask) {
      if (!slots[i].row) {
        slots[i] = {key, row};
        return;
      }
      // A repeated key keeps the row that was added first.
      if (slots[i].key == key) return;
    }
  }

  const void* Find(uint32_t key) const {
    size_t mask = slots.size() - 1;
    for (size_t i = KeyHash(key) & mask; slots[i].row; i = (i + 1) & mask) {
      if (slots[i].key == key) return slots[i].row;
    }
    return nullptr;
  }
};

// Example: item 13 with value 2 gives key 0x000D0002.
uint32_t SymbolKey(WORD item, WORD value) { return static_cast<uint32_t>(item) << 16 | value; }

// A zero or negative count is read as an empty table.
size_t RowCount(INT_PTR count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// The indexes of the static tables, built on first use (the initialisation
// of a function-local static runs once, other threads wait for it).
struct ModelIndexes {
  NameIndex identifierByName;
  KeyIndex identifierByNumber;
  NameIndex symbolByName;  // value names first, then resource names
  KeyIndex symbolByValue;  // (item, low 16 bits of the value), same order

  ModelIndexes()
      : identifierByName(RowCount(g_identifierTable.count)),
        identifierByNumber(RowCount(g_identifierTable.count)),
        symbolByName(RowCount(g_valueNameTable.count) + RowCount(g_resourceNameTable.count)),
        symbolByValue(RowCount(g_valueNameTable.count) + RowCount(g_resourceNameTable.count)) {
    // Both identifier indexes are filled from the same pass, so the name and the number of a row
    // resolve to the same record.
    for (size_t i = 0; i < RowCount(g_identifierTable.count); ++i) {
      const IdentifierRecord& row = g_identifierTable.rows[i];
      identifierByName.Add(row.name, &row);
      identifierByNumber.Add(row.identifier, &row);
    }
    for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
      for (size_t i = 0; i < RowCount(table->count); ++i) {
        const SymbolRecord& row = table->rows[i];
        symbolByName.Add(row.name, &row);
        // Only the low 16 bits of the value reach the key. Values that agree in those bits share a
        // key, and the row added first answers for all of them.
        symbolByValue.Add(SymbolKey(row.item, static_cast<WORD>(row.value)), &row);
      }
    }
  }
};

const ModelIndexes& Indexes() {
  static const ModelIndexes indexes;
  return indexes;
}

const PageTable* PagesOf(const SettingsContext* context) {
  return context ? context->pages : nullptr;
}

const MessageTable* MessagesOf(const SettingsContext* context) {
  // A context without its own message table, or no context at all, reads the global message table.
  if (context && context->messages) return context->messages;
  return &g_messageTable;
}

// Walks the controls of one page, or of every page of the context in order.
template <class Match>
ControlRecord* ControlScan(SettingsContext* context, PageRecord* page, Match match) {
  auto scanPage = [&](PageRecord* p) -> ControlRecord* {
    if (!p || !p->controls) return nullptr;
    // The index is a WORD, matching the type of controlCount.
    for (WORD i = 0; i < p->controlCount; ++i) {
      if (match(p->controls[i])) return &p->controls[i];
    }
    return nullptr;
  };
  // When a page is given, only that page is searched and the context is not used.
  if (page) return scanPage(page);
  const PageTable* pages = PagesOf(context);
  // A null context has no pages, so a whole-context search finds nothing.
  if (!pages || !pages->rows) return nullptr;
  for (INT_PTR i = 0; i < pages->count; ++i) {
    if (ControlRecord* found = scanPage(&pages->rows[i])) return found;
  }
  return nullptr;
}

}  // namespace

const IdentifierRecord* IdentifierFind(WORD identifier) {
  return static_cast<const IdentifierRecord*>(Indexes().identifierByNumber.Find(identifier));
}

const IdentifierRecord* IdentifierFindByName(const char* name) {
  if (!name) return nullptr;
  return static_cast<const IdentifierRecord*>(Indexes().identifierByName.Find(name));
}

const SymbolRecord* SymbolFindByValue(WORD item, WORD value) {
  return static_cast<const SymbolRecord*>(Indexes().symbolByValue.Find(SymbolKey(item, value)));
}

const SymbolRecord* SymbolFindByName(const char* name) {
  if (!name) return nullptr;
  return static_cast<const SymbolRecord*>(Indexes().symbolByName.Find(name));
}

PageRecord* PageFind(SettingsContext* context, WORD pageId) {
  const PageTable* pages = PagesOf(context);
  if (!pages || !pages->rows) return nullptr;
  for (INT_PTR i = 0; i < pages->count; ++i) {
    if (pages->rows[i].pageId == pageId) return &pages->rows[i];
  }
  return nullptr;
}

PageRecord* PageFindByWindow(SettingsContext* context, HWND window) {
  const PageTable* pages = PagesOf(context);
  if (!pages || !pages->rows || !window) return nullptr;
  for (INT_PTR i = 0; i < pages->count; ++i) {
    if (pages->rows[i].window == window) return &pages->rows[i];
  }
  return nullptr;
}

PageRecord* PageFindByName(SettingsContext* context, const char* name) {
  // Only a null context reaches the global page table. A context whose pages are null returns
  // null.
  const PageTable* pages = context ? context->pages : &g_pageTable;
  if (!pages || !pages->rows || !name) return nullptr;
  for (INT_PTR i = 0; i < pages->count; ++i) {
    if (SameName(pages->rows[i].name, name)) return &pages->rows[i];
  }
  return nullptr;
}

ControlRecord* ControlGetAt(PageRecord* page, UINT index) {
  if (!page || !page->controls || index >= page->controlCount) return nullptr;
  return &page->controls[index];
}

ControlRecord* ControlFindById(SettingsContext* context, PageRecord* page, WORD controlId) {
  return ControlScan(context, page, [&](const ControlRecord& c) { return c.controlId == controlId; });
}

ControlRecord* ControlFindByWindow(SettingsContext* context, PageRecord* page, HWND window) {
  if (!window) return nullptr;
  return ControlScan(context, page, [&](const ControlRecord& c) { return c.window == window; });
}

ControlRecord* ControlFindByIdentifier(SettingsContext* context, PageRecord* page, WORD identifier) {
  return ControlScan(context, page, [&](const ControlRecord& c) { return c.identifier == identifier; });
}

ControlRecord* ControlFindByName(SettingsContext* context, PageRecord* page, const char* name) {
  // The name is first resolved to an identifier through the index, then the controls are scanned
  // by that identifier. A null or unknown name returns null.
  const IdentifierRecord* id = IdentifierFindByName(name);
  if (!id) return nullptr;
  return ControlFindByIdentifier(context, page, id->identifier);
}

INT MessageCount(const SettingsContext* context) {
  return static_cast<INT>(MessagesOf(context)->count);
}

const MessageRecord* MessageAt(const SettingsContext* context, INT index) {
  const MessageTable* table = MessagesOf(context);
  // A negative or too-large index returns null rather than a row.
  if (index < 0 || index >= table->count) return nullptr;
  return &table->rows[index];
}

const MessageRecord* MessageFind(const SettingsContext* context, WORD id) {
  const MessageTable* table = MessagesOf(context);
  // A linear scan, so the first row with a matching id wins.
  for (INT_PTR i = 0; i < table->count; ++i) {
    if (table->rows[i].id == id) return &table->rows[i];
  }
  return nullptr;
}

const MessageRecord* MessageFindByName(const SettingsContext* context, const char* name) {
  if (!name) return nullptr;
  const MessageTable* table = MessagesOf(context);
  for (INT_PTR i = 0; i < table->count; ++i) {
    if (SameName(table->rows[i].name, name)) return &table->rows[i];
  }
  return nullptr;
}
