/*
 * trace_format.cpp - the argument formatters of the trace: handles, plain
 * numbers, pointers with or without the value behind them, texts with
 * their lengths, and the coded values every tracer shares (handle type, C
 * type, SQL type, sub-type, parameter direction, buffer length).
 *
 * Each formatter writes one argument line through trace_emit, and a text
 * through the box of trace_emit_string.  See tracefmt.h for the line
 * shapes and the show switch.
 */
#include "tracefmt.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "unicode.h"

// Turns single call arguments into trace lines of one common layout: a label padded or cut to 15
// columns, then the value, with an asterisk in front when the argument is a pointer. Coded values
// are looked up in name tables, and the number is printed beside the name or fallback. Formatters
// for pointers take a show switch and read the pointed-to value only when it is set and the
// pointer is not null, since an output may not be filled yet. Texts print their pointer line
// first, then work out how many units may be read, and pass those to the 40-column box. Nothing is
// kept between calls.
const char kTrSmallint[] = "SQLSMALLINT";
const char kTrUSmallint[] = "SQLUSMALLINT";
const char kTrInteger[] = "SQLINTEGER";
const char kTrPointer[] = "SQLPOINTER";
const char kTrLen[] = "SQLLEN";
static const char kTrUInteger[] = "SQLUINTEGER";
static const char kTrULen[] = "SQLULEN";
static const char kTrChar[] = "SQLCHAR";
static const char kTrWChar[] = "SQLWCHAR";
/* The C-type and direction lines carry a trailing blank, which the
** 15-column field hides. */
static const char kTrSmallintB[] = "SQLSMALLINT ";

/* Nothing beyond this many units of a terminated text can show: the box
** stops at 40000 bytes. */
static const SQLLEN kMaxShownChars = 40001;

// Null gets a fixed spelling because what %p prints for it depends on the C library. The text
// lives inside the object, so a temporary trace_ptr serves as an argument only until the end of
// the full expression that makes it.
trace_ptr::trace_ptr(const void *p) {
  if (p == NULL)
    snprintf(text, sizeof text, "0x0");
  else
    snprintf(text, sizeof text, "%p", p);
}

// Scans in table order, so the first entry with the code wins. When nothing matches, fallback is
// returned untouched; it may be NULL, which _trace_bufferlen uses to detect an unlisted code.
const char *trace_name_of(const trace_name *table, size_t n, SQLINTEGER code,
                          const char *fallback) {
  for (size_t i = 0; i < n; i++) {
    if (table[i].code == code) return table[i].name;
  }
  return fallback;
}

/* ---------------------------------------------------------------------
** Line shapes
*/

void trace_line_code(const char *label, long code, const char *name) {
  // Three blanks stand where pointer lines have " * ", so values and addresses begin in the same
  // column. Label "SQLINTEGER", code 4 and name "X" give the label padded to 15 columns, three
  // blanks and "4 (X)".
  trace_emit("\t\t%-15.15s   %ld (%s)\n", label, code, name);
}

void trace_line_number(const char *label, long number) {
  trace_emit("\t\t%-15.15s   %ld\n", label, number);
}

// Only the address is printed here and p is not read. The caller has already chosen the name from
// the value, so the null check must happen there.
void trace_line_ptr_name(const char *label, const void *p, const char *name) {
  trace_emit("\t\t%-15.15s * %s (%s)\n", label, trace_ptr(p).text, name);
}

void trace_line_ptr(const char *label, const void *p) {
  trace_emit("\t\t%-15.15s * %s\n", label, trace_ptr(p).text);
}

// The frame matches the box lines of trace_emit_string; a name longer than 40 characters is cut to
// keep the right edge in place.
void trace_line_boxed(const char *name) {
  trace_emit("\t\t\t\t  | %-40.40s |\n", name);
}

/* ---------------------------------------------------------------------
** Handles
*/

static const char *const _trace_sym_handletype[] = {
    "SQLHANDLE", "SQLHENV", "SQLHDBC", "SQLHSTMT", "SQLDESC", "SQLSENV",
};

/* A handle type outside the table (the application's, unchecked) gets the
** label of a handle of any type. */
static const char *handle_label(SQLSMALLINT type) {
  // The types 1 to 5 index the label table directly, so its order must follow the SQL_HANDLE_
  // codes, with slot 0 as the general label.
  if (type < 0 || type > 5) type = 0;
  return _trace_sym_handletype[type];
}

void _trace_handletype(SQLSMALLINT type) {
  static const trace_name kTypes[] = {
      {SQL_HANDLE_ENV, "SQL_HANDLE_ENV"},   {SQL_HANDLE_DBC, "SQL_HANDLE_DBC"},
      {SQL_HANDLE_STMT, "SQL_HANDLE_STMT"}, {SQL_HANDLE_DESC, "SQL_HANDLE_DESC"},
      {SQL_HANDLE_SENV, "SQL_HANDLE_SENV"},
  };
  // The number printed is the one the application passed, even when the name says it is invalid.
  trace_line_code(kTrSmallint, type,
                  trace_name_of(kTypes, type, "invalid handle type"));
}

// The handle itself is the argument here, so the line has no asterisk; _trace_handle_p is the
// counterpart for a pointer to a handle.
void _trace_handle(SQLSMALLINT type, SQLHANDLE handle) {
  if (handle == NULL)
    trace_emit("\t\t%-15.15s   0x0 (%s)\n", handle_label(type), "SQL_NULL_HANDLE");
  else
    trace_emit("\t\t%-15.15s   %p\n", handle_label(type), handle);
}

void _trace_handle_p(SQLSMALLINT type, const SQLHANDLE *handle, int show) {
  const char *label = handle_label(type);
  // This null is the pointer's. A valid pointer to a null handle falls to the show branch and
  // prints its own address followed by "(0x0)".
  if (handle == NULL)
    trace_emit("\t\t%-15.15s * 0x0 (%s)\n", label, "SQL_NULL_HANDLE");
  else if (show)
    trace_emit("\t\t%-15.15s * %p (%s)\n", label, (const void *)handle,
               trace_ptr(*handle).text);
  else
    trace_emit("\t\t%-15.15s * %p\n", label, (const void *)handle);
}

/* ---------------------------------------------------------------------
** Plain values
*/

void _trace_smallint(SQLSMALLINT value) { trace_line_number(kTrSmallint, value); }

void _trace_usmallint(SQLUSMALLINT value) {
  trace_emit("\t\t%-15.15s   %lu\n", kTrUSmallint, (unsigned long)value);
}

// The parameter is wider than its label suggests, so a SQLLEN passed here is not cut to 32 bits
// first.
void _trace_integer(SQLLEN value) { trace_line_number(kTrInteger, (long)value); }

// Printed unsigned rather than through trace_line_number, whose signed long would turn the largest
// SQLULEN values negative.
void _trace_uinteger(SQLULEN value) {
  trace_emit("\t\t%-15.15s   %lu\n", kTrUInteger, (unsigned long)value);
}

void _trace_len(SQLLEN value) { trace_line_number(kTrLen, (long)value); }

/* Shown exactly as a SQLLEN: signed, under the label SQLLEN. */
void _trace_ulen(SQLULEN value) { trace_line_number(kTrLen, (long)(SQLLEN)value); }

// Shows the address alone and never follows it, so a deferred buffer or an application token may
// hold anything.
void _trace_pointer(const void *p) {
  trace_emit("\t\t%-15.15s   %s\n", kTrPointer, trace_ptr(p).text);
}

// The caller supplies the label because lengths are SQLSMALLINT in some calls and SQLINTEGER in
// others. SQL_NTS prints as "-3 (SQL_NTS)"; other negative lengths appear as plain numbers.
void _trace_stringlen(const char *label, SQLINTEGER len) {
  if (len == SQL_NTS)
    trace_emit("\t\t%-15.15s   %ld (SQL_NTS)\n", label, (long)len);
  else
    trace_line_number(label, len);
}

/* ---------------------------------------------------------------------
** Pointers to values: the pointer, and with show the value behind it.
*/

static void signed_p(const char *label, const void *p, int show, long value) {
  // value counts only in the show branch; in the other two cases the callers pass 0 in its place.
  if (p == NULL)
    trace_emit("\t\t%-15.15s * 0x0\n", label);
  else if (show)
    trace_emit("\t\t%-15.15s * %p (%ld)\n", label, p, value);
  else
    trace_emit("\t\t%-15.15s * %p\n", label, p);
}

// Differs from signed_p in the %lu conversion, which keeps large unsigned values from printing as
// negative.
static void unsigned_p(const char *label, const void *p, int show,
                       unsigned long value) {
  if (p == NULL)
    trace_emit("\t\t%-15.15s * 0x0\n", label);
  else if (show)
    trace_emit("\t\t%-15.15s * %p (%lu)\n", label, p, value);
  else
    trace_emit("\t\t%-15.15s * %p\n", label, p);
}

/* The value is read only when it is to be shown. */
#define TRACE_READ(p, show) ((p) != NULL && (show) ? *(p) : 0)

void _trace_smallint_p(const SQLSMALLINT *p, int show) {
  // TRACE_READ has to guard the read itself, because arguments are evaluated before signed_p makes
  // its own null check.
  signed_p(kTrSmallint, p, show, TRACE_READ(p, show));
}

void _trace_usmallint_p(const SQLUSMALLINT *p, int show) {
  unsigned_p(kTrUSmallint, p, show, TRACE_READ(p, show));
}

void _trace_integer_p(const SQLINTEGER *p, int show) {
  signed_p(kTrInteger, p, show, TRACE_READ(p, show));
}

void _trace_uinteger_p(const SQLUINTEGER *p, int show) {
  unsigned_p(kTrUInteger, p, show, TRACE_READ(p, show));
}

// Signed output matters for length indicators: SQL_NULL_DATA appears as (-1).
void _trace_len_p(const SQLLEN *p, int show) {
  signed_p(kTrLen, p, show, (long)TRACE_READ(p, show));
}

// Uses the label SQLULEN and unsigned digits, unlike _trace_ulen, which shows its value as a
// SQLLEN.
void _trace_ulen_p(const SQLULEN *p, int show) {
  unsigned_p(kTrULen, p, show, (unsigned long)TRACE_READ(p, show));
}

/* ---------------------------------------------------------------------
** Texts
*/

template <class CH>
static SQLLEN text_units(const CH *text, SQLINTEGER len, const SQLSMALLINT *plen,
                         size_t (*bounded_len)(const CH *, size_t)) {
  // Without plen the text is an input and len is its own length. With plen it is an output: len is
  // then the buffer size and *plen the length reported for it. A result of -1 means that nothing
  // goes into the box.
  if (plen == NULL) {
    // The bound is one above the box limit of 40000, so for a narrow text trace_emit_string can
    // still tell that it went on and add the "(truncated)" line.
    if (len == SQL_NTS) return (SQLLEN)bounded_len(text, (size_t)kMaxShownChars);
    SQLSMALLINT n = (SQLSMALLINT)len;
    return n < 0 ? -1 : n;
  }
  // One unit of the buffer is set aside for the terminator. A size given as SQL_NTS says nothing
  // about the room, so the largest SQLSMALLINT is used.
  SQLLEN room = len == SQL_NTS ? 32767 : (SQLLEN)len - 1;
  // A buffer size of 0 gives -1 here. Leaving now also keeps a negative room from becoming a huge
  // size_t in the bounded scan.
  if (room < 0) return -1;
  SQLLEN n = *plen;
  // SQL_NTS is itself negative, so it must be handled before the general test for negative
  // lengths.
  if (n == SQL_NTS) return (SQLLEN)bounded_len(text, (size_t)room);
  if (n < 0) return -1;
  // A reported length can exceed what fitted in the buffer. With len 10 and *plen 25 the result is
  // 9; with *plen 4 it is 4.
  return n > room ? room : n;
}

static size_t narrow_len(const SQLCHAR *text, size_t max) {
  return strnlen((const char *)text, max);
}

// Counts wide characters, not bytes, and relies on SQLWCHAR being wchar_t.
static size_t wide_len(const SQLWCHAR *text, size_t max) {
  return wcsnlen(text, max);
}

// The two overloads let text_to_show pick the right scan from the character type alone.
SQLLEN trace_text_units(const SQLCHAR *text, SQLINTEGER len,
                        const SQLSMALLINT *plen) {
  return text_units(text, len, plen, narrow_len);
}

SQLLEN trace_text_units(const SQLWCHAR *text, SQLINTEGER len,
                        const SQLSMALLINT *plen) {
  return text_units(text, len, plen, wide_len);
}

int trace_text_head(const char *label, const void *text, int show) {
  if (text == NULL) {
    trace_emit("\t\t%-15.15s * 0x0\n", label);
    return 0;
  }
  trace_emit("\t\t%-15.15s * %p\n", label, text);
  // A non-null text returns show itself, so the caller's single test covers both a null pointer
  // and a text that must not be read yet.
  return show;
}

/* The pointer line of a text, then with show the count of units to put in
** the box; 0 when nothing more is to be written ("(empty string)" already
** is, for an empty text or a length of 0). */
template <class CH>
static SQLLEN text_to_show(const char *label, const CH *text, SQLINTEGER len,
                           const SQLSMALLINT *plen, int show) {
  if (!trace_text_head(label, text, show)) return 0;
  SQLLEN n = trace_text_units(text, len, plen);
  // With no usable length only the pointer line is left in the trace.
  if (n < 0) return 0;
  // The count is tested first, so text[0] is not read when the length is 0.
  if (n == 0 || text[0] == 0) {
    trace_emit_string((const SQLCHAR *)"(empty string)", SQL_NTS, 0);
    return 0;
  }
  return n;
}

// Bytes go to the box as they are, one per column, and a zero byte ends the display even when n is
// larger.
void _trace_string(const SQLCHAR *text, SQLINTEGER len, const SQLSMALLINT *plen,
                   int show) {
  SQLLEN n = text_to_show(kTrChar, text, len, plen, show);
  if (n > 0) trace_emit_string(text, n, 0);
}

void _trace_string_w(const SQLWCHAR *text, SQLINTEGER len,
                     const SQLSMALLINT *plen, int show) {
  SQLLEN n = text_to_show(kTrWChar, text, len, plen, show);
  if (n <= 0) return;
  // Only the n units found readable are converted, so the source needs no terminator of its own.
  char *narrow = dm_SQL_W2A(text, n);
  if (narrow == NULL) return;
  // The converted text is measured afresh because n counted wide units: one accented letter is one
  // unit but two bytes in UTF-8. The last argument turns on UTF-8 mode, so such a letter still
  // fills one column.
  trace_emit_string((const SQLCHAR *)narrow, SQL_NTS, 1);
  // The converted copy belongs to this function and is released once the box is written.
  free(narrow);
}

/* ---------------------------------------------------------------------
** Coded values
*/

static const trace_name kCTypes[] = {
    {SQL_C_CHAR, "SQL_C_CHAR"},
    {SQL_C_NUMERIC, "SQL_C_NUMERIC"},
    {SQL_C_LONG, "SQL_C_LONG"},
    {SQL_C_SHORT, "SQL_C_SHORT"},
    {SQL_C_FLOAT, "SQL_C_FLOAT"},
    {SQL_C_DOUBLE, "SQL_C_DOUBLE"},
    {SQL_C_DATE, "SQL_C_DATE"},
    {SQL_C_TIME, "SQL_C_TIME"},
    {SQL_C_TIMESTAMP, "SQL_C_TIMESTAMP"},
    {SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE"},
    {SQL_C_TYPE_TIME, "SQL_C_TYPE_TIME"},
    {SQL_C_TYPE_TIMESTAMP, "SQL_C_TYPE_TIMESTAMP"},
    {SQL_C_DEFAULT, "SQL_C_DEFAULT"},
    {SQL_C_INTERVAL_YEAR, "SQL_C_INTERVAL_YEAR"},
    {SQL_C_INTERVAL_MONTH, "SQL_C_INTERVAL_MONTH"},
    {SQL_C_INTERVAL_DAY, "SQL_C_INTERVAL_DAY"},
    {SQL_C_INTERVAL_HOUR, "SQL_C_INTERVAL_HOUR"},
    {SQL_C_INTERVAL_MINUTE, "SQL_C_INTERVAL_MINUTE"},
    {SQL_C_INTERVAL_SECOND, "SQL_C_INTERVAL_SECOND"},
    {SQL_C_INTERVAL_YEAR_TO_MONTH, "SQL_C_INTERVAL_YEAR_TO_MONTH"},
    {SQL_C_INTERVAL_DAY_TO_HOUR, "SQL_C_INTERVAL_DAY_TO_HOUR"},
    {SQL_C_INTERVAL_DAY_TO_MINUTE, "SQL_C_INTERVAL_DAY_TO_MINUTE"},
    {SQL_C_INTERVAL_DAY_TO_SECOND, "SQL_C_INTERVAL_DAY_TO_SECOND"},
    {SQL_C_INTERVAL_HOUR_TO_MINUTE, "SQL_C_INTERVAL_HOUR_TO_MINUTE"},
    {SQL_C_INTERVAL_HOUR_TO_SECOND, "SQL_C_INTERVAL_HOUR_TO_SECOND"},
    {SQL_C_INTERVAL_MINUTE_TO_SECOND, "SQL_C_INTERVAL_MINUTE_TO_SECOND"},
    {SQL_C_BINARY, "SQL_C_BINARY"},
    {SQL_C_TINYINT, "SQL_C_TINYINT"},
    {SQL_C_BIT, "SQL_C_BIT"},
    {SQL_C_WCHAR, "SQL_C_WCHAR"},
    {SQL_C_GUID, "SQL_C_GUID"},
    {SQL_C_SSHORT, "SQL_C_SSHORT"},
    {SQL_C_SLONG, "SQL_C_SLONG"},
    {SQL_C_USHORT, "SQL_C_USHORT"},
    {SQL_C_ULONG, "SQL_C_ULONG"},
    {SQL_C_SBIGINT, "SQL_C_SBIGINT"},
    {SQL_C_STINYINT, "SQL_C_STINYINT"},
    {SQL_C_UBIGINT, "SQL_C_UBIGINT"},
    {SQL_C_UTINYINT, "SQL_C_UTINYINT"},
    {SQL_ARD_TYPE, "SQL_ARD_TYPE"},
};
// Stops the build when a row is added or lost without this count being changed; it does not check
// that codes and names agree.
static_assert(sizeof kCTypes / sizeof kCTypes[0] == 40, "the C type table");

// Some codes have two meanings in ODBC: 9 is both SQL_DATETIME and the older SQL_DATE, and 10 is
// both SQL_INTERVAL and SQL_TIME. The names listed here are the ones shown.
static const trace_name kSqlTypes[] = {
    {SQL_UNKNOWN_TYPE, "SQL_UNKNOWN_TYPE"},
    {SQL_CHAR, "SQL_CHAR"},
    {SQL_NUMERIC, "SQL_NUMERIC"},
    {SQL_DECIMAL, "SQL_DECIMAL"},
    {SQL_INTEGER, "SQL_INTEGER"},
    {SQL_SMALLINT, "SQL_SMALLINT"},
    {SQL_FLOAT, "SQL_FLOAT"},
    {SQL_REAL, "SQL_REAL"},
    {SQL_DOUBLE, "SQL_DOUBLE"},
    {SQL_DATETIME, "SQL_DATETIME"},
    {SQL_INTERVAL, "SQL_INTERVAL"},
    {SQL_TIMESTAMP, "SQL_TIMESTAMP"},
    {SQL_VARCHAR, "SQL_VARCHAR"},
    {SQL_TYPE_DATE, "SQL_TYPE_DATE"},
    {SQL_TYPE_TIME, "SQL_TYPE_TIME"},
    {SQL_TYPE_TIMESTAMP, "SQL_TYPE_TIMESTAMP"},
    {SQL_LONGVARCHAR, "SQL_LONGVARCHAR"},
    {SQL_BINARY, "SQL_BINARY"},
    {SQL_VARBINARY, "SQL_VARBINARY"},
    {SQL_LONGVARBINARY, "SQL_LONGVARBINARY"},
    {SQL_BIGINT, "SQL_BIGINT"},
    {SQL_TINYINT, "SQL_TINYINT"},
    {SQL_BIT, "SQL_BIT"},
    {SQL_WCHAR, "SQL_WCHAR"},
    {SQL_WVARCHAR, "SQL_WVARCHAR"},
    {SQL_WLONGVARCHAR, "SQL_WLONGVARCHAR"},
    {SQL_GUID, "SQL_GUID"},
};
static_assert(sizeof kSqlTypes / sizeof kSqlTypes[0] == 27, "the SQL type table");

// Shared by the value and pointer forms, so both give the same name and fallback for a type.
static const char *sql_type_name(SQLSMALLINT type) {
  return trace_name_of(kSqlTypes, type, "unknown SQL type");
}

void _trace_c_type(SQLSMALLINT type) {
  trace_line_code(kTrSmallintB, type, trace_name_of(kCTypes, type, "unknown C type"));
}

// Directions outside the three listed keep their number and get the fallback name.
void _trace_inouttype(SQLSMALLINT type) {
  static const trace_name kDirections[] = {
      {SQL_PARAM_INPUT, "SQL_PARAM_INPUT"},
      {SQL_PARAM_INPUT_OUTPUT, "SQL_PARAM_INPUT_OUTPUT"},
      {SQL_PARAM_OUTPUT, "SQL_PARAM_OUTPUT"},
  };
  trace_line_code(kTrSmallintB, type,
                  trace_name_of(kDirections, type, "unknown Input/Output type"));
}

void _trace_sql_type(SQLSMALLINT type) {
  trace_line_code(kTrSmallint, type, sql_type_name(type));
}

void _trace_sql_type_p(const SQLSMALLINT *p, int show) {
  // The null test comes first because the show branch reads *p to find the name.
  if (p == NULL)
    trace_emit("\t\t%-15.15s * 0x0\n", kTrSmallint);
  else if (show)
    trace_line_ptr_name(kTrSmallint, p, sql_type_name(*p));
  else
    trace_line_ptr(kTrSmallint, p);
}

// A sub-type code has a meaning only together with its type: code 1 is SQL_CODE_DATE under
// SQL_DATETIME but SQL_CODE_YEAR under SQL_INTERVAL. That is why both pointers are needed though
// only sub is printed.
void _trace_sql_subtype(const SQLSMALLINT *type, const SQLSMALLINT *sub,
                        int show) {
  static const char *const kDatetime[] = {
      "SQL_CODE_DATE", "SQL_CODE_TIME", "SQL_CODE_TIMESTAMP",
  };
  static const char *const kInterval[] = {
      "SQL_CODE_YEAR",           "SQL_CODE_MONTH",
      "SQL_CODE_DAY",            "SQL_CODE_HOUR",
      "SQL_CODE_MINUTE",         "SQL_CODE_SECOND",
      "SQL_CODE_YEAR_TO_MONTH",  "SQL_CODE_DAY_TO_HOUR",
      "SQL_CODE_DAY_TO_MINUTE",  "SQL_CODE_DAY_TO_SECOND",
      "SQL_CODE_HOUR_TO_MINUTE", "SQL_CODE_HOUR_TO_SECOND",
      "SQL_CODE_MINUTE_TO_SECOND",
  };
  // Either pointer being null gives the 0x0 line, since without the type the code could not be
  // named.
  if (type == NULL || sub == NULL) {
    trace_emit("\t\t%-15.15s * 0x0\n", kTrSmallint);
    return;
  }
  // Leaves before either pointer is read.
  if (!show) {
    trace_line_ptr(kTrSmallint, sub);
    return;
  }
  SQLSMALLINT code = *sub;
  const char *name = NULL;
  // Codes start at 1 and the arrays at 0, hence code - 1. The limits 3 and 13 are the array sizes
  // and must grow with them.
  if (*type == SQL_DATETIME && code >= 1 && code <= 3)
    name = kDatetime[code - 1];
  else if (*type == SQL_INTERVAL && code >= 1 && code <= 13)
    name = kInterval[code - 1];
  // A code that fits neither type, or one out of range, is shown as a bare number.
  if (name != NULL)
    trace_line_ptr_name(kTrSmallint, sub, name);
  else
    trace_emit("\t\t%-15.15s * %p (%d)\n", kTrSmallint, (const void *)sub, code);
}

void _trace_bufferlen(SQLINTEGER len) {
  static const trace_name kLengths[] = {
      {SQL_NTS, "SQL_NTS"},
      {SQL_IS_POINTER, "SQL_IS_POINTER"},
      {SQL_IS_UINTEGER, "SQL_IS_UINTEGER"},
      {SQL_IS_INTEGER, "SQL_IS_INTEGER"},
      {SQL_IS_USMALLINT, "SQL_IS_USMALLINT"},
      {SQL_IS_SMALLINT, "SQL_IS_SMALLINT"},
  };
  // NULL as the fallback separates an unlisted length from a named one, so the later branches can
  // treat it by range.
  const char *name = trace_name_of(kLengths, len, NULL);
  if (name != NULL) {
    trace_emit("\t\t%-15.15s * %ld (%s)\n", kTrInteger, (long)len, name);
  } else if (len <= SQL_LEN_BINARY_ATTR_OFFSET) {
    char binary[48];
    // Undoes the SQL_LEN_BINARY_ATTR macro, which stores a length as the offset minus that length.
    // With the offset at -100, a len of -108 gives -100 + 108 and prints as
    // SQL_LEN_BINARY_ATTR(8).
    snprintf(binary, sizeof binary, "SQL_LEN_BINARY_ATTR(%ld)",
             (long)SQL_LEN_BINARY_ATTR_OFFSET - (long)len);
    trace_emit("\t\t%-15.15s * %ld (%s)\n", kTrInteger, (long)len, binary);
  } else {
    // Ordinary byte counts end up here, as do negative values above the offset that have no name
    // in the table.
    trace_emit("\t\t%-15.15s * %ld\n", kTrInteger, (long)len);
  }
}
