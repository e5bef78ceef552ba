// A record of the keys a caller writes to one ini file, so that a call
// which must undo its writes puts back exactly those keys: another writer's
// keys and sections survive, and when nobody else wrote, the file gets its
// old bytes back. The writers note each write here before they make it.
#pragma once

#include "zwin/types.h"

struct IniJournal;

// A journal of the file at path (copied), watching nothing yet; null without
// memory or path.
IniJournal* IniJournalCreate(const WCHAR* path);
// Stops the journal's watch and frees it; null accepted.
void IniJournalFree(IniJournal* journal);

// Reads the file as it stands, once per journal. 1 when it was read, or when
// it is not there (file or path not found). 0 when it could not be read for
// any other reason (a sharing violation, a folder at the name, no memory):
// the journal has failed, and every write it watches is refused from then on.
int IniJournalTakeBefore(IniJournal* journal);
// Starts (1) or stops (0) noting the writes of the file this thread makes.
void IniJournalWatch(IniJournal* journal, int on);
// 1 when the journal has failed (see IniJournalTakeBefore).
int IniJournalFailed(const IniJournal* journal);
// 1 when a write was noted since the journal was made.
int IniJournalHasWrites(const IniJournal* journal);

// Puts back every key the noted writes touched, as the file had it before
// the first write: a key that was not there is removed again, a section the
// writes created goes when no key is left in it, and a file that was not
// there is removed when nothing else was written into it. Every other key
// stays as it stands now. When the result holds the same keys and values as
// the old file, the old bytes are put back exactly. 1 when the file is back
// (or nothing was written); 0 when it could not be read or replaced.
int IniJournalPutBack(IniJournal* journal);

// Called by every writer of ini files before it writes, with the section
// name as it will be written. A key write (a null value included) names the
// key; a null key removes the whole section. 0: the write must not be made.
int IniWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* key);
// The same for a write of a whole section's "key=value" list (each string
// NUL-terminated, the list ending with a second NUL): `replaces` 1 when the
// list takes the place of the section's lines, 0 when it is merged into them.
int IniSectionWriteNotice(const WCHAR* path, const WCHAR* section, const WCHAR* lines, int replaces);
