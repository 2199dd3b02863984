/*
 * dataexec.cpp - data at execution (SQLParamData, SQLPutData) and the
 * description of parameters (SQLNumParams, SQLDescribeParam).
 *
 * An execution that returned SQL_NEED_DATA (SQLExecute, SQLExecDirect,
 * SQLSetPos) leaves the statement in STMT_NEED_DATA with the need-data
 * function naming it.  SQLParamData asks the driver which value it wants
 * next (STMT_PUT_REQUIRED), SQLPutData sends it in pieces
 * (STMT_PUT_STARTED), and the SQLParamData after the last piece finishes
 * the execution.  The sequence ends one of three ways, and each leaves a
 * state every later call can work from:
 *
 *   - the driver finishes (a good result from SQLParamData): the
 *     statement is executed as after a direct success of its function;
 *   - the driver gives up (SQL_ERROR from either call, or SQL_NO_DATA
 *     from SQLParamData): the statement goes back by the need-data
 *     function, as its function leaves it after the same code;
 *   - SQLCancel (hstmt.cpp) goes back by the need-data function too.
 *
 * Whenever an SQLExecute or SQLExecDirect sequence ends, the bound wide
 * parameters that were narrowed for a narrow driver get their caller's
 * values back (and outputs are widened after a good end), as after an
 * execution that asked for no data (execute.cpp); an SQLSetPos sequence
 * gives back the narrowed values of wide bound columns (fetch.cpp).
 *
 * Data sent with SQLPutData passes to the driver as the application gave
 * it, except where the driver was told the value is narrow text while the
 * application holds it wide: a parameter bound SQL_C_WCHAR on a narrow
 * driver whose indicator did not say data at execution when it was bound,
 * or a column bound SQL_C_WCHAR on a narrow driver (SQLSetPos).  Wide
 * pieces for such a value are narrowed by the locale, so that the driver
 * stores text and not the bytes of wide characters.
 */
#include <limits.h>
#include <string.h>
#include <wchar.h>

#include "entry.h"
#include "hstmt.h"

typedef SQLRETURN SQL_API paramdata_fn(SQLHSTMT, SQLPOINTER *);
typedef SQLRETURN SQL_API putdata_fn(SQLHSTMT, SQLPOINTER, SQLLEN);
typedef SQLRETURN SQL_API numparams_fn(SQLHSTMT, SQLSMALLINT *);
typedef SQLRETURN SQL_API describeparam_fn(SQLHSTMT, SQLUSMALLINT,
                                           SQLSMALLINT *, SQLULEN *,
                                           SQLSMALLINT *, SQLSMALLINT *);

/* ------------------------------------------------------------------------
 * The end of a data-at-execution sequence.
 * --------------------------------------------------------------------- */

/* Gives the caller's narrowed parameter values back (widening outputs
 * after a good result) when the sequence of an SQLExecute or
 * SQLExecDirect ends with rc; the code the call returns (SQL_SUCCESS
 * becomes SQL_SUCCESS_WITH_INFO when an output value was cut). */
static SQLRETURN end_params(dm_hstmt_t *stmt, SQLRETURN rc) {
  SQLRETURN out = rc;
  if (stmt->need_on == DM_FN_SQLExecute || stmt->need_on == DM_FN_SQLExecDirect)
    out = _duzavo_exec_result(stmt, rc);
  else if (stmt->need_on == DM_FN_SQLSetPos)
    _duzavo_BoundRowsBack(stmt);
  stmt->put_narrow = 0;
  return out;
}

/* The driver gave up: back by the need-data function, which is cleared.
 * An SQLSetPos sequence returns to its fetched rowset. */
static void end_back(dm_hstmt_t *stmt, SQLRETURN rc, bool cursor) {
  end_params(stmt, rc);
  if (cursor && stmt->need_on == DM_FN_SQLSetPos)
    stmt->cursor_state = CURSOR_XFETCHED;
  dm_stmt_need_data_back(stmt);
}

/* The driver finished the execution. */
static SQLRETURN end_done(dm_hstmt_t *stmt, SQLRETURN rc) {
  SQLRETURN out = end_params(stmt, rc);
  if (stmt->need_on == DM_FN_SQLSetPos) {
    stmt->state = STMT_XFETCHED;
    stmt->cursor_state = CURSOR_XFETCHED;
  } else {
    _duzavo_do_cursoropen(stmt);
  }
  stmt->need_on = 0;
  return out;
}

/* ------------------------------------------------------------------------
 * Wide data for a value the driver reads as narrow text.
 * --------------------------------------------------------------------- */

/* Whether the value behind the driver's token is held wide by the
 * application and read narrow by the driver.  The token is the value
 * pointer the parameter or column was bound with. */
static bool token_wants_narrow(const dm_hstmt_t *stmt, SQLPOINTER token) {
  if (token == nullptr || dm_stmt_unicode(stmt)) return false;
  if (stmt->need_on == DM_FN_SQLSetPos) {
    for (const dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next)
      if (b->buffer == token && b->ctype == SQL_C_WCHAR) return true;
    return false;
  }
  for (SQLUSMALLINT i = 0; i < stmt->params_cap; i++) {
    const dm_param_t *p = &stmt->params[i];
    if (p->value == token)
      return p->app_ctype == SQL_C_WCHAR && p->drv_ctype == SQL_C_CHAR;
  }
  return false;
}

/* Bytes of one wide character in the locale's narrow form, written to mb
 * (room for MB_LEN_MAX); a character the locale cannot show is '?'. */
static size_t narrow_char(SQLWCHAR wc, char *mb, mbstate_t *st) {
  size_t k = (size_t)-1;
  if (wc <= 0x10FFFF) k = wcrtomb(mb, (wchar_t)wc, st);
  if (k == (size_t)-1) {
    memset(st, 0, sizeof *st);
    mb[0] = '?';
    k = 1;
  }
  return k;
}

/*
 * The narrow form of one wide piece (its length in bytes, or SQL_NTS),
 * in conversion slot 0, with its length in bytes.  Every character is
 * converted, a zero character inside the length too, and the slot is
 * sized by the real multibyte length.  false when the slot cannot be had.
 */
static bool narrow_piece(dm_hstmt_t *stmt, const SQLWCHAR *src, SQLLEN len,
                         char **out, SQLLEN *out_len) {
  size_t chars = 0;
  if (len == SQL_NTS) {
    while (src[chars] != 0) chars++;
  } else {
    chars = (size_t)len / sizeof(SQLWCHAR);
  }
  mbstate_t st;
  memset(&st, 0, sizeof st);
  char mb[MB_LEN_MAX];
  size_t bytes = 0;
  for (size_t i = 0; i < chars; i++) bytes += narrow_char(src[i], mb, &st);

  char *buf = static_cast<char *>(_duzavo_alloc_var(stmt, 0, bytes + 1));
  if (buf == nullptr) return false;
  memset(&st, 0, sizeof st);
  size_t pos = 0;
  for (size_t i = 0; i < chars; i++) {
    size_t k = narrow_char(src[i], mb, &st);
    memcpy(buf + pos, mb, k);
    pos += k;
  }
  buf[pos] = '\0';
  *out = buf;
  *out_len = (SQLLEN)pos;
  return true;
}

/* ------------------------------------------------------------------------
 * SQLPutData.
 * --------------------------------------------------------------------- */

static const dm_stmt_rule kPutData =
    dm_rule(DM_FN_SQLPutData,
            dm_refuse_s1010(DM_ST_RANGE(STMT_ALLOCATED, STMT_XFETCHED)),
            DM_RC_GOOD | DM_RC_ERROR);

SQLRETURN SQLPutData_Internal(dm_hstmt_t *stmt, SQLPOINTER data, SQLLEN len) {
  if (data == nullptr && len != SQL_DEFAULT_PARAM && len != SQL_NULL_DATA) {
    PUSHSQLERR(stmt, en_S1009);
    return SQL_ERROR;
  }
  if (dm_stmt_check(stmt, kPutData) < 0) return SQL_ERROR;

  /* Only once SQLParamData has named the value is it known how the driver
   * reads it. */
  if (stmt->put_narrow && stmt->state >= STMT_PUT_REQUIRED &&
      data != nullptr && (len >= 0 || len == SQL_NTS)) {
    char *narrow = nullptr;
    if (!narrow_piece(stmt, static_cast<const SQLWCHAR *>(data), len, &narrow,
                      &len)) {
      PUSHSQLERR(stmt, en_S1001);
      return SQL_ERROR;
    }
    data = narrow;
  }

  SQLRETURN rc = dm_stmt_call<putdata_fn>(stmt, DM_FN_SQLPutData, data, len);
  /* A driver still executing may read the piece again when called to
   * complete; the entry keeps the slots while the marker is set. */
  if (rc != SQL_STILL_EXECUTING && stmt->vars_inserted)
    _duzavo_FreeStmtVars(stmt);
  if (!dm_stmt_complete(stmt, kPutData, rc)) return rc;

  if (SQL_SUCCEEDED(rc))
    stmt->state = STMT_PUT_STARTED;
  else if (rc == SQL_ERROR)
    end_back(stmt, rc, false);
  return rc;
}

DM_ENTRY(SQLPutData, dm_hstmt_t, DM_RELEASED, SQLPutData_Internal,
         (SQLHSTMT hstmt, SQLPOINTER data, SQLLEN len), (hstmt, data, len))

/* ------------------------------------------------------------------------
 * SQLParamData.
 * --------------------------------------------------------------------- */

/* Never sets a marker: a driver still executing is simply asked again. */
static const dm_stmt_rule kParamData =
    dm_rule(0, dm_refuse_s1010(DM_ST_RANGE(STMT_ALLOCATED, STMT_XFETCHED)),
            DM_RC_GOOD | DM_RC_ERROR | DM_RC_NEED_DATA | DM_RC_NO_DATA);

SQLRETURN SQLParamData_Internal(dm_hstmt_t *stmt, SQLPOINTER *value) {
  if (dm_stmt_check(stmt, kParamData) < 0) return SQL_ERROR;

  /* The token is read here to learn which value comes next, so the driver
   * always gets somewhere to write it. */
  SQLPOINTER token = nullptr;
  SQLPOINTER *out = value != nullptr ? value : &token;
  stmt->put_narrow = 0;
  SQLRETURN rc = dm_stmt_call<paramdata_fn>(stmt, DM_FN_SQLParamData, out);
  if (!dm_stmt_complete(stmt, kParamData, rc)) return rc;

  switch (rc) {
    case SQL_NEED_DATA:
      stmt->state = STMT_PUT_REQUIRED;
      stmt->put_narrow = token_wants_narrow(stmt, *out) ? 1 : 0;
      break;
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
      /* Whatever was sent before, the driver has all it needs and has run
       * the statement. */
      rc = end_done(stmt, rc);
      break;
    case SQL_ERROR:
    case SQL_NO_DATA:
      end_back(stmt, rc, true);
      break;
    default:
      break;
  }
  return rc;
}

DM_ENTRY(SQLParamData, dm_hstmt_t, DM_RELEASED, SQLParamData_Internal,
         (SQLHSTMT hstmt, SQLPOINTER *value), (hstmt, value))

/* ------------------------------------------------------------------------
 * SQLNumParams and SQLDescribeParam.
 * --------------------------------------------------------------------- */

static const dm_stmt_rule kNumParams =
    dm_rule(DM_FN_SQLNumParams,
            dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON),
            DM_RC_GOOD | DM_RC_ERROR);

static const dm_stmt_rule kDescribeParam =
    dm_rule(DM_FN_SQLDescribeParam,
            dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON),
            DM_RC_GOOD | DM_RC_ERROR);

SQLRETURN SQLNumParams_Internal(dm_hstmt_t *stmt, SQLSMALLINT *count) {
  if (count == nullptr) return SQL_SUCCESS;
  if (dm_stmt_check(stmt, kNumParams) < 0) return SQL_ERROR;
  SQLRETURN rc = dm_stmt_call<numparams_fn>(stmt, DM_FN_SQLNumParams, count);
  dm_stmt_complete(stmt, kNumParams, rc);
  return rc;
}

SQLRETURN SQLDescribeParam_Internal(dm_hstmt_t *stmt, SQLUSMALLINT pnum,
                                    SQLSMALLINT *type, SQLULEN *size,
                                    SQLSMALLINT *digits,
                                    SQLSMALLINT *nullable) {
  if (pnum == 0) {
    PUSHSQLERR(stmt, en_S1093);
    return SQL_ERROR;
  }
  if (dm_stmt_check(stmt, kDescribeParam) < 0) return SQL_ERROR;
  /* An ODBC 2 driver writes the size as a 32-bit number. */
  if (size != nullptr && dm_stmt_drv_ver(stmt) < 3) *size = 0;
  SQLRETURN rc = dm_stmt_call<describeparam_fn>(
      stmt, DM_FN_SQLDescribeParam, pnum, type, size, digits, nullable);
  if (!dm_stmt_complete(stmt, kDescribeParam, rc)) return rc;
  if (SQL_SUCCEEDED(rc) && type != nullptr)
    *type = _duzavo_map_sql_type(*type, dm_stmt_app_ver(stmt));
  return rc;
}

DM_ENTRY(SQLNumParams, dm_hstmt_t, DM_RELEASED, SQLNumParams_Internal,
         (SQLHSTMT hstmt, SQLSMALLINT *count), (hstmt, count))

DM_ENTRY(SQLDescribeParam, dm_hstmt_t, DM_RELEASED, SQLDescribeParam_Internal,
         (SQLHSTMT hstmt, SQLUSMALLINT pnum, SQLSMALLINT *type,
          SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable),
         (hstmt, pnum, type, size, digits, nullable))
