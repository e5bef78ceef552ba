// Table heads and the template context of the model database.
#include "model/model_db.h"

constinit const ItemTable g_itemTable = {.count = kItemCount, .dbRows = g_itemRows};
constinit const PageTable g_pageTable = {kPageCount, DbRows(g_pageRows)};
constinit const IdentifierTable g_identifierTable = {kIdentifierCount, g_identifierRows};
constinit const SymbolTable g_valueNameTable = {kValueNameCount, g_valueNameRows};
constinit const SymbolTable g_resourceNameTable = {kResourceNameCount, g_resourceNameRows};
constinit const MessageTable g_messageTable = {kMessageCount, g_messageRows};

namespace {

// The template's item areas: zero, shared, never written.
alignas(8) const BYTE kTemplateItemAreas[kItemAreasSize] = {};

}  // namespace

const SettingsContext* GetTemplateContext() {
  static const SettingsContext tmpl = {
      nullptr,                              // printer handle
      nullptr,                              // query handle
      0,                                    // current page
      const_cast<ItemTable*>(&g_itemTable), // database rows
      const_cast<PageTable*>(&g_pageTable),
      &g_identifierTable,
      &g_valueNameTable,
      &g_resourceNameTable,
      &g_messageTable,
      const_cast<ModelProfile*>(&g_modelProfile),
      reinterpret_cast<ItemAreas*>(const_cast<BYTE*>(kTemplateItemAreas)),
      nullptr,                              // no model image
      nullptr,                              // no work area
      nullptr,
      nullptr,
  };
  return &tmpl;
}
