// zelmexc.dll loaded by name as an application loads it, driven in the
// interface's calling order.
#include <string>
#include <vector>

#include "../module/module_fixture.h"
#include "interface_fixture.h"
#include "zwin/loader.h"

namespace {

using exc_module_test::Proc;

// Pointer type for the ExcGetCommandValue export; the test calls it only with a null buffer, so
// only the size it reports is checked.
typedef int (*ExcGetCommandValueProc)(ExclusionHandle*, const char*, int, int, char*, int*);

using Loaded = exc_module_test::ExcLoaded;

// A text fetched in two calls.
template <typename Call>
std::string Fetch(Call call) {
  // The first call passes size 0 and no buffer to learn the size needed, NUL included. An error,
  // or a size of 0 or less, gives an empty string. The second call must answer 0 into a buffer of
  // exactly that size.
  int size = 0;
  if (call(0, nullptr, &size) < 0 || size <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(size));
  if (call(size, buffer.data(), &size) != 0) return std::string();
  return std::string(buffer.data());
}

TEST_F(Loaded, CallingOrder) {
  // All eleven exports must resolve by name, including those never called here; only presence
  // matters, so each is read as a plain function pointer.
  for (const char* name : {"ExcGetExclusive", "ExcFreeExclusive", "ExcSetCommandBase", "ExcGetCommandBase",
                           "ExcUpdateCommand", "ExcGetCommandChange", "ExcGetCommandValue", "ExcGetPrinterOption",
                           "ExcGetPrinterValue", "ExcGetWaterMarkList", "ExcGetIniFileName"})
    EXPECT_NE(Proc<void (*)()>(module_, name), nullptr) << name;
  auto open = Proc<ExcGetExclusiveProc>(module_, "ExcGetExclusive");
  auto close = Proc<ExcFreeExclusiveProc>(module_, "ExcFreeExclusive");
  auto setBase = Proc<ExcSetCommandBaseProc>(module_, "ExcSetCommandBase");
  auto getBase = Proc<ExcGetCommandBaseProc>(module_, "ExcGetCommandBase");
  auto update = Proc<ExcUpdateCommandProc>(module_, "ExcUpdateCommand");
  auto change = Proc<ExcGetCommandChangeProc>(module_, "ExcGetCommandChange");
  auto values = Proc<ExcGetCommandValueProc>(module_, "ExcGetCommandValue");
  auto ini = Proc<ExcGetIniFileNameProc>(module_, "ExcGetIniFileName");
  // Stopping here keeps any later call from going through a null pointer.
  ASSERT_TRUE(open && close && setBase && getBase && update && change && values && ini);

  ExclusionHandle* handle = open(exc_interface_test::kPrinter);
  ASSERT_NE(handle, nullptr);
  int size = 0;
  // A consistent base answers 0 and leaves size at 0: nothing is pending.
  ASSERT_EQ(setBase(handle, exc_interface_test::kSmallBase, &size), 0);
  EXPECT_EQ(size, 0);
  const std::string base = Fetch([&](int n, char* b, int* o) { return getBase(handle, n, b, o); });
  EXPECT_NE(base.find("@PJL SET TRAY = "), std::string::npos) << base;
  // Size is set to -1 so the check after the call shows that ExcGetCommandValue wrote it.
  size = -1;
  EXPECT_GE(values(handle, "PUNCH", 1, 0, nullptr, &size), 0);
  EXPECT_GE(size, 0);
  ASSERT_EQ(update(handle, exc_interface_test::kPunchOn, &size), 1);
  const std::string changed = Fetch([&](int n, char* b, int* o) { return change(handle, n, b, o); });
  EXPECT_EQ(changed, "@PJL SET PUNCH = OFF \r\n");
  // Size after the update counts the NUL: the 23 characters of the changed line give 24.
  EXPECT_EQ(static_cast<size_t>(size), changed.size() + 1);
  // 0 here means DUPLEX was applied with no other line changed; the base fetched next carries it.
  ASSERT_EQ(update(handle, "@PJL SET DUPLEX = ON \r\n", &size), 0);
  EXPECT_NE(Fetch([&](int n, char* b, int* o) { return getBase(handle, n, b, o); }).find("DUPLEX = ON"),
            std::string::npos);
  EXPECT_FALSE(Fetch([&](int n, char* b, int* o) { return ini(exc_interface_test::kPrinter, n, b, o); }).empty());
  close(handle);
  close(handle);  // a freed handle is ignored
  EXPECT_EQ(update(handle, "@PJL SET DUPLEX = OFF \r\n", &size), -1);
}

}  // namespace
