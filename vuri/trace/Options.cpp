/*
 * Options.cpp - the tracers of the connection, statement and environment
 * options and attributes.  Option values are shown as numbers or
 * pointers; nothing is read through a value pointer.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

TRACER_TWINS(SQLSetConnectOption,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_connopt_type(option);
  _trace_ulen(value);
)

TRACER_TWINS(SQLGetConnectOption,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_connopt_type(option);
  _trace_pointer(value);
)

TRACER(SQLSetStmtOption,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_stmtopt_type(option);
  _trace_uinteger(value);
)

TRACER(SQLGetStmtOption,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_stmtopt_type(option);
  _trace_pointer(value);
)

TRACER_TWINS(SQLSetConnectAttr,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_connattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(len);
)

TRACER_TWINS(SQLGetConnectAttr,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_connattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
  _trace_integer_p(plen, t.S());
)

TRACER(SQLSetEnvAttr,
  _trace_handle(SQL_HANDLE_ENV, henv);
  _trace_envattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(len);
)

TRACER(SQLGetEnvAttr,
  _trace_handle(SQL_HANDLE_ENV, henv);
  _trace_envattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
  _trace_integer_p(plen, t.S());
)

TRACER_TWINS(SQLSetStmtAttr,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_stmtattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(len);
)

/* The W twin reads the returned length at every exit. */
TRACER_TWINS(SQLGetStmtAttr,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_stmtattr_type(attr);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
  _trace_integer_p(plen, W ? t.X() : t.S());
)
