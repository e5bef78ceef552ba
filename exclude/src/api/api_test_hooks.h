// Test hooks of the application API: one row of either table answered with
// other handlers. The shipped tables never change; api_test_hooks.cpp, built
// into test programs only, answers through the test link.
#pragma once

#include "api/api_types.h"

// The row given answers for its id (capability or status); null ends it.
void DrvTestSwapCapRow(const DrvCapRow* row);
void DrvTestSwapStatusRow(const DrvStatusRow* row);
// Every capability row that has a handler answers with this one instead;
// null ends it.
void DrvTestAnswerAllCaps(DrvCapHandler handler);
