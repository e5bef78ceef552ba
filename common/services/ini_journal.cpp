// The ini write journal: for each key the watched writes touch, its value
// just before the first of them and the value the last of them left, both
// as the profile functions read them; the write-back goes through the same
// functions, one key at a time. The profile functions take turns with every
// other writer of the file, so no write another writer makes between two of
// these is undone, and the file is never read raw nor rewritten whole here.
#include "services/ini_journal.h"
#include "services/ini_lock.h"

#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/privileged_write.h"
#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/text.h"

namespace {

// One key: as it stood before the first watched write to it, and as the
// last one left it.
struct KeyRecord {
  std::u16string name;  // as the file spells it, else as written
  bool existed = false;
  std::u16string value;  // its stored form, as a section read answers it
  bool readForm = false;  // value as a key read answers it (quotes taken off)
  bool leftThere = false;
  std::u16string leftValue;  // blanks trimmed
  bool restored = false;     // handed back: a repeated write-back leaves it alone
};

struct SectionRecord {
  std::u16string name;  // as written
  std::u16string folded;
  // The section was in the file before the first write to it; only looked
  // up for a file that was not there, the one case that asks.
  bool existed = true;
  std::vector<KeyRecord> keys;
  std::unordered_map<std::u16string, size_t> index;  // folded key name -> keys
  // The section's lines before the first write to it, and each key's value
  // then (folded name -> value), when its lines read whole: a put-back that
  // leaves every value as it was gives the lines back their order too.
  bool ordered = false;
  std::vector<std::u16string> firstLines;
  std::unordered_map<std::u16string, std::u16string> firstValues;
};

// A key as one write leaves it.
struct Written {
  std::u16string name;
  bool there = false;
  std::u16string value;
};

}  // namespace

struct IniJournal {
  std::u16string path;
  bool taken = false;
  bool absent = false;
  bool failed = false;
  std::vector<SectionRecord> sections;
  bool watching = false;
  IniJournal* nextWatching = nullptr;
};

namespace {

// The journals this thread's writes are noted in.
thread_local IniJournal* t_watching = nullptr;

constexpr DWORD kFirstReadChars = 4096;
constexpr DWORD kMaxReadChars = 32u << 20;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string Trimmed(const std::u16string& s, size_t from, size_t to) {
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

std::u16string Fold(std::u16string text) {
  for (char16_t& c : text) c = zwin_towlower(c);
  return text;
}

// A "key=value" line (or a bare key) split as the profile functions split
// it, blanks trimmed.
Written LineOf(const std::u16string& line) {
  Written w;
  const size_t eq = line.find(u'=');
  w.name = Trimmed(line, 0, eq == std::u16string::npos ? line.size() : eq);
  w.there = true;
  if (eq != std::u16string::npos) w.value = Trimmed(line, eq + 1, line.size());
  return w;
}

// A value in matching quotes reads without them.
std::u16string Unquoted(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// What to write for a key to read as `value` again. A key read answers its
// value with the blanks around it trimmed and one pair of matching quotes
// taken off, so a value that begins or ends with a blank, or that is
// itself in matching quotes, goes back in quotes. A write carries no NUL:
// what a reader sees of the value, the part before it, goes back.
std::u16string StoredForm(const std::u16string& value, bool readForm) {
  std::u16string v = value.substr(0, value.find(u'\0'));
  if (!readForm || v.empty()) return v;
  const bool quoted = v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0];
  if (quoted || IsBlank(v.front()) || IsBlank(v.back())) return u'"' + v + u'"';
  return v;
}

// A profile read's outcome: 1 read, 0 the file is not there, -1 it cannot
// be read.
int ReadOutcome(DWORD error) {
  if (!error) return 1;
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

// A list read of the profile functions (strings each ended by NUL, the list
// by one more), grown until it fits: a list that does not fit comes back as
// the buffer's size less two.
template <typename Read>
int ReadList(Read read, std::vector<std::u16string>* items) {
  items->clear();
  std::u16string buffer;
  for (DWORD chars = kFirstReadChars;; chars *= 2) {
    if (chars > kMaxReadChars) return -1;
    buffer.assign(chars, u'\0');
    SetLastError(0);
    const DWORD got = read(buffer.data(), chars);
    const int outcome = ReadOutcome(GetLastError());
    if (outcome < 0) return outcome;
    if (got + 2 >= chars) continue;
    for (DWORD i = 0; i < got;) {
      std::u16string item(buffer.c_str() + i);
      i += static_cast<DWORD>(item.size()) + 1;
      items->push_back(std::move(item));
    }
    return outcome;
  }
}

int ReadSectionLines(const WCHAR* path, const WCHAR* section, std::vector<std::u16string>* lines) {
  return ReadList([&](WCHAR* buffer, DWORD chars) { return GetPrivateProfileSectionW(section, buffer, chars, path); },
                  lines);
}

int ReadKeyNames(const WCHAR* path, const WCHAR* section, std::vector<std::u16string>* names) {
  return ReadList(
      [&](WCHAR* buffer, DWORD chars) {
        return GetPrivateProfileStringW(section, nullptr, nullptr, buffer, chars, path);
      },
      names);
}

int ReadSectionNames(const WCHAR* path, std::vector<std::u16string>* names) {
  return ReadList(
      [&](WCHAR* buffer, DWORD chars) { return GetPrivateProfileSectionNamesW(buffer, chars, path); }, names);
}

// One key's value (quotes taken off); 1 there, 0 not there, -1 the file
// cannot be read. A value never holds a line end, so a line end as the
// default tells a missing key.
int ReadKey(const WCHAR* path, const WCHAR* section, const WCHAR* key, std::u16string* value) {
  std::u16string buffer;
  for (DWORD chars = 256;; chars *= 2) {
    if (chars > kMaxReadChars) return -1;
    buffer.assign(chars, u'\0');
    SetLastError(0);
    const DWORD got = GetPrivateProfileStringW(section, key, u"\n", buffer.data(), chars, path);
    if (ReadOutcome(GetLastError()) < 0) return -1;
    if (got + 1 >= chars) continue;
    value->assign(buffer.data(), got);
    return *value == u"\n" ? 0 : 1;
  }
}

// The keys of a section as the profile functions answer them: each key's
// first line. The section's lines come as one NUL-separated list, which a
// line holding a NUL splits. A NUL in a value adds a line the list of key
// names (one per key) does not have; a NUL in a key's name splits both lists
// alike, but leaves a piece with no '='. Either way each key is read alone,
// its quotes taken off, and the lines are not taken as the section's.
struct Snapshot {
  std::vector<std::u16string> names;
  std::vector<std::u16string> values;
  std::unordered_map<std::u16string, size_t> index;  // folded name -> names, values
  bool unquoted = false;
  std::vector<std::u16string> lines;  // the section's list as read
};

// 1 read (or the file is not there), -1 it cannot be read.
int TakeSnapshot(const WCHAR* path, const WCHAR* section, Snapshot* snapshot) {
  std::vector<std::u16string> lines, names;
  if (ReadSectionLines(path, section, &lines) < 0 || ReadKeyNames(path, section, &names) < 0) return -1;
  snapshot->lines = lines;
  bool whole = lines.size() == names.size();
  std::vector<Written> split;
  split.reserve(whole ? lines.size() : 0);
  for (size_t i = 0; whole && i < lines.size(); ++i) {
    split.push_back(LineOf(lines[i]));
    whole = lines[i].find(u'=') != std::u16string::npos && Fold(split.back().name) == Fold(names[i]);
  }
  snapshot->unquoted = !whole;
  for (size_t i = 0; i < names.size(); ++i) {
    // A name holding a NUL is listed cut at it, and what is left may end,
    // or begin, with blanks; a key read trims them, so the listed name
    // stands for the key it reads, never for a key of its own that a
    // put-back would write.
    const std::u16string name = Trimmed(names[i], 0, names[i].size());
    std::u16string value;
    if (whole) {
      value = std::move(split[i].value);
    } else {
      const int read = ReadKey(path, section, name.c_str(), &value);
      if (read < 0) return -1;
      if (!read) continue;
    }
    if (!snapshot->index.emplace(Fold(name), snapshot->names.size()).second) continue;
    snapshot->names.push_back(name);
    snapshot->values.push_back(std::move(value));
  }
  return 1;
}

SectionRecord* SectionOf(IniJournal* journal, const WCHAR* section, bool* added) {
  const std::u16string name = Trimmed(section, 0, zwin_wcslen(section));
  std::u16string folded = Fold(name);
  *added = false;
  for (SectionRecord& s : journal->sections)
    if (s.folded == folded) return &s;
  SectionRecord record;
  record.name = name;
  record.folded = std::move(folded);
  journal->sections.push_back(std::move(record));
  *added = true;
  return &journal->sections.back();
}

// A key the journal holds no old value of: never written yet, or handed
// back since.
bool Unnoted(const SectionRecord& s, const std::u16string& folded) {
  const auto at = s.index.find(folded);
  return at == s.index.end() || s.keys[at->second].restored;
}

KeyRecord* Note(SectionRecord* s, const std::u16string& name, const Snapshot* snapshot) {
  const std::u16string folded = Fold(name);
  const auto at = s->index.find(folded);
  if (at != s->index.end() && !s->keys[at->second].restored) return &s->keys[at->second];
  KeyRecord record;
  const auto was = snapshot->index.find(folded);
  if (was != snapshot->index.end()) {
    record.name = snapshot->names[was->second];
    record.existed = true;
    record.value = snapshot->values[was->second];
    record.readForm = snapshot->unquoted;
  } else {
    record.name = name;
  }
  record.leftThere = record.existed;
  record.leftValue = record.value;
  if (at != s->index.end()) {
    s->keys[at->second] = std::move(record);
    return &s->keys[at->second];
  }
  s->index.emplace(folded, s->keys.size());
  s->keys.push_back(std::move(record));
  return &s->keys.back();
}

// Notes, for one journal, a write about to be made: the old state of the
// keys it changes (`keys`, and every key of the section when `whole`) and
// what it leaves them as (a whole write leaves no key but those listed).
// 0 when the old values cannot be read: the journal fails.
int NoteWrite(IniJournal* journal, const WCHAR* section, const std::vector<Written>& keys, bool whole) {
  if (!IniJournalTakeBefore(journal)) return 0;
  bool added = false;
  SectionRecord* s = SectionOf(journal, section, &added);
  bool needed = whole || added;
  for (size_t i = 0; !needed && i < keys.size(); ++i) needed = Unnoted(*s, Fold(keys[i].name));
  Snapshot snapshot;
  if (needed) {
    if (TakeSnapshot(journal->path.c_str(), s->name.c_str(), &snapshot) < 0) {
      journal->failed = true;
      return 0;
    }
    if (added && journal->absent && snapshot.names.empty()) {
      // An empty section and none read alike; only the list of sections tells.
      std::vector<std::u16string> sections;
      if (ReadSectionNames(journal->path.c_str(), &sections) < 0) {
        journal->failed = true;
        return 0;
      }
      s->existed = false;
      for (const std::u16string& other : sections) s->existed = s->existed || Fold(other) == s->folded;
    }
    if (added && !snapshot.unquoted && !snapshot.names.empty()) {
      s->ordered = true;
      s->firstLines = snapshot.lines;
      for (size_t i = 0; i < snapshot.names.size(); ++i)
        s->firstValues.emplace(Fold(snapshot.names[i]), snapshot.values[i]);
    }
    if (whole)
      for (const std::u16string& key : snapshot.names) Note(s, key, &snapshot);
  }
  if (whole)
    for (KeyRecord& key : s->keys) key.leftThere = false;
  for (const Written& w : keys) {
    KeyRecord* key = Note(s, w.name, &snapshot);
    key->leftThere = w.there;
    key->leftValue = w.value;
  }
  return 1;
}

bool Watched(const WCHAR* path, const WCHAR* section) {
  if (!path || !section) return false;
  for (IniJournal* journal = t_watching; journal; journal = journal->nextWatching)
    if (lstrcmpiW(journal->path.c_str(), path) == 0) return true;
  return false;
}

// Each journal this thread watches for the path notes the write; 0 when one
// of them cannot.
int Notice(const WCHAR* path, const WCHAR* section, const std::vector<Written>& keys, bool whole) {
  int allowed = 1;
  for (IniJournal* journal = t_watching; journal; journal = journal->nextWatching) {
    if (lstrcmpiW(journal->path.c_str(), path) != 0) continue;
    if (!NoteWrite(journal, section, keys, whole)) allowed = 0;
  }
  return allowed;
}

// The key stands as `there` and `value` say (a value compared without its
// quotes when `unquoted`).
bool Stands(bool found, const std::u16string& now, bool there, const std::u16string& value, bool unquoted) {
  return found == there && (!found || now == (unquoted ? Unquoted(value) : value));
}

// Every key of the section holds the value it held before the first write
// to it, and no other key is there.
bool SameAsFirst(const SectionRecord& s, const Snapshot& now) {
  if (now.unquoted || now.names.size() != s.firstValues.size()) return false;
  for (size_t i = 0; i < now.names.size(); ++i) {
    const auto at = s.firstValues.find(Fold(now.names[i]));
    if (at == s.firstValues.end() || at->second != now.values[i]) return false;
  }
  return true;
}

// A section whose values are all back but whose lines stand otherwise (a
// write of the section whole, or a key removed and added again, moves lines)
// gets its first lines back, so a refused call leaves its bytes as they
// were. Any other writer's value in it keeps the lines as they stand.
int PutBackOrder(const WCHAR* path, SectionRecord* s) {
  if (!s->ordered) return 1;
  Snapshot now;
  if (TakeSnapshot(path, s->name.c_str(), &now) < 0) return 0;
  s->ordered = false;
  if (now.lines == s->firstLines || !SameAsFirst(*s, now)) return 1;
  std::u16string list;
  for (const std::u16string& line : s->firstLines) {
    list += line;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  return IniSectionWriteNotice(path, s->name.c_str(), list.c_str(), 1) &&
                 SettingsFileWriteSection(s->name.c_str(), list.c_str(), path)
             ? 1
             : 0;
}

// Hands back the section's keys. A key that no longer stands as the call
// left it was written by someone else since, and keeps that writer's value.
int PutBackSection(const WCHAR* path, SectionRecord* s) {
  bool pending = s->ordered;
  for (const KeyRecord& key : s->keys) pending = pending || !key.restored;
  if (!pending) return 1;
  // Held before the first read: nothing but the compare stands between a
  // key's read and its write.
  SettingsFileHold hold;
  if (!SettingsFileHoldForWrite(path, &hold)) return 0;
  // And no writer at all, the driver's or another's, between a key's
  // compare and its write.
  IniWriteTurn turn;
  if (!IniWriteTurnTake(path, &turn)) return 0;
  Snapshot now;
  if (TakeSnapshot(path, s->name.c_str(), &now) < 0) return 0;
  int ok = 1;
  for (KeyRecord& key : s->keys) {
    if (key.restored) continue;
    const auto at = now.index.find(Fold(key.name));
    const bool found = at != now.index.end();
    const std::u16string& current = found ? now.values[at->second] : key.value;
    if (!Stands(found, current, key.leftThere, key.leftValue, now.unquoted) ||
        Stands(found, current, key.existed, key.value, now.unquoted)) {
      key.restored = true;
      continue;
    }
    // Read once more just before the write: the section read above may be
    // older than another writer's write of this key.
    std::u16string value;
    const int read = ReadKey(path, s->name.c_str(), key.name.c_str(), &value);
    if (read < 0) {
      ok = 0;
      continue;
    }
    if (!Stands(read > 0, value, key.leftThere, key.leftValue, true)) {
      key.restored = true;
      continue;
    }
    // A journal of an outer call on this thread notes the write too.
    const std::u16string stored = StoredForm(key.value, key.readForm);
    const WCHAR* old = key.existed ? stored.c_str() : nullptr;
    if (IniWriteNotice(path, s->name.c_str(), key.name.c_str(), old) &&
        SettingsFileWriteKey(s->name.c_str(), key.name.c_str(), old, path))
      key.restored = true;
    else
      ok = 0;
  }
  if (ok) ok = PutBackOrder(path, s);
  return ok;
}

// The file holds nothing but empty sections the journal's writes made, in
// no more bytes than their headers take (lines the profile functions do not
// read, such as comments, keep it).
int HoldsOnlyTheCallsSections(const WCHAR* path, LONGLONG size, void* context) {
  const auto* journal = static_cast<const IniJournal*>(context);
  std::vector<std::u16string> names;
  if (ReadSectionNames(path, &names) <= 0) return 0;
  LONGLONG headers = 2;  // a byte-order mark
  for (const std::u16string& name : names) {
    const SectionRecord* own = nullptr;
    for (const SectionRecord& s : journal->sections)
      if (s.folded == Fold(name)) own = &s;
    if (!own || own->existed) return 0;
    std::vector<std::u16string> lines;
    if (ReadSectionLines(path, name.c_str(), &lines) <= 0 || !lines.empty()) return 0;
    headers += 4 * (static_cast<LONGLONG>(name.size()) + 4);  // "[name]" CR LF, up to 4 bytes a character
  }
  return size <= headers ? 1 : 0;
}

}  // namespace

IniJournal* IniJournalCreate(const WCHAR* path) {
  if (!path || !path[0]) return nullptr;
  auto* journal = new (std::nothrow) IniJournal();
  if (journal) journal->path = path;
  return journal;
}

void IniJournalFree(IniJournal* journal) {
  if (!journal) return;
  IniJournalWatch(journal, 0);
  delete journal;
}

int IniJournalTakeBefore(IniJournal* journal) {
  if (!journal) return 0;
  if (journal->taken) return journal->failed ? 0 : 1;
  journal->taken = true;
  WCHAR none[2];
  SetLastError(0);
  GetPrivateProfileSectionNamesW(none, 2, journal->path.c_str());
  const int read = ReadOutcome(GetLastError());
  journal->absent = read == 0;
  journal->failed = journal->failed || read < 0;
  return journal->failed ? 0 : 1;
}

void IniJournalWatch(IniJournal* journal, int on) {
  if (!journal || journal->watching == (on != 0)) return;
  if (on) {
    journal->nextWatching = t_watching;
    t_watching = journal;
  } else {
    for (IniJournal** link = &t_watching; *link; link = &(*link)->nextWatching) {
      if (*link != journal) continue;
      *link = journal->nextWatching;
      break;
    }
    journal->nextWatching = nullptr;
  }
  journal->watching = on != 0;
}

int IniJournalFailed(const IniJournal* journal) { return journal && journal->failed ? 1 : 0; }

int IniJournalHasWrites(const IniJournal* journal) { return journal && !journal->sections.empty() ? 1 : 0; }

int IniJournalPutBack(IniJournal* journal) {
  if (!journal) return 0;
  // The writes noted before a failure went through; none after it did.
  if (journal->sections.empty() || !journal->taken) return 1;
  const WCHAR* path = journal->path.c_str();
  // No driver writer comes in between (a call holds the lock already).
  IniLock lock;
  if (!IniLockTake(path, &lock)) return 0;
  // Its own writes back are not the call's.
  const bool watching = journal->watching;
  IniJournalWatch(journal, 0);
  int ok = 1;
  for (SectionRecord& s : journal->sections)
    if (!PutBackSection(path, &s)) ok = 0;
  if (ok && journal->absent) SettingsFileRemoveIf(path, HoldsOnlyTheCallsSections, journal);
  IniJournalWatch(journal, watching ? 1 : 0);
  return ok;
}

int IniWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  if (!Watched(path, section)) return 1;
  std::vector<Written> keys;
  if (key) {
    keys.push_back(LineOf(key));
    keys.back().there = value != nullptr;
    keys.back().value = value ? Trimmed(value, 0, zwin_wcslen(value)) : std::u16string();
  }
  return Notice(path, section, keys, key == nullptr);
}

int IniSectionWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* lines, int replaces) {
  if (!Watched(path, section)) return 1;
  // A merge leaves a key listed twice as its last line says, a section
  // written whole as its first.
  std::vector<Written> keys;
  std::unordered_map<std::u16string, size_t> listed;
  for (const WCHAR* p = lines; p && *p; p += zwin_wcslen(p) + 1) {
    Written w = LineOf(p);
    if (w.name.empty()) continue;
    const auto [at, added] = listed.emplace(Fold(w.name), keys.size());
    if (added)
      keys.push_back(std::move(w));
    else if (!replaces)
      keys[at->second] = std::move(w);
  }
  return Notice(path, section, keys, replaces != 0);
}
