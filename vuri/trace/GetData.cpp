/*
 * GetData.cpp - the tracer of SQLGetData and the display of the data it
 * fetched: after a successful call the value in the application's buffer
 * is shown in the form its C type calls for.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tracefmt.h"
#include "tracer_sigs.h"
#include "unicode.h"
#include "vuri.h"

namespace {

/* Reads a value of type T from a buffer of any alignment. */
template <class T>
T read_as(const void *p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}

/* Formats a fixed-size value of C type ctype into buf; false for a type
** that is not shown. */
bool format_fixed(SQLSMALLINT ctype, const void *p, char *buf, size_t size) {
  switch (ctype) {
    case SQL_C_BIT:
      snprintf(buf, size, "%d", read_as<signed char>(p) > 0 ? 1 : 0);
      return true;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
      snprintf(buf, size, "%d", read_as<signed char>(p));
      return true;
    case SQL_C_UTINYINT:
      snprintf(buf, size, "%u", read_as<unsigned char>(p));
      return true;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      snprintf(buf, size, "%d", read_as<SQLSMALLINT>(p));
      return true;
    case SQL_C_USHORT:
      snprintf(buf, size, "%u", read_as<SQLUSMALLINT>(p));
      return true;
    case SQL_C_LONG:
    case SQL_C_SLONG:
      snprintf(buf, size, "%ld", (long)read_as<SQLINTEGER>(p));
      return true;
    case SQL_C_ULONG:
      snprintf(buf, size, "%lu", (unsigned long)read_as<SQLUINTEGER>(p));
      return true;
    case SQL_C_SBIGINT:
      snprintf(buf, size, "%lld", (long long)read_as<int64_t>(p));
      return true;
    case SQL_C_UBIGINT:
      snprintf(buf, size, "%llu", (unsigned long long)read_as<uint64_t>(p));
      return true;
    case SQL_C_FLOAT:
      snprintf(buf, size, "%f", (double)read_as<float>(p));
      return true;
    case SQL_C_DOUBLE:
      snprintf(buf, size, "%f", read_as<double>(p));
      return true;
    case SQL_C_DATE:
    case SQL_C_TYPE_DATE: {
      DATE_STRUCT d = read_as<DATE_STRUCT>(p);
      snprintf(buf, size, "%04d-%02d-%02d", d.year, d.month, d.day);
      return true;
    }
    case SQL_C_TIME:
    case SQL_C_TYPE_TIME: {
      TIME_STRUCT t = read_as<TIME_STRUCT>(p);
      snprintf(buf, size, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      return true;
    }
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_TIMESTAMP: {
      TIMESTAMP_STRUCT ts = read_as<TIMESTAMP_STRUCT>(p);
      snprintf(buf, size, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", ts.year,
               ts.month, ts.day, ts.hour, ts.minute, ts.second,
               (long)ts.fraction);
      return true;
    }
    case SQL_C_GUID: {
      SQLGUID g = read_as<SQLGUID>(p);
      snprintf(buf, size, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
               (unsigned long)g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1],
               g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
               g.Data4[7]);
      return true;
    }
    default:
      break;
  }
  if (ctype < SQL_C_INTERVAL_YEAR || ctype > SQL_C_INTERVAL_MINUTE_TO_SECOND)
    return false;

  /* Intervals: the fields the C type names, whatever the structure's own
  ** interval type and sign say. */
  SQL_INTERVAL_STRUCT iv = read_as<SQL_INTERVAL_STRUCT>(p);
  unsigned long y = iv.intval.year_month.year, mo = iv.intval.year_month.month;
  unsigned long d = iv.intval.day_second.day, h = iv.intval.day_second.hour;
  unsigned long mi = iv.intval.day_second.minute, s = iv.intval.day_second.second;
  switch (ctype) {
    case SQL_C_INTERVAL_YEAR:
      snprintf(buf, size, "%lu years", y);
      break;
    case SQL_C_INTERVAL_MONTH:
      snprintf(buf, size, "%lu months", mo);
      break;
    case SQL_C_INTERVAL_DAY:
      snprintf(buf, size, "%lu days", d);
      break;
    case SQL_C_INTERVAL_HOUR:
      snprintf(buf, size, "%lu hours", h);
      break;
    case SQL_C_INTERVAL_MINUTE:
      snprintf(buf, size, "%lu minutes", mi);
      break;
    case SQL_C_INTERVAL_SECOND:
      snprintf(buf, size, "%lu seconds", s);
      break;
    case SQL_C_INTERVAL_YEAR_TO_MONTH:
      snprintf(buf, size, "%lu years %lu months", y, mo);
      break;
    case SQL_C_INTERVAL_DAY_TO_HOUR:
      snprintf(buf, size, "%lu days %lu hours", d, h);
      break;
    case SQL_C_INTERVAL_DAY_TO_MINUTE:
      snprintf(buf, size, "%lu days %lu hours %lu minutes", d, h, mi);
      break;
    case SQL_C_INTERVAL_DAY_TO_SECOND:
      snprintf(buf, size, "%lu days %lu hours %lu minutes %lu seconds", d, h,
               mi, s);
      break;
    case SQL_C_INTERVAL_HOUR_TO_MINUTE:
      snprintf(buf, size, "%lu hours %lu minutes", h, mi);
      break;
    case SQL_C_INTERVAL_HOUR_TO_SECOND:
      snprintf(buf, size, "%lu hours %lu minutes %lu seconds", h, mi, s);
      break;
    default: /* SQL_C_INTERVAL_MINUTE_TO_SECOND */
      snprintf(buf, size, "%lu minutes %lu seconds", mi, s);
      break;
  }
  return true;
}

}  // namespace

/*
 * The TargetValue buffer of SQLGetData: its address, and with show its
 * content.  Character, binary and wide data are shown up to the returned
 * length, never beyond the buffer length; a negative indicator shows
 * nothing.  Fixed-size values are shown as they lie in the buffer.
 */
void _trace_data(SQLSMALLINT ctype, SQLPOINTER value, SQLLEN buflen,
                 const SQLLEN *ind, int show) {
  if (value == NULL) {
    trace_emit("\t\t%-15.15s   0x0\n", kTrPointer);
    return;
  }
  trace_emit("\t\t%-15.15s   %p\n", kTrPointer, value);
  if (!show) return;

  SQLLEN len = buflen;
  if (ind != NULL && *ind < len) len = *ind;
  switch (ctype) {
    case SQL_C_CHAR:
      trace_emit_string((const SQLCHAR *)value, len, 0);
      return;
    case SQL_C_BINARY:
      trace_emit_binary((const unsigned char *)value, len);
      return;
    case SQL_C_WCHAR: {
      if (len < 0) return;
      char *narrow = dm_SQL_W2A((const SQLWCHAR *)value,
                                len / (SQLLEN)sizeof(SQLWCHAR));
      if (narrow == NULL) return;
      trace_emit_string((const SQLCHAR *)narrow, SQL_NTS, 1);
      free(narrow);
      return;
    }
    default:
      break;
  }
  char text[1024];
  if (format_fixed(ctype, value, text, sizeof text))
    trace_emit_string((const SQLCHAR *)text, SQL_NTS, 0);
}

TRACER(SQLGetData,
  _trace_handle(SQL_HANDLE_STMT, hstmt);
  _trace_usmallint(column);
  _trace_c_type(ctype);
  _trace_data(ctype, buf, buflen, ind, t.S());
  _trace_len(buflen);
  _trace_len_p(ind, t.S());
)
