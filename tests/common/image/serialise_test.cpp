// The model image before relocation, byte by byte: golden offsets of a small
// model, the layout decisions (shared pairs and values, Exclusive entries
// without rules, empty groups, dropped statements, padding), and the round
// trip of the sample through its bytes.
#include <gtest/gtest.h>

#include "image_support.h"
#include "model/model_lookup.h"

namespace {

using img_test::Build;
using img_test::Get;
using img_test::ImagePtr;
using img_test::Ref;

constexpr ULONGLONG kHeader = 15952;
constexpr ULONGLONG Tag(ULONGLONG offset) { return offset * 16 + 1; }
constexpr ULONGLONG kSlot704 = offsetof(ModelImageHeader, slots) + 8 * MdlSlotIndex(704);  // slot 1137

const char kGolden[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"zelmui_us.dll\"\n"
    "*CommandString 1: \"@PJL<0D0A>\"\n"
    "*Judge 1: ZVX_zdmJobBinder == ZDMJOBBINDER_OFF\n"
    "*Item 1: { ZDMJOBBINDER_PASSTHROUGH Judge1 NULL NULL }\n"
    "*Exclusive: { ZVX_zdmJobBinder NULL NULL Item1 NULL NULL NULL NULL }\n"
    "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
    "*OptionCommand: { \"@PJL SET JB = \" \"<0D0A>\" }\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"PASS\"\n"
    "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_PASSTHROUGH\n"
    "*CloseUI: *ZVX_zdmJobBinder\n"
    "*CommandGroup: JobStart {\n"
    "  Type: StringType 1\n"
    "  Type: GroupType ZVX_zdmJobBinder\n"
    "}\n";

TEST(MdlSerialise, GoldenLayoutOfASmallModel) {
  MdlCompileState* state = img_test::CompileText(kGolden);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(MdlRulesSize(state), 16u + 40 + 72);
  EXPECT_EQ(MdlDescriptorsSize(state), (8u + 24) * 2 + 16 + 8 + 16 + 48);
  EXPECT_EQ(MdlTailSize(state), 8u + 32 + 32 + 24 + 24);
  EXPECT_EQ(MdlImageSize(state), 16352u);
  ImagePtr image(MdlImageFromState(state));
  ASSERT_NE(image, nullptr);
  const ModelImage* m = image.get();

  // Header.
  EXPECT_EQ(std::u16string(m->header.fileVersion), u"9.00");
  EXPECT_EQ(Get<DWORD>(m, 32), 16352u);
  EXPECT_EQ(Get<DWORD>(m, 36), 0u);
  EXPECT_EQ(Ref(m, 40), 16184u);  // the only descriptor
  EXPECT_EQ(Ref(m, kSlot704), 16184u);
  EXPECT_EQ(Ref(m, 15864), 16240u);  // UIResDLLName
  EXPECT_EQ(Ref(m, 15872), 0u);
  EXPECT_EQ(Ref(m, 15880), 16328u);  // JobStart
  for (ULONGLONG field = 15888; field <= 15928; field += 8) EXPECT_EQ(Ref(m, field), 0u) << field;
  EXPECT_EQ(Ref(m, 15936), 16008u);  // Exclusive list
  EXPECT_EQ(Get<DWORD>(m, 15944), 0u);
  EXPECT_EQ(Get<DWORD>(m, 15948), 0u);
  for (UINT slot = 0; slot < kMdlSlotCount; ++slot) {
    if (slot != 1137) {
      ASSERT_EQ(Ref(m, 48 + 8ull * slot), 0u) << slot;
    }
  }

  // Rule area: the Judge, the Item entry, the Exclusive entry.
  EXPECT_EQ(Get<CondCell>(m, kHeader).kind, COND_CELL_ITEM);
  EXPECT_EQ(Get<CondCell>(m, kHeader).operand, 704);
  EXPECT_EQ(Get<CondCell>(m, kHeader + 12).operand, COND_OP_END);
  EXPECT_EQ(Ref(m, 15968), 0u);             // next
  EXPECT_EQ(Ref(m, 15968 + 8), Tag(15952));  // hide: Judge1
  EXPECT_EQ(Ref(m, 15968 + 16), 0u);
  EXPECT_EQ(Get<WORD>(m, 15968 + 32), 1);  // ZDMJOBBINDER_PASSTHROUGH
  EXPECT_EQ(Ref(m, 16008), 0u);             // last Exclusive entry
  EXPECT_EQ(Ref(m, 16008 + 24), Tag(15968));  // Item group
  EXPECT_EQ(Get<WORD>(m, 16008 + 64), 10);

  // Descriptor area: the list from its last entry, the pair, the descriptor.
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + 16080, "PASS");
  EXPECT_EQ(Ref(m, 16088), 0u);
  EXPECT_EQ(Ref(m, 16088 + 8), 1u);
  EXPECT_EQ(Ref(m, 16088 + 16), 16080u);
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + 16112, "OFF");
  EXPECT_EQ(Ref(m, 16120), 16088u);
  EXPECT_EQ(Ref(m, 16120 + 16), 16112u);
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + 16144, "@PJL SET JB = ");
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + 16160, "\r\n");
  EXPECT_EQ(Ref(m, 16168), 16144u);
  EXPECT_EQ(Ref(m, 16176), 16160u);
  EXPECT_EQ(Ref(m, 16184), 0u);           // next
  EXPECT_EQ(Ref(m, 16184 + 8), 16168u);   // pair
  EXPECT_EQ(Ref(m, 16184 + 16), 16008u);  // Exclusive entry
  EXPECT_EQ(Ref(m, 16184 + 24), 16120u);  // values
  EXPECT_EQ(Get<WORD>(m, 16184 + 32), 10);
  EXPECT_EQ(Get<WORD>(m, 16184 + 36), 704);
  EXPECT_EQ(Get<WORD>(m, 16184 + 38), MDL_TYPE_PICK_ONE);
  EXPECT_EQ(Get<WORD>(m, 16184 + 40), 1);  // default index

  // Tail: CommandString bytes, the library name, the program.
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + 16232, "@PJL\r\n");
  EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m) + 16240)),
            u"zelmui_us.dll");
  EXPECT_EQ(Ref(m, 16272), 0u);  // GroupType statement, written first
  EXPECT_EQ(Ref(m, 16272 + 8), COMMAND_GROUP_TYPE);
  EXPECT_EQ(Get<WORD>(m, 16272 + 16), 10);
  EXPECT_EQ(Ref(m, 16296), 16272u);  // StringType statement
  EXPECT_EQ(Ref(m, 16296 + 8), COMMAND_STRING_TYPE);
  EXPECT_EQ(Ref(m, 16296 + 16), 7u);
  EXPECT_EQ(Ref(m, 16296 + 24), 16232u);
  EXPECT_EQ(Ref(m, 16328), 0u);  // always
  EXPECT_EQ(Ref(m, 16328 + 8), 16296u);
  EXPECT_EQ(Ref(m, 16328 + 16), 0u);

  // Bytes no record fills are 0.
  EXPECT_EQ(Get<DWORD>(m, 16084), 0u);  // after "PASS"
  EXPECT_EQ(Get<WORD>(m, 16240 + 28), 0);
}

// A variant shares its base's value list and command pair: both are written
// once, the variant stands first in the list and the slot holds the base.
TEST(MdlSerialise, VariantSharesValuesAndPair) {
  ImagePtr image = Build(
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*OptionCommand: { \"A\" \"B\" }\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
      "*CloseUI: *ZVX_zdmJobBinder\n"
      "*OpenUI *ZVX_zdmJobBinder 2: PickOne\n"
      "*CloseUI: *ZVX_zdmJobBinder\n");
  ASSERT_NE(image, nullptr);
  const ModelImage* m = image.get();
  EXPECT_EQ(m->header.totalSize, 16112u);
  EXPECT_EQ(Ref(m, 40), 16064u);  // the variant heads the list
  EXPECT_EQ(Get<WORD>(m, 16064 + 34), 2);
  EXPECT_EQ(Ref(m, 16064), 16016u);
  EXPECT_EQ(Get<WORD>(m, 16016 + 34), 0);
  EXPECT_EQ(Ref(m, 16016), 0u);
  EXPECT_EQ(Ref(m, kSlot704), 16016u);
  EXPECT_EQ(Ref(m, 16016 + 24), 15960u);  // values
  EXPECT_EQ(Ref(m, 16064 + 24), 15960u);
  EXPECT_EQ(Ref(m, 16016 + 8), 16000u);  // pair
  EXPECT_EQ(Ref(m, 16064 + 8), 16000u);
  EXPECT_EQ(Ref(m, 16000), 15984u);
  EXPECT_EQ(Ref(m, 16008), 15992u);
  EXPECT_EQ(Ref(m, 15936), 0u);  // no Exclusive statement

  ImagePtr moved = img_test::Copy(m);
  ASSERT_EQ(MdlRelocateImage(moved.get()), 1);
  const ItemDescriptor* variant = moved->header.descriptors;
  const ItemDescriptor* base = variant->next;
  EXPECT_EQ(variant->commands, base->commands);
  EXPECT_EQ(variant->values, base->values);
  EXPECT_STREQ(base->commands->first, "A");
  EXPECT_STREQ(static_cast<const OptionEntry*>(base->values)->command, "OFF");
  EXPECT_EQ(moved->header.slots[MdlSlotIndex(704)], base);
  EXPECT_EQ(moved->header.exclusives, nullptr);
}

// An Identity item takes its own slot and the values of the item it names.
TEST(MdlSerialise, IdentityTakesItsSlotAndSharedValues) {
  ImagePtr image = Build(
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"PASS\"\n"
      "*CloseUI: *ZVX_zdmJobBinder\n"
      "*OpenUI *ZVX_zdmMVInstalled: Identity *ZVX_zdmJobBinder\n"
      "*CloseUI: *ZVX_zdmMVInstalled\n");
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  const ModelImageHeader& h = image->header;
  const ItemDescriptor* identity = h.slots[MdlSlotIndex(705)];
  const ItemDescriptor* source = h.slots[MdlSlotIndex(704)];
  ASSERT_NE(identity, nullptr);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(identity->type, MDL_TYPE_IDENTITY | MDL_TYPE_PICK_ONE);
  EXPECT_EQ(identity->variant, 10);  // the identifier it shares
  EXPECT_EQ(identity->values, source->values);
  EXPECT_EQ(h.descriptors, identity);
}

// An Identity of an item already described binds another keyword to it and
// leaves the item's slot with the description that holds its commands.
TEST(MdlSerialise, IdentityOfADescribedItemLeavesItsSlot) {
  ImagePtr image = Build(
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickOne\n"
      "*OptionCommand: { \"TRAY=\" \";\" }\n"
      "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_AUTO: \"ALL\"\n"
      "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
      "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n"
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY2: Identity *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n"
      "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY2\n");
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  const ModelImageHeader& h = image->header;
  const ItemDescriptor* slot = h.slots[MdlSlotIndex(13)];
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->identifier, 549);
  ASSERT_NE(slot->commands, nullptr);
  EXPECT_STREQ(slot->commands->first, "TRAY=");
  const ItemDescriptor* identity = h.descriptors;
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->identifier, 625);
  EXPECT_EQ(identity->item, 13);
  EXPECT_EQ(identity->values, slot->values);
}

// Exclusive entries are written whether or not any rule was.
TEST(MdlSerialise, ExclusiveEntriesWithoutRules) {
  ImagePtr image = Build(
      "*Exclusive: { ZVX_zdmJobBinder NULL NULL NULL NULL NULL NULL NULL }\n"
      "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
      "*CloseUI: *ZVX_zdmJobBinder\n");
  ASSERT_NE(image, nullptr);
  const ModelImage* m = image.get();
  EXPECT_EQ(m->header.totalSize, kHeader + 72 + 48);
  EXPECT_EQ(Ref(m, 15936), kHeader);
  EXPECT_EQ(Get<WORD>(m, kHeader + 64), 10);
  EXPECT_EQ(Ref(m, kHeader + 72 + 16), kHeader);  // the descriptor's Exclusive entry
  EXPECT_EQ(Ref(m, kHeader + 72 + 24), 0u);       // no values
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  EXPECT_EQ(image->header.slots[MdlSlotIndex(704)]->exclusive, image->header.exclusives);
}

// A reference to a group without entries is none; a number resolves to the
// first group with that number, even an empty one.
TEST(MdlSerialise, EmptyRuleGroupIsNoGroup) {
  ImagePtr image = Build(
      "*Item 1: { }\n"
      "*Item 1: { ZDMJOBBINDER_OFF NULL NULL NULL }\n"
      "*Transact 2: { }\n"
      "*Exclusive: { ZVX_zdmJobBinder NULL NULL Item1 NULL Transact2 NULL NULL }\n");
  ASSERT_NE(image, nullptr);
  const ModelImage* m = image.get();
  ULONGLONG exclusive = kHeader + 40;  // behind the second Item group's entry
  EXPECT_EQ(Ref(m, 15936), exclusive);
  EXPECT_EQ(Ref(m, exclusive + 24), 0u);
  EXPECT_EQ(Ref(m, exclusive + 40), 0u);
  EXPECT_EQ(m->header.totalSize, kHeader + 40 + 72);
  EXPECT_EQ(MdlRelocateImage(image.get()), 1);
}

// A StringType statement whose CommandString does not exist is dropped.
TEST(MdlSerialise, StringTypeWithoutCommandStringIsDropped) {
  ImagePtr image = Build(
      "*CommandString 1: \"A\"\n"
      "*CommandGroup: JobStart { Type: StringType 9 Type: FontType Type: StringType 1 }\n"
      "*CommandGroup: PageEnd { Type: StringType 9 }\n");
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  const ModelImageHeader& h = image->header;
  EXPECT_EQ(h.totalSize, kHeader + 8 + (24 + 16 + 32) + 24);
  const CommandStatement* first = h.jobStart->thenList;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->kind, COMMAND_FONT_TYPE);
  ASSERT_NE(first->next, nullptr);
  const auto* string = reinterpret_cast<const CommandStringStatement*>(first->next);
  EXPECT_EQ(string->head.kind, COMMAND_STRING_TYPE);
  EXPECT_EQ(string->length, 2u);
  EXPECT_STREQ(string->string, "A");
  EXPECT_EQ(string->head.next, nullptr);
  ASSERT_NE(h.pageEnd, nullptr);
  EXPECT_EQ(h.pageEnd->thenList, nullptr);
}

// Without Exclusive statements the rules are written but nothing reaches
// them: the list head is 0 and no rule record is relocated.
TEST(MdlSerialise, ModelWithoutExclusiveStatements) {
  ImagePtr image = Build(
      "*Judge 1: ZVX_zdmJobBinder == 1\n"
      "*Action 1: { ZVX_zdmJobBinder 2 }\n"
      "*Transact 1: { Judge1 Action1 }\n"
      "*OpenUI *ZVX_zdmJobBinder: Numeric\n*NumericValue: \"0 1 0 9\"\n*CloseUI:\n");
  ASSERT_NE(image, nullptr);
  ULONGLONG transact = kHeader + 16 + 24;
  EXPECT_EQ(Ref(image.get(), transact + 8), Tag(kHeader));
  EXPECT_EQ(Ref(image.get(), transact + 16), Tag(kHeader + 16));
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  EXPECT_EQ(image->header.exclusives, nullptr);
  EXPECT_EQ(image->header.slots[MdlSlotIndex(704)]->exclusive, nullptr);
  EXPECT_EQ(Ref(image.get(), transact + 8), Tag(kHeader));  // still an offset
  EXPECT_EQ(Ref(image.get(), transact + 16), Tag(kHeader + 16));
}

// Without OpenUI the image has no descriptors; relocation leaves the list
// head null rather than pointing it at the header.
TEST(MdlSerialise, ModelWithoutOpenUI) {
  ImagePtr image = Build(
      "*FileVersion: 9.00\n"
      "*Judge 1: ZVX_zdmJobBinder == 1\n"
      "*CommandGroup: JobEnd { Command: Judge1 { Type: FontType } }\n");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Ref(image.get(), 40), 0u);
  EXPECT_EQ(Ref(image.get(), 15936), 0u);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  EXPECT_EQ(image->header.descriptors, nullptr);
  EXPECT_EQ(image->header.exclusives, nullptr);
  for (const ItemDescriptor* slot : image->header.slots) ASSERT_EQ(slot, nullptr);
  // The program's condition is the Judge, reached only from the tail.
  ASSERT_NE(image->header.jobEnd, nullptr);
  const auto* nested = reinterpret_cast<const CommandCondStatement*>(image->header.jobEnd->thenList);
  const CondCell* judge = nested->program->condition.ptr;
  ASSERT_NE(judge, nullptr);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(judge) - reinterpret_cast<const BYTE*>(image.get()),
            static_cast<ptrdiff_t>(kHeader));
  EXPECT_EQ(judge[0].operand, 704);
}

// A descriptor whose type has no value writer is written without values,
// and its values are freed: "PickPage|PickSlot" takes options as a list type
// but names no writer. (TypeUnknown alone never receives values.)
TEST(MdlSerialise, TypeWithoutWriterIsWrittenWithoutValues) {
  LONG live = MdlLiveBlocks();
  LONG bad = MdlBadFrees();
  MdlCompileState* state = img_test::CompileText(
      "*OpenUI *ZVX_zdmJobBinder: PickPage|PickSlot\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
      "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"PASS\"\n"
      "*CloseUI: *ZVX_zdmJobBinder\n"
      "*OpenUI *ZVX_zdmJobBinder 3: PickOne\n"
      "*CloseUI: *ZVX_zdmJobBinder\n");
  ASSERT_NE(state, nullptr);
  ASSERT_EQ(state->header->descriptors->type, 0x301);
  ASSERT_NE(state->header->descriptors->values, nullptr);
  EXPECT_EQ(MdlImageSize(state), kHeader + 2 * 48);
  ImagePtr image(MdlImageFromState(state));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Ref(image.get(), kHeader + 24), 0u);       // the base
  EXPECT_EQ(Ref(image.get(), kHeader + 48 + 24), 0u);  // its variant
  EXPECT_EQ(MdlLiveBlocks(), live + 1);  // the image alone
  EXPECT_EQ(MdlBadFrees(), bad);
  EXPECT_EQ(MdlRelocateImage(image.get()), 1);
}

// Records stay 8-byte aligned: an odd Judge and an odd paper count are
// padded with zeros.
TEST(MdlSerialise, OddRecordsArePadded) {
  ImagePtr image = Build(
      "*Judge 1: ! ZVX_zdmJobBinder\n"
      "*Item 1: { ZDMJOBBINDER_OFF Judge1 NULL NULL }\n"
      "*Exclusive: { ZVX_zdmJobBinder NULL NULL Item1 NULL NULL NULL NULL }\n"
      "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
      "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"T\"\n"
      "*SlotPaper T IDS_SOURCE_TRAY1: { IDS_PAPERSIZE_A4 IDS_PAPERSIZE_A5 IDS_PAPERSIZE_A3 }\n"
      "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n");
  ASSERT_NE(image, nullptr);
  const ModelImage* m = image.get();
  EXPECT_EQ(Get<DWORD>(m, kHeader + 12), 0u);       // the Judge's 3 cells, padded
  EXPECT_EQ(Ref(m, kHeader + 16 + 8), Tag(kHeader));  // Item entry at 15968
  ULONGLONG papers = kHeader + 16 + 40 + 72;
  EXPECT_EQ(Get<WORD>(m, papers + 6), 0);  // 3 papers, padded
  EXPECT_STREQ(reinterpret_cast<const char*>(m) + papers + 8, "T");
  ULONGLONG entry = papers + 16;
  EXPECT_EQ(Ref(m, entry + 16), papers + 8);
  EXPECT_EQ(Get<LONG>(m, entry + 24), 3);
  EXPECT_EQ(Ref(m, entry + 32), papers);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
}

// Serialisation frees every block of the compile state exactly once.
TEST(MdlSerialise, FreesTheCompileState) {
  std::string sample = img_test::ReadSample();
  ASSERT_FALSE(sample.empty());
  for (const std::string& text : {sample, std::string(img_test::kAllKinds), std::string(kGolden)}) {
    LONG live = MdlLiveBlocks();
    LONG bad = MdlBadFrees();
    ImagePtr image = Build(text);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(MdlLiveBlocks(), live + 1);
    EXPECT_EQ(MdlBadFrees(), bad);
  }
}

// The sample serialised, copied to another block and relocated there is the
// same image as the one relocated in place.
TEST(MdlSerialise, SampleRoundTripThroughItsBytes) {
  ImagePtr image = Build(img_test::ReadSample());
  ASSERT_NE(image, nullptr);
  ImagePtr copy = img_test::Copy(image.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  ASSERT_EQ(MdlRelocateImage(copy.get()), 1);
  std::string described = img_test::Describe(image.get());
  EXPECT_EQ(described, img_test::Describe(copy.get()));

  // What the sample describes is there.
  const ModelImageHeader& h = image->header;
  EXPECT_EQ(std::u16string(h.fileVersion), u"9.00");
  const ItemDescriptor* paper = h.slots[MdlSlotIndex(8)];
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(MdlBaseType(paper->type), MDL_TYPE_PICK_PAGE);
  int papers = 0;
  for (const auto* e = static_cast<const OptionEntry*>(paper->values); e; e = e->next) ++papers;
  EXPECT_EQ(papers, 24);
  ASSERT_NE(h.jobStart, nullptr);
  ASSERT_NE(h.pageStart, nullptr);
  ASSERT_NE(h.pageEnd, nullptr);
  ASSERT_NE(h.exclusives, nullptr);
  EXPECT_NE(h.uiResDllName, nullptr);
  EXPECT_NE(described.find("judge"), std::string::npos);
  EXPECT_NE(described.find("alert message="), std::string::npos);
}

// A rule group reached from several places is relocated once: every
// reference ends on the same record, and its own references are pointers
// into the image.
TEST(MdlSerialise, SharedRuleGroupRelocatedOnce) {
  ImagePtr image = Build(img_test::kAllKinds);
  ASSERT_NE(image, nullptr);
  ImagePtr copy = img_test::Copy(image.get());
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  const ExclusiveEntry* first = image->header.exclusives;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  const ExclusiveEntry* second = first + 1;
  const TransactEntry* run = first->transacts.ptr;
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(second->transacts.ptr, run);
  EXPECT_EQ(second->transacts2.ptr, run);
  EXPECT_EQ(first->alerts.ptr->alertActions.ptr->transacts.ptr, run);
  const auto* lo = reinterpret_cast<const BYTE*>(image.get());
  const BYTE* hi = lo + image->header.totalSize;
  auto inside = [&](const void* p) {
    auto* b = static_cast<const BYTE*>(p);
    return b >= lo && b < hi && (reinterpret_cast<ULONG_PTR>(p) & 1) == 0;
  };
  ASSERT_TRUE(inside(run->condition.ptr));
  ASSERT_TRUE(inside(run->actions.ptr));
  ASSERT_TRUE(inside(run->next.ptr));
  EXPECT_EQ(run->next.ptr->actions.ptr, run->actions.ptr);
  EXPECT_EQ(run->next.ptr->next.ptr, nullptr);
  EXPECT_EQ(run->actions.ptr->next.ptr->targetKind, ACTION_TARGET_PAGE);
  EXPECT_EQ(run->actions.ptr->next.ptr->next.ptr, nullptr);
  // Relocating the copy elsewhere gives the same structure.
  ASSERT_EQ(MdlRelocateImage(copy.get()), 1);
  EXPECT_EQ(img_test::Describe(image.get()), img_test::Describe(copy.get()));
}

// The model with a record of every kind compiles without a diagnostic.
TEST(MdlSerialise, AllKindsModelIsClean) {
  std::vector<std::string> details;
  auto hook = [](void* user, const MdlDiagnostic* d) {
    static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(d->line) + " " + d->keyword + " " +
                                                            d->detail);
  };
  MdlDiagnosticHook previous = MdlSetDiagnosticHook(hook, &details);
  ImagePtr image = Build(img_test::kAllKinds);
  MdlSetDiagnosticHook(previous, nullptr);
  ASSERT_NE(image, nullptr);
  for (const std::string& d : details) ADD_FAILURE() << d;
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  std::string described = img_test::Describe(image.get());
  for (const char* part : {"boolean default=1", "numeric", "string default=", "\"Arial\"=\"Helvetica\"",
                           "papers=", "deviceFonts 1=\"Courier\"", "fontCartridges 5=\"Card\"", "answer"})
    EXPECT_NE(described.find(part), std::string::npos) << part;
}

}  // namespace
