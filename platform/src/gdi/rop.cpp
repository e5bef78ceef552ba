// Every ROP3 gets its own row loop, made by the compiler from the ROP's
// truth table, so a row costs one indirect call and no per-pixel decisions.
#include "gdi/rop.h"

#include <array>
#include <utility>

namespace zwin_gdi {
namespace {

// Each set bit of R adds the minterm whose p, s and d polarities match that bit's index. For
// example, 0xCC (bits 2, 3, 6 and 7) reduces to s.
template <unsigned R>
inline ULONG Eval(ULONG p, ULONG s, ULONG d) {
  ULONG r = 0;
  if constexpr ((R & 0x01) != 0) r |= ~p & ~s & ~d;
  if constexpr ((R & 0x02) != 0) r |= ~p & ~s & d;
  if constexpr ((R & 0x04) != 0) r |= ~p & s & ~d;
  if constexpr ((R & 0x08) != 0) r |= ~p & s & d;
  if constexpr ((R & 0x10) != 0) r |= p & ~s & ~d;
  if constexpr ((R & 0x20) != 0) r |= p & ~s & d;
  if constexpr ((R & 0x40) != 0) r |= p & s & ~d;
  if constexpr ((R & 0x80) != 0) r |= p & s & d;
  return r;
}

template <unsigned R>
void Row(const ULONG* p, const ULONG* s, ULONG* d, LONG n) {
  // Inputs the ROP ignores stay 0 and are never read, so p or s may be null for such ROPs.
  constexpr bool kP = RopUsesPattern(static_cast<BYTE>(R));
  constexpr bool kS = RopUsesSource(static_cast<BYTE>(R));
  constexpr bool kD = RopUsesDest(static_cast<BYTE>(R));
  for (LONG i = 0; i < n; ++i) {
    ULONG pv = 0, sv = 0, dv = 0;
    if constexpr (kP) pv = p[i];
    if constexpr (kS) sv = s[i];
    if constexpr (kD) dv = d[i];
    d[i] = Eval<R>(pv, sv, dv);
  }
}

template <size_t... I>
constexpr auto MakeTable(std::index_sequence<I...>) {
  return std::array<RopRowFn, sizeof...(I)>{&Row<static_cast<unsigned>(I)>...};
}

// Built once at static initialisation, with one instantiation of Row for each of the 256 codes.
const std::array<RopRowFn, 256> kRows = MakeTable(std::make_index_sequence<256>());
}  // namespace

RopRowFn RopRow(BYTE rop3) { return kRows[rop3]; }

// Evaluates the same truth table at run time, so it can be checked against RopRow's result for any
// code.
ULONG Rop3(BYTE rop3, ULONG p, ULONG s, ULONG d) {
  ULONG r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!((rop3 >> i) & 1u)) continue;
    ULONG term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return r;
}

}  // namespace zwin_gdi
