// The maker's plug-ins: which plug-ins of a kind are installed (the machine's
// registry, then "ZELMPLUG.ini" in the driver directory), the plug-ins
// attached to a printer, the property-page plug-in's library, and the
// feature plug-ins' answers on copy guard and watermark printing.
#pragma once

#include "model/model_db.h"
#include "zwin/registry.h"
#include "zwin/types.h"

// One installed plug-in; every text is ANSI in a block of its own.
struct PluginRecord {
  char* id;
  char* name;         // null from the registry when absent or too long; "" from the ini when absent
  char* installPath;  // null when absent (registry) or too long
  DWORD forceRaw;
  DWORD perPrinter;
};
static_assert(sizeof(PluginRecord) == 32);
static_assert(offsetof(PluginRecord, forceRaw) == 24);

// A count and an array of count records. An id list has the same shape
// with texts.
struct PluginList {
  DWORD count;
  PluginRecord** records;
};
static_assert(sizeof(PluginList) == 16);
struct PluginIdList {
  DWORD count;
  char** ids;
};
static_assert(sizeof(PluginIdList) == 16);

// Kinds.
constexpr char kPluginKindPropertyPage[] = "KestoUI";
constexpr char kPluginKindFeature[] = "UIControl";
constexpr char kPluginKindOutputFilter[] = "iZELMFilter";

// The property-page plug-in's identifier (docs/formats.md).
constexpr char kKestoUiPluginId[] = "com.example.zelm.kestoui";
constexpr WCHAR kKestoUiPluginIdWide[] = u"com.example.zelm.kestoui";

// Limits of the stores.
constexpr DWORD kPluginIdMaxChars = 250;       // identifiers and ini values
constexpr DWORD kPluginRegStringBytes = 252;   // registry strings stay below this
constexpr DWORD kPluginIdDataBytes = 260;      // printer data "PluginID%d"

// Feature plug-ins' interface.
constexpr DWORD kUiCtrlInterfaceVersion = 256;
constexpr DWORD kUiCtrlFeatureCopyGuard = 1;
constexpr DWORD kUiCtrlFeatureWatermark = 2;
typedef BOOL (*UiCtrlGetInterfaceFn)(DWORD version, void** ops);
typedef void (*UiCtrlDisposeInterfaceFn)(void* ops);
struct UiCtrlOps {
  void* reserved[2];
  BOOL (*open)(HANDLE printer, void** object);
  void (*close)(void* object);
  BOOL (*query)(void* object, DWORD feature, DWORD* answer);
};
static_assert(sizeof(UiCtrlOps) == 40);

// Installed plug-ins of a kind; the driver directory is without its trailing
// "\". A new list (the caller frees it with PluginListFree), or null when no
// plug-in is found or memory runs out.
PluginList* PluginEnumKind(const char* kind, const char* driverDir);
int PluginListFree(PluginList* list);

// Registry store: subkey names of the key (at most 250 characters each).
PluginIdList* PluginRegEnumIds(HKEY root, const char* subkey);
int PluginRegReadRecords(PluginList* list, const char* kind, const PluginIdList* ids);
// The string value in a new block, terminated after the bytes stored; null
// when absent, not a string or 252 bytes or longer.
char* PluginRegReadString(HKEY key, const char* valueName);

// Plug-in list file.
PluginIdList* PluginIniEnumIds(const char* iniPath, const char* kind, const PluginIdList* registryIds);
int PluginIdListContains(const char* id, const PluginIdList* ids);
int PluginIniReadRecords(PluginList* list, const char* iniPath, const char* driverDir, const PluginIdList* ids);
char* PluginIniReadString(const char* iniPath, const char* section, const char* key);
char* PluginIniReadInstallPath(const char* iniPath, const char* section, const char* driverDir);
int PluginIdListFree(PluginIdList* ids);

// Plug-ins attached to the printer (printer data). The id output holds
// kPluginIdDataBytes / 2 + 1 characters and is always terminated.
int PluginIdCountGet(HANDLE printer, DWORD* count, SettingsContext* context);
int PluginIdGet(HANDLE printer, WCHAR* id, SettingsContext* context, DWORD index);

int PrinterHasKestoPlugin(SettingsContext* context);
// output: 260 bytes, or null.
int KestoUiInstallPathGet(SettingsContext* context, char* output);
void UiCtrlQueryFeatures(SettingsContext* context);
int PrinterQCapabilitySet(HANDLE printer, const DWORD* value, SettingsContext* context);
