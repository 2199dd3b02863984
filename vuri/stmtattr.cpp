/*
 * stmtattr.cpp - statement attributes: SQLSetStmtAttr and SQLGetStmtAttr,
 * each with its plain, A and W entry.
 *
 * An ODBC 3 driver gets nearly every attribute through its own
 * SQLSetStmtAttr and SQLGetStmtAttr.  An ODBC 2 driver gets the attributes
 * that ODBC 2 knows as statement options through SQLSetStmtOption and
 * SQLGetStmtOption, while the fetch and parameter attributes it does not
 * know (the fetch-bookmark, params-processed, row-status and rows-fetched
 * pointers, the paramset size and the row array size) are kept in the
 * statement record, where the fetch emulations and the parameter
 * conversions find them.  Either way the driver manager keeps the values
 * its own conversions need: row bind type, rowset size, paramset size.
 * Only the driver's ODBC version decides between the two paths.
 *
 * The descriptor attributes deal in the driver manager's descriptor
 * handles, never in the driver's.  No statement attribute is converted
 * between widths: the mode is accepted and not used.
 *
 * The bodies run with duzavo_global_lock released, under the statement's
 * busy flag; they take the lock only to check a descriptor handle against
 * the registry and to change the statement's descriptor slots.
 */
#include <stdint.h>
#include <string.h>

#include "entry.h"
#include "hstmt.h"

extern "C" {
SQLRETURN SQLSetStmtAttr_Internal(dm_hstmt_t *stmt, SQLINTEGER attr,
                                  SQLPOINTER value, SQLINTEGER len,
                                  char mode);
SQLRETURN SQLGetStmtAttr_Internal(dm_hstmt_t *stmt, SQLINTEGER attr,
                                  SQLPOINTER value, SQLINTEGER buflen,
                                  SQLINTEGER *plen, char mode);
}

typedef SQLRETURN SQL_API setstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER);
typedef SQLRETURN SQL_API getstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API setstmtoption_fn(SQLHSTMT, SQLUSMALLINT, SQLULEN);
typedef SQLRETURN SQL_API getstmtoption_fn(SQLHSTMT, SQLUSMALLINT,
                                           SQLPOINTER);
typedef SQLRETURN SQL_API paramoptions_fn(SQLHSTMT, SQLULEN, SQLULEN *);

/* ------------------------------------------------------------------------
 * What happens to each attribute.
 * --------------------------------------------------------------------- */

enum attr_how : unsigned char {
  HOW_ATTR,       /* the driver's SQLSetStmtAttr / SQLGetStmtAttr */
  HOW_OPTION,     /* the driver's SQLSetStmtOption / SQLGetStmtOption */
  HOW_KEPT,       /* kept in the statement record, no driver call */
  HOW_ROW_STATUS, /* SQL_ATTR_ROW_STATUS_PTR kept beside the own array */
  HOW_ROW_ARRAY,  /* SQL_ATTR_ROW_ARRAY_SIZE, see set_row_array_size */
  HOW_DESC,       /* the driver manager's descriptor handles */
  HOW_FALSE,      /* SQL_ATTR_METADATA_ID read on an ODBC 2 driver: 0 */
  HOW_DRIVER      /* a driver-specific number: see driver_call_kind */
};

struct attr_rule {
  SQLINTEGER first, last; /* the attribute numbers of the row */
  attr_how set3;          /* set, ODBC 3 driver */
  attr_how set2;          /* set, ODBC 2 driver */
  attr_how get2;          /* get, ODBC 2 driver */
};

/*
 * Getting from an ODBC 3 driver always asks the driver, but for the four
 * descriptor attributes (get2 HOW_DESC).  After every set the driver took,
 * the driver manager keeps what its conversions need (_duzavo_stmt_keep).
 */
static const attr_rule kAttrRules[] = {
    {SQL_ATTR_CURSOR_SENSITIVITY, SQL_ATTR_CURSOR_SCROLLABLE, HOW_ATTR,
     HOW_ATTR, HOW_ATTR},
    {SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_ASYNC_ENABLE, HOW_ATTR, HOW_OPTION,
     HOW_OPTION},
    {SQL_ATTR_ROW_BIND_TYPE, SQL_ATTR_ROW_BIND_TYPE, HOW_ATTR, HOW_OPTION,
     HOW_OPTION},
    {SQL_ATTR_CURSOR_TYPE, SQL_ATTR_KEYSET_SIZE, HOW_ATTR, HOW_OPTION,
     HOW_OPTION},
    {SQL_ROWSET_SIZE, SQL_ROWSET_SIZE, HOW_ATTR, HOW_OPTION, HOW_OPTION},
    {SQL_ATTR_SIMULATE_CURSOR, SQL_ATTR_USE_BOOKMARKS, HOW_ATTR, HOW_OPTION,
     HOW_OPTION},
    {SQL_GET_BOOKMARK, SQL_GET_BOOKMARK, HOW_OPTION, HOW_OPTION, HOW_ATTR},
    {SQL_ATTR_ROW_NUMBER, SQL_ATTR_ROW_NUMBER, HOW_ATTR, HOW_OPTION,
     HOW_OPTION},
    {SQL_ATTR_ENABLE_AUTO_IPD, SQL_ATTR_ENABLE_AUTO_IPD, HOW_ATTR, HOW_ATTR,
     HOW_ATTR},
    {SQL_ATTR_FETCH_BOOKMARK_PTR, SQL_ATTR_FETCH_BOOKMARK_PTR, HOW_ATTR,
     HOW_KEPT, HOW_KEPT},
    {SQL_ATTR_PARAM_BIND_OFFSET_PTR, SQL_ATTR_PARAM_BIND_OFFSET_PTR, HOW_ATTR,
     HOW_ATTR, HOW_ATTR},
    {SQL_ATTR_PARAM_BIND_TYPE, SQL_ATTR_PARAM_BIND_TYPE, HOW_ATTR, HOW_ATTR,
     HOW_ATTR},
    {SQL_ATTR_PARAM_OPERATION_PTR, SQL_ATTR_PARAM_STATUS_PTR, HOW_ATTR,
     HOW_ATTR, HOW_ATTR},
    {SQL_ATTR_PARAMS_PROCESSED_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR, HOW_ATTR,
     HOW_KEPT, HOW_KEPT},
    {SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_PARAMSET_SIZE, HOW_ATTR, HOW_KEPT,
     HOW_KEPT},
    {SQL_ATTR_ROW_BIND_OFFSET_PTR, SQL_ATTR_ROW_OPERATION_PTR, HOW_ATTR,
     HOW_ATTR, HOW_ATTR},
    {SQL_ATTR_ROW_STATUS_PTR, SQL_ATTR_ROW_STATUS_PTR, HOW_ATTR,
     HOW_ROW_STATUS, HOW_ROW_STATUS},
    {SQL_ATTR_ROWS_FETCHED_PTR, SQL_ATTR_ROWS_FETCHED_PTR, HOW_ATTR, HOW_KEPT,
     HOW_KEPT},
    {SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_ROW_ARRAY_SIZE, HOW_ROW_ARRAY,
     HOW_ROW_ARRAY, HOW_KEPT},
    {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, HOW_DESC, HOW_DESC,
     HOW_DESC},
    {SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC, HOW_OPTION, HOW_OPTION,
     HOW_DESC},
    {SQL_ATTR_METADATA_ID, SQL_ATTR_METADATA_ID, HOW_ATTR, HOW_ATTR,
     HOW_FALSE},
};

/* Every other number: a driver-specific attribute. */
static const attr_rule kOtherAttr = {0, 0, HOW_DRIVER, HOW_DRIVER,
                                     HOW_DRIVER};

static const attr_rule &attr_rule_of(SQLINTEGER attr) {
  for (const attr_rule &r : kAttrRules)
    if (attr >= r.first && attr <= r.last) return r;
  return kOtherAttr;
}

static bool drv_is_odbc3(const dm_hstmt_t *stmt) {
  return dm_stmt_drv_ver(stmt) == SQL_OV_ODBC3;
}

/* ------------------------------------------------------------------------
 * Fixed-size values in the caller's buffer.
 * --------------------------------------------------------------------- */

/*
 * The width in bytes of a fixed-size value whose buffer the caller
 * described with buflen, or 0 when the buffer cannot hold it.  An
 * integer is written as an SQLULEN unless the caller named a narrower
 * buffer (SQL_IS_INTEGER, SQL_IS_SMALLINT and their unsigned forms, or a
 * byte count of 4 or 2); a pointer always takes its full width.
 */
static size_t value_width(SQLINTEGER buflen, bool is_pointer) {
  size_t width = sizeof(SQLULEN);
  if (buflen == SQL_IS_INTEGER || buflen == SQL_IS_UINTEGER || buflen == 4)
    width = sizeof(SQLUINTEGER);
  else if (buflen == SQL_IS_SMALLINT || buflen == SQL_IS_USMALLINT ||
           buflen == 2)
    width = sizeof(SQLUSMALLINT);
  else if (buflen > 0 && (size_t)buflen < sizeof(SQLULEN))
    return 0;
  if (is_pointer && width != sizeof(SQLULEN)) return 0;
  return width;
}

/* Writes v in that width; -1 (nothing written) when it does not fit. */
static int put_value(SQLPOINTER dst, SQLINTEGER buflen, SQLULEN v,
                     bool is_pointer) {
  size_t width = value_width(buflen, is_pointer);
  if (width == 0) return -1;
  if (dst == nullptr) return 0;
  if (width == sizeof(SQLUINTEGER)) {
    SQLUINTEGER u = (SQLUINTEGER)v;
    memcpy(dst, &u, sizeof u);
  } else if (width == sizeof(SQLUSMALLINT)) {
    SQLUSMALLINT u = (SQLUSMALLINT)v;
    memcpy(dst, &u, sizeof u);
  } else {
    memcpy(dst, &v, sizeof v);
  }
  return 0;
}

/* Reads back an integer the driver wrote into the caller's buffer. */
static SQLULEN read_value(const void *src, SQLINTEGER buflen) {
  size_t width = value_width(buflen, false);
  if (width == sizeof(SQLUINTEGER)) {
    SQLUINTEGER u;
    memcpy(&u, src, sizeof u);
    return u;
  }
  if (width == sizeof(SQLUSMALLINT)) {
    SQLUSMALLINT u;
    memcpy(&u, src, sizeof u);
    return u;
  }
  SQLULEN v = 0;
  if (width != 0) memcpy(&v, src, sizeof v);
  return v;
}

static SQLULEN as_ulen(SQLPOINTER p) {
  return (SQLULEN)(uintptr_t)p;
}

/* ------------------------------------------------------------------------
 * The driver's functions.
 * --------------------------------------------------------------------- */

/* SQLSetStmtOption and SQLGetStmtOption: the plain entry, else the A
 * entry, whatever the driver's width. */
static void *option_proc(dm_hstmt_t *stmt, int fn) {
  void *p = _duzavo_getproc(stmt->hdbc, fn);
  return p != nullptr ? p : _duzavo_getproc(stmt->hdbc, _duzavo_fn_ansi(fn));
}

static SQLRETURN drv_set_attr(dm_hstmt_t *stmt, SQLINTEGER attr,
                              SQLPOINTER value, SQLINTEGER len) {
  return dm_stmt_text_call<setstmtattr_fn>(stmt, DM_FN_SQLSetStmtAttr, attr,
                                           value, len);
}

/*
 * The driver's SQLSetStmtOption.  ODBC 2 option numbers are 16-bit: a
 * number that does not fit would reach the driver as another option, so
 * it is refused as an unknown identifier.
 */
static SQLRETURN drv_set_option(dm_hstmt_t *stmt, SQLINTEGER attr,
                                SQLULEN value) {
  if (attr < 0 || attr > 0xFFFF) {
    PUSHSQLERR(stmt, en_HY092);
    return SQL_ERROR;
  }
  void *proc = option_proc(stmt, DM_FN_SQLSetStmtOption);
  if (proc == nullptr) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  return dm_stmt_invoke<setstmtoption_fn>(stmt, proc, (SQLUSMALLINT)attr,
                                          value);
}

/*
 * The size the driver put in place of the one just set, asked after
 * SQL_SUCCESS_WITH_INFO: attribute attr of an ODBC 3 driver, option
 * SQL_ROWSET_SIZE of an ODBC 2 driver.  Only an answer of SQL_SUCCESS
 * counts.  Nothing is posted, and the statement's last return code stays
 * that of the set call.
 */
static bool reread_size(dm_hstmt_t *stmt, SQLINTEGER attr, SQLULEN *size) {
  SQLRETURN keep = stmt->rc;
  SQLULEN v = 0;
  SQLRETURN rc = SQL_ERROR;
  if (drv_is_odbc3(stmt)) {
    void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetStmtAttr);
    if (proc != nullptr)
      rc = dm_stmt_invoke<getstmtattr_fn>(stmt, proc, attr, (SQLPOINTER)&v,
                                          (SQLINTEGER)0,
                                          static_cast<SQLINTEGER *>(nullptr));
  } else {
    void *proc = option_proc(stmt, DM_FN_SQLGetStmtOption);
    if (proc != nullptr)
      rc = dm_stmt_invoke<getstmtoption_fn>(
          stmt, proc, (SQLUSMALLINT)SQL_ROWSET_SIZE, (SQLPOINTER)&v);
  }
  stmt->rc = keep;
  if (rc != SQL_SUCCESS) return false;
  *size = v;
  return true;
}

/*
 * Which of its functions a driver gets a driver-specific attribute
 * through (HOW_ATTR or HOW_OPTION): the attribute function when the
 * driver has it, for every set on an ODBC 3 driver and for every get, and
 * for a set on an ODBC 2 driver the option function when it has that; a
 * driver with only the other function gets the other, and one with
 * neither the option function (which then answers IM001).
 */
static attr_how driver_call_kind(dm_hstmt_t *stmt, bool set) {
  bool attr = dm_drv_proc_text(stmt->hdbc, set ? DM_FN_SQLSetStmtAttr
                                               : DM_FN_SQLGetStmtAttr) !=
              nullptr;
  bool option = option_proc(stmt, set ? DM_FN_SQLSetStmtOption
                                      : DM_FN_SQLGetStmtOption) != nullptr;
  if (attr && (!set || drv_is_odbc3(stmt) || !option)) return HOW_ATTR;
  return HOW_OPTION;
}

/* ------------------------------------------------------------------------
 * The sizes and pointers kept for the driver manager.
 * --------------------------------------------------------------------- */

/* A size after the driver took it: the value asked for, or after
 * SQL_SUCCESS_WITH_INFO the size the driver reports through attribute
 * reread (option SQL_ROWSET_SIZE of an ODBC 2 driver). */
static SQLULEN size_taken(dm_hstmt_t *stmt, SQLRETURN rc, SQLULEN value,
                          SQLINTEGER reread) {
  SQLULEN actual = 0;
  if (rc == SQL_SUCCESS_WITH_INFO && reread_size(stmt, reread, &actual))
    return actual;
  return value;
}

int _duzavo_stmt_keep(dm_hstmt_t *stmt, SQLINTEGER attr, SQLULEN value,
                      SQLRETURN rc) {
  bool v3 = drv_is_odbc3(stmt);
  /* What an ODBC 3 driver holds is read again before it is next used. */
  if (v3) stmt->layout_epoch = 0;
  switch (attr) {
    case SQL_ROWSET_SIZE:
    case SQL_ATTR_ROW_ARRAY_SIZE: {
      /* An ODBC 2 driver has one size for both: SQL_ROWSET_SIZE. */
      SQLULEN size = size_taken(stmt, rc, value, v3 ? attr : SQL_ROWSET_SIZE);
      if (attr == SQL_ROWSET_SIZE)
        stmt->rowset_size = size;
      else
        stmt->row_array_size = size;
      if (!v3) stmt->drv_rowset = stmt->drv_rowset_app = size;
      return _duzavo_stmt_fit_rowstatus(stmt);
    }
    case SQL_ATTR_ROW_BIND_TYPE: stmt->bind_type = value; break;
    case SQL_ATTR_PARAM_BIND_TYPE: stmt->param_bind_type = value; break;
    case SQL_ATTR_PARAMSET_SIZE: stmt->paramset_size = value; break;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      stmt->row_bind_offset_ptr = reinterpret_cast<SQLLEN *>(value);
      break;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      stmt->param_bind_offset_ptr = reinterpret_cast<SQLLEN *>(value);
      break;
    /* An ODBC 2 driver's are kept by the driver manager instead. */
    case SQL_ATTR_ROW_STATUS_PTR:
      if (v3) stmt->row_status_ptr = reinterpret_cast<SQLUSMALLINT *>(value);
      break;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      if (v3) {
        stmt->rows_fetched_ptr = reinterpret_cast<SQLULEN *>(value);
        stmt->own_rows_fetched = 0;
      }
      break;
    default: break;
  }
  return 0;
}

SQLRETURN _duzavo_drv_rowset(dm_hstmt_t *stmt, SQLULEN n) {
  if (drv_is_odbc3(stmt) || stmt->drv_rowset == n) return SQL_SUCCESS;
  SQLRETURN rc = drv_set_option(stmt, SQL_ROWSET_SIZE, n);
  if (SQL_SUCCEEDED(rc)) stmt->drv_rowset = n;
  return rc;
}

/* ------------------------------------------------------------------------
 * The layout of bound arrays as an ODBC 3 driver holds it.
 * --------------------------------------------------------------------- */

std::atomic<uint32_t> dm_layout_epoch{1};

void _duzavo_layout_changed(void) {
  /* 0 stays the mark of a statement whose layout was never read. */
  if (dm_layout_epoch.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
    dm_layout_epoch.fetch_add(1, std::memory_order_relaxed);
}

void _duzavo_stmt_layout_read(dm_hstmt_t *stmt) {
  uint32_t now = dm_layout_epoch.load(std::memory_order_relaxed);
  void *proc = drv_is_odbc3(stmt)
                   ? dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetStmtAttr)
                   : nullptr;
  if (proc != nullptr) {
    struct {
      SQLINTEGER attr;
      bool pointer;
    } const kLayout[] = {
        {SQL_ATTR_ROW_ARRAY_SIZE, false},   {SQL_ROWSET_SIZE, false},
        {SQL_ATTR_ROW_BIND_TYPE, false},    {SQL_ATTR_ROW_BIND_OFFSET_PTR, true},
        {SQL_ATTR_ROWS_FETCHED_PTR, true},  {SQL_ATTR_ROW_STATUS_PTR, true},
        {SQL_ATTR_PARAMSET_SIZE, false},    {SQL_ATTR_PARAM_BIND_TYPE, false},
        {SQL_ATTR_PARAM_BIND_OFFSET_PTR, true},
    };
    /* The call the layout is read for keeps its own last return code. */
    SQLRETURN keep = stmt->rc;
    for (const auto &a : kLayout) {
      SQLULEN v = 0;
      SQLRETURN rc = dm_stmt_invoke<getstmtattr_fn>(
          stmt, proc, a.attr, (SQLPOINTER)&v,
          (SQLINTEGER)(a.pointer ? SQL_IS_POINTER : 0),
          static_cast<SQLINTEGER *>(nullptr));
      if (!SQL_SUCCEEDED(rc)) continue; /* the kept value stays */
      /* The rows-fetched pointer may be the statement's own. */
      if (a.attr == SQL_ATTR_ROWS_FETCHED_PTR) {
        stmt->own_rows_fetched =
            v == (SQLULEN)(uintptr_t)&stmt->rows_fetched_scratch;
        if (stmt->own_rows_fetched) v = 0;
      }
      _duzavo_stmt_keep(stmt, a.attr, v, SQL_SUCCESS);
    }
    stmt->rc = keep;
    /* Descriptors may have changed the bindings too. */
    _duzavo_bind_reconcile(stmt);
    _duzavo_param_reconcile(stmt);
  }
  stmt->layout_epoch = now;
}

/* Stores a value kept for an ODBC 2 driver (HOW_KEPT). */
static void kept_store(dm_hstmt_t *stmt, SQLINTEGER attr, SQLPOINTER value) {
  switch (attr) {
    case SQL_ATTR_FETCH_BOOKMARK_PTR: stmt->fetch_bm_ptr = value; break;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      stmt->params_processed_ptr = static_cast<SQLULEN *>(value);
      break;
    case SQL_ATTR_PARAMSET_SIZE: stmt->paramset_size = as_ulen(value); break;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      stmt->rows_fetched_ptr = static_cast<SQLULEN *>(value);
      break;
    default: break;
  }
}

/*
 * An ODBC 2 driver learns of parameter arrays only through its own
 * SQLParamOptions: after SQL_ATTR_PARAMSET_SIZE or
 * SQL_ATTR_PARAMS_PROCESSED_PTR is kept, the driver is given both, so that
 * it executes every row of the array the driver manager converts.  A
 * driver without the function cannot take arrays; the values are kept all
 * the same.  The driver's code, or SQL_SUCCESS.
 */
static SQLRETURN send_param_options(dm_hstmt_t *stmt, SQLINTEGER attr) {
  if (attr != SQL_ATTR_PARAMSET_SIZE && attr != SQL_ATTR_PARAMS_PROCESSED_PTR)
    return SQL_SUCCESS;
  void *proc = _duzavo_getproc(stmt->hdbc, DM_FN_SQLParamOptions);
  if (proc == nullptr) return SQL_SUCCESS;
  SQLULEN rows = stmt->paramset_size != 0 ? stmt->paramset_size : 1;
  return dm_stmt_invoke<paramoptions_fn>(stmt, proc, rows,
                                         stmt->params_processed_ptr);
}

/* A kept value as the caller reads it; *is_pointer tells its kind. */
static SQLULEN kept_value(const dm_hstmt_t *stmt, SQLINTEGER attr,
                          bool *is_pointer) {
  *is_pointer = true;
  switch (attr) {
    case SQL_ATTR_FETCH_BOOKMARK_PTR: return as_ulen(stmt->fetch_bm_ptr);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      return as_ulen(stmt->params_processed_ptr);
    case SQL_ATTR_ROWS_FETCHED_PTR: return as_ulen(stmt->rows_fetched_ptr);
    case SQL_ATTR_ROW_STATUS_PTR:
      /* The driver manager's own array is not the application's. */
      return stmt->row_status_allocated ? 0 : as_ulen(stmt->row_status_ptr);
    default: break;
  }
  *is_pointer = false;
  switch (attr) {
    case SQL_ATTR_PARAMSET_SIZE: return stmt->paramset_size;
    case SQL_ATTR_ROW_ARRAY_SIZE: return stmt->row_array_size;
    default: return 0; /* SQL_ATTR_METADATA_ID: SQL_FALSE */
  }
}

/* Frees the driver manager's own row status array, if that is what the
 * statement holds. */
static void drop_own_row_status(dm_hstmt_t *stmt) {
  if (!stmt->row_status_allocated) return;
  delete[] stmt->row_status_ptr;
  stmt->row_status_ptr = nullptr;
  stmt->row_status_allocated = 0;
  stmt->row_status_rows = 0;
}

/*
 * SQL_ATTR_ROW_ARRAY_SIZE.  An ODBC 3 driver takes it itself, and the
 * driver manager keeps it as the rowset size.  For an ODBC 2 driver the
 * driver manager keeps the row array size, puts a new row status array
 * of that many rows in place of its own or the application's (the
 * application sets SQL_ATTR_ROW_STATUS_PTR afterwards to use its own),
 * and hands the size to the driver as SQL_ROWSET_SIZE; the new size and
 * array stay whatever the driver answers.
 */
static SQLRETURN set_row_array_size(dm_hstmt_t *stmt, SQLPOINTER value,
                                    SQLINTEGER len) {
  SQLULEN size = as_ulen(value);
  if (drv_is_odbc3(stmt)) {
    SQLRETURN rc = drv_set_attr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, value, len);
    if (SQL_SUCCEEDED(rc))
      (void)_duzavo_stmt_keep(stmt, SQL_ATTR_ROW_ARRAY_SIZE, size, rc);
    return rc;
  }

  if (size == 0) {
    PUSHSQLERR(stmt, en_HY024);
    return SQL_ERROR;
  }
  stmt->row_array_size = size;
  drop_own_row_status(stmt);
  stmt->row_status_ptr = nullptr;
  stmt->row_status_allocated = 1;
  /* An array whose size in bytes would not fit is not even asked for. */
  if (size > SIZE_MAX / sizeof(SQLUSMALLINT) ||
      _duzavo_stmt_fit_rowstatus(stmt) != 0) {
    stmt->row_status_allocated = 0;
    PUSHSQLERR(stmt, en_HY001);
    return SQL_ERROR;
  }
  SQLRETURN rc = drv_set_option(stmt, SQL_ROWSET_SIZE, size);
  /* Without memory for a larger row status array the old one stays: the
   * fetches grow it before they hand it to the driver, and refuse (HY001)
   * when they cannot. */
  if (SQL_SUCCEEDED(rc))
    (void)_duzavo_stmt_keep(stmt, SQL_ATTR_ROW_ARRAY_SIZE, size, rc);
  return rc;
}

/* ------------------------------------------------------------------------
 * Descriptors.
 * --------------------------------------------------------------------- */

/* Slot of a descriptor attribute: 0 ARD, 1 APD, 2 IRD, 3 IPD. */
static int desc_slot(SQLINTEGER attr) {
  return (int)(attr - SQL_ATTR_APP_ROW_DESC);
}

/*
 * SQL_ATTR_APP_ROW_DESC and SQL_ATTR_APP_PARAM_DESC.  NULL or the
 * statement's own implicit descriptor puts the implicit one back; any
 * other value must be an explicit descriptor of the statement's
 * connection.  The driver is given its own handle of that descriptor.
 * Any result of the driver that is not good is SQL_ERROR, any good one
 * SQL_SUCCESS.
 */
static SQLRETURN set_app_desc(dm_hstmt_t *stmt, SQLINTEGER attr,
                              SQLPOINTER value, SQLINTEGER len) {
  int slot = desc_slot(attr);
  dm_hdesc_t *imp = stmt->imp_desc[slot];
  dm_hdesc_t *explicit_desc = nullptr;
  SQLHDESC drv_handle = nullptr;
  int refuse = 0;
  std::mutex &list_lock = stmt->hdbc->list_lock;

  if (value == nullptr) {
    drv_handle = nullptr;
  } else if (value == imp) {
    drv_handle = imp->dhdesc;
  } else if ((explicit_desc = dm_pin_check<dm_hdesc_t>(value)) == nullptr) {
    refuse = en_HY024;
  } else {
    /* The explicit descriptor is held until it is stored in the slot
     * (every free refuses a held descriptor), so a free from another
     * thread cannot slip in between the check and the store and leave the
     * slot naming a freed record.  It is the statement's connection's, or
     * refused, so its holds are under that connection's list_lock. */
    std::lock_guard<std::mutex> g(list_lock);
    if (dm_closing(explicit_desc) != DM_CLOSING_NONE)
      refuse = en_HY024;
    else if (explicit_desc->hdbc != stmt->hdbc ||
             explicit_desc->hstmt != nullptr)
      refuse = en_HY017;
    else
      drv_handle = explicit_desc->dhdesc;
    if (refuse == 0) explicit_desc->holds++;
    dm_unpin(explicit_desc, SQL_HANDLE_DESC);
    if (refuse != 0) explicit_desc = nullptr;
  }
  if (refuse != 0) {
    PUSHSQLERR(stmt, refuse);
    return SQL_ERROR;
  }

  SQLRETURN rc = drv_set_attr(stmt, attr, drv_handle, len);
  /* Another descriptor brings another layout of bound arrays. */
  if (SQL_SUCCEEDED(rc)) stmt->layout_epoch = 0;
  bool was_own = false, changed = false;
  {
    std::lock_guard<std::mutex> g(list_lock);
    if (SQL_SUCCEEDED(rc)) {
      was_own = stmt->desc[slot] == nullptr;
      changed = stmt->desc[slot] != explicit_desc;
      stmt->desc[slot] = explicit_desc;
    }
    if (explicit_desc != nullptr) explicit_desc->holds--;
  }
  /* Another row descriptor has other bindings: the wide ones recorded
   * were the old descriptor's (convert.cpp). */
  if (changed && slot == 0) _duzavo_bind_ard_changed(stmt, was_own);
  return SQL_SUCCEEDED(rc) ? SQL_SUCCESS : SQL_ERROR;
}

/*
 * The descriptor in use for a descriptor attribute: the application's
 * explicit one while it is alive, else the implicit one.  A descriptor's
 * free empties the slots that name it, under the connection's list_lock.
 */
static dm_hdesc_t *current_desc(dm_hstmt_t *stmt, int slot) {
  std::lock_guard<std::mutex> g(stmt->hdbc->list_lock);
  dm_hdesc_t *d = stmt->desc[slot];
  return d != nullptr ? d : stmt->imp_desc[slot];
}

/* ------------------------------------------------------------------------
 * The bodies.
 * --------------------------------------------------------------------- */

SQLRETURN SQLSetStmtAttr_Internal(dm_hstmt_t *stmt, SQLINTEGER attr,
                                  SQLPOINTER value, SQLINTEGER len,
                                  char mode) {
  (void)mode;
  if (stmt->state == STMT_NEED_DATA) {
    PUSHSQLERR(stmt, en_HY010);
    return SQL_ERROR;
  }
  const attr_rule &rule = attr_rule_of(attr);
  attr_how how = drv_is_odbc3(stmt) ? rule.set3 : rule.set2;
  if (how == HOW_DRIVER) how = driver_call_kind(stmt, true);
  SQLRETURN rc;
  switch (how) {
    case HOW_ATTR:
      rc = drv_set_attr(stmt, attr, value, len);
      break;
    case HOW_OPTION:
      rc = drv_set_option(stmt, attr, as_ulen(value));
      break;
    case HOW_KEPT:
      kept_store(stmt, attr, value);
      return send_param_options(stmt, attr);
    case HOW_ROW_STATUS:
      drop_own_row_status(stmt);
      stmt->row_status_ptr = static_cast<SQLUSMALLINT *>(value);
      return SQL_SUCCESS;
    case HOW_ROW_ARRAY:
      return set_row_array_size(stmt, value, len);
    case HOW_DESC:
      return set_app_desc(stmt, attr, value, len);
    default:
      return SQL_ERROR; /* no attribute is set as HOW_FALSE */
  }
  if (SQL_SUCCEEDED(rc)) (void)_duzavo_stmt_keep(stmt, attr, as_ulen(value), rc);
  return rc;
}

SQLRETURN SQLGetStmtAttr_Internal(dm_hstmt_t *stmt, SQLINTEGER attr,
                                  SQLPOINTER value, SQLINTEGER buflen,
                                  SQLINTEGER *plen, char mode) {
  (void)mode;
  const attr_rule &rule = attr_rule_of(attr);
  attr_how how = rule.get2;
  if (how == HOW_DRIVER)
    how = driver_call_kind(stmt, false);
  else if (drv_is_odbc3(stmt) && how != HOW_DESC)
    how = HOW_ATTR;

  SQLULEN v = 0;
  bool is_pointer = false;
  switch (how) {
    case HOW_ATTR: {
      SQLRETURN rc = dm_stmt_text_call<getstmtattr_fn>(
          stmt, DM_FN_SQLGetStmtAttr, attr, value, buflen, plen);
      if (!SQL_SUCCEEDED(rc) || value == nullptr) return rc;
      if (attr == SQL_ATTR_PARAMSET_SIZE)
        stmt->paramset_size = read_value(value, buflen);
      /* The driver manager's own rows-fetched pointer is not the
       * application's, which set none. */
      if (attr == SQL_ATTR_ROWS_FETCHED_PTR &&
          value_width(buflen, true) == sizeof(SQLULEN)) {
        void *p = nullptr;
        memcpy(&p, value, sizeof p);
        if (p == &stmt->rows_fetched_scratch) memset(value, 0, sizeof p);
      }
      return rc;
    }
    case HOW_OPTION: {
      /* Read into a full-width local: an ODBC 2 driver may write 32
       * bits only, and the caller's buffer may be narrower than 64. */
      if (value_width(buflen, false) == 0) break;
      void *proc = option_proc(stmt, DM_FN_SQLGetStmtOption);
      if (proc == nullptr) {
        PUSHSQLERR(stmt, en_IM001);
        return SQL_ERROR;
      }
      /* A fetch may have left another rowset size in the driver. */
      if (attr == SQL_ROWSET_SIZE)
        (void)_duzavo_drv_rowset(stmt, stmt->drv_rowset_app);
      SQLRETURN rc = dm_stmt_invoke<getstmtoption_fn>(
          stmt, proc, (SQLUSMALLINT)attr, (SQLPOINTER)&v);
      if (SQL_SUCCEEDED(rc)) put_value(value, buflen, v, false);
      return rc;
    }
    case HOW_DESC: {
      dm_hdesc_t *d = current_desc(stmt, desc_slot(attr));
      if (d == nullptr) {
        PUSHSQLERR(stmt, en_IM001);
        return SQL_ERROR;
      }
      if (put_value(value, buflen, as_ulen(d), true) != 0) break;
      if (plen != nullptr) *plen = SQL_IS_POINTER;
      return SQL_SUCCESS;
    }
    default: /* HOW_KEPT, HOW_ROW_STATUS, HOW_FALSE */
      v = kept_value(stmt, attr, &is_pointer);
      if (put_value(value, buflen, v, is_pointer) != 0) break;
      return SQL_SUCCESS;
  }
  /* The caller's buffer cannot hold the value. */
  PUSHSQLERR(stmt, en_S1090);
  return SQL_ERROR;
}

/* ------------------------------------------------------------------------
 * The entries.
 * --------------------------------------------------------------------- */

DM_ENTRIES_AW(SQLSetStmtAttr, dm_hstmt_t, DM_RELEASED, SQLSetStmtAttr_Internal,
              (SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER len),
              (SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER len),
              (hstmt, attr, value, len))

DM_ENTRIES_AW(SQLGetStmtAttr, dm_hstmt_t, DM_RELEASED, SQLGetStmtAttr_Internal,
              (SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER buflen, SQLINTEGER *plen),
              (SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value,
               SQLINTEGER buflen, SQLINTEGER *plen),
              (hstmt, attr, value, buflen, plen))
