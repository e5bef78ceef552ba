// Code page tables of the stand-in, built once per page from glibc iconv at
// first use, so that a conversion is a table lookup per character.
#pragma once

#include <cstdint>

#include "zwin/codepage.h"

namespace zwin_text {

// Marks a byte or byte pair that the page does not define.
constexpr char16_t kNoChar = 0xFFFF;

struct CodePageTable {
  UINT codePage;
  UINT maxCharSize;            // 1 or 2
  // Bytes 0x00-0x7F and units U+0000-U+007F map to each other one to one, so
  // a run of them converts as a plain copy.
  bool asciiIdentity;
  char16_t unicodeDefault;     // stands for an undefined byte sequence
  bool lead[256];              // double-byte lead bytes
  char16_t single[256];        // single bytes; kNoChar where undefined or lead
  const char16_t* pair[256];   // per lead byte: 256 trail bytes; kNoChar where undefined
  // UTF-16 unit -> bytes: a single byte (< 0x100) or lead << 8 | trail; 0 where
  // the page has no character for the unit (except for U+0000 itself).
  const uint16_t* fromUnicode;
  // Single-byte case maps (identity where no case pair exists in the page).
  BYTE upper[256];
  BYTE lower[256];
};

// The real code page behind CP_ACP, CP_OEMCP, CP_THREAD_ACP; other numbers
// are returned unchanged.
UINT ResolveCodePage(UINT codePage);

// The table of a code page after ResolveCodePage; null for CP_UTF8 and for
// pages the stand-in does not know.
const CodePageTable* TableOf(UINT resolvedCodePage);

// The table of the ANSI code page (null when it is UTF-8 or unknown).
const CodePageTable* AnsiTable();

// True when the page is one of the stand-in's pages (CP_UTF8 included).
bool IsKnownCodePage(UINT resolvedCodePage);

}  // namespace zwin_text
