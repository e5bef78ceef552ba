// Which driver library the common settings library is linked into. The
// common library is compiled once; where it behaves differently per library
// it asks this constant, which every library (and every test program that
// links code asking it) defines:
//   extern const int g_zelmLibraryKind = ZELM_LIBRARY_UI;
#pragma once

enum ZelmLibraryKind : int {
  ZELM_LIBRARY_UI = 1,         // zelmui, the printer-interface library
  ZELM_LIBRARY_GRAPHICS = 2,   // zelmgr, the printer graphics library
  ZELM_LIBRARY_EXCLUSION = 3,  // zelmexc, the exclusion and application-API library
};

extern const int g_zelmLibraryKind;
