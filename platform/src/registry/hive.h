// A tree of keys and typed values kept in one file under the machine root.
// The registry keeps one per hive; the spooler keeps its printers, drivers
// and printer data in one too.
//
// Two processes may share a file: readers open whatever file is current
// (a writer replaces it whole, by writing a temporary file and renaming it,
// so a reader never sees half a file); writers take a lock file first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zwin/types.h"

namespace zwin_internal::hive {

struct Value {
  std::u16string name;  // as first stored; compared without case
  DWORD type = 0;
  std::vector<BYTE> data;  // byte for byte as stored
};

struct Key {
  std::u16string name;
  ULONGLONG lastWrite = 0;    // FILETIME ticks
  std::vector<Value> values;  // in the order they were created
  std::vector<Key> subkeys;   // in the order of their names without case
};

// Limits the file format and the registry keep.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// Lookups without case; null when absent.
const Key* FindSubkey(const Key& key, std::u16string_view name);
Key* FindSubkey(Key& key, std::u16string_view name);
const Key* FindPath(const Key& root, const std::vector<std::u16string>& path);
Key* FindPath(Key& root, const std::vector<std::u16string>& path);
const Value* FindValue(const Key& key, std::u16string_view name);

// The subkey of that name, created (in name order) when missing.
Key& AddSubkey(Key& key, std::u16string_view name, bool* created);
// Sets a value (created at the end when missing, else replaced in place).
void PutValue(Key& key, std::u16string_view name, DWORD type, const BYTE* data, size_t size);
bool RemoveValue(Key& key, std::u16string_view name);
bool RemoveSubkey(Key& key, std::u16string_view name);

// The time now as FILETIME ticks.
ULONGLONG NowTicks();

// The file form. Parse refuses (false) anything malformed: bad header, a
// record running past the end, over-long or duplicate names.
std::vector<BYTE> Serialise(const Key& root, ULONGLONG generation);
bool Parse(const BYTE* data, size_t size, Key* root);

// Fills a tree that has no file yet (a fresh machine root).
typedef void (*Seed)(Key* root);

// The tree currently in the file at hostPath (seeded when there is no file),
// shared read-only. Null with *error set (ERROR_BADDB for a damaged file,
// ERROR_CANTREAD when it cannot be read).
std::shared_ptr<const Key> Load(const std::string& hostPath, Seed seed, DWORD* error);

// Changes the tree under the file's lock: change gets a private copy of the
// current tree and answers ERROR_SUCCESS to have it written back (temporary
// file and rename) or an error to leave the file alone. The error (or
// ERROR_DISK_FULL when there is no room for it, else ERROR_CANTWRITE when
// the file cannot be written) is returned.
DWORD Update(const std::string& hostPath, Seed seed, const std::function<DWORD(Key* root)>& change);

// Removes the temporaries that writers killed before their rename left
// beside the file, under the file's lock. ERROR_SUCCESS or the lock's error.
DWORD RemoveLeftovers(const std::string& hostPath);
// The same for the registry's machine store and the profile user's store.
void RemoveRegistryLeftovers();

}  // namespace zwin_internal::hive
