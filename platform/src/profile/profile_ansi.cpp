// The A forms of the profile functions: names and values cross in the
// machine's ANSI code page; cut text never splits a double-byte character.
#include <cstring>

#include "files/ansi.h"
#include "profile/engine.h"
#include "zwin/profile.h"

using namespace zwin_profile;
using zwin_files::AnsiToWide;

namespace {

// An optional ANSI argument as UTF-16 (null stays null).
struct Arg {
  // present takes AnsiToWide's result while text takes its output, so text must stay declared
  // before present: members are initialised in declaration order, and text has to exist when
  // AnsiToWide writes into it.
  explicit Arg(LPCSTR s) : present(AnsiToWide(s, &text)) {}
  const std::u16string* get() const { return present ? &text : nullptr; }
  const WCHAR* c_str() const { return present ? text.c_str() : nullptr; }
  std::u16string text;
  bool present;
};

// Asks WideToAnsiCut for at most size - 1 bytes so the NUL always fits, and answers the bytes
// copied without that NUL. A null buffer or a zero size copies nothing and answers 0. With size 5
// and the value "hello", the buffer gets "hell" and the answer is 4.
DWORD CopyValueA(const std::u16string& v, LPSTR buf, DWORD size) {
  if (!buf || !size) return 0;
  std::string bytes = zwin_files::WideToAnsiCut(v, size - 1);
  std::memcpy(buf, bytes.data(), bytes.size());
  buf[bytes.size()] = 0;
  return static_cast<DWORD>(bytes.size());
}

// Writes the strings as a list, each ended by a NUL and the list by one more. When everything
// fits, the answer is the length without the last NUL: "a","bc" gives "a\0bc\0\0" and 5, and needs
// size 6. An empty list leaves two NULs when there is room and answers 0.
DWORD CopyListA(const std::vector<std::u16string>& items, LPSTR buf, DWORD size) {
  if (!buf || !size) return 0;
  std::string all;
  for (const auto& i : items) {
    all += zwin_files::WideToAnsi(i);
    all += '\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    if (all.empty() && size >= 2) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  // Whole strings first, then as much of the next one as fits in whole
  // characters; the rest of the room is NULs.
  std::memset(buf, 0, size);
  // Two bytes are held back for the NULs ending the last string and the list, and the answer is
  // then always size - 2. With size 6 and "abc","defg": room is 4, "abc" and its NUL fill it,
  // "defg" gets no bytes, the buffer reads "abc\0\0\0" and 4 comes back.
  size_t at = 0, room = size - 2;
  for (const auto& i : items) {
    std::string s = zwin_files::WideToAnsi(i);
    if (at + s.size() + 1 <= room) {
      std::memcpy(buf + at, s.data(), s.size());
      at += s.size() + 1;
      continue;
    }
    std::string cut = zwin_files::WideToAnsiCut(i, room - at);
    std::memcpy(buf + at, cut.data(), cut.size());
    break;
  }
  return size - 2;
}

// Runs f and turns any exception into the fail value, with ERROR_NOT_ENOUGH_MEMORY as the last
// error, so no exception leaves an exported function.
template <typename R, typename F>
R Guard(R fail, F f) {
  try {
    return f();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return fail;
  }
}

}  // namespace

ZWINAPI DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                       DWORD nSize, LPCSTR lpFileName) {
  return Guard<DWORD>(0, [&] {
    Arg app(lpAppName), key(lpKeyName), def(lpDefault), file(lpFileName);
    ReadAnswer answer;
    DWORD e = ReadString(app.get(), key.get(), def.get(), file.c_str(), &answer);
    DWORD n = answer.list ? CopyListA(answer.items, lpReturnedString, nSize)
                          : CopyValueA(answer.value, lpReturnedString, nSize);
    SetLastError(e);
    return n;
  });
}

ZWINAPI UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  // A null section or key answers the default at once, without converting anything or setting the
  // last error.
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  return Guard<UINT>(static_cast<UINT>(nDefault), [&] {
    Arg app(lpAppName), key(lpKeyName), file(lpFileName);
    return ReadInt(app.text, key.text, nDefault, file.c_str());
  });
}

ZWINAPI DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  return Guard<DWORD>(0, [&] {
    if (!lpAppName) {
      if (lpReturnedString && nSize) lpReturnedString[0] = 0;
      SetLastError(ERROR_INVALID_PARAMETER);
      return DWORD{0};
    }
    Arg app(lpAppName), file(lpFileName);
    std::vector<std::u16string> lines;
    DWORD e = ReadSection(app.text, file.c_str(), &lines);
    DWORD n = CopyListA(lines, lpReturnedString, nSize);
    SetLastError(e);
    return n;
  });
}

ZWINAPI BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  return Guard<BOOL>(FALSE, [&] {
    Arg app(lpAppName), key(lpKeyName), value(lpString), file(lpFileName);
    DWORD e = WriteString(app.get(), key.get(), value.get(), file.c_str());
    SetLastError(e);
    return e ? FALSE : TRUE;
  });
}

ZWINAPI BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  return Guard<BOOL>(FALSE, [&] {
    if (!lpAppName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Arg app(lpAppName), file(lpFileName);
    std::vector<std::u16string> lines;
    // lpString is read as a list of NUL-ended strings up to the first empty one. A null lpString
    // reaches WriteSection as null, while one pointing at a lone NUL gives an empty list.
    for (const char* s = lpString; s && *s; s += std::strlen(s) + 1) lines.push_back(AnsiToWide(std::string(s)));
    DWORD e = WriteSection(app.text, lpString ? &lines : nullptr, file.c_str());
    SetLastError(e);
    return e ? FALSE : TRUE;
  });
}
