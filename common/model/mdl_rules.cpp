// Judges (condition expressions) and the rule keywords Item, Action,
// Transact, AlertAction, Alert and Exclusive of the model description.
#include <cstring>
#include <vector>

#include "model/mdl_compile.h"
#include "model/model_lookup.h"

namespace {

// Operator spellings for judge expressions. The nullptr row ends the table and carries
// COND_OP_NONE, which is the value CompileLevel checks for after a lookup.
const MdlNameRow kOperators[] = {
    {"==", COND_OP_EQ}, {"!=", COND_OP_NE}, {"&&", COND_OP_AND}, {"||", COND_OP_OR}, {"!", COND_OP_NOT},
    {">", COND_OP_GT},  {"<", COND_OP_LT},  {">=", COND_OP_GE},  {"<=", COND_OP_LE}, {nullptr, COND_OP_NONE},
};

// Icon names for the third field of an Alert tuple. FillAlert reads them through Vocabulary, which
// reports any name that is not in the table.
const MdlNameRow kAlertIcons[] = {
    {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20},
    {"MB_ICONSTOP", 0x10},        {nullptr, -1},
};

// Button names for the fourth field of an Alert tuple, read the same way as the icons.
const MdlNameRow kAlertButtons[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},    {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
    {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, -1},
};

// Timing names for the fifth field of an Alert tuple, read the same way as the icons.
const MdlNameRow kAlertTimings[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3}, {nullptr, -1},
};

// Callers treat the literal token NULL as an empty reference, so they skip the lookup and its
// report.
bool IsNull(const char* token) { return std::strcmp(token, "NULL") == 0; }

// An unknown word is reported as NAME_NOT_FOUND, but whatever MdlLookupName gives for it is still
// returned, so the field is filled either way.
LONG Vocabulary(MdlCompileState* state, const MdlNameRow* rows, const char* word) {
  bool known = false;
  // The scan stops at the nullptr name row and only decides whether to report.
  for (const MdlNameRow* row = rows; row->name; ++row) known = known || std::strcmp(row->name, word) == 0;
  if (!known) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, word);
  return MdlLookupName(rows, word);
}

// Searches the declared Judges in declaration order. MdlKeyJudge refuses a second Judge of one
// number, so the first match is the only one.
const JudgeEntry* FindJudge(const MdlCompileState* state, WORD number) {
  for (const JudgeEntry* j = state->judges; j; j = j->next) {
    if (j->number == number) return j;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Judge expressions: infix without precedence, compiled to postfix cells.

struct JudgeCompiler {
  // Receives the diagnostics.
  MdlCompileState* state;
  // One text cursor is shared by every nesting level, so a recursive call returns with the
  // caller's scan already past the ')'.
  MdlText* text;
  // The flag is sticky. Once it is set, every loop stops and later errors go unreported, so only
  // the first error of an expression reaches the diagnostics.
  bool failed;
};

// Appends one postfix cell unless the program already holds kMdlJudgeMaxCells. In that case the
// cell is dropped, the compile is marked failed, and the overflow is reported only once.
void Emit(JudgeCompiler& jc, std::vector<CondCell>& cells, WORD kind, WORD operand) {
  if (cells.size() >= kMdlJudgeMaxCells) {
    if (!jc.failed) MdlReport(jc.state, MDL_DIAG_REFUSED, "Judge program too long");
    jc.failed = true;
    return;
  }
  cells.push_back(CondCell{kind, operand});
}

// Marks the compile failed and reports only the first error of an expression.
void Fail(JudgeCompiler& jc, UINT code, const char* detail) {
  if (!jc.failed) MdlReport(jc.state, code, detail);
  jc.failed = true;
}

// Compiles one level up to its ')' (depth > 0) or the end of the expression.
void CompileLevel(JudgeCompiler& jc, std::vector<CondCell>& cells, UINT depth) {
  // Holds an operator that is waiting for its right operand; it is emitted after that operand.
  // This turns infix into postfix strictly from left to right. With A and B as identifiers, A == 1
  // && B gives A 1 == B && END. A || B && C groups as (A || B) && C, since there is no precedence.
  WORD pending = COND_OP_NONE;
  char token[kMdlTokenMax];
  // Runs after each complete operand (a name, a number or a parenthesised group) to flush the
  // operator pending before it.
  auto operandDone = [&]() {
    if (pending != COND_OP_NONE) Emit(jc, cells, COND_CELL_OPERATOR, pending);
    pending = COND_OP_NONE;
  };
  // Stops as soon as any step has failed, including a failure inside a nested level.
  while (!jc.failed) {
    int kind = MdlScanExprToken(jc.text, token);
    // An overlong token refuses the whole expression.
    if (kind == MDL_TOKEN_TOO_LONG) {
      Fail(jc, MDL_DIAG_REFUSED, "token too long");
      return;
    }
    if (kind == MDL_TOKEN_NAME) {
      // A name is tried first as an identifier (giving its item), then as a symbol (giving its
      // value as a constant), then as a Judge label. The first match wins.
      if (const IdentifierRecord* id = IdentifierFindByName(token)) {
        Emit(jc, cells, COND_CELL_ITEM, id->item);
      } else if (const SymbolRecord* symbol = SymbolFindByName(token)) {
        Emit(jc, cells, COND_CELL_CONST, static_cast<WORD>(symbol->value));
      } else {
        // A label number of 0 means the name is not known as a Judge.
        WORD number = MdlNameFind(token, MDL_RULE_JUDGE);
        const JudgeEntry* judge = number ? FindJudge(jc.state, number) : nullptr;
        if (!judge) {
          Fail(jc, MDL_DIAG_NAME_NOT_FOUND, token);
          return;
        }
        // The named Judge's program is inlined, every cell except the last one. Its byteLength
        // ends at its END cell, so the named Judge acts as a single operand. A Judge stored as A B
        // || END contributes A B ||.
        UINT n = judge->byteLength / sizeof(CondCell);
        for (UINT i = 0; i + 1 < n && !jc.failed; ++i) Emit(jc, cells, judge->program[i].kind, judge->program[i].operand);
      }
      operandDone();
    } else if (kind == MDL_TOKEN_NUMBER) {
      // A number becomes a 16-bit constant cell, so -1 is stored as 0xFFFF.
      Emit(jc, cells, COND_CELL_CONST, static_cast<WORD>(MdlParseSignedInt(token, nullptr)));
      operandDone();
    } else if (kind == MDL_TOKEN_OPERATOR) {
      // A second operator that arrives before any operand flushes the first one at once, ahead of
      // that first operator's right operand.
      if (pending != COND_OP_NONE) Emit(jc, cells, COND_CELL_OPERATOR, pending);
      // When the lookup yields COND_OP_NONE, the spelling is reported and nothing is left pending,
      // so the operator is skipped.
      pending = static_cast<WORD>(MdlLookupName(kOperators, token));
      if (pending == COND_OP_NONE) MdlReport(jc.state, MDL_DIAG_NAME_NOT_FOUND, token);
    } else if (kind == MDL_TOKEN_BRACKET && token[0] == '(') {
      // Each '(' recurses one level. Nesting deeper than kMdlJudgeMaxNesting refuses the
      // expression.
      if (depth + 1 > kMdlJudgeMaxNesting) {
        Fail(jc, MDL_DIAG_REFUSED, "parentheses nested too deep");
        return;
      }
      // The group compiles into the same cell list up to its ')'. Afterwards it counts as one
      // operand for the operator pending before it.
      CompileLevel(jc, cells, depth + 1);
      operandDone();
    } else if (kind == MDL_TOKEN_BRACKET && token[0] == ')') {
      // At the top level this leaves a program without its end cell, which
      // the check refuses.
      operandDone();
      return;
    } else {
      // Any other token ends the expression, including the empty token at the end of the text.
      // Inside parentheses it means the ')' never came.
      if (depth > 0) {
        Fail(jc, MDL_DIAG_REFUSED, "'(' without its ')'");
        return;
      }
      // A trailing operator is dropped with a note rather than refused, so A && compiles to A END.
      if (pending != COND_OP_NONE) MdlReport(jc.state, MDL_DIAG_NO_EFFECT, "operator without an operand dropped");
      // A non-empty token here could not be used in the expression. Scanning stops, so it and
      // everything after it are ignored.
      if (token[0] != 0) MdlReport(jc.state, MDL_DIAG_NO_EFFECT, "text after the expression ignored");
      // END marks where the program ends, both for MdlCheckJudge and for the inlining of named
      // Judges.
      Emit(jc, cells, COND_CELL_OPERATOR, COND_OP_END);
      return;
    }
  }
}

}  // namespace

// Compiles one judge expression into a new MdlAlloc array that the caller owns. It returns null
// with *cellCount left at 0 when compiling failed, nothing was emitted, or allocation failed.
CondCell* MdlCompileJudge(MdlCompileState* state, MdlText* value, UINT* cellCount) {
  *cellCount = 0;
  JudgeCompiler jc{state, value, false};
  std::vector<CondCell> cells;
  CompileLevel(jc, cells, 0);
  // An empty cell list comes, for example, from a value that is just ')'.
  if (jc.failed || cells.empty()) return nullptr;
  auto* program = static_cast<CondCell*>(MdlAlloc(cells.size() * sizeof(CondCell)));
  if (!program) return nullptr;
  // The cells are copied out of the vector into MdlAlloc memory, so MdlKeyJudge and the serialiser
  // can release them with MdlFree.
  std::memcpy(program, cells.data(), cells.size() * sizeof(CondCell));
  *cellCount = static_cast<UINT>(cells.size());
  return program;
}

// Simulates the operand stack of the postfix program. Operands push one value. ! needs one value
// and leaves the depth unchanged. The other operators in the COND_OP_EQ..COND_OP_LE range pop two
// values and push one. The program passes only if it reaches END with depth 1. A 1 == B && END
// runs through depths 1, 2, 1, 2, 1 and passes.
int MdlCheckJudge(const CondCell* program, UINT cellCount) {
  if (!program) return 0;
  UINT depth = 0;
  for (UINT i = 0; i < cellCount; ++i) {
    const CondCell& cell = program[i];
    if (cell.kind == COND_CELL_ITEM || cell.kind == COND_CELL_CONST) {
      // The limit counts operands only. Reaching kMdlJudgeMaxDepth refuses the program.
      if (++depth >= kMdlJudgeMaxDepth) return 0;
    } else if (cell.kind == COND_CELL_OPERATOR) {
      // The first END decides the result; cells after it are never examined.
      if (cell.operand == COND_OP_END) return depth == 1;
      if (cell.operand == COND_OP_NOT) {
        if (depth < 1) return 0;
      } else if (cell.operand >= COND_OP_EQ && cell.operand <= COND_OP_LE) {
        if (depth < 2) return 0;
        --depth;
      } else {
        // Any other operator code or cell kind makes the program malformed.
        return 0;
      }
    } else {
      return 0;
    }
  }
  return 0;  // no end cell within the program
}

namespace {

// Registers the label's name, then gives its number; 0 refuses the statement.
WORD TakeLabel(MdlCompileState* state, MdlStatement* statement, UINT list) {
  // word1 holds the statement's label, from which both the name and the number are derived.
  const char* label = statement->word1.bytes;
  LONG number = MdlLabelNumber(label);
  // The name goes onto this rule kind's list, which lets RuleRef and the judge compiler find the
  // number by name later. If the name is not kept, only that lookup is lost.
  if (!MdlNameAdd(MdlLabelName(label), number, list)) MdlReport(state, MDL_DIAG_NO_EFFECT, "label name not kept");
  // The cast keeps only the low 16 bits, so a label number of 65536 also counts as 0 and is
  // refused.
  if (static_cast<WORD>(number) == 0) MdlReport(state, MDL_DIAG_REFUSED, "label number 0");
  return static_cast<WORD>(number);
}

}  // namespace

// Compiles, checks and stores one Judge statement. Returns 1 when the Judge is stored and 0 when
// the statement is refused.
int MdlKeyJudge(MdlCompileState* state, MdlStatement* statement) {
  WORD number = TakeLabel(state, statement, MDL_RULE_JUDGE);
  if (!number) return 0;
  // A second Judge of one number would silently stand in for the first in
  // every rule that names it.
  for (const JudgeEntry* e = state->judges; e; e = e->next) {
    if (e->number == number) {
      MdlReport(state, MDL_DIAG_REFUSED, "judge number already used");
      return 0;
    }
  }
  UINT count = 0;
  // The expression is compiled before anything is stored, so a refused expression leaves the Judge
  // list unchanged.
  CondCell* program = MdlCompileJudge(state, &statement->value, &count);
  if (!program) return 0;
  if (!MdlCheckJudge(program, count)) {
    MdlFree(program);
    MdlReport(state, MDL_DIAG_REFUSED, "malformed expression");
    return 0;
  }
  // MdlCheckJudge can pass only at an END cell, so this loop stops on the first END inside the
  // program. Any cells after it fall outside byteLength.
  UINT length = 0;
  while (length < count && !(program[length].kind == COND_CELL_OPERATOR && program[length].operand == COND_OP_END))
    ++length;
  auto* entry = static_cast<JudgeEntry*>(MdlAlloc(sizeof(JudgeEntry)));
  if (!entry) {
    MdlFree(program);
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return 0;
  }
  entry->number = number;
  entry->program = program;
  // byteLength covers the cells up to and including END; this is what the compiler inlines and the
  // serialiser writes. Three cells before END give four stored cells.
  entry->byteLength = (length + 1) * sizeof(CondCell);
  // Appending at the tail keeps declaration order, so a Judge can only inline Judges declared
  // before it.
  if (state->judgeTail) {
    state->judgeTail->next = entry;
  } else {
    state->judges = entry;
  }
  state->judgeTail = entry;
  return 1;
}

// ---------------------------------------------------------------------------
// Brace blocks of tuples. Fields are counted, not delimited: every token but
// '{' and '}' fills the next field, and a tuple's first field starts a new
// entry. Braces only nest; the '}' that closes the outermost one ends the
// statement.

namespace {

// Describes one rule kind's tuple for ParseTuples: how many tokens make an entry, how large an
// entry is, and which function stores a token into a given field of the current entry.
struct TupleShape {
  UINT fieldCount;
  UINT entrySize;
  // Called once per token, with a field index from 0 to fieldCount - 1 and the scanner kind of the
  // token.
  void (*fill)(MdlCompileState* state, void* entry, UINT field, const char* token, int kind);
};

// A reference to a rule of the expected kind: "Kind" and a number, or a name
// labelled earlier; NULL and other kinds give 0.
ULONG_PTR RuleRef(MdlCompileState* state, const char* token, DWORD expected, UINT list) {
  // MdlRefKind packs a reference kind into the high 16 bits and a number into the low 16. A result
  // of 0 yields no reference and no report.
  DWORD ref = MdlRefKind(token);
  DWORD kind = ref >> 16;
  if (ref == 0) return 0;
  // The stored value is the bare rule number. The serialiser later turns it into a tagged offset
  // through ResolveJudge or ResolveGroup.
  if (kind == expected) return ref & 0xFFFFu;
  // A plain name is looked up among the labels of the given list. An unknown name is reported and
  // gives 0.
  if (kind == MDL_REF_NAME) {
    WORD number = MdlNameFind(token, list);
    if (!number) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
    return number;
  }
  // A reference of the wrong kind is reported and left empty.
  MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
  return 0;
}

// 0 stands for no identifier, both for NULL and, after a report, for an unknown name.
WORD IdentifierOf(MdlCompileState* state, const char* token) {
  if (IsNull(token)) return 0;
  const IdentifierRecord* id = IdentifierFindByName(token);
  if (!id) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
  return id ? id->identifier : 0;
}

// 0 stands for no page, both for NULL and, after a report, for an unknown name.
WORD PageIdOf(MdlCompileState* state, const char* token) {
  if (IsNull(token)) return 0;
  const PageRecord* page = PageFindByName(nullptr, token);
  if (!page) MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
  return page ? page->pageId : 0;
}

// Item tuples hold an option symbol, then the hide, disable and lock Judges.
void FillItem(MdlCompileState* state, void* record, UINT field, const char* token, int) {
  auto* e = static_cast<ItemRuleEntry*>(record);
  switch (field) {
    case 0:
      // An unknown option symbol is reported, and optionId is not assigned.
      if (!IsNull(token)) {
        const SymbolRecord* symbol = SymbolFindByName(token);
        if (symbol) {
          e->optionId = static_cast<WORD>(symbol->value);
        } else {
          MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
        }
      }
      break;
    case 1: e->hide.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
    case 2: e->disable.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
    default: e->lock.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
  }
}

// Action tuples hold a target, then the value the target takes.
void FillAction(MdlCompileState* state, void* record, UINT field, const char* token, int kind) {
  auto* e = static_cast<ActionEntry*>(record);
  if (field == 0) {
    // Pages are tried before identifiers, so a name that is both targets the page.
    if (const PageRecord* page = PageFindByName(nullptr, token)) {
      e->target = page->pageId;
      e->targetKind = ACTION_TARGET_PAGE;
    } else if (const IdentifierRecord* id = IdentifierFindByName(token)) {
      e->target = id->item;
      e->targetKind = ACTION_TARGET_ITEM;
    } else {
      MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
    }
    return;
  }
  // Field 1 relies on field 0 of the same entry already being filled. ParseTuples fills fields
  // strictly in order, so targetKind is set by then.
  if (kind == MDL_TOKEN_NUMBER) {
    e->value = MdlParseSignedInt(token, nullptr);
  } else if (std::strcmp(token, "Default") == 0) {
    // The model default as far as the model is compiled; a page has none.
    if (e->targetKind == ACTION_TARGET_ITEM && e->target != 0) {
      e->value = MdlImageGetDefaultValue(e->target, reinterpret_cast<const ModelImage*>(state->header));
    } else {
      MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, "Default of no item");
    }
  } else if (const SymbolRecord* symbol = SymbolFindByName(token)) {
    e->value = static_cast<WORD>(symbol->value);
  } else {
    MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
  }
}

// Transact tuples pair a Judge with an Action group.
void FillTransact(MdlCompileState* state, void* record, UINT field, const char* token, int) {
  auto* e = static_cast<TransactEntry*>(record);
  if (field == 0) {
    e->condition.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE);
  } else {
    e->actions.raw = RuleRef(state, token, MDL_REF_ACTION, MDL_RULE_ACTION);
  }
}

// AlertAction tuples hold an answer identifier, a Transact group, a page, and then a control.
void FillAlertAction(MdlCompileState* state, void* record, UINT field, const char* token, int) {
  auto* e = static_cast<AlertActionEntry*>(record);
  switch (field) {
    case 0: e->answer = IdentifierOf(state, token); break;
    case 1: e->transacts.raw = RuleRef(state, token, MDL_REF_TRANSACT, MDL_RULE_TRANSACT); break;
    case 2: e->pageId = PageIdOf(state, token); break;
    default:
      if (!IsNull(token)) {
        // Controls are found by name in the template context, not in the model state.
        auto* context = const_cast<SettingsContext*>(GetTemplateContext());
        const ControlRecord* control = ControlFindByName(context, nullptr, token);
        if (control) {
          e->controlId = control->controlId;
        } else {
          MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
        }
      }
      break;
  }
}

// Alert tuples have six fields: a Judge, a message, an icon, buttons, a timing and an AlertAction
// group.
void FillAlert(MdlCompileState* state, void* record, UINT field, const char* token, int) {
  auto* e = static_cast<AlertEntry*>(record);
  switch (field) {
    case 0: e->condition.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
    case 1:
      if (!IsNull(token)) {
        const MessageRecord* message = MessageFindByName(nullptr, token);
        if (message) {
          e->messageId = message->id;
        } else {
          MdlReport(state, MDL_DIAG_NAME_NOT_FOUND, token);
        }
      }
      break;
    // For an unknown word, Vocabulary reports it but its lookup result is still stored.
    case 2: e->icon = static_cast<WORD>(Vocabulary(state, kAlertIcons, token)); break;
    case 3: e->buttons = static_cast<WORD>(Vocabulary(state, kAlertButtons, token)); break;
    case 4: e->timing = static_cast<WORD>(Vocabulary(state, kAlertTimings, token)); break;
    default: e->alertActions.raw = RuleRef(state, token, MDL_REF_ALERT_ACTION, MDL_RULE_ALERT_ACTION); break;
  }
}

// Exclusive tuples have eight fields; the last one, handled by the default case, is the lock
// Judge.
void FillExclusive(MdlCompileState* state, void* record, UINT field, const char* token, int) {
  auto* e = static_cast<ExclusiveEntry*>(record);
  switch (field) {
    case 0: e->identifier = IdentifierOf(state, token); break;
    case 1: e->hide.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
    case 2: e->disable.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
    case 3: e->items.raw = RuleRef(state, token, MDL_REF_ITEM, MDL_RULE_ITEM); break;
    case 4: e->alerts.raw = RuleRef(state, token, MDL_REF_ALERT, MDL_RULE_ALERT); break;
    case 5: e->transacts.raw = RuleRef(state, token, MDL_REF_TRANSACT, MDL_RULE_TRANSACT); break;
    case 6: e->transacts2.raw = RuleRef(state, token, MDL_REF_TRANSACT, MDL_RULE_TRANSACT); break;
    default: e->lock.raw = RuleRef(state, token, MDL_REF_JUDGE, MDL_RULE_JUDGE); break;
  }
}

// Each fieldCount must equal the number of fields its fill function tells apart, because the field
// index wraps at fieldCount.
const TupleShape kItemShape{4, sizeof(ItemRuleEntry), FillItem};
const TupleShape kActionShape{2, sizeof(ActionEntry), FillAction};
const TupleShape kTransactShape{2, sizeof(TransactEntry), FillTransact};
const TupleShape kAlertActionShape{4, sizeof(AlertActionEntry), FillAlertAction};
const TupleShape kAlertShape{6, sizeof(AlertEntry), FillAlert};
const TupleShape kExclusiveShape{8, sizeof(ExclusiveEntry), FillExclusive};

// Follows the chain through each entry's first pointer-sized word, freeing one entry at a time.
void FreeEntries(void* entry) {
  while (entry) {
    void* next = *static_cast<void**>(entry);
    MdlFree(entry);
    entry = next;
  }
}

// Parses the brace block into a chain of entries linked through their first
// 8 bytes. 1 with the chain (possibly empty), or 0 with nothing kept.
int ParseTuples(MdlCompileState* state, MdlText* value, const TupleShape& shape, void** first, void** last) {
  *first = *last = nullptr;
  char token[kMdlTokenMax];
  // '{' and '}' only change this counter; they never end a tuple.
  UINT nesting = 0;
  // Index of the next field to fill; 0 means the next token starts a new entry. For Transact, both
  // { {J1 A1} {J2 A2} } and { J1 A1 J2 A2 } give two entries.
  UINT field = 0;
  void* entry = nullptr;
  // Limits the incomplete-tuple note to one per entry.
  bool splitReported = false;
  for (;;) {
    int kind = MdlScanExprToken(value, token);
    const char* refusal = nullptr;
    if (kind == MDL_TOKEN_TOO_LONG) {
      refusal = "token too long";
    } else if (kind == MDL_TOKEN_OTHER && token[0] == 0) {
      refusal = "no '}' closes the value";
    } else if (kind == MDL_TOKEN_BRACKET && token[0] == '{') {
      ++nesting;
      continue;
    } else if (kind == MDL_TOKEN_BRACKET && token[0] == '}') {
      if (nesting == 0) {
        refusal = "'}' without its '{'";
      } else {
        // A '}' in the middle of a tuple is noted, but the tuple goes on with the next token. {
        // {J1} {A1} } still makes one Transact entry J1/A1, with one note at the first '}'.
        if (field != 0 && !splitReported) {
          MdlReport(state, MDL_DIAG_TUPLE_SPLIT, "'}' closes an incomplete tuple");
          splitReported = true;
        }
        // Only the '}' that brings nesting back to 0 ends the statement. All entries, complete or
        // not, are kept.
        if (--nesting == 0) {
          if (MdlSkipSpace(value) != 0) MdlReport(state, MDL_DIAG_NO_EFFECT, "text after the closing '}' ignored");
          return 1;
        }
        continue;
      }
    }
    if (refusal) {
      MdlReport(state, MDL_DIAG_REFUSED, refusal);
      // On refusal every entry built so far is freed, so the caller keeps nothing.
      FreeEntries(*first);
      *first = *last = nullptr;
      return 0;
    }
    // A new entry is allocated and linked to the end of the chain through its first pointer-sized
    // word before its first field is filled.
    if (field == 0) {
      splitReported = false;
      entry = MdlAlloc(shape.entrySize);
      if (!entry) {
        MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
        FreeEntries(*first);
        *first = *last = nullptr;
        return 0;
      }
      if (*last) {
        *static_cast<void**>(*last) = entry;
      } else {
        *first = entry;
      }
      *last = entry;
    }
    shape.fill(state, entry, field, token, kind);
    // The index wraps, so the token after a complete tuple starts the next entry. The seventh
    // token of an Alert block is field 0 of a second entry.
    field = (field + 1) % shape.fieldCount;
  }
}

// Labels, parses and appends one rule group of the given kind. Groups are kept per kind in
// state->groups[kind - 1], in declaration order.
int HandleGroup(MdlCompileState* state, MdlStatement* statement, UINT kind, const TupleShape& shape) {
  WORD number = TakeLabel(state, statement, kind);
  if (!number) return 0;
  auto* group = static_cast<RuleGroup*>(MdlAlloc(sizeof(RuleGroup)));
  if (!group) {
    MdlReport(state, MDL_DIAG_REFUSED, "out of memory");
    return 0;
  }
  group->number = number;
  // An empty block is kept as a group without entries; the serialiser maps its number to offset 0.
  if (!ParseTuples(state, &statement->value, shape, &group->first, &group->last)) {
    // A refused block frees the group; ParseTuples has already freed its entries.
    MdlFree(group);
    return 0;
  }
  // Rule kinds start at 1, so each kind's list sits at index kind - 1.
  RuleGroup*& tail = state->groupTails[kind - 1];
  if (tail) {
    tail->next = group;
  } else {
    state->groups[kind - 1] = group;
  }
  tail = group;
  return 1;
}

}  // namespace

int MdlKeyItem(MdlCompileState* state, MdlStatement* statement) {
  return HandleGroup(state, statement, MDL_RULE_ITEM, kItemShape);
}

int MdlKeyAction(MdlCompileState* state, MdlStatement* statement) {
  return HandleGroup(state, statement, MDL_RULE_ACTION, kActionShape);
}

int MdlKeyTransact(MdlCompileState* state, MdlStatement* statement) {
  return HandleGroup(state, statement, MDL_RULE_TRANSACT, kTransactShape);
}

int MdlKeyAlertAction(MdlCompileState* state, MdlStatement* statement) {
  return HandleGroup(state, statement, MDL_RULE_ALERT_ACTION, kAlertActionShape);
}

int MdlKeyAlert(MdlCompileState* state, MdlStatement* statement) {
  return HandleGroup(state, statement, MDL_RULE_ALERT, kAlertShape);
}

// Exclusive statements take no label. Their entries go straight onto one state-wide chain, and the
// serialiser later finds them by identifier rather than by number.
int MdlKeyExclusive(MdlCompileState* state, MdlStatement* statement) {
  void* first = nullptr;
  void* last = nullptr;
  if (!ParseTuples(state, &statement->value, kExclusiveShape, &first, &last)) return 0;
  // An empty block is accepted with a note and changes nothing.
  if (!first) {
    MdlReport(state, MDL_DIAG_NO_EFFECT, "no entries");
    return 1;
  }
  if (state->exclusiveTail) {
    state->exclusiveTail->next = static_cast<ExclusiveEntry*>(first);
  } else {
    state->exclusives = static_cast<ExclusiveEntry*>(first);
  }
  state->exclusiveTail = static_cast<ExclusiveEntry*>(last);
  return 1;
}
