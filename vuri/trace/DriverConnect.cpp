/*
 * DriverConnect.cpp - the tracers of SQLDriverConnect and SQLBrowseConnect
 * and the display of their connect strings.
 *
 * A connect string reaches the trace file only through _trace_connstr or
 * _trace_connstr_w, which show a private copy in which every character of
 * a password value is replaced by "*".
 */
#include <stdlib.h>
#include <string.h>

#include <new>
#include <utility>
#include <vector>

#include "connstr.h"
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "unicode.h"
#include "vuri.h"

/* Every character that any reading of the string takes for part of a
 * password becomes "*" (connstr.h). */
void _trace_connstr_hidepwd(char *text) {
  if (text == NULL) return;
  try {
    std::vector<std::pair<size_t, size_t>> spans;
    _duzavo_connstr_password_spans(text, &spans);
    for (const auto &span : spans) memset(text + span.first, '*', span.second - span.first);
  } catch (const std::bad_alloc &) {
    /* Nothing may be shown unmasked. */
    memset(text, '*', strlen(text));
  }
}

void _trace_connstr(const SQLCHAR *text, SQLINTEGER len, const SQLSMALLINT *plen,
                    int show) {
  if (!trace_text_head("SQLCHAR", text, show)) return;
  SQLLEN n = trace_text_units(text, len, plen);
  if (n <= 0) return;
  char *copy = (char *)malloc((size_t)n + 1);
  if (copy == NULL) return;
  memcpy(copy, text, (size_t)n);
  copy[n] = '\0';
  _trace_connstr_hidepwd(copy);
  trace_emit_string((const SQLCHAR *)copy, n, 0);
  free(copy);
}

void _trace_connstr_w(const SQLWCHAR *text, SQLINTEGER len,
                      const SQLSMALLINT *plen, int show) {
  if (!trace_text_head("SQLWCHAR", text, show)) return;
  SQLLEN n = trace_text_units(text, len, plen);
  if (n <= 0) return;
  char *copy = dm_SQL_W2A(text, n);
  if (copy == NULL) return;
  _trace_connstr_hidepwd(copy);
  trace_emit_string((const SQLCHAR *)copy, SQL_NTS, 1);
  free(copy);
}

TRACER_TWINS(SQLDriverConnect,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_pointer(hwnd);
  trace_connstr(in, in_len, NULL, t.E());
  _trace_stringlen(kTrSmallint, in_len);
  trace_connstr(out, out_size, out_len, t.S());
  _trace_stringlen(kTrSmallint, out_size);
  _trace_smallint_p(out_len, t.S());
  _trace_drvcn_completion(completion);
)

TRACER_TWINS(SQLBrowseConnect,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  trace_connstr(in, in_len, NULL, t.E());
  _trace_stringlen(kTrSmallint, in_len);
  trace_connstr(out, out_size, out_len, t.S());
  _trace_smallint(out_size);
  _trace_smallint_p(out_len, t.S());
)
