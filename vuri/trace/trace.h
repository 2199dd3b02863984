/*
 * trace.h - the trace file and its call records.
 *
 * The trace state is guarded by duzavo_global_lock: every function here
 * is called with that lock held.
 */
#ifndef VURI_TRACE_H
#define VURI_TRACE_H

#include <sqltypes.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Set while a trace stream is open; every entry tests it. */
extern int ODBCSharedTraceFlag __attribute__((visibility("default")));

void trace_set_appname(const char *name) __attribute__((visibility("default")));
void trace_set_filename(const char *templ);
char *trace_get_filename(void);
void trace_start(void);
void trace_stop(void);
void trace_emit(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void trace_emitc(char c);
void trace_emit_string(const SQLCHAR *text, SQLLEN len, int is_utf8);
void trace_emit_binary(const unsigned char *bytes, SQLLEN len);
/* Starts one record: roll-over check, time stamp, ENTER or EXIT line. */
void _trace_print_function(int fn_index, int leave, int retcode);

#ifdef __cplusplus
}
#endif

#endif /* VURI_TRACE_H */
