// The list-path rule. The settings ini lies in a folder every user may
// write, so the paths of its lists are outside input.
#pragma once

#include "model/model_db.h"
#include "zwin/types.h"

// 1 when the list path may be read: an absolute drive path ("X:\...") with a
// list extension ("qst", "qsr", "qsq", "qsd"). Reads never create a file.
int ListPathReadable(const WCHAR* path);
// 1 when a list operation may write or create the file: a list extension, no
// "\\?\", UNC or device form, no stream, and, after "." and ".." are
// resolved, a file directly inside one of the data folders this context
// resolves (machine, per-user, data folder) or their "\<printer>" subfolders.
// Components are compared whole and without case. Every writer through a
// list path asks this first.
int ListPathWritable(SettingsContext* context, const WCHAR* path);
// The entry's path (key of the printer section) for a write into the buffer
// of size characters: a path ListPathWritable refuses (an outside import, an
// empty entry) is first given a new data-folder name, written under the key,
// with the old file's "Readonly" carried over. 1, or 0 when no name could be
// had: then nothing is to be written and the entry keeps its path.
int ListPathForWrite(SettingsContext* context, const WCHAR* key, WCHAR* path, UINT size);
