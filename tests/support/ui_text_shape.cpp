/*
 * Decides whether a text a person reads still has an identifier's shape. LooksLikeIdentifier first
 * checks the whole text (an underscore, or a "(tip)" or "(explanation)" ending). It then splits
 * the text on spaces and tests each word alone and together with the word after it, using the
 * helpers for joined key names, run-on numbered names and control-kind words. Only ASCII letters
 * and digits count as word characters.
 */
#include "ui_text_shape.h"

#include <vector>

namespace zwin::test {
namespace {

bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Takes the pieces between single spaces. Runs of spaces and leading or trailing spaces give no
// empty words, so each word has at least one character: " a  b" gives "a" and "b".
std::vector<std::u16string_view> Words(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u' ', start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The control kinds the templates and the model name their controls by.
bool IsKindWord(std::u16string_view word, bool capital) {
  static constexpr std::u16string_view kKinds[] = {u"static", u"choice",    u"button", u"group", u"radio",
                                                   u"radiolist", u"bmp",    u"edit",   u"spin",  u"combo",
                                                   u"listbox",   u"scrollbar", u"dialog", u"iconlist", u"item",  u"idd"};
  // The first letter's case must agree with capital. Only that letter is lowered, so "Button"
  // matches "button" but "BUTTON" matches nothing.
  if (word.empty() || IsUpper(word[0]) != capital) return false;
  for (std::u16string_view kind : kKinds) {
    if (kind.size() != word.size()) continue;
    bool same = true;
    for (size_t i = 0; i < kind.size() && same; ++i) {
      char16_t c = word[i];
      // Lowering by offset works only because word[0] passed IsUpper above.
      if (i == 0 && capital) c = static_cast<char16_t>(c - u'A' + u'a');
      same = c == kind[i];
    }
    if (same) return true;
  }
  return false;
}

bool IsPlainWord(std::u16string_view word) {
  for (char16_t c : word)
    if (!IsUpper(c) && !IsLower(c) && !IsDigit(c)) return false;
  return !word.empty();
}

// "PresetList0": two capitalised parts run together and a number after them.
bool IsJoinedKeyName(std::u16string_view word) {
  size_t i = 0, capitals = 0;
  while (i < word.size() && (IsUpper(word[i]) || IsLower(word[i]))) {
    if (IsUpper(word[i]) && i > 0) ++capitals;
    ++i;
  }
  // capitals counts upper-case letters after the first, so "Presetlist0" fails. A word of letters
  // only leaves i at its size and fails too. Since capitals is above zero only with at least two
  // letters, word[1] is in range.
  if (capitals == 0 || i == word.size() || !IsUpper(word[0]) || !IsLower(word[1])) return false;
  while (i < word.size() && IsDigit(word[i])) ++i;
  return i == word.size();
}

// "tray1", "ram32": a lower-case name with its number run on.
bool IsRunOnNumberedName(std::u16string_view word) {
  size_t i = 0;
  while (i < word.size() && IsLower(word[i])) ++i;
  // "tray" (no number) and "Tray1" (no lower-case start) both fail here.
  if (i == 0 || i == word.size()) return false;
  while (i < word.size() && IsDigit(word[i])) ++i;
  return i == word.size();
}

}  // namespace

bool LooksLikeIdentifier(std::u16string_view text) {
  if (text.find(u'_') != std::u16string_view::npos) return true;
  for (std::u16string_view suffix : {std::u16string_view(u"(tip)"), std::u16string_view(u"(explanation)")})
    if (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix) return true;
  std::vector<std::u16string_view> words = Words(text);
  for (size_t i = 0; i < words.size(); ++i) {
    if (IsJoinedKeyName(words[i]) || IsRunOnNumberedName(words[i])) return true;
    if (i + 1 >= words.size()) continue;
    std::u16string_view next = words[i + 1];
    // next is never empty, since Words drops empty pieces, so next[0] is in range.
    bool nameFollows = IsPlainWord(next) && (IsLower(next[0]) || IsDigit(next[0]));
    // "Button init", "Radiolist 1".
    if (IsKindWord(words[i], true) && nameFollows) return true;
    // "Preset static papersize", "User quality choice charblack": a kind
    // word among the first three plain words, a lower-case name after it.
    if (i >= 1 && i <= 2 && IsKindWord(words[i], false) && nameFollows && IsUpper(words[0][0])) {
      bool plain = true;
      for (size_t k = 0; k < i; ++k) plain = plain && IsPlainWord(words[k]);
      if (plain) return true;
    }
  }
  return false;
}

}  // namespace zwin::test
