// Linear lookups over the model database.
#include "model/model_lookup.h"

#include <cstring>

namespace {

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

const SymbolRecord* SymbolScanByValue(const SymbolTable& table, WORD item, WORD value) {
  for (INT_PTR i = 0; i < table.count; ++i) {
    const SymbolRecord& row = table.rows[i];
    if (row.item == item && static_cast<WORD>(row.value) == value) return &row;
  }
  return nullptr;
}

const SymbolRecord* SymbolScanByName(const SymbolTable& table, const char* name) {
  for (INT_PTR i = 0; i < table.count; ++i) {
    if (SameName(table.rows[i].name, name)) return &table.rows[i];
  }
  return nullptr;
}

const PageTable* PagesOf(const SettingsContext* context) {
  return context ? context->pages : nullptr;
}

const MessageTable* MessagesOf(const SettingsContext* context) {
  if (context && context->messages) return context->messages;
  return &g_messageTable;
}

// Walks the controls of one page, or of every page of the context in order.
template <class Match>
ControlRecord* ControlScan(SettingsContext* context, PageRecord* page, Match match) {
  auto scanPage = [&](PageRecord* p) -> ControlRecord* {
    if (!p || !p->controls) return nullptr;
    for (WORD i = 0; i < p->controlCount; ++i) {
      if (match(p->controls[i])) return &p->controls[i];
    }
    return nullptr;
  };
  if (page) return scanPage(page);
  const PageTable* pages = PagesOf(context);
  if (!pages || !pages->rows) return nullptr;
  for (INT_PTR i = 0; i < pages->count; ++i) {
    if (ControlRecord* found = scanPage(&pages->rows[i])) return found;
  }
  return nullptr;
}

}  // namespace

const IdentifierRecord* IdentifierFind(WORD identifier) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (g_identifierTable.rows[i].identifier == identifier) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

const IdentifierRecord* IdentifierFindByName(const char* name) {
  if (!name) return nullptr;
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (SameName(g_identifierTable.rows[i].name, name)) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

const SymbolRecord* SymbolFindByValue(WORD item, WORD value) {
  if (const SymbolRecord* row = SymbolScanByValue(g_valueNameTable, item, value)) return row;
  return SymbolScanByValue(g_resourceNameTable, item, value);
}

const SymbolRecord* SymbolFindByName(const char* name) {
  if (!name) return nullptr;
  if (const SymbolRecord* row = SymbolScanByName(g_valueNameTable, name)) return row;
  return SymbolScanByName(g_resourceNameTable, name);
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
  const IdentifierRecord* id = IdentifierFindByName(name);
  if (!id) return nullptr;
  return ControlFindByIdentifier(context, page, id->identifier);
}

INT MessageCount(const SettingsContext* context) {
  return static_cast<INT>(MessagesOf(context)->count);
}

const MessageRecord* MessageAt(const SettingsContext* context, INT index) {
  const MessageTable* table = MessagesOf(context);
  if (index < 0 || index >= table->count) return nullptr;
  return &table->rows[index];
}

const MessageRecord* MessageFind(const SettingsContext* context, WORD id) {
  const MessageTable* table = MessagesOf(context);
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
