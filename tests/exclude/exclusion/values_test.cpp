// Command values: conversions both ways, the values and ranges a command
// answers, printer options, printer values and offered value names.
#include <algorithm>
#include <climits>
#include <cstring>

#include "settings/allowed_values_test_hooks.h"
#include "exclusion/exc_trial.h"
#include "exclusion/exc_values.h"
#include "exclusion_fixture.h"
#include "settings/devmode_layout.h"
#include "zwin/kernel.h"

namespace exc_test {
namespace {

using ValuesTest = ExclusionTest;

// A descriptor of its own for the item with unit factors a and b.
struct NumericDescriptor {
  NumericRange range = {};
  ItemDescriptor descriptor = {};
  NumericDescriptor(WORD item, SHORT a, SHORT b) {
    range.fields[4] = a;
    range.fields[5] = b;
    range.maximum = 999;
    descriptor.values = &range;
    descriptor.item = item;
    descriptor.type = MDL_TYPE_NUMERIC;
  }
};

TEST_F(ValuesTest, NumericConversionsBothWays) {
  ASSERT_EQ(ItemFind(context_, 98)->specialCode, 2u);  // dots at the output resolution
  SetItem(38, 600);
  ASSERT_EQ(Item(38), 600);
  NumericDescriptor margin(98, 1, 1);
  const ItemDescriptor* d = &margin.descriptor;
  struct {
    const char* text;
    LONG item;
  } toItem[] = {
      {"5", 10},
      {"0", 0},
      {"-5", -10},
      {"  7xyz", 14},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
      {"2147483647", INT_MAX},
      {"abc", 0},
  };
  for (const auto& c : toItem) {
    EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, d, PJLKIND_NUMBER, c.text)), c.item) << c.text;
  }
  char text[32];
  EXPECT_EQ(ExcValueToText(context_, d, 10, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "5");
  EXPECT_EQ(ExcValueToText(context_, d, 0, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "0");
  // A non-zero value that converts to 0 becomes 1, both ways.
  EXPECT_EQ(ExcValueToText(context_, d, 1, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "1");
  SetItem(38, 4800);
  EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, d, PJLKIND_NUMBER, "1")), 1);
  // Resolution 0 and zero factors: no conversion, no division by zero (as a
  // multiplier the resolution gives 0, which a non-zero value turns into 1).
  SetItem(38, 0);
  EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, d, PJLKIND_NUMBER, "5")), 5);
  EXPECT_EQ(ExcValueToText(context_, d, 10, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "1");
  SetItem(38, 600);
  NumericDescriptor zero(98, 0, 0);
  EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, &zero.descriptor, PJLKIND_NUMBER, "5")), 5);
  EXPECT_EQ(ExcValueToText(context_, &zero.descriptor, 7, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "7");
  // Products past 32 bits saturate instead of wrapping to small values.
  NumericDescriptor wide(12, 1, 30000);
  EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, &wide.descriptor, PJLKIND_NUMBER, "1000000")), INT_MAX);
  // No numeric entry: "0" whatever the value; the number itself from text.
  ItemDescriptor bare = {};
  bare.item = 12;
  EXPECT_EQ(ExcValueToText(context_, &bare, 5, PJLKIND_NUMBER, sizeof text, text), 2);
  EXPECT_STREQ(text, "0");
  EXPECT_EQ(static_cast<LONG>(ExcValueFromText(context_, &bare, PJLKIND_NUMBER, "42")), 42);
  // The sample's margin: a = 600, b = 127, at 600 dpi.
  const ItemDescriptor* sample = ExcFindDescriptor(context_, 98, 0);
  ASSERT_NE(sample, nullptr);
  LONG item = static_cast<LONG>(ExcValueFromText(context_, sample, PJLKIND_NUMBER, "100"));
  EXPECT_EQ(item, 100LL * 127 * 1200 / (600 * 600));
}

TEST_F(ValuesTest, OptionBooleanAndTextValues) {
  const ItemDescriptor* tray = ExcFindDescriptor(context_, 13, 0);
  ASSERT_NE(tray, nullptr);
  ULONGLONG id = ExcValueFromText(context_, tray, PJLKIND_NAMED, "TRAY2");
  EXPECT_NE(id, 0u);
  char text[300];
  EXPECT_EQ(ExcValueToText(context_, tray, id | 0x10000, PJLKIND_NAMED, sizeof text, text), 6);  // 16-bit compare
  EXPECT_STREQ(text, "TRAY2");
  EXPECT_EQ(ExcValueFromText(context_, tray, PJLKIND_NAMED, "NOSUCH"), 0u);
  EXPECT_EQ(ExcValueToText(context_, tray, 0xFFFF, PJLKIND_NAMED, sizeof text, text), 0);
  const ItemDescriptor* duplex = ExcFindDescriptor(context_, 58, 0);
  EXPECT_EQ(ExcValueFromText(context_, duplex, PJLKIND_BOOLEAN, "ON"), 1u);
  EXPECT_EQ(ExcValueFromText(context_, duplex, PJLKIND_BOOLEAN, "OFF"), 0u);
  EXPECT_EQ(ExcValueToText(context_, duplex, 7, PJLKIND_BOOLEAN, sizeof text, text), 3);
  EXPECT_STREQ(text, "ON");
  // Space short: the size only.
  std::memset(text, 'x', 4);
  EXPECT_EQ(ExcValueToText(context_, duplex, 0, PJLKIND_BOOLEAN, 3, text), 4);
  EXPECT_EQ(text[0], 'x');
  // Text of a UTF-16 item, converted; empty: no text; a line break: no text.
  ItemDescriptor form = {};
  form.item = 20;
  ItemRecord* record = ItemFind(context_, 20);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(ItemSetString(context_, record, u"Letter Form"), nullptr);
  EXPECT_EQ(ExcValueToText(context_, &form, 0, PJLKIND_TEXT, sizeof text, text), 14);
  EXPECT_STREQ(text, "\"Letter Form\"");
  ItemSetString(context_, record, u"");
  EXPECT_EQ(ExcValueToText(context_, &form, 0, PJLKIND_TEXT, sizeof text, text), 0);
  ItemSetString(context_, record, u"A\r\n@PJL SET X = 1");
  EXPECT_EQ(ExcValueToText(context_, &form, 0, PJLKIND_TEXT, sizeof text, text), 0);
}

std::vector<std::string> CommandValue(ExclusionHandle* handle, const char* name, int on, int* result = nullptr) {
  int size = -1;
  int r = ExcGetCommandValue(handle, name, on, 0, nullptr, &size);
  if (result) *result = r;
  if (size <= 0) return {};
  EXPECT_EQ(r, 1);
  std::string buffer(static_cast<size_t>(size), '\x7f');
  int again = -1;
  EXPECT_EQ(0, ExcGetCommandValue(handle, name, on, size, buffer.data(), &again));
  EXPECT_EQ(again, size);
  EXPECT_EQ(buffer.back(), '\0');
  EXPECT_EQ(buffer[buffer.size() - 2], '\0');
  return Texts(buffer.data(), size);
}

using Strings = std::vector<std::string>;

TEST_F(ValuesTest, CommandValuesWithTheEnabledOnlySwitchOff) {
  Strings nup = CommandValue(handle_, "NUP", 0);
  EXPECT_EQ(std::count(nup.begin(), nup.end(), "2IN1P1"), 1);
  EXPECT_EQ(nup.size(), 15u);
  Strings paper = CommandValue(handle_, "PAPER", 0);
  EXPECT_EQ(std::count(paper.begin(), paper.end(), "CUSTOM"), 1);
  EXPECT_EQ(paper.size(), 14u);
  EXPECT_EQ(CommandValue(handle_, "BINDING", 0), (Strings{"LEFT", "RIGHT", "TOP"}));
  EXPECT_EQ(CommandValue(handle_, "FORCEFEED", 0), (Strings{"SEF", "LEF", "ALL"}));
  // Model-described numbers: minimum, maximum and the third value.
  EXPECT_EQ(CommandValue(handle_, "COPIES", 0), (Strings{"1", "999", "10"}));
  for (int scaleType : {0, 1, 2}) {
    SetItem(87, scaleType);
    EXPECT_EQ(CommandValue(handle_, "PAPERSCALEH", 0), (Strings{"25", "400", "10"})) << scaleType;
  }
  // Unknown commands and commands of another usage answer nothing.
  int result = -1;
  EXPECT_TRUE(CommandValue(handle_, "NOSUCH", 0, &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(CommandValue(handle_, "TRAYPAPER1", 0, &result).empty());
  EXPECT_EQ(ExcGetCommandValue(nullptr, "NUP", 0, 0, nullptr, nullptr), -1);
  // A buffer one byte short: nothing copied, 1.
  int size = 0;
  ExcGetCommandValue(handle_, "BINDING", 0, 0, nullptr, &size);
  std::string buffer(static_cast<size_t>(size), 'x');
  EXPECT_EQ(1, ExcGetCommandValue(handle_, "BINDING", 0, size - 1, buffer.data(), &size));
  EXPECT_EQ(buffer[0], 'x');
  // A null buffer with a large size is never written through.
  EXPECT_EQ(1, ExcGetCommandValue(handle_, "BINDING", 0, 1 << 20, nullptr, nullptr));
}

TEST_F(ValuesTest, CommandValuesWithTheEnabledOnlySwitchOn) {
  // Not part of the base: nothing.
  int result = -1;
  EXPECT_TRUE(CommandValue(handle_, "COPIES", 1, &result).empty());
  EXPECT_EQ(result, 0);
  Slot(12, 1);
  EXPECT_EQ(CommandValue(handle_, "COPIES", 1), (Strings{"1", "999", "10"}));
  // PAPERSCALEH answers only while item 87 is 1.
  Slot(90, 100);
  SetItem(87, 0);
  EXPECT_TRUE(CommandValue(handle_, "PAPERSCALEH", 1).empty());
  SetItem(87, 1);
  EXPECT_EQ(CommandValue(handle_, "PAPERSCALEH", 1).size(), 3u);
  // Listed values go through the trial: without a base it offers none.
  Slot(92, 0);
  EXPECT_TRUE(CommandValue(handle_, "NUP", 1).empty());
}

TEST_F(ValuesTest, EnabledLimitWritesNothingItKeeps) {
  const PjlCommandDef* copies = ExcFindCommand(handle_, "COPIES", 1);
  ASSERT_NE(copies, nullptr);
  std::vector<BYTE> before(context_->itemAreas->bytes, context_->itemAreas->bytes + GetItemAreasSize());
  LONGLONG limit = ExcEnabledLimit(context_, copies, 5000);
  EXPECT_LE(limit, 5000);
  std::vector<BYTE> after(context_->itemAreas->bytes, context_->itemAreas->bytes + GetItemAreasSize());
  EXPECT_EQ(before, after);
  // Without the copy the value stands and nothing is written.
  zwin::test::FailAllocations(0);
  EXPECT_EQ(ExcEnabledLimit(context_, copies, 5000), 5000);
  zwin::test::StopFailingAllocations();
  std::vector<BYTE> still(context_->itemAreas->bytes, context_->itemAreas->bytes + GetItemAreasSize());
  EXPECT_EQ(before, still);
}

std::string Answer(int result, const std::string& buffer, int size) {
  if (result != 0 || size <= 0) return "";
  return buffer.substr(0, static_cast<size_t>(size));
}

TEST_F(ValuesTest, PrinterOptionsAndPrinterValues) {
  int size = -1;
  std::string buffer(256, '\x7f');
  SetItem(10018, 0);
  int result = ExcGetPrinterOption(handle_, "TRAY", 256, buffer.data(), &size);
  EXPECT_EQ(Texts(buffer.data(), size), (Strings{"ALL", "TRAY1", "TRAY2", "TRAY3", "TRAY4", "MANUAL"}));
  EXPECT_EQ(result, 0);
  SetItem(10018, 1);
  ExcGetPrinterOption(handle_, "TRAY", 256, buffer.data(), &size);
  EXPECT_EQ(Texts(buffer.data(), size).size(), 7u);
  // A command without the printer-option usage: nothing.
  EXPECT_EQ(0, ExcGetPrinterOption(handle_, "NUP", 256, buffer.data(), &size));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(-1, ExcGetPrinterOption(nullptr, "TRAY", 256, buffer.data(), &size));

  // USERCODE only while item 10002 is 1, in double quotes.
  ItemRecord* code = ItemFind(context_, 10003);
  ASSERT_NE(code, nullptr);
  ItemSetString(context_, code, u"4711");
  SetItem(10002, 0);
  size = -1;
  EXPECT_EQ(0, ExcGetPrinterValue(handle_, "USERCODE", 256, buffer.data(), &size));
  EXPECT_EQ(size, 0);
  SetItem(10002, 1);
  result = ExcGetPrinterValue(handle_, "USERCODE", 256, buffer.data(), &size);
  EXPECT_EQ(Answer(result, buffer, size), std::string("\"4711\"") + '\0');
  EXPECT_EQ(1, ExcGetPrinterValue(handle_, "USERCODE", 3, buffer.data(), &size));
  EXPECT_EQ(size, 7);
  // A listed printer value.
  const PjlCommandDef* trayPaper = ExcFindCommand(handle_, "TRAYPAPER1", 4);
  ASSERT_NE(trayPaper, nullptr);
  SetItem(10175, 9);
  result = ExcGetPrinterValue(handle_, "TRAYPAPER1", 256, buffer.data(), &size);
  EXPECT_EQ(Answer(result, buffer, size), std::string("A4") + '\0');
}

TEST_F(ValuesTest, OfferedValueNamesForTheDriverInformation) {
  int size = -1;
  EXPECT_EQ(1, PjlOfferedValueNames(context_, 13, 0, nullptr, &size));
  EXPECT_GT(size, 0);
  std::string buffer(static_cast<size_t>(size), '\x7f');
  EXPECT_EQ(0, PjlOfferedValueNames(context_, 13, size, buffer.data(), &size));
  Strings names = Texts(buffer.data(), size);
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "ALL");
  // An item without a listed command.
  EXPECT_EQ(0, PjlOfferedValueNames(context_, 12, 0, nullptr, &size));
  EXPECT_EQ(size, 0);
}

// Rows the shipped table lacks: a Boolean row, a row without NAME, a row
// tried on the live settings, a never-offered value and a numeric spec.
constexpr PjlCondition kNeeds58[1] = {{nullptr, 0, 58, 1}};
constexpr PjlCondition kSets94[1] = {{nullptr, 0, 94, 3}};
constexpr PjlCommandValue kBoolValues[2] = {
    {0, 1, "YES", nullptr, nullptr, nullptr, nullptr},
    {PJLVAL_NEVER, 0, "NO", nullptr, nullptr, nullptr, nullptr},
};
constexpr PjlValueList kBool = {2, kBoolValues};
constexpr PjlCommandValue kNamelessValues[3] = {
    {0, 1, "ON", "ALPHA", nullptr, kNeeds58, nullptr},
    {PJLVAL_SECOND, 3, "ON", "ALPHA", nullptr, nullptr, nullptr},
    {0, 2, "ON", "BETA", nullptr, nullptr, nullptr},
};
constexpr PjlValueList kNameless = {3, kNamelessValues};
constexpr PjlCommandValue kTriedValues[2] = {
    {0, 1, "ON", nullptr, kSets94, nullptr, nullptr},
    {PJLVAL_OFF, 0, "OFF", nullptr, nullptr, nullptr, nullptr},
};
constexpr PjlValueList kTried = {2, kTriedValues};
constexpr PjlNumericSpec kSpec = {500, 10, 0, 10, 1200, 0, kNeeds58};
constexpr PjlCommandDef kTable[] = {
    {58, 0, PJLROW_LISTED, 3, PJLKIND_BOOLEAN, "SWITCH", nullptr, &kBool, nullptr},
    {95, 0, PJLROW_LISTED, 3, PJLKIND_NAMED, nullptr, nullptr, &kNameless, nullptr},
    {58, 0, PJLROW_LISTED | PJLROW_TRIAL, 2, PJLKIND_NAMED, "TRIED", nullptr, &kTried, nullptr},
    {96, 0, 0, 1, PJLKIND_NUMBER, "LENGTH", nullptr, &kSpec, nullptr},
};

TEST_F(ValuesTest, SmallTableRows) {
  zelm::test::SetPjlCommandTable(kTable, 4);
  EXPECT_EQ(CommandValue(handle_, "SWITCH", 0), (Strings{"YES", "NO"}));
  // Never offered, and a second entry without offer conditions.
  int size = 0;
  std::string buffer(256, '\0');
  SetItem(58, 0);
  ExcGetPrinterOption(handle_, "SWITCH", 256, buffer.data(), &size);
  EXPECT_EQ(Texts(buffer.data(), size), (Strings{"YES"}));
  ExcGetPrinterOption(handle_, "ALPHA", 256, buffer.data(), &size);
  EXPECT_TRUE(Texts(buffer.data(), size).empty());
  SetItem(58, 1);
  ExcGetPrinterOption(handle_, "ALPHA", 256, buffer.data(), &size);
  EXPECT_EQ(Texts(buffer.data(), size), (Strings{"ON"}));
  ExcGetPrinterOption(handle_, "BETA", 256, buffer.data(), &size);
  EXPECT_EQ(Texts(buffer.data(), size), (Strings{"ON"}));
  EXPECT_EQ(CommandValue(handle_, "ALPHA", 0), (Strings{"ON"}));
  // The trial set writes, lets the constraints run and puts everything back.
  std::vector<BYTE> before(context_->itemAreas->bytes, context_->itemAreas->bytes + GetItemAreasSize());
  const PjlCommandDef* tried = &kTable[2];
  EXPECT_EQ(1, ExcIsValueOffered(context_, tried, &kTriedValues[1]));
  ExcIsValueOffered(context_, tried, &kTriedValues[0]);
  std::vector<BYTE> after(context_->itemAreas->bytes, context_->itemAreas->bytes + GetItemAreasSize());
  EXPECT_EQ(before, after);
  zwin::test::FailAllocations(0);
  EXPECT_EQ(0, ExcIsValueOffered(context_, tried, &kTriedValues[1]));
  zwin::test::StopFailingAllocations();
  // Numeric spec: clamped limits, plain values through the factors.
  EXPECT_EQ(ExcEnabledLimit(context_, &kTable[3], 9999), 500);
  EXPECT_EQ(ExcEnabledLimit(context_, &kTable[3], -3), 10);
  EXPECT_EQ(CommandValue(handle_, "LENGTH", 0), (Strings{"0", "4", "4"}));
  Slot(96, 0);
  SetItem(58, 0);
  EXPECT_TRUE(CommandValue(handle_, "LENGTH", 1).empty());
  SetItem(58, 1);
  EXPECT_EQ(CommandValue(handle_, "LENGTH", 1), (Strings{"0", "4", "4"}));
  char text[16];
  EXPECT_EQ(ExcPlainValueToText(&kTable[3], 1200, sizeof text, text, nullptr), 3);
  EXPECT_STREQ(text, "10");
  static constexpr PjlNumericSpec kZero = {0, 0, 0, 0, 0, 0, nullptr};
  static constexpr PjlCommandDef kZeroRow = {96, 0, 0, 1, PJLKIND_NUMBER, "Z", nullptr, &kZero, nullptr};
  EXPECT_EQ(ExcPlainValueFromText(&kZeroRow, "77"), 77);
  EXPECT_EQ(ExcPlainValueToText(&kZeroRow, 77, sizeof text, text, nullptr), 3);
  EXPECT_EQ(ExcPlainValueFromText(&kTable[3], "99999999999"), INT_MAX);
}

}  // namespace
}  // namespace exc_test
