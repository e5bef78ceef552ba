/*
 * Keeps the process-wide host folder for machine state, plus a counter that grows whenever that
 * folder or the machine profile changes. The folder is chosen on the first read from the
 * environment, made absolute and created. SetMachineRoot replaces it under the same lock and adds
 * one to the counter, as NoteMachineProfileChanged does. Callers compare MachineProfileGeneration
 * values to learn that something changed.
 */
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "zwin/errors.h"
#include "zwin/machine.h"

namespace zwin {
namespace {

std::mutex g_rootLock;
std::string g_root;
// Starts at 1 and only grows; each root change or profile note adds one.
std::atomic<uint64_t> g_generation{1};

// ZELM_MACHINE_ROOT is used as given, then XDG_STATE_HOME plus /zelm/machine, then HOME (or /tmp)
// plus /.local/state/zelm/machine; an empty variable counts as unset.
std::string DefaultRoot() {
  if (const char* env = std::getenv("ZELM_MACHINE_ROOT"); env && *env) return env;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::string(state) + "/zelm/machine";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/zelm/machine";
}

// Trailing slashes go but a lone "/" stays: "/a/b//" becomes "/a/b".
std::string Normalise(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The absolute form of path, or empty when it has none (no current folder).
std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? std::string() : Normalise(absolute.string());
}

}  // namespace

std::string MachineRoot() {
  std::lock_guard<std::mutex> lock(g_rootLock);
  if (g_root.empty()) {
    std::string root = Absolute(DefaultRoot());
    // When no absolute form exists the raw default is kept, even if relative; a failed folder
    // creation is ignored here.
    g_root = root.empty() ? DefaultRoot() : root;
    std::error_code ec;
    std::filesystem::create_directories(g_root, ec);
  }
  return g_root;
}

DWORD SetMachineRoot(const std::string& hostPath) {
  if (hostPath.empty()) return ERROR_INVALID_PARAMETER;
  std::string root = Absolute(hostPath);
  if (root.empty()) return ERROR_BAD_PATHNAME;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  // A failed status check answers ERROR_PATH_NOT_FOUND, and something that is not a folder answers
  // ERROR_DIRECTORY; errors from the creation step only show through this check.
  if (!std::filesystem::is_directory(root, ec)) return ec ? ERROR_PATH_NOT_FOUND : ERROR_DIRECTORY;
  // The folder is made before the lock is taken; only the swap of the root and the counter bump
  // happen under it.
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_root = root;
  g_generation.fetch_add(1);
  return ERROR_SUCCESS;
}

void NoteMachineProfileChanged() { g_generation.fetch_add(1); }

uint64_t MachineProfileGeneration() { return g_generation.load(std::memory_order_acquire); }

}  // namespace zwin
