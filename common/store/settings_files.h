// Settings-section files: one engine writes a snapshot of a context's items
// as one section of an ini file and reads such a section back. Settings files
// ("qst"), presets, quality files, the watermark and custom-size sections of
// the settings ini, "zelmpset.txt" and the driver's default settings file
// all go through it. The transfer flags choose the section, the header and
// the items that take part.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// Transfer flags.
constexpr DWORD kXferRead = 0x1;
constexpr DWORD kXferWrite = 0x2;
constexpr DWORD kXferPreset = 0x4;
constexpr DWORD kXferDevice = 0x8;          // device variant: no header, language-code section on read
constexpr DWORD kXferQuality = 0x10;
constexpr DWORD kXferWatermark = 0x20;
constexpr DWORD kXferFreeSize = 0x80;        // items 915-919
constexpr DWORD kXferDeviceItems = 0x100;
constexpr DWORD kXferSourceFreeSize = 0x200; // items 920-924
constexpr DWORD kXferQsdSection = 0x800;
constexpr DWORD kXferWorkItems = 0x1000;
constexpr DWORD kXferLanguage = 0x2000;
constexpr DWORD kXferSilent = 0x8000;
constexpr DWORD kXferSaveLanguage = 0x10000;
constexpr DWORD kXferProbeDriver = 0x20000;

// Load status (SetSettingsLoadStatus).
constexpr DWORD kLoadOk = 0;
constexpr DWORD kLoadHeaderRefused = 1;
constexpr DWORD kLoadUnreadable = 2;
constexpr DWORD kLoadLocked = 3;

constexpr WORD kSettingsFileVersionKeyDefault = 0xFFFF;
constexpr DWORD kSettingsUtf16BufferBytes = 65536;

// Module events of the engine.
constexpr UINT kModuleEventSkipItem = 6;       // {item record, answer}: answer 1 skips the item
constexpr UINT kModuleEventSectionDone = 24;   // {transfer flags, file path}

struct SkipItemEventArgs {
  ItemRecord* row;
  ULONGLONG answer;
};
static_assert(sizeof(SkipItemEventArgs) == 16);

struct SectionDoneEventArgs {
  ULONGLONG flags;
  const WCHAR* path;
};
static_assert(sizeof(SectionDoneEventArgs) == 16);

int DrvTransferSettingsSection(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);
int DrvTransferSectionDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context, WORD first, WORD last);
int DrvRestoreSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);
int DrvSaveSettingsFile(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);

// The same with the file's section named by the caller (null: the section
// the flags choose). The context's printer name is never rewritten for it,
// so the lists and other sections a save or restore touches stay those of
// the printer.
int DrvTransferSettingsSectionNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                                    const WCHAR* section);
int DrvRestoreSettingsFileNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                                const WCHAR* section);
int DrvSaveSettingsFileNamed(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context,
                             const WCHAR* section);

// Header keys into the buffer at *offset (capacity bytes), or with a null
// buffer straight into the file; versionOnly writes "QstVersion" alone.
// 1, or 0 when a key did not fit or could not be written.
int DrvWriteSettingsHeader(const WCHAR* path, char* buffer, SettingsContext* context, const WCHAR* section,
                           DWORD* offset, DWORD capacity, int versionOnly);
// Checks (reads) or writes (writes) the header the flags ask for. 1 accepted.
int DrvCheckSettingsHeader(const WCHAR* path, const WCHAR* section, DWORD flags, int showMessage,
                           SettingsContext* context, const char* cursor, char* buffer, DWORD* offset,
                           DWORD capacity, int sameHundreds);
int IsSameVersionMajor(WORD first, WORD second);
// The locked items' values in the section's text (IniTextFindSection) against
// the context's; path names the file in the message, which kXferSilent
// leaves out. 1 when all agree.
int DrvCheckLockedValues(SettingsContext* context, const WCHAR* path, const char* sectionText, DWORD flags);
int DrvCheckLockedValue(SettingsContext* context, const char* sectionText, const WCHAR* key, WORD item);

// "ZELMPrnSection" (or with flag 8 the language-code section of
// "zelmpset.txt") with items 10001-10434 and 1453-1543.
int DrvReadDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context);
int DrvWriteDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context);
int DrvTransferDeviceItems(const WCHAR* path, DWORD flags, SettingsContext* context);
// A write of a range (or of both device ranges) puts every key into the
// section in one write of the file.
int DrvTransferItemRange(const WCHAR* path, DWORD flags, SettingsContext* context, const WCHAR* section,
                         WCHAR* keyBuffer, WORD first, WORD last);
// Items 10001-10434 and 1453-1543 under the section.
int DrvTransferDeviceRanges(const WCHAR* path, DWORD flags, SettingsContext* context, const WCHAR* section);
int DrvSaveDeviceItemsToDefaultQst(SettingsContext* context);
int DrvExportQsdSection(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);
int DrvWriteQsdSection(HANDLE printer, const WCHAR* path, DWORD flags, SettingsContext* context);

int CustomMediaValuesSubstitute(SettingsContext* context);
void CustomMediaValuesRestore(SettingsContext* context);

// Items that never go into a written file, whatever the flags: passwords,
// authentication keys and job file names.
int IsSecretItem(WORD item);
