/*
 * Handles.cpp - the tracers of the allocation and free calls.
 *
 * The output handle of an allocation is read only after success.  The
 * handle of SQLFreeHandle, SQLEndTran and the diagnostic calls is labelled
 * by the handle type the application passed (tracefmt.h).
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

TRACER(SQLAllocEnv, _trace_handle_p(SQL_HANDLE_ENV, phenv, t.S());)

TRACER(SQLAllocConnect,
  _trace_handle(SQL_HANDLE_ENV, henv);
  _trace_handle_p(SQL_HANDLE_DBC, phdbc, t.S());
)

TRACER(SQLAllocStmt,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_handle_p(SQL_HANDLE_STMT, phstmt, t.S());
)

TRACER(SQLAllocHandle,
  _trace_handletype(type);
  _trace_handle(0, input);
  _trace_handle_p(0, output, t.S());
)

TRACER(SQLFreeEnv, _trace_handle(SQL_HANDLE_ENV, henv);)

TRACER(SQLFreeConnect, _trace_handle(SQL_HANDLE_DBC, hdbc);)

TRACER(SQLFreeStmt,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_freestmt_option(option);
)

TRACER(SQLFreeHandle,
  _trace_handletype(type);
  _trace_handle(type, handle);
)
