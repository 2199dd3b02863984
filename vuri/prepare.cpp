/*
 * prepare.cpp - SQLPrepare: the statement text goes to the driver in its
 * width (through conversion slot 0 when the widths differ) and the
 * statement becomes prepared.
 */
#include "entry.h"
#include "hstmt.h"

typedef SQLRETURN SQL_API prepare_fn(SQLHSTMT, SQLPOINTER, SQLINTEGER);

static const dm_stmt_rule kPrepare =
    dm_rule(DM_FN_SQLPrepare,
            dm_refuse_both(DM_ST_NEED_DATA_ON, DM_ST_FETCHED_ON),
            DM_RC_GOOD | DM_RC_ERROR);

SQLRETURN SQLPrepare_Internal(dm_hstmt_t *stmt, SQLPOINTER text,
                              SQLINTEGER len, char mode) {
  if (dm_stmt_check(stmt, kPrepare) < 0) return SQL_ERROR;
  if (text == nullptr) {
    PUSHSQLERR(stmt, en_S1009);
    return SQL_ERROR;
  }
  if (len < 0 && len != SQL_NTS) {
    PUSHSQLERR(stmt, en_S1090);
    return SQL_ERROR;
  }
  SQLPOINTER sql = _duzavo_stmt_text(stmt, text, &len, mode);
  if (sql == nullptr) return SQL_ERROR;

  SQLRETURN rc =
      dm_stmt_text_call<prepare_fn>(stmt, DM_FN_SQLPrepare, sql, len);
  /* An asynchronous driver may read the text again when it is called to
   * complete: the slot stays until then. */
  if (rc != SQL_STILL_EXECUTING && stmt->vars_inserted)
    _duzavo_FreeStmtVars(stmt);
  if (!dm_stmt_complete(stmt, kPrepare, rc)) return rc;

  if (SQL_SUCCEEDED(rc)) {
    stmt->state = STMT_PREPARED;
    stmt->prepared = 1;
  } else if (rc == SQL_ERROR &&
             (stmt->state == STMT_PREPARED ||
              stmt->state == STMT_EXECUTED_INFO ||
              stmt->state == STMT_EXECUTED)) {
    stmt->state = STMT_ALLOCATED;
    stmt->prepared = 0;
  }
  return rc;
}

DM_ENTRIES_AW(SQLPrepare, dm_hstmt_t, DM_RELEASED, SQLPrepare_Internal,
              (SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER len),
              (SQLHSTMT hstmt, SQLWCHAR *text, SQLINTEGER len),
              (hstmt, text, len))
