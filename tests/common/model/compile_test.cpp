// Small model descriptions compiled into descriptors, value records, rule
// groups and command programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mdl_test_support.h"
#include "model/model_lookup.h"
#include "zwin/kernel.h"

namespace {

using mdl_test::Compiled;
using mdl_test::Identifier;
using mdl_test::OptionIds;
using mdl_test::Symbol;

const WORD kOff = 0;         // ZDMJOBBINDER_OFF
const WORD kPass = 1;        // ZDMJOBBINDER_PASSTHROUGH
const WORD kBinder = 2;      // ZDMJOBBINDER_JOBBINDER

// Maps an item number through MdlSlotIndex into the header's slot table. Variants take no slot, so
// this yields the block that last claimed the item, as the variant-0 case further down shows.
ItemDescriptor* Slot(const Compiled& c, WORD item) { return c.header()->slots[MdlSlotIndex(item)]; }

// Counts the diagnostics with one code. The comparison adds 0 or 1 for each entry, so the order of
// diagnostics does not matter.
size_t Count(const Compiled& c, UINT code) {
  size_t n = 0;
  for (const auto& d : c.diagnostics()) n += d.code == code;
  return n;
}

TEST(MdlCompile, PickOneBlock) {
  Compiled c(
      "*FileVersion: 9.00\n"
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_JOBBINDER\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"PASS\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_JOBBINDER: \"JB\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_JOBBINDER: \"again\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"again\"\n"
      "*OptionCommand: { \"@PJL SET JB = \" \"<0D0A>\" }\n"
      "*CloseUI: *ZVX_zdmJobBinder\n");
  ASSERT_NE(c.state(), nullptr);
  // The version text is stored as UTF-16, so it is compared through std::u16string.
  EXPECT_EQ(std::u16string(c.header()->fileVersion), u"9.00");
  ASSERT_EQ(c.DescriptorCount(), 1u);
  ItemDescriptor* d = c.Descriptor(0);
  // A variant of 0 marks the base block for the item. The slot table points at this same
  // descriptor.
  EXPECT_EQ(d->identifier, 10);
  EXPECT_EQ(d->item, 704);
  EXPECT_EQ(d->type, MDL_TYPE_PICK_ONE);
  EXPECT_EQ(d->variant, 0);
  EXPECT_EQ(Slot(c, 704), d);
  // Both duplicates are dropped, the one matching the last entry too.
  EXPECT_EQ(OptionIds(d->values), (std::vector<WORD>{kOff, kPass, kBinder}));
  // The first JOBBINDER and OFF records keep their commands. The later "again" lines neither
  // replace them nor add entries.
  EXPECT_STREQ(static_cast<OptionEntry*>(d->values)->command, "OFF");
  EXPECT_EQ(Count(c, MDL_DIAG_RECORD_DROPPED), 2u);
  // JOBBINDER stands third, so its index 2 happens to equal its option id kBinder. The next test
  // separates the two readings.
  EXPECT_EQ(d->defaultValue, 2);  // an index now
  ASSERT_NE(d->commands, nullptr);
  // The two quoted strings of OptionCommand become first and second. The <0D0A> hex form in the
  // second becomes CR LF.
  EXPECT_STREQ(d->commands->first, "@PJL SET JB = ");
  EXPECT_STREQ(d->commands->second, "\r\n");
  // CloseUI leaves no open item name, so a following statement would be outside any block.
  EXPECT_EQ(c.state()->openItemName, nullptr);
  EXPECT_EQ(c.state()->keywordHint, 0);
}

TEST(MdlCompile, DefaultBecomesAnIndexOnlyWhenThisBlockSetIt) {
  Compiled c(
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"A\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_JOBBINDER: \"C\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"B\"\n"
      "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_JOBBINDER\n"
      "*CloseUI:\n"
      // A variant inherits index 1; read as an option id it would become 2.
      "*OpenUI *ZVX_zdmJobBinder 1: PickOne\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmJobBinder 2: PickOne\n"
      "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_PASSTHROUGH\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmJobBinder 3: PickOne\n"
      "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_MORVANE\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmMVInstalled: Identity *ZVX_zdmJobBinder\n"
      "*CloseUI:\n"
      // No Default: index 0, even though OFF (option id 0) stands second.
      "*OpenUI *ZVX_zdmCallSrc: PickOne\n"
      "*ZVX_zdmCallSrc ZDMJOBBINDER_PASSTHROUGH: \"P\"\n"
      "*ZVX_zdmCallSrc ZDMJOBBINDER_OFF: \"O\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmOSKind: PickOne\n"
      "*ZVX_zdmOSKind ZDMJOBBINDER_PASSTHROUGH: \"P\"\n"
      "*DefaultZVX_zdmOSKind: NoSuchName\n"
      "*CloseUI:\n");
  // Seven blocks compile to seven descriptors: the base, three numbered variants, the Identity
  // item, CallSrc and OSKind.
  ASSERT_EQ(c.DescriptorCount(), 7u);
  ItemDescriptor* base = c.Descriptor(0);
  // The Default comes after the options and names JOBBINDER. JOBBINDER stands second in OFF,
  // JOBBINDER, PASSTHROUGH, so the stored value is index 1 although its option id is 2.
  EXPECT_EQ(base->defaultValue, 1);
  EXPECT_EQ(c.Descriptor(1)->defaultValue, 1);  // inherited index kept
  // Variant 2 resolves its own Default against the shared list: PASSTHROUGH stands third, giving
  // index 2.
  EXPECT_EQ(c.Descriptor(2)->defaultValue, 2);  // own Default
  // MORVANE matches no entry of the shared list, so the index falls back to 0 and one
  // NAME_NOT_FOUND is reported.
  EXPECT_EQ(c.Descriptor(3)->defaultValue, 0);  // own Default naming no entry
  ItemDescriptor* identity = c.Descriptor(4);
  // The Identity item copies the base's default index and its value list. It marks its type with
  // MDL_TYPE_IDENTITY on top of the base type, and it stores the base item's identifier in
  // variant.
  EXPECT_EQ(identity->defaultValue, 1);
  EXPECT_EQ(identity->type, MDL_TYPE_IDENTITY | MDL_TYPE_PICK_ONE);
  EXPECT_EQ(identity->variant, Identifier("ZVX_zdmJobBinder"));
  EXPECT_EQ(identity->values, base->values);
  EXPECT_EQ(c.Descriptor(5)->defaultValue, 0);
  // NoSuchName matches no entry, so OSKind keeps index 0 and the second NAME_NOT_FOUND is
  // reported.
  EXPECT_EQ(c.Descriptor(6)->defaultValue, 0);
  // Variants share the values and take no slot; the Identity item takes its own.
  for (size_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(c.Descriptor(i)->values, base->values);
    // The variant field holds the number written after the item name in OpenUI.
    EXPECT_EQ(c.Descriptor(i)->variant, i);
  }
  EXPECT_EQ(Slot(c, 704), base);
  EXPECT_EQ(Slot(c, 705), identity);
  // NoSuchName; the variant's Default naming no option of the list.
  EXPECT_EQ(Count(c, MDL_DIAG_NAME_NOT_FOUND), 2u) << c.DiagnosticText();
}

TEST(MdlCompile, BooleanNumericAndStringRecords) {
  Compiled c(
      "*OpenUI *ZVX_zdmMVInstalled: Boolean\n"
      "*ZVX_zdmMVInstalled True: \"ON\"\n"
      "*ZVX_zdmMVInstalled False: \"OFF\"\n"
      "*ZVX_zdmMVInstalled Maybe: \"X\"\n"
      "*DefaultZVX_zdmMVInstalled: True\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmCallSrc: Numeric\n"
      "*NumericValue: 3 \"1 10 1 999 5 6 7 8\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmNoPermission: Numeric\n"
      "*NumericValue: \"1 2 3\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmOSKind: String\n"
      "*StringValue: 32 ASCII | Password\n"
      "*DefaultZVX_zdmOSKind: ZDMJOBBINDER_JOBBINDER\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmBatchInst: String\n"
      "*StringValue: 16 Capital|ShowSmall\n"
      "*CloseUI:\n");
  auto* b = static_cast<BooleanValues*>(c.Descriptor(0)->values);
  ASSERT_NE(b, nullptr);
  // The Default word True gives defaultValue 1.
  EXPECT_EQ(b->defaultValue, 1);
  EXPECT_STREQ(b->trueCommand, "ON");
  EXPECT_STREQ(b->falseCommand, "X");  // any word but True sets the False command

  auto* r = static_cast<NumericRange*>(c.Descriptor(1)->values);
  ASSERT_NE(r, nullptr);
  // The leading 3 goes to fields[0]. Of the quoted "1 10 1 999 5 6 7 8", the 1 fills fields[1],
  // then 10, 1 and 999 become default, minimum and maximum, and 5 6 7 8 fill fields[2..5].
  EXPECT_EQ(std::vector<SHORT>(r->fields, r->fields + 6), (std::vector<SHORT>{3, 1, 5, 6, 7, 8}));
  EXPECT_EQ(r->defaultValue, 10);
  EXPECT_EQ(r->minimum, 1);
  EXPECT_EQ(r->maximum, 999);
  auto* shortRange = static_cast<NumericRange*>(c.Descriptor(2)->values);
  // Without a leading number, fields[0] stays 0. From "1 2 3", the 1 fills fields[1], 2 is the
  // default and 3 the minimum. The maximum and the remaining fields stay 0, and the minimum above
  // the maximum is kept as read.
  EXPECT_EQ(std::vector<SHORT>(shortRange->fields, shortRange->fields + 6), (std::vector<SHORT>{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(shortRange->defaultValue, 2);
  EXPECT_EQ(shortRange->minimum, 3);
  EXPECT_EQ(shortRange->maximum, 0);

  auto* s = static_cast<StringFormat*>(c.Descriptor(3)->values);
  // From "32 ASCII | Password", 32 is the length, the ASCII word gives charset 2 and Password
  // gives display 0x100. The Default name resolves to 2, the option id kBinder, since a String
  // block has no list to index.
  EXPECT_EQ(s->maxLength, 32);
  EXPECT_EQ(s->charset, 2);
  EXPECT_EQ(s->display, 0x100);
  EXPECT_EQ(s->defaultValue, 2);
  auto* s2 = static_cast<StringFormat*>(c.Descriptor(4)->values);
  EXPECT_EQ(s2->maxLength, 16);
  // "Capital|ShowSmall" has no spaces, so the '|' joins the character-set word. ShowSmall is then
  // never read as a display flag.
  EXPECT_EQ(s2->charset, 8);
  EXPECT_EQ(s2->display, 0);  // the '|' went with the character-set word

  auto* image = reinterpret_cast<const ModelImage*>(c.header());
  // Image defaults are read by item number: 705 gives the Boolean's 1, 706 the range default 10,
  // and 707 the short range's 2. Item 0 and item 704, which has no block in this model, both give
  // 0.
  EXPECT_EQ(MdlImageGetDefaultValue(705, image), 1);
  EXPECT_EQ(MdlImageGetDefaultValue(706, image), 10);
  EXPECT_EQ(MdlImageGetDefaultValue(707, image), 2);
  EXPECT_EQ(MdlImageGetDefaultValue(0, image), 0);
  EXPECT_EQ(MdlImageGetDefaultValue(704, image), 0);
  // Reported: the word Maybe, the '|' right after Capital.
  EXPECT_EQ(c.diagnostics().size(), 2u) << c.DiagnosticText();
}

TEST(MdlCompile, PaperBlock) {
  Compiled c(
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
      "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_LETTER: \"LETTER\"\n"
      "*PageMMValue Size IDS_PAPERSIZE_A4: \"2100 2970\"\n"
      "*PageValue Area IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"100 100 4760 6816\"\n"
      "*PageValue Area IDS_PAPERSIZE_A4: 300 IDC_PRESET_RADIO_PORTRAIT ZVX_zdmJobBinder ZDMJOBBINDER_JOBBINDER "
      "\"50 50 2380 3408 2480 3508\"\n"
      "*PageValue Area IDS_PAPERSIZE_A4: junk IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4\"\n"
      "*PageValue Area IDS_PAPERSIZE_A4: 300 IDC_PRESET_RADIO_PORTRAIT NoSuchItem True \"1 2 3 4\"\n"
      "*PageMMValue Size IDS_PAPERSIZE_A3: \"2970 4200\"\n"
      "*CloseUI:\n");
  ItemDescriptor* d = c.Descriptor(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, MDL_TYPE_PICK_PAGE);
  // The PickPage block is expected at item 8 with type MDL_TYPE_PICK_PAGE.
  EXPECT_EQ(d->item, 8);
  auto* a4 = reinterpret_cast<PageOptionEntry*>(d->values);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->head.optionId, Symbol("IDS_PAPERSIZE_A4"));
  // PageMMValue Size fills paperWidth and paperLength of the entry it names, here A4 with 2100 and
  // 2970.
  EXPECT_EQ(a4->paperWidth, 2100);
  EXPECT_EQ(a4->paperLength, 2970);
  PageAreaEntry* area = a4->areas;
  ASSERT_NE(area, nullptr);
  // Resolution and orientation names resolve through the symbol table. The four numbers fill left,
  // top and the printable size. The paper size stays 0 when only four numbers are given, and
  // without a condition the identifier is 0.
  EXPECT_EQ(area->resolution, Symbol("IDS_RESOLUTION_600"));
  EXPECT_EQ(area->orientation, Symbol("IDC_PRESET_RADIO_PORTRAIT"));
  EXPECT_EQ(area->conditionIdentifier, 0);
  EXPECT_EQ(std::vector<LONG>({area->left, area->top, area->printableWidth, area->printableLength, area->paperWidth,
                               area->paperLength}),
            (std::vector<LONG>{100, 100, 4760, 6816, 0, 0}));
  area = area->next;
  ASSERT_NE(area, nullptr);
  // The numeric resolution 300 is stored as written. The condition item and its option follow the
  // orientation, and six numbers also fill the paper size.
  EXPECT_EQ(area->resolution, 300);
  EXPECT_EQ(area->conditionIdentifier, Identifier("ZVX_zdmJobBinder"));
  EXPECT_EQ(area->conditionValue, kBinder);
  EXPECT_EQ(area->paperLength, 3508);
  EXPECT_EQ(area->next, nullptr);  // the two incomplete rows were dropped
  auto* letter = reinterpret_cast<PageOptionEntry*>(a4->head.next);
  // LETTER has no Size or Area statement, so its width stays 0 and it has no area rows.
  EXPECT_EQ(letter->paperWidth, 0);
  EXPECT_EQ(letter->areas, nullptr);
  EXPECT_EQ(Count(c, MDL_DIAG_RECORD_DROPPED), 2u);
  EXPECT_EQ(Count(c, MDL_DIAG_NAME_NOT_FOUND), 1u);  // A3 is no option of the block
}

TEST(MdlCompile, SlotPapersFontPairsAndFontLists) {
  Compiled c(
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
      "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY ZDMJOBBINDER_OFF: \"TRAY1\"\n"
      "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY ZDMJOBBINDER_PASSTHROUGH: \"TRAY2\"\n"
      "*SlotPaper Papers ZDMJOBBINDER_OFF: { IDS_PAPERSIZE_A4 IDS_PAPERSIZE_LETTER\n IDS_PAPERSIZE_A3 }\n"
      "*SlotPaper Papers ZDMJOBBINDER_OFF: { IDS_PAPERSIZE_A4 Bogus }\n"
      "*SlotPaper Papers ZDMJOBBINDER_PASSTHROUGH: {IDS_PAPERSIZE_A4}\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmPrintLog: FontTbl\n"
      "*ZVX_zdmPrintLog ZDMJOBBINDER_OFF: \"T1\"\n"
      "*ZVX_zdmPrintLog ZDMJOBBINDER_PASSTHROUGH: \"T2\"\n"
      "*TTFS Fonts ZDMJOBBINDER_OFF: IDList { { \"Arial\" \"Helvetica\" } { \"Times %{New%} Roman\" \"Times\" } "
      "{ \"Courier\" } { \"Never\" \"Read\" } }\n"
      "*TTFS Fonts ZDMJOBBINDER_PASSTHROUGH: IDList { { \"A\" \"B\" } }\n"
      "*TTFS Fonts ZDMJOBBINDER_PASSTHROUGH: IDList{{\"C\" \"D\"}}\n"
      "*CloseUI:\n"
      "*DeviceFonts: IDList { { \"Courier\" 1 } { \"Gothic\" 2 } { 7 } { \"Late\" 4 } }\n"
      "*FontCartridge: IDList { { \"Card\" 5 } }\n"
      "*FontCartridge: IDList{{\"Card2\" 6}{\"Card3\"}}\n");
  auto* tray1 = reinterpret_cast<SlotOptionEntry*>(c.Descriptor(0)->values);
  ASSERT_NE(tray1, nullptr);
  // The first SlotPaper list runs onto a second line inside its braces. The list with Bogus is
  // rejected as a whole and neither replaces nor extends the three papers.
  ASSERT_EQ(tray1->paperCount, 3);  // the second statement named an unknown paper
  EXPECT_EQ(tray1->papers[0], Symbol("IDS_PAPERSIZE_A4"));
  EXPECT_EQ(tray1->papers[2], Symbol("IDS_PAPERSIZE_A3"));
  auto* tray2 = reinterpret_cast<SlotOptionEntry*>(tray1->head.next);
  // A list written without spaces inside its braces, {IDS_PAPERSIZE_A4}, reads the same.
  ASSERT_EQ(tray2->paperCount, 1);

  auto* t1 = reinterpret_cast<FontTableEntry*>(c.Descriptor(1)->values);
  ASSERT_EQ(t1->pairCount, 2);  // reading stops at the pair without its second name
  // Inside a quoted name, %{ and %} become literal braces.
  EXPECT_STREQ(t1->trueTypeNames[1], "Times {New} Roman");
  EXPECT_STREQ(t1->deviceNames[0], "Helvetica");
  auto* t2 = reinterpret_cast<FontTableEntry*>(t1->head.next);
  // The second TTFS statement for PASSTHROUGH replaces the first, so the single pair is C and D
  // rather than A and B.
  ASSERT_EQ(t2->pairCount, 1);
  EXPECT_STREQ(t2->trueTypeNames[0], "C");

  ModelImageHeader* h = c.header();
  // The { 7 } entry has no name, so reading stops there and "Late" is lost.
  ASSERT_EQ(h->deviceFontCount, 2u);  // stops at the entry without a name
  EXPECT_STREQ(h->deviceFonts[1]->name, "Gothic");
  EXPECT_EQ(h->deviceFonts[1]->number, 2);
  // The second FontCartridge statement replaces the first. Its nameless-number entry "Card3" is
  // kept with number 0, unlike the DeviceFonts entry that has a number but no name.
  ASSERT_EQ(h->fontCartridgeCount, 2u);
  EXPECT_STREQ(h->fontCartridges[0]->name, "Card2");
  EXPECT_EQ(h->fontCartridges[1]->number, 0);
}

TEST(MdlCompile, IdListOptions) {
  Compiled c(
      "*OpenUI *ZVX_zdmBiDirect: PickMany\n"
      "*ZVX_zdmBiDirect: IDList { ZDMJOBBINDER_OFF { ZDMJOBBINDER_PASSTHROUGH \"P\" } ZDMJOBBINDER_JOBBINDER }\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmNoPermission: PickOne\n"
      "*ZVX_zdmNoPermission: IDList{{ZDMJOBBINDER_OFF}{ZDMJOBBINDER_JOBBINDER \"J\"} Bogus ZDMJOBBINDER_PASSTHROUGH}\n"
      "*CloseUI:\n");
  auto* list = static_cast<OptionEntry*>(c.Descriptor(0)->values);
  // Bare names and braced { name "command" } entries mix in one IDList. A bare name carries no
  // command.
  EXPECT_EQ(OptionIds(list), (std::vector<WORD>{kOff, kPass, kBinder}));
  EXPECT_EQ(list->command, nullptr);
  EXPECT_STREQ(list->next->command, "P");
  auto* second = static_cast<OptionEntry*>(c.Descriptor(1)->values);
  // The first name not found ends the list; an entry without a command
  // does not take the next entry's.
  EXPECT_EQ(OptionIds(second), (std::vector<WORD>{kOff, kBinder}));
  EXPECT_EQ(second->command, nullptr);
  EXPECT_STREQ(second->next->command, "J");
}

// A value statement acts only in a block whose type has that kind of record.
TEST(MdlCompile, ValueStatementsInABlockOfAnotherType) {
  Compiled c(
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"A\"\n"
      "*PageMMValue Size ZDMJOBBINDER_OFF: \"2100 2970\"\n"
      "*PageValue Area ZDMJOBBINDER_OFF: 300 IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4\"\n"
      "*NumericValue: \"1 2 3 4\"\n"
      "*StringValue: 3 ASCII\n"
      "*SlotPaper x ZDMJOBBINDER_OFF: { IDS_PAPERSIZE_A4 }\n"
      "*TTFS x ZDMJOBBINDER_OFF: IDList { { \"a\" \"b\" } }\n"
      "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_OFF\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmCallSrc: Numeric\n"
      "*ZVX_zdmCallSrc ZDMJOBBINDER_OFF: \"A\"\n"
      "*ZVX_zdmCallSrc: IDList { ZDMJOBBINDER_OFF }\n"
      "*DefaultZVX_zdmCallSrc: 5\n"
      "*NumericValue: \"1 2 3 4\"\n"
      "*CloseUI:\n"
      "*NumericValue: \"1 2 3\"\n"
      "*OptionCommand: { \"x\" }\n"
      "*CloseUI:\n");
  auto* list = static_cast<OptionEntry*>(c.Descriptor(0)->values);
  // Of all the statements in the PickOne block, only the option record and its command survive.
  EXPECT_EQ(OptionIds(list), (std::vector<WORD>{kOff}));
  EXPECT_STREQ(list->command, "A");
  auto* range = static_cast<NumericRange*>(c.Descriptor(1)->values);
  ASSERT_NE(range, nullptr);
  // The range default is 2, the second number of the NumericValue "1 2 3 4", not the 5 given by
  // Default.
  EXPECT_EQ(range->defaultValue, 2);
  EXPECT_EQ(Count(c, MDL_DIAG_WRONG_BLOCK), 9u) << c.DiagnosticText();
  // The three statements after the last CloseUI run outside any block: NumericValue, OptionCommand
  // and the stray CloseUI.
  EXPECT_EQ(Count(c, MDL_DIAG_OUTSIDE_BLOCK), 3u) << c.DiagnosticText();
}

TEST(MdlCompile, SharedValuesAndCommandPairsHaveOneOwner) {
  Compiled c(
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"A\"\n"
      "*OptionCommand: { \"base0\" }\n"
      "*OptionCommand: { \"base1\" }\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmJobBinder 1: PickOne\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmJobBinder 2: PickOne\n"
      "*OptionCommand: { \"v2\" }\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"B\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmMVInstalled: Identity *ZVX_zdmJobBinder\n"
      "*ZVX_zdmMVInstalled ZDMJOBBINDER_JOBBINDER: \"C\"\n"
      "*CloseUI:\n"
      "*OpenUI *ZVX_zdmJobBinder 0: PickOne\n"
      "*CloseUI:\n");
  ItemDescriptor* base = c.Descriptor(0);
  ASSERT_EQ(c.DescriptorCount(), 5u);
  // A second OptionCommand in the same block replaces the first pair.
  EXPECT_STREQ(base->commands->first, "base1");
  // Variant 1 has no OptionCommand of its own, so it points at the base's pair.
  EXPECT_EQ(c.Descriptor(1)->commands, base->commands);
  // Variant 2 gives its own OptionCommand and gets a pair separate from the base.
  EXPECT_STREQ(c.Descriptor(2)->commands->first, "v2");
  // Options in a variant block go to the base; an Identity block has none
  // of its own.
  EXPECT_EQ(OptionIds(base->values), (std::vector<WORD>{kOff, kPass}));
  // PASSTHROUGH from variant 2 was appended to the base. JOBBINDER in the Identity block is the
  // one WRONG_BLOCK.
  EXPECT_EQ(Count(c, MDL_DIAG_WRONG_BLOCK), 1u);
  // Variant number 0 is no variant: a new descriptor that owns its values.
  EXPECT_EQ(c.Descriptor(4)->variant, 0);
  EXPECT_EQ(c.Descriptor(4)->values, nullptr);
  // The new descriptor for variant number 0 takes slot 704 away from the first base block.
  EXPECT_EQ(Slot(c, 704), c.Descriptor(4));
}

TEST(MdlCompile, CommandGroups) {
  // The name IsBinder makes judge 1 reachable by name, so Command IsBinder resolves to condition
  // 1.
  Compiled c(
      "*Judge 1=IsBinder: ZVX_zdmJobBinder == ZDMJOBBINDER_JOBBINDER\n"
      "*CommandString 7: \"%%-12345X@PJL<0D0A>\"\n"
      "*CommandGroup: JobStart {\n"
      "  Type: StringType 7\n"
      "  Command: IsBinder {\n"
      "    Type: GroupType ZVX_zdmJobBinder\n"
      "  } ElseIf: Judge2 {\n"
      "    Type: FontType\n"
      "  } Else {\n"
      "    Type: GroupType ZVX_zdmMVInstalled -1\n"
      "  }\n"
      "  Command Judge1 { Type GroupType ZVX_zdmCallSrc 2 }\n"
      "  Command NULL { Type: FontType }\n"
      "}\n"
      "*CommandGroup: PageStart { Type: FontType }\n"
      "*CommandGroup: PageStart { Type: StringType 7 }\n"
      "*CommandGroup: PageEnd { Command: NULL {\n  Type: GroupType NoSuchItem 3 }\n  Type: FontType\n}\n");
  ASSERT_NE(c.state(), nullptr);
  CommandStringEntry* cs = c.state()->commandStrings;
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->number, 7);
  // After %% becomes % and <0D0A> becomes CR LF, 14 bytes remain. The stored length is one more
  // than that.
  EXPECT_EQ(cs->length, 15u);
  EXPECT_STREQ(cs->bytes, "%-12345X@PJL\r\n");

  CommandProgram* job = c.header()->jobStart;
  ASSERT_NE(job, nullptr);
  // The top level of a group has condition 0 and no else list. Its statements are chained through
  // thenList.
  EXPECT_EQ(job->condition.raw, 0u);
  EXPECT_EQ(job->elseList, nullptr);
  CommandStatement* s = job->thenList;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->kind, COMMAND_STRING_TYPE);
  // The StringType statement stores 7, the command-string number it names, in its length field.
  EXPECT_EQ(reinterpret_cast<CommandStringStatement*>(s)->length, 7u);

  s = s->next;
  // A Command block becomes a conditional statement holding its own program. ElseIf nests a
  // further conditional in elseList, and the Else body lands directly in the ElseIf program's
  // elseList.
  ASSERT_EQ(s->kind, COMMAND_CONDITIONAL);
  CommandProgram* cond = reinterpret_cast<CommandCondStatement*>(s)->program;
  EXPECT_EQ(cond->condition.raw, 1u);
  ASSERT_EQ(cond->thenList->kind, COMMAND_GROUP_TYPE);
  EXPECT_EQ(reinterpret_cast<CommandGroupStatement*>(cond->thenList)->identifier, Identifier("ZVX_zdmJobBinder"));
  ASSERT_NE(cond->elseList, nullptr);
  ASSERT_EQ(cond->elseList->kind, COMMAND_CONDITIONAL);
  CommandProgram* elseIf = reinterpret_cast<CommandCondStatement*>(cond->elseList)->program;
  EXPECT_EQ(elseIf->condition.raw, 2u);  // a forward reference by number
  EXPECT_EQ(elseIf->thenList->kind, COMMAND_FONT_TYPE);
  ASSERT_NE(elseIf->elseList, nullptr);
  auto* last = reinterpret_cast<CommandGroupStatement*>(elseIf->elseList);
  EXPECT_EQ(last->identifier, Identifier("ZVX_zdmMVInstalled"));
  // A negative variant number is kept as written.
  EXPECT_EQ(last->variant, -1);

  s = s->next;
  // The same Command form written without colons compiles alike and keeps variant 2.
  ASSERT_EQ(s->kind, COMMAND_CONDITIONAL);
  cond = reinterpret_cast<CommandCondStatement*>(s)->program;
  EXPECT_EQ(cond->condition.raw, 1u);
  EXPECT_EQ(reinterpret_cast<CommandGroupStatement*>(cond->thenList)->variant, 2);
  s = s->next;
  ASSERT_EQ(s->kind, COMMAND_CONDITIONAL);
  // Command NULL yields a conditional whose condition is 0.
  EXPECT_EQ(reinterpret_cast<CommandCondStatement*>(s)->program->condition.raw, 0u);
  EXPECT_EQ(s->next, nullptr);

  // The second PageStart replaced the first.
  ASSERT_NE(c.header()->pageStart, nullptr);
  EXPECT_EQ(c.header()->pageStart->thenList->kind, COMMAND_STRING_TYPE);
  // An unknown item drops its statement and the rest of its line, the '}'
  // on it included: the next line still belongs to the nested block.
  ASSERT_NE(c.header()->pageEnd, nullptr);
  s = c.header()->pageEnd->thenList;
  ASSERT_EQ(s->kind, COMMAND_CONDITIONAL);
  EXPECT_EQ(s->next, nullptr);
  CommandStatement* inner = reinterpret_cast<CommandCondStatement*>(s)->program->thenList;
  EXPECT_EQ(inner->kind, COMMAND_FONT_TYPE);
  EXPECT_EQ(inner->next, nullptr);
  // The only diagnostic is for NoSuchItem. The forward reference Judge2 is not reported.
  EXPECT_EQ(c.diagnostics().size(), 1u) << c.DiagnosticText();
}

TEST(MdlCompile, CommandNestingIsBounded) {
  // Builds a JobEnd group with the given number of nested Command NULL blocks around one FontType
  // statement.
  auto nested = [](UINT levels) {
    std::string text = "*CommandGroup: JobEnd { ";
    for (UINT i = 0; i < levels; ++i) text += "Command: NULL { ";
    text += "Type: FontType ";
    for (UINT i = 0; i < levels; ++i) text += "} ";
    return text + "}\n";
  };
  // Exactly kMdlCommandMaxNesting levels compile. One level more refuses the whole group, so
  // jobEnd stays null.
  Compiled ok(nested(kMdlCommandMaxNesting));
  EXPECT_NE(ok.header()->jobEnd, nullptr);
  Compiled deep(nested(kMdlCommandMaxNesting + 1));
  EXPECT_EQ(deep.header()->jobEnd, nullptr);
  EXPECT_TRUE(deep.HasDiagnostic(MDL_DIAG_REFUSED));
}

const char kRules[] =
    "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"A\"\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"B\"\n"
    "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_PASSTHROUGH\n"
    "*CloseUI:\n"
    "*Judge 1=Paper: ZVX_zdmJobBinder == 1\n"
    "*Item 1=Hide: { { ZDMJOBBINDER_OFF Paper Judge2 NULL } { ZDMJOBBINDER_PASSTHROUGH NULL NULL Judge1 } }\n"
    "*Item 2: { ZDMJOBBINDER_OFF Paper Judge2 NULL\n ZDMJOBBINDER_PASSTHROUGH NULL NULL Judge1 }\n"
    "*Action 1: { { ZVX_zdmJobBinder 2 } { ZVX_IDD_BASIC 1 } { ZVX_zdmMVInstalled ZDMJOBBINDER_JOBBINDER }\n"
    "  { ZVX_zdmJobBinder Default } }\n"
    "*Transact 1: { { Paper Action1 } { NULL Action9 } }\n"
    "*AlertAction 3: { { IDYESBUTTON Transact1 ZVX_IDD_BASIC ZVX_IDC_PRESET_CHOICE_PAPERSIZE } }\n"
    "*Alert 1: { { Paper ZVX_CopiesIllegalMessage MB_ICONSTOP MB_YESNO AlertOkApply AlertAction3 } }\n"
    "*Exclusive: { { ZVX_zdmJobBinder Judge1 NULL Hide Alert1 Transact1 NULL Judge5 } }\n"
    "*Exclusive: { { ZVX_zdmMVInstalled NULL Judge1 Item2 NULL NULL Transact1 NULL } }\n"
    "*Exclusive: { { ZVX_zdmCallSrc } }\n";

// Walks a group's entries by treating the first pointer-sized field of each entry as the link to
// the next. A null group yields an empty vector.
template <class T>
std::vector<T*> Entries(const RuleGroup* group) {
  std::vector<T*> out;
  for (void* e = group ? group->first : nullptr; e; e = *static_cast<void**>(e)) out.push_back(static_cast<T*>(e));
  return out;
}

TEST(MdlCompile, RuleGroups) {
  Compiled c(kRules);
  ASSERT_NE(c.state(), nullptr);
  // Only the last Exclusive's tuple is incomplete.
  EXPECT_EQ(c.diagnostics().size(), 1u) << c.DiagnosticText();
  EXPECT_EQ(c.diagnostics()[0].code, MDL_DIAG_TUPLE_SPLIT);
  EXPECT_EQ(c.diagnostics()[0].line, 17u);

  // A braced and a flat tuple list give the same entries.
  RuleGroup* items = c.state()->groups[MDL_RULE_ITEM - 1];
  ASSERT_NE(items, nullptr);
  ASSERT_NE(items->next, nullptr);
  EXPECT_EQ(items->number, 1);
  EXPECT_EQ(items->next->number, 2);
  auto braced = Entries<ItemRuleEntry>(items);
  auto flat = Entries<ItemRuleEntry>(items->next);
  ASSERT_EQ(braced.size(), 2u);
  ASSERT_EQ(flat.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(braced[i]->optionId, flat[i]->optionId);
    EXPECT_EQ(braced[i]->hide.raw, flat[i]->hide.raw);
    EXPECT_EQ(braced[i]->disable.raw, flat[i]->disable.raw);
    EXPECT_EQ(braced[i]->lock.raw, flat[i]->lock.raw);
  }
  // The name Paper resolves to judge 1. Judge2 is kept as the number 2 though no judge 2 exists
  // yet.
  EXPECT_EQ(braced[0]->hide.raw, 1u);
  EXPECT_EQ(braced[0]->disable.raw, 2u);  // forward by number
  EXPECT_EQ(braced[1]->optionId, kPass);
  EXPECT_EQ(braced[1]->lock.raw, 1u);

  auto actions = Entries<ActionEntry>(c.state()->groups[MDL_RULE_ACTION - 1]);
  ASSERT_EQ(actions.size(), 4u);
  // An item name becomes its item number with ACTION_TARGET_ITEM, and a plain number is stored as
  // the value.
  EXPECT_EQ(actions[0]->target, 704);
  EXPECT_EQ(actions[0]->targetKind, ACTION_TARGET_ITEM);
  EXPECT_EQ(actions[0]->value, 2);
  // A page name is looked up through PageFindByName and marked ACTION_TARGET_PAGE.
  EXPECT_EQ(actions[1]->target, PageFindByName(nullptr, "ZVX_IDD_BASIC")->pageId);
  EXPECT_EQ(actions[1]->targetKind, ACTION_TARGET_PAGE);
  EXPECT_EQ(actions[2]->target, 705);
  // An option name given as a value is stored as its option id.
  EXPECT_EQ(actions[2]->value, kBinder);
  EXPECT_EQ(actions[3]->value, kPass);  // the compiled model default

  auto transacts = Entries<TransactEntry>(c.state()->groups[MDL_RULE_TRANSACT - 1]);
  ASSERT_EQ(transacts.size(), 2u);
  EXPECT_EQ(transacts[0]->condition.raw, 1u);
  EXPECT_EQ(transacts[0]->actions.raw, 1u);
  EXPECT_EQ(transacts[1]->condition.raw, 0u);
  // Action9 names no action group, yet it is stored as 9 without a diagnostic.
  EXPECT_EQ(transacts[1]->actions.raw, 9u);

  RuleGroup* answers = c.state()->groups[MDL_RULE_ALERT_ACTION - 1];
  ASSERT_NE(answers, nullptr);
  EXPECT_EQ(answers->number, 3);
  auto answer = Entries<AlertActionEntry>(answers);
  ASSERT_EQ(answer.size(), 1u);
  // The answer name is stored as an identifier. The control id is looked up in the template
  // settings context, and the page id through PageFindByName.
  EXPECT_EQ(answer[0]->answer, Identifier("IDYESBUTTON"));
  EXPECT_EQ(answer[0]->transacts.raw, 1u);
  auto* templateContext = const_cast<SettingsContext*>(GetTemplateContext());
  const ControlRecord* control = ControlFindByName(templateContext, nullptr, "ZVX_IDC_PRESET_CHOICE_PAPERSIZE");
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(answer[0]->controlId, control->controlId);
  EXPECT_EQ(answer[0]->pageId, PageFindByName(nullptr, "ZVX_IDD_BASIC")->pageId);

  auto alerts = Entries<AlertEntry>(c.state()->groups[MDL_RULE_ALERT - 1]);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->condition.raw, 1u);
  EXPECT_EQ(alerts[0]->messageId, 420);
  // MB_ICONSTOP and MB_YESNO are stored as their Windows values, 0x10 and 4.
  EXPECT_EQ(alerts[0]->icon, 0x10);
  EXPECT_EQ(alerts[0]->buttons, 4);
  EXPECT_EQ(alerts[0]->timing, 2);
  EXPECT_EQ(alerts[0]->alertActions.raw, 3u);  // AlertAction3, not Alert

  // Exclusive entries of all statements, in file order.
  std::vector<ExclusiveEntry*> exclusive;
  // Every Exclusive statement appends to one list, and exclusiveTail points at its last entry.
  for (ExclusiveEntry* e = c.state()->exclusives; e; e = e->next) exclusive.push_back(e);
  ASSERT_EQ(exclusive.size(), 3u);
  EXPECT_EQ(exclusive[0]->identifier, Identifier("ZVX_zdmJobBinder"));
  // Tuple order is identifier, hide, disable, items, alerts, transacts, transacts2 and lock. For
  // the first tuple, Judge1 NULL Hide Alert1 Transact1 NULL Judge5 gives 1, 0, 1, 1, 1, 0 and 5.
  EXPECT_EQ(exclusive[0]->hide.raw, 1u);
  EXPECT_EQ(exclusive[0]->items.raw, 1u);  // by name
  EXPECT_EQ(exclusive[0]->alerts.raw, 1u);
  EXPECT_EQ(exclusive[0]->transacts.raw, 1u);
  EXPECT_EQ(exclusive[0]->transacts2.raw, 0u);
  EXPECT_EQ(exclusive[0]->lock.raw, 5u);
  EXPECT_EQ(exclusive[1]->identifier, Identifier("ZVX_zdmMVInstalled"));
  EXPECT_EQ(exclusive[1]->disable.raw, 1u);
  EXPECT_EQ(exclusive[1]->items.raw, 2u);
  EXPECT_EQ(exclusive[1]->transacts2.raw, 1u);
  // The incomplete third tuple still yields an entry, after its TUPLE_SPLIT diagnostic.
  EXPECT_EQ(exclusive[2]->identifier, Identifier("ZVX_zdmCallSrc"));
  EXPECT_EQ(c.state()->exclusiveTail, exclusive[2]);
}

TEST(MdlCompile, RefusedRuleStatementsLeaveNothing) {
  Compiled c(
      "*Item 0=Zero: { { ZDMJOBBINDER_OFF NULL NULL NULL } }\n"
      "*Item 1: ZDMJOBBINDER_OFF NULL NULL NULL\n"
      "*Exclusive: ZVX_zdmJobBinder NULL\n"
      "*Action 2: { { ZVX_IDD_BASIC Default } { NoSuchItem 3 } }\n"
      "*Exclusive: { { ZVX_zdmJobBinder " + std::string(kMdlTokenMax, 'x') + " } }\n");
  // Refused statements add no group and no exclusive entry.
  EXPECT_EQ(c.state()->groups[MDL_RULE_ITEM - 1], nullptr);
  EXPECT_EQ(c.state()->exclusives, nullptr);
  auto actions = Entries<ActionEntry>(c.state()->groups[MDL_RULE_ACTION - 1]);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0]->value, 0);   // a page has no default
  EXPECT_EQ(actions[1]->target, 0);  // not found; the next token is still the value
  EXPECT_EQ(actions[1]->value, 3);
  EXPECT_EQ(Count(c, MDL_DIAG_REFUSED), 4u) << c.DiagnosticText();
  EXPECT_EQ(Count(c, MDL_DIAG_NAME_NOT_FOUND), 2u) << c.DiagnosticText();
}

TEST(MdlCompile, DiagnosticsNameTheLine) {
  struct {
    const char* text;
    UINT code;
    UINT line;
  } const cases[] = {
      {"*Unknown: x\n", MDL_DIAG_UNKNOWN_KEYWORD, 1},
      {"\n\n*Key \n", MDL_DIAG_BAD_STATEMENT, 3},
      {"*FileVersion: 1\r\n*FileVersion: 2\r\n*Bad \r\n", MDL_DIAG_BAD_STATEMENT, 3},
      {"*FileVersion: \"a\nb\"\n*Unknown: 1\n", MDL_DIAG_UNKNOWN_KEYWORD, 3},
      {"*FileVersion: 1\r*CloseUI:\r", MDL_DIAG_OUTSIDE_BLOCK, 2},
      {"*OpenUI ZVX_zdmJobBinder: PickOne\n", MDL_DIAG_REFUSED, 1},
      {"*OpenUI *NoSuch: PickOne\n", MDL_DIAG_NAME_NOT_FOUND, 1},
      {"*OpenUI *ZVX_zdmJobBinder: Bogus\n", MDL_DIAG_NAME_NOT_FOUND, 1},
      {"*OpenUI *ZVX_zdmJobBinder 5: PickOne\n", MDL_DIAG_NO_EFFECT, 1},
      {"*OpenUI *ZVX_zdmJobBinder: Identity\n", MDL_DIAG_NAME_NOT_FOUND, 1},
      {"*OpenUI *ZVX_zdmJobBinder: PickOne\n*OpenUI *ZVX_zdmCallSrc: PickOne\n", MDL_DIAG_REFUSED, 2},
      {"*Judge 0: 1\n", MDL_DIAG_REFUSED, 1},
      {"*Item 1: { { ZDMJOBBINDER_OFF Judge1 } }\n", MDL_DIAG_TUPLE_SPLIT, 1},
      {"*CommandGroup: Nonsense { Type: FontType }\n", MDL_DIAG_NAME_NOT_FOUND, 1},
      {"*CommandGroup: JobStart { }\n", MDL_DIAG_NO_EFFECT, 1},
      {"*CommandGroup: JobStart { Command: Judge1 }\n", MDL_DIAG_RECORD_DROPPED, 1},
      {"*CommandString 3: \"\"\n", MDL_DIAG_REFUSED, 1},
      {"*FileVersion: 1\n*Key: x", MDL_DIAG_INCOMPLETE, 2},
      {"*DeviceFonts: IDList\n", MDL_DIAG_NO_EFFECT, 1},
      // Text a value leaves unread, and statements that make nothing.
      {"*Judge 1: 1 == 1 , 2 == 2\n", MDL_DIAG_NO_EFFECT, 1},
      {"*Item 1: { ZDMJOBBINDER_OFF NULL NULL NULL } { ZDMJOBBINDER_PASSTHROUGH }\n", MDL_DIAG_NO_EFFECT, 1},
      {"*CommandGroup: JobEnd { Type: FontType } { Type: FontType }\n", MDL_DIAG_NO_EFFECT, 1},
      {"*Exclusive: { }\n", MDL_DIAG_NO_EFFECT, 1},
  };
  // Each case compiles alone. Every input still yields a state, and only the first diagnostic's
  // code and line are checked.
  for (const auto& t : cases) {
    Compiled c(t.text);
    ASSERT_NE(c.state(), nullptr) << t.text;
    ASSERT_FALSE(c.diagnostics().empty()) << t.text;
    EXPECT_EQ(c.diagnostics()[0].code, t.code) << t.text << "\n" << c.DiagnosticText();
    EXPECT_EQ(c.diagnostics()[0].line, t.line) << t.text;
  }
}

// The reader skips every line that does not start a statement. One that is
// neither blank nor a comment loses text (a wrapped value, a statement behind
// a byte-order mark) and is reported with its line; what compiles stays the
// same.
TEST(MdlCompile, SkippedLinesAreReported) {
  // Each case lists the lines reported as skipped. A bad statement's own remainder is not among
  // them, while an indented line after it is.
  struct {
    const char* name;
    std::string text;
    std::vector<UINT> lines;  // of the skipped-line diagnostics
  } const cases[] = {
      {"wrapped Judge, indented", "*Judge 1: 1 == 1\n  && 2 == 2\n*Judge 2: 1\n", {2}},
      {"wrapped Judge, first column", "*Judge 1: 1 == 1\n&& 2 == 2\n*Judge 2: 1\n", {2}},
      {"blank, comment and empty lines", "\n \t\n# c\n  # c\n%c\n*% c\n  *% c\n\r\n*Judge 1: 1\n*Judge 2: 1\n", {}},
      {"byte-order mark before a statement", "\xEF\xBB\xBF*Judge 3: 1\n*Judge 1: 1\n*Judge 2: 1\n", {1}},
      {"rest of a bad statement's line", "*Key x y z: v\n*Judge 1: 1\n*Judge 2: 1\n", {}},
      {"indented line after a bad statement", "*Key \n  more\n*Judge 1: 1\n*Judge 2: 1\n", {2}},
      {"CR line ends, last line without its end", "*Judge 1: 1\r  more\r*Judge 2: 1\r  tail", {2, 4}},
  };
  for (const auto& t : cases) {
    Compiled c(t.text);
    ASSERT_NE(c.state(), nullptr) << t.name;
    std::vector<UINT> lines;
    for (const auto& d : c.diagnostics()) {
      if (d.code == MDL_DIAG_SKIPPED_LINE) lines.push_back(d.line);
    }
    EXPECT_EQ(lines, t.lines) << t.name << "\n" << c.DiagnosticText();
    // Judges 1 and 2 compile as if the skipped lines were not there.
    std::vector<WORD> judges;
    // Judge 3, behind the byte-order mark, is lost with its line, so judges 1 and 2 are the whole
    // list in every case.
    for (const JudgeEntry* j = c.state()->judges; j; j = j->next) judges.push_back(j->number);
    EXPECT_EQ(judges, (std::vector<WORD>{1, 2})) << t.name;
  }
  Compiled wrapped("*Judge 1: 1 == 1\n  && 2 == 2\n");
  ASSERT_EQ(wrapped.diagnostics().size(), 1u) << wrapped.DiagnosticText();
  // The detail holds the skipped line without its line end, and no keyword is attached.
  EXPECT_EQ(wrapped.diagnostics()[0].detail, "  && 2 == 2");
  EXPECT_EQ(wrapped.diagnostics()[0].keyword, "");
  // The wrapped && 2 == 2 never joins the judge, which keeps just four condition cells.
  EXPECT_EQ(wrapped.state()->judges->byteLength, 4 * sizeof(CondCell));  // 1 1 == end
}

// A caller that sets its own hook can put back both the hook and the user
// pointer it found.
TEST(MdlCompile, DiagnosticHookIsRestoredWithItsUser) {
  void* savedUser = nullptr;
  // Saves the current global hook and its user pointer so the test can put them back at the end.
  MdlDiagnosticHook saved = MdlGetDiagnosticHook(&savedUser);
  // Unary plus turns the captureless lambda into a plain function pointer of the hook type.
  MdlDiagnosticHook count = +[](void* user, const MdlDiagnostic*) { ++*static_cast<int*>(user); };
  int outer = 0;
  MdlSetDiagnosticHook(count, &outer);
  {
    // Its diagnostic goes only to its own hook, so outer is still 0 after this scope.
    Compiled nested("*Unknown: 1\n");  // sets and restores its own hook
    EXPECT_EQ(nested.diagnostics().size(), 1u);
  }
  void* user = nullptr;
  EXPECT_EQ(MdlGetDiagnosticHook(&user), count);
  EXPECT_EQ(user, &outer);
  // A null user pointer is accepted and only the hook is returned.
  EXPECT_EQ(MdlGetDiagnosticHook(nullptr), count);
  const std::string text = "*Unknown: 1\n";
  // Compiling straight from a reader uses the current global hook, so the count hook runs once for
  // the Unknown keyword.
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  MdlCompileStateFree(MdlCompileReader(reader));
  MdlReaderClose(reader);
  EXPECT_EQ(outer, 1);
  // Puts back the hook found at the start, with its user pointer.
  MdlSetDiagnosticHook(saved, savedUser);
}

TEST(MdlCompile, KeywordHint) {
  Compiled same("*FileVersion: 1\n*FileVersion: 2\n");
  // A repeated keyword is accepted, and the later FileVersion replaces the earlier one.
  EXPECT_EQ(same.state()->keywordHint, 1);
  EXPECT_EQ(std::u16string(same.header()->fileVersion), u"2");
  Compiled unknown("*ExcDepDLLName: \"x\"\n*Foo: 2\n");
  // An unknown keyword as the last statement leaves the hint at 0.
  EXPECT_EQ(unknown.state()->keywordHint, 0);
  Compiled last("*FileVersion: 1\n*ExcDepDLLName: \"exc.dll\"\n*UIResDLLName: \"\"\n");
  EXPECT_EQ(last.state()->keywordHint, 22);
  EXPECT_EQ(std::u16string(last.header()->excDepDllName), u"exc.dll");
  // An empty quoted DLL name leaves the field null.
  EXPECT_EQ(last.header()->uiResDllName, nullptr);
}

TEST(MdlCompile, FileVersionKeepsFourteenCharacters) {
  Compiled c("*FileVersion: 123456789012345678\n");
  // Eighteen digits are cut to their first fourteen.
  EXPECT_EQ(std::u16string(c.header()->fileVersion), u"12345678901234");
}

// Every allocation of a compilation failing in turn: no crash, no leak, no
// double free (the sanitizers watch), and a state or none.
TEST(MdlCompile, OutOfMemoryAtEveryAllocation) {
  // Extends kRules with a variant, a page block, a font table, device fonts, a command string, a
  // DLL name and a command group, so that many kinds of record allocate.
  std::string text = std::string(kRules) +
                     "*OpenUI *ZVX_zdmJobBinder 1: PickOne\n*OptionCommand: { \"v\" \"w\" }\n*CloseUI:\n"
                     "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
                     "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
                     "*PageValue Area IDS_PAPERSIZE_A4: 300 IDC_PRESET_RADIO_PORTRAIT \"1 2 3 4\"\n*CloseUI:\n"
                     "*OpenUI *ZVX_zdmPrintLog: FontTbl\n*ZVX_zdmPrintLog ZDMJOBBINDER_OFF: \"T1\"\n"
                     "*TTFS F ZDMJOBBINDER_OFF: IDList { { \"a\" \"b\" } { \"c\" \"d\" } }\n*CloseUI:\n"
                     "*DeviceFonts: IDList { { \"Courier\" 1 } { \"Gothic\" 2 } }\n"
                     "*CommandString 1: \"x\"\n*UIResDLLName: \"res.dll\"\n"
                     "*CommandGroup: JobStart { Command: Judge1 { Type: FontType } Else { Type: StringType 1 } }\n";
  // Compiles once with no failures to count the allocation calls that a full compilation makes.
  zwin::test::StopFailingAllocations();
  {
    Compiled full(text);
    ASSERT_NE(full.state(), nullptr);
  }
  unsigned long total = zwin::test::AllocationCalls();
  ASSERT_GT(total, 50u);
  // Every allocation index is tried in both modes that FailAllocations offers.
  for (bool once : {false, true}) {
    for (unsigned long n = 0; n < total; ++n) {
      zwin::test::FailAllocations(n, once);
      {
        // The result is never inspected. Building and destroying the Compiled object inside this
        // scope is what the sanitizers check.
        Compiled c(text);
        (void)c;
      }
      // Turns failing off before the next round, so the test's own allocations succeed.
      zwin::test::StopFailingAllocations();
    }
  }
}

}  // namespace
