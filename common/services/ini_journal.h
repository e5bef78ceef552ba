// A record of the keys a caller writes to one ini file, so that a call
// which must undo its writes puts back exactly those keys: another writer's
// keys and sections survive, whenever it wrote. The writers note each write
// here before they make it; the journal then reads the old values of the
// keys about to change through the profile functions, and the write-back
// writes them again through those functions, key by key, so it takes turns
// with every other writer and never rewrites the file whole.
#pragma once

#include "zwin/types.h"

struct IniJournal;

// A journal of the file at path (copied), watching nothing yet; null without
// memory or path.
IniJournal* IniJournalCreate(const WCHAR* path);
// Stops the journal's watch and frees it; null accepted.
void IniJournalFree(IniJournal* journal);

// Checks once per journal that the profile functions can read the file,
// and notes whether it is there. 1 when it can be read, or when it is not
// there (file or path not found). 0 when it cannot be read for any other
// reason (a sharing violation, a folder at the name): the journal has
// failed, and every write it watches is refused from then on. A later read
// of old values that fails fails the journal the same way.
int IniJournalTakeBefore(IniJournal* journal);
// Starts (1) or stops (0) noting the writes of the file this thread makes.
void IniJournalWatch(IniJournal* journal, int on);
// 1 when the journal has failed (see IniJournalTakeBefore).
int IniJournalFailed(const IniJournal* journal);
// 1 when a write was noted since the journal was made.
int IniJournalHasWrites(const IniJournal* journal);

// Puts back every key the noted writes touched that still stands as the
// last of them left it: its value just before the first of them, or removed
// when it was not there; the keys of a removed or replaced section likewise.
// A key another writer wrote since keeps that writer's value, and every
// other key stays as it stands now. A section header the writes made stays
// (empty): only a removal of the whole section could take it, and that would
// take a key another writer put there meanwhile. A file that was not there
// goes when nothing but those empty sections is in it. Keys handed back are
// not written again by a later call (a write-back that failed part way is
// repeated for the rest only). 1 when every key is back (or nothing was
// written); 0 when a read or write failed.
int IniJournalPutBack(IniJournal* journal);

// Called by every writer of ini files before it writes, with the section
// name as it will be written. A key write names the key and the value as it
// will be stored (null removes the key); a null key removes the whole
// section. 0: the write must not be made.
int IniWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* key, const WCHAR* value);
// The same for a write of a whole section's "key=value" list (each string
// NUL-terminated, the list ending with a second NUL): `replaces` 1 when the
// list takes the place of the section's lines, 0 when it is merged into them.
int IniSectionWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* lines, int replaces);
