// 8.3 aliases: every stored name that an old program could not take (a blank,
// a base over eight or an extension over three characters, a second dot,
// characters outside the 8.3 set) answers to an alias such as "MYPRES~1.QST"
// as well. Aliases are worked out from the folder's listing, not stored: the
// names needing one are numbered in host-name order, skipping numbers whose
// alias another entry already spells.
#pragma once

#include <map>
#include <string>

#include "zwin/types.h"

namespace zwin_files {

bool NeedsShortName(const std::u16string& name);

// Host name -> alias, for the entries of `folder` that need one.
std::map<std::string, std::u16string> FolderAliases(const std::string& folder);

// The 8.3 spelling of a stored entry: its alias, or its own name when that
// already fits.
std::u16string ShortNameOf(const std::string& folder, const std::string& stored);

// The stored name whose alias is `alias` (without case), or empty.
std::string FindAliasedName(const std::string& folder, const std::u16string& alias);

}  // namespace zwin_files
