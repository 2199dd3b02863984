/*
 * hstmt.cpp - statement records: the state machine's common rules, the
 * constructor and destructor, SQLFreeStmt, SQLCancel and the ODBC 2
 * statement options.
 */
#include "hstmt.h"

#include "entry.h"

int dm_stmt_check(dm_hstmt_t *stmt, const dm_stmt_rule &rule) {
  if (stmt->asyn_on != 0) {
    if (rule.fn != 0 && stmt->asyn_on == rule.fn) return 1;
    PUSHSQLERR(stmt, en_S1010);
    return -1;
  }
  const dm_refuse &r = stmt->prepared ? rule.prepared : rule.unprepared;
  unsigned bit = DM_ST(stmt->state);
  if (r.s1010 & bit) {
    PUSHSQLERR(stmt, en_S1010);
    return -1;
  }
  if (r.e24000 & bit) {
    PUSHSQLERR(stmt, en_24000);
    return -1;
  }
  return 0;
}

bool dm_stmt_complete(dm_hstmt_t *stmt, const dm_stmt_rule &rule,
                      SQLRETURN rc) {
  if (rule.fn != 0 && stmt->asyn_on == rule.fn) {
    if (rc == SQL_STILL_EXECUTING) return false;
    stmt->asyn_on = 0;
    return (dm_rc_bit(rc) & rule.done) != 0;
  }
  if (rc == SQL_STILL_EXECUTING) {
    if (rule.fn != 0 && (rule.async_states & DM_ST(stmt->state)))
      stmt->asyn_on = rule.fn;
    return false;
  }
  return true;
}

void dm_stmt_need_data_back(dm_hstmt_t *stmt) {
  switch (stmt->need_on) {
    case DM_FN_SQLExecute: stmt->state = STMT_PREPARED; break;
    case DM_FN_SQLExecDirect: stmt->state = STMT_ALLOCATED; break;
    case DM_FN_SQLSetPos: stmt->state = STMT_XFETCHED; break;
    default: break;
  }
  stmt->need_on = 0;
}
