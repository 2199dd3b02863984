/*
 * DriverConnect.cpp - the tracers of SQLDriverConnect and SQLBrowseConnect
 * and the display of their connect strings.
 *
 * A connect string reaches the trace file only through _trace_connstr or
 * _trace_connstr_w, which show a private copy in which every character of
 * a PWD value is replaced by "*".
 */
#include <stdlib.h>
#include <string.h>

#include "tracefmt.h"
#include "tracer_sigs.h"
#include "unicode.h"
#include "vuri.h"

/*
 * Masks the passwords of a connect string in place, in one pass: every
 * character of the value of a PWD key (in any case) becomes "*", up to
 * the ";" that ends the entry (a ";" inside braces does not) or the end of
 * the text.  Braces outside a password value protect what they hold, so
 * "PWD=" inside another key's braced value starts nothing.  Blanks between
 * PWD and the "=" do not stop the masking, since drivers that trim their
 * keys take such a key for the password too.
 */
void _trace_connstr_hidepwd(char *text) {
  enum { kOutside, kBraced, kP, kPW, kPWD, kMasking, kMaskingBraced } state =
      kOutside;
  for (char *s = text; *s != '\0'; s++) {
    char c = *s;
    char up = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    switch (state) {
      case kOutside:
        if (up == 'P')
          state = kP;
        else if (c == '{')
          state = kBraced;
        break;
      case kBraced:
        if (c == '}' || c == '\'' || c == '"') state = kOutside;
        break;
      case kP:
        state = up == 'W' ? kPW : kOutside;
        break;
      case kPW:
        state = up == 'D' ? kPWD : kOutside;
        break;
      case kPWD:
        if (c == '=')
          state = kMasking;
        else if (c != ' ' && c != '\t')
          state = kOutside;
        break;
      case kMasking:
        if (c == ';') {
          state = kOutside;
        } else {
          if (c == '{') state = kMaskingBraced;
          *s = '*';
        }
        break;
      case kMaskingBraced:
        if (c == '}') state = kMasking;
        *s = '*';
        break;
    }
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
