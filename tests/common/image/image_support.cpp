/*
 * Provides scaffolding for the image tests: model texts, compilation into model images, byte-level
 * inspection of images, and a fixture that installs a printer whose data file is a given text.
 * Text goes through CompileText and Build into an ImagePtr, which Copy, Bytes, DescriptorOffsets,
 * DescriptorOf and Describe then read. Describe lists every node it reaches, keyed and sorted by
 * offset, so two images compare as strings. ImageMachineTest resets process state around each
 * test. InstallPrinter must precede CreateContext, and callers destroy their contexts before its
 * TearDown closes the printers.
 */
#include "image_support.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "settings/context.h"
#include "settings/context_test_hooks.h"
#include "zwin/kernel.h"
#include "zwin/machine.h"
#include "zwin/spooler.h"

namespace img_test {

// Model text touching each value kind Describer prints: pick-one, identity, page, slot, boolean,
// numeric, string and font table. It also has judges, item rules, actions, transacts, alerts,
// exclusives, command groups and both font lists, so one compile exercises each record type.
const char kAllKinds[] =
    "*FileVersion: 9.00\n"
    "*UIResDLLName: \"zelmui_us.dll\"\n"
    "*ExcDepDLLName: \"zelmexc.dll\"\n"
    "*CommandString 1: \"@PJL<0D0A>\"\n"
    "*CommandString 2: \"@PJL EOJ<0D0A>\"\n"
    "*OpenUI *ZVX_zdmJobBinder: PickOne\n"
    "*OptionCommand: { \"@PJL SET JB = \" \"<0D0A>\" }\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_OFF: \"OFF\"\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_PASSTHROUGH: \"PASS\"\n"
    "*ZVX_zdmJobBinder ZDMJOBBINDER_JOBBINDER: \"JB\"\n"
    "*DefaultZVX_zdmJobBinder: ZDMJOBBINDER_PASSTHROUGH\n"
    "*CloseUI: *ZVX_zdmJobBinder\n"
    "*OpenUI *ZVX_zdmJobBinder 2: PickOne\n"
    "*CloseUI: *ZVX_zdmJobBinder\n"
    "*OpenUI *ZVX_zdmMVInstalled: Identity *ZVX_zdmJobBinder\n"
    "*CloseUI: *ZVX_zdmMVInstalled\n"
    "*OpenUI *ZVX_RADIOLIST_1: PickOne\n"
    "*ZVX_RADIOLIST_1 IDC_PRESET_RADIO_PORTRAIT: \"PORTRAIT\"\n"
    "*ZVX_RADIOLIST_1 IDC_PRESET_RADIO_LANDSCAPE: \"LANDSCAPE\"\n"
    "*CloseUI: *ZVX_RADIOLIST_1\n"
    "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: PickOne\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_300: \"300\"\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION IDS_RESOLUTION_600: \"600\"\n"
    "*DefaultZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION: IDS_RESOLUTION_600\n"
    "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_RESOLUTION\n"
    "*OpenUI *ZVX_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n"
    "*OptionCommand: { \"@PJL SET PAPER = \" \"<0D0A>\" }\n"
    "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A4: \"A4\"\n"
    "*ZVX_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: \"A5\"\n"
    "*DefaultZVX_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4\n"
    "*PageMMValue A4 IDS_PAPERSIZE_A4: \"2100 2970\"\n"
    "*PageValue A4 IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT \"100 118 4760 6779 4960 7015\"\n"
    "*PageValue A4 IDS_PAPERSIZE_A4: IDS_RESOLUTION_600 IDC_PRESET_RADIO_LANDSCAPE ZVX_zdmJobBinder "
    "ZDMJOBBINDER_JOBBINDER \"1 2 3 4\"\n"
    "*PageMMValue A5 IDS_PAPERSIZE_A5: \"1480 2100\"\n"
    "*PageValue A5 IDS_PAPERSIZE_A5: IDS_RESOLUTION_300 IDC_PRESET_RADIO_PORTRAIT \"50 59 1648 2361 1748 2480\"\n"
    "*CloseUI: *ZVX_IDC_PRESET_CHOICE_PAPERSIZE\n"
    "*OpenUI *ZVX_IDC_PRESET_CHOICE_SOURCETRAY: PickSlot\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY1: \"TRAY1\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY2: \"TRAY2\"\n"
    "*ZVX_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_MANUAL: \"MANUAL\"\n"
    "*SlotPaper T1 IDS_SOURCE_TRAY1: { IDS_PAPERSIZE_A4 IDS_PAPERSIZE_A5 IDS_PAPERSIZE_LETTER }\n"
    "*SlotPaper T2 IDS_SOURCE_TRAY2: { IDS_PAPERSIZE_A4 }\n"
    "*CloseUI: *ZVX_IDC_PRESET_CHOICE_SOURCETRAY\n"
    "*OpenUI *ZVX_IDC_EDIT_CHOICE_DUPLEX: Boolean\n"
    "*ZVX_IDC_EDIT_CHOICE_DUPLEX True: \"ON\"\n"
    "*ZVX_IDC_EDIT_CHOICE_DUPLEX False: \"OFF\"\n"
    "*DefaultZVX_IDC_EDIT_CHOICE_DUPLEX: True\n"
    "*CloseUI: *ZVX_IDC_EDIT_CHOICE_DUPLEX\n"
    "*OpenUI *ZVX_IDC_PRESET_EDIT_COPIES: Numeric\n"
    "*NumericValue: \"3 7 1 999 1 10 1 1\"\n"
    "*CloseUI: *ZVX_IDC_PRESET_EDIT_COPIES\n"
    "*OpenUI *ZVX_zdmOSKind: String\n"
    "*StringValue: 32 ASCII | Password\n"
    "*CloseUI: *ZVX_zdmOSKind\n"
    "*OpenUI *ZVX_zdmPrintLog: FontTbl\n"
    "*ZVX_zdmPrintLog ZDMJOBBINDER_OFF: \"T1\"\n"
    "*ZVX_zdmPrintLog ZDMJOBBINDER_PASSTHROUGH: \"T2\"\n"
    "*TTFS Fonts ZDMJOBBINDER_OFF: IDList { { \"Arial\" \"Helvetica\" } { \"Times\" \"Roman\" } }\n"
    "*CloseUI: *ZVX_zdmPrintLog\n"
    "*OpenUI *ZVX_IDC_USER_QUALITY_CHOICE_MODE: PickOne\n"
    "*ZVX_IDC_USER_QUALITY_CHOICE_MODE ZDMJOBBINDER_OFF: \"M0\"\n"
    "*CloseUI: *ZVX_IDC_USER_QUALITY_CHOICE_MODE\n"
    "*Judge 1=Odd: ! ZVX_zdmJobBinder\n"
    "*Judge 2=Pass: ZVX_zdmJobBinder == ZDMJOBBINDER_PASSTHROUGH\n"
    "*Item 1=Opts: { { ZDMJOBBINDER_OFF Odd Pass NULL } { ZDMJOBBINDER_PASSTHROUGH NULL NULL Odd } }\n"
    "*Action 1=SetIt: { { ZVX_zdmJobBinder 2 } { ZVX_IDD_BASIC 1 } }\n"
    "*Transact 1=Run: { { Pass SetIt } { NULL SetIt } }\n"
    "*AlertAction 1=Answers: { { IDYESBUTTON Run ZVX_IDD_BASIC ZVX_IDC_PRESET_CHOICE_PAPERSIZE }\n"
    "    { IDNOBUTTON NULL NULL NULL } }\n"
    "*Alert 1=Warn: { { Pass ZVX_CopiesIllegalMessage MB_ICONSTOP MB_YESNO AlertOkApply Answers } }\n"
    "*Exclusive: {\n"
    "    { ZVX_zdmJobBinder Odd NULL Opts Warn Run NULL Pass }\n"
    "    { ZVX_IDC_PRESET_CHOICE_PAPERSIZE NULL Pass NULL NULL Run Run NULL }\n"
    "}\n"
    "*CommandGroup: JobStart {\n"
    "    Type: StringType 1\n"
    "    Type: GroupType ZVX_zdmJobBinder\n"
    "    Command: Pass {\n"
    "        Type: GroupType ZVX_IDC_PRESET_EDIT_COPIES\n"
    "    } Else {\n"
    "        Type: FontType\n"
    "    }\n"
    "}\n"
    "*CommandGroup: JobEnd { Type: StringType 2 }\n"
    "*DeviceFonts: IDList { { \"Courier\" 1 } { \"Gothic\" 2 } }\n"
    "*FontCartridge: IDList { { \"Card\" 5 } }\n";

// Reads the sample model file named by the build macro in binary mode, so the compiler sees its
// bytes unchanged.
std::string ReadSample() {
  std::ifstream in(ZELM_SAMPLE_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the compile state, or null when the memory reader cannot be opened. The reader is closed
// as soon as compilation returns, whatever its result.
MdlCompileState* CompileText(const std::string& text) {
  MdlReader* reader = MdlReaderOpenMemory(text.data(), static_cast<DWORD>(text.size()));
  if (!reader) return nullptr;
  MdlCompileState* state = MdlCompileReader(reader);
  MdlReaderClose(reader);
  return state;
}

// An empty ImagePtr means either the text did not compile or no image came out of the state.
ImagePtr Build(const std::string& text) {
  MdlCompileState* state = CompileText(text);
  return ImagePtr(state ? MdlImageFromState(state) : nullptr);
}

// Byte-for-byte duplicate of header.totalSize bytes in MdlAlloc memory; a failed allocation yields
// an empty ImagePtr.
ImagePtr Copy(const ModelImage* image) {
  DWORD size = image->header.totalSize;
  auto* copy = static_cast<ModelImage*>(MdlAlloc(size));
  if (copy) std::memcpy(copy, image, size);
  return ImagePtr(copy);
}

// The whole image as a string of totalSize bytes, for equality checks between images.
std::string Bytes(const ModelImage* image) {
  return std::string(reinterpret_cast<const char*>(image), image->header.totalSize);
}

// Walks the descriptor chain by offsets read from the image itself. It starts at the header's
// descriptors field and follows each descriptor's next field until an offset of 0. The cap of
// 100000 entries ends the walk even on a chain that loops back on itself.
std::vector<ULONGLONG> DescriptorOffsets(const ModelImage* image) {
  std::vector<ULONGLONG> out;
  for (ULONGLONG d = Ref(image, offsetof(ModelImageHeader, descriptors)); d && out.size() < 100000;
       d = Ref(image, d + offsetof(ItemDescriptor, next)))
    out.push_back(d);
  return out;
}

// Returns the offset of the first descriptor in chain order whose item field equals item, or 0
// when none matches.
ULONGLONG DescriptorOf(const ModelImage* image, WORD item) {
  for (ULONGLONG d : DescriptorOffsets(image)) {
    if (Get<WORD>(image, d + offsetof(ItemDescriptor, item)) == item) return d;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Describe.

namespace {

// Collects one text record per node, keyed by the node's offset from the image base. The map keeps
// the output in offset order, and a node reached through several references appears once.
class Describer {
 public:
  explicit Describer(const ModelImage* image) : base_(reinterpret_cast<const BYTE*>(image)) {}

  // Builds the header line and the slot line, then walks the descriptors, the exclusives, the five
  // header programs and both font lists into records_, and finally prints each record as @offset
  // followed by its text.
  std::string Run(const ModelImage* image) {
    const ModelImageHeader& h = image->header;
    std::ostringstream head;
    head << "header version=" << Narrow(h.fileVersion) << " size=" << h.totalSize
         << " descriptors=" << Off(h.descriptors) << " exclusives=" << Off(h.exclusives)
         << " ui=" << Wide(h.uiResDllName) << " exc=" << Wide(h.excDepDllName) << " programs=" << Off(h.jobStart) << ","
         << Off(h.jobEnd) << "," << Off(h.docReset) << "," << Off(h.pageStart) << "," << Off(h.pageEnd)
         << " fonts=" << h.deviceFontCount << "," << h.fontCartridgeCount;
    std::ostringstream slots;
    // Only nonzero slots are listed, each as index=offset.
    for (UINT i = 0; i < kMdlSlotCount; ++i) {
      if (h.slots[i]) slots << " " << i << "=" << Off(h.slots[i]);
    }
    for (const ItemDescriptor* d = h.descriptors; d; d = d->next) Descriptor(d);
    for (const ExclusiveEntry* e = h.exclusives; e;) {
      Exclusive(e);
      // The exclusives are stored as an array: a nonzero next only says that another entry follows
      // directly, hence e + 1.
      e = e->next ? e + 1 : nullptr;
    }
    for (const CommandProgram* p : {h.jobStart, h.jobEnd, h.docReset, h.pageStart, h.pageEnd}) Program(p);
    FontList("deviceFonts", h.deviceFonts, h.deviceFontCount);
    FontList("fontCartridges", h.fontCartridges, h.fontCartridgeCount);
    std::string out = head.str() + "\nslots" + slots.str() + "\n";
    for (const auto& record : records_) out += "@" + std::to_string(record.first) + " " + record.second + "\n";
    return out;
  }

 private:
  // Null maps to 0, the value printed for every absent link.
  ULONGLONG Off(const void* p) const { return p ? static_cast<const BYTE*>(p) - base_ : 0; }
  // Keeps only the low byte of each wide character; a null text gives an empty string.
  static std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
  }
  static std::string Wide(const WCHAR* text) { return text ? "\"" + Narrow(text) + "\"" : "-"; }
  static std::string Str(const char* text) { return text ? "\"" + std::string(text) + "\"" : "-"; }
  // Null counts as seen, so the same test that stops revisits also skips absent links.
  bool Seen(const void* p) { return !p || records_.count(Off(p)) != 0; }
  // A later Put at the same offset overwrites the earlier text.
  void Put(const void* p, const std::string& text) { records_[Off(p)] = text; }

  // Prints the descriptor, its command pair and its values. Values already recorded through an
  // earlier descriptor are skipped whole, option lists included.
  void Descriptor(const ItemDescriptor* d) {
    std::ostringstream s;
    s << "descriptor id=" << d->identifier << " variant=" << d->variant << " item=" << d->item << " type=" << d->type
      << " default=" << d->defaultValue << " pair=" << Off(d->commands) << " exclusive=" << Off(d->exclusive)
      << " values=" << Off(d->values);
    Put(d, s.str());
    if (!Seen(d->commands)) Put(d->commands, "pair " + Str(d->commands->first) + " " + Str(d->commands->second));
    if (Seen(d->values)) return;
    // The layout of the value record is chosen by the base type of d->type; any base type other
    // than boolean, numeric or string is read as a chain of option entries.
    WORD base = MdlBaseType(d->type);
    if (base == MDL_TYPE_BOOLEAN) {
      const auto* b = static_cast<const BooleanValues*>(d->values);
      Put(b, "boolean default=" + std::to_string(b->defaultValue) + " " + Str(b->trueCommand) + " " +
                 Str(b->falseCommand));
    } else if (base == MDL_TYPE_NUMERIC) {
      const auto* r = static_cast<const NumericRange*>(d->values);
      std::ostringstream n;
      n << "numeric";
      for (SHORT f : r->fields) n << " " << f;
      n << " default=" << r->defaultValue << " min=" << r->minimum << " max=" << r->maximum;
      Put(r, n.str());
    } else if (base == MDL_TYPE_STRING) {
      const auto* f = static_cast<const StringFormat*>(d->values);
      Put(f, "string default=" + std::to_string(f->defaultValue) + " max=" + std::to_string(f->maxLength) +
                 " charset=" + std::to_string(f->charset) + " display=" + std::to_string(f->display));
    } else {
      for (const auto* e = static_cast<const OptionEntry*>(d->values); e; e = e->next) Entry(base, e);
    }
  }

  // Page, slot and font-table entries begin with an OptionEntry and are cast to their larger
  // records by base, so base must be the base type of the descriptor the entry came from.
  void Entry(WORD base, const OptionEntry* e) {
    std::ostringstream s;
    s << "entry option=" << e->optionId << " " << Str(e->command) << " next=" << Off(e->next);
    if (base == MDL_TYPE_PICK_PAGE) {
      const auto* p = reinterpret_cast<const PageOptionEntry*>(e);
      s << " size=" << p->paperWidth << "x" << p->paperLength;
      // Each page area prints its resolution, orientation, condition pair, four printable-area
      // values, its paper size and its own offset.
      for (const PageAreaEntry* a = p->areas; a; a = a->next) {
        s << " [" << a->resolution << " " << a->orientation << " " << a->conditionIdentifier << "="
          << a->conditionValue << " " << a->left << " " << a->top << " " << a->printableWidth << " "
          << a->printableLength << " " << a->paperWidth << " " << a->paperLength << " @" << Off(a) << "]";
      }
    } else if (base == MDL_TYPE_PICK_SLOT) {
      const auto* p = reinterpret_cast<const SlotOptionEntry*>(e);
      s << " papers=" << Off(p->papers) << ":";
      // paperCount bounds the read of the papers array.
      for (LONG i = 0; i < p->paperCount; ++i) s << " " << p->papers[i];
    } else if (base == MDL_TYPE_FONT_TABLE) {
      const auto* f = reinterpret_cast<const FontTableEntry*>(e);
      for (LONG i = 0; i < f->pairCount; ++i) s << " " << Str(f->trueTypeNames[i]) << "=" << Str(f->deviceNames[i]);
    }
    Put(e, s.str());
  }

  // A condition program is a run of cells that ends at the operator cell whose operand is
  // COND_OP_END. Programs shared by several rules, such as one judge used in many places, print
  // once.
  void Condition(const CondCell* program) {
    if (Seen(program)) return;
    std::ostringstream s;
    s << "judge";
    for (const CondCell* c = program;; ++c) {
      s << " " << c->kind << ":" << c->operand;
      if (c->kind == COND_CELL_OPERATOR && c->operand == COND_OP_END) break;
    }
    Put(program, s.str());
  }

  // Follows every rule reachable from the entry: its conditions, item rules, alerts with their
  // answers, and both transact lists. Each chain stops at null or at a node already recorded.
  void Exclusive(const ExclusiveEntry* e) {
    std::ostringstream s;
    s << "exclusive id=" << e->identifier << " next=" << (e->next ? 1 : 0) << " hide=" << Off(e->hide.ptr)
      << " disable=" << Off(e->disable.ptr) << " items=" << Off(e->items.ptr) << " alerts=" << Off(e->alerts.ptr)
      << " transacts=" << Off(e->transacts.ptr) << "," << Off(e->transacts2.ptr) << " lock=" << Off(e->lock.ptr);
    Put(e, s.str());
    for (const CondCell* c : {e->hide.ptr, e->disable.ptr, e->lock.ptr}) Condition(c);
    for (const ItemRuleEntry* i = e->items.ptr; i && !Seen(i); i = i->next.ptr) {
      Put(i, "item option=" + std::to_string(i->optionId) + " hide=" + std::to_string(Off(i->hide.ptr)) +
                 " disable=" + std::to_string(Off(i->disable.ptr)) + " lock=" + std::to_string(Off(i->lock.ptr)) +
                 " next=" + std::to_string(Off(i->next.ptr)));
      for (const CondCell* c : {i->hide.ptr, i->disable.ptr, i->lock.ptr}) Condition(c);
    }
    for (const AlertEntry* a = e->alerts.ptr; a && !Seen(a); a = a->next.ptr) {
      std::ostringstream t;
      t << "alert message=" << a->messageId << " icon=" << a->icon << " buttons=" << a->buttons
        << " timing=" << a->timing << " condition=" << Off(a->condition.ptr)
        << " answers=" << Off(a->alertActions.ptr) << " next=" << Off(a->next.ptr);
      Put(a, t.str());
      Condition(a->condition.ptr);
      // Each answer's transacts are walked here, so a transact also listed on the exclusive is
      // already recorded when the exclusive's own lists reach it.
      for (const AlertActionEntry* x = a->alertActions.ptr; x && !Seen(x); x = x->next.ptr) {
        std::ostringstream u;
        u << "answer " << x->answer << " page=" << x->pageId << " control=" << x->controlId
          << " transacts=" << Off(x->transacts.ptr) << " next=" << Off(x->next.ptr);
        Put(x, u.str());
        Transacts(x->transacts.ptr);
      }
    }
    Transacts(e->transacts.ptr);
    Transacts(e->transacts2.ptr);
  }

  // Prints each transact with its condition and then its action chain. A transact reached from
  // both an alert answer and an exclusive is printed once.
  void Transacts(const TransactEntry* t) {
    for (; t && !Seen(t); t = t->next.ptr) {
      Put(t, "transact condition=" + std::to_string(Off(t->condition.ptr)) +
                 " actions=" + std::to_string(Off(t->actions.ptr)) + " next=" + std::to_string(Off(t->next.ptr)));
      Condition(t->condition.ptr);
      for (const ActionEntry* a = t->actions.ptr; a && !Seen(a); a = a->next.ptr) {
        Put(a, "action target=" + std::to_string(a->target) + " kind=" + std::to_string(a->targetKind) +
                   " value=" + std::to_string(a->value) + " next=" + std::to_string(Off(a->next.ptr)));
      }
    }
  }

  // The record for p is stored before its statements are read. A conditional statement recurses
  // into its own program, so nested programs of any depth are listed.
  void Program(const CommandProgram* p) {
    if (!p) return;
    Put(p, "program condition=" + std::to_string(Off(p->condition.ptr)) + " then=" + std::to_string(Off(p->thenList)) +
               " else=" + std::to_string(Off(p->elseList)));
    Condition(p->condition.ptr);
    for (const CommandStatement* list : {p->thenList, p->elseList}) {
      for (const CommandStatement* st = list; st; st = st->next) {
        std::ostringstream s;
        s << "statement kind=" << st->kind << " next=" << Off(st->next);
        // The statement kind selects the larger record to read. Group statements add identifier
        // and variant; string statements add the length, the text and the offset of the text.
        if (st->kind == COMMAND_GROUP_TYPE) {
          const auto* g = reinterpret_cast<const CommandGroupStatement*>(st);
          s << " identifier=" << g->identifier << " variant=" << g->variant;
        } else if (st->kind == COMMAND_STRING_TYPE) {
          const auto* c = reinterpret_cast<const CommandStringStatement*>(st);
          s << " length=" << c->length << " " << Str(c->string) << " at=" << Off(c->string);
        } else if (st->kind == COMMAND_CONDITIONAL) {
          const auto* c = reinterpret_cast<const CommandCondStatement*>(st);
          s << " program=" << Off(c->program);
          Program(c->program);
        }
        Put(st, s.str());
      }
    }
  }

  // list is an array of count pointers. The record is keyed by the array's offset, and each font
  // prints as number=name@offset.
  void FontList(const char* name, FontListEntry* const* list, DWORD count) {
    if (!list) return;
    std::ostringstream s;
    s << name;
    for (DWORD i = 0; i < count; ++i) {
      s << " " << list[i]->number << "=" << Str(list[i]->name) << "@" << Off(list[i]);
    }
    Put(list, s.str());
  }

  const BYTE* base_;
  std::map<ULONGLONG, std::string> records_;
};

}  // namespace

// A fresh Describer per call, so records of one image never mix into another image's listing.
std::string Describe(const ModelImage* image) { return Describer(image).Run(image); }

// ---------------------------------------------------------------------------
// Files.

void WriteFile(const std::u16string& path, const std::string& bytes) {
  // CREATE_ALWAYS replaces any existing file, so the file ends up holding exactly these bytes; a
  // failed or short write fails the test.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
  CloseHandle(file);
}

// Returns false when the file cannot be opened. An empty file skips the ReadFile call and still
// succeeds, since read stays 0. Only the low 32 bits of the size are read.
bool ReadFile(const std::u16string& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(file, nullptr);
  bytes->assign(size, '\0');
  DWORD read = 0;
  BOOL ok = size == 0 || ::ReadFile(file, bytes->data(), size, &read, nullptr);
  CloseHandle(file);
  return ok && read == size;
}

// Any readable attributes count as existing, directories included.
bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Returns a zeroed FILETIME, and records a nonfatal failure, when the file cannot be opened.
FILETIME LastWrite(const std::u16string& path) {
  FILETIME time = {};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  if (file != INVALID_HANDLE_VALUE) {
    GetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
  }
  return time;
}

// Only the last-write time changes; the null arguments leave the creation and access times as they
// are.
void SetLastWrite(const std::u16string& path, const FILETIME& time) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

// Joins the two halves into one 64-bit count, adds the signed shift in 100 ns units and splits the
// sum again. For example, 10000000 moves the time one second forward and -10000000 one second
// back; the unsigned wrap gives the same result as a signed subtraction.
FILETIME Shifted(FILETIME time, LONGLONG hundredsOfNs) {
  ULONGLONG value = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  value += hundredsOfNs;
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// ---------------------------------------------------------------------------
// Machine.

void ImageMachineTest::SetUp() {
  MachineTest::SetUp();
  // Process state and the model cache are reset after the base setup, so images and contexts from
  // an earlier test cannot reach this one.
  zelm::test::ResetProcessState();
  MdlFreeCache();
  // Pins the profile to administrator rights and a tick count of 1000000, so every test sees the
  // same values.
  zwin::MachineProfile profile = zwin::GetMachineProfile();
  profile.isAdmin = true;
  profile.tickCount = 1000000;
  zwin::SetMachineProfile(profile);
}

// Runs after the subclass has destroyed its context. It resets state, frees the cache, closes
// every handle InstallPrinter opened and removes the host folder; the error_code overload keeps a
// failed removal from throwing.
void ImageMachineTest::TearDown() {
  zelm::test::ResetProcessState();
  MdlFreeCache();
  for (HANDLE h : handles_) ClosePrinter(h);
  handles_.clear();
  if (!hostFolder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(hostFolder_, ec);
  }
  MachineTest::TearDown();
}

// Each call makes a new temporary folder holding placeholder driver and config files and the given
// data text. It then installs the driver, adds the printer and opens it with full access.
// Installation or open failures are nonfatal, so callers must check the returned handle for null.
HANDLE ImageMachineTest::InstallPrinter(const std::string& dataFileText) {
  hostFolder_ = zwin_test::MakeTempFolder("zelm-image-driver-");
  EXPECT_FALSE(hostFolder_.empty());
  for (const char* file : {"zelmgr.dll", "zelmui.dll"}) std::ofstream(hostFolder_ + "/" + file) << "contents";
  // Binary mode writes the model text byte for byte, with no newline translation.
  std::ofstream(hostFolder_ + "/zelm.zmd", std::ios::binary) << dataFileText;
  zwin::setup::DriverSpec driver;
  driver.name = u"ZELM Image Driver";
  driver.hostFolder = hostFolder_;
  driver.driverFile = u"zelmgr.dll";
  driver.dataFile = u"zelm.zmd";
  driver.configFile = u"zelmui.dll";
  zwin::setup::PrinterSpec printer;
  printer.name = u"ZELM Image";
  printer.driverName = driver.name;
  std::string message;
  EXPECT_EQ(zwin::setup::InstallDriverAndAddPrinter(driver, printer, &message), ERROR_SUCCESS) << message;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  std::u16string name = printer.name;
  EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
  // The handle is kept only when the open succeeded, and TearDown closes it.
  if (handle) handles_.push_back(handle);
  return handle;
}

// Full path of a file in the installed driver directory; the fixtures use it to load the built
// resource module.
std::u16string ImageMachineTest::DriverFile(const char16_t* name) { return zwin::setup::DriverDirectory() + name; }

// Passes the same printer handle twice, with kind CTXK_UI. The caller owns the returned context
// and destroys it with SettingsContextDestroy before TearDown.
SettingsContext* ImageMachineTest::CreateContext(HANDLE printer, WORD flags) {
  return SettingsContextCreate(printer, printer, flags, CTXK_UI, 0, nullptr, nullptr);
}

}  // namespace img_test
