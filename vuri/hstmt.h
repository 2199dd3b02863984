/*
 * hstmt.h - statements: the state machine every statement body follows,
 * the conversion slots and wide column bindings, the parameter records,
 * and the bodies other modules call (constructor, destructor, free,
 * options, execution).
 *
 * The record is dm_hstmt_t in vuri.h.  A statement body is written in
 * five steps, with the shared helpers below:
 *
 *   static const dm_stmt_rule kRule = dm_rule(DM_FN_SQLNumParams,
 *       dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON),
 *       DM_RC_GOOD | DM_RC_ERROR);
 *
 *   SQLRETURN SQLNumParams_Internal(dm_hstmt_t *stmt, SQLSMALLINT *count) {
 *     if (dm_stmt_check(stmt, kRule) < 0) return SQL_ERROR;      // rule 2
 *     SQLRETURN rc = dm_stmt_call<numparams_fn>(stmt,             // rule 3
 *                                               DM_FN_SQLNumParams, count);
 *     if (!dm_stmt_complete(stmt, kRule, rc)) return rc;          // rule 4
 *     ... transitions ...
 *     return rc;
 *   }
 *
 * Rule 1 (the entry) is entry.h's DM_ENTRY: lock, trace, handle check,
 * busy flag, clearing, and the freeing of the conversion slots when no
 * asynchronous call is pending.  Rule 5 is dm_stmt_need_data_back; rule 6
 * is _duzavo_version_rule_stmt of hdbc.h.
 *
 * Everything here runs inside a statement call (busy flag set, or under
 * duzavo_global_lock where a function says so), so the statement's own
 * fields need no lock of their own.
 */
#ifndef VURI_HSTMT_H
#define VURI_HSTMT_H

#include <stdint.h>

#include <atomic>

#include "hdbc.h"

/* ------------------------------------------------------------------------
 * Common rules.
 * --------------------------------------------------------------------- */

/* Sets of statement states: bit n stands for state n. */
#define DM_ST(state) (1u << (state))
#define DM_ST_RANGE(first, last) \
  ((((1u << ((last) + 1)) - 1u) & ~((1u << (first)) - 1u)))
/* STMT_NEED_DATA or later. */
#define DM_ST_NEED_DATA_ON DM_ST_RANGE(STMT_NEED_DATA, STMT_PUT_STARTED)
/* STMT_EXECUTED_INFO to STMT_XFETCHED: executed, a cursor may be open. */
#define DM_ST_EXECUTED_ON DM_ST_RANGE(STMT_EXECUTED_INFO, STMT_XFETCHED)
#define DM_ST_FETCHED_ON (DM_ST(STMT_FETCHED) | DM_ST(STMT_XFETCHED))
#define DM_ST_ALL DM_ST_RANGE(STMT_ALLOCATED, STMT_PUT_STARTED)

/* Sets of return codes (completion sets). */
enum : unsigned {
  DM_RC_SUCCESS = 1u << 0,
  DM_RC_INFO = 1u << 1,
  DM_RC_ERROR = 1u << 2,
  DM_RC_NEED_DATA = 1u << 3,
  DM_RC_NO_DATA = 1u << 4,
  DM_RC_STILL = 1u << 5,
  DM_RC_INVALID = 1u << 6,
  DM_RC_OTHER = 1u << 7,
  DM_RC_GOOD = DM_RC_SUCCESS | DM_RC_INFO
};

/* The bit of a return code. */
inline unsigned dm_rc_bit(SQLRETURN rc) {
  switch (rc) {
    case SQL_SUCCESS: return DM_RC_SUCCESS;
    case SQL_SUCCESS_WITH_INFO: return DM_RC_INFO;
    case SQL_ERROR: return DM_RC_ERROR;
    case SQL_NEED_DATA: return DM_RC_NEED_DATA;
    case SQL_NO_DATA: return DM_RC_NO_DATA;
    case SQL_STILL_EXECUTING: return DM_RC_STILL;
    case SQL_INVALID_HANDLE: return DM_RC_INVALID;
    default: return DM_RC_OTHER;
  }
}

/* The states a function refuses when no asynchronous call is pending:
 * with S1010 "Function sequence error" and with 24000 "Invalid cursor
 * state".  A state in neither set passes. */
struct dm_refuse {
  unsigned s1010;
  unsigned e24000;
};

constexpr dm_refuse dm_refuse_s1010(unsigned states) { return {states, 0}; }
constexpr dm_refuse dm_refuse_both(unsigned s1010, unsigned e24000) {
  return {s1010, e24000};
}

/*
 * What the common rules need to know of one function:
 *   fn            its own index: the asynchronous marker it sets and
 *                 completes; 0 for a function that never sets one (it
 *                 is then refused by any pending marker);
 *   prepared,     its refusals, with the prepared flag set and clear;
 *   unprepared
 *   done          its completion set: the codes that complete a pending
 *                 call and let the body go on to its transitions;
 *   async_states  the states in which SQL_STILL_EXECUTING sets the marker.
 */
struct dm_stmt_rule {
  int fn;
  dm_refuse prepared;
  dm_refuse unprepared;
  unsigned done;
  unsigned async_states;
};

/* A rule whose refusals do not depend on the prepared flag. */
constexpr dm_stmt_rule dm_rule(int fn, dm_refuse refuse, unsigned done,
                               unsigned async_states = DM_ST_ALL) {
  return {fn, refuse, refuse, done, async_states};
}

/*
 * Rule 2, the state check.  With a marker pending: the function's own
 * marker skips the check (it completes its earlier call: 1); any other
 * gives S1010 (-1).  With none, the function's refusals for the current
 * state and prepared flag: -1 with the record posted, else 0.  A caller
 * that gets -1 returns SQL_ERROR.
 */
int dm_stmt_check_slow(dm_hstmt_t *stmt, const dm_stmt_rule &rule);
DM_INLINE int dm_stmt_check(dm_hstmt_t *stmt, const dm_stmt_rule &rule) {
  /* The common case inline: no marker pending, the state not refused. */
  if (stmt->asyn_on == 0) {
    const dm_refuse &r = stmt->prepared ? rule.prepared : rule.unprepared;
    if (((r.s1010 | r.e24000) & DM_ST(stmt->state)) == 0) return 0;
  }
  return dm_stmt_check_slow(stmt, rule);
}

/*
 * Rule 4, after the driver call.  Returns true when the body goes on to
 * its transitions, false when it returns the driver's code at once:
 *  - completing its own pending call: SQL_STILL_EXECUTING keeps the
 *    marker (false); any other code clears it, and the body goes on only
 *    for a code of the completion set (a code outside it must not leave
 *    the statement locked by a marker no call can clear);
 *  - no call pending: SQL_STILL_EXECUTING sets the marker (in the rule's
 *    async_states) and returns false; every other code goes on.
 */
bool dm_stmt_complete_slow(dm_hstmt_t *stmt, const dm_stmt_rule &rule,
                           SQLRETURN rc);
DM_INLINE bool dm_stmt_complete(dm_hstmt_t *stmt, const dm_stmt_rule &rule,
                             SQLRETURN rc) {
  /* The common case inline: no call of this function pending, and the
   * driver done. */
  if (rc != SQL_STILL_EXECUTING && (rule.fn == 0 || stmt->asyn_on != rule.fn))
    return true;
  return dm_stmt_complete_slow(stmt, rule, rc);
}

/* Rule 5: SQL_NEED_DATA from the function fn (23, 24 or 38). */
inline void dm_stmt_need_data(dm_hstmt_t *stmt, int fn) {
  stmt->state = STMT_NEED_DATA;
  stmt->need_on = fn;
}

/*
 * Rule 5: leaving the data-at-execution states by an error or a cancel
 * goes back by the need-data function: 23 (SQLExecute) to STMT_PREPARED,
 * 24 (SQLExecDirect) to STMT_ALLOCATED, 38 (SQLSetPos) to STMT_XFETCHED;
 * any other value leaves the state.  The need-data function is cleared.
 */
void dm_stmt_need_data_back(dm_hstmt_t *stmt);

/* The application's and the driver's ODBC versions. */
inline int dm_stmt_app_ver(const dm_hstmt_t *stmt) {
  return stmt->hdbc->henv->odbc_ver;
}
inline int dm_stmt_drv_ver(const dm_hstmt_t *stmt) {
  return _duzavo_driver_version(stmt->hdbc);
}
inline bool dm_stmt_unicode(const dm_hstmt_t *stmt) {
  return stmt->hdbc->drvenv != nullptr && stmt->hdbc->drvenv->unicode_driver;
}

/*
 * Rule 3, the driver call with the driver's statement handle first:
 *   rc = dm_stmt_call<execute_fn>(stmt, DM_FN_SQLExecute);
 *   rc = dm_stmt_text_call<prepare_fn>(stmt, DM_FN_SQLPrepare, text, len);
 * (the second picks the W, plain or A entry by the driver's width).  A
 * missing entry posts IM001 and gives SQL_ERROR; the code is stored in the
 * statement's last return code.
 */
template <class Sig, class... A>
DM_INLINE SQLRETURN dm_stmt_call(dm_hstmt_t *stmt, int fn, A &&...args) {
  return dm_drv_fn_call<Sig>(stmt, stmt->hdbc, fn, stmt->dhstmt,
                             std::forward<A>(args)...);
}

template <class Sig, class... A>
inline SQLRETURN dm_stmt_text_call(dm_hstmt_t *stmt, int fn, A &&...args) {
  return dm_drv_text_call<Sig>(stmt, stmt->hdbc, fn, stmt->dhstmt,
                               std::forward<A>(args)...);
}

/* The same through an entry already looked up. */
template <class Sig, class... A>
DM_INLINE SQLRETURN dm_stmt_invoke(dm_hstmt_t *stmt, void *proc, A &&...args) {
  return dm_drv_invoke<Sig>(stmt, stmt->hdbc, proc, stmt->dhstmt,
                            std::forward<A>(args)...);
}

/* ------------------------------------------------------------------------
 * The bodies and operations of the statement modules.
 * --------------------------------------------------------------------- */
extern "C" {

/* ---- Records (hstmt.cpp) ---------------------------------------------- */

/* The constructor; runs under duzavo_global_lock (also the pool probe). */
SQLRETURN SQLAllocStmt_Internal(dm_hdbc_t *hdbc, SQLHSTMT *phstmt);
/* The body of SQLFreeStmt (and of SQLFreeHandle for a statement). */
SQLRETURN SQLFreeStmt_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option);
/* _duzavo_dropstmt (declared in hdbc.h): the destructor, without any
 * driver call, under duzavo_global_lock. */
SQLRETURN SQLCancel_Internal(dm_hstmt_t *stmt, int busy);
SQLRETURN SQLSetStmtOption_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option,
                                    SQLULEN value);
SQLRETURN SQLGetStmtOption_Internal(dm_hstmt_t *stmt, SQLUSMALLINT option,
                                    SQLPOINTER value);

/*
 * Keeps the driver manager's own row status array (row_status_allocated)
 * as long as the rowset: at least max(rowset_size, row_array_size)
 * entries.  Call it whenever either size changes, and before handing the
 * array to a driver.  0, or -1 without memory (the old array stays, and
 * the caller must not hand it to the driver for a larger rowset).
 */
int _duzavo_stmt_fit_rowstatus(dm_hstmt_t *stmt);

/* ---- Conversion slots and wide column bindings (convert.cpp) ----------- */

/* A buffer of at least size bytes held in slot (0 to 7), or NULL (slot
 * above 7, size 0 which empties the slot, or no memory). */
void *_duzavo_alloc_var(dm_hstmt_t *stmt, int slot, size_t size);
/* The narrow copy of wide text (length in characters or SQL_NTS), held in
 * the slot and terminated; NULL for NULL text, slot above 7 or no memory.
 * The copy takes the full multibyte length of the text. */
char *_duzavo_conv_var_W2A(dm_hstmt_t *stmt, int slot, const SQLWCHAR *text,
                           SQLLEN len);
/* The wide copy of narrow text (length in bytes or SQL_NTS). */
SQLWCHAR *_duzavo_conv_var_A2W(dm_hstmt_t *stmt, int slot, const char *text,
                               SQLLEN len);
/* Frees all eight slots and clears the slots-in-use flag (vuri.h). */
/* void _duzavo_FreeStmtVars(dm_hstmt_t *stmt); */
/* Frees the parameter records; the capacity becomes 0. */
void _duzavo_FreeStmtParams(dm_hstmt_t *stmt);

/*
 * The binding list.  SQLBindCol, after the driver accepted an SQL_C_WCHAR
 * binding of a column above 0 on a narrow driver, records it with
 * _duzavo_BindColumn (column, C type, buffer, the application's buffer
 * length, indicator, and the buffer length the driver was given; a
 * binding of an indicator without a buffer too, whose lengths are
 * widened); every
 * other successful binding of that column, and an unbinding, removes the
 * record with _duzavo_UnBindColumn, so that the widening never touches a
 * buffer that no longer holds narrow text.  0, or -1 without memory (then
 * no record of the column is left either).
 */
int _duzavo_BindColumn(dm_hstmt_t *stmt, const dm_bind_t *col);
int _duzavo_UnBindColumn(dm_hstmt_t *stmt, SQLUSMALLINT column);
void _duzavo_RemoveBind(dm_hstmt_t *stmt);

/*
 * The binding list and the row descriptor (convert.cpp).  Reconcile, run
 * with the layout read of an ODBC 3 driver: the records typed through the
 * statement's own row descriptor since it last looked are recorded or
 * dropped, and every record's buffers are read from the driver's row
 * descriptor.  Typing pending: whether such typings wait, so that a fetch
 * reads the layout although nothing is recorded yet.  Typed: SQLBindCol
 * of a column overrides its typings.  ARD changed: another row descriptor
 * was put in place (was_own: the statement's own was); the recorded
 * bindings go, those of the own descriptor to come back with it.
 */
void _duzavo_bind_reconcile(dm_hstmt_t *stmt);
/* The same for the wide parameters of the statement's own parameter
 * descriptor (execute.cpp): data pointer, octet length and indicator read
 * from the driver's, and a parameter typed otherwise there not converted. */
void _duzavo_param_reconcile(dm_hstmt_t *stmt);
/* SQLBindParameter of a parameter overrides its typings. */
void _duzavo_param_typed(dm_hstmt_t *stmt, SQLUSMALLINT pnum);
/* The driver's application descriptor in use (SQL_ATTR_APP_ROW_DESC or
 * SQL_ATTR_APP_PARAM_DESC), NULL when it does not tell; and the binding
 * of a record of a driver descriptor (proc: the driver's SQLGetDescField):
 * its concise type, and the data pointer, octet length and indicator (or
 * length) pointer it tells; false when it does not tell the type. */
SQLHDESC _duzavo_drv_app_desc(dm_hstmt_t *stmt, SQLINTEGER attr);
struct dm_drv_binding {
  SQLSMALLINT type = 0;
  bool has_data = false, has_len = false, has_ind = false;
  SQLPOINTER data = nullptr;
  SQLLEN len = 0;
  SQLLEN *ind = nullptr;
};
bool _duzavo_drv_rec_binding(dm_hstmt_t *stmt, void *proc, SQLHDESC desc,
                             SQLUSMALLINT rec, dm_drv_binding *out);
DM_INLINE bool _duzavo_bind_typing_pending(const dm_hstmt_t *stmt) {
  const dm_hdesc_t *imp = stmt->imp_desc[0];
  return imp != nullptr &&
         (imp->typed_wide.load(std::memory_order_relaxed) |
          imp->typed_other.load(std::memory_order_relaxed)) != 0;
}
void _duzavo_bind_typed(dm_hstmt_t *stmt, SQLUSMALLINT column);
void _duzavo_bind_ard_changed(dm_hstmt_t *stmt, bool was_own);

/*
 * Widens one fetched value: narrow text read from src (at most src_max
 * bytes, up to its terminator) becomes wide text at dst, which holds
 * dst_bytes; src and dst may be the same buffer, or dst may lie after
 * src.  The widened text is cut at a whole character to fit, and
 * terminated when there is room.  The indicator: SQL_NULL_DATA leaves
 * everything alone; a length of 0 or more becomes the bytes of the whole
 * wide text when the narrow text was whole (the driver's length is within
 * src_max), and four times the narrow length when the driver cut it;
 * SQL_NTS and other negative codes stay as they are.  Returns 1 when a
 * whole value was cut here (the driver did not cut it, so the caller
 * reports 01004), else 0.
 */
int _duzavo_bindConv_A2W(const void *src, SQLLEN src_max, void *dst,
                         SQLLEN dst_bytes, SQLLEN *ind);

/*
 * Widens the whole characters of the narrow text src[0..n) into dst, at
 * most max_chars of them, and writes no terminator.  dst may be src
 * itself, or lie after it (a row moving to a wider stride), or apart from
 * it: ASCII bytes are widened directly, from the end, and only the other
 * bytes go through the locale's decoder.  A byte the locale does not
 * accept becomes '?'; an incomplete character at the end of the text is
 * not converted.  Returns the characters written; *used (when not NULL)
 * gets the bytes they came from.
 */
size_t _duzavo_widen(const char *src, size_t n, SQLWCHAR *dst,
                     size_t max_chars, size_t *used);
/* The characters of the narrow text src[0..n) as _duzavo_widen counts
 * them; *whole (when not NULL) gets the bytes of the whole characters
 * (less than n when the text ends in an incomplete character). */
size_t _duzavo_narrow_chars(const char *src, size_t n, size_t *whole);

/*
 * Set by the fetch bodies after a good fetch: the number of rows the fetch
 * wrote (the rows-fetched count, never more than the rows the called
 * function may fetch; 1 for SQLFetch on an ODBC 2 driver) and the row
 * status array of that fetch, or NULL.  _duzavo_ConvBindData (vuri.h),
 * run by the fetch entries after the body, widens exactly those rows,
 * skipping rows whose status says no data was written, and then clears
 * the count, so no row is widened twice.  Every body of an entry that
 * widens sets it, to 0 where nothing was fetched.
 */
DM_INLINE void dm_stmt_set_fetched(dm_hstmt_t *stmt, SQLULEN rows,
                                SQLUSMALLINT *status, SQLULEN first = 0) {
  stmt->conv_rows = rows;
  stmt->conv_first = first;
  stmt->conv_status = status;
}

/*
 * The layout of bound arrays that the conversions of bound data follow:
 * the row array size, rowset size, row and parameter bind types, bind
 * offset pointers, rows-fetched and row status pointers and paramset
 * size (vuri.h).  The driver manager keeps them from every statement
 * attribute and option call that the driver took (_duzavo_stmt_keep).
 * An ODBC 2 driver knows none of the ODBC 3 ones, so what is kept is the
 * truth.  An ODBC 3 driver holds them itself, and the application may
 * also change them through descriptor fields, so before a conversion
 * needs them they are read from the driver whenever they may have changed
 * since they were last read: after a set on the statement (which clears
 * layout_epoch), and after any descriptor change anywhere (which moves
 * the process-wide epoch on, _duzavo_layout_changed in vuri.h).
 */
extern std::atomic<uint32_t> dm_layout_epoch;
void _duzavo_stmt_layout_read(dm_hstmt_t *stmt);
inline void dm_stmt_layout(dm_hstmt_t *stmt) {
  if (stmt->layout_epoch != dm_layout_epoch.load(std::memory_order_relaxed))
    _duzavo_stmt_layout_read(stmt);
}

/*
 * What the driver manager keeps after the driver took a statement
 * attribute or option (rc is the driver's good code): the sizes, bind
 * types, bind offset pointers and (ODBC 3 driver) the rows-fetched and
 * row status pointers above.  After SQL_SUCCESS_WITH_INFO for a size the
 * driver is asked what it put in place.  0, or -1 when the driver
 * manager's own row status array could not grow with the rowset.
 */
int _duzavo_stmt_keep(dm_hstmt_t *stmt, SQLINTEGER attr, SQLULEN value,
                      SQLRETURN rc);

/*
 * ODBC 2 driver: makes its SQL_ROWSET_SIZE n (no call when it holds n
 * already), for a fetch that may fetch n rows, or to put back what the
 * application set (drv_rowset_app) before the application reads it.  The
 * driver's code, SQL_SUCCESS when nothing was called.
 */
SQLRETURN _duzavo_drv_rowset(dm_hstmt_t *stmt, SQLULEN n);

/* A text or value the driver gave whole was cut to fit the caller's
 * buffer by the driver manager: 01004 is posted, and the call's code (and
 * the statement's last return code) becomes SQL_SUCCESS_WITH_INFO. */
inline SQLRETURN dm_stmt_cut(dm_hstmt_t *stmt) {
  PUSHSQLERR(stmt, en_01004);
  stmt->rc = SQL_SUCCESS_WITH_INFO;
  return SQL_SUCCESS_WITH_INFO;
}

/* Forgets the values being read in pieces by SQLGetData (getdata.cpp),
 * of every column: a fetch or a move in the rowset starts another row. */
void _duzavo_GetDataReset(dm_hstmt_t *stmt);
DM_INLINE void dm_stmt_gd_reset(dm_hstmt_t *stmt) {
  if (stmt->gd_col != 0 || !stmt->gd_parked.empty())
    _duzavo_GetDataReset(stmt);
}

/* The date and time codes 9/91, 10/92, 11/93 in the form of the ODBC
 * version (3: 91 to 93, else 9 to 11); other codes unchanged. */
SQLSMALLINT _duzavo_map_sql_type(SQLSMALLINT type, int odbc_ver);

/* ---- Preparing and executing (prepare.cpp, execute.cpp) ---------------- */

SQLRETURN SQLPrepare_Internal(dm_hstmt_t *stmt, SQLPOINTER text,
                              SQLINTEGER len, char mode);
SQLRETURN SQLExecute_Internal(dm_hstmt_t *stmt);
SQLRETURN SQLExecDirect_Internal(dm_hstmt_t *stmt, SQLPOINTER text,
                                 SQLINTEGER len, char mode);
/* After a successful execution (or the last data at execution): the state
 * by the driver's column count. */
void _duzavo_do_cursoropen(dm_hstmt_t *stmt);
/*
 * The bound SQL_C_WCHAR parameters on a narrow driver.  Direction 0,
 * before the driver call: the values are narrowed in place for the
 * driver, the caller's wide values and indicators kept aside.  Direction
 * 1, after an execution that ended (anything but SQL_STILL_EXECUTING and
 * SQL_NEED_DATA): output values are widened after a good result, every
 * other narrowed value and indicator is given back as the caller wrote
 * it.  SQLParamData calls direction 1 when the execution it finishes
 * ends.  SQL_SUCCESS, or SQL_SUCCESS_WITH_INFO (01004 posted) when an
 * output value was cut to fit the caller's buffer.
 */
SQLRETURN _SQLExecute_ConvParams(dm_hstmt_t *stmt, int direction,
                                 SQLRETURN result);
/* Direction 1 after an execution that ended with rc: the code the call
 * returns, SQL_SUCCESS_WITH_INFO (01004 posted) where the driver's
 * SQL_SUCCESS came with an output value cut to fit the caller's buffer. */
SQLRETURN _duzavo_exec_result(dm_hstmt_t *stmt, SQLRETURN rc);
/* Frees the saved values without giving them back (the destructor). */
void _duzavo_FreeParamSave(dm_hstmt_t *stmt);
/* The statement text in the driver's width: the caller's own text, or its
 * terminated copy in conversion slot 0 with *len set to SQL_NTS; NULL
 * (HY001 posted, slots freed) when the copy cannot be made. */
SQLPOINTER _duzavo_stmt_text(dm_hstmt_t *stmt, SQLPOINTER text,
                             SQLINTEGER *len, char mode);
/*
 * A value the application holds wide, narrowed in place for a driver that
 * reads it as narrow text (within its elem bytes; its length in the
 * indicator or terminated; SQL_NULL_DATA and other negative codes
 * untouched).  What it overwrites is kept under tag and given back by
 * _duzavo_restore_tagged (or with all narrowed parameter values by
 * _duzavo_RestoreParams).  0, or -1 without memory (left wide).
 */
int _duzavo_narrow_in_place(dm_hstmt_t *stmt, int tag, char *value,
                            SQLLEN elem, SQLLEN *ind);
void _duzavo_restore_tagged(dm_hstmt_t *stmt, int tag);

/* After a positioned change (SQLSetPos, SQLBulkOperations) whose wide
 * bound values were narrowed for a narrow driver: the application's
 * values back (fetch.cpp). */
void _duzavo_BoundRowsBack(dm_hstmt_t *stmt);

/* Gives back the caller's narrowed values without widening anything
 * (a cancelled or closed data-at-execution sequence); nothing when none
 * are narrowed. */
void _duzavo_RestoreParams(dm_hstmt_t *stmt);

/* The column count (result.cpp). */
SQLRETURN _duzavo_NumResultCols(dm_hstmt_t *stmt, SQLSMALLINT *count);

/* ---- Parameter binding and ODBC 2 statement calls (param.cpp) ---------- */

SQLRETURN SQLBindParameter_Internal(dm_hstmt_t *stmt, SQLUSMALLINT pnum,
                                    SQLSMALLINT io_type, SQLSMALLINT c_type,
                                    SQLSMALLINT sql_type, SQLULEN column_size,
                                    SQLSMALLINT digits, SQLPOINTER value,
                                    SQLLEN buflen, SQLLEN *ind);
SQLRETURN SQLParamOptions_Internal(dm_hstmt_t *stmt, SQLULEN rows,
                                   SQLULEN *processed);
SQLRETURN SQLSetScrollOptions_Internal(dm_hstmt_t *stmt,
                                       SQLUSMALLINT concurrency,
                                       SQLLEN keyset, SQLUSMALLINT rowset);
SQLRETURN SQLSetCursorName_Internal(dm_hstmt_t *stmt, SQLPOINTER name,
                                    SQLSMALLINT len, char mode);

}  // extern "C"

/* ------------------------------------------------------------------------
 * C types.
 *
 * What the fetch road asks of a C type on every call (is it valid, is it
 * a date or time code that the driver's version spells otherwise, is it
 * wide text) is one read of a table made at compile time from the list
 * of valid types.
 * --------------------------------------------------------------------- */

/* The valid C types of column binding, SQLGetData and parameter binding,
 * besides the interval types 101 to 113. */
inline constexpr SQLSMALLINT kDmCTypesListed[] = {
    SQL_C_CHAR,      SQL_C_NUMERIC,    SQL_C_LONG,          SQL_C_SHORT,
    SQL_C_FLOAT,     SQL_C_DOUBLE,     SQL_C_DATE,          SQL_C_TIME,
    SQL_C_TIMESTAMP, SQL_C_TYPE_DATE,  SQL_C_TYPE_TIME,     SQL_C_TYPE_TIMESTAMP,
    SQL_C_DEFAULT,   SQL_C_BINARY,     SQL_C_TINYINT,       SQL_C_BIT,
    SQL_C_WCHAR,     SQL_C_GUID,       SQL_C_SSHORT,        SQL_C_SLONG,
    SQL_C_USHORT,    SQL_C_ULONG,      SQL_C_SBIGINT,       SQL_C_STINYINT,
    SQL_C_UBIGINT,   SQL_C_UTINYINT};

enum : uint8_t {
  DM_CT_VALID = 1,    /* listed above, or an interval type */
  DM_CT_DATETIME = 2, /* 9 to 11 or 91 to 93: mapped by driver version */
  DM_CT_WIDE = 4      /* SQL_C_WCHAR */
};

/* The table covers SQL_C_UTINYINT (-28) to the last interval type (113);
 * every other code has no bits. */
struct dm_c_type_table {
  static constexpr int kFirst = -28, kLast = 113;
  uint8_t bits[kLast - kFirst + 1] = {};
  constexpr dm_c_type_table() {
    for (SQLSMALLINT t : kDmCTypesListed) bits[t - kFirst] |= DM_CT_VALID;
    for (int t = 101; t <= 113; t++) bits[t - kFirst] |= DM_CT_VALID;
    for (int t : {9, 10, 11, 91, 92, 93}) bits[t - kFirst] |= DM_CT_DATETIME;
    bits[SQL_C_WCHAR - kFirst] |= DM_CT_WIDE;
  }
  static constexpr bool covers_list() {
    for (SQLSMALLINT t : kDmCTypesListed)
      if (t < kFirst || t > kLast) return false;
    return true;
  }
};
static_assert(dm_c_type_table::covers_list(),
              "a valid C type lies outside the table");
inline constexpr dm_c_type_table kDmCTypes{};

DM_INLINE unsigned dm_c_type_info(SQLSMALLINT t) {
  unsigned i = (unsigned)((int)t - dm_c_type_table::kFirst);
  return i < sizeof kDmCTypes.bits ? kDmCTypes.bits[i] : 0u;
}

/* 1 when c_type is a valid C type of binding, SQLGetData and parameter
 * binding. */
inline int _duzavo_valid_c_type(SQLSMALLINT c_type) {
  return (dm_c_type_info(c_type) & DM_CT_VALID) != 0;
}
/* A C type in the form of the ODBC version: the date and time codes as
 * _duzavo_map_sql_type maps them, other codes unchanged. */
inline SQLSMALLINT _duzavo_map_c_type(SQLSMALLINT type, int odbc_ver) {
  if (dm_c_type_info(type) & DM_CT_DATETIME)
    return _duzavo_map_sql_type(type, odbc_ver);
  return type;
}

#endif /* VURI_HSTMT_H */
