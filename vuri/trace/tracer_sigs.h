/*
 * tracer_sigs.h - the function tracers, one for every traced ODBC function.
 *
 * trace_SQLExecute, trace_SQLConnect, trace_SQLConnectW, ... take the same
 * two leading arguments, leave (0 at entry, 1 at exit) and the return code
 * (SQL_SUCCESS at entry), followed by the traced function's own arguments
 * in the standard's order and types.  The plain and A entries of a
 * function share the plain tracer; the W entry has its own.
 *
 * This header is the table of their parameter lists: TRP_<function>(CH)
 * gives the arguments after leave and rc, with CH standing for the text
 * type (SQLCHAR for the plain tracer, SQLWCHAR for its W twin).  The two
 * lists below name the functions traced without and with a W twin; the
 * tracers are declared from them here, defined by the modules of this
 * folder with TRACER and TRACER_TWINS, and plugged into the entries by
 * tracers.h.  A new tracer is one TRP_ line, one name in a list and its
 * body.
 *
 * SQLBindParam and SQLSetParam have no tracer: they only forward to
 * SQLBindParameter.
 */
#ifndef VURI_TRACER_SIGS_H
#define VURI_TRACER_SIGS_H

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

/* ---- Environments, connections, handles ---- */
#define TRP_SQLAllocEnv(CH) SQLHENV *phenv
#define TRP_SQLAllocConnect(CH) SQLHENV henv, SQLHDBC *phdbc
#define TRP_SQLAllocStmt(CH) SQLHDBC hdbc, SQLHSTMT *phstmt
#define TRP_SQLAllocHandle(CH) \
  SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output
#define TRP_SQLFreeEnv(CH) SQLHENV henv
#define TRP_SQLFreeConnect(CH) SQLHDBC hdbc
#define TRP_SQLFreeStmt(CH) SQLHSTMT hstmt, SQLUSMALLINT option
#define TRP_SQLFreeHandle(CH) SQLSMALLINT type, SQLHANDLE handle
#define TRP_SQLConnect(CH)                                                \
  SQLHDBC hdbc, CH *dsn, SQLSMALLINT dsn_len, CH *uid, SQLSMALLINT uid_len, \
      CH *pwd, SQLSMALLINT pwd_len
#define TRP_SQLDriverConnect(CH)                                       \
  SQLHDBC hdbc, SQLHWND hwnd, CH *in, SQLSMALLINT in_len, CH *out,     \
      SQLSMALLINT out_size, SQLSMALLINT *out_len, SQLUSMALLINT completion
#define TRP_SQLBrowseConnect(CH)                                      \
  SQLHDBC hdbc, CH *in, SQLSMALLINT in_len, CH *out, SQLSMALLINT out_size, \
      SQLSMALLINT *out_len
#define TRP_SQLDisconnect(CH) SQLHDBC hdbc
#define TRP_SQLDataSources(CH)                                            \
  SQLHENV henv, SQLUSMALLINT direction, CH *name, SQLSMALLINT name_size,  \
      SQLSMALLINT *name_len, CH *desc, SQLSMALLINT desc_size,             \
      SQLSMALLINT *desc_len
#define TRP_SQLDrivers(CH) TRP_SQLDataSources(CH)
#define TRP_SQLGetInfo(CH)                                           \
  SQLHDBC hdbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size, \
      SQLSMALLINT *plen
#define TRP_SQLGetFunctions(CH) \
  SQLHDBC hdbc, SQLUSMALLINT id, SQLUSMALLINT *supported
#define TRP_SQLNativeSql(CH)                                              \
  SQLHDBC hdbc, CH *in, SQLINTEGER in_len, CH *out, SQLINTEGER out_size, \
      SQLINTEGER *out_len
#define TRP_SQLTransact(CH) \
  SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT completion
#define TRP_SQLEndTran(CH) \
  SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion

/* ---- Options and attributes ---- */
#define TRP_SQLSetConnectOption(CH) \
  SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value
#define TRP_SQLGetConnectOption(CH) \
  SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value
#define TRP_SQLSetStmtOption(CH) \
  SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value
#define TRP_SQLGetStmtOption(CH) \
  SQLHSTMT hstmt, SQLUSMALLINT option, SQLPOINTER value
#define TRP_SQLSetConnectAttr(CH) \
  SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len
#define TRP_SQLGetConnectAttr(CH)                                        \
  SQLHDBC hdbc, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen, \
      SQLINTEGER *plen
#define TRP_SQLSetEnvAttr(CH) \
  SQLHENV henv, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len
#define TRP_SQLGetEnvAttr(CH)                                            \
  SQLHENV henv, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen, \
      SQLINTEGER *plen
#define TRP_SQLSetStmtAttr(CH) \
  SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len
#define TRP_SQLGetStmtAttr(CH)                                            \
  SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen, \
      SQLINTEGER *plen

/* ---- Preparing, executing, parameters ---- */
#define TRP_SQLPrepare(CH) SQLHSTMT hstmt, CH *text, SQLINTEGER len
#define TRP_SQLExecDirect(CH) SQLHSTMT hstmt, CH *text, SQLINTEGER len
#define TRP_SQLExecute(CH) SQLHSTMT hstmt
#define TRP_SQLBindParameter(CH)                                        \
  SQLHSTMT hstmt, SQLUSMALLINT pnum, SQLSMALLINT io_type,              \
      SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN column_size,  \
      SQLSMALLINT digits, SQLPOINTER value, SQLLEN buflen, SQLLEN *ind
#define TRP_SQLParamOptions(CH) \
  SQLHSTMT hstmt, SQLULEN rows, SQLULEN *processed
#define TRP_SQLDescribeParam(CH)                                         \
  SQLHSTMT hstmt, SQLUSMALLINT pnum, SQLSMALLINT *type, SQLULEN *size, \
      SQLSMALLINT *digits, SQLSMALLINT *nullable
#define TRP_SQLNumParams(CH) SQLHSTMT hstmt, SQLSMALLINT *count
#define TRP_SQLParamData(CH) SQLHSTMT hstmt, SQLPOINTER *value
#define TRP_SQLPutData(CH) SQLHSTMT hstmt, SQLPOINTER data, SQLLEN len
#define TRP_SQLGetCursorName(CH) \
  SQLHSTMT hstmt, CH *name, SQLSMALLINT buflen, SQLSMALLINT *namelen
#define TRP_SQLSetCursorName(CH) SQLHSTMT hstmt, CH *name, SQLSMALLINT len
#define TRP_SQLSetScrollOptions(CH)                                     \
  SQLHSTMT hstmt, SQLUSMALLINT concurrency, SQLLEN keyset, \
      SQLUSMALLINT rowset
#define TRP_SQLCancel(CH) SQLHSTMT hstmt

/* ---- Results and fetching ---- */
#define TRP_SQLRowCount(CH) SQLHSTMT hstmt, SQLLEN *count
#define TRP_SQLNumResultCols(CH) SQLHSTMT hstmt, SQLSMALLINT *count
#define TRP_SQLDescribeCol(CH)                                            \
  SQLHSTMT hstmt, SQLUSMALLINT column, CH *name, SQLSMALLINT buflen,     \
      SQLSMALLINT *namelen, SQLSMALLINT *type, SQLULEN *size,            \
      SQLSMALLINT *digits, SQLSMALLINT *nullable
#define TRP_SQLColAttributes(CH)                                          \
  SQLHSTMT hstmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER buf, \
      SQLSMALLINT buflen, SQLSMALLINT *textlen, SQLLEN *num
#define TRP_SQLColAttribute(CH) TRP_SQLColAttributes(CH)
#define TRP_SQLBindCol(CH)                                                \
  SQLHSTMT hstmt, SQLUSMALLINT column, SQLSMALLINT ctype, SQLPOINTER buf, \
      SQLLEN buflen, SQLLEN *ind
#define TRP_SQLGetData(CH) TRP_SQLBindCol(CH)
#define TRP_SQLFetch(CH) SQLHSTMT hstmt
#define TRP_SQLExtendedFetch(CH)                                   \
  SQLHSTMT hstmt, SQLUSMALLINT orientation, SQLLEN offset,        \
      SQLULEN *rows, SQLUSMALLINT *status
#define TRP_SQLFetchScroll(CH) \
  SQLHSTMT hstmt, SQLSMALLINT orientation, SQLLEN offset
#define TRP_SQLSetPos(CH) \
  SQLHSTMT hstmt, SQLSETPOSIROW row, SQLUSMALLINT op, SQLUSMALLINT lock
#define TRP_SQLBulkOperations(CH) SQLHSTMT hstmt, SQLSMALLINT op
#define TRP_SQLMoreResults(CH) SQLHSTMT hstmt
#define TRP_SQLCloseCursor(CH) SQLHSTMT hstmt

/* ---- Catalog functions: every name with its length ---- */
#define TRP_NAME(CH, n) CH *n, SQLSMALLINT n##_len
#define TRP_SQLTables(CH)                                             \
  SQLHSTMT hstmt, TRP_NAME(CH, catalog), TRP_NAME(CH, schema),       \
      TRP_NAME(CH, table), TRP_NAME(CH, type)
#define TRP_SQLColumns(CH)                                            \
  SQLHSTMT hstmt, TRP_NAME(CH, catalog), TRP_NAME(CH, schema),       \
      TRP_NAME(CH, table), TRP_NAME(CH, column)
#define TRP_SQLColumnPrivileges(CH) TRP_SQLColumns(CH)
#define TRP_SQLProcedureColumns(CH) TRP_SQLColumns(CH)
#define TRP_SQLPrimaryKeys(CH)                                        \
  SQLHSTMT hstmt, TRP_NAME(CH, catalog), TRP_NAME(CH, schema),       \
      TRP_NAME(CH, table)
#define TRP_SQLProcedures(CH) TRP_SQLPrimaryKeys(CH)
#define TRP_SQLTablePrivileges(CH) TRP_SQLPrimaryKeys(CH)
#define TRP_SQLForeignKeys(CH)                                         \
  SQLHSTMT hstmt, TRP_NAME(CH, pk_catalog), TRP_NAME(CH, pk_schema),  \
      TRP_NAME(CH, pk_table), TRP_NAME(CH, fk_catalog),               \
      TRP_NAME(CH, fk_schema), TRP_NAME(CH, fk_table)
#define TRP_SQLSpecialColumns(CH)                                      \
  SQLHSTMT hstmt, SQLUSMALLINT id_type, TRP_NAME(CH, catalog),        \
      TRP_NAME(CH, schema), TRP_NAME(CH, table), SQLUSMALLINT scope,  \
      SQLUSMALLINT nullable
#define TRP_SQLStatistics(CH)                                          \
  SQLHSTMT hstmt, TRP_NAME(CH, catalog), TRP_NAME(CH, schema),        \
      TRP_NAME(CH, table), SQLUSMALLINT unique, SQLUSMALLINT reserved
#define TRP_SQLGetTypeInfo(CH) SQLHSTMT hstmt, SQLSMALLINT type

/* ---- Diagnostics ---- */
#define TRP_SQLError(CH)                                                  \
  SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, CH *sqlstate,              \
      SQLINTEGER *native, CH *msg, SQLSMALLINT size, SQLSMALLINT *plen
#define TRP_SQLGetDiagRec(CH)                                            \
  SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum, CH *sqlstate, \
      SQLINTEGER *native, CH *msg, SQLSMALLINT size, SQLSMALLINT *plen
#define TRP_SQLGetDiagField(CH)                                          \
  SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum,               \
      SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buflen,          \
      SQLSMALLINT *plen

/* ---- Descriptors ---- */
#define TRP_SQLCopyDesc(CH) SQLHDESC src, SQLHDESC dst
#define TRP_SQLGetDescField(CH)                                          \
  SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field, SQLPOINTER value, \
      SQLINTEGER buflen, SQLINTEGER *plen
#define TRP_SQLSetDescField(CH)                                          \
  SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field, SQLPOINTER value, \
      SQLINTEGER buflen
#define TRP_SQLGetDescRec(CH)                                            \
  SQLHDESC hdesc, SQLSMALLINT recnum, CH *name, SQLSMALLINT buflen,     \
      SQLSMALLINT *namelen, SQLSMALLINT *type, SQLSMALLINT *subtype,    \
      SQLLEN *length, SQLSMALLINT *precision, SQLSMALLINT *scale,       \
      SQLSMALLINT *nullable
#define TRP_SQLSetDescRec(CH)                                             \
  SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT type, SQLSMALLINT subtype, \
      SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale,            \
      SQLPOINTER data, SQLLEN *strlen_ptr, SQLLEN *ind

/* Functions traced without a W twin. */
#define TRACED_PLAIN(X)                                                      \
  X(SQLAllocEnv) X(SQLAllocConnect) X(SQLAllocStmt) X(SQLAllocHandle)        \
  X(SQLFreeEnv) X(SQLFreeConnect) X(SQLFreeStmt) X(SQLFreeHandle)            \
  X(SQLDisconnect) X(SQLGetFunctions) X(SQLTransact) X(SQLEndTran)           \
  X(SQLSetStmtOption) X(SQLGetStmtOption) X(SQLSetEnvAttr) X(SQLGetEnvAttr)  \
  X(SQLExecute) X(SQLBindParameter) X(SQLParamOptions) X(SQLDescribeParam)   \
  X(SQLNumParams) X(SQLParamData) X(SQLPutData) X(SQLSetScrollOptions)       \
  X(SQLCancel) X(SQLRowCount) X(SQLNumResultCols) X(SQLBindCol)              \
  X(SQLGetData) X(SQLFetch) X(SQLExtendedFetch) X(SQLFetchScroll)            \
  X(SQLSetPos) X(SQLBulkOperations) X(SQLMoreResults) X(SQLCloseCursor)      \
  X(SQLCopyDesc) X(SQLSetDescRec)

/* Functions traced with a W twin. */
#define TRACED_TWINS(X)                                                      \
  X(SQLConnect) X(SQLDriverConnect) X(SQLBrowseConnect) X(SQLDataSources)    \
  X(SQLDrivers) X(SQLGetInfo) X(SQLNativeSql) X(SQLSetConnectOption)         \
  X(SQLGetConnectOption) X(SQLSetConnectAttr) X(SQLGetConnectAttr)           \
  X(SQLSetStmtAttr) X(SQLGetStmtAttr) X(SQLPrepare) X(SQLExecDirect)         \
  X(SQLGetCursorName) X(SQLSetCursorName) X(SQLDescribeCol)                  \
  X(SQLColAttributes) X(SQLColAttribute) X(SQLTables) X(SQLColumns)          \
  X(SQLColumnPrivileges) X(SQLForeignKeys) X(SQLPrimaryKeys)                 \
  X(SQLProcedureColumns) X(SQLProcedures) X(SQLSpecialColumns)               \
  X(SQLStatistics) X(SQLTablePrivileges) X(SQLGetTypeInfo) X(SQLError)       \
  X(SQLGetDiagRec) X(SQLGetDiagField) X(SQLGetDescField) X(SQLSetDescField)  \
  X(SQLGetDescRec)

#define TRACER_DECLARE(N) void trace_##N(int leave, int rc, TRP_##N(SQLCHAR));
#define TRACER_DECLARE_TWIN(N) \
  TRACER_DECLARE(N)            \
  void trace_##N##W(int leave, int rc, TRP_##N(SQLWCHAR));
TRACED_PLAIN(TRACER_DECLARE)
TRACED_TWINS(TRACER_DECLARE_TWIN)
#undef TRACER_DECLARE
#undef TRACER_DECLARE_TWIN

/*
 * Defining a tracer: TRACER(SQLExecute, body) defines trace_SQLExecute
 * with its parameters from the table above and runs body after the record
 * header; the body sees the record as t (t.E(), t.S(), t.X() give the show
 * switch of each class).  TRACER_TWINS(SQLPrepare, body) defines the plain
 * tracer and its W twin from one body, in which W is 0 or 1; the text
 * writers trace_text and trace_connstr pick the width by the text's type.
 */
#define TRACER(N, ...)                                          \
  void trace_##N(int leave, int rc, TRP_##N(SQLCHAR)) {         \
    trace_call t(DM_FN_##N, leave, rc);                         \
    __VA_ARGS__                                                 \
  }
#define TRACER_TWINS(N, ...)                                    \
  void trace_##N(int leave, int rc, TRP_##N(SQLCHAR)) {         \
    trace_call t(DM_FN_##N, leave, rc);                         \
    const int W = 0;                                            \
    (void)W;                                                    \
    __VA_ARGS__                                                 \
  }                                                             \
  void trace_##N##W(int leave, int rc, TRP_##N(SQLWCHAR)) {     \
    trace_call t(DM_FN_##N##W, leave, rc);                      \
    const int W = 1;                                            \
    (void)W;                                                    \
    __VA_ARGS__                                                 \
  }

#endif /* VURI_TRACER_SIGS_H */
