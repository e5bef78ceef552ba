// The settings summary's filter tables, keyed by label string id: which
// rows of a summary are in force. Item numbers and values are raw values.
#pragma once

#include <cstddef>

#include "zwin/types.h"

// 1: shown only when item = value (the first row of the label decides).
struct SummaryItemEquals {
  WORD label;
  WORD item;
  LONG value;
};
static_assert(sizeof(SummaryItemEquals) == 8);

// 2: shown only when both items hold their values.
struct SummaryTwoItems {
  WORD label;
  WORD item1;
  LONG value1;
  WORD item2;
  LONG value2;
};
static_assert(sizeof(SummaryTwoItems) == 16);

// 3-6: occurrence tables; each label counts its own rows per paint (item2 0:
// one condition).
struct SummaryOccurrence {
  WORD label;
  WORD occurrence;
  WORD item1;
  LONG value1;
  WORD item2;
  LONG value2;
};
static_assert(sizeof(SummaryOccurrence) == 20);

// 7: binding-margin direction: item 67 = 1 and item 95 one of two values.
struct SummaryMarginSide {
  WORD label;
  LONG side1;
  LONG side2;
};
static_assert(sizeof(SummaryMarginSide) == 12);

// 8: the page feature of label 1145.
struct SummaryPageFeature {
  WORD page;
  WORD control;
  WORD item;
  LONG value;
};
static_assert(sizeof(SummaryPageFeature) == 12);

// 9: the operating-system kind (item 707) one of two values.
struct SummaryOsKind {
  WORD label;
  LONG kind1;
  LONG kind2;
};
static_assert(sizeof(SummaryOsKind) == 12);

// 10: an empty text item makes the row an empty line.
struct SummaryEmptyText {
  WORD label;
  WORD item;
};
static_assert(sizeof(SummaryEmptyText) == 4);

// 3.7: settings hidden with their item's model descriptor.
struct SummaryHiddenSetting {
  WORD label;
  WORD item;
};
static_assert(sizeof(SummaryHiddenSetting) == 4);

extern const SummaryItemEquals g_summaryItemEquals[];
extern const size_t g_summaryItemEqualsCount;
extern const SummaryTwoItems g_summaryTwoItems[];
extern const size_t g_summaryTwoItemsCount;
// Tables 3 to 6 in order, one row per entry.
extern const SummaryOccurrence g_summaryOccurrences[];
extern const size_t g_summaryOccurrencesCount;
extern const SummaryMarginSide g_summaryMarginSides[];
extern const size_t g_summaryMarginSidesCount;
extern const SummaryPageFeature g_summaryPageFeatures[];
extern const size_t g_summaryPageFeaturesCount;
extern const SummaryOsKind g_summaryOsKinds[];
extern const size_t g_summaryOsKindsCount;
extern const SummaryEmptyText g_summaryEmptyTexts[];
extern const size_t g_summaryEmptyTextsCount;
extern const SummaryHiddenSetting g_summaryHiddenSettings[];
extern const size_t g_summaryHiddenSettingsCount;
