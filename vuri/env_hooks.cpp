/*
 * env_hooks.cpp - the tracing switches run by the environment constructor
 * and destructor (henv.cpp) when the process-wide count of environments
 * goes from 0 to 1 and from 1 to 0.  Both run with duzavo_global_lock held.
 *
 * The first environment reads "Trace" and "TraceFile" from the "ODBC"
 * section of odbc.ini; a second or later environment reads nothing.  The
 * last environment's free closes the trace with its footer, so the next
 * first environment reads the section again.
 */
#include "connopt.h"
#include "trace.h"

void _duzavo_env_settracing(dm_henv_t *env) {
  (void)env;
  _duzavo_trace_read_section("ODBC");
}

void _duzavo_env_stoptracing(void) { trace_stop(); }
