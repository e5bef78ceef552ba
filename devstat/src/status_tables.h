// Tables of the status selection, texts and pictures (status_tables.cpp,
// generated data).
#pragma once

#include <span>

#include "zwin/kernel.h"

namespace devstat {

struct PriorityRow {
  const char* pattern;
  DWORD priority;
};

struct MessageRow {
  const char* pattern;
  LONG message;
  LONG part;
};

// Text maps: a code (message code, part number or option code) -> string id.
struct TextMapRow {
  LONG code;
  UINT stringId;
};

struct TableLayer {
  const char* name;  // null ends a row's layers
  LONG x;
  LONG y;
  BYTE key;
};

constexpr size_t kLayersPerRow = 12;
struct LayerRow {
  const char* pattern;  // kDefaultLayerRow names the table's default row
  TableLayer layers[kLayersPerRow];
};
inline constexpr const char* kDefaultLayerRow = "STATUS_DEFAULT_BMP";

struct LayerTable {
  LONG option;  // kBaseLayerTable for the base picture
  std::span<const LayerRow> rows;
};
constexpr LONG kBaseLayerTable = -2;

extern const std::span<const PriorityRow> kStatusPriorities;  // kinds 1 and 0x80000001
extern const std::span<const MessageRow> kFamily1Messages;
extern const std::span<const MessageRow> kFamily2Messages;
extern const std::span<const TextMapRow> kFamily1Titles;  // details: id + 1000
extern const std::span<const TextMapRow> kFamily2Titles;
extern const std::span<const TextMapRow> kPartNames;
extern const std::span<const TextMapRow> kOptionNames;
extern const std::span<const LayerTable> kLayerTables;  // the base table first

constexpr UINT kDetailIdOffset = 1000;
constexpr UINT kPartSeparatorId = 3500;

}  // namespace devstat
