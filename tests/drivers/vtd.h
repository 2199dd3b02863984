/*
 * vtd.h - control API of the test drivers (libvtd_<variant>.so).
 *
 * A test reaches these functions with dlopen() of the driver's path and
 * dlsym(); tests/support/test_driver.h wraps them.  Every variant exports
 * the same control API; each loaded library keeps its own state.  All
 * functions may be called from any thread at any time.
 *
 * Function names given to the script calls ("func") match either the exact
 * entry the driver manager calls ("SQLExecDirectW") or the function's plain
 * name ("SQLExecDirect"), which then covers its plain, A and W entries.
 * The exact name is looked at first.
 */
#ifndef VURI_TESTS_VTD_H
#define VURI_TESTS_VTD_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/* Forgets every script, result, scripted output, information value,
 * pending diagnostic, the log and the counters, and opens the gate.  Live
 * handles stay valid (their diagnostics are cleared). */
void vtd_reset(void);

/* The variant name, "narrow3" for libvtd_narrow3.so, copied into buf.
 * Returns the full length. */
int vtd_variant(char *buf, int size);

/* --- The call log --------------------------------------------------------
 * One line per call received, in the order of entry:
 *   SQLExecDirectW StatementHandle=S1 StatementText=W"select 1" TextLength=-3 => SQL_SUCCESS
 * Handles are named by kind and number (E1, D1, S1, X1 for descriptors);
 * text is quoted with C escapes, prefixed W when it came wide; pointers
 * are 0x... or NULL; keys beginning with '*' are outputs of the call.
 * " => RC" is added when the call returns.  Lines beginning with '@' are
 * driver events: @PARAM gives a parameter value read at execution. */
int vtd_log_count(void);
/* Copies line i (0 = oldest) into buf, terminated and cut to size; returns
 * its full length, or -1 when there is no such line. */
int vtd_log_line(int i, char *buf, int size);
/* Copies all lines, each ended by '\n'; returns the full length. */
size_t vtd_log_text(char *buf, size_t size);
void vtd_log_clear(void);

/* --- Scripted return codes -----------------------------------------------
 * The next `times` calls of func return rc.  Scripts for one function
 * queue up in order.  SQL_SUCCESS and SQL_SUCCESS_WITH_INFO let the call
 * do its work and then replace its return code when it succeeded; every
 * other code (SQL_ERROR, SQL_NO_DATA, SQL_NEED_DATA, SQL_STILL_EXECUTING,
 * SQL_INVALID_HANDLE) is returned without doing anything.  So
 * vtd_script_rc("SQLExecute", SQL_STILL_EXECUTING, 2) gives two
 * SQL_STILL_EXECUTING and then the real execution. */
void vtd_script_rc(const char *func, short rc, int times);

/* --- Diagnostics ---------------------------------------------------------
 * Adds a diagnostic record.  handle is a handle of this driver, or NULL
 * for "the next call that returns SQL_ERROR or SQL_SUCCESS_WITH_INFO",
 * which gets all pending records on its handle.  A scripted SQL_ERROR or
 * SQL_SUCCESS_WITH_INFO without a pending record posts HY000 or 01000
 * with the message "[vtd] scripted <rc> from <entry>".
 * Returns 0, or -1 for a handle that is not live. */
int vtd_push_diag(void *handle, const char *sqlstate, int native, const char *message);

/* --- Result sets ---------------------------------------------------------
 * Scripts the results of an SQL text (exact match), of a catalog function
 * (key "@SQLTables", "@SQLColumns", ..., "@SQLGetTypeInfo") or the default
 * for every other text (key "*").  script_text NULL removes the key.  The script is
 * a list of lines:
 *   col NAME TYPE [SIZE [DIGITS]] [null|notnull] [nototal]
 *                           (nototal: a value cut into pieces reports
 *                            SQL_NO_TOTAL as its length)
 *   row V1 | V2 | ...       (NULL, or "quoted text" with C escapes;
 *                            binary columns take hexadecimal digits)
 *   rowcount N              (SQLRowCount of this result)
 *   params N                (SQLNumParams; else the number of '?')
 *   next                    (a further result, for SQLMoreResults)
 * TYPE is an SQL type name without SQL_ (VARCHAR, INTEGER, TYPE_DATE, ...)
 * or a number.  Returns 0, or -1 with the reason in vtd_last_error(). */
int vtd_set_result(const char *key, const char *script_text);
int vtd_last_error(char *buf, int size);

/* --- Scripted outputs ----------------------------------------------------
 * The text a function returns: SQLDriverConnect (completed connect
 * string; default: the input), SQLBrowseConnect (the string returned with
 * SQL_NEED_DATA), SQLNativeSql (default: the input), SQLGetCursorName
 * (default: "SQL_CUR" and the statement number).  NULL removes it. */
void vtd_set_output(const char *func, const char *text);

/* SQLGetInfo answers: a text, or an integer of 2, 4 or 8 bytes.  These
 * replace the built-in answer or add a type the driver did not know. */
void vtd_set_info_text(int info_type, const char *text);
void vtd_set_info_int(int info_type, unsigned long value, int size);

/* SQLGetFunctions: overrides the answer for one SQL_API_ number (which is
 * otherwise worked out from the driver's exports). */
void vtd_set_function(int function_id, int supported);

/* --- Gate ----------------------------------------------------------------
 * Arms the gate for the next call of func: that call is logged, then
 * waits until vtd_gate_release() (or an SQLCancel of its statement, after
 * which it fails with HY008 "Operation canceled"). */
void vtd_gate_arm(const char *func);
/* Waits up to timeout_ms for a call to reach the armed gate; 1 when one
 * is waiting there, 0 on time-out. */
int vtd_gate_wait_entered(int timeout_ms);
void vtd_gate_release(void);

/* --- Concurrency ---------------------------------------------------------
 * Every entry counts the threads inside the driver; the highest count
 * seen since the last reset is the maximum concurrency.  A delay makes
 * every call stay inside that long, so overlaps show. */
int vtd_max_concurrency(void);
int vtd_active_calls(void);
void vtd_reset_concurrency(void);
void vtd_set_delay_us(unsigned microseconds);

/* --- Handles -------------------------------------------------------------
 * Name of a live handle ("S1"), or "?" for anything else, copied into
 * buf; returns the full length. */
int vtd_handle_name(void *handle, char *buf, int size);
/* Number of live handles of an ODBC handle type (1 env ... 4 desc), or of
 * all types for 0. */
int vtd_live_handles(int handle_type);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* VURI_TESTS_VTD_H */
