/*
 * herr.h - the driver manager's own diagnostic records.
 *
 * A handle keeps a short list of records, newest first.  A record holds a
 * code: the code is the row of sqlerrmsg_tab that gives its SQLSTATE and
 * its message text.  Only the record posted when a driver library cannot
 * be opened carries a text of its own (code en_00000 with the loader's
 * error text); that text is copied into the record, which owns it.
 *
 * Bodies never touch a handle's list directly: they post with
 *
 *     _duzavo_post_error(handle, en_HY010);
 *
 * which takes the handle's diagnostic guard (see vuri.h), so that a push
 * from a body that runs without duzavo_global_lock cannot collide with the
 * S1010 record that a refused second call pushes under that lock.
 */
#ifndef VURI_HERR_H
#define VURI_HERR_H

#include <sql.h>

/*
 * The SQLSTATE table, one row per line: X(SQLSTATE, text).  The order is
 * the order of sqlerrmsg_tab, so a row's code is its position; the enum
 * below and the table in herr.cpp are both made from this list.
 */
#define DM_SQLSTATE_ROWS(X)                                                  \
  X(00000, "")                                                               \
  X(01000, "General warning")                                                \
  X(01002, "Disconnect error")                                               \
  X(01004, "Data truncated")                                                 \
  X(01006, "Privilege not revoked")                                          \
  X(01S00, "Invalid connection string attribute")                            \
  X(01S01, "Error in row")                                                   \
  X(01S02, "Optional value changed")                                         \
  X(01S03, "No rows updated or deleted")                                     \
  X(01S04, "More than one row updated or deleted")                           \
  X(01S08, "Error saving file DSN")                                          \
  X(07001, "Wrong number of parameters")                                     \
  X(07006, "Restricted data type attribute violation")                       \
  X(08001, "Unable to connect to data source")                               \
  X(08002, "Connection in use")                                              \
  X(08003, "Connect not open")                                               \
  X(08004, "Data source rejected establishment of connection")               \
  X(08007, "Connection failure during transaction")                          \
  X(08S01, "Communication link failure")                                     \
  X(21S01, "Insert value list does not match")                               \
  X(21S02, "Degree of derived table does not match column list")             \
  X(22001, "String data right truncation")                                   \
  X(22003, "Numeric value out of range")                                     \
  X(22005, "Error in assignment")                                            \
  X(22008, "Datetime field overflow")                                        \
  X(22012, "Division by zero")                                               \
  X(22026, "String data, length mismatch")                                   \
  X(23000, "Integrity constraint violation")                                 \
  X(24000, "Invalid cursor state")                                           \
  X(25000, "Invalid transaction state")                                      \
  X(28000, "Invalid authorization specification")                            \
  X(34000, "Invalid cursor name")                                            \
  X(37000, "Syntax error or access violation")                               \
  X(3C000, "Duplicate cursor name")                                          \
  X(40001, "Serialization failure")                                          \
  X(42000, "Syntax error or access violation")                               \
  X(70100, "Operation aborted")                                              \
  X(HY001, "Memory allocation error")                                        \
  X(HY009, "Invalid use of null pointer")                                    \
  X(HY010, "Function sequence error")                                        \
  X(HY017, "Invalid use of an automatically allocated descriptor handle")    \
  X(HY024, "Invalid attribute value")                                        \
  X(HY091, "Invalid descriptor field identifier")                            \
  X(HY092, "Invalid attribute/option identifier")                            \
  X(HY110, "Invalid driver completion")                                      \
  X(HYC00, "Optional feature not implemented")                               \
  X(IM001, "Driver does not support this function")                          \
  X(IM002, "Data source name not found and no default driver specified. "    \
           "Driver could not be loaded")                                     \
  X(IM003, "Specified driver could not be loaded")                           \
  X(IM004, "Driver's SQLAllocEnv() failed")                                  \
  X(IM005, "Driver's SQLAllocConnect() failed")                              \
  X(IM006, "Driver's SQLSetConnectOption failed")                            \
  X(IM007, "No data source or driver specified, dialog prohibited")          \
  X(IM008, "Dialog failed")                                                  \
  X(IM009, "Unable to load translation DLL")                                 \
  X(IM010, "Data source name too long")                                      \
  X(IM011, "Driver name too long")                                           \
  X(IM012, "DRIVER keyword syntax error")                                    \
  X(IM013, "Trace file error")                                               \
  X(IM014, "Invalid name of File DSN")                                       \
  X(IM015, "Corrupt file data source")                                       \
  X(S0001, "Base table or view already exists")                              \
  X(S0002, "Base table not found")                                           \
  X(S0011, "Index already exists")                                           \
  X(S0012, "Index not found")                                                \
  X(S0021, "Column already exists")                                          \
  X(S0022, "Column not found")                                               \
  X(S0023, "No default for column")                                          \
  X(S1000, "General error")                                                  \
  X(S1001, "Memory allocation failure")                                      \
  X(S1002, "Invalid column number")                                          \
  X(S1003, "Program type out of range")                                      \
  X(S1004, "SQL data type out of range")                                     \
  X(S1008, "Operation canceled")                                             \
  X(S1009, "Invalid argument value")                                         \
  X(S1010, "Function sequence error")                                        \
  X(S1011, "Operation invalid at this time")                                 \
  X(S1012, "Invalid transaction operation code specified")                   \
  X(S1015, "No cursor name available")                                       \
  X(S1090, "Invalid string or buffer length")                                \
  X(S1091, "Descriptor type out of range")                                   \
  X(S1092, "Option type out of range")                                       \
  X(S1093, "Invalid parameter number")                                       \
  X(S1094, "Invalid scale value")                                            \
  X(S1095, "Function type out of range")                                     \
  X(S1096, "Information type out of range")                                  \
  X(S1097, "Column type out of range")                                       \
  X(S1098, "Scope type out of range")                                        \
  X(S1099, "Nullable type out of range")                                     \
  X(S1100, "Uniqueness option type out of range")                            \
  X(S1101, "Accuracy option type out of range")                              \
  X(S1103, "Direction option out of range")                                  \
  X(S1104, "Invalid precision value")                                        \
  X(S1105, "Invalid parameter type")                                         \
  X(S1106, "Fetch type out of range")                                        \
  X(S1107, "Row value out of range")                                         \
  X(S1108, "Concurrency option out of range")                                \
  X(S1109, "Invalid cursor position")                                        \
  X(S1110, "Invalid driver completion")                                      \
  X(S1111, "Invalid bookmark value")                                         \
  X(S1C00, "Driver not capable")                                             \
  X(S1T00, "Timeout expired")

/* Codes of the rows: en_HY010 is the row of HY010, and so on. */
enum dm_errcode {
#define DM_ERR_ENUM(state, text) en_##state,
  DM_SQLSTATE_ROWS(DM_ERR_ENUM)
#undef DM_ERR_ENUM
  en_sqlstate_end /* 102: the code of the end entry of sqlerrmsg_tab */
};

/* Rows whose SQLGetDiagField class origin is "ODBC 3.0": HY001 to IM014. */
#define DM_ERR_ODBC3_FIRST en_HY001
#define DM_ERR_ODBC3_LAST en_IM014

/* One row of sqlerrmsg_tab. */
typedef struct sqlerrmsg {
  int code;
  const char *stat; /* 5 characters */
  const char *msg;
} sqlerrmsg_t;

/* One diagnostic record of the driver manager. */
typedef struct dm_err {
  int code;           /* row of sqlerrmsg_tab, 0 to 101 */
  int position;       /* 0 for the oldest record; newest + 1 = count */
  char *message;      /* own copy replacing the table text, or NULL */
  struct dm_err *older;
} dm_err_t;

/* A list holds at most this many records. */
#define DM_MAX_ERR_RECORDS 64

extern "C" const sqlerrmsg_t sqlerrmsg_tab[en_sqlstate_end + 1];
/* The message prefix of SQLError and SQLGetDiagRec. */
extern "C" const char *const sqlerrhd;

extern "C" {

/*
 * List operations.  They work on a bare list and do not lock: call them
 * on a handle's list only through the guarded handle helpers of vuri.h
 * (_duzavo_post_error, _duzavo_clear_diag), or while holding that
 * handle's diagnostic guard.
 */

/* Pushes a record onto the list whose newest record is herr (NULL: empty)
 * and returns the new newest record.  The message, when given, is copied.
 * A full list (64 records) keeps its length: its newest record takes the
 * new code and message.  Without memory the list is returned unchanged. */
dm_err_t *_duzavo_pushsqlerr(dm_err_t *herr, int code, const char *msg);
/* Frees the newest record; returns the next older (NULL when none). */
dm_err_t *_duzavo_popsqlerr(dm_err_t *herr);
/* Frees every record of the list. */
void _duzavo_freesqlerrlist(dm_err_t *herr);
int error_rec_count(const dm_err_t *herr);
/* The record at position n (0 is the oldest), or NULL. */
dm_err_t *get_nth_error(dm_err_t *herr, int n);
/* SQLSTATE of a record (S1009 shows as HY009); NULL when unknown. */
const char *_duzavo_getsqlstate(const dm_err_t *herr, const sqlerrmsg_t *tab);
/* Message of a record: its own text, else the table text; NULL when
 * unknown. */
const char *_duzavo_getsqlerrmsg(const dm_err_t *herr, const sqlerrmsg_t *tab);

}  // extern "C"

#endif /* VURI_HERR_H */
