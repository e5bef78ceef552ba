// Identifier and symbol lookups of the static tables: through their indexes
// they answer the row the scan in table order answers first (value names
// before resource names), from any thread during first use.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/model_lookup.h"

namespace {

bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The scans the indexes answer for.
const IdentifierRecord* ScanIdentifierByName(const char* name) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (SameName(g_identifierTable.rows[i].name, name)) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

const IdentifierRecord* ScanIdentifier(WORD identifier) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    if (g_identifierTable.rows[i].identifier == identifier) return &g_identifierTable.rows[i];
  }
  return nullptr;
}

const SymbolRecord* ScanSymbolByName(const char* name) {
  for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
    for (INT_PTR i = 0; i < table->count; ++i) {
      if (SameName(table->rows[i].name, name)) return &table->rows[i];
    }
  }
  return nullptr;
}

const SymbolRecord* ScanSymbolByValue(WORD item, WORD value) {
  for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
    for (INT_PTR i = 0; i < table->count; ++i) {
      const SymbolRecord& row = table->rows[i];
      if (row.item == item && static_cast<WORD>(row.value) == value) return &row;
    }
  }
  return nullptr;
}

bool InTable(const SymbolTable& table, const SymbolRecord* row) {
  return row >= table.rows && row < table.rows + table.count;
}

// Rows per name of one table.
std::map<std::string, int> NameCounts(const SymbolTable& table) {
  std::map<std::string, int> counts;
  for (INT_PTR i = 0; i < table.count; ++i) {
    if (table.rows[i].name) ++counts[table.rows[i].name];
  }
  return counts;
}

int CountNamed(const SymbolTable& table, const char* name) {
  std::map<std::string, int> counts = NameCounts(table);
  auto it = counts.find(name);
  return it == counts.end() ? 0 : it->second;
}

// Every key of the three tables answers the scan's row; among them names
// held by both symbol tables and names repeated inside one table.
TEST(ModelLookupIndex, EveryKeyAnswersTheScansRow) {
  for (INT_PTR i = 0; i < g_identifierTable.count; ++i) {
    const IdentifierRecord& row = g_identifierTable.rows[i];
    ASSERT_EQ(IdentifierFindByName(row.name), ScanIdentifierByName(row.name)) << row.name;
    ASSERT_EQ(IdentifierFind(row.identifier), ScanIdentifier(row.identifier)) << row.identifier;
  }
  int inBoth = 0;
  int repeated = 0;
  std::map<std::string, int> valueNames = NameCounts(g_valueNameTable);
  for (const SymbolTable* table : {&g_valueNameTable, &g_resourceNameTable}) {
    std::map<std::string, int> names = NameCounts(*table);
    for (INT_PTR i = 0; i < table->count; ++i) {
      const SymbolRecord& row = table->rows[i];
      const SymbolRecord* found = SymbolFindByName(row.name);
      ASSERT_EQ(found, ScanSymbolByName(row.name)) << row.name;
      ASSERT_EQ(SymbolFindByValue(row.item, static_cast<WORD>(row.value)),
                ScanSymbolByValue(row.item, static_cast<WORD>(row.value)))
          << row.name;
      if (table == &g_resourceNameTable && valueNames.count(row.name)) {
        EXPECT_TRUE(InTable(g_valueNameTable, found)) << row.name;
        ++inBoth;
      }
      if (names[row.name] > 1 && found != &row) ++repeated;
    }
  }
  EXPECT_GT(inBoth, 0);
  EXPECT_GT(repeated, 0);
  // Numbers no row holds.
  for (WORD identifier : {WORD{0}, WORD{1880}, WORD{0xFFFF}}) {
    EXPECT_EQ(IdentifierFind(identifier), ScanIdentifier(identifier)) << identifier;
  }
  EXPECT_EQ(SymbolFindByValue(0xFFFF, 0xFFFF), nullptr);
}

// A name in both symbol tables and a name repeated in the value-name table.
TEST(ModelLookupIndex, SharedAndRepeatedNamesAnswerTheFirstRow) {
  const SymbolRecord* shared = SymbolFindByName("IDB_ARR_PRE");
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(InTable(g_valueNameTable, shared));
  EXPECT_EQ(shared, ScanSymbolByName("IDB_ARR_PRE"));
  ASSERT_GT(CountNamed(g_valueNameTable, "IDS_UNKNOWN"), 1);
  EXPECT_EQ(SymbolFindByName("IDS_UNKNOWN"), ScanSymbolByName("IDS_UNKNOWN"));
}

TEST(ModelLookupIndex, UnknownEmptyAndNullNamesAnswerNull) {
  for (const char* name : {"", "NO_SUCH_NAME", "IDS_PAPERSIZE_A4 ", "ZVX_"}) {
    EXPECT_EQ(IdentifierFindByName(name), nullptr) << name;
    EXPECT_EQ(SymbolFindByName(name), nullptr) << name;
  }
  EXPECT_EQ(IdentifierFindByName(nullptr), nullptr);
  EXPECT_EQ(SymbolFindByName(nullptr), nullptr);
  // Case is compared as the scan compares it.
  for (std::string name : {"IDS_PAPERSIZE_A4", "ZVX_zdmJobBinder"}) {
    for (char& ch : name)
      ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
    EXPECT_EQ(SymbolFindByName(name.c_str()), ScanSymbolByName(name.c_str())) << name;
    EXPECT_EQ(IdentifierFindByName(name.c_str()), ScanIdentifierByName(name.c_str())) << name;
  }
  ASSERT_NE(IdentifierFindByName("ZVX_zdmJobBinder"), nullptr);
  ASSERT_NE(SymbolFindByName("IDS_PAPERSIZE_A4"), nullptr);
}

// Eight threads start on indexes nobody has used yet in this process (each
// test runs in its own process) and all answer as the scan does.
TEST(ModelLookupIndex, FirstUseFromEightThreads) {
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([t, &wrong] {
      for (INT_PTR i = static_cast<INT_PTR>(t); i < g_valueNameTable.count; i += 3) {
        const char* name = g_valueNameTable.rows[i].name;
        if (SymbolFindByName(name) != ScanSymbolByName(name)) ++wrong[t];
        const IdentifierRecord* id = &g_identifierTable.rows[i % g_identifierTable.count];
        if (IdentifierFindByName(id->name) != id || IdentifierFind(id->identifier) != id) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
