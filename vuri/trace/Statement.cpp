/*
 * Statement.cpp - the tracers of preparing and executing, of parameters
 * and data at execution, of cursor names, scroll options and SQLCancel.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

TRACER_TWINS(SQLPrepare,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  trace_text(text, len, NULL, t.E());
  _trace_stringlen(kTrInteger, len);
)

TRACER_TWINS(SQLExecDirect,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  trace_text(text, len, NULL, t.E());
  _trace_stringlen(kTrInteger, len);
)

TRACER(SQLExecute, _trace_handle(SQL_HANDLE_STMT, hstmt);)

TRACER(SQLBindParameter,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_smallint((SQLSMALLINT)pnum);
  _trace_inouttype(io_type);
  _trace_c_type(c_type);
  _trace_sql_type(sql_type);
  _trace_uinteger(column_size);
  _trace_smallint(digits);
  _trace_pointer(value);
  _trace_len(buflen);
  _trace_len_p(ind, t.S());
)

TRACER(SQLParamOptions,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_ulen(rows);
  _trace_ulen_p(processed, t.S());
)

TRACER(SQLDescribeParam,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(pnum);
  _trace_sql_type_p(type, t.S());
  _trace_ulen_p(size, t.S());
  _trace_smallint_p(digits, t.S());
  _trace_smallint_p(nullable, t.S());
)

TRACER(SQLNumParams,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_smallint_p(count, t.S());
)

/* The token pointer is shown, never what it points to. */
TRACER(SQLParamData,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_pointer(value);
)

TRACER(SQLPutData,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_pointer(data);
  _trace_len(len);
)

/* The name's length is read at every exit, also after a failure. */
TRACER_TWINS(SQLGetCursorName,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  trace_text(name, buflen, namelen, t.S());
  _trace_stringlen(kTrSmallint, buflen);
  _trace_smallint_p(namelen, t.X());
)

TRACER_TWINS(SQLSetCursorName,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  trace_text(name, len, NULL, t.E());
  _trace_stringlen(kTrSmallint, len);
)

TRACER(SQLSetScrollOptions,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_scrollopt_type(concurrency);
  _trace_integer(keyset);
  _trace_usmallint(rowset);
)

TRACER(SQLCancel, _trace_handle(SQL_HANDLE_STMT, hstmt);)
