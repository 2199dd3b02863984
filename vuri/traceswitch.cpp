/*
 * traceswitch.cpp - the tracing switches: the "Trace" and "TraceFile" keys
 * of odbc.ini, read for the "ODBC" section when the first environment is
 * made and for the data source's own section at every connect that names
 * one, and the connection options SQL_OPT_TRACE and SQL_OPT_TRACEFILE,
 * which the driver manager answers itself and never passes to a driver.
 *
 * The keys are read without any lock (a connect reads them with
 * duzavo_global_lock released) and applied with it held.  The trace state
 * belongs to trace.cpp and changes only through its operations; all of
 * them, and every read of ODBCSharedTraceFlag here, run with
 * duzavo_global_lock held by the caller.
 *
 * Starting a trace that already runs on the name in force does nothing
 * (trace_start keeps the file), so a connect to a data source with
 * Trace=on, or SQL_OPT_TRACE set to 1 again, never truncates the file being
 * written.
 */
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <odbcinst.h>

#include <new>

#include "connopt.h"
#include "hdbc.h"
#include "profile.h"
#include "trace.h"
#include "unicode.h"

/* Used when the section names no trace file. */
static const char kDefaultTraceFile[] = "/tmp/odbc.log";
/* Both keys are read into one buffer of this size. */
enum { kTraceKeyBuffer = 1024 };

/* "on", "yes" and "1", in any case, switch tracing on. */
static bool trace_value_on(const char *v) {
  static const char *const kOn[] = {"on", "yes", "1"};
  for (const char *on : kOn) {
    if (strcasecmp(v, on) == 0) return true;
  }
  return false;
}

void _duzavo_trace_keys_read(const char *section, dm_trace_keys *out) {
  char buf[kTraceKeyBuffer];
  /* Both scopes, named here: the installer's mode is another caller's. */
  if (_duzavo_config_read(ODBC_BOTH_DSN, section, "TraceFile", buf, sizeof buf,
                          "odbc.ini") == 0 ||
      buf[0] == '\0')
    memcpy(buf, kDefaultTraceFile, sizeof kDefaultTraceFile);
  out->file = buf;
  out->on = _duzavo_config_read(ODBC_BOTH_DSN, section, "Trace", buf, sizeof buf,
                                "odbc.ini") != 0 &&
            trace_value_on(buf);
  out->read = true;
}

void _duzavo_trace_keys_apply(const dm_trace_keys &keys) {
  if (!keys.read) return;
  /* The name applies to the next start; an open trace is not touched. */
  trace_set_filename(keys.file.c_str());
  if (keys.on) trace_start();
}

void _duzavo_trace_read_section(const char *section) {
  try {
    dm_trace_keys keys;
    _duzavo_trace_keys_read(section, &keys);
    _duzavo_trace_keys_apply(keys);
  } catch (const std::bad_alloc &) {
    /* No memory for the name: the switches stay as they were. */
  }
}

SQLRETURN _duzavo_con_settracing(dm_hdbc_t *hdbc, const char *dsn,
                                 SQLSMALLINT len, char mode) {
  (void)hdbc;
  (void)len;
  (void)mode;
  if (dsn != nullptr && dsn[0] != '\0') _duzavo_trace_read_section(dsn);
  return SQL_SUCCESS;
}

/* The connect bodies' hook (hdbc.h): the data source name as a terminated
 * narrow or UTF-8 text. */
SQLRETURN _duzavo_trace_dsn_switch(const char *dsn) {
  return _duzavo_con_settracing(nullptr, dsn, SQL_NTS, 'A');
}

/* ------------------------------------------------------------------------
 * SQL_OPT_TRACE and SQL_OPT_TRACEFILE.
 * --------------------------------------------------------------------- */

/* True when a text of the mode's width is empty. */
static bool text_is_empty(const void *text, char mode) {
  return mode == 'W' ? static_cast<const SQLWCHAR *>(text)[0] == 0
                     : static_cast<const char *>(text)[0] == '\0';
}

SQLRETURN _duzavo_trace_set_option(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLULEN value, char mode) {
  if (option == SQL_OPT_TRACE) {
    if (value == SQL_OPT_TRACE_OFF) {
      trace_stop();
      return SQL_SUCCESS;
    }
    if (value != SQL_OPT_TRACE_ON) {
      PUSHSQLERR(hdbc, en_HY024);
      return SQL_ERROR;
    }
    trace_start();
    /* The application asked for a trace: say so when the file could not
     * be opened (the configuration switches have no caller to tell). */
    if (!ODBCSharedTraceFlag) {
      PUSHSQLERR(hdbc, en_IM013);
      return SQL_ERROR;
    }
    return SQL_SUCCESS;
  }

  const void *text = reinterpret_cast<const void *>(value);
  if (text == nullptr || text_is_empty(text, mode)) {
    PUSHSQLERR(hdbc, en_S1009);
    return SQL_ERROR;
  }
  /* A wide caller's name is held as UTF-8, the way connect-time names of
   * wide callers are; the getter decodes it the same way. */
  char *utf8 = nullptr;
  if (mode == 'W') {
    utf8 = dm_SQL_WtoU8(static_cast<const SQLWCHAR *>(text), SQL_NTS);
    if (utf8 == nullptr) {
      PUSHSQLERR(hdbc, en_S1001);
      return SQL_ERROR;
    }
  }
  SQLRETURN rc = SQL_SUCCESS;
  if (ODBCSharedTraceFlag) {
    /* The running trace keeps its file; stop it first to rename. */
    PUSHSQLERR(hdbc, en_IM013);
    rc = SQL_ERROR;
  } else {
    trace_set_filename(utf8 != nullptr ? utf8 : static_cast<const char *>(text));
  }
  free(utf8);
  return rc;
}

SQLRETURN _duzavo_trace_get_option(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLPOINTER value, SQLINTEGER size,
                                   SQLINTEGER *chars, char mode) {
  if (option == SQL_OPT_TRACE) {
    SQLUINTEGER on = ODBCSharedTraceFlag ? SQL_OPT_TRACE_ON : SQL_OPT_TRACE_OFF;
    if (value != nullptr) *static_cast<SQLUINTEGER *>(value) = on;
    return SQL_SUCCESS;
  }
  char *name = trace_get_filename();
  if (name == nullptr) {
    PUSHSQLERR(hdbc, en_HY001);
    return SQL_ERROR;
  }
  /* Names are narrow or UTF-8 text; a wide caller gets them decoded from
   * UTF-8, the form its own SQL_OPT_TRACEFILE was stored in. */
  int cut = _duzavo_opt_copy_out(name, mode == 'W' ? 'U' : 'A', mode, value,
                                 size, chars);
  free(name);
  if (cut && value != nullptr) {
    PUSHSQLERR(hdbc, en_01004);
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}
