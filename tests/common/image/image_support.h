// Building model images from text held in memory, reading and patching the
// fields of an image before relocation, rendering a relocated image as text,
// and a machine root with the driver and one printer installed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/mdl_cache.h"
#include "model/mdl_compile.h"
#include "model/mdl_serialise.h"
#include "support/machine_fixture.h"
#include "zwin/files.h"

namespace img_test {

struct ImageFree {
  void operator()(ModelImage* image) const { MdlFree(image); }
};
using ImagePtr = std::unique_ptr<ModelImage, ImageFree>;

std::string ReadSample();

// Compiles the text into a compile state (null when the compiler refuses it).
MdlCompileState* CompileText(const std::string& text);
// Compiles and serialises: the image before relocation.
ImagePtr Build(const std::string& text);
// A byte copy of an image before relocation (header total size bytes).
ImagePtr Copy(const ModelImage* image);
std::string Bytes(const ModelImage* image);

// Fields of an image before relocation, by offset.
template <class T>
T Get(const ModelImage* image, ULONGLONG offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(image) + offset, sizeof(T));
  return value;
}
template <class T>
void Set(ModelImage* image, ULONGLONG offset, T value) {
  std::memcpy(reinterpret_cast<BYTE*>(image) + offset, &value, sizeof(T));
}
inline ULONGLONG Ref(const ModelImage* image, ULONGLONG offset) { return Get<ULONGLONG>(image, offset); }
// Offsets of the descriptors of an image before relocation, in list order.
std::vector<ULONGLONG> DescriptorOffsets(const ModelImage* image);
// The descriptor of an item in an image before relocation (list walk), or 0.
ULONGLONG DescriptorOf(const ModelImage* image, WORD item);

// A relocated image as text: every record reached, once, keyed by its offset
// from the image start, so that two images of equal structure give equal
// text wherever they lie. Every reference is followed, so a bad pointer shows
// under the address sanitizer.
std::string Describe(const ModelImage* image);

// Files at Windows paths of the machine.
void WriteFile(const std::u16string& path, const std::string& bytes);
bool ReadFile(const std::u16string& path, std::string* bytes);
bool FileExists(const std::u16string& path);
FILETIME LastWrite(const std::u16string& path);
void SetLastWrite(const std::u16string& path, const FILETIME& time);
FILETIME Shifted(FILETIME time, LONGLONG hundredsOfNs);

// A small model with a record of every kind: every descriptor type, shared
// and nested rules, every kind of command statement, both font lists.
extern const char kAllKinds[];

// A fresh machine root (with the process's caches emptied around the test),
// and a driver whose data file is given text, installed with one printer.
class ImageMachineTest : public zwin_test::MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the driver with the data file "zelm.zmd" holding the text and
  // adds the printer "ZELM Image"; the printer's handle (full access).
  HANDLE InstallPrinter(const std::string& dataFileText);
  // The Windows path of a file of the driver directory.
  static std::u16string DriverFile(const char16_t* name);
  SettingsContext* CreateContext(HANDLE printer, WORD flags = 0);

  std::string hostFolder_;
  std::vector<HANDLE> handles_;
};

}  // namespace img_test
