// Relocation validates the image first: an image with a reference out of
// place is refused and left exactly as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "image_support.h"

namespace {

using img_test::Get;
using img_test::ImagePtr;
using img_test::Ref;
using img_test::Set;

// Tagged references hold an offset times 16 plus a low tag bit, and readers drop the tag with a
// shift by 4. For example, Tag(0x40) is 0x401, and Tag(0) is 1, the value the image-start case
// below writes.
constexpr ULONGLONG Tag(ULONGLONG offset) { return offset * 16 + 1; }

// Offsets of the records the corruptions below aim at, found in the image of
// the model with every kind of record.
struct Places {
  ULONGLONG base704;      // ZVX_zdmJobBinder
  ULONGLONG variant704;   // its variant 2
  ULONGLONG radio7;       // ZVX_RADIOLIST_1
  ULONGLONG tray13;       // the PickSlot descriptor
  // The last descriptor in list order, which the loop and overlap corruptions overwrite.
  ULONGLONG lastDescriptor;
  ULONGLONG exclusive;    // first Exclusive entry
  ULONGLONG run;          // Transact group "Run"
  ULONGLONG jobStart;
  // The first entry of JobStart's then-list.
  ULONGLONG stringStatement;
  ULONGLONG conditional;  // the Command statement of JobStart
};

// Walks the list rather than the slots, so variants are found too. Returns 0 when no descriptor
// matches, which the test asserts against before corrupting.
ULONGLONG Descriptor(const ModelImage* m, WORD item, WORD variant) {
  for (ULONGLONG d : img_test::DescriptorOffsets(m)) {
    if (Get<WORD>(m, d + offsetof(ItemDescriptor, item)) == item &&
        Get<WORD>(m, d + offsetof(ItemDescriptor, variant)) == variant)
      return d;
  }
  return 0;
}

// Reads the image before relocation, so each reference is still an offset from the image start.
// Every record here must exist in the kAllKinds image, or the corruptions aim at the wrong bytes.
Places Find(const ModelImage* m) {
  Places p = {};
  p.base704 = Descriptor(m, 704, 0);
  p.variant704 = Descriptor(m, 704, 2);
  p.radio7 = Descriptor(m, 7, 0);
  p.tray13 = Descriptor(m, 13, 0);
  p.lastDescriptor = img_test::DescriptorOffsets(m).back();
  p.exclusive = Ref(m, offsetof(ModelImageHeader, exclusives));
  // transacts is a tagged reference, so the shift by 4 yields the offset of the group.
  p.run = Ref(m, p.exclusive + offsetof(ExclusiveEntry, transacts)) >> 4;
  p.jobStart = Ref(m, offsetof(ModelImageHeader, jobStart));
  p.stringStatement = Ref(m, p.jobStart + offsetof(CommandProgram, thenList));
  // Following the first field of the string statement, and then of the record it reaches, lands on
  // the Command statement. The test confirms this by checking its kind at byte 8 against
  // COMMAND_CONDITIONAL.
  ULONGLONG group = Ref(m, p.stringStatement);
  p.conditional = Ref(m, group);
  return p;
}

// The name labels failures and, through the generator below, names each test.
struct Corruption {
  const char* name;
  std::function<void(ModelImage*, const Places&)> apply;
};

const Corruption kCorruptions[] = {
    {"descriptor list head inside the header",
     [](ModelImage* m, const Places&) { Set<ULONGLONG>(m, offsetof(ModelImageHeader, descriptors), 48); }},
    {"descriptor list loops",
     [](ModelImage* m, const Places&) {
       // Pointing the last descriptor's first field back at the list head turns the list into a
       // cycle.
       Set<ULONGLONG>(m, img_test::DescriptorOffsets(m).back(), Ref(m, offsetof(ModelImageHeader, descriptors)));
     }},
    {"reference past the end",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.base704 + 24, m->header.totalSize); }},
    {"misaligned descriptor",
     [](ModelImage* m, const Places&) {
       // Moves the head 4 bytes past a real descriptor, so it lies off the alignment that
       // descriptors keep.
       Set<ULONGLONG>(m, offsetof(ModelImageHeader, descriptors), Ref(m, offsetof(ModelImageHeader, descriptors)) + 4);
     }},
    {"overlapping descriptors", [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.lastDescriptor, p.base704 + 8); }},
    {"tagged reference without its tag",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.exclusive + 24, Ref(m, p.exclusive + 24) - 1); }},
    {"tagged reference to the image start",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.exclusive + offsetof(ExclusiveEntry, transacts), 1); }},
    {"condition without its end cell",
     [](ModelImage* m, const Places& p) {
       // Overwrites the cell at byte 8 of the judge program. Going by the comment, that program is
       // three cells long, so this replaces its end cell with operator 99.
       ULONGLONG judge = Ref(m, p.exclusive + offsetof(ExclusiveEntry, hide)) >> 4;  // "! item": 3 cells
       Set<CondCell>(m, judge + 8, CondCell{COND_CELL_OPERATOR, 99});
     }},
    {"FileVersion fills its field",
     [](ModelImage* m, const Places&) {
       // Leaves no room for a terminating NUL in the version field.
       for (WCHAR& c : m->header.fileVersion) c = u'9';
     }},
    {"CommandString cut before its NUL",
     [](ModelImage* m, const Places& p) {
       // Lowers the value at byte 16 of the statement by one, so the string's span ends short of
       // its NUL.
       Set<ULONGLONG>(m, p.stringStatement + 16, Ref(m, p.stringStatement + 16) - 1);
     }},
    {"slot holding no descriptor",
     [](ModelImage* m, const Places& p) {
       // Slot entries are 8-byte references. This one is made to point at the first Exclusive
       // entry, which is not a descriptor.
       Set<ULONGLONG>(m, offsetof(ModelImageHeader, slots) + 8 * 703, p.exclusive);
     }},
    {"slot holding another item's descriptor",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, offsetof(ModelImageHeader, slots) + 8 * 6, p.base704); }},
    {"font count larger than its array",
     [](ModelImage* m, const Places&) { Set<DWORD>(m, offsetof(ModelImageHeader, deviceFontCount), 1000); }},
    {"font array without count",
     [](ModelImage* m, const Places&) { Set<DWORD>(m, offsetof(ModelImageHeader, fontCartridgeCount), 0); }},
    {"negative paper count",
     [](ModelImage* m, const Places& p) {
       // Byte 24 of a descriptor holds its value list. Here that is the first SlotOptionEntry of
       // the tray item.
       Set<LONG>(m, Ref(m, p.tray13 + 24) + offsetof(SlotOptionEntry, paperCount), -1);
     }},
    {"paper count past the end",
     [](ModelImage* m, const Places& p) {
       Set<LONG>(m, Ref(m, p.tray13 + 24) + offsetof(SlotOptionEntry, paperCount), 0x7FFFFFFF);
     }},
    {"Transact group that loops",
     [](ModelImage* m, const Places& p) {
       // The run group's first field is a tagged reference to the next record. Pointing that
       // record back at the group closes a loop.
       ULONGLONG second = Ref(m, p.run) >> 4;
       Set<ULONGLONG>(m, second, Tag(p.run));
     }},
    {"two owners of one value list",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.radio7 + 24, Ref(m, p.base704 + 24)); }},
    {"variant values that are no owner's",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.variant704 + 24, Ref(m, Ref(m, p.base704 + 8))); }},
    {"variant of another type than its owner",
     [](ModelImage* m, const Places& p) { Set<WORD>(m, p.variant704 + 38, MDL_TYPE_BOOLEAN); }},
    {"values on a type without values",
     [](ModelImage* m, const Places& p) { Set<WORD>(m, p.radio7 + 38, 0x20); }},
    {"Exclusive entry followed elsewhere",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.exclusive, p.exclusive + 8); }},
    {"descriptor's Exclusive reference on no Exclusive entry",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.base704 + 16, p.radio7); }},
    {"statement of no known kind", [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.stringStatement + 8, 9); }},
    {"nested program that is its parent",
     [](ModelImage* m, const Places& p) { Set<ULONGLONG>(m, p.conditional + 16, p.jobStart); }},
    {"rule record reached as two kinds",
     [](ModelImage* m, const Places& p) {
       // The items field is given the transacts reference, so one record would be read as both
       // kinds.
       Set<ULONGLONG>(m, p.exclusive + offsetof(ExclusiveEntry, items), Ref(m, p.exclusive + offsetof(ExclusiveEntry, transacts)));
     }},
};

class MdlRelocateRefuses : public ::testing::TestWithParam<size_t> {};

TEST_P(MdlRelocateRefuses, AndLeavesTheImageAsItWas) {
  // The parameter indexes kCorruptions, so each corruption runs as its own test.
  const Corruption& corruption = kCorruptions[GetParam()];
  ImagePtr image = img_test::Build(img_test::kAllKinds);
  ASSERT_NE(image, nullptr);
  Places places = Find(image.get());
  ASSERT_NE(places.base704, 0u);
  ASSERT_NE(places.variant704, 0u);
  ASSERT_NE(places.tray13, 0u);
  ASSERT_EQ(Get<ULONGLONG>(image.get(), places.conditional + 8), COMMAND_CONDITIONAL);
  {
    // Relocating an untouched copy first shows that the image is accepted until corrupted, so any
    // refusal below comes from the corruption alone. The copy is taken before the corruption and
    // freed at the end of the block.
    ImagePtr intact = img_test::Copy(image.get());
    ASSERT_EQ(MdlRelocateImage(intact.get()), 1);
  }
  corruption.apply(image.get(), places);
  // Snapshot taken after corrupting, so the comparison proves that a refused relocation writes
  // nothing.
  std::string before = img_test::Bytes(image.get());
  EXPECT_EQ(MdlRelocateImage(image.get()), 0) << corruption.name;
  EXPECT_EQ(img_test::Bytes(image.get()), before) << corruption.name;
}

INSTANTIATE_TEST_SUITE_P(Corruptions, MdlRelocateRefuses,
                         ::testing::Range<size_t>(0, sizeof(kCorruptions) / sizeof(kCorruptions[0])),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           // Test names allow only letters, digits and underscores, so every other
                           // character becomes '_'. For example, "descriptor list loops" becomes
                           // "descriptor_list_loops".
                           for (const char* c = kCorruptions[info.param].name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// A condition program that many rules share is one record, validated once.
TEST(MdlRelocate, SharedJudgeAndPairPass) {
  ImagePtr image = img_test::Build(img_test::kAllKinds);
  ASSERT_NE(image, nullptr);
  Places p = Find(image.get());
  // Both descriptors hold the same offset at byte 8, so the shared program is one record.
  EXPECT_EQ(Ref(image.get(), p.base704 + 8), Ref(image.get(), p.variant704 + 8));
  ASSERT_EQ(MdlRelocateImage(image.get()), 1);
  const ExclusiveEntry* first = image->header.exclusives;
  // After relocation the fields are pointers. Equal pointers show that the shared judge is still
  // one record.
  EXPECT_EQ(first->lock.ptr, (first + 1)->disable.ptr);  // Judge "Pass"
}

}  // namespace
