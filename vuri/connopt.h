/*
 * connopt.h - connection options and attributes, and the tracing
 * switches.
 *
 * The four bodies behind SQLSetConnectOption, SQLGetConnectOption,
 * SQLSetConnectAttr and SQLGetConnectAttr (plain, A and W entries; the
 * mode character tells the caller's width) run with duzavo_global_lock
 * released, protected by the connection's busy flag.  The tracing switches
 * of traceswitch.cpp change the trace state of trace.cpp, which
 * duzavo_global_lock guards: the option bodies take the lock around them,
 * every other caller already holds it.  So the bodies are called only
 * without the lock (from their entries).
 */
#ifndef VURI_CONNOPT_H
#define VURI_CONNOPT_H

#include "vuri.h"

extern "C" {

/* ---- Option and attribute bodies (connopt.cpp) ------------------------- */

SQLRETURN _duzavo_SetConnectOption(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLULEN value, char mode);
/* Text options are written for the ODBC 2 buffer of 256 characters. */
SQLRETURN _duzavo_GetConnectOption(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLPOINTER value, char mode);
SQLRETURN SQLSetConnectAttr_Internal(dm_hdbc_t *hdbc, SQLINTEGER attr,
                                     SQLPOINTER value, SQLINTEGER len,
                                     char mode);
SQLRETURN SQLGetConnectAttr_Internal(dm_hdbc_t *hdbc, SQLINTEGER attr,
                                     SQLPOINTER value, SQLINTEGER buflen,
                                     SQLINTEGER *plen, char mode);

/* Copies a terminated text into a caller's buffer of the caller's width
 * (mode 'A' or 'W') holding size characters, cut only where the
 * copy-out rule cuts; form is the text's own: 'A' narrow, 'W' wide, 'U'
 * UTF-8.  Its full length in the caller's characters goes through *chars
 * when that is given.  Returns 0, or 1 when the text was cut (a NULL
 * buffer only asks for the length and is never cut). */
int _duzavo_opt_copy_out(const void *text, char form, char mode,
                         SQLPOINTER buf, SQLINTEGER size, SQLINTEGER *chars);

/* ---- Tracing switches (traceswitch.cpp; lock held by the caller) ------- */

/* Reads "TraceFile" and "Trace" from a section of odbc.ini (user and
 * system files): the name always becomes the template of the next start,
 * and "on", "yes" or "1" in any case starts tracing. */
void _duzavo_trace_read_section(const char *section);

/* The connect-time switch for a data source (a terminated narrow text; a
 * wide caller's name already in UTF-8).  Always SQL_SUCCESS. */
SQLRETURN _duzavo_con_settracing(dm_hdbc_t *hdbc, const char *dsn,
                                 SQLSMALLINT len, char mode);

/* SQL_OPT_TRACE and SQL_OPT_TRACEFILE.  The setter posts its errors on
 * hdbc.  The getter writes the value: for the file name a text of the
 * caller's width into a buffer of size characters, its full length in
 * characters through *chars when that is given; 01004 when it was cut.
 * Lock held by the caller. */
SQLRETURN _duzavo_trace_set_option(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLULEN value, char mode);
SQLRETURN _duzavo_trace_get_option(dm_hdbc_t *hdbc, SQLUSMALLINT option,
                                   SQLPOINTER value, SQLINTEGER size,
                                   SQLINTEGER *chars, char mode);

}  // extern "C"

#endif /* VURI_CONNOPT_H */
