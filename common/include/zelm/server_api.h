// The remote-management library's interface ("zelmsvcb.dll", or
// "zelmsvca.dll" in builds with the older component): fifteen exports that
// the driver binds by name. Every call answers 0 for success, except
// QMGetServerType, whose result carries the server type in its low byte.
// Shared by the driver and the stand-in of the library.
#pragma once

#include "zwin/sysinfo.h"
#include "zwin/types.h"

typedef DWORD (*QMRegFileGetSizeFn)(ULONGLONG handle, DWORD type, const char* remotePath, DWORD one,
                                    const char* serverPrinter, DWORD* size);
typedef DWORD (*QMRegFileGetDataFn)(ULONGLONG handle, DWORD type, const char* remotePath, DWORD size, BYTE* buffer);
typedef DWORD (*QMGetPrinterDataFn)(ULONGLONG handle, DWORD type, const char* serverPrinter, const char* key,
                                    const char* valueName, DWORD size, BYTE* buffer);
typedef DWORD (*QMGetPrinterDataSizeFn)(ULONGLONG handle, DWORD type, const char* serverPrinter, const char* key,
                                        const char* valueName, DWORD* size);
typedef DWORD (*QMDevmodeFn)(ULONGLONG handle, DWORD type, const char* serverPrinter, DWORD size, BYTE* buffer);
typedef DWORD (*QMDevmodeSizeFn)(ULONGLONG handle, DWORD type, const char* serverPrinter, DWORD* size);
typedef DWORD (*QMSetDevmodeFn)(DWORD type, const WCHAR* localPrinter, const WCHAR* libraryPath,
                                const WCHAR* functionName, DWORD zero1, DWORD zero2);
typedef DWORD (*QMSaveDevmodeClearFn)(const WCHAR* localPrinter, DWORD type);
typedef DWORD (*QMGetDataFileFn)(ULONGLONG handle, DWORD type, const char* remotePath, const char* localPath,
                                 void* reserved1, void* reserved2, DWORD size);
typedef DWORD (*QMPrintConfigDisConnectFn)(ULONGLONG handle, BYTE* connectionInfo, DWORD type);
typedef DWORD (*QMPrintConfigConnectFn)(DWORD type, ULONGLONG* handle, BYTE* connectionInfo);
typedef DWORD (*QMPrintConfigConnectExFn)(DWORD type, ULONGLONG* handle, BYTE* connectionInfo, BYTE* serverInfo,
                                          DWORD* unused);
typedef DWORD (*QMSaveInformationClearFn)(const WCHAR* localPrinter, DWORD type);
typedef DWORD (*QMClientOSTypeFn)(ULONGLONG handle, DWORD type, OSVERSIONINFOW* version);
typedef DWORD (*QMGetServerTypeFn)(const WCHAR* localPrinter, DWORD nameBytes, DWORD infoBytes, WCHAR* serverPrinter,
                                   BYTE* serverInfo);

constexpr DWORD kServerNameBytes = 520;
constexpr DWORD kServerInfoBytes = 512;
constexpr DWORD kConnectionInfoBytes = 514;
