/*
 * Diagnostics.cpp - the tracers of SQLError, SQLGetDiagRec and
 * SQLGetDiagField.  A few of their outputs are read at every exit, and
 * the narrow and wide forms differ in which (see each tracer).
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

/* SQLErrorW reads the native error at every exit. */
TRACER_TWINS(SQLError,
  _trace_handle(SQL_HANDLE_ENV, henv);
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  trace_text(sqlstate, SQL_NTS, NULL, t.S());
  _trace_integer_p(native, W ? t.X() : t.S());
  trace_text(msg, size, plen, t.S());
  _trace_stringlen(kTrSmallint, size);
  _trace_smallint_p(plen, t.S());
)

/* SQLGetDiagRec reads the message length at every exit, SQLGetDiagRecW
** only after success. */
TRACER_TWINS(SQLGetDiagRec,
  _trace_handletype(type);
  _trace_handle(type, handle);
  _trace_smallint(recnum);
  trace_text(sqlstate, SQL_NTS, NULL, t.S());
  _trace_integer_p(native, t.S());
  trace_text(msg, size, plen, t.S());
  _trace_stringlen(kTrSmallint, size);
  _trace_smallint_p(plen, W ? t.S() : t.X());
)

/* SQLGetDiagFieldW reads the returned length at every exit. */
TRACER_TWINS(SQLGetDiagField,
  _trace_handletype(type);
  _trace_handle(type, handle);
  _trace_smallint(recnum);
  _trace_diag_type(field);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
  _trace_smallint_p(plen, W ? t.X() : t.S());
)
