/*
 * fetch.cpp - moving through a result: SQLFetch, SQLExtendedFetch,
 * SQLFetchScroll, SQLSetPos, SQLBulkOperations, SQLMoreResults and
 * SQLCloseCursor.
 *
 * Two mappings between the ODBC versions live here.  An ODBC 3
 * application's SQLFetch and SQLFetchScroll run on an ODBC 2 driver as
 * SQLExtendedFetch, with the row status array and rows-fetched pointer
 * the statement keeps for such drivers; where the application set no
 * rows-fetched pointer the count goes into the statement's own scratch
 * field, since the widening of wide bindings needs it.  And
 * SQLBulkOperations with SQL_ADD falls back on SQLSetPos.
 *
 * Every fetch body that gets a good result records the rows the fetch
 * wrote (dm_stmt_set_fetched, hstmt.h); the fetch entries then widen the
 * wide column bindings of exactly those rows (_duzavo_ConvBindData).
 *
 * A fetch from a statement whose execution returned SQL_SUCCESS_WITH_INFO
 * first asks the driver whether a result set exists
 * (_duzavo_do_cursoropen), whichever fetch function it is: otherwise the
 * statement would stay in STMT_EXECUTED_INFO, where no row can be read.
 */
#include "entry.h"
#include "hstmt.h"
#include "result.h"

/* ------------------------------------------------------------------------
 * Driver functions.
 * --------------------------------------------------------------------- */

typedef SQLRETURN SQL_API fetch_fn(SQLHSTMT);
typedef SQLRETURN SQL_API extendedfetch_fn(SQLHSTMT, SQLUSMALLINT, SQLLEN,
                                           SQLULEN *, SQLUSMALLINT *);
typedef SQLRETURN SQL_API fetchscroll_fn(SQLHSTMT, SQLSMALLINT, SQLLEN);
typedef SQLRETURN SQL_API setpos_fn(SQLHSTMT, SQLSETPOSIROW, SQLUSMALLINT,
                                    SQLUSMALLINT);
typedef SQLRETURN SQL_API bulkoperations_fn(SQLHSTMT, SQLSMALLINT);
typedef SQLRETURN SQL_API moreresults_fn(SQLHSTMT);
typedef SQLRETURN SQL_API closecursor_fn(SQLHSTMT);
typedef SQLRETURN SQL_API freestmt_fn(SQLHSTMT, SQLUSMALLINT);

/* ------------------------------------------------------------------------
 * State rules (hstmt.h).
 * --------------------------------------------------------------------- */

static const unsigned kFetchDone = DM_RC_GOOD | DM_RC_NO_DATA | DM_RC_ERROR;
static const unsigned kXFetchRefused = DM_ST(STMT_ALLOCATED) |
                                       DM_ST(STMT_PREPARED) |
                                       DM_ST(STMT_FETCHED) | DM_ST_NEED_DATA_ON;
static const unsigned kXFetchStates =
    DM_ST(STMT_CURSOR_OPEN) | DM_ST(STMT_XFETCHED);

static const dm_stmt_rule kFetchRule = dm_rule(
    DM_FN_SQLFetch,
    dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST(STMT_PREPARED) |
                    DM_ST(STMT_XFETCHED) | DM_ST_NEED_DATA_ON),
    kFetchDone, DM_ST(STMT_CURSOR_OPEN) | DM_ST(STMT_FETCHED));
static const dm_stmt_rule kExtendedFetchRule =
    dm_rule(DM_FN_SQLExtendedFetch, dm_refuse_s1010(kXFetchRefused),
            kFetchDone, kXFetchStates);
static const dm_stmt_rule kFetchScrollRule =
    dm_rule(DM_FN_SQLFetchScroll, dm_refuse_s1010(kXFetchRefused),
            kFetchDone, kXFetchStates);
static const dm_stmt_rule kSetPosRule =
    dm_rule(DM_FN_SQLSetPos, dm_refuse_no_row,
            DM_RC_GOOD | DM_RC_ERROR | DM_RC_NEED_DATA);
static const dm_stmt_rule kMoreResultsRule =
    dm_rule(DM_FN_SQLMoreResults, dm_refuse_s1010(DM_ST_NEED_DATA_ON),
            DM_RC_GOOD | DM_RC_ERROR | DM_RC_NO_DATA, DM_ST_EXECUTED_ON);
static const dm_stmt_rule kCloseCursorRule =
    dm_rule(0, dm_refuse_s1010(DM_ST_NEED_DATA_ON), 0, 0);

/* ------------------------------------------------------------------------
 * Common steps.
 * --------------------------------------------------------------------- */

/* The state a closed result leaves. */
static int closed_state(const dm_hstmt_t *stmt) {
  return stmt->prepared ? STMT_PREPARED : STMT_ALLOCATED;
}

/*
 * The state check of a fetch; in STMT_EXECUTED_INFO the cursor-open
 * decision follows.  Returns dm_stmt_check's answer (-1: refused).
 */
static int fetch_enter(dm_hstmt_t *stmt, const dm_stmt_rule &rule) {
  int chk = dm_stmt_check(stmt, rule);
  if (chk == 0 && stmt->state == STMT_EXECUTED_INFO)
    _duzavo_do_cursoropen(stmt);
  dm_stmt_set_fetched(stmt, 0, nullptr);
  dm_stmt_gd_reset(stmt);
  return chk;
}

/* The rows a fetch of each kind may write: SQLFetch, SQLFetchScroll and
 * SQLBulkOperations fill SQL_ATTR_ROW_ARRAY_SIZE rows, SQLExtendedFetch
 * SQL_ROWSET_SIZE rows. */
static SQLULEN array_rows(const dm_hstmt_t *stmt) {
  return stmt->row_array_size > 0 ? stmt->row_array_size : 1;
}
static SQLULEN rowset_rows(const dm_hstmt_t *stmt) {
  return stmt->rowset_size > 0 ? stmt->rowset_size : 1;
}

/* Records the rows a fetch wrote: the count the driver reported, never
 * more than the rows the called function may fetch. */
static void note_fetched(dm_hstmt_t *stmt, SQLULEN fetched, SQLULEN max,
                         SQLUSMALLINT *status) {
  stmt->rowset_fetched = fetched < max ? fetched : max;
  dm_stmt_set_fetched(stmt, stmt->rowset_fetched, status);
}

/* A rows-fetched count not written by the driver. */
static const SQLULEN kNoCount = ~(SQLULEN)0;

typedef SQLRETURN SQL_API setstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER);

/*
 * Before an ODBC 3 driver's own SQLFetch, SQLFetchScroll or
 * SQLBulkOperations fetch: with wide bindings to widen the layout is
 * brought up to date; and when more than one row may come and the
 * application keeps no rows-fetched pointer, the driver is given the
 * statement's own, so that the widening after this fetch, or after a
 * refresh of its rowset once a column is bound wide, knows how many rows
 * came.  The count is marked as not written, in case the application has
 * put another pointer in place through the row descriptor since.
 */
static void v3_fetch_prepare(dm_hstmt_t *stmt) {
  if (stmt->asyn_on != 0) return;
  if (stmt->st_pbinding != nullptr || _duzavo_bind_typing_pending(stmt))
    dm_stmt_layout(stmt);
  if (stmt->st_pbinding == nullptr && array_rows(stmt) <= 1) return;
  if (array_rows(stmt) > 1 && stmt->rows_fetched_ptr == nullptr &&
      !stmt->own_rows_fetched) {
    void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLSetStmtAttr);
    if (proc != nullptr &&
        SQL_SUCCEEDED(dm_stmt_invoke<setstmtattr_fn>(
            stmt, proc, (SQLINTEGER)SQL_ATTR_ROWS_FETCHED_PTR,
            (SQLPOINTER)&stmt->rows_fetched_scratch, (SQLINTEGER)0)))
      stmt->own_rows_fetched = 1;
  }
  stmt->rows_fetched_scratch = kNoCount;
}

/* Records the rows such a fetch wrote: the row array size, or fewer when
 * the driver's count says so; with wide bindings, those rows are widened. */
static void v3_note_fetched(dm_hstmt_t *stmt) {
  SQLULEN rows = array_rows(stmt);
  if (rows > 1) {
    const SQLULEN *count = stmt->rows_fetched_ptr;
    if (count == nullptr && stmt->own_rows_fetched)
      count = &stmt->rows_fetched_scratch;
    if (count != nullptr && *count != kNoCount && *count < rows) rows = *count;
  }
  stmt->rowset_fetched = rows;
  if (stmt->st_pbinding == nullptr) return;
  dm_stmt_set_fetched(stmt, rows, stmt->row_status_ptr);
}

/* The driver manager's own row status array, grown to the rowset before
 * it goes to the driver; false (HY001 posted) without memory. */
static bool fit_row_status(dm_hstmt_t *stmt) {
  if (!stmt->row_status_allocated || _duzavo_stmt_fit_rowstatus(stmt) == 0)
    return true;
  PUSHSQLERR(stmt, en_HY001);
  return false;
}

/* Where the rows-fetched count goes: the application's pointer, or the
 * statement's scratch field.  An ODBC 2 driver stores a 32-bit count, so
 * the full width is cleared first. */
static SQLULEN *rows_fetched_target(dm_hstmt_t *stmt, SQLULEN *given) {
  SQLULEN *p = given != nullptr ? given : &stmt->rows_fetched_scratch;
  *p = 0;
  return p;
}

/* ------------------------------------------------------------------------
 * Positioned changes with wide bindings on a narrow driver.
 *
 * SQLSetPos with SQL_UPDATE or SQL_ADD and SQLBulkOperations with SQL_ADD
 * or SQL_UPDATE_BY_BOOKMARK make the driver read the bound buffers, which
 * it was told hold narrow text, while the application holds wide text in
 * them.  The driver has each such column at the application's whole
 * buffer length (result.cpp), so its rows lie where the application's do:
 * for the call the values of the rows concerned are narrowed in place,
 * each within its own element, and afterwards the application gets its
 * values back.  A call that asks for data at execution keeps them so
 * until its sequence ends (dataexec.cpp); SQLCancel gives them back.
 * --------------------------------------------------------------------- */

/* The tag of the narrowed bound values among the values kept aside. */
static const int kBoundTag = 0x10000;

void _duzavo_BoundRowsBack(dm_hstmt_t *stmt) {
  _duzavo_restore_tagged(stmt, kBoundTag);
}

/* Narrows the wide bound values of rows first to first + rows - 1 for the
 * driver. */
static void narrow_bound_rows(dm_hstmt_t *stmt, SQLULEN first,
                              SQLULEN rows) {
  if (stmt->st_pbinding == nullptr && !_duzavo_bind_typing_pending(stmt))
    return;
  dm_stmt_layout(stmt);
  SQLULEN bind_type = stmt->bind_type;
  SQLLEN offset =
      stmt->row_bind_offset_ptr != nullptr ? *stmt->row_bind_offset_ptr : 0;
  for (dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next) {
    if (b->buffer == nullptr || b->ind == nullptr) continue;
    SQLLEN stride = bind_type != 0 ? (SQLLEN)bind_type : b->drv_buflen;
    SQLLEN ind_stride =
        bind_type != 0 ? (SQLLEN)bind_type : (SQLLEN)sizeof(SQLLEN);
    for (SQLULEN i = first; i < first + rows; i++) {
      char *value =
          static_cast<char *>(b->buffer) + offset + (SQLLEN)i * stride;
      SQLLEN *ind = reinterpret_cast<SQLLEN *>(
          reinterpret_cast<char *>(b->ind) + offset + (SQLLEN)i * ind_stride);
      _duzavo_narrow_in_place(stmt, kBoundTag, value, b->drv_buflen, ind);
    }
  }
}

/* Whether an operation makes the driver read the bound buffers. */
static bool reads_bound_rows(SQLUSMALLINT op) {
  return op == SQL_UPDATE || op == SQL_ADD;
}

/*
 * An ODBC 2 driver fetches SQL_ROWSET_SIZE rows in SQLExtendedFetch,
 * whatever function the application called: before the call the driver is
 * given the rows that function may fetch (the application's arrays hold
 * no more).  What the application set is put back before it reads the
 * size (_duzavo_drv_rowset).  Nothing is set while a call is pending: the
 * driver completes it with the size it started with.  false, with the
 * driver's code in *rc, when the driver refuses the size.
 */
static bool drv_rowset_for(dm_hstmt_t *stmt, SQLULEN rows, SQLRETURN *rc) {
  if (stmt->asyn_on != 0 || dm_stmt_drv_ver(stmt) == SQL_OV_ODBC3)
    return true;
  *rc = _duzavo_drv_rowset(stmt, rows);
  return SQL_SUCCEEDED(*rc);
}

/*
 * The driver's SQLExtendedFetch, with its completion and transitions
 * under the rule of the calling function (SQLExtendedFetch itself, or the
 * emulation of SQLFetchScroll, whose marker it then sets); rows is what
 * the calling function may fetch.
 */
static SQLRETURN extended_fetch_call(dm_hstmt_t *stmt,
                                     const dm_stmt_rule &rule,
                                     SQLUSMALLINT type, SQLLEN row,
                                     SQLULEN *pcrow, SQLUSMALLINT *status,
                                     SQLULEN rows) {
  if (type <= SQL_FETCH_PRIOR) row = 0;
  SQLRETURN rc = SQL_SUCCESS;
  if (!drv_rowset_for(stmt, rows, &rc)) return rc;
  SQLULEN *fetched = rows_fetched_target(stmt, pcrow);
  rc = dm_stmt_call<extendedfetch_fn>(stmt, DM_FN_SQLExtendedFetch, type, row,
                                      fetched, status);
  if (!dm_stmt_complete(stmt, rule, rc)) return rc;
  if (SQL_SUCCEEDED(rc)) {
    note_fetched(stmt, *fetched, rows, status);
    stmt->rowset_rows_cur = rows;
  }
  if ((kXFetchStates & DM_ST(stmt->state)) &&
      (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)) {
    stmt->state = STMT_XFETCHED;
    stmt->cursor_state = CURSOR_XFETCHED;
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLFetch, SQLExtendedFetch, SQLFetchScroll.
 * --------------------------------------------------------------------- */

/* SQLFetch's transitions from an open cursor after the driver's rc. */
static DM_INLINE void fetch_transition(dm_hstmt_t *stmt, SQLRETURN rc) {
  int state = stmt->state;
  if (state != STMT_CURSOR_OPEN && state != STMT_FETCHED) return;
  if (SQL_SUCCEEDED(rc)) {
    stmt->state = STMT_FETCHED;
    stmt->cursor_state = CURSOR_FETCHED;
  } else if (rc == SQL_NO_DATA) {
    stmt->state = stmt->prepared ? STMT_FETCHED : STMT_ALLOCATED;
    stmt->cursor_state = CURSOR_NONE;
  }
}

/* The whole road of SQLFetch: every state, both driver versions. */
static DM_NOINLINE SQLRETURN fetch_full(dm_hstmt_t *stmt) {
  if (fetch_enter(stmt, kFetchRule) < 0) return SQL_ERROR;

  int drv_ver = dm_stmt_drv_ver(stmt);
  void *ext = nullptr;
  if (drv_ver == SQL_OV_ODBC2 && dm_stmt_app_ver(stmt) == SQL_OV_ODBC3)
    ext = _duzavo_getproc(stmt->hdbc, DM_FN_SQLExtendedFetch);
  SQLRETURN rc = SQL_SUCCESS;
  SQLULEN *fetched = nullptr;
  if (ext != nullptr) {
    if (!fit_row_status(stmt)) return SQL_ERROR;
    if (!drv_rowset_for(stmt, array_rows(stmt), &rc)) return rc;
    fetched = rows_fetched_target(stmt, stmt->rows_fetched_ptr);
    rc = dm_stmt_invoke<extendedfetch_fn>(stmt, ext,
                                          (SQLUSMALLINT)SQL_FETCH_NEXT,
                                          (SQLLEN)0, fetched,
                                          stmt->row_status_ptr);
  } else {
    if (drv_ver == SQL_OV_ODBC3) v3_fetch_prepare(stmt);
    rc = dm_stmt_call<fetch_fn>(stmt, DM_FN_SQLFetch);
  }
  if (!dm_stmt_complete(stmt, kFetchRule, rc)) return rc;

  if (SQL_SUCCEEDED(rc)) {
    stmt->rowset_rows_cur = array_rows(stmt);
    if (fetched != nullptr) {
      note_fetched(stmt, *fetched, array_rows(stmt), stmt->row_status_ptr);
    } else if (drv_ver == SQL_OV_ODBC2) {
      dm_stmt_set_fetched(stmt, 1, nullptr); /* ODBC 2: one row */
      stmt->rowset_rows_cur = stmt->rowset_fetched = 1;
    } else {
      v3_note_fetched(stmt);
    }
  }
  fetch_transition(stmt, rc);
  return rc;
}

/* Whether SQLFetch takes the ODBC 3 road: no call pending, a cursor open
 * (so the state check passes and no cursor-open decision is due), and an
 * ODBC 3 driver. */
static DM_INLINE bool fetch_v3_road(const dm_hstmt_t *stmt,
                                    const dm_drvenv_t *de) {
  int state = stmt->state;
  return de != nullptr && de->dodbc_ver == SQL_OV_ODBC3 &&
         stmt->asyn_on == 0 &&
         (state == STMT_CURSOR_OPEN || state == STMT_FETCHED);
}

/* The ODBC 3 road through the driver's SQLFetch (proc): what the whole
 * road does there.  The rows to widen are cleared and the values read in
 * pieces forgotten; when noted (wide bindings recorded or waiting in the
 * row descriptor, or a row array of more than one row) the layout is
 * brought up to date and the count of rows set up before the call, and
 * the rows it wrote noted after it, for the widening and for a later
 * refresh; a good fetch leaves a rowset of SQL_ATTR_ROW_ARRAY_SIZE rows
 * (or as many as came) and the state STMT_FETCHED. */
static DM_INLINE SQLRETURN fetch_v3(dm_hstmt_t *stmt, dm_drvenv_t *de,
                                    void *proc, bool noted) {
  dm_stmt_set_fetched(stmt, 0, nullptr);
  dm_stmt_gd_reset(stmt);
  if (noted) v3_fetch_prepare(stmt);
  SQLRETURN rc = dm_drv_invoke_de<fetch_fn>(stmt, de, proc, stmt->dhstmt);
  if (!dm_stmt_complete(stmt, kFetchRule, rc)) return rc;
  if (SQL_SUCCEEDED(rc)) {
    stmt->rowset_rows_cur = stmt->rowset_fetched = array_rows(stmt);
    if (noted) v3_note_fetched(stmt);
  }
  fetch_transition(stmt, rc);
  return rc;
}

/* SQLFetch off the common road: the ODBC 3 road with wide bindings or a
 * row array, or the whole road. */
static DM_NOINLINE SQLRETURN fetch_other(dm_hstmt_t *stmt) {
  dm_drvenv_t *de = stmt->hdbc->drvenv;
  void *proc = nullptr;
  if (fetch_v3_road(stmt, de) &&
      (proc = _duzavo_drvenv_proc(de, DM_FN_SQLFetch)) != nullptr)
    return fetch_v3(stmt, de, proc, true);
  return fetch_full(stmt);
}

/*
 * SQLFetch.  The common road, decided up front: the ODBC 3 road (the
 * driver has its own SQLFetch) with no wide binding recorded or waiting
 * to be recorded and one row a fetch, so nothing of the layout to read,
 * nothing to widen and no count of rows to keep.
 * Every condition is read afresh at each call, so a binding, a descriptor
 * typing, a pending call or the end of the result sends the next fetch
 * another road.
 */
static DM_INLINE SQLRETURN fetch_body(dm_hstmt_t *stmt) {
  dm_drvenv_t *de = stmt->hdbc->drvenv;
  void *proc = nullptr;
  if (!fetch_v3_road(stmt, de) || stmt->st_pbinding != nullptr ||
      _duzavo_bind_typing_pending(stmt) || stmt->row_array_size > 1 ||
      (proc = _duzavo_drvenv_proc(de, DM_FN_SQLFetch)) == nullptr)
    return fetch_other(stmt);
  return fetch_v3(stmt, de, proc, false);
}

SQLRETURN SQLFetch_Internal(dm_hstmt_t *stmt) { return fetch_body(stmt); }

SQLRETURN _duzavo_ExtendedFetch(dm_hstmt_t *stmt, SQLUSMALLINT type,
                                SQLLEN row, SQLULEN *pcrow,
                                SQLUSMALLINT *status) {
  if (type < SQL_FETCH_NEXT || type > SQL_FETCH_BOOKMARK)
    return dm_stmt_error(stmt, en_S1106);
  if (fetch_enter(stmt, kExtendedFetchRule) < 0) return SQL_ERROR;
  /* An ODBC 3 driver fetches the rowset size it holds. */
  if (dm_stmt_drv_ver(stmt) == SQL_OV_ODBC3 && stmt->asyn_on == 0 &&
      (stmt->st_pbinding != nullptr || _duzavo_bind_typing_pending(stmt)))
    dm_stmt_layout(stmt);
  return extended_fetch_call(stmt, kExtendedFetchRule, type, row, pcrow,
                             status, rowset_rows(stmt));
}

SQLRETURN SQLFetchScroll_Internal(dm_hstmt_t *stmt, SQLSMALLINT orientation,
                                  SQLLEN offset) {
  if (orientation < SQL_FETCH_NEXT || orientation > SQL_FETCH_BOOKMARK ||
      orientation == 7)
    return dm_stmt_error(stmt, en_HY092);
  if (fetch_enter(stmt, kFetchScrollRule) < 0) return SQL_ERROR;

  void *scroll = _duzavo_getproc(stmt->hdbc, DM_FN_SQLFetchScroll);
  void *ext = _duzavo_getproc(stmt->hdbc, DM_FN_SQLExtendedFetch);
  if (_duzavo_version_rule(stmt->hdbc, scroll != nullptr, ext != nullptr)) {
    v3_fetch_prepare(stmt);
    SQLRETURN rc = dm_stmt_invoke<fetchscroll_fn>(stmt, scroll, orientation,
                                                  offset);
    if (!dm_stmt_complete(stmt, kFetchScrollRule, rc)) return rc;
    if (SQL_SUCCEEDED(rc)) {
      v3_note_fetched(stmt);
      stmt->rowset_rows_cur = array_rows(stmt);
    }
    if ((kXFetchStates & DM_ST(stmt->state)) &&
        (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)) {
      stmt->state = STMT_XFETCHED;
      stmt->cursor_state = CURSOR_XFETCHED;
    }
    return rc;
  }

  /* Emulated with SQLExtendedFetch. */
  if (stmt->row_status_ptr == nullptr) return dm_stmt_error(stmt, en_HYC00);
  SQLLEN row = offset;
  if (orientation == SQL_FETCH_BOOKMARK) {
    if (offset != 0) return dm_stmt_error(stmt, en_HYC00);
    row = stmt->fetch_bm_ptr != nullptr
              ? *static_cast<const SQLINTEGER *>(stmt->fetch_bm_ptr)
              : 0;
  }
  if (!fit_row_status(stmt)) return SQL_ERROR;
  return extended_fetch_call(stmt, kFetchScrollRule,
                             (SQLUSMALLINT)orientation, row,
                             stmt->rows_fetched_ptr, stmt->row_status_ptr,
                             array_rows(stmt));
}

/* ------------------------------------------------------------------------
 * SQLSetPos and SQLBulkOperations.
 * --------------------------------------------------------------------- */

/*
 * SQLSetPos; row 0 stands for the rows rows of the rowset (those the
 * fetch of the current rowset may fetch, or for the emulation of
 * SQLBulkOperations those of the row array).  A row beyond them is not in
 * the application's arrays: the driver refuses it, and the driver manager
 * reads and writes nothing for it.
 */
static SQLRETURN set_pos(dm_hstmt_t *stmt, SQLSETPOSIROW row,
                         SQLUSMALLINT op, SQLUSMALLINT lock, SQLULEN rows) {
  if (op > SQL_ADD || lock > SQL_LOCK_UNLOCK)
    return dm_stmt_error(stmt, en_S1009);
  if (dm_stmt_check(stmt, kSetPosRule) < 0) return SQL_ERROR;
  dm_stmt_set_fetched(stmt, 0, nullptr);
  dm_stmt_gd_reset(stmt);
  SQLULEN first = row == 0 ? 0 : (SQLULEN)row - 1;
  SQLULEN count = row == 0 ? rows : 1;
  bool in_arrays = first < rows;
  /* Narrowed once, at the call that starts; a call completing its pending
   * call finds the values narrowed still. */
  if (reads_bound_rows(op) && stmt->asyn_on == 0 && in_arrays)
    narrow_bound_rows(stmt, first, count);
  SQLRETURN rc =
      dm_stmt_call<setpos_fn>(stmt, DM_FN_SQLSetPos, row, op, lock);
  /* The driver has read the values, unless it still may. */
  if (reads_bound_rows(op) && rc != SQL_STILL_EXECUTING && rc != SQL_NEED_DATA)
    _duzavo_BoundRowsBack(stmt);
  if (!dm_stmt_complete(stmt, kSetPosRule, rc)) return rc;
  if (rc == SQL_NEED_DATA) dm_stmt_need_data(stmt, DM_FN_SQLSetPos);
  /* A refresh fills the bound buffers of the rows fetched again: they are
   * widened as after a fetch. */
  if (op == SQL_REFRESH && SQL_SUCCEEDED(rc) && in_arrays) {
    if (row == 0 && stmt->rowset_fetched < count) count = stmt->rowset_fetched;
    dm_stmt_set_fetched(stmt, count, stmt->row_status_ptr, first);
  }
  return rc;
}

SQLRETURN _duzavo_SetPos(dm_hstmt_t *stmt, SQLSETPOSIROW row,
                         SQLUSMALLINT op, SQLUSMALLINT lock) {
  return set_pos(stmt, row, op, lock, stmt->rowset_rows_cur);
}

SQLRETURN SQLBulkOperations_Internal(dm_hstmt_t *stmt, SQLSMALLINT op) {
  if (op < SQL_ADD || op > SQL_FETCH_BY_BOOKMARK)
    return dm_stmt_error(stmt, en_HY092);
  /* Only a fetch by bookmark fills the bound buffers. */
  dm_stmt_set_fetched(stmt, 0, nullptr);
  dm_stmt_gd_reset(stmt);
  void *proc = _duzavo_getproc(stmt->hdbc, DM_FN_SQLBulkOperations);
  if (proc != nullptr) {
    bool narrow = op == SQL_ADD || op == SQL_UPDATE_BY_BOOKMARK;
    if (narrow) narrow_bound_rows(stmt, 0, array_rows(stmt));
    if (op == SQL_FETCH_BY_BOOKMARK) v3_fetch_prepare(stmt);
    SQLRETURN rc = dm_stmt_invoke<bulkoperations_fn>(stmt, proc, op);
    /* No state holds such a call open: the values come back at once. */
    if (narrow) _duzavo_BoundRowsBack(stmt);
    if (op == SQL_FETCH_BY_BOOKMARK && SQL_SUCCEEDED(rc)) {
      v3_note_fetched(stmt);
      stmt->rowset_rows_cur = array_rows(stmt);
    }
    return rc;
  }
  if (op == SQL_ADD)
    return set_pos(stmt, 0, SQL_ADD, SQL_LOCK_NO_CHANGE, array_rows(stmt));
  return dm_stmt_error(stmt, en_HYC00);
}

/* ------------------------------------------------------------------------
 * SQLMoreResults and SQLCloseCursor.
 * --------------------------------------------------------------------- */

SQLRETURN SQLMoreResults_Internal(dm_hstmt_t *stmt) {
  int chk = dm_stmt_check(stmt, kMoreResultsRule);
  if (chk < 0) return SQL_ERROR;
  if (chk == 0 && stmt->state == STMT_EXECUTED_INFO)
    _duzavo_do_cursoropen(stmt);
  dm_stmt_gd_reset(stmt);
  SQLRETURN rc = dm_stmt_call<moreresults_fn>(stmt, DM_FN_SQLMoreResults);
  if (!dm_stmt_complete(stmt, kMoreResultsRule, rc)) return rc;

  switch (stmt->state) {
    case STMT_CURSOR_OPEN:
    case STMT_FETCHED:
    case STMT_XFETCHED:
      if (rc == SQL_NO_DATA) stmt->state = closed_state(stmt);
      break;
    case STMT_EXECUTED:
      /* No further result: the statement takes a new execution.  A
       * further result may have columns although this one had none, so
       * it gets the cursor-open decision an execution gets. */
      if (rc == SQL_NO_DATA)
        stmt->state = closed_state(stmt);
      else if (SQL_SUCCEEDED(rc))
        _duzavo_do_cursoropen(stmt);
      break;
    default:
      /* Nothing executed: there is no result to move from. */
      break;
  }
  return rc;
}

SQLRETURN SQLCloseCursor_Internal(dm_hstmt_t *stmt) {
  if (dm_stmt_check(stmt, kCloseCursorRule) < 0) return SQL_ERROR;
  dm_stmt_gd_reset(stmt);
  void *close = _duzavo_getproc(stmt->hdbc, DM_FN_SQLCloseCursor);
  void *free_stmt = _duzavo_getproc(stmt->hdbc, DM_FN_SQLFreeStmt);
  SQLRETURN rc;
  if (_duzavo_version_rule(stmt->hdbc, close != nullptr,
                           free_stmt != nullptr))
    rc = dm_stmt_invoke<closecursor_fn>(stmt, close);
  else
    rc = dm_stmt_call<freestmt_fn>(stmt, DM_FN_SQLFreeStmt,
                                   (SQLUSMALLINT)SQL_CLOSE);
  if (SQL_SUCCEEDED(rc)) {
    stmt->cursor_state = CURSOR_NONE;
    if (DM_ST_EXECUTED_ON & DM_ST(stmt->state))
      stmt->state = closed_state(stmt);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * Entries.  The fetch entries widen the wide bindings after a good body.
 * --------------------------------------------------------------------- */

DM_ENTRY(SQLFetch, dm_hstmt_t, DM_RELEASED | DM_CONVBIND, fetch_body,
         (SQLHSTMT hstmt), (hstmt))

DM_ENTRY(SQLExtendedFetch, dm_hstmt_t, DM_RELEASED | DM_CONVBIND,
         _duzavo_ExtendedFetch,
         (SQLHSTMT hstmt, SQLUSMALLINT type, SQLLEN row, SQLULEN *pcrow,
          SQLUSMALLINT *status),
         (hstmt, type, row, pcrow, status))

DM_ENTRY(SQLFetchScroll, dm_hstmt_t, DM_RELEASED | DM_CONVBIND,
         SQLFetchScroll_Internal,
         (SQLHSTMT hstmt, SQLSMALLINT orientation, SQLLEN offset),
         (hstmt, orientation, offset))

DM_ENTRY(SQLSetPos, dm_hstmt_t, DM_RELEASED | DM_CONVBIND, _duzavo_SetPos,
         (SQLHSTMT hstmt, SQLSETPOSIROW row, SQLUSMALLINT op,
          SQLUSMALLINT lock),
         (hstmt, row, op, lock))

DM_ENTRY(SQLBulkOperations, dm_hstmt_t, DM_RELEASED | DM_CONVBIND,
         SQLBulkOperations_Internal, (SQLHSTMT hstmt, SQLSMALLINT op),
         (hstmt, op))

DM_ENTRY(SQLMoreResults, dm_hstmt_t, DM_RELEASED, SQLMoreResults_Internal,
         (SQLHSTMT hstmt), (hstmt))

DM_ENTRY(SQLCloseCursor, dm_hstmt_t, DM_RELEASED, SQLCloseCursor_Internal,
         (SQLHSTMT hstmt), (hstmt))
