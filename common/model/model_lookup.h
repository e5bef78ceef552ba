// Lookups over the model database: identifiers, symbols (value names then
// resource names), pages, controls and messages. Every search answers the
// first match in table order, or null; the static tables' identifiers and
// symbols are found through indexes built on first use.
#pragma once

#include "model/model_db.h"

// Identifiers (the template's table).
const IdentifierRecord* IdentifierFind(WORD identifier);
const IdentifierRecord* IdentifierFindByName(const char* name);

// Symbols: the value-name table first, then the resource-name table. By value
// only the low 16 bits of a row's value are compared.
const SymbolRecord* SymbolFindByValue(WORD item, WORD value);
const SymbolRecord* SymbolFindByName(const char* name);

// Pages of the context. PageFindByName takes a null context for the template's
// pages (read-only rows).
PageRecord* PageFind(SettingsContext* context, WORD pageId);
PageRecord* PageFindByWindow(SettingsContext* context, HWND window);
PageRecord* PageFindByName(SettingsContext* context, const char* name);

// Controls: of one page, or with a null page the first match over all pages of
// the context in page order.
ControlRecord* ControlGetAt(PageRecord* page, UINT index);
ControlRecord* ControlFindById(SettingsContext* context, PageRecord* page, WORD controlId);
ControlRecord* ControlFindByWindow(SettingsContext* context, PageRecord* page, HWND window);
ControlRecord* ControlFindByIdentifier(SettingsContext* context, PageRecord* page, WORD identifier);
ControlRecord* ControlFindByName(SettingsContext* context, PageRecord* page, const char* name);

// Messages; a null context reads the template's table.
INT MessageCount(const SettingsContext* context);
const MessageRecord* MessageAt(const SettingsContext* context, INT index);
const MessageRecord* MessageFind(const SettingsContext* context, WORD id);
const MessageRecord* MessageFindByName(const SettingsContext* context, const char* name);
