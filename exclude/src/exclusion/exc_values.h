// Command values: text and item value of every value kind, the values a
// command offers now, printer options and printer values.
#pragma once

#include "exclusion/exclusion_handle.h"
#include "zelmexc.h"
#include "model/mdl_image.h"
#include "settings/allowed_values.h"

// Among the item's descriptors the first of that variant with OptionCommand
// strings (else the last of that variant, else the item's first); null.
const ItemDescriptor* ExcFindDescriptor(SettingsContext* context, int item, int subId);
// List descriptors: their values are OptionEntry lists.
bool ExcIsListDescriptor(const ItemDescriptor* descriptor);
// Numeric conversions of a model-described item (64-bit, saturated to 32
// bits; a zero divisor converts nothing), and the number reader.
LONGLONG ExcNumberTextToItem(SettingsContext* context, const ItemDescriptor* descriptor, LONGLONG text);
LONGLONG ExcNumberItemToText(SettingsContext* context, const ItemDescriptor* descriptor, LONGLONG item);
LONGLONG ExcReadNumberText(const char* text);
// Kind 16 answers the text's address.
ULONGLONG ExcValueFromText(SettingsContext* context, const ItemDescriptor* descriptor, ULONGLONG kind,
                           const char* text);
// Bytes the text needs with its NUL (written only when space holds them);
// 0: no text.
int ExcValueToText(SettingsContext* context, const ItemDescriptor* descriptor, ULONGLONG value, ULONGLONG kind,
                   int space, char* buffer);
LONGLONG ExcPlainValueFromText(const PjlCommandDef* row, const char* text);
int ExcPlainValueToText(const PjlCommandDef* row, LONGLONG value, int space, char* buffer,
                        const ExclusionHandle* handle);
int ExcIsValueOffered(SettingsContext* context, const PjlCommandDef* row, const PjlCommandValue* value);
LONGLONG ExcEnabledLimit(SettingsContext* context, const PjlCommandDef* row, LONGLONG value);

// The VALUE texts of an item's command that the settings admit now, as
// NUL-terminated texts and one more NUL; buffer convention of the exports
// (a null buffer only reports the size).
int PjlOfferedValueNames(SettingsContext* context, WORD item, int size, char* buffer, int* sizeOut);

