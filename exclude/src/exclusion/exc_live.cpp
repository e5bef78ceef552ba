// Live exclusion handles and the limit of caller texts.
#include "exclusion/exc_live.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

std::mutex g_liveLock;
std::unordered_set<const void*>* g_live = nullptr;  // never freed: handles may outlive static destruction

}  // namespace

int ExcTextWithinLimit(const char* text) {
  if (!text) return 0;
  return strnlen(text, kExcTextLimit) < kExcTextLimit ? 1 : 0;
}

void ExcHandleAdd(const void* handle) {
  if (!handle) return;
  std::lock_guard<std::mutex> hold(g_liveLock);
  if (!g_live) g_live = new std::unordered_set<const void*>();
  g_live->insert(handle);
}

int ExcHandleIsLive(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  return g_live && g_live->count(handle) ? 1 : 0;
}

int ExcHandleRemove(const void* handle) {
  if (!handle) return 0;
  std::lock_guard<std::mutex> hold(g_liveLock);
  return g_live && g_live->erase(handle) ? 1 : 0;
}

