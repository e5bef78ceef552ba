/*
 * Computes nNumber × nNumerator / nDenominator through a 64-bit product, rounded half away from
 * zero, and returns -1 for a zero divisor or a result outside int.
 */
#include <climits>

#include "zwin/kernel.h"

ZWINAPI int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  long long product = static_cast<long long>(nNumber) * nNumerator;
  bool negative = (product < 0) != (nDenominator < 0);
  // Signs are handled apart and the division runs on unsigned magnitudes, so MulDiv(-5, 1, 2)
  // gives p = 5, q = (5 + 1) / 2 = 3, then -3.
  unsigned long long p = product < 0 ? 0ull - static_cast<unsigned long long>(product)
                                     : static_cast<unsigned long long>(product);
  unsigned long long d = nDenominator < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(nDenominator))
                                          : static_cast<unsigned long long>(nDenominator);
  // Half away from zero: add half the divisor before truncating.
  unsigned long long q = (p + d / 2) / d;
  if (negative) {
    // A negative result may reach INT_MIN, whose magnitude is INT_MAX + 1.
    if (q > static_cast<unsigned long long>(INT_MAX) + 1) return -1;
    return static_cast<int>(-static_cast<long long>(q));
  }
  if (q > static_cast<unsigned long long>(INT_MAX)) return -1;
  return static_cast<int>(q);
}
