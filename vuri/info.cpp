/*
 * info.cpp - SQLGetInfo and SQLGetFunctions.
 *
 * SQLGetInfo answers the driver manager's own version and the ODBC
 * version itself, in any connection state, and the driver's handles once
 * connected; every other type goes to the driver, with text answers
 * converted when the caller's width is not the driver's.  SQLGetFunctions
 * answers the functions the driver manager implements or emulates, asks
 * the driver's SQLGetFunctions otherwise, and works the answer out from
 * the driver's exports when the driver has none.
 *
 * Both bodies run without duzavo_global_lock; the connection's busy flag
 * keeps every other call on it out.  The lock is taken only to look a
 * statement or descriptor up among the connection's records.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string_view>

#include "entry.h"
#include "hdbc.h"
#include "info.h"
#include "unicode.h"

#ifndef VURI_BUILD_NUMBER
#define VURI_BUILD_NUMBER "0"
#endif

typedef SQLRETURN SQL_API get_info_fn(SQLHDBC, SQLUSMALLINT, SQLPOINTER,
                                      SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN SQL_API get_functions_fn(SQLHDBC, SQLUSMALLINT,
                                           SQLUSMALLINT *);

/* ------------------------------------------------------------------------
 * FunctionNumbers: the SQL_API_ code of each position of odbcapi_symtab,
 * made at compile time from the names, so that the W and A forms of a
 * function carry the code of its plain form.
 * --------------------------------------------------------------------- */
namespace {

struct api_code {
  std::string_view name;
  int32_t code;
};

constexpr api_code kApiCodes[] = {
    {"SQLAllocEnv", SQL_API_SQLALLOCENV},
    {"SQLAllocConnect", SQL_API_SQLALLOCCONNECT},
    {"SQLConnect", SQL_API_SQLCONNECT},
    {"SQLDriverConnect", SQL_API_SQLDRIVERCONNECT},
    {"SQLBrowseConnect", SQL_API_SQLBROWSECONNECT},
    {"SQLDataSources", SQL_API_SQLDATASOURCES},
    {"SQLDrivers", SQL_API_SQLDRIVERS},
    {"SQLGetInfo", SQL_API_SQLGETINFO},
    {"SQLGetFunctions", SQL_API_SQLGETFUNCTIONS},
    {"SQLGetTypeInfo", SQL_API_SQLGETTYPEINFO},
    {"SQLSetConnectOption", SQL_API_SQLSETCONNECTOPTION},
    {"SQLGetConnectOption", SQL_API_SQLGETCONNECTOPTION},
    {"SQLSetStmtOption", SQL_API_SQLSETSTMTOPTION},
    {"SQLGetStmtOption", SQL_API_SQLGETSTMTOPTION},
    {"SQLAllocStmt", SQL_API_SQLALLOCSTMT},
    {"SQLPrepare", SQL_API_SQLPREPARE},
    {"SQLBindParameter", SQL_API_SQLBINDPARAMETER},
    {"SQLParamOptions", SQL_API_SQLPARAMOPTIONS},
    {"SQLGetCursorName", SQL_API_SQLGETCURSORNAME},
    {"SQLSetCursorName", SQL_API_SQLSETCURSORNAME},
    {"SQLSetScrollOptions", SQL_API_SQLSETSCROLLOPTIONS},
    {"SQLSetParam", SQL_API_SQLSETPARAM},
    {"SQLExecute", SQL_API_SQLEXECUTE},
    {"SQLExecDirect", SQL_API_SQLEXECDIRECT},
    {"SQLNativeSql", SQL_API_SQLNATIVESQL},
    {"SQLDescribeParam", SQL_API_SQLDESCRIBEPARAM},
    {"SQLNumParams", SQL_API_SQLNUMPARAMS},
    {"SQLParamData", SQL_API_SQLPARAMDATA},
    {"SQLPutData", SQL_API_SQLPUTDATA},
    {"SQLRowCount", SQL_API_SQLROWCOUNT},
    {"SQLNumResultCols", SQL_API_SQLNUMRESULTCOLS},
    {"SQLDescribeCol", SQL_API_SQLDESCRIBECOL},
    {"SQLColAttributes", SQL_API_SQLCOLATTRIBUTES},
    {"SQLBindCol", SQL_API_SQLBINDCOL},
    {"SQLFetch", SQL_API_SQLFETCH},
    {"SQLExtendedFetch", SQL_API_SQLEXTENDEDFETCH},
    {"SQLGetData", SQL_API_SQLGETDATA},
    {"SQLSetPos", SQL_API_SQLSETPOS},
    {"SQLMoreResults", SQL_API_SQLMORERESULTS},
    {"SQLError", SQL_API_SQLERROR},
    {"SQLColumnPrivileges", SQL_API_SQLCOLUMNPRIVILEGES},
    {"SQLColumns", SQL_API_SQLCOLUMNS},
    {"SQLForeignKeys", SQL_API_SQLFOREIGNKEYS},
    {"SQLPrimaryKeys", SQL_API_SQLPRIMARYKEYS},
    {"SQLProcedureColumns", SQL_API_SQLPROCEDURECOLUMNS},
    {"SQLProcedures", SQL_API_SQLPROCEDURES},
    {"SQLSpecialColumns", SQL_API_SQLSPECIALCOLUMNS},
    {"SQLStatistics", SQL_API_SQLSTATISTICS},
    {"SQLTablePrivileges", SQL_API_SQLTABLEPRIVILEGES},
    {"SQLTables", SQL_API_SQLTABLES},
    {"SQLFreeStmt", SQL_API_SQLFREESTMT},
    {"SQLCancel", SQL_API_SQLCANCEL},
    {"SQLTransact", SQL_API_SQLTRANSACT},
    {"SQLDisconnect", SQL_API_SQLDISCONNECT},
    {"SQLFreeConnect", SQL_API_SQLFREECONNECT},
    {"SQLFreeEnv", SQL_API_SQLFREEENV},
    {"SQLAllocHandle", SQL_API_SQLALLOCHANDLE},
    {"SQLBindParam", SQL_API_SQLBINDPARAM},
    {"SQLBulkOperations", SQL_API_SQLBULKOPERATIONS},
    {"SQLCloseCursor", SQL_API_SQLCLOSECURSOR},
    {"SQLColAttribute", SQL_API_SQLCOLATTRIBUTE},
    {"SQLCopyDesc", SQL_API_SQLCOPYDESC},
    {"SQLEndTran", SQL_API_SQLENDTRAN},
    {"SQLFetchScroll", SQL_API_SQLFETCHSCROLL},
    {"SQLFreeHandle", SQL_API_SQLFREEHANDLE},
    {"SQLGetConnectAttr", SQL_API_SQLGETCONNECTATTR},
    {"SQLGetDescField", SQL_API_SQLGETDESCFIELD},
    {"SQLGetDescRec", SQL_API_SQLGETDESCREC},
    {"SQLGetDiagField", SQL_API_SQLGETDIAGFIELD},
    {"SQLGetDiagRec", SQL_API_SQLGETDIAGREC},
    {"SQLGetEnvAttr", SQL_API_SQLGETENVATTR},
    {"SQLGetStmtAttr", SQL_API_SQLGETSTMTATTR},
    {"SQLSetConnectAttr", SQL_API_SQLSETCONNECTATTR},
    {"SQLSetDescField", SQL_API_SQLSETDESCFIELD},
    {"SQLSetDescRec", SQL_API_SQLSETDESCREC},
    {"SQLSetEnvAttr", SQL_API_SQLSETENVATTR},
    {"SQLSetStmtAttr", SQL_API_SQLSETSTMTATTR},
};

constexpr std::string_view kFnNames[DM_FN_COUNT] = {
    "UNKNOWN FUNCTION",
#define DM_FN_NAME(name) #name,
    DM_FUNCTIONS(DM_FN_NAME)
#undef DM_FN_NAME
};

/* The code of a name, -1 when the table lacks it. */
constexpr int32_t code_of(std::string_view name) {
  for (const api_code &a : kApiCodes)
    if (a.name == name) return a.code;
  return -1;
}

/* For each position: the code, and whether the name is the W or A form
 * of another function (those are found through their plain form). */
struct fn_numbers_tab {
  int32_t code[DM_FN_COUNT];
  bool suffixed[DM_FN_COUNT];
};

constexpr fn_numbers_tab make_numbers() {
  fn_numbers_tab t{};
  for (int i = 1; i < DM_FN_COUNT; i++) {
    std::string_view n = kFnNames[i];
    int32_t c = code_of(n);
    if (c < 0 && (n.back() == 'W' || n.back() == 'A')) {
      c = code_of(n.substr(0, n.size() - 1));
      t.suffixed[i] = true;
    }
    t.code[i] = c;
  }
  return t;
}

constexpr fn_numbers_tab kNumbers = make_numbers();

constexpr bool all_known() {
  for (int i = 1; i < DM_FN_COUNT; i++)
    if (kNumbers.code[i] < 0) return false;
  return true;
}
static_assert(all_known(), "every function has its SQL_API_ code");
static_assert(kNumbers.code[DM_FN_SQLTablesW] == SQL_API_SQLTABLES &&
                  kNumbers.code[DM_FN_SQLColAttributesW] == 6,
              "W forms carry the plain code");

}  // namespace

/* The table in plain form, for the C interface. */
extern "C" const int32_t FunctionNumbers[DM_FN_COUNT] = {
#define DM_FN_NUMBER(name) kNumbers.code[DM_FN_##name],
    0, DM_FUNCTIONS(DM_FN_NUMBER)
#undef DM_FN_NUMBER
};

/* ------------------------------------------------------------------------
 * SQLGetInfo.
 * --------------------------------------------------------------------- */

/* Information types whose answers are text, sorted. */
static const SQLUSMALLINT kTextTypes[] = {
    SQL_DATA_SOURCE_NAME,
    SQL_DRIVER_NAME,
    SQL_DRIVER_VER,
    SQL_ODBC_VER,
    SQL_ROW_UPDATES,
    SQL_SERVER_NAME,
    SQL_SEARCH_PATTERN_ESCAPE,
    SQL_DATABASE_NAME,
    SQL_DBMS_NAME,
    SQL_DBMS_VER,
    SQL_ACCESSIBLE_TABLES,
    SQL_ACCESSIBLE_PROCEDURES,
    SQL_PROCEDURES,
    SQL_DATA_SOURCE_READ_ONLY,
    SQL_EXPRESSIONS_IN_ORDERBY,
    SQL_IDENTIFIER_QUOTE_CHAR,
    SQL_MULT_RESULT_SETS,
    SQL_MULTIPLE_ACTIVE_TXN,
    SQL_OUTER_JOINS,
    SQL_SCHEMA_TERM,
    SQL_PROCEDURE_TERM,
    SQL_CATALOG_NAME_SEPARATOR,
    SQL_CATALOG_TERM,
    SQL_TABLE_TERM,
    SQL_USER_NAME,
    SQL_INTEGRITY,
    SQL_DRIVER_ODBC_VER,
    SQL_COLUMN_ALIAS,
    SQL_KEYWORDS,
    SQL_ORDER_BY_COLUMNS_IN_SELECT,
    SQL_SPECIAL_CHARACTERS,
    SQL_MAX_ROW_SIZE_INCLUDES_LONG,
    SQL_NEED_LONG_DATA_LEN,
    SQL_LIKE_ESCAPE_CLAUSE,
    SQL_XOPEN_CLI_YEAR,
    SQL_DESCRIBE_PARAMETER,
    SQL_CATALOG_NAME,
    SQL_COLLATION_SEQ,
};

static bool is_text_type(SQLUSMALLINT type) {
  return std::binary_search(std::begin(kTextTypes), std::end(kTextTypes),
                            type);
}

/* True when the per-driver environment says the driver is an ODBC 2 one. */
static bool driver_is_odbc2(const dm_hdbc_t *hdbc) {
  return hdbc->drvenv != nullptr && hdbc->drvenv->dodbc_ver == SQL_OV_ODBC2;
}

/* SQL_OJ_CAPABILITIES under the number ODBC 2 drivers know it by. */
static const SQLUSMALLINT kOdbc2OjCapabilities = 65003;

/* A wide length in characters as bytes, kept within SQLSMALLINT. */
static SQLSMALLINT wide_bytes(SQLSMALLINT chars) {
  return chars > 32767 / 4 ? 32764 : static_cast<SQLSMALLINT>(chars * 4);
}

/*
 * Copies a text the driver manager answers itself into the caller's
 * buffer of size bytes, in the caller's width: as much as fits with its
 * terminator.  The length output receives the bytes copied (characters
 * times 4 for a wide caller), 0 when there is no room at all.  01004 and
 * SQL_SUCCESS_WITH_INFO when the text was cut.
 */
static SQLRETURN put_own_text(dm_hdbc_t *hdbc, const char *text,
                              SQLPOINTER value, SQLSMALLINT size,
                              SQLSMALLINT *plen, char mode) {
  size_t copied = 0;
  bool cut = false;
  if (mode == 'W') {
    SQLWCHAR *w = dm_SQL_U8toW(text, SQL_NTS);
    static const SQLWCHAR kEmpty[1] = {0};
    const SQLWCHAR *src = w != nullptr ? w : kEmpty;
    size_t room = static_cast<size_t>(size) / sizeof(SQLWCHAR);
    if (value != nullptr && room > 0) {
      size_t n = 0;
      while (src[n] != 0) n++;
      copied = std::min(n, room - 1);
      cut = n > room - 1;
      SQLWCHAR *out = static_cast<SQLWCHAR *>(value);
      memcpy(out, src, copied * sizeof(SQLWCHAR));
      out[copied] = 0;
    }
    free(w);
    if (plen != nullptr)
      *plen = static_cast<SQLSMALLINT>(copied * sizeof(SQLWCHAR));
  } else {
    if (value != nullptr && size > 0) {
      size_t n = strlen(text);
      copied = std::min(n, static_cast<size_t>(size) - 1);
      cut = n > copied;
      memcpy(value, text, copied);
      static_cast<char *>(value)[copied] = '\0';
    }
    if (plen != nullptr) *plen = static_cast<SQLSMALLINT>(copied);
  }
  if (cut) {
    PUSHSQLERR(hdbc, en_01004);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

/* SQL_ODBC_VER and SQL_DM_VER. */
static SQLRETURN answer_version(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                                SQLPOINTER value, SQLSMALLINT size,
                                SQLSMALLINT *plen, char mode) {
  char text[80];
  if (type == SQL_ODBC_VER) {
    snprintf(text, sizeof text, "%02d.%02d.0000", 3, 52);
  } else {
    long build = strtol(VURI_BUILD_NUMBER, nullptr, 10);
    snprintf(text, sizeof text, "%02d.%02d.%04ld.%04ld", 3, 52,
             build / 10000, build % 10000);
  }
  return put_own_text(hdbc, text, value, size, plen, mode);
}

/* The driver statement or descriptor handle behind an application handle
 * of this connection, looked up under the connection's list_lock
 * (statements and descriptors come and go while the connection's call
 * runs); false when the handle is not one of the connection's. */
static bool find_driver_handle(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                               SQLHANDLE app, SQLHANDLE *out) {
  bool found = false;
  std::lock_guard<std::mutex> g(hdbc->list_lock);
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr && !found; s = s->next) {
    if (type == SQL_DRIVER_HSTMT) {
      if (s == app) {
        *out = s->dhstmt;
        found = true;
      }
      continue;
    }
    for (dm_hdesc_t *d : s->imp_desc) {
      if (d != nullptr && d == app) {
        *out = d->dhdesc;
        found = true;
      }
    }
  }
  if (type == SQL_DRIVER_HDESC) {
    for (dm_hdesc_t *d = hdbc->hdesc; d != nullptr && !found; d = d->next) {
      if (d == app) {
        *out = d->dhdesc;
        found = true;
      }
    }
  }
  return found;
}

/* The driver's handles, answered without calling the driver.  Returns
 * false when the type is not one of them. */
static bool answer_handle(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                          SQLPOINTER value, SQLSMALLINT *plen,
                          SQLRETURN *rc) {
  dm_drvenv_t *de = hdbc->drvenv;
  SQLHANDLE h = nullptr;
  switch (type) {
    case SQL_DRIVER_HDBC:
      h = hdbc->dhdbc;
      break;
    case SQL_DRIVER_HENV:
      h = de != nullptr ? de->dhenv : nullptr;
      break;
    case SQL_DRIVER_HLIB:
      h = de != nullptr ? de->hdll : nullptr;
      break;
    case SQL_DRIVER_HSTMT:
    case SQL_DRIVER_HDESC: {
      SQLHANDLE app = nullptr;
      if (value != nullptr) memcpy(&app, value, sizeof app);
      if (value == nullptr || !find_driver_handle(hdbc, type, app, &h)) {
        PUSHSQLERR(hdbc, en_S1009);
        *rc = SQL_ERROR;
        return true;
      }
      break;
    }
    default:
      return false;
  }
  if (value != nullptr) memcpy(value, &h, sizeof h);
  if (plen != nullptr) *plen = static_cast<SQLSMALLINT>(sizeof h);
  *rc = SQL_SUCCESS;
  return true;
}

/* The driver's answer to SQL_DRIVER_ODBC_VER when it has none: "01.00",
 * measured against the caller's own buffer. */
static SQLRETURN answer_odbc_ver_fallback(dm_hdbc_t *hdbc, SQLPOINTER value,
                                          SQLSMALLINT size,
                                          SQLSMALLINT *plen, char mode) {
  static const char kText[] = "01.00";
  if (mode != 'W') return put_own_text(hdbc, kText, value, size, plen, mode);
  int cut = dm_StrCopyOut2_A2W(kText, static_cast<SQLWCHAR *>(value),
                               static_cast<SQLSMALLINT>(size / 4), plen);
  if (plen != nullptr) *plen = wide_bytes(*plen);
  if (cut != 0) {
    PUSHSQLERR(hdbc, en_01004);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQLGetInfo_Internal(dm_hdbc_t *hdbc, SQLUSMALLINT type,
                              SQLPOINTER value, SQLSMALLINT size,
                              SQLSMALLINT *plen, char mode) {
  if (size < 0) {
    PUSHSQLERR(hdbc, en_S1090);
    return SQL_ERROR;
  }
  if (type == SQL_ODBC_VER || type == SQL_DM_VER)
    return answer_version(hdbc, type, value, size, plen, mode);
  if (hdbc->state == DBC_ALLOCATED || hdbc->state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }
  SQLRETURN rc;
  if (answer_handle(hdbc, type, value, plen, &rc)) return rc;

  dm_drvenv_t *de = hdbc->drvenv;
  SQLUSMALLINT dtype = type;
  if (type == SQL_OJ_CAPABILITIES && driver_is_odbc2(hdbc))
    dtype = kOdbc2OjCapabilities;

  /* A text answer in the other width comes into a buffer of our own,
   * zero-filled and one character longer than the driver is told, so
   * that it is terminated whatever the driver writes. */
  bool convert = dm_widths_differ(de, mode) && is_text_type(type);
  void *tmp = nullptr;
  SQLPOINTER dbuf = value;
  SQLSMALLINT dsize = size;
  if (convert) {
    if (mode == 'W') {
      /* Room for the narrow form of the characters the caller's buffer
       * holds, so that the driver never cuts what would fit (and for
       * the whole of a short answer, whose length is then exact). */
      dsize = dm_text_room((long)(size / 4) * (long)MB_CUR_MAX);
      tmp = calloc(static_cast<size_t>(dsize) + 1, 1);
    } else {
      /* A narrow size above 8191 bytes has no four-fold 16-bit size: the
       * driver is given the largest one there is. */
      int chars = std::min(static_cast<int>(dm_text_room(size)), 32767 / 4);
      dsize = static_cast<SQLSMALLINT>(chars * 4);
      tmp = calloc(static_cast<size_t>(chars) + 1, sizeof(SQLWCHAR));
    }
    if (tmp == nullptr) {
      PUSHSQLERR(hdbc, en_HY001);
      return SQL_ERROR;
    }
    dbuf = tmp;
  }

  void *proc = dm_drv_proc_text(hdbc, DM_FN_SQLGetInfo);
  if (proc == nullptr) {
    free(tmp);
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  rc = dm_drv_invoke<get_info_fn>(hdbc, hdbc, proc, hdbc->dhdbc, dtype, dbuf,
                                  dsize, plen);

  if (rc == SQL_ERROR && type == SQL_DRIVER_ODBC_VER) {
    rc = answer_odbc_ver_fallback(hdbc, value, size, plen, mode);
  } else if (convert && SQL_SUCCEEDED(rc)) {
    int cut;
    if (mode == 'W') {
      cut = dm_StrCopyOut2_A2W(static_cast<const char *>(tmp),
                               static_cast<SQLWCHAR *>(value),
                               static_cast<SQLSMALLINT>(size / 4), plen);
      if (plen != nullptr) *plen = wide_bytes(*plen);
    } else {
      cut = dm_StrCopyOut2_W2A(static_cast<const SQLWCHAR *>(tmp),
                               static_cast<char *>(value), size, plen);
    }
    if (cut != 0) {
      PUSHSQLERR(hdbc, en_01004);
      rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  free(tmp);
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLGetFunctions.
 * --------------------------------------------------------------------- */

/* The ODBC 3 functions the driver manager emulates on ODBC 2 drivers. */
static const SQLUSMALLINT kEmulatedOnOdbc2[] = {
    SQL_API_SQLCOLATTRIBUTE,   SQL_API_SQLBULKOPERATIONS,
    SQL_API_SQLALLOCHANDLE,    SQL_API_SQLENDTRAN,
    SQL_API_SQLFREEHANDLE,     SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLGETDIAGFIELD,   SQL_API_SQLGETDIAGREC,
    SQL_API_SQLGETSTMTATTR,    SQL_API_SQLSETCONNECTATTR,
    SQL_API_SQLSETSTMTATTR,    SQL_API_SQLFETCHSCROLL,
};

static bool is_emulated_on_odbc2(SQLUSMALLINT id) {
  return std::find(std::begin(kEmulatedOnOdbc2), std::end(kEmulatedOnOdbc2),
                   id) != std::end(kEmulatedOnOdbc2);
}

static void set_bit(SQLUSMALLINT *bitmap, int n) {
  bitmap[n >> 4] = static_cast<SQLUSMALLINT>(bitmap[n >> 4] | (1u << (n & 15)));
}

/*
 * Whether the driver exports the function at plain position fn in the
 * width the calls use: a Unicode driver is called through the W entry of
 * a function that has one, any driver else through the plain entry or
 * the A entry.  A function counted here is one whose call can reach the
 * driver.
 */
static bool driver_has(dm_hdbc_t *hdbc, int fn) {
  int w = _duzavo_fn_wide(fn);
  if (hdbc->drvenv->unicode_driver && w != 0)
    return _duzavo_getproc(hdbc, w) != nullptr;
  if (_duzavo_getproc(hdbc, fn) != nullptr) return true;
  int a = _duzavo_fn_ansi(fn);
  return a != 0 && _duzavo_getproc(hdbc, a) != nullptr;
}

/* The answer worked out from the driver's exports. */
static SQLRETURN computed_functions(dm_hdbc_t *hdbc, SQLUSMALLINT id,
                                    SQLUSMALLINT *supported) {
  if (id == SQL_API_SQLSETPARAM) id = SQL_API_SQLBINDPARAMETER;
  SQLUSMALLINT flags[100] = {0};
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  for (int fn = 1; fn < DM_FN_COUNT; fn++) {
    if (kNumbers.suffixed[fn] || !driver_has(hdbc, fn)) continue;
    int n = FunctionNumbers[fn];
    if (n < 100) flags[n] = SQL_TRUE;
    set_bit(bitmap, n);
  }
  if (id == SQL_API_ALL_FUNCTIONS) {
    memcpy(supported, flags, sizeof flags);
  } else if (id == SQL_API_ODBC3_ALL_FUNCTIONS) {
    memcpy(supported, bitmap, sizeof bitmap);
  } else {
    *supported = id < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16 &&
                         (bitmap[id >> 4] & (1u << (id & 15))) != 0
                     ? SQL_TRUE
                     : SQL_FALSE;
  }
  return SQL_SUCCESS;
}

/*
 * SQL_API_ODBC3_ALL_FUNCTIONS for an ODBC 2 driver, which knows only
 * SQL_API_ALL_FUNCTIONS: its answer to that, as a bitmap, with the
 * functions the driver manager emulates on it.
 */
static SQLRETURN odbc2_all_functions(dm_hdbc_t *hdbc, void *proc,
                                     SQLUSMALLINT *supported) {
  SQLUSMALLINT flags[100] = {0};
  SQLRETURN rc = dm_drv_invoke<get_functions_fn>(
      hdbc, hdbc, proc, hdbc->dhdbc, (SQLUSMALLINT)SQL_API_ALL_FUNCTIONS,
      flags);
  if (!SQL_SUCCEEDED(rc)) return rc;
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  for (int n = 1; n < 100; n++)
    if (flags[n]) set_bit(bitmap, n);
  if (flags[SQL_API_SQLBINDPARAMETER]) set_bit(bitmap, SQL_API_SQLBINDPARAM);
  for (SQLUSMALLINT n : kEmulatedOnOdbc2) set_bit(bitmap, n);
  memcpy(supported, bitmap, sizeof bitmap);
  return rc;
}

SQLRETURN SQLGetFunctions_Internal(dm_hdbc_t *hdbc, SQLUSMALLINT id,
                                   SQLUSMALLINT *supported) {
  if (hdbc->state == DBC_ALLOCATED || hdbc->state == DBC_NEED_DATA) {
    PUSHSQLERR(hdbc, en_S1010);
    return SQL_ERROR;
  }
  if (supported == nullptr) return SQL_SUCCESS;
  switch (id) {
    case SQL_API_SQLDATASOURCES:
    case SQL_API_SQLDRIVERS:
    case SQL_API_SQLGETENVATTR:
    case SQL_API_SQLSETENVATTR:
      *supported = SQL_TRUE;
      return SQL_SUCCESS;
    default:
      break;
  }
  bool odbc2 = driver_is_odbc2(hdbc);
  if (odbc2 && id != SQL_API_ALL_FUNCTIONS &&
      id != SQL_API_ODBC3_ALL_FUNCTIONS) {
    if (is_emulated_on_odbc2(id)) {
      *supported = SQL_TRUE;
      return SQL_SUCCESS;
    }
    if (id == SQL_API_SQLBINDPARAM) {
      id = SQL_API_SQLBINDPARAMETER;
    } else if (id > SQL_API_SQLBINDPARAMETER) {
      *supported = SQL_FALSE;
      return SQL_SUCCESS;
    }
  }
  void *proc = _duzavo_getproc(hdbc, DM_FN_SQLGetFunctions);
  if (proc == nullptr) return computed_functions(hdbc, id, supported);
  if (odbc2 && id == SQL_API_ODBC3_ALL_FUNCTIONS)
    return odbc2_all_functions(hdbc, proc, supported);
  return dm_drv_invoke<get_functions_fn>(hdbc, hdbc, proc, hdbc->dhdbc, id,
                                         supported);
}

/* ------------------------------------------------------------------------
 * Entries.
 * --------------------------------------------------------------------- */

DM_ENTRIES_AW(SQLGetInfo, dm_hdbc_t, DM_RELEASED, SQLGetInfo_Internal,
              (SQLHDBC hdbc, SQLUSMALLINT type, SQLPOINTER value,
               SQLSMALLINT size, SQLSMALLINT *plen),
              (SQLHDBC hdbc, SQLUSMALLINT type, SQLPOINTER value,
               SQLSMALLINT size, SQLSMALLINT *plen),
              (hdbc, type, value, size, plen))

DM_ENTRY(SQLGetFunctions, dm_hdbc_t, DM_RELEASED, SQLGetFunctions_Internal,
         (SQLHDBC hdbc, SQLUSMALLINT id, SQLUSMALLINT *supported),
         (hdbc, id, supported))
