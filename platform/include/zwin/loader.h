// Module loader: ELF shared objects kept in the virtual file system under
// their Windows file names, loaded, searched, bound and unloaded as Windows
// does with DLLs.
#pragma once

#include <string>

#include "zwin/errors.h"
#include "zwin/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

// A module's entry point, called at process attach and detach when the
// module exports it under this name.
typedef BOOL (*PDLL_MAIN)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);

ZWINAPI HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
ZWINAPI HMODULE LoadLibraryA(LPCSTR lpLibFileName);
ZWINAPI HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
ZWINAPI HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
ZWINAPI HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
ZWINAPI HMODULE GetModuleHandleA(LPCSTR lpModuleName);
ZWINAPI FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
ZWINAPI BOOL FreeLibrary(HMODULE hLibModule);
// Accepted and ignored: no thread notifications are sent.
ZWINAPI BOOL DisableThreadLibraryCalls(HMODULE hLibModule);

#ifdef __cplusplus
namespace zwin::test {

// Host path of a module built by zelm_module (its Windows file name, e.g.
// "devstat64.dll"): $ZELM_MODULE_DIR, else $ZELM_TEST_BINARY_DIR/modules, else
// the build tree's modules folder.
ZWIN_CXX std::string BuiltModulePath(const char* windowsFileName);

// Copies a built module into the machine root under a Windows path
// (u"C:\\Windows\\System32\\x.dll"), creating its folders. Replaces an
// existing file by a new one, so a loaded copy is not disturbed.
ZWIN_CXX bool InstallModule(const std::string& hostBuiltPath, const WCHAR* windowsPath);
// InstallModule(BuiltModulePath(windowsFileName), windowsPath).
ZWIN_CXX bool InstallBuiltModule(const char* windowsFileName, const WCHAR* windowsPath);

// Puts the system stand-in modules ("UserEnv.dll", "shell32.dll",
// "ole32.dll") into the machine's system folder. The loader also does this
// by itself when a load looks for one of them there.
ZWIN_CXX bool InstallSystemModules();

// Modules loaded now through the loader (images and data files).
ZWIN_CXX int LoadedModuleCount();

}  // namespace zwin::test
#endif
