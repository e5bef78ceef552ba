// CommandGroup: the PJL text programs run at job and page boundaries.
//   CommandGroup: <event> { <statement>... }
//   Command[:] <Judge reference> { ... } [ElseIf[:] <Judge reference> { ... }] [Else[:] { ... }]
//   Type[:] GroupType[:] <identifier> [<variant>] | StringType[:] <number> | FontType
#include <cstring>

#include "model/mdl_compile.h"
#include "model/model_lookup.h"

namespace {

// The table ends at the null row. MdlLookupName answering 0 is read as an unknown name in
// MdlKeyCommandGroup.
const MdlNameRow kEvents[] = {
    {"JobStart", MDL_EVENT_JOB_START},   {"JobEnd", MDL_EVENT_JOB_END},       {"PageStart", MDL_EVENT_PAGE_START},
    {"PageEnd", MDL_EVENT_PAGE_END},     {"DocReset", MDL_EVENT_DOC_RESET},   {nullptr, 0},
};

// MdlCmdBlock sends kind 1 to ParseConditional and any other non-zero kind to ParseType.
const MdlNameRow kStatementKinds[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
// ParseType handles kinds 1 and 2 by name; any other non-zero kind becomes a FontType statement.
const MdlNameRow kTypeKinds[] = {{"GroupType", 1}, {"StringType", 2}, {"FontType", 4}, {nullptr, 0}};

// Consumes a ':' after the word just read, when one follows.
void OptionalColon(MdlText* value, BYTE terminator) {
  // The terminator is the byte that ended the word. Otherwise blanks are skipped and stay consumed
  // even when no ':' follows.
  if (terminator == ':') return;  // consumed with the word
  while (MdlIsBlank(MdlPeek(value))) ++value->length;
  if (MdlPeek(value) == ':') ++value->length;
}

// The word at the cursor, not consumed (copied into `word`).
void PeekWord(const MdlText* value, char* word, UINT size) {
  // At most size-1 bytes are copied and value->length is not moved. With size 8, "ElseIfXY" is cut
  // to "ElseIfX".
  UINT i = 0;
  const char* s = value->bytes + value->length;
  while (s[i] && !MdlIs(static_cast<BYTE>(s[i]), MDL_CC_SEPARATOR) && i + 1 < size) {
    word[i] = s[i];
    ++i;
  }
  word[i] = 0;
}

// The Judge number a Command or ElseIf names; *isJudge when it names one.
WORD CommandCondition(MdlCompileState* state, const char* ref, bool* isJudge) {
  *isJudge = false;
  // No reference gives condition 0 with isJudge false.
  if (!ref || !*ref) return 0;
  DWORD r = MdlRefKind(ref);
  if (r == 0) return 0;  // NULL: always
  // The high word of MdlRefKind's result is the reference kind and the low word is the Judge
  // number.
  if ((r >> 16) == MDL_REF_JUDGE) {
    *isJudge = true;
    return static_cast<WORD>(r);
  }
  if ((r >> 16) == MDL_REF_NAME) {
    WORD number = MdlNameFind(ref, MDL_RULE_JUDGE);
    if (number) {
      *isJudge = true;
      return number;
    }
  }
  // Unknown names give condition 0 and isJudge false, so no Else or ElseIf is parsed after such a
  // block.
  MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, ref);
  return 0;
}

// A conditional statement: the reference, '{' and the nested block. Null
// when the statement is dropped; *refused when a bound was passed.
CommandStatement* ParseConditional(MdlCompileState* state, MdlText* value, UINT depth, int* refused) {
  BYTE end = 0;
  char buffer[kMdlTokenMax];
  char* ref = MdlNextWord(value, buffer, &end);
  bool isJudge = false;
  WORD judge = CommandCondition(state, ref, &isJudge);
  // A missing '{' drops the statement without refusing the whole group.
  if (!MdlSkipPast(value, '{')) {
    MdlReport(state, MDL_DIAG_RECORD_DROPPED, "Command without its block");
    return nullptr;
  }
  // Else or ElseIf is allowed only after a Judge condition. depth + 1 lets MdlCmdBlock enforce the
  // nesting bound.
  CommandProgram* nested = MdlCmdBlock(state, value, isJudge ? TRUE : FALSE, depth + 1, refused);
  // On refusal the inner MdlCmdBlock has already freed its own program.
  if (*refused) return nullptr;
  if (!nested) {
    MdlReport(state, MDL_DIAG_RECORD_DROPPED, "empty Command block");
    return nullptr;
  }
  // The condition is stored on the nested program; it is 0 when no Judge was named.
  nested->condition.raw = judge;
  auto* statement = static_cast<CommandCondStatement*>(MdlAlloc(sizeof(CommandCondStatement)));
  if (!statement) {
    MdlFreeProgram(nested);
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    *refused = 1;
    return nullptr;
  }
  statement->head.kind = COMMAND_CONDITIONAL;
  statement->program = nested;
  return &statement->head;
}

// A Type statement after "Type"; null when it is dropped.
CommandStatement* ParseType(MdlCompileState* state, MdlText* value, int* refused) {
  BYTE end = 0;
  char buffer[kMdlTokenMax];
  char* word = MdlNextWord(value, buffer, &end);
  // A missing word gives kind 0 and is reported as a name not found.
  LONG kind = word ? MdlLookupName(kTypeKinds, word) : 0;
  if (kind == 0) {
    MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word ? word : "");
    return nullptr;
  }
  OptionalColon(value, end);
  if (kind == 1) {
    char* name = MdlNextWord(value, buffer, &end);
    const IdentifierRecord* id = name && *name ? IdentifierFindByName(name) : nullptr;
    if (!id) {
      MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, name ? name : "");
      // The rest of the line goes with it.
      if (!MdlIsLineEnd(end)) {
        while (MdlPeek(value) && !MdlIsLineEnd(MdlPeek(value))) ++value->length;
      }
      return nullptr;
    }
    SHORT variant = 0;
    // A name that ended at the end of text (end 0) or at a line end has no variant, which stays 0.
    if (end != 0 && !MdlIsLineEnd(end)) {
      while (MdlIsBlank(MdlPeek(value))) ++value->length;
      UINT used = 0;
      // used gives the bytes consumed. The value is cut to SHORT, so 70000 would be stored as
      // 4464.
      variant = static_cast<SHORT>(MdlParseSignedInt(value->bytes + value->length, &used));
      value->length += used;
    }
    auto* s = static_cast<CommandGroupStatement*>(MdlAlloc(sizeof(CommandGroupStatement)));
    if (!s) {
      *refused = 1;
      MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
      return nullptr;
    }
    s->head.kind = COMMAND_GROUP_TYPE;
    s->identifier = id->identifier;
    s->variant = variant;
    return &s->head;
  }
  if (kind == 2) {
    char* number = MdlNextWord(value, buffer, &end);
    WORD n = number ? static_cast<WORD>(MdlLabelNumber(number)) : 0;
    // A missing word or a label number of 0 drops the statement.
    if (!n) {
      MdlReport(state, MDL_DIAG_RECORD_DROPPED, "StringType without a CommandString number");
      return nullptr;
    }
    auto* s = static_cast<CommandStringStatement*>(MdlAlloc(sizeof(CommandStringStatement)));
    if (!s) {
      *refused = 1;
      MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
      return nullptr;
    }
    s->head.kind = COMMAND_STRING_TYPE;
    s->length = n;  // the number until serialisation
    return &s->head;
  }
  // Only FontType reaches here; its statement carries nothing beyond the head.
  auto* s = static_cast<CommandStatement*>(MdlAlloc(sizeof(CommandStatement)));
  if (!s) {
    *refused = 1;
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return nullptr;
  }
  s->kind = COMMAND_FONT_TYPE;
  return s;
}

}  // namespace

// Statements are read until NUL, '}' or an unknown word, then an optional Else or ElseIf follows.
// Null means either refusal (*refused set to 1) or an empty block.
CommandProgram* MdlCmdBlock(MdlCompileState* state, MdlText* value, BOOL allowElse, UINT depth, int* refused) {
  if (depth > kMdlCommandMaxNesting) {
    MdlReport(state, MDL_DIAG_REFUSED, "Command blocks nested too deep");
    *refused = 1;
    return nullptr;
  }
  auto* program = static_cast<CommandProgram*>(MdlAlloc(sizeof(CommandProgram)));
  if (!program) {
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    *refused = 1;
    return nullptr;
  }
  // The tail pointer appends statements in source order without walking the list.
  CommandStatement** tail = &program->thenList;
  for (;;) {
    BYTE c = MdlSkipSpace(value);
    if (c == 0) break;
    if (c == '}') {
      ++value->length;
      break;
    }
    BYTE end = 0;
    char buffer[kMdlTokenMax];
    char* word = MdlNextWord(value, buffer, &end);
    LONG kind = word ? MdlLookupName(kStatementKinds, word) : 0;
    if (kind == 0) {
      // Anything else ends the block.
      MdlReport(state, MDL_DIAG_NO_EFFECT, word && *word ? word : "unexpected byte ends the block");
      break;
    }
    OptionalColon(value, end);
    CommandStatement* statement =
        kind == 1 ? ParseConditional(state, value, depth, refused) : ParseType(state, value, refused);
    // A refused statement frees everything built so far, so the caller gets null with *refused
    // set.
    if (*refused) {
      MdlFreeProgram(program);
      return nullptr;
    }
    // A dropped statement (null but not refused) is skipped, and parsing goes on.
    if (statement) {
      *tail = statement;
      tail = &statement->next;
    }
  }
  if (allowElse) {
    // The cursor is restored when no Else follows, so the blanks and the next word stay for the
    // caller.
    UINT saved = value->length;
    MdlSkipSpace(value);
    char word[8];
    PeekWord(value, word, sizeof(word));
    if (std::strcmp(word, "ElseIf") == 0 || std::strcmp(word, "Else") == 0) {
      // ElseIf has six letters, so byte 4 is 'I'; in Else it is the terminator.
      bool elseIf = word[4] != 0;
      value->length += static_cast<UINT>(std::strlen(word));
      OptionalColon(value, 0);
      CommandStatement* elseList = nullptr;
      if (elseIf) {
        // The else list is a single conditional statement, whose block may carry its own Else, so
        // ElseIf chains nest.
        elseList = ParseConditional(state, value, depth, refused);
      } else if (MdlSkipPast(value, '{')) {
        // The Else block takes no Else of its own. Its then-list is moved into elseList and the
        // empty shell is freed; an empty block leaves elseList null.
        CommandProgram* block = MdlCmdBlock(state, value, FALSE, depth + 1, refused);
        if (block) {
          elseList = block->thenList;
          block->thenList = nullptr;
          MdlFreeProgram(block);
        }
      } else {
        MdlReport(state, MDL_DIAG_RECORD_DROPPED, "Else without its block");
      }
      if (*refused) {
        MdlFreeProgram(program);
        return nullptr;
      }
      program->elseList = elseList;
    } else {
      value->length = saved;
    }
  }
  // An empty program is freed and null is returned while *refused stays 0.
  if (!program->thenList && !program->elseList) {
    MdlFree(program);
    return nullptr;
  }
  return program;
}

// Every path answers 1; failures show only as diagnostics.
int MdlKeyCommandGroup(MdlCompileState* state, MdlStatement* statement) {
  MdlText* value = &statement->value;
  BYTE end = 0;
  char buffer[kMdlTokenMax];
  char* word = MdlNextWord(value, buffer, &end);
  UINT event = word ? static_cast<UINT>(MdlLookupName(kEvents, word)) : 0;
  if (event == 0) {
    MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word ? word : "");
    return 1;
  }
  if (!MdlSkipPast(value, '{')) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no block");
    return 1;
  }
  int refused = 0;
  // The count taken here lets trailing text be reported only when the block itself reported
  // nothing.
  UINT before = state->diagnosticCount;
  CommandProgram* program = MdlCmdBlock(state, value, FALSE, 0, &refused);
  // On refusal the event's earlier program stays in place.
  if (refused) return 1;
  CommandProgram** slot = MdlEventProgram(state->header, event);
  // A later CommandGroup for the same event replaces the earlier one; an empty block clears it to
  // null.
  MdlFreeProgram(*slot);
  *slot = program;
  if (!program) MdlReport(state, MDL_DIAG_NO_EFFECT, "empty block; the event has no program");
  // A block that ended early was reported already.
  if (state->diagnosticCount == before && MdlSkipSpace(value) != 0) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "text after the block ignored");
  }
  return 1;
}
