// Argument records of the module events of the device query and the device
// flags (the setting modules answer them; an unanswered record keeps 0).
#pragma once

#include <cstddef>

#include "zwin/types.h"

constexpr UINT kModuleEventChapterTray = 8;      // DeviceTrayEventArgs
constexpr UINT kModuleEventChapterDefault = 9;   // DeviceTrayDefaultEventArgs
constexpr UINT kModuleEventChapterReset = 10;    // no argument
constexpr UINT kModuleEventDeviceQuery = 17;     // DeviceQueryEventArgs
constexpr UINT kModuleEventTrayDetails = 21;     // DeviceAnswerEventArgs
constexpr UINT kModuleEventDeviceApplied = 22;   // no argument
constexpr UINT kModuleEventDeviceRecheck = 65;   // DeviceAnswerEventArgs

struct DeviceAnswerEventArgs {
  ULONGLONG answer;
};
static_assert(sizeof(DeviceAnswerEventArgs) == 8);

// Event 17: the module runs the query over the window and puts its result.
struct DeviceQueryEventArgs {
  HWND window;
  ULONGLONG answer;
};
static_assert(sizeof(DeviceQueryEventArgs) == 16);
static_assert(offsetof(DeviceQueryEventArgs, answer) == 8);

// Event 8: is the tray with these attribute bits chapter separator tray
// `variant` (1-3)? Variant 0: does it name a default chapter tray at all?
struct DeviceTrayEventArgs {
  DWORD attributes;
  DWORD variant;
  ULONGLONG answer;
};
static_assert(sizeof(DeviceTrayEventArgs) == 16);
static_assert(offsetof(DeviceTrayEventArgs, answer) == 8);

// Event 9: the module sets its default chapter trays to the source value and
// adds 0x04, 0x08 or 0x10 to the function bits.
struct DeviceTrayDefaultEventArgs {
  DWORD attributes;
  DWORD source;
  DWORD* functionBits;
};
static_assert(sizeof(DeviceTrayDefaultEventArgs) == 16);
static_assert(offsetof(DeviceTrayDefaultEventArgs, functionBits) == 8);
