/*
 * param.cpp - parameter binding (SQLBindParameter and its ODBC 1 and 2
 * forms SQLBindParam and SQLSetParam) and the ODBC 2 statement calls
 * without results of their own: SQLParamOptions, SQLSetScrollOptions and
 * SQLSetCursorName.
 *
 * Every bound parameter has a record (dm_param_t), kept only once the
 * driver accepted the binding, so that SQL_C_WCHAR values can be narrowed
 * and widened around each execution on a narrow driver (execute.cpp).
 */
#include <stdlib.h>
#include <string.h>

#include <new>

#include "entry.h"
#include "hstmt.h"
#include "unicode.h"

typedef SQLRETURN SQL_API bindparam_fn(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT,
                                       SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                       SQLPOINTER, SQLLEN *);
typedef SQLRETURN SQL_API bindparameter_fn(SQLHSTMT, SQLUSMALLINT,
                                           SQLSMALLINT, SQLSMALLINT,
                                           SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                           SQLPOINTER, SQLLEN, SQLLEN *);
typedef SQLRETURN SQL_API setstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER);
typedef SQLRETURN SQL_API paramoptions_fn(SQLHSTMT, SQLULEN, SQLULEN *);
typedef SQLRETURN SQL_API setscrolloptions_fn(SQLHSTMT, SQLUSMALLINT, SQLLEN,
                                              SQLUSMALLINT);
typedef SQLRETURN SQL_API getinfo_fn(SQLHDBC, SQLUSMALLINT, SQLPOINTER,
                                     SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN SQL_API setcursorname_fn(SQLHSTMT, SQLPOINTER,
                                           SQLSMALLINT);

/* The highest parameter number. */
static const SQLUSMALLINT kMaxParams = 1024;

/* Refused while data is awaited or an asynchronous call is pending. */
static bool busy_with_execution(dm_hstmt_t *stmt) {
  if (stmt->state < STMT_NEED_DATA && stmt->asyn_on == 0) return false;
  PUSHSQLERR(stmt, en_S1010);
  return true;
}

/* ------------------------------------------------------------------------
 * SQLBindParameter.
 * --------------------------------------------------------------------- */

/* Room for parameter pnum: the array grows to pnum + 10 records (at most
 * 1024), keeping the old ones.  0, or -1 without memory (nothing
 * changes). */
static int param_room(dm_hstmt_t *stmt, SQLUSMALLINT pnum) {
  if (pnum <= stmt->params_cap) return 0;
  SQLUSMALLINT cap = pnum + 10 > kMaxParams ? kMaxParams : pnum + 10;
  dm_param_t *a = new (std::nothrow) dm_param_t[cap]();
  if (a == nullptr) return -1;
  for (SQLUSMALLINT i = 0; i < stmt->params_cap; i++) a[i] = stmt->params[i];
  delete[] stmt->params;
  stmt->params = a;
  stmt->params_cap = cap;
  return 0;
}

SQLRETURN SQLBindParameter_Internal(dm_hstmt_t *stmt, SQLUSMALLINT pnum,
                                    SQLSMALLINT io_type, SQLSMALLINT c_type,
                                    SQLSMALLINT sql_type, SQLULEN column_size,
                                    SQLSMALLINT digits, SQLPOINTER value,
                                    SQLLEN buflen, SQLLEN *ind) {
  int err = 0;
  if (pnum == 0)
    err = en_S1093;
  else if (value == nullptr && ind == nullptr && io_type != SQL_PARAM_OUTPUT)
    err = en_S1009;
  else if (io_type != SQL_PARAM_INPUT && io_type != SQL_PARAM_INPUT_OUTPUT &&
           io_type != SQL_PARAM_OUTPUT)
    err = en_S1105;
  else if (!_duzavo_valid_c_type(c_type))
    err = en_S1003;
  if (err != 0) {
    PUSHSQLERR(stmt, err);
    return SQL_ERROR;
  }
  if (busy_with_execution(stmt)) return SQL_ERROR;

  int drv_ver = dm_stmt_drv_ver(stmt);
  SQLSMALLINT ctype = _duzavo_map_c_type(c_type, drv_ver);
  SQLSMALLINT stype = _duzavo_map_sql_type(sql_type, drv_ver);

  /* Wide values on a narrow driver travel as narrow text in the same
   * buffer, with the caller's whole buffer length: a driver that honours
   * the length must be able to read all of an input value's narrow form
   * (multibyte text may take more than a quarter of the buffer), and it
   * must not cut an output value that the caller's buffer holds widened.
   * The widening after the execution cuts at a whole character what does
   * not fit, and says so (execute.cpp).  Neither the buffer nor the
   * indicator is read here: the addresses may be offsets that only the
   * bind offset at execution makes real.  A value the indicator defers to
   * SQLPutData is narrowed piece by piece then (dataexec.cpp). */
  SQLSMALLINT drv_ctype = ctype;
  SQLLEN drv_buflen = buflen;
  if (ctype == SQL_C_WCHAR && !dm_stmt_unicode(stmt) && ind != nullptr)
    drv_ctype = SQL_C_CHAR;

  if (pnum > kMaxParams) {
    PUSHSQLERR(stmt, en_S1093);
    return SQL_ERROR;
  }
  if (param_room(stmt, pnum) != 0) {
    PUSHSQLERR(stmt, en_S1001);
    return SQL_ERROR;
  }

  /* The driver's SQLBindParameter whenever it has one: SQLBindParam has
   * no buffer length, and without it a driver cannot step through a
   * column-wise array (nor bound the values it reads).  SQLBindParam only
   * takes input parameters, and only where it is all the driver has. */
  dm_hdbc_t *hdbc = stmt->hdbc;
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLBindParameter);
  void *f3 = f2 == nullptr && io_type == SQL_PARAM_INPUT
                 ? _duzavo_getproc(hdbc, DM_FN_SQLBindParam)
                 : nullptr;
  SQLRETURN rc;
  if (f2 != nullptr) {
    rc = dm_stmt_invoke<bindparameter_fn>(stmt, f2, pnum, io_type, drv_ctype,
                                          stype, column_size, digits, value,
                                          drv_buflen, ind);
  } else if (f3 != nullptr) {
    rc = dm_stmt_invoke<bindparam_fn>(stmt, f3, pnum, drv_ctype, stype,
                                      column_size, digits, value, ind);
  } else {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  if (!SQL_SUCCEEDED(rc)) return rc;

  _duzavo_param_typed(stmt, pnum);
  dm_param_t *p = &stmt->params[pnum - 1];
  p->pnum = pnum;
  p->cur_ctype = ctype;
  p->app_ctype = ctype;
  p->sql_type = sql_type;
  p->column_size = column_size;
  p->decimal_digits = digits;
  p->value = value;
  p->ind = ind;
  p->buflen = buflen;
  p->drv_buflen = drv_buflen;
  p->drv_ctype = drv_ctype;
  p->io_type = io_type;
  return rc;
}

DM_ENTRY(SQLBindParameter, dm_hstmt_t, DM_RELEASED, SQLBindParameter_Internal,
         (SQLHSTMT hstmt, SQLUSMALLINT pnum, SQLSMALLINT io_type,
          SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,
          SQLSMALLINT digits, SQLPOINTER value, SQLLEN buflen, SQLLEN *ind),
         (hstmt, pnum, io_type, c_type, sql_type, column_size, digits, value,
          buflen, ind))

/* The older forms have no discipline of their own: they are the public
 * SQLBindParameter with an input parameter of 256 bytes, or an
 * input-output parameter of SQL_SETPARAM_VALUE_MAX. */
DM_EXPORT SQLRETURN SQL_API SQLBindParam(SQLHSTMT hstmt, SQLUSMALLINT pnum,
                                         SQLSMALLINT c_type,
                                         SQLSMALLINT sql_type,
                                         SQLULEN column_size,
                                         SQLSMALLINT digits, SQLPOINTER value,
                                         SQLLEN *ind) {
  return SQLBindParameter(hstmt, pnum, SQL_PARAM_INPUT, c_type, sql_type,
                          column_size, digits, value, 256, ind);
}

DM_EXPORT SQLRETURN SQL_API SQLSetParam(SQLHSTMT hstmt, SQLUSMALLINT pnum,
                                        SQLSMALLINT c_type,
                                        SQLSMALLINT sql_type,
                                        SQLULEN column_size,
                                        SQLSMALLINT digits, SQLPOINTER value,
                                        SQLLEN *ind) {
  return SQLBindParameter(hstmt, pnum, SQL_PARAM_INPUT_OUTPUT, c_type,
                          sql_type, column_size, digits, value,
                          SQL_SETPARAM_VALUE_MAX, ind);
}

/* ------------------------------------------------------------------------
 * SQLParamOptions.
 * --------------------------------------------------------------------- */

SQLRETURN SQLParamOptions_Internal(dm_hstmt_t *stmt, SQLULEN rows,
                                   SQLULEN *processed) {
  if (rows == 0) {
    PUSHSQLERR(stmt, en_S1107);
    return SQL_ERROR;
  }
  if (busy_with_execution(stmt)) return SQL_ERROR;

  dm_hdbc_t *hdbc = stmt->hdbc;
  void *f3 = dm_drv_proc_text(hdbc, DM_FN_SQLSetStmtAttr);
  void *f2 = _duzavo_getproc(hdbc, DM_FN_SQLParamOptions);
  SQLRETURN rc;
  if (_duzavo_version_rule_stmt(hdbc, f3 != nullptr, f2 != nullptr)) {
    rc = dm_stmt_invoke<setstmtattr_fn>(stmt, f3, SQL_ATTR_PARAMSET_SIZE,
                                        reinterpret_cast<SQLPOINTER>(rows), 0);
    if (SQL_SUCCEEDED(rc))
      rc = dm_stmt_invoke<setstmtattr_fn>(stmt, f3,
                                          SQL_ATTR_PARAMS_PROCESSED_PTR,
                                          static_cast<SQLPOINTER>(processed),
                                          0);
  } else if (f2 != nullptr) {
    rc = dm_stmt_invoke<paramoptions_fn>(stmt, f2, rows, processed);
    /* What an ODBC 2 driver was given, as SQL_ATTR_PARAMS_PROCESSED_PTR
     * would keep it. */
    if (dm_stmt_drv_ver(stmt) != SQL_OV_ODBC3 && SQL_SUCCEEDED(rc))
      stmt->params_processed_ptr = processed;
  } else {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  stmt->paramset_size = rows;
  /* An ODBC 3 driver's layout is read anew before the next conversion. */
  stmt->layout_epoch = 0;
  return rc;
}

DM_ENTRY(SQLParamOptions, dm_hstmt_t, DM_RELEASED, SQLParamOptions_Internal,
         (SQLHSTMT hstmt, SQLULEN rows, SQLULEN *processed),
         (hstmt, rows, processed))

/* ------------------------------------------------------------------------
 * SQLSetScrollOptions.
 * --------------------------------------------------------------------- */

/* The emulation on an ODBC 3 driver, by keyset size: the information type
 * that says which concurrencies the cursor type supports. */
struct scroll_choice {
  SQLLEN keyset;
  SQLUSMALLINT info_type;
  SQLULEN cursor_type;
};

static const scroll_choice kScrollChoices[] = {
    {SQL_SCROLL_FORWARD_ONLY, SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2,
     SQL_CURSOR_FORWARD_ONLY},
    {SQL_SCROLL_STATIC, SQL_STATIC_CURSOR_ATTRIBUTES2, SQL_CURSOR_STATIC},
    {SQL_SCROLL_DYNAMIC, SQL_DYNAMIC_CURSOR_ATTRIBUTES2, SQL_CURSOR_DYNAMIC},
    /* -1, and every keyset size above 0 */
    {SQL_SCROLL_KEYSET_DRIVEN, SQL_KEYSET_CURSOR_ATTRIBUTES2,
     SQL_CURSOR_KEYSET_DRIVEN},
};

/* The mask bit of each concurrency 1 to 4. */
static const SQLUINTEGER kConcurrencyBits[] = {
    SQL_CA2_READ_ONLY_CONCURRENCY, SQL_CA2_LOCK_CONCURRENCY,
    SQL_CA2_OPT_ROWVER_CONCURRENCY, SQL_CA2_OPT_VALUES_CONCURRENCY};

static SQLRETURN emulate_scroll_options(dm_hstmt_t *stmt,
                                        SQLUSMALLINT concurrency,
                                        SQLLEN keyset, SQLUSMALLINT rowset) {
  dm_hdbc_t *hdbc = stmt->hdbc;
  void *setattr = dm_drv_proc_text(hdbc, DM_FN_SQLSetStmtAttr);
  void *getinfo = dm_drv_proc_text(hdbc, DM_FN_SQLGetInfo);
  if (setattr == nullptr || getinfo == nullptr) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  const scroll_choice *c = &kScrollChoices[3];
  for (const scroll_choice &k : kScrollChoices)
    if (k.keyset == keyset) c = &k;

  SQLUINTEGER mask = 0;
  SQLRETURN rc = dm_drv_invoke<getinfo_fn>(
      hdbc, hdbc, getinfo, hdbc->dhdbc, c->info_type,
      static_cast<SQLPOINTER>(&mask), 0, static_cast<SQLSMALLINT *>(nullptr));
  /* A warning still answers the question. */
  if (!SQL_SUCCEEDED(rc)) return rc;
  SQLRETURN result = rc;
  if ((mask & kConcurrencyBits[concurrency - 1]) == 0) {
    PUSHSQLERR(stmt, en_S1C00);
    return SQL_ERROR;
  }

  struct {
    SQLINTEGER attr;
    SQLULEN value;
    bool wanted;
  } const sets[] = {
      {SQL_ATTR_CURSOR_TYPE, c->cursor_type, true},
      {SQL_ATTR_CONCURRENCY, concurrency, true},
      {SQL_ATTR_KEYSET_SIZE, (SQLULEN)keyset, keyset > 0},
      {SQL_ROWSET_SIZE, rowset, true},
  };
  for (const auto &s : sets) {
    if (!s.wanted) continue;
    rc = dm_stmt_invoke<setstmtattr_fn>(
        stmt, setattr, s.attr, reinterpret_cast<SQLPOINTER>(s.value), 0);
    if (!SQL_SUCCEEDED(rc)) return rc;
    if (rc == SQL_SUCCESS_WITH_INFO) result = rc;
  }
  stmt->rc = result;
  return result;
}

SQLRETURN SQLSetScrollOptions_Internal(dm_hstmt_t *stmt,
                                       SQLUSMALLINT concurrency,
                                       SQLLEN keyset, SQLUSMALLINT rowset) {
  int err = 0;
  if (rowset == 0 || (keyset > 0 && keyset < (SQLLEN)rowset) ||
      (keyset <= 0 && keyset < SQL_SCROLL_STATIC))
    err = en_S1107;
  else if (concurrency < SQL_CONCUR_READ_ONLY ||
           concurrency > SQL_CONCUR_VALUES)
    err = en_S1108;
  if (err != 0) {
    PUSHSQLERR(stmt, err);
    return SQL_ERROR;
  }

  SQLRETURN rc;
  void *own = _duzavo_getproc(stmt->hdbc, DM_FN_SQLSetScrollOptions);
  bool both3 = dm_stmt_app_ver(stmt) == SQL_OV_ODBC3 &&
               dm_stmt_drv_ver(stmt) == SQL_OV_ODBC3;
  if (!both3 && own != nullptr)
    rc = dm_stmt_invoke<setscrolloptions_fn>(stmt, own, concurrency, keyset,
                                             rowset);
  else
    rc = emulate_scroll_options(stmt, concurrency, keyset, rowset);

  /* The rowset size is now rowset, as if SQL_ROWSET_SIZE had been set
   * (the driver took it: an ODBC 2 driver holds it as its one size), and
   * the driver manager's own row status array counts as many rows. */
  if (SQL_SUCCEEDED(rc) &&
      _duzavo_stmt_keep(stmt, SQL_ROWSET_SIZE, rowset, SQL_SUCCESS) != 0) {
    PUSHSQLERR(stmt, en_S1001);
    return SQL_ERROR;
  }
  return rc;
}

DM_ENTRY(SQLSetScrollOptions, dm_hstmt_t, DM_RELEASED,
         SQLSetScrollOptions_Internal,
         (SQLHSTMT hstmt, SQLUSMALLINT concurrency, SQLLEN keyset,
          SQLUSMALLINT rowset),
         (hstmt, concurrency, keyset, rowset))

/* ------------------------------------------------------------------------
 * SQLSetCursorName.
 * --------------------------------------------------------------------- */

static const dm_stmt_rule kSetCursorName =
    dm_rule(0, dm_refuse_both(DM_ST_NEED_DATA_ON, DM_ST_EXECUTED_ON), 0);

SQLRETURN SQLSetCursorName_Internal(dm_hstmt_t *stmt, SQLPOINTER name,
                                    SQLSMALLINT len, char mode) {
  if (name == nullptr) {
    PUSHSQLERR(stmt, en_S1009);
    return SQL_ERROR;
  }
  if (len < 0 && len != SQL_NTS) {
    PUSHSQLERR(stmt, en_S1090);
    return SQL_ERROR;
  }
  if (dm_stmt_check(stmt, kSetCursorName) < 0) return SQL_ERROR;

  void *copy = nullptr;
  if (dm_widths_differ(stmt->hdbc->drvenv, mode)) {
    copy = mode == 'W'
               ? static_cast<void *>(
                     dm_SQL_W2A(static_cast<const SQLWCHAR *>(name), len))
               : static_cast<void *>(
                     dm_SQL_A2W(static_cast<const char *>(name), len));
    if (copy == nullptr) {
      PUSHSQLERR(stmt, en_S1001);
      return SQL_ERROR;
    }
    name = copy;
    len = SQL_NTS;
  }
  SQLRETURN rc = dm_stmt_text_call<setcursorname_fn>(
      stmt, DM_FN_SQLSetCursorName, name, len);
  free(copy);
  if (SQL_SUCCEEDED(rc)) stmt->cursor_state = CURSOR_NAMED;
  return rc;
}

DM_ENTRIES_AW(SQLSetCursorName, dm_hstmt_t, DM_RELEASED,
              SQLSetCursorName_Internal,
              (SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT len),
              (SQLHSTMT hstmt, SQLWCHAR *name, SQLSMALLINT len),
              (hstmt, name, len))
