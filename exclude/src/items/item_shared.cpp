// Shared functions of the item status handlers.
#include "items/item_shared.h"

#include "api/status_set.h"
#include "api/status_table.h"
#include "model/mdl_cache.h"
#include "model/model_lookup.h"
#include "modules/object_items.h"
#include "settings/allowed_values.h"
#include "settings/cond_eval.h"
#include "settings/item_access.h"
#include "settings/item_rules.h"
#include "settings/names.h"
#include "settings/value_checks.h"
#include "store/item_store.h"
#include "zwin/codepage.h"
#include "zwin/gdi/fonts.h"
#include "zwin/text.h"
#include "zwin/window.h"

namespace {

constexpr WORD kItemAdjustMode = 128;
constexpr WORD kItemAdjustObject = 129;
constexpr WORD kItemMarginSwitch = 67;
constexpr int kMarginStatus = 18;
constexpr DWORD kPageShown = PAGE_DOCUMENT_SHEET | PAGE_USER_QUALITY_SHEET;
constexpr int kFaceChars = 32;
constexpr WCHAR kActionValueName[] = u"zdmAction";
constexpr UINT kDrvItemArea = 3;
constexpr DWORD kDrvSaveMode = 2;

// The wanted face, converted once, and the answer: each enumeration carries
// its own, so two threads never share a flag.
struct FaceSearch {
  WCHAR name[kFaceChars];
  int found;
};

int TrueTypeFaceEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* search = reinterpret_cast<FaceSearch*>(data);
  if (!font || !search || !(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
  if (lstrcmpW(font->lfFaceName, search->name) != 0) return 1;
  search->found = 1;
  return 0;
}

}  // namespace

const ItemDescriptor* DrvItemDescriptor(WORD item, SettingsContext* context) {
  const ItemPageControlRow* row = FindItemPageControl(item);
  if (row && row->page && row->control) {
    PageRecord* page = PageFind(context, row->page);
    ControlRecord* control = page ? ControlFindById(context, page, row->control) : nullptr;
    const ItemDescriptor* d = control ? MdlFindDescriptorByIdentifier(control->identifier, context) : nullptr;
    if (d && (page->flags & kPageShown) && MdlIsKeywordHidden(context, page->identifier) == 0) return d;
  }
  return MdlGetDescriptor(item, context);
}

WORD DrvObjectItem(SettingsContext* context, WORD item) {
  if (ItemGet(context, kItemAdjustMode, nullptr) != 1) return item;
  return ObjectItemLookup(context, item, static_cast<int>(ItemGet(context, kItemAdjustObject, nullptr)));
}

WORD ObjectItemLookup(SettingsContext*, WORD item, int object) {
  // The sample-picture row has no item and ends this walk: the rows of page
  // 4010 behind it are never reached.
  for (const ObjectItemRow* row = ObjectItemTable; row->control != 0 && row->item != 0; ++row) {
    if (row->item != item) continue;
    switch (object) {
      case 0: return row->textItem;
      case 1: return row->lineItem;
      case 2: return row->imageItem;
      default: return item;
    }
  }
  return item;
}

int IsTrueTypeFontInstalled(SettingsContext*, const char* faceName) {
  FaceSearch search{};
  // A name longer than a face can be never matches.
  if (!faceName || MultiByteToWideChar(CP_ACP, 0, faceName, -1, search.name, kFaceChars) <= 0) return 0;
  HDC dc = GetDC(GetDesktopWindow());
  if (!dc) return 0;
  EnumFontFamiliesW(dc, nullptr, TrueTypeFaceEnumProc, reinterpret_cast<LPARAM>(&search));
  ReleaseDC(GetDesktopWindow(), dc);
  return search.found;
}

int IsAbsolutePath(const WCHAR* path) {
  if (!path || !path[0]) return 0;
  if (path[0] == u'\\' && path[1] == u'\\') return 1;
  // The second character is read only when the first is not the end.
  return path[1] == u':' && path[2] == u'\\' ? 1 : 0;
}

int DrvSaveWorkItems(SettingsContext* context) {
  if (!context) return 0;
  DrvJournalNoteArea3(context);
  return DrvSavePrinterItems(context->printerHandle, context, kDrvItemArea, kDrvSaveMode);
}

int MdlCheckItemValueByItem(const ItemRecord* record, WORD item, ULONGLONG value, SettingsContext* context) {
  return MdlCheckItemValue(record, item, value, context, MdlGetDescriptor(item, context));
}

int DrvMarginPrecondition(SettingsContext* context) {
  if (DrvFindStatusSwitch(kMarginStatus, nullptr) == 0) return 1;
  const ItemDescriptor* d = DrvItemDescriptor(kItemMarginSwitch, context);
  return d && CondIsOptionDisabled(d, 0, context) != 1 ? 1 : 0;
}

int DrvWriteActionItem(SettingsContext* context, WORD item) {
  ItemRecord* row = ItemFind(context, item);
  if (!row) return 0;
  // The whole 16-bit word under one key, written from a copy: the row keeps
  // its own key and type whatever the store does.
  DrvJournalNoteItem(context, kDrvJournalAction, item);
  ItemRecord word = *row;
  word.valueName = kActionValueName;
  word.storage = StorageDescriptor(StorageArea(row->storage), ITEM_TYPE_UINT16, sizeof(WORD));
  return DrvWriteItemToStore(context->printerHandle, context, &word, UserIniPath(context));
}
