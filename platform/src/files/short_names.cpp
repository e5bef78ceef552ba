/*
 * Works out 8.3 short aliases for the entries of a host folder each time they are asked for, never
 * storing them. Listing reads the folder, keeps only names valid as Windows names and sorts them
 * by host bytes. FolderAliases first reserves the case-folded spelling of every entry that already
 * fits 8.3. It then gives each entry that does not fit, in sorted order, the first "BASE~N.EXT"
 * whose folded spelling is still free. ShortNameOf and FindAliasedName rebuild that map from a
 * fresh listing on every call, so an alias follows the folder's current contents and can shift
 * when entries come or go.
 */
#include "files/short_names.h"

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "files/beneath.h"
#include "files/names.h"

namespace zwin_files {
namespace {

bool Is83Char(WCHAR c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
  return std::u16string_view(u"!#$%&'()-@^_`{}~").find(c) != std::u16string_view::npos;
}

// Upper case, blanks and dots dropped, other characters outside the set as '_'.
std::u16string AliasPart(const std::u16string& s, size_t limit) {
  std::u16string out;
  for (WCHAR c : s) {
    // The limit counts output characters, so skipped blanks and dots do not use it up: "my
    // presentation" with limit 8 gives "MYPRESEN".
    if (out.size() >= limit) break;
    if (c == u' ' || c == u'.') continue;
    if (!Is83Char(c)) c = u'_';
    out += (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c;
  }
  return out;
}

std::u16string Folded(const std::u16string& s) {
  std::u16string out = s;
  for (auto& c : out) c = FoldCase(c);
  return out;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = OpenListing(folder)) {
    while (struct dirent* ent = ::readdir(d)) {
      std::string n = ent->d_name;
      if (n == "." || n == "..") continue;
      if (!IsWindowsName(FromHost(n))) continue;
      names.push_back(n);
    }
    ::closedir(d);
  }
  // The sort fixes the numbering order, so an unchanged folder always yields the same aliases.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool NeedsShortName(const std::u16string& name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  size_t dot = name.rfind(u'.');
  // A leading dot, as in ".profile", leaves an empty base, so such a name always takes an alias.
  if (dot == 0) return true;
  size_t baseLen = dot == std::u16string::npos ? name.size() : dot;
  size_t extLen = dot == std::u16string::npos ? 0 : name.size() - dot - 1;
  // Only the last dot splits base from extension, e.g. "report.html" has base 6 and extension 4
  // and needs an alias; any earlier dot fails the character loop below.
  if (baseLen > 8 || extLen > 3) return true;
  for (size_t i = 0; i < name.size(); ++i)
    if (i != dot && !Is83Char(name[i])) return true;
  return false;
}

std::map<std::string, std::u16string> FolderAliases(const std::string& folder) {
  std::map<std::string, std::u16string> aliases;
  std::vector<std::string> names = Listing(folder);
  std::set<std::u16string> taken;
  for (const auto& n : names) {
    std::u16string w = FromHost(n);
    if (!NeedsShortName(w)) taken.insert(Folded(w));
  }
  for (const auto& n : names) {
    std::u16string w = FromHost(n);
    if (!NeedsShortName(w)) continue;
    size_t dot = w.rfind(u'.');
    std::u16string base = AliasPart(dot == std::u16string::npos || dot == 0 ? w : w.substr(0, dot), 8);
    std::u16string ext = dot == std::u16string::npos || dot == 0 ? std::u16string() : AliasPart(w.substr(dot + 1), 3);
    if (base.empty()) base.push_back(u'_');
    for (unsigned number = 1; number < 1000000; ++number) {
      std::string digits = std::to_string(number);
      // Base and digits together stay within 7 characters, plus the '~': base "MYPRESEN" gives
      // "MYPRES~1" at 1 and "MYPRE~10" at 10.
      size_t keep = std::min<size_t>(base.size(), 7 - digits.size());
      std::u16string alias = base.substr(0, keep) + u"~";
      for (char c : digits) alias += static_cast<WCHAR>(c);
      if (!ext.empty()) alias += u"." + ext;
      // The insert fails when the spelling belongs to a fitting entry or an earlier alias, so the
      // next number is tried; if all numbers are used up, the entry gets no alias.
      if (taken.insert(Folded(alias)).second) {
        aliases[n] = alias;
        break;
      }
    }
  }
  return aliases;
}

std::u16string ShortNameOf(const std::string& folder, const std::string& stored) {
  std::u16string name = FromHost(stored);
  if (!NeedsShortName(name)) return name;
  auto aliases = FolderAliases(folder);
  auto it = aliases.find(stored);
  return it == aliases.end() ? name : it->second;
}

std::string FindAliasedName(const std::string& folder, const std::u16string& alias) {
  // An alias holds a '~' and is at most 12 characters (8, a dot, 3), so any other string is
  // rejected without listing the folder.
  if (alias.find(u'~') == std::u16string::npos || alias.size() > 12) return std::string();
  for (const auto& [stored, a] : FolderAliases(folder))
    if (EqualNoCase(a, alias)) return stored;
  return std::string();
}

}  // namespace zwin_files
