/*
 * hstmt.cpp - statement records: the state machine's common rules, the
 * constructor and destructor, SQLFreeStmt, SQLCancel and the ODBC 2
 * statement options.
 */
#include <new>

#include "entry.h"
#include "hstmt.h"

int dm_stmt_check_slow(dm_hstmt_t *stmt, const dm_stmt_rule &rule) {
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

bool dm_stmt_complete_slow(dm_hstmt_t *stmt, const dm_stmt_rule &rule,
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

/* ------------------------------------------------------------------------
 * Driver functions.
 * --------------------------------------------------------------------- */

typedef SQLRETURN SQL_API allochandle_fn(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
typedef SQLRETURN SQL_API allocstmt_fn(SQLHDBC, SQLHSTMT *);
typedef SQLRETURN SQL_API freehandle_fn(SQLSMALLINT, SQLHANDLE);
typedef SQLRETURN SQL_API freestmt_fn(SQLHSTMT, SQLUSMALLINT);
typedef SQLRETURN SQL_API getstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API setstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER);
typedef SQLRETURN SQL_API setstmtoption_fn(SQLHSTMT, SQLUSMALLINT, SQLULEN);
typedef SQLRETURN SQL_API getstmtoption_fn(SQLHSTMT, SQLUSMALLINT,
                                           SQLPOINTER);
typedef SQLRETURN SQL_API cancel_fn(SQLHSTMT);

/* The plain entry of an ODBC 2 function that has an A form but no W form
 * (SQLSetStmtOption, SQLGetStmtOption), else its A entry. */
static void *proc_plain_or_a(dm_hdbc_t *hdbc, int fn) {
  void *p = _duzavo_getproc(hdbc, fn);
  return p != nullptr ? p : _duzavo_getproc(hdbc, _duzavo_fn_ansi(fn));
}

/* ------------------------------------------------------------------------
 * The row status array.
 * --------------------------------------------------------------------- */

int _duzavo_stmt_fit_rowstatus(dm_hstmt_t *stmt) {
  if (!stmt->row_status_allocated) return 0;
  SQLULEN rows = stmt->rowset_size > stmt->row_array_size
                     ? stmt->rowset_size
                     : stmt->row_array_size;
  if (rows == 0) rows = 1;
  if (stmt->row_status_ptr != nullptr && stmt->row_status_rows >= rows)
    return 0;
  SQLUSMALLINT *a = new (std::nothrow) SQLUSMALLINT[rows]();
  if (a == nullptr) return -1;
  delete[] stmt->row_status_ptr;
  stmt->row_status_ptr = a;
  stmt->row_status_rows = rows;
  return 0;
}

/* ------------------------------------------------------------------------
 * The constructor.
 * --------------------------------------------------------------------- */

/* Frees a record the constructor has not handed out (no driver handle of
 * its own, not on any list). */
static void discard_stmt(dm_hstmt_t *stmt) {
  for (dm_hdesc_t *&d : stmt->imp_desc) {
    if (d == nullptr) continue;
    _duzavo_handle_unregister(d);
    d->type = 0;
    dm_handle_delete(d);
    d = nullptr;
  }
  delete[] stmt->row_status_ptr;
  stmt->row_status_ptr = nullptr;
  dm_handle_delete(stmt);
}

/* Releases the driver's statement of a constructor that failed after the
 * driver gave it. */
static void release_driver_stmt(dm_hdbc_t *hdbc, dm_hstmt_t *stmt) {
  void *f3 = _duzavo_getproc(hdbc, DM_FN_SQLFreeHandle);
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLFreeStmt);
  if (_duzavo_version_rule_stmt(hdbc, f3 != nullptr, f2 != nullptr))
    dm_drv_invoke<freehandle_fn>(hdbc, hdbc, f3, SQL_HANDLE_STMT,
                                 stmt->dhstmt);
  else if (f2 != nullptr)
    dm_drv_invoke<freestmt_fn>(hdbc, hdbc, f2, stmt->dhstmt, SQL_DROP);
  else
    PUSHSQLERR(hdbc, en_IM001);
}

/* The four implicit descriptors: empty shells on an ODBC 2 driver; on an
 * ODBC 3 driver each carries the driver's own descriptor handle.  0, or
 * -1 with a record posted on the connection. */
static int make_implicit_descs(dm_hdbc_t *hdbc, dm_hstmt_t *stmt) {
  static const SQLINTEGER desc_attrs[4] = {
      SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC,
      SQL_ATTR_IMP_PARAM_DESC};
  bool odbc3 = dm_stmt_drv_ver(stmt) == SQL_OV_ODBC3;
  void *getter = odbc3 ? dm_drv_proc_text(hdbc, DM_FN_SQLGetStmtAttr) : nullptr;
  if (odbc3 && getter == nullptr) {
    PUSHSQLERR(hdbc, en_HYC00);
    return -1;
  }
  for (int i = 0; i < 4; i++) {
    dm_hdesc_t *d = dm_handle_new<dm_hdesc_t>();
    if (d == nullptr) {
      PUSHSQLERR(hdbc, en_HY001);
      return -1;
    }
    d->type = SQL_HANDLE_DESC;
    d->hdbc = hdbc;
    d->hstmt = stmt;
    stmt->imp_desc[i] = d;
    if (!odbc3) continue;
    SQLRETURN rc = dm_drv_invoke<getstmtattr_fn>(
        stmt, hdbc, getter, stmt->dhstmt, desc_attrs[i], &d->dhdesc, 0,
        static_cast<SQLINTEGER *>(nullptr));
    if (!SQL_SUCCEEDED(rc)) {
      /* The driver's own record goes with its statement: the failure is
       * reported on the connection. */
      hdbc->rc = SQL_ERROR;
      PUSHSQLERR(hdbc, en_S1000);
      return -1;
    }
  }
  return 0;
}

SQLRETURN SQLAllocStmt_Internal(dm_hdbc_t *hdbc, SQLHSTMT *phstmt) {
  if (phstmt == nullptr) {
    PUSHSQLERR(hdbc, en_S1009);
    return SQL_ERROR;
  }
  *phstmt = SQL_NULL_HSTMT;
  if (hdbc->state == DBC_ALLOCATED || hdbc->state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }

  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  if (stmt == nullptr) {
    PUSHSQLERR(hdbc, en_S1001);
    return SQL_ERROR;
  }
  stmt->type = SQL_HANDLE_STMT;
  stmt->hdbc = hdbc;
  if (dm_stmt_app_ver(stmt) == SQL_OV_ODBC3 &&
      dm_stmt_drv_ver(stmt) == SQL_OV_ODBC2) {
    stmt->row_status_allocated = 1;
    if (_duzavo_stmt_fit_rowstatus(stmt) != 0) {
      PUSHSQLERR(hdbc, en_HY001);
      discard_stmt(stmt);
      return SQL_ERROR;
    }
  }

  void *f3 = _duzavo_getproc(hdbc, DM_FN_SQLAllocHandle);
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLAllocStmt);
  SQLRETURN rc;
  if (_duzavo_version_rule_stmt(hdbc, f3 != nullptr, f2 != nullptr)) {
    rc = dm_drv_invoke<allochandle_fn>(hdbc, hdbc, f3, SQL_HANDLE_STMT,
                                       hdbc->dhdbc, &stmt->dhstmt);
  } else if (f2 != nullptr) {
    rc = dm_drv_invoke<allocstmt_fn>(hdbc, hdbc, f2, hdbc->dhdbc,
                                     &stmt->dhstmt);
  } else {
    PUSHSQLERR(hdbc, en_IM001);
    discard_stmt(stmt);
    return SQL_ERROR;
  }
  if (!SQL_SUCCEEDED(rc)) {
    discard_stmt(stmt);
    return rc;
  }

  if (make_implicit_descs(hdbc, stmt) != 0) {
    if (hdbc->herr.load() == nullptr) PUSHSQLERR(hdbc, en_S1001);
    SQLRETURN keep = hdbc->rc;
    release_driver_stmt(hdbc, stmt);
    hdbc->rc = keep;
    discard_stmt(stmt);
    return SQL_ERROR;
  }

  {
    /* Listed and live at once, for those who walk the list (a
     * transaction claims what it finds there): the implicit descriptors,
     * which an application reaches through SQLGetStmtAttr, and the
     * statement. */
    std::lock_guard<std::mutex> g(hdbc->list_lock);
    stmt->next = hdbc->hstmt;
    hdbc->hstmt = stmt;
    for (dm_hdesc_t *d : stmt->imp_desc)
      _duzavo_handle_register(d, SQL_HANDLE_DESC);
    _duzavo_handle_register(stmt, SQL_HANDLE_STMT);
  }
  hdbc->state = DBC_HAS_STMT;
  *phstmt = stmt;
  return SQL_SUCCESS;
}

/* Inside the connection's claim, without the process-wide lock: the
 * statement is listed under the connection's list_lock. */
DM_ENTRY(SQLAllocStmt, dm_hdbc_t, DM_RELEASED, SQLAllocStmt_Internal,
         (SQLHDBC hdbc, SQLHSTMT *phstmt), (hdbc, phstmt))

/* ------------------------------------------------------------------------
 * The destructor.
 * --------------------------------------------------------------------- */

void _duzavo_dropstmt(dm_hstmt_t *stmt) {
  if (dm_check<dm_hstmt_t>(stmt) == nullptr) return;
  _duzavo_clear_diag(stmt);
  dm_hdbc_t *hdbc = stmt->hdbc;
  {
    std::lock_guard<std::mutex> g(hdbc->list_lock);
    dm_hstmt_t **pp = &hdbc->hstmt;
    while (*pp != nullptr && *pp != stmt) pp = &(*pp)->next;
    if (*pp == nullptr) return;
    *pp = stmt->next;
  }

  if (stmt->row_status_allocated) delete[] stmt->row_status_ptr;
  stmt->row_status_ptr = nullptr;
  /* Each record waits for its pins as it goes (dm_handle_delete). */
  for (dm_hdesc_t *&d : stmt->imp_desc) {
    if (d == nullptr) continue;
    _duzavo_clear_diag(d);
    _duzavo_handle_unregister(d);
    d->type = 0;
    dm_handle_delete(d);
    d = nullptr;
  }
  if (stmt->vars_inserted) _duzavo_FreeStmtVars(stmt);
  _duzavo_RemoveBind(stmt);
  _duzavo_FreeParamSave(stmt);
  _duzavo_FreeStmtParams(stmt);
  _duzavo_handle_unregister(stmt);
  stmt->type = 0;
  dm_handle_delete(stmt);
}

/* ------------------------------------------------------------------------
 * SQLFreeStmt and SQLFreeHandle.
 * --------------------------------------------------------------------- */

SQLRETURN SQLFreeStmt_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option) {
  if (option > SQL_RESET_PARAMS) {
    PUSHSQLERR(stmt, en_S1092);
    return SQL_ERROR;
  }
  if (stmt->state >= STMT_NEED_DATA || stmt->asyn_on != 0) {
    PUSHSQLERR(stmt, en_S1010);
    return SQL_ERROR;
  }

  dm_hdbc_t *hdbc = stmt->hdbc;
  SQLRETURN rc;
  void *f3 = option == SQL_DROP ? _duzavo_getproc(hdbc, DM_FN_SQLFreeHandle)
                                : nullptr;
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLFreeStmt);
  if (f3 != nullptr &&
      _duzavo_version_rule_stmt(hdbc, 1, f2 != nullptr)) {
    rc = dm_drv_invoke<freehandle_fn>(stmt, hdbc, f3, SQL_HANDLE_STMT,
                                      stmt->dhstmt);
  } else if (f2 != nullptr) {
    rc = dm_stmt_invoke<freestmt_fn>(stmt, f2, option);
  } else {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  if (!SQL_SUCCEEDED(rc)) return rc;

  switch (option) {
    case SQL_CLOSE:
      stmt->cursor_state = CURSOR_NONE;
      if (DM_ST(stmt->state) & DM_ST_EXECUTED_ON)
        stmt->state = stmt->prepared ? STMT_PREPARED : STMT_ALLOCATED;
      break;
    case SQL_DROP:
      _duzavo_RemoveBind(stmt);
      _duzavo_FreeStmtParams(stmt);
      break;
    case SQL_UNBIND:
      _duzavo_RemoveBind(stmt);
      break;
    case SQL_RESET_PARAMS:
      _duzavo_FreeStmtParams(stmt);
      break;
  }
  return rc;
}

/* Claims the statement's implicit descriptors, all or none, and marks
 * them and the statement closing for the free: false, with none claimed,
 * while a call is inside one of them or one is held.  The statement is
 * claimed by the caller. */
static bool claim_descs_for_free(dm_hstmt_t *stmt) {
  std::unique_lock<std::mutex> g(stmt->hdbc->list_lock);
  for (unsigned round = 0;; round++) {
    int i = 0;
    for (; i < 4; i++) {
      dm_hdesc_t *d = stmt->imp_desc[i];
      if (d != nullptr && (d->holds != 0 || !dm_try_claim(d))) break;
    }
    if (i == 4) break;
    dm_hdesc_t *refused = stmt->imp_desc[i];
    while (i-- > 0)
      if (stmt->imp_desc[i] != nullptr) dm_release(stmt->imp_desc[i]);
    if (refused->holds != 0 ||
        dm_busy_seen(refused) != DM_BUSY_HELD)
      return false;
    g.unlock();
    _duzavo_backoff(round);
    g.lock();
  }
  stmt->closing.store(DM_CLOSING_FREE, std::memory_order_seq_cst);
  for (dm_hdesc_t *d : stmt->imp_desc)
    if (d != nullptr) d->closing.store(DM_CLOSING_FREE, std::memory_order_seq_cst);
  return true;
}

/* Waits for the pins of the statement and its descriptors: SQLCancel,
 * the diagnostic calls and a refused call's S1010 use them without the
 * busy flag. */
static void wait_stmt_pins(dm_hstmt_t *stmt) {
  dm_wait_unpinned(stmt, SQL_HANDLE_STMT, false);
  for (dm_hdesc_t *d : stmt->imp_desc)
    if (d != nullptr) dm_wait_unpinned(d, SQL_HANDLE_DESC, false);
}

/* A free that the driver refused: the statement and its descriptors stay. */
static void unclose_descs(dm_hstmt_t *stmt) {
  dm_unclose(stmt);
  for (dm_hdesc_t *d : stmt->imp_desc)
    if (d != nullptr) {
      dm_unclose(d);
      dm_release(d);
    }
}

/*
 * SQLFreeStmt and SQLFreeHandle (SQL_HANDLE_STMT) differ only in their
 * tracer, which gets the entry's own arguments, so the statement
 * discipline is written out here: the handle check and the claim as on
 * the common road, the body, and for a successful SQL_DROP the record
 * destroyed after the exit trace.  None of it takes the process-wide
 * lock: a statement's free changes only its connection's list (under the
 * connection's list_lock) and cells.  A drop claims the implicit
 * descriptors too, and keeps every claim until the records are gone, so
 * that no call can enter them in between.
 *
 * SQLCancel and the diagnostic calls use a statement without its busy
 * flag, pinned.  Before the driver frees its statement, the free marks
 * the records closing (a cancel that comes later does not reach the
 * driver) and waits until the pins already there have gone; each record
 * waits again for its pins as it goes.
 */
template <int FN, class... A>
static SQLRETURN free_stmt(SQLHSTMT hstmt, SQLUSMALLINT option,
                           A... trace_args) {
  return dm_run_after<dm_fn_desc<void, FN, DM_RELEASED>>(
      [&](void *) -> SQLRETURN {
        dm_hstmt_t *stmt = nullptr;
        int got = dm_detail::claim_checked<dm_hstmt_t>(hstmt, &stmt);
        if (got != 0) return got < 0 ? SQL_INVALID_HANDLE : SQL_ERROR;
        _duzavo_clear_diag(stmt);
        if (stmt->asyn_on == 0 && stmt->vars_inserted)
          _duzavo_FreeStmtVars(stmt);
        bool drop = option == SQL_DROP;
        if (drop) {
          /* A call inside one of its descriptors keeps the statement. */
          if (!claim_descs_for_free(stmt)) {
            PUSHSQLERR(stmt, en_S1010);
            dm_release(stmt);
            return SQL_ERROR;
          }
          wait_stmt_pins(stmt);
        }
        SQLRETURN rc = SQLFreeStmt_Internal(stmt, option);
        if (drop && SQL_SUCCEEDED(rc)) return rc;
        if (drop) unclose_descs(stmt);
        dm_release(stmt);
        return rc;
      },
      [&](void *, SQLRETURN rc) {
        if (option != SQL_DROP || !SQL_SUCCEEDED(rc)) return;
        _duzavo_dropstmt(static_cast<dm_hstmt_t *>(hstmt));
      },
      trace_args...);
}

DM_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
  return free_stmt<DM_FN_SQLFreeStmt>(hstmt, option, hstmt, option);
}

SQLRETURN _SQLFreeHandle_STMT(SQLSMALLINT type, SQLHANDLE handle) {
  return free_stmt<DM_FN_SQLFreeHandle>(handle, SQL_DROP, type, handle);
}

/* ------------------------------------------------------------------------
 * SQLCancel.
 * --------------------------------------------------------------------- */

/*
 * Runs beside whatever call another thread has in progress on the
 * statement (busy is the busy flag read at entry).  The driver's SQLCancel
 * is called without the per-driver mutex: on a serialised driver that
 * mutex is held by the very call to be cancelled.  The statement is
 * pinned by the entry (a free waits for it); once a free has begun, the
 * cancel no longer reaches the driver.  The state, and the last return
 * code, are changed only when no other call was or is in progress.
 */
SQLRETURN SQLCancel_Internal(dm_hstmt_t *stmt, int busy) {
  void *proc = _duzavo_getproc(stmt->hdbc, DM_FN_SQLCancel);
  if (proc == nullptr) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc = reinterpret_cast<cancel_fn *>(proc)(stmt->dhstmt);

  /* The state is changed only by a thread inside the statement: the
   * cancel holds it for the change, and a call that meets the hold
   * waits for it. */
  if (busy == 0 && dm_try_hold(stmt)) {
    stmt->rc = rc;
    if (SQL_SUCCEEDED(rc)) {
      if (DM_ST(stmt->state) & DM_ST_EXECUTED_ON) {
        stmt->state = stmt->prepared ? STMT_PREPARED : STMT_ALLOCATED;
      } else if (stmt->state >= STMT_NEED_DATA) {
        /* The data-at-execution sequence ends here: the caller's
         * narrowed parameter values come back. */
        dm_stmt_need_data_back(stmt);
        _duzavo_RestoreParams(stmt);
      }
    }
    dm_release(stmt);
  }
  return rc;
}

DM_ENTRY(SQLCancel, dm_hstmt_t,
         DM_NOBUSY | DM_KEEPSLOTS | DM_RELEASED | DM_PASSBUSY,
         SQLCancel_Internal, (SQLHSTMT hstmt), (hstmt))

/* ------------------------------------------------------------------------
 * SQLSetStmtOption and SQLGetStmtOption.
 * --------------------------------------------------------------------- */

/* How an ODBC 2 option number is passed to the driver's ODBC 3 attribute
 * functions: the length argument, or refused (IM001: attributes an ODBC 2
 * option call may not set).  len_numeric for the numeric options 0 to 8,
 * 10 to 12 and 14, len_other for every other number. */
static bool option_as_attr(SQLUSMALLINT option, SQLINTEGER len_numeric,
                           SQLINTEGER len_other, SQLINTEGER *len) {
  if ((option >= 15 && option <= 18) || (option >= 20 && option <= 27) ||
      (option >= 10010 && option <= 10014))
    return false;
  bool numeric = option <= 8 || (option >= 10 && option <= 12) || option == 14;
  *len = numeric ? len_numeric : len_other;
  return true;
}

/* The options whose value is a full-width integer. */
static bool option_is_integer(SQLUSMALLINT option) {
  return option <= 12 || option == 14;
}

/* Both option calls: the driver's attribute function (F3) or option
 * function (F2) by the version rule, statement-call variant. */
struct option_procs {
  void *proc;
  bool attr;
};

static option_procs option_proc(dm_hstmt_t *stmt, int attr_fn, int opt_fn) {
  void *f3 = dm_drv_proc_text(stmt->hdbc, attr_fn);
  void *f2 = proc_plain_or_a(stmt->hdbc, opt_fn);
  if (_duzavo_version_rule_stmt(stmt->hdbc, f3 != nullptr, f2 != nullptr))
    return {f3, true};
  return {f2, false};
}

SQLRETURN SQLSetStmtOption_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option,
                                    SQLULEN value) {
  bool cursor_option = option == SQL_CURSOR_TYPE ||
                       option == SQL_CONCURRENCY ||
                       option == SQL_SIMULATE_CURSOR ||
                       option == SQL_USE_BOOKMARKS;
  int refuse = 0;
  if (cursor_option) {
    if (stmt->asyn_on != 0)
      refuse = stmt->prepared ? en_S1011 : 0;
    else if (stmt->state == STMT_PREPARED)
      refuse = en_S1011;
    else if (DM_ST(stmt->state) & DM_ST_EXECUTED_ON)
      refuse = en_24000;
    else if (stmt->state >= STMT_NEED_DATA && stmt->prepared)
      refuse = en_S1011;
  } else if (stmt->asyn_on != 0 ? !stmt->prepared
                                : stmt->state >= STMT_NEED_DATA) {
    refuse = en_S1010;
  }
  if (refuse != 0) {
    PUSHSQLERR(stmt, refuse);
    return SQL_ERROR;
  }

  option_procs p = option_proc(stmt, DM_FN_SQLSetStmtAttr,
                               DM_FN_SQLSetStmtOption);
  SQLINTEGER len = 0;
  if (p.proc == nullptr || (p.attr && !option_as_attr(option, 0, SQL_NTS, &len))) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc =
      p.attr ? dm_stmt_invoke<setstmtattr_fn>(
                   stmt, p.proc, (SQLINTEGER)option,
                   reinterpret_cast<SQLPOINTER>(value), len)
             : dm_stmt_invoke<setstmtoption_fn>(stmt, p.proc, option, value);
  if (!SQL_SUCCEEDED(rc)) return rc;

  /* The sizes and bind type the conversions of bound data follow. */
  int kept = _duzavo_stmt_keep(stmt, option, value, SQL_SUCCESS);
  if (rc == SQL_SUCCESS_WITH_INFO &&
      (option == SQL_ROWSET_SIZE || option == SQL_ATTR_ROW_ARRAY_SIZE)) {
    /* The driver may have put a size of its own in place. */
    SQLULEN actual = 0;
    if (SQLGetStmtOption_Internal(stmt, SQL_ROWSET_SIZE, &actual) ==
        SQL_SUCCESS)
      kept = _duzavo_stmt_keep(stmt, option, actual, SQL_SUCCESS);
    stmt->rc = rc;
  }
  if (kept != 0) {
    PUSHSQLERR(stmt, en_S1001);
    return SQL_ERROR;
  }
  return rc;
}

SQLRETURN SQLGetStmtOption_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option,
                                    SQLPOINTER value) {
  if (stmt->state >= STMT_NEED_DATA || stmt->asyn_on != 0) {
    PUSHSQLERR(stmt, en_S1010);
    return SQL_ERROR;
  }
  if ((option == SQL_GET_BOOKMARK || option == SQL_ROW_NUMBER) &&
      stmt->state <= STMT_CURSOR_OPEN) {
    PUSHSQLERR(stmt, en_24000);
    return SQL_ERROR;
  }

  option_procs p = option_proc(stmt, DM_FN_SQLGetStmtAttr,
                               DM_FN_SQLGetStmtOption);
  SQLINTEGER buflen = 0;
  if (p.proc == nullptr || (p.attr && !option_as_attr(option, 0, 256, &buflen))) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  /* A fetch may have left another rowset size in the driver. */
  if (option == SQL_ROWSET_SIZE)
    (void)_duzavo_drv_rowset(stmt, stmt->drv_rowset_app);
  if (p.attr)
    return dm_stmt_invoke<getstmtattr_fn>(stmt, p.proc, (SQLINTEGER)option,
                                          value, buflen,
                                          static_cast<SQLINTEGER *>(nullptr));
  /* An ODBC 2 driver answers the integer options in 32 bits: the rest of
   * the caller's SQLULEN must not keep what was there before. */
  if (value != nullptr && option_is_integer(option))
    *static_cast<SQLULEN *>(value) = 0;
  return dm_stmt_invoke<getstmtoption_fn>(stmt, p.proc, option, value);
}

/* The plain and A entries share the body and the tracer of the plain
 * function; the bodies take no mode. */
#define DM_OPTION_ENTRY(NAME, ENTRY, BODY, VALUE_TYPE)                     \
  DM_EXPORT SQLRETURN SQL_API ENTRY(SQLHSTMT hstmt, SQLUSMALLINT option,   \
                                    VALUE_TYPE value) {                    \
    return dm_entry<dm_fn_desc<dm_hstmt_t, DM_FN_##NAME, DM_RELEASED>,     \
                    BODY>(hstmt, option, value);                           \
  }

DM_OPTION_ENTRY(SQLSetStmtOption, SQLSetStmtOption, SQLSetStmtOption_Internal,
                SQLULEN)
DM_OPTION_ENTRY(SQLSetStmtOption, SQLSetStmtOptionA,
                SQLSetStmtOption_Internal, SQLULEN)
DM_OPTION_ENTRY(SQLGetStmtOption, SQLGetStmtOption, SQLGetStmtOption_Internal,
                SQLPOINTER)
DM_OPTION_ENTRY(SQLGetStmtOption, SQLGetStmtOptionA,
                SQLGetStmtOption_Internal, SQLPOINTER)
