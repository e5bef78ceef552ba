// A second writer of a settings ini, as a process of its own: started as
// "zelminiwriter.exe <count> <ini path>", it writes key0=value0 up to
// key<count-1> into the file's [Other writer] section, one key at a time with
// a short pause between, and exits with the number of writes that failed.
#include <string>

#include "zwin/kernel.h"
#include "zwin/profile.h"
#include "zwin/ustring.h"

int main() {
  std::u16string line = GetCommandLineW();
  // The program's name, quoted or not, then the count, then the path.
  size_t at = 0;
  if (!line.empty() && line[0] == u'"') {
    at = line.find(u'"', 1);
    at = at == std::u16string::npos ? line.size() : at + 1;
  } else {
    at = line.find(u' ');
    if (at == std::u16string::npos) at = line.size();
  }
  while (at < line.size() && line[at] == u' ') ++at;
  int count = 0;
  while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') count = count * 10 + (line[at++] - u'0');
  while (at < line.size() && line[at] == u' ') ++at;
  const std::u16string path = line.substr(at);
  if (count <= 0 || path.empty()) return 255;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const std::u16string key = u"key" + zwin::Utf8ToUtf16(std::to_string(i));
    const std::u16string value = u"value" + zwin::Utf8ToUtf16(std::to_string(i));
    if (!WritePrivateProfileStringW(u"Other writer", key.c_str(), value.c_str(), path.c_str())) ++failed;
    Sleep(1);
  }
  return failed;
}
