/*
 * Holds the test hooks for disk changes and for the name-binding steps, set from the test
 * namespace and run by NoteChange, NoteChangeHost and NoteStep. Per-thread flags keep a hook's own
 * file calls from running it again, and with no hook set each call returns at once.
 */
#include "files/change_hook.h"

#include <atomic>

#include "internal/vfs.h"
#include "zwin/files.h"

namespace zwin_files {
namespace {

std::atomic<void (*)(const WCHAR*, void*)> g_hook{nullptr};
std::atomic<void*> g_context{nullptr};
thread_local bool t_inHook = false;
std::atomic<void (*)(const char*)> g_stepHook{nullptr};
thread_local bool t_inStepHook = false;

}  // namespace

void NoteChange(const WCHAR* path) {
  auto hook = g_hook.load();
  if (!hook || t_inHook) return;
  t_inHook = true;
  hook(path ? path : u"", g_context.load());
  t_inHook = false;
}

void NoteChangeHost(const std::string& host) {
  // Checked first so that no path is built when nothing would use it.
  if (!g_hook.load() || t_inHook) return;
  try {
    // Any exception from building the path is swallowed: the hook is skipped and the file call
    // goes on.
    NoteChange(zwin_internal::WindowsPathOf(host).c_str());
  } catch (...) {
  }
}

void NoteStep(const char* step) {
  auto hook = g_stepHook.load();
  if (!hook || t_inStepHook) return;
  t_inStepHook = true;
  hook(step);
  t_inStepHook = false;
}

}  // namespace zwin_files

namespace zwin::test {

void SetFileChangeHook(void (*hook)(const WCHAR* path, void* context), void* context) {
  // Stored before the hook, so a thread that loads this hook then loads this context.
  zwin_files::g_context.store(context);
  zwin_files::g_hook.store(hook);
}

void SetFileStepHook(void (*hook)(const char* step)) { zwin_files::g_stepHook.store(hook); }

}  // namespace zwin::test
