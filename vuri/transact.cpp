/*
 * transact.cpp - commit and rollback: SQLTransact (ODBC 2) and SQLEndTran
 * (ODBC 3), for one connection or for every connection of an environment.
 *
 * Neither entry holds duzavo_global_lock across a driver's commit, and
 * neither tests a busy flag: the body checks its handles and clears the
 * records of the one it works on.  After the driver committed or rolled
 * back, the states of the connection's statements are brought in line
 * with what the driver said, when connecting, its cursors do at the end of
 * a transaction (SQL_CURSOR_COMMIT_BEHAVIOR and
 * SQL_CURSOR_ROLLBACK_BEHAVIOR, read by _duzavo_dbcdelayset).
 *
 * What keeps a transaction safe without the lock:
 *  - The connection is pinned for the call (its free waits for the pin
 *    before the driver goes), not claimed: SQLGetInfo and the other calls
 *    inside the connection go on beside it.  What both may touch is the
 *    connection's records (under their guard) and its last return code (a
 *    relaxed atomic).  The fields read here (the driver, its handle, the
 *    cursor behaviours) change only in calls that mark the connection
 *    closing first (connect, disconnect, free); a transaction that finds
 *    the mark leaves the driver alone.
 *  - The statements' own calls are guarded only by each statement's busy
 *    flag.  A transaction claims every statement of the connection, under
 *    the connection's list_lock, before it looks at them and keeps them
 *    until their states are fixed up; one that finds a statement inside a
 *    call is refused with S1010, so that the fix-up never changes the
 *    state under a running statement body.
 *  - The environment form pins the environment and walks its connection
 *    list under the environment's conn_lock (which, with the process-wide
 *    lock, guards that list), one connection at a time: it pins the
 *    connection there and lets the conn_lock go for the driver's commit.
 *    A pinned connection stays on the list (its free waits for the pin
 *    before it unlinks it), so the walk goes on from it.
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

/*
 * Holds every statement of the connection, all or none: the first of
 * them, or NULL with none held (*refused set) while a call is inside one.
 * A hold of another thread's (a transaction of its own, a cancel changing
 * a state) is waited for, with the list let go.  Statements made meanwhile
 * go in front of the first; those from it on are held and so stay on the
 * list, whose links behind them then change no more.  A call that meets
 * these holds waits for the transaction to end.  (A SQLCancel in progress
 * does not keep the transaction out: it changes a state only when it can
 * hold the statement.)
 */
static dm_hstmt_t *claim_statements(dm_hdbc_t *hdbc, bool *refused) {
  *refused = false;
  for (unsigned round = 0;; round++) {
    {
      std::lock_guard<std::mutex> g(hdbc->list_lock);
      dm_hstmt_t *first = hdbc->hstmt, *s = first;
      while (s != nullptr && dm_try_hold(s)) s = s->next;
      if (s == nullptr) return first;
      for (dm_hstmt_t *t = first; t != s; t = t->next) dm_release(t);
      if (dm_busy_seen(s) == DM_BUSY_CALL) {
        *refused = true;
        return nullptr;
      }
    }
    _duzavo_backoff(round);
  }
}

static void release_statements(dm_hstmt_t *first) {
  for (dm_hstmt_t *s = first; s != nullptr;) {
    dm_hstmt_t *next = s->next;
    dm_release(s);
    s = next;
  }
}

static SQLRETURN end_transaction(dm_hdbc_t *hdbc, SQLUSMALLINT type);

/*
 * One connection, pinned by the caller.  After a good commit or rollback
 * every statement's state follows the connection's cursor behaviour.
 */
SQLRETURN _duzavo_transact(dm_hdbc_t *hdbc, SQLUSMALLINT type) {
  int32_t closing = dm_closing(hdbc);
  /* A connection being freed is not connected. */
  int32_t state = closing == DM_CLOSING_FREE ? (int32_t)DBC_ALLOCATED
                                             : (int32_t)hdbc->state;
  switch (state) {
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
  /* A disconnect (or another call that changes the driver) is in
   * progress: the connection is in use. */
  if (closing != DM_CLOSING_NONE) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  /* The statements are held from the check to the fix-up of their
   * states, so that none starts a call in between. */
  bool refused;
  dm_hstmt_t *first = claim_statements(hdbc, &refused);
  if (refused) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  for (const dm_hstmt_t *s = first; s != nullptr; s = s->next) {
    if (stmt_blocks_transaction(s)) {
      release_statements(first);
      PUSHSQLERR(hdbc, en_S1010);
      return SQL_ERROR;
    }
  }
  SQLRETURN rc = end_transaction(hdbc, type);
  if (SQL_SUCCEEDED(rc)) {
    for (dm_hstmt_t *s = first; s != nullptr; s = s->next)
      fix_statement(s, hdbc->cb_commit, hdbc->cb_rollback);
  }
  release_statements(first);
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
 * Every connection of an environment, newest first, each pinned while its
 * driver commits.  No process-wide lock: the environment is pinned (its
 * free waits for the pin, and refuses while it has connections), and its
 * list is walked under its conn_lock, one step at a time.
 */
static SQLRETURN transact_env(SQLHENV henv, SQLUSMALLINT type) {
  dm_handle_t *h = dm_pin_any(SQL_HANDLE_ENV, henv);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  dm_henv_t *env = static_cast<dm_henv_t *>(h);
  _duzavo_clear_diag(env);
  if (type != SQL_COMMIT && type != SQL_ROLLBACK) {
    PUSHSQLERR(env, en_S1012);
    dm_unpin(env, SQL_HANDLE_ENV);
    return SQL_ERROR;
  }
  /* A listed connection is live (it is listed and registered at once,
   * and waits for its pins before it is unlisted), so its pin holds; a
   * pinned connection stays listed, so the walk goes on from it. */
  dm_hdbc_t *c;
  {
    std::lock_guard<std::mutex> g(env->conn_lock);
    c = env->hdbc;
    if (c != nullptr) dm_pin(c, SQL_HANDLE_DBC);
  }
  int combined = SQL_SUCCESS;
  while (c != nullptr) {
    combined |= _duzavo_transact(c, type);
    dm_hdbc_t *next;
    {
      std::lock_guard<std::mutex> g(env->conn_lock);
      next = c->next;
      if (next != nullptr) dm_pin(next, SQL_HANDLE_DBC);
    }
    dm_unpin(c, SQL_HANDLE_DBC);
    c = next;
  }
  dm_unpin(env, SQL_HANDLE_ENV);
  SQLRETURN rc = (SQLRETURN)combined;
  return SQL_SUCCEEDED(rc) ? rc : SQL_ERROR;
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
  /* A connection being freed is still the one named (it answers as one
   * not connected). */
  dm_hdbc_t *dbc = nullptr;
  if (dm_cell_type(hdbc) == SQL_HANDLE_DBC &&
      dm_pin(static_cast<dm_hdbc_t *>(hdbc), SQL_HANDLE_DBC))
    dbc = static_cast<dm_hdbc_t *>(hdbc);
  if (dbc == nullptr) return transact_env(henv, type);
  _duzavo_clear_diag(dbc);
  SQLRETURN rc;
  if (type != SQL_COMMIT && type != SQL_ROLLBACK) {
    PUSHSQLERR(dbc, en_S1012);
    rc = SQL_ERROR;
  } else {
    rc = _duzavo_transact(dbc, type);
  }
  dm_unpin(dbc, SQL_HANDLE_DBC);
  return rc;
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

DM_ENTRY(SQLTransact, void, DM_RELEASED, SQLTransact_Internal,
         (SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type), (henv, hdbc, type))

DM_ENTRY(SQLEndTran, void, DM_RELEASED, SQLEndTran_Internal,
         (SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT type),
         (handle_type, handle, type))
