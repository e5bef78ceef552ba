// The compile loop, the keyword dispatcher, the compile state and the
// version probe of the model description.
#include "model/mdl_compile.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "services/text_convert.h"

namespace {

// The hook and its user pointer are process-wide; MdlCompileReader copies both into each new
// compile state, so a change made during a compilation reaches only compilations that start later.
MdlDiagnosticHook g_hook = nullptr;
void* g_hookUser = nullptr;

// Every rule entry starts with its next pointer, so the first pointer-sized word of an entry is
// read before the entry is freed.
void FreeRuleEntries(void* entry) {
  while (entry) {
    void* next = *static_cast<void**>(entry);
    MdlFree(entry);
    entry = next;
  }
}

void FreeHeader(ModelImageHeader* header) {
  if (!header) return;
  // A value list or record belongs to the descriptor whose variant word is
  // 0; a command pair may be shared and is freed once.
  for (ItemDescriptor* d = header->descriptors; d; d = d->next) {
    if (d->variant == 0) {
      MdlFreeValues(MdlBaseType(d->type), d->values);
      d->values = nullptr;
    }
  }
  // Command pairs are reached only through the descriptors, so they are collected into a set while
  // every descriptor is still alive; the set frees each distinct pair once, however many
  // descriptors share it.
  std::unordered_set<OptionCommandPair*> pairs;
  for (ItemDescriptor* d = header->descriptors; d; d = d->next) {
    if (d->commands) pairs.insert(d->commands);
  }
  for (OptionCommandPair* pair : pairs) {
    MdlFree(pair->first);
    MdlFree(pair->second);
    MdlFree(pair);
  }
  // Descriptors are freed last because both loops above read through them.
  ItemDescriptor* d = header->descriptors;
  while (d) {
    ItemDescriptor* next = d->next;
    MdlFree(d);
    d = next;
  }
  MdlFree(header->uiResDllName);
  MdlFree(header->excDepDllName);
  MdlFreeProgram(header->jobStart);
  MdlFreeProgram(header->jobEnd);
  MdlFreeProgram(header->docReset);
  MdlFreeProgram(header->pageStart);
  MdlFreeProgram(header->pageEnd);
  MdlFreeFontList(header->deviceFonts, header->deviceFontCount);
  MdlFreeFontList(header->fontCartridges, header->fontCartridgeCount);
  MdlFree(header);
}

// A conditional statement owns a nested program, which is freed through MdlFreeProgram and so
// recurses into its own lists; a string statement owns its string; any other kind owns only
// itself.
void FreeStatementList(CommandStatement* statement) {
  while (statement) {
    CommandStatement* next = statement->next;
    if (statement->kind == COMMAND_CONDITIONAL) {
      MdlFreeProgram(reinterpret_cast<CommandCondStatement*>(statement)->program);
    } else if (statement->kind == COMMAND_STRING_TYPE) {
      MdlFree(reinterpret_cast<CommandStringStatement*>(statement)->string);
    }
    MdlFree(statement);
    statement = next;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Freeing records.

void MdlFreeValues(WORD type, void* values) {
  if (!values) return;
  switch (type) {
    case MDL_TYPE_BOOLEAN: {
      auto* b = static_cast<BooleanValues*>(values);
      MdlFree(b->trueCommand);
      MdlFree(b->falseCommand);
      MdlFree(b);
      return;
    }
    case MDL_TYPE_NUMERIC:
    case MDL_TYPE_STRING:
      MdlFree(values);
      return;
    default:
      break;
  }
  // A type with both low bits clear is freed as one block; any other type that reaches this point
  // is walked as a linked OptionEntry list.
  if ((type & 3) == 0) {
    MdlFree(values);  // no statement makes a record for another type
    return;
  }
  auto* entry = static_cast<OptionEntry*>(values);
  while (entry) {
    OptionEntry* next = entry->next;
    MdlFree(entry->command);
    // Some list types own more than the command: page entries own a chain of areas, slot entries
    // own one papers block, and font-table entries own pairCount name pairs plus the two arrays
    // that hold them.
    if (type == MDL_TYPE_PICK_PAGE) {
      PageAreaEntry* area = reinterpret_cast<PageOptionEntry*>(entry)->areas;
      while (area) {
        PageAreaEntry* following = area->next;
        MdlFree(area);
        area = following;
      }
    } else if (type == MDL_TYPE_PICK_SLOT) {
      MdlFree(reinterpret_cast<SlotOptionEntry*>(entry)->papers);
    } else if (type == MDL_TYPE_FONT_TABLE) {
      auto* font = reinterpret_cast<FontTableEntry*>(entry);
      for (LONG i = 0; i < font->pairCount; ++i) {
        MdlFree(font->trueTypeNames[i]);
        MdlFree(font->deviceNames[i]);
      }
      MdlFree(font->trueTypeNames);
      MdlFree(font->deviceNames);
    }
    MdlFree(entry);
    entry = next;
  }
}

void MdlFreeProgram(CommandProgram* program) {
  if (!program) return;
  FreeStatementList(program->thenList);
  FreeStatementList(program->elseList);
  MdlFree(program);
}

void MdlFreeFontList(FontListEntry** list, UINT count) {
  if (!list) return;
  for (UINT i = 0; i < count; ++i) {
    // An entry of the array may be null; its name is freed only when the entry exists, and MdlFree
    // takes the null entry itself.
    if (list[i]) MdlFree(list[i]->name);
    MdlFree(list[i]);
  }
  MdlFree(list);
}

// ---------------------------------------------------------------------------
// Compile state.

MdlCompileState* MdlCompileStateCreate() {
  // MdlAlloc zero-fills, so every list, tail, open-block field, counter and hook of the state
  // starts null or zero, and the header does too.
  auto* state = static_cast<MdlCompileState*>(MdlAlloc(sizeof(MdlCompileState)));
  if (!state) return nullptr;
  state->header = static_cast<ModelImageHeader*>(MdlAlloc(sizeof(ModelImageHeader)));
  if (!state->header) {
    MdlFree(state);
    return nullptr;
  }
  // The keyword starts as the empty string, the same value it has between statements.
  state->keyword = "";
  return state;
}

void MdlCompileStateFree(MdlCompileState* state) {
  if (!state) return;
  FreeHeader(state->header);
  MdlFree(state->openItemName);
  CommandStringEntry* cs = state->commandStrings;
  while (cs) {
    CommandStringEntry* next = cs->next;
    MdlFree(cs->bytes);
    MdlFree(cs);
    cs = next;
  }
  JudgeEntry* judge = state->judges;
  while (judge) {
    JudgeEntry* next = judge->next;
    MdlFree(judge->program);
    MdlFree(judge);
    judge = next;
  }
  // Each rule kind has its own chain of groups, and each group owns a chain of rule entries.
  for (RuleGroup* group : state->groups) {
    while (group) {
      RuleGroup* next = group->next;
      FreeRuleEntries(group->first);
      MdlFree(group);
      group = next;
    }
  }
  FreeRuleEntries(state->exclusives);
  MdlFree(state);
}

// ---------------------------------------------------------------------------
// Diagnostics.

MdlDiagnosticHook MdlSetDiagnosticHook(MdlDiagnosticHook hook, void* user) {
  // The previous hook is returned so that a caller can put it back afterwards.
  MdlDiagnosticHook previous = g_hook;
  g_hook = hook;
  g_hookUser = user;
  return previous;
}

MdlDiagnosticHook MdlGetDiagnosticHook(void** user) {
  if (user) *user = g_hookUser;
  return g_hook;
}

void MdlReport(MdlCompileState* state, UINT code, const char* detail) {
  if (!state) return;
  // The count rises even when no hook is set; MdlDispatchLine compares it before and after a
  // handler runs.
  ++state->diagnosticCount;
  if (!state->hook) return;
  MdlDiagnostic diagnostic{state->line, code, state->keyword ? state->keyword : "", detail ? detail : ""};
  state->hook(state->hookUser, &diagnostic);
}

// ---------------------------------------------------------------------------
// Dispatch and compilation.

int MdlDispatchLine(MdlCompileState* state, MdlStatement* statement) {
  const char* keyword = statement->keyword.bytes;
  state->keyword = keyword;
  UINT before = state->diagnosticCount;
  // The value routines use each text's length as their cursor.
  for (MdlText* text : {&statement->word1, &statement->word2, &statement->value}) text->length = 0;
  // The option and Default statements of an open block are tried before the table. For the open
  // item "PageSize", "*PageSize" goes to MdlHandleOption and "*DefaultPageSize" goes to
  // MdlHandleDefault (keyword + 7 skips "Default"). If either refuses, the keyword is then looked
  // up in the table.
  if (state->openItemName) {
    if (std::strcmp(keyword, state->openItemName) == 0) {
      if (MdlHandleOption(state, statement)) return 0;
    } else if (std::strncmp(keyword, "Default", 7) == 0 && std::strcmp(keyword + 7, state->openItemName) == 0) {
      if (MdlHandleDefault(state, statement)) return 0;
    }
  }
  int row = -1;
  // The hint is 1 + the row of the last keyword found, so a run of statements with the same
  // keyword skips the linear search; the range check keeps hint - 1 inside the table.
  LONG hint = state->keywordHint;
  if (hint > 0 && hint <= kMdlKeywordCount && std::strcmp(g_modelKeywordTable[hint - 1].keyword, keyword) == 0) {
    row = hint - 1;
  } else {
    // The table ends with a row whose keyword is null.
    for (int i = 0; g_modelKeywordTable[i].keyword; ++i) {
      if (std::strcmp(g_modelKeywordTable[i].keyword, keyword) == 0) {
        row = i;
        break;
      }
    }
  }
  if (row < 0) {
    state->keywordHint = 0;
    MdlReport(state, MDL_DIAG_UNKNOWN_KEYWORD, keyword);
    return 3;
  }
  state->keywordHint = row + 1;
  if (g_modelKeywordTable[row].handler(state, statement)) return 0;
  // The generic refusal is reported only when the handler reported nothing itself, so each refused
  // statement gets at least one diagnostic.
  if (state->diagnosticCount == before) MdlReport(state, MDL_DIAG_REFUSED, nullptr);
  return 3;
}

namespace {

// A skipped line is reported as a statement of its own line, with its first
// bytes as the detail.
void ReportSkippedLine(void* user, UINT line, const char* bytes, UINT length) {
  auto* state = static_cast<MdlCompileState*>(user);
  // At most 60 bytes are shown, and the std::string copy adds the terminating NUL to the reader's
  // bytes.
  constexpr UINT kShown = 60;
  std::string detail(bytes, length < kShown ? length : kShown);
  // The line and keyword are swapped in only for this report and then restored, so the statement
  // being compiled keeps its own values.
  UINT savedLine = state->line;
  const char* savedKeyword = state->keyword;
  state->line = line;
  state->keyword = "";
  MdlReport(state, MDL_DIAG_SKIPPED_LINE, detail.c_str());
  state->line = savedLine;
  state->keyword = savedKeyword;
}

}  // namespace

MdlCompileState* MdlCompileReader(MdlReader* reader) {
  if (!reader) return nullptr;
  MdlStatement* statement = MdlStatementCreate();
  MdlCompileState* state = MdlCompileStateCreate();
  if (!statement || !state) {
    MdlStatementFree(statement);
    MdlCompileStateFree(state);
    return nullptr;
  }
  // The hook is copied here, at the start of the compilation.
  state->hook = g_hook;
  state->hookUser = g_hookUser;
  // The reader's own skipped-line hook is saved and put back before returning, because the reader
  // stays open for the caller.
  MdlSkippedLineHook savedSkip = reader->skippedLine;
  void* savedSkipUser = reader->skippedLineUser;
  reader->skippedLine = ReportSkippedLine;
  reader->skippedLineUser = state;
  // MdlNamesBegin and MdlNamesEnd bracket the whole read loop around the process-wide name lists.
  MdlNamesBegin();
  int rc;
  for (;;) {
    rc = MdlReadStatement(statement, reader);
    // The line is set before dispatch, so reports from the handlers carry the statement's own
    // line.
    state->line = reader->statementLine;
    if (rc == MDL_READ_OK) {
      MdlDispatchLine(state, statement);
    } else if (rc == MDL_READ_BAD) {
      state->keyword = statement->keyword.bytes;
      MdlReport(state, MDL_DIAG_BAD_STATEMENT, nullptr);
    } else {
      break;
    }
  }
  if (rc == MDL_READ_END && reader->inStatement) {
    state->keyword = statement->keyword.bytes;
    MdlReport(state, MDL_DIAG_INCOMPLETE, nullptr);
  }
  state->keyword = "";
  reader->skippedLine = savedSkip;
  reader->skippedLineUser = savedSkipUser;
  MdlNamesEnd();
  MdlStatementFree(statement);
  // Any end code other than MDL_READ_END discards the state, even when statements were already
  // compiled.
  if (rc != MDL_READ_END) {
    MdlCompileStateFree(state);
    return nullptr;
  }
  return state;
}

MdlCompileState* MdlCompileDataFile(const WCHAR* path) {
  MdlReader* reader = MdlReaderOpen(path);
  if (!reader) return nullptr;
  MdlCompileState* state = MdlCompileReader(reader);
  // The reader is closed whether or not the compilation produced a state.
  MdlReaderClose(reader);
  return state;
}

int MdlReadFileVersion(const WCHAR* path, WCHAR* buffer) {
  MdlStatement* statement = MdlStatementCreate();
  MdlReader* reader = statement ? MdlReaderOpen(path) : nullptr;
  if (statement && reader) {
    int rc;
    // The file is scanned without a compile state and refused statements are passed over; the scan
    // stops at the first FileVersion statement or when reading ends.
    while ((rc = MdlReadStatement(statement, reader)) == MDL_READ_OK || rc == MDL_READ_BAD) {
      if (rc == MDL_READ_OK && std::strcmp(statement->keyword.bytes, "FileVersion") == 0) {
        // At most kMdlFileVersionChars - 1 characters are converted.
        if (buffer) AnsiToWide(buffer, statement->value.bytes, kMdlFileVersionChars - 1);
        break;
      }
    }
  }
  MdlReaderClose(reader);
  MdlStatementFree(statement);
  return 1;
}
