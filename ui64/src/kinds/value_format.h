// The formatted value of a static text: a resource text with one number.
#pragma once

#include "zwin/types.h"

// Writes format into out (at most size characters with the terminator) with
// its first "%d" replaced by value and every "%%" by '%'. Any other '%'
// sequence, a second "%d" included, is copied as it stands: the texts come
// from resources and must never decide what is read. Returns out.
WCHAR* FormatOneValue(WCHAR* out, int size, const WCHAR* format, LONG value);
