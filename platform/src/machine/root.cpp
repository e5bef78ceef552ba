#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "zwin/machine.h"

namespace zwin {
namespace {

std::mutex g_rootLock;
std::string g_root;
std::atomic<uint64_t> g_generation{1};

std::string DefaultRoot() {
  if (const char* env = std::getenv("ZELM_MACHINE_ROOT"); env && *env) return env;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::string(state) + "/zelm/machine";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state/zelm/machine";
}

std::string Normalise(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string MachineRoot() {
  std::lock_guard<std::mutex> lock(g_rootLock);
  if (g_root.empty()) {
    g_root = Normalise(std::filesystem::absolute(DefaultRoot()).string());
    std::error_code ec;
    std::filesystem::create_directories(g_root, ec);
  }
  return g_root;
}

void SetMachineRoot(const std::string& hostPath) {
  std::string root = Normalise(std::filesystem::absolute(hostPath).string());
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  std::lock_guard<std::mutex> lock(g_rootLock);
  g_root = root;
  g_generation.fetch_add(1);
}

void NoteMachineProfileChanged() { g_generation.fetch_add(1); }

uint64_t MachineProfileGeneration() { return g_generation.load(std::memory_order_acquire); }

}  // namespace zwin
