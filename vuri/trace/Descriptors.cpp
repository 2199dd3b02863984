/*
 * Descriptors.cpp - the tracers of the descriptor calls.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

// Defines the tracers of the descriptor calls, each a list of display helpers run in the order of
// the call's arguments. TRACER_TWINS covers the functions that have a narrow and a wide form,
// TRACER those with one form. Inputs are shown unconditionally, while whatever has to be read
// through a pointer is given t.S(), so that it is read only after success; the value and data
// buffers are shown as bare addresses.
TRACER(SQLCopyDesc,
  _trace_handle(SQL_HANDLE_DESC, src);
  _trace_handle(SQL_HANDLE_DESC, dst);
)

TRACER_TWINS(SQLGetDescField,
  _trace_handle(SQL_HANDLE_DESC, hdesc);
  _trace_smallint(recnum);
  _trace_descfield_type(field);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
  _trace_integer_p(plen, t.S());
)

TRACER_TWINS(SQLSetDescField,
  _trace_handle(SQL_HANDLE_DESC, hdesc);
  _trace_smallint(recnum);
  _trace_descfield_type(field);
  _trace_pointer(value);
  _trace_bufferlen(buflen);
)

TRACER_TWINS(SQLGetDescRec,
  _trace_handle(SQL_HANDLE_DESC, hdesc);
  _trace_smallint(recnum);
  trace_text(name, buflen, namelen, t.S());
  _trace_stringlen(kTrSmallint, buflen);
  _trace_smallint_p(namelen, t.S());
  _trace_sql_type_p(type, t.S());
  _trace_sql_subtype(type, subtype, t.S());
  _trace_len_p(length, t.S());
  _trace_smallint_p(precision, t.S());
  _trace_smallint_p(scale, t.S());
  _trace_desc_null(nullable, t.S());
)

TRACER(SQLSetDescRec,
  _trace_handle(SQL_HANDLE_DESC, hdesc);
  _trace_smallint(recnum);
  _trace_smallint(type);
  _trace_smallint(subtype);
  _trace_len(length);
  _trace_smallint(precision);
  _trace_smallint(scale);
  _trace_pointer(data);
  _trace_len_p(strlen_ptr, t.S());
  _trace_len_p(ind, t.S());
)
