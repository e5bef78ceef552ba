// A printer with the bidi attribute whose driver directory carries the bidi
// stand-in, a driver ini naming its model, and helpers for the stand-in's
// scenario and call log; module rows that record the device events.
#pragma once

#include <string>
#include <vector>

#include "../paths/paths_fixture.h"
#include "modules/ucf_modules.h"
#include "settings/build_switches_test_hooks.h"
#include "settings/context.h"
#include "settings/device_events.h"
#include "settings/names.h"
#include "zwin/profile.h"

namespace device_test {

constexpr char16_t kBidiPrinter[] = u"ZELM Bidi";
constexpr char16_t kModel[] = u"ZELM C1";

// What the recording module rows saw and answer.
struct EventRecord {
  std::vector<UINT> events;
  ULONGLONG answerDetails = 1;   // event 21
  ULONGLONG answerQuery = 0;     // event 17 (and it counts as asked)
  ULONGLONG answerRecheck = 0;   // event 65
};

inline EventRecord* g_record = nullptr;

inline int RecordingHook(SettingsContext*, UINT event, void* argument, void*) {
  if (!g_record) return 0;
  g_record->events.push_back(event);
  if (event == kModuleEventTrayDetails) static_cast<DeviceAnswerEventArgs*>(argument)->answer = g_record->answerDetails;
  if (event == kModuleEventDeviceQuery) static_cast<DeviceQueryEventArgs*>(argument)->answer = g_record->answerQuery;
  if (event == kModuleEventDeviceRecheck)
    static_cast<DeviceAnswerEventArgs*>(argument)->answer = g_record->answerRecheck;
  return 0;
}

class DeviceTest : public paths_test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    zelm::test::ResetFeatureBits();
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zelm", nullptr));
    zwin::setup::PrinterSpec spec;
    spec.name = kBidiPrinter;
    spec.driverName = paths_test::kDriverName;
    spec.attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
    std::string message;
    ASSERT_EQ(ERROR_SUCCESS, zwin::setup::AddPrinter(spec, &message)) << message;
    bidi_ = Open(kBidiPrinter);
    ASSERT_NE(bidi_, nullptr);
    ASSERT_TRUE(zwin::test::InstallBuiltModule("zelmbidi64.dll", DriverFile(u"zelmbidi64.dll").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Models", paths_test::kDriverName, kModel, DriverFile(u"zelmdrv.ini").c_str()));
    Scenario(u"Model", kModel);
    g_record = &record_;
  }

  void TearDown() override {
    g_record = nullptr;
    zelm::test::ResetFeatureBits();
    PrinterTest::TearDown();
  }

  // A context of the bidi printer with the recording rows.
  paths_test::ContextPtr Bidi() {
    paths_test::ContextPtr context = Create(bidi_);
    if (context) {
      static const UcfModule rows[] = {{0, nullptr, nullptr, nullptr, RecordingHook}};
      zelm::test::SetContextModuleRows(context.get(), rows, 1);
    }
    return context;
  }

  void Scenario(const char16_t* key, const char16_t* value, const char16_t* printer = kBidiPrinter) {
    ASSERT_TRUE(WritePrivateProfileStringW(printer, key, value, DriverFile(u"zelmbidi64.ini").c_str()));
  }

  std::string Log() { return zwin_test::ReadMachineFile(DriverFile(u"zelmbidi64.log")); }
  void ClearLog() { DeleteFileW(DriverFile(u"zelmbidi64.log").c_str()); }

  EventRecord record_;
  HANDLE bidi_ = nullptr;
};

}  // namespace device_test
