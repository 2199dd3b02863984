/*
 * tracefmt.h - the argument lines of a trace record.
 *
 * After the record header (_trace_print_function in trace.h) a tracer
 * writes one line, or one box of lines, per argument of its function.  The
 * writers for each kind of argument live here:
 *
 *   trace_format.cpp   handles, numbers, pointers to numbers, texts, and the
 *                      C type, SQL type, direction and buffer-length codes;
 *   Decoders.cpp       the ODBC codes with a name table (attributes,
 *                      options, fetch orientations, completion types, ...);
 *   DriverConnect.cpp  connect strings, with their passwords masked;
 *   Functions.cpp      function identifiers and the SQLGetFunctions answer;
 *   ColAttribute.cpp   column attribute values;
 *   Results.cpp        the SQLSetPos row and the nullable indicator;
 *   Info.cpp           the information types and values of SQLGetInfo;
 *   GetData.cpp        the data fetched by SQLGetData.
 *
 * Every argument line begins with two tabs and a label, the argument's ODBC
 * type name, in a field of 15 columns.  A value line goes on with three
 * blanks and the value; a pointer line with a blank, "*", a blank and the
 * pointer.  Texts follow in the 40-column box of trace_emit_string.
 *
 * The show switch of the pointer writers says whether the value behind the
 * pointer may be read: inputs at entry, outputs only after a successful
 * call (trace_call below).  Nothing is ever read through a null pointer,
 * and a text is never read beyond the length or buffer size its call gave.
 *
 * Like the rest of the trace, these run under duzavo_global_lock and keep
 * no state.
 */
#ifndef VURI_TRACEFMT_H
#define VURI_TRACEFMT_H

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "trace.h"

/* ------------------------------------------------------------------------
 * One record of a tracer: writes the header when it is made and answers
 * the show switch of each class of argument.
 * --------------------------------------------------------------------- */
struct trace_call {
  int leave;
  int rc;
  trace_call(int fn, int leave_, int rc_) : leave(leave_), rc(rc_) {
    _trace_print_function(fn, leave, rc);
  }
  /* Inputs: read at entry only. */
  int E() const { return leave != 1; }
  /* Outputs: read at exit after SQL_SUCCESS or SQL_SUCCESS_WITH_INFO. */
  int S() const {
    return leave == 1 && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO);
  }
  /* The few outputs read at every exit, whatever the return code. */
  int X() const { return leave == 1; }
  /* Never read. */
  int N() const { return 0; }
};

/* The text of a pointer as the trace shows it: "%p", or "0x0" for NULL. */
struct trace_ptr {
  char text[32];
  explicit trace_ptr(const void *p);
};

/* One entry of a table from code to name. */
struct trace_name {
  SQLINTEGER code;
  const char *name;
};

/* The name of code in the table of n entries, or fallback. */
const char *trace_name_of(const trace_name *table, size_t n, SQLINTEGER code,
                          const char *fallback);
template <size_t N>
inline const char *trace_name_of(const trace_name (&table)[N], SQLINTEGER code,
                                 const char *fallback) {
  return trace_name_of(table, N, code, fallback);
}

/* Labels of the value lines. */
extern const char kTrSmallint[];  /* "SQLSMALLINT" */
extern const char kTrUSmallint[]; /* "SQLUSMALLINT" */
extern const char kTrInteger[];   /* "SQLINTEGER" */
extern const char kTrPointer[];   /* "SQLPOINTER" */
extern const char kTrLen[];       /* "SQLLEN" */

/* The common line shapes. */
void trace_line_code(const char *label, long code, const char *name);
void trace_line_number(const char *label, long number);
void trace_line_ptr_name(const char *label, const void *p, const char *name);
void trace_line_ptr(const char *label, const void *p);
/* One line of the text box holding name, cut to 40 columns. */
void trace_line_boxed(const char *name);

/* ------------------------------------------------------------------------
 * Handles, numbers, pointers and texts.
 * --------------------------------------------------------------------- */
void _trace_handletype(SQLSMALLINT type);
/* type selects the label: 0 any handle, 1 to 5 the handle types. */
void _trace_handle(SQLSMALLINT type, SQLHANDLE handle);
void _trace_handle_p(SQLSMALLINT type, const SQLHANDLE *handle, int show);

void _trace_smallint(SQLSMALLINT value);
void _trace_usmallint(SQLUSMALLINT value);
/* The integer lines take the standard's full width of the arguments they
 * show (a SQLLEN keyset size, a SQLULEN column size or option value). */
void _trace_integer(SQLLEN value);
void _trace_uinteger(SQLULEN value);
void _trace_len(SQLLEN value);
void _trace_ulen(SQLULEN value);
void _trace_pointer(const void *p);
void _trace_stringlen(const char *label, SQLINTEGER len);

void _trace_smallint_p(const SQLSMALLINT *p, int show);
void _trace_usmallint_p(const SQLUSMALLINT *p, int show);
void _trace_integer_p(const SQLINTEGER *p, int show);
void _trace_uinteger_p(const SQLUINTEGER *p, int show);
void _trace_len_p(const SQLLEN *p, int show);
void _trace_ulen_p(const SQLULEN *p, int show);

/*
 * A text and its length: len is the length (low 16 bits) or SQL_NTS; with
 * a length pointer plen, the length is the value behind it and len is the
 * size of the output buffer, which caps what is read.  Wide lengths count
 * characters.
 */
void _trace_string(const SQLCHAR *text, SQLINTEGER len, const SQLSMALLINT *plen,
                   int show);
void _trace_string_w(const SQLWCHAR *text, SQLINTEGER len,
                     const SQLSMALLINT *plen, int show);

/*
 * The units of a text that a text writer reads, or -1 for none.  Without
 * a length pointer: the low 16 bits of len, or the text's length for
 * SQL_NTS (a 32-bit length whose low 16 bits merely read -3 is not
 * SQL_NTS: such a text need not be terminated).  With one: the value
 * behind it, and len is the size of the output buffer, so a longer value
 * (the driver cut the text) is cut to the buffer less its terminator and
 * nothing beyond the caller's buffer is read.
 */
/* The pointer line of a text (the null-pointer line for none); returns
 * show when the text itself may follow, else 0. */
int trace_text_head(const char *label, const void *text, int show);

SQLLEN trace_text_units(const SQLCHAR *text, SQLINTEGER len,
                        const SQLSMALLINT *plen);
SQLLEN trace_text_units(const SQLWCHAR *text, SQLINTEGER len,
                        const SQLSMALLINT *plen);

void _trace_c_type(SQLSMALLINT type);
void _trace_inouttype(SQLSMALLINT type);
void _trace_sql_type(SQLSMALLINT type);
void _trace_sql_type_p(const SQLSMALLINT *p, int show);
void _trace_sql_subtype(const SQLSMALLINT *type, const SQLSMALLINT *sub,
                        int show);
void _trace_bufferlen(SQLINTEGER len);

/* ------------------------------------------------------------------------
 * Code decoders: the code, taken at the decoder's width, and its name.
 * --------------------------------------------------------------------- */
/* Every decoder: its name, its table of names (Decoders.cpp), its label,
 * the width it takes the code at (16-bit unsigned or signed, 32-bit signed)
 * and the text shown for a code that the table lacks. */
#define TRACE_DECODER_TABLE(X)                                                \
  X(_trace_connattr_type, kConnAttrs, kTrInteger, kS32,                       \
    "unknown connection attribute")                                           \
  X(_trace_connopt_type, kConnOptions, kTrUSmallint, kU16,                    \
    "unknown connection attribute")                                           \
  X(_trace_envattr_type, kEnvAttrs, kTrInteger, kS32,                         \
    "unknown environment attribute")                                          \
  X(_trace_stmtattr_type, kStmtAttrs, kTrInteger, kS32,                       \
    "unknown statement attribute")                                            \
  X(_trace_stmtopt_type, kStmtOptions, kTrUSmallint, kU16,                    \
    "unknown statement option")                                               \
  X(_trace_descfield_type, kDescFields, kTrUSmallint, kS16,                   \
    "unknown field identifier")                                               \
  X(_trace_colattr3_type, kColAttr3Fields, kTrUSmallint, kU16,                \
    "unknown option")                                                         \
  X(_trace_colattr2_type, kColAttr2Fields, kTrUSmallint, kU16,                \
    "unknown option")                                                         \
  X(_trace_diag_type, kDiagFields, kTrUSmallint, kS16,                        \
    "unknown diag identifier")                                                \
  X(_trace_typeinfo, kTypeInfoTypes, kTrSmallint, kS16, "unknown type")       \
  X(_trace_fetchtype, kFetchTypes, kTrUSmallint, kU16, "unknown fetch type")  \
  X(_trace_direction, kDirections, kTrUSmallint, kU16, "unknown direction")   \
  X(_trace_freestmt_option, kFreeStmtOptions, kTrUSmallint, kU16,             \
    "invalid option")                                                         \
  X(_trace_tran_completion, kTranCompletions, kTrSmallint, kS16,              \
    "invalid completion type")                                                \
  X(_trace_drvcn_completion, kDriverCompletions, kTrUSmallint, kU16,          \
    "invalid completion value")                                               \
  X(_trace_setpos_oper, kSetPosOperations, kTrUSmallint, kU16,                \
    "unknown operation")                                                      \
  X(_trace_setpos_lock, kSetPosLocks, kTrUSmallint, kU16,                     \
    "unknown lock type")                                                      \
  X(_trace_scrollopt_type, kScrollConcurrency, kTrUSmallint, kU16,            \
    "unknown scroll option")                                                  \
  X(_trace_stats_unique, kStatsUnique, kTrUSmallint, kU16, "unknown option")  \
  X(_trace_stats_accuracy, kStatsAccuracy, kTrUSmallint, kU16,                \
    "unknown option")                                                         \
  X(_trace_spcols_type, kSpecialColumnTypes, kTrUSmallint, kU16,              \
    "unknown column type")                                                    \
  X(_trace_spcols_scope, kSpecialColumnScopes, kTrUSmallint, kU16,            \
    "unknown scope")                                                          \
  X(_trace_spcols_null, kSpecialColumnNulls, kTrUSmallint, kU16,              \
    "unknown option")                                                         

#define TRACE_DECLARE_DECODER(NAME, TABLE, LABEL, WIDTH, FALLBACK) \
  void NAME(SQLINTEGER code);
TRACE_DECODER_TABLE(TRACE_DECLARE_DECODER)
#undef TRACE_DECLARE_DECODER

/* Function identifiers: labelled, or as a box line (labelled 0). */
void _trace_func_name(SQLUSMALLINT id, int labelled);
void _trace_func_result(SQLUSMALLINT id, const SQLUSMALLINT *supported,
                        int show);

void _trace_setpos_irow(SQLUSMALLINT row);
void _trace_desc_null(const SQLSMALLINT *p, int show);
void _trace_colattr3_data(SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT buflen, const SQLSMALLINT *plen,
                          const SQLLEN *num, int wide, int show);

/* Connect strings, shown only with every PWD value masked. */
void _trace_connstr(const SQLCHAR *text, SQLINTEGER len,
                    const SQLSMALLINT *plen, int show);
void _trace_connstr_w(const SQLWCHAR *text, SQLINTEGER len,
                      const SQLSMALLINT *plen, int show);
void _trace_connstr_hidepwd(char *text);

/* ------------------------------------------------------------------------
 * The information display of SQLGetInfo and the data display of
 * SQLGetData.
 * --------------------------------------------------------------------- */
void _trace_getinfo(SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT buflen,
                    const SQLSMALLINT *plen, int show, char mode);
void _trace_data(SQLSMALLINT ctype, SQLPOINTER value, SQLLEN buflen,
                 const SQLLEN *ind, int show);

/* ------------------------------------------------------------------------
 * One body for a narrow tracer and its wide twin: these pick the narrow
 * or the wide writer by the type of the text.
 * --------------------------------------------------------------------- */
inline void trace_text(const SQLCHAR *text, SQLINTEGER len,
                       const SQLSMALLINT *plen, int show) {
  _trace_string(text, len, plen, show);
}
inline void trace_text(const SQLWCHAR *text, SQLINTEGER len,
                       const SQLSMALLINT *plen, int show) {
  _trace_string_w(text, len, plen, show);
}
inline void trace_connstr(const SQLCHAR *text, SQLINTEGER len,
                          const SQLSMALLINT *plen, int show) {
  _trace_connstr(text, len, plen, show);
}
inline void trace_connstr(const SQLWCHAR *text, SQLINTEGER len,
                          const SQLSMALLINT *plen, int show) {
  _trace_connstr_w(text, len, plen, show);
}

#endif /* VURI_TRACEFMT_H */
