// Export macros for the Windows stand-in library.
#pragma once

#define ZWINAPI extern "C" __attribute__((visibility("default")))
#define ZWIN_CXX __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define APIENTRY
