/*
 * Keeps the last-error code per thread; each thread starts at 0.
 */
#include "zwin/errors.h"

namespace {
thread_local DWORD t_lastError = 0;
}

ZWINAPI DWORD GetLastError(void) { return t_lastError; }

ZWINAPI void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }
