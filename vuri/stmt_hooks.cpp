/*
 * stmt_hooks.cpp - a default for what executing needs from the result
 * module that comes later: the column count asked right after a
 * successful execution.
 *
 * The definition is weak: vuri/result.cpp defines the real body and that
 * definition wins.  It lives in a file of its own so that no caller can
 * have it inlined.
 */
#include "hstmt.h"

typedef SQLRETURN SQL_API numresultcols_fn(SQLHSTMT, SQLSMALLINT *);

/* Asks the driver for the column count; 0 after a failure. */
__attribute__((weak)) SQLRETURN _duzavo_NumResultCols(dm_hstmt_t *stmt,
                                                      SQLSMALLINT *count) {
  SQLSMALLINT n = 0;
  SQLRETURN rc =
      dm_stmt_call<numresultcols_fn>(stmt, DM_FN_SQLNumResultCols, &n);
  if (!SQL_SUCCEEDED(rc)) n = 0;
  if (count != nullptr) *count = n;
  return rc;
}
