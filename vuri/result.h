/*
 * result.h - the bodies of result description (result.cpp), fetching and
 * scrolling (fetch.cpp) and getting column data (getdata.cpp), for the
 * modules that call them directly (the connection-pool probe, the
 * emulations).  _duzavo_NumResultCols, the mappers and the C-type set are
 * declared in hstmt.h.
 *
 * Text arguments are SQLPOINTER, in the width the mode character says
 * ('A' narrow, 'W' wide).
 */
#ifndef VURI_RESULT_H
#define VURI_RESULT_H

#include "hstmt.h"

/* Posts the driver manager's record of the code on the statement and gives
 * SQL_ERROR: every refusal of these bodies. */
inline SQLRETURN dm_stmt_error(dm_hstmt_t *stmt, int code) {
  _duzavo_post_error(stmt, code);
  return SQL_ERROR;
}

/* The refusals of the functions that need a current row (SQLSetPos,
 * SQLGetData): S1010 before an execution and during data at execution,
 * 24000 while nothing has been fetched. */
constexpr dm_refuse dm_refuse_no_row = dm_refuse_both(
    DM_ST(STMT_ALLOCATED) | DM_ST(STMT_PREPARED) | DM_ST_NEED_DATA_ON,
    DM_ST(STMT_EXECUTED_INFO) | DM_ST(STMT_EXECUTED) |
        DM_ST(STMT_CURSOR_OPEN));

extern "C" {

/* ---- Result description (result.cpp) ---------------------------------- */

SQLRETURN SQLRowCount_Internal(dm_hstmt_t *stmt, SQLLEN *count);
SQLRETURN SQLDescribeCol_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                  SQLPOINTER name, SQLSMALLINT buflen,
                                  SQLSMALLINT *namelen, SQLSMALLINT *type,
                                  SQLULEN *size, SQLSMALLINT *digits,
                                  SQLSMALLINT *nullable, char mode);
SQLRETURN SQLColAttributes_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                    SQLUSMALLINT id, SQLPOINTER buf,
                                    SQLSMALLINT buflen, SQLSMALLINT *textlen,
                                    SQLLEN *num, char mode);
SQLRETURN SQLColAttribute_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                   SQLUSMALLINT id, SQLPOINTER buf,
                                   SQLSMALLINT buflen, SQLSMALLINT *textlen,
                                   SQLLEN *num, char mode);
SQLRETURN SQLBindCol_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLSMALLINT ctype, SQLPOINTER buf,
                              SQLLEN buflen, SQLLEN *ind);
SQLRETURN SQLGetCursorName_Internal(dm_hstmt_t *stmt, SQLPOINTER name,
                                    SQLSMALLINT buflen, SQLSMALLINT *namelen,
                                    char mode);

/* ---- Fetching and scrolling (fetch.cpp) -------------------------------- */

/* The fetch bodies record the rows they wrote for the widening of wide
 * bindings that the fetch entries run after them (hstmt.h). */
SQLRETURN SQLFetch_Internal(dm_hstmt_t *stmt);
SQLRETURN _duzavo_ExtendedFetch(dm_hstmt_t *stmt, SQLUSMALLINT type,
                                SQLLEN row, SQLULEN *pcrow,
                                SQLUSMALLINT *status);
SQLRETURN SQLFetchScroll_Internal(dm_hstmt_t *stmt, SQLSMALLINT orientation,
                                  SQLLEN offset);
SQLRETURN _duzavo_SetPos(dm_hstmt_t *stmt, SQLSETPOSIROW row,
                         SQLUSMALLINT op, SQLUSMALLINT lock);
SQLRETURN SQLBulkOperations_Internal(dm_hstmt_t *stmt, SQLSMALLINT op);
SQLRETURN SQLMoreResults_Internal(dm_hstmt_t *stmt);
SQLRETURN SQLCloseCursor_Internal(dm_hstmt_t *stmt);

/* ---- Getting column data (getdata.cpp) --------------------------------- */

SQLRETURN SQLGetData_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLSMALLINT ctype, SQLPOINTER buf,
                              SQLLEN buflen, SQLLEN *ind);

}  // extern "C"

#endif /* VURI_RESULT_H */
