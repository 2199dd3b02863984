/*
 * Results.cpp - the tracers of result description, binding, fetching and
 * positioning, with the displays made for them: the row number of
 * SQLSetPos and the nullable indicator of SQLDescribeCol and
 * SQLGetDescRec.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

// Writes the argument lines for calls that describe, bind, fetch and position results. Each tracer
// names the statement handle first and then hands its arguments to the shared formatters one by
// one. Output arguments go along with a switch taken from t, which decides whether the value
// behind the pointer is read and shown or just the address. The two helpers here do the same for a
// row number and a nullable indicator.
void _trace_setpos_irow(SQLUSMALLINT row) {
  trace_line_number("SQLSETPOSIROW", row);
}

// Prints one of three shapes: "* 0x0" for a null pointer, the address with the indicator's name
// when show is set, and otherwise the bare address. An indicator outside the table still gets a
// line, with the fallback text as its name.
void _trace_desc_null(const SQLSMALLINT *p, int show) {
  static const trace_name kNullable[] = {
      {SQL_NO_NULLS, "SQL_NO_NULLS"},
      {SQL_NULLABLE, "SQL_NULLABLE"},
      {SQL_NULLABLE_UNKNOWN, "SQL_NULLABLE_UNKNOWN"},
  };
  // Null is tested before show because the show branch reads *p.
  if (p == NULL)
    trace_emit("\t\t%-15.15s * 0x0\n", kTrSmallint);
  else if (show)
    trace_line_ptr_name(kTrSmallint, p,
                        trace_name_of(kNullable, *p, "unknown nullable type"));
  else
    trace_line_ptr(kTrSmallint, p);
}

// The row count is a SQLLEN and the column count below a SQLSMALLINT, so each needs the formatter
// of its own width.
TRACER(SQLRowCount,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_len_p(count, t.S());
)

TRACER(SQLNumResultCols,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_smallint_p(count, t.S());
)

TRACER_TWINS(SQLDescribeCol,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(column);
  trace_text(name, buflen, namelen, t.S());
  _trace_stringlen(kTrSmallint, buflen);
  _trace_smallint_p(namelen, t.S());
  _trace_sql_type_p(type, t.S());
  _trace_ulen_p(size, t.S());
  _trace_smallint_p(digits, t.S());
  _trace_desc_null(nullable, t.S());
)

TRACER_TWINS(SQLColAttributes,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(column);
  _trace_colattr2_type(field);
  _trace_pointer(buf);
  _trace_smallint(buflen);
  _trace_smallint_p(textlen, t.S());
  _trace_len_p(num, t.S());
)

TRACER(SQLBindCol,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(column);
  _trace_c_type(ctype);
  _trace_pointer(buf);
  _trace_len(buflen);
  _trace_len_p(ind, t.S());
)

TRACER(SQLFetch, _trace_handle(SQL_HANDLE_STMT, hstmt);)

/* The row status array is shown by its address only. */
TRACER(SQLExtendedFetch,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_fetchtype(orientation);
  _trace_len(offset);
  _trace_ulen_p(rows, t.S());
  _trace_usmallint_p(status, t.N());
)

TRACER(SQLFetchScroll,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_fetchtype(orientation);
  _trace_len(offset);
)

TRACER(SQLSetPos,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_setpos_irow((SQLUSMALLINT)row);
  _trace_setpos_oper(op);
  _trace_setpos_lock(lock);
)

TRACER(SQLBulkOperations,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_setpos_oper(op);
)

TRACER(SQLMoreResults, _trace_handle(SQL_HANDLE_STMT, hstmt);)

TRACER(SQLCloseCursor, _trace_handle(SQL_HANDLE_STMT, hstmt);)
