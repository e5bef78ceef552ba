// The handles an application holds and the size limit of caller texts.
#pragma once

#include <cstddef>

// Caller texts (a command base, an update line) longer than this many bytes,
// the NUL counted, are refused; it also bounds the line count and keeps
// every length inside an int.
constexpr size_t kExcTextLimit = 1u << 20;

// 1 when the text with its NUL fits the limit.
int ExcTextWithinLimit(const char* text);

// The set of live handles, under one lock for the process. A handle the set
// does not hold is unknown: freed, never opened or foreign.
// 1 when the handle is live now, 0 without memory.
int ExcHandleAdd(const void* handle);
// 1 when the handle is live and no free waits on it.
int ExcHandleIsLive(const void* handle);
// A call holds a live handle for its whole length: 1 when held. A free
// meanwhile waits for the last hold, whose release answers 1: the caller of
// that release frees the handle.
int ExcHandleHold(const void* handle);
int ExcHandleRelease(const void* handle);
// 1 when the handle was live and is removed now: the caller frees it. 0 for
// an unknown handle, or one held by a call, which frees it at its end.
int ExcHandleRemove(const void* handle);
