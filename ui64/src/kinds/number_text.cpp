#include "kinds/number_text.h"

#include "settings/item_rules.h"

int NumberTextDecimals(LONG divisor) {
  // A divisor that never reaches 1 by tens would keep a counting loop going
  // for ever; such divisors show no decimals.
  int decimals = 0;
  while (divisor > 1 && divisor % 10 == 0) {
    divisor /= 10;
    ++decimals;
  }
  return divisor == 1 ? decimals : 0;
}

LONG ParseNumberTextWith(const WCHAR* text, LONG divisor, WCHAR separator) {
  if (!text) return 0;
  const int decimals = NumberTextDecimals(divisor);
  bool negative = false;
  while (*text && !(*text >= u'0' && *text <= u'9')) {
    if (*text == u'-') negative = true;
    ++text;
  }
  if (!*text) return 0;
  // The magnitude may reach 2^31 only for a negative number.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long value = 0;
  auto push = [&](int digit) {
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
    return true;
  };
  while (*text >= u'0' && *text <= u'9') {
    if (!push(*text - u'0')) return 0;
    ++text;
  }
  int taken = 0;
  if (*text == separator && decimals > 0) {
    ++text;
    while (taken < decimals && *text >= u'0' && *text <= u'9') {
      if (!push(*text - u'0')) return 0;
      ++text;
      ++taken;
    }
  }
  for (; taken < decimals; ++taken)
    if (!push(0)) return 0;
  return static_cast<LONG>(negative ? -value : value);
}

LONG ParseNumberText(const WCHAR* text, LONG divisor, SettingsContext* context) {
  WCHAR separator = context && IsDecimalCommaLanguage(context) ? u',' : u'.';
  return ParseNumberTextWith(text, divisor, separator);
}
