/*
 * transact.cpp - commit and rollback: SQLTransact (ODBC 2) and SQLEndTran
 * (ODBC 3), for one connection or for every connection of an environment.
 *
 * Both entries hold duzavo_global_lock from entry to exit, the driver call
 * included, and test no busy flag: the body checks its handles and clears
 * the records of the one it works on.  After the driver committed or
 * rolled back, the states of the connection's statements are brought in
 * line with what the driver said, when connecting, its cursors do at the
 * end of a transaction (SQL_CURSOR_COMMIT_BEHAVIOR and
 * SQL_CURSOR_ROLLBACK_BEHAVIOR, read by _duzavo_dbcdelayset).
 *
 * The statements' own calls run without the process-wide lock, guarded
 * only by each statement's busy flag.  A transaction claims every
 * statement of the connection before it looks at them and keeps them
 * until their states are fixed up; one that finds a statement inside a
 * call is refused with S1010, so that the fix-up never changes the state
 * under a running statement body.  The connection itself is not claimed
 * (no busy flag is tested): what a transaction and a call inside the
 * connection may both touch is its records (under their guard) and its
 * last return code (a relaxed atomic).
 */
#include "entry.h"
#include "hdbc.h"
#include "hstmt.h"

extern "C" {
SQLRETURN SQLTransact_Internal(SQLHENV henv, SQLHDBC hdbc,
                               SQLUSMALLINT type);
SQLRETURN SQLEndTran_Internal(SQLSMALLINT handle_type, SQLHANDLE handle,
                              SQLSMALLINT type);
SQLRETURN _duzavo_transact(dm_hdbc_t *hdbc, SQLUSMALLINT type);
}

typedef SQLRETURN SQL_API endtran_fn(SQLSMALLINT, SQLHANDLE, SQLSMALLINT);
typedef SQLRETURN SQL_API transact_fn(SQLHENV, SQLHDBC, SQLUSMALLINT);

/*
 * The state of one statement after a successful commit or rollback, by
 * the connection's commit behaviour cb and rollback behaviour rb (both are
 * looked at, whatever the completion type was):
 *
 *   prepared, not executed   cb or rb SQL_CB_DELETE: the preparation goes
 *   executed, not prepared   neither SQL_CB_PRESERVE: back to allocated
 *   executed and prepared    cb or rb SQL_CB_DELETE: back to allocated;
 *                            else cb or rb SQL_CB_CLOSE: prepared again
 *
 * Every other case keeps its state; a closed cursor leaves CURSOR_NONE.
 */
static void fix_statement(dm_hstmt_t *stmt, int cb, int rb) {
  bool del = cb == SQL_CB_DELETE || rb == SQL_CB_DELETE;
  bool close = cb == SQL_CB_CLOSE || rb == SQL_CB_CLOSE;

  if (stmt->state == STMT_PREPARED) {
    if (del) {
      stmt->state = STMT_ALLOCATED;
      stmt->prepared = 0;
    }
    return;
  }
  if (!(DM_ST(stmt->state) & DM_ST_EXECUTED_ON)) return;

  if (!stmt->prepared) {
    if (cb == SQL_CB_PRESERVE || rb == SQL_CB_PRESERVE) return;
    stmt->state = STMT_ALLOCATED;
  } else if (del) {
    stmt->state = STMT_ALLOCATED;
    stmt->prepared = 0;
  } else if (close) {
    stmt->state = STMT_PREPARED;
  } else {
    return;
  }
  stmt->cursor_state = CURSOR_NONE;
}

/* A statement, claimed, that a transaction may not run beside: waiting
 * for data, or running asynchronously. */
static bool stmt_blocks_transaction(const dm_hstmt_t *stmt) {
  return stmt->state >= STMT_NEED_DATA || stmt->asyn_on != 0;
}

/* Claims every statement of the connection, all or none: false, with none
 * claimed, while another thread is inside one.  A call that meets one of
 * these claims waits for the lock, which the transaction holds, and goes
 * on after it.  (A SQLCancel in progress does not keep the transaction
 * out: it changes a state only when it can claim the statement.) */
static bool claim_statements(dm_hdbc_t *hdbc) {
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next) {
    if (dm_try_claim(s)) continue;
    for (dm_hstmt_t *t = hdbc->hstmt; t != s; t = t->next) dm_release(t);
    return false;
  }
  return true;
}

static void release_statements(dm_hdbc_t *hdbc) {
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next) dm_release(s);
}

static SQLRETURN end_transaction(dm_hdbc_t *hdbc, SQLUSMALLINT type);

/*
 * One connection.  Lock held.  After a good commit or rollback every
 * statement's state follows the connection's cursor behaviour.
 */
SQLRETURN _duzavo_transact(dm_hdbc_t *hdbc, SQLUSMALLINT type) {
  switch (hdbc->state) {
    case DBC_ALLOCATED:
    case DBC_NEED_DATA:
      PUSHSQLERR(hdbc, en_08003);
      return SQL_ERROR;
    case DBC_CONNECTED:
      /* No statement was ever allocated: no work to end. */
      return SQL_SUCCESS;
    default:
      break;
  }
  /* The statements are held from the check to the fix-up of their
   * states, so that none starts a call in between. */
  if (!claim_statements(hdbc)) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  for (const dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next) {
    if (stmt_blocks_transaction(s)) {
      release_statements(hdbc);
      PUSHSQLERR(hdbc, en_S1010);
      return SQL_ERROR;
    }
  }
  SQLRETURN rc = end_transaction(hdbc, type);
  if (SQL_SUCCEEDED(rc)) {
    for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next)
      fix_statement(s, hdbc->cb_commit, hdbc->cb_rollback);
  }
  release_statements(hdbc);
  return rc;
}

/*
 * The driver's commit or rollback.  The driver's SQLEndTran is called
 * unless the version rule (statement-call variant) asks for the ODBC 2
 * function; when the chosen one is missing the other serves, and with
 * neither the result is IM001.
 */
static SQLRETURN end_transaction(dm_hdbc_t *hdbc, SQLUSMALLINT type) {
  void *f3 = _duzavo_getproc(hdbc, DM_FN_SQLEndTran);
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLTransact);
  bool use_f3 = _duzavo_version_rule_stmt(hdbc, f3 != nullptr, f2 != nullptr);
  if (!use_f3 && f2 == nullptr) use_f3 = f3 != nullptr;
  SQLRETURN rc;
  if (use_f3) {
    rc = dm_drv_invoke<endtran_fn>(hdbc, hdbc, f3, (SQLSMALLINT)SQL_HANDLE_DBC,
                                   (SQLHANDLE)hdbc->dhdbc, (SQLSMALLINT)type);
  } else if (f2 != nullptr) {
    rc = dm_drv_invoke<transact_fn>(hdbc, hdbc, f2, (SQLHENV)nullptr,
                                    hdbc->dhdbc, type);
  } else {
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  return rc;
}

/*
 * The common body.  A valid connection is worked on alone (the
 * environment argument is not looked at); otherwise a valid environment
 * works on each of its connections, newest first, every one of them
 * whatever the earlier ones returned.  Their codes are combined with a
 * bitwise OR, so that anything but SQL_SUCCESS and SQL_SUCCESS_WITH_INFO
 * from any of them ends as SQL_ERROR.  Errors of single connections are
 * posted on those connections.
 */
SQLRETURN SQLTransact_Internal(SQLHENV henv, SQLHDBC hdbc,
                               SQLUSMALLINT type) {
  dm_hdbc_t *dbc = dm_check<dm_hdbc_t>(hdbc);
  dm_henv_t *env = dbc == nullptr ? dm_check<dm_henv_t>(henv) : nullptr;
  dm_handle_t *h = dbc != nullptr ? static_cast<dm_handle_t *>(dbc) : env;
  if (h == nullptr) return SQL_INVALID_HANDLE;
  _duzavo_clear_diag(h);

  if (type != SQL_COMMIT && type != SQL_ROLLBACK) {
    PUSHSQLERR(h, en_S1012);
    return SQL_ERROR;
  }
  if (dbc != nullptr) return _duzavo_transact(dbc, type);

  int combined = SQL_SUCCESS;
  for (dm_hdbc_t *c = env->hdbc; c != nullptr; c = c->next)
    combined |= _duzavo_transact(c, type);
  SQLRETURN rc = (SQLRETURN)combined;
  return SQL_SUCCEEDED(rc) ? rc : SQL_ERROR;
}

SQLRETURN SQLEndTran_Internal(SQLSMALLINT handle_type, SQLHANDLE handle,
                              SQLSMALLINT type) {
  switch (handle_type) {
    case SQL_HANDLE_ENV:
      return SQLTransact_Internal(handle, SQL_NULL_HDBC, (SQLUSMALLINT)type);
    case SQL_HANDLE_DBC:
      return SQLTransact_Internal(SQL_NULL_HENV, handle, (SQLUSMALLINT)type);
    default:
      return SQL_INVALID_HANDLE;
  }
}

DM_ENTRY(SQLTransact, void, DM_HELD, SQLTransact_Internal,
         (SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type), (henv, hdbc, type))

DM_ENTRY(SQLEndTran, void, DM_HELD, SQLEndTran_Internal,
         (SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT type),
         (handle_type, handle, type))
