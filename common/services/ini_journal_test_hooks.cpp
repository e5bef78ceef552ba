// The moments of a journalled call in test programs only: the test link
// wraps the notices and the write-back (common/test_hooks.wrap).
#include "services/ini_journal_test_hooks.h"

#include <atomic>

struct IniJournal;

namespace {

std::atomic<zelm::test::IniMomentHook> g_hook{nullptr};
// A hook that writes through the writers itself is no new moment.
thread_local bool t_inHook = false;

void Moment(const WCHAR* path) {
  const zelm::test::IniMomentHook hook = g_hook.load();
  if (!hook || t_inHook) return;
  t_inHook = true;
  hook(path);
  t_inHook = false;
}

}  // namespace

extern "C" {
int __real__Z14IniWriteNoticePKDsS0_S0_S0_(const WCHAR* path, const WCHAR* section, const WCHAR* key,
                                           const WCHAR* value);
int __real__Z21IniSectionWriteNoticePKDsS0_S0_i(const WCHAR* path, const WCHAR* section, const WCHAR* lines,
                                                int replaces);
int __real__Z17IniJournalPutBackP10IniJournal(IniJournal* journal);

// IniWriteNotice(path, section, key, value)
int __wrap__Z14IniWriteNoticePKDsS0_S0_S0_(const WCHAR* path, const WCHAR* section, const WCHAR* key,
                                           const WCHAR* value) {
  Moment(path);
  return __real__Z14IniWriteNoticePKDsS0_S0_S0_(path, section, key, value);
}
// IniSectionWriteNotice(path, section, lines, replaces)
int __wrap__Z21IniSectionWriteNoticePKDsS0_S0_i(const WCHAR* path, const WCHAR* section, const WCHAR* lines,
                                                int replaces) {
  Moment(path);
  return __real__Z21IniSectionWriteNoticePKDsS0_S0_i(path, section, lines, replaces);
}
// IniJournalPutBack(journal)
int __wrap__Z17IniJournalPutBackP10IniJournal(IniJournal* journal) {
  Moment(nullptr);
  return __real__Z17IniJournalPutBackP10IniJournal(journal);
}
}

namespace zelm::test {
void SetIniMomentHook(IniMomentHook hook) { g_hook.store(hook); }
}  // namespace zelm::test
