// The growable text the exclusion engine writes its lists into.
#include <climits>
#include <cstring>

#include "exclusion/exc_text.h"
#include "services/memory.h"

// Starts with kTextBufferStep bytes. On failure, capacity and length are both 0, and a later
// Reserve grows from 0.
int TextBufferInit(TextBuffer* buffer) {
  if (!buffer) return -1;
  buffer->length = 0;
  buffer->data = static_cast<char*>(MemAlloc(kTextBufferStep));
  buffer->capacity = buffer->data ? kTextBufferStep : 0;
  return buffer->data ? 0 : -1;
}

void TextBufferFree(TextBuffer* buffer) {
  if (!buffer) return;
  MemFree(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = buffer->length = 0;
}

namespace {

// Room for need bytes and the terminating NUL. Growth at least doubles, so a
// text built piece by piece costs linear time.
bool Reserve(TextBuffer* buffer, long long need) {
  if (need + 1 <= buffer->capacity) return true;
  // Keeping need below INT_MAX / 2 lets the doubling below stay in range.
  if (need + 1 > INT_MAX / 2) return false;
  long long capacity = buffer->capacity;
  // Each step doubles, or adds kTextBufferStep if that is more. From 0 with need 10, grown is 0,
  // which is raised to 4096. From 4096 with need 5000, grown is 8192.
  while (capacity < need + 1) {
    long long grown = capacity * 2;
    if (grown < capacity + kTextBufferStep) grown = capacity + kTextBufferStep;
    capacity = grown;
  }
  if (capacity > INT_MAX) capacity = INT_MAX;
  char* data = static_cast<char*>(MemAlloc(static_cast<SIZE_T>(capacity)));
  if (!data) return false;
  // Only the text is copied; the caller writes the NUL after the new length.
  if (buffer->data && buffer->length > 0) std::memcpy(data, buffer->data, static_cast<size_t>(buffer->length));
  MemFree(buffer->data);
  buffer->data = data;
  buffer->capacity = static_cast<int>(capacity);
  return true;
}

}  // namespace

int TextBufferAppend(TextBuffer* buffer, const char* piece, int length) {
  if (!buffer || !piece || length < 0) return -1;
  if (!Reserve(buffer, static_cast<long long>(buffer->length) + length)) return -1;
  std::memcpy(buffer->data + buffer->length, piece, static_cast<size_t>(length));
  buffer->length += length;
  buffer->data[buffer->length] = 0;
  return 0;
}

int TextBufferAppendText(TextBuffer* buffer, const char* text) {
  if (!text) return -1;
  size_t length = std::strlen(text);
  if (length > static_cast<size_t>(INT_MAX / 2)) return -1;
  return TextBufferAppend(buffer, text, static_cast<int>(length));
}

void TextBufferCut(TextBuffer* buffer, int length) {
  // A length at or beyond the current one is ignored. ExcAppendSetLine uses a cut to drop a
  // half-written line.
  if (!buffer || !buffer->data || length < 0 || length >= buffer->length) return;
  buffer->length = length;
  buffer->data[length] = 0;
}
