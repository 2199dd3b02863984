/*
 * Functions.cpp - the tracer of SQLGetFunctions and the display of
 * function identifiers and of the supported-function answer.
 */
#include "tracefmt.h"
#include "tracer_sigs.h"
#include "vuri.h"

/* The SQL_API_ identifiers of the ODBC standard. */
static const trace_name kFunctionIds[] = {
    {0, "SQL_API_ALL_FUNCTIONS"}, {1, "SQL_API_SQLALLOCCONNECT"},
    {2, "SQL_API_SQLALLOCENV"}, {3, "SQL_API_SQLALLOCSTMT"},
    {4, "SQL_API_SQLBINDCOL"}, {5, "SQL_API_SQLCANCEL"},
    {6, "SQL_API_SQLCOLATTRIBUTE"}, {7, "SQL_API_SQLCONNECT"},
    {8, "SQL_API_SQLDESCRIBECOL"}, {9, "SQL_API_SQLDISCONNECT"},
    {10, "SQL_API_SQLERROR"}, {11, "SQL_API_SQLEXECDIRECT"},
    {12, "SQL_API_SQLEXECUTE"}, {13, "SQL_API_SQLFETCH"},
    {14, "SQL_API_SQLFREECONNECT"}, {15, "SQL_API_SQLFREEENV"},
    {16, "SQL_API_SQLFREESTMT"}, {17, "SQL_API_SQLGETCURSORNAME"},
    {18, "SQL_API_SQLNUMRESULTCOLS"}, {19, "SQL_API_SQLPREPARE"},
    {20, "SQL_API_SQLROWCOUNT"}, {21, "SQL_API_SQLSETCURSORNAME"},
    {22, "SQL_API_SQLSETPARAM"}, {23, "SQL_API_SQLTRANSACT"},
    {24, "SQL_API_SQLBULKOPERATIONS"}, {40, "SQL_API_SQLCOLUMNS"},
    {41, "SQL_API_SQLDRIVERCONNECT"}, {42, "SQL_API_SQLGETCONNECTOPTION"},
    {43, "SQL_API_SQLGETDATA"}, {44, "SQL_API_SQLGETFUNCTIONS"},
    {45, "SQL_API_SQLGETINFO"}, {46, "SQL_API_SQLGETSTMTOPTION"},
    {47, "SQL_API_SQLGETTYPEINFO"}, {48, "SQL_API_SQLPARAMDATA"},
    {49, "SQL_API_SQLPUTDATA"}, {50, "SQL_API_SQLSETCONNECTOPTION"},
    {51, "SQL_API_SQLSETSTMTOPTION"}, {52, "SQL_API_SQLSPECIALCOLUMNS"},
    {53, "SQL_API_SQLSTATISTICS"}, {54, "SQL_API_SQLTABLES"},
    {55, "SQL_API_SQLBROWSECONNECT"}, {56, "SQL_API_SQLCOLUMNPRIVILEGES"},
    {57, "SQL_API_SQLDATASOURCES"}, {58, "SQL_API_SQLDESCRIBEPARAM"},
    {59, "SQL_API_SQLEXTENDEDFETCH"}, {60, "SQL_API_SQLFOREIGNKEYS"},
    {61, "SQL_API_SQLMORERESULTS"}, {62, "SQL_API_SQLNATIVESQL"},
    {63, "SQL_API_SQLNUMPARAMS"}, {64, "SQL_API_SQLPARAMOPTIONS"},
    {65, "SQL_API_SQLPRIMARYKEYS"}, {66, "SQL_API_SQLPROCEDURECOLUMNS"},
    {67, "SQL_API_SQLPROCEDURES"}, {68, "SQL_API_SQLSETPOS"},
    {69, "SQL_API_SQLSETSCROLLOPTIONS"}, {70, "SQL_API_SQLTABLEPRIVILEGES"},
    {71, "SQL_API_SQLDRIVERS"}, {72, "SQL_API_SQLBINDPARAMETER"},
    {73, "SQL_API_SQLALLOCHANDLESTD"}, {999, "SQL_API_ODBC3_ALL_FUNCTIONS"},
    {1001, "SQL_API_SQLALLOCHANDLE"}, {1002, "SQL_API_SQLBINDPARAM"},
    {1003, "SQL_API_SQLCLOSECURSOR"}, {1004, "SQL_API_SQLCOPYDESC"},
    {1005, "SQL_API_SQLENDTRAN"}, {1006, "SQL_API_SQLFREEHANDLE"},
    {1007, "SQL_API_SQLGETCONNECTATTR"}, {1008, "SQL_API_SQLGETDESCFIELD"},
    {1009, "SQL_API_SQLGETDESCREC"}, {1010, "SQL_API_SQLGETDIAGFIELD"},
    {1011, "SQL_API_SQLGETDIAGREC"}, {1012, "SQL_API_SQLGETENVATTR"},
    {1014, "SQL_API_SQLGETSTMTATTR"}, {1016, "SQL_API_SQLSETCONNECTATTR"},
    {1017, "SQL_API_SQLSETDESCFIELD"}, {1018, "SQL_API_SQLSETDESCREC"},
    {1019, "SQL_API_SQLSETENVATTR"}, {1020, "SQL_API_SQLSETSTMTATTR"},
    {1021, "SQL_API_SQLFETCHSCROLL"},
};
static_assert(sizeof kFunctionIds / sizeof kFunctionIds[0] == 79,
              "the function identifier table");

/*
 * A function identifier, read as 16-bit unsigned: labelled, the decoded
 * line of the function argument; otherwise its name alone as a line of
 * the text box, the form of the list of supported functions.
 */
void _trace_func_name(SQLUSMALLINT id, int labelled) {
  const char *name = trace_name_of(kFunctionIds, id, "unknown function");
  if (labelled)
    trace_line_code(kTrUSmallint, id, name);
  else
    trace_emit_string((const SQLCHAR *)name, SQL_NTS, 0);
}

/*
 * The answer of SQLGetFunctions: for SQL_API_ALL_FUNCTIONS the names of
 * the identifiers 1 to 99 whose entry in the 100-word array is nonzero,
 * for SQL_API_ODBC3_ALL_FUNCTIONS the names of the identifiers 1 to 3999
 * whose bit is set in the 250-word bitmap (SQL_FUNC_EXISTS), and for any
 * other identifier the one word.  The ODBC 3 bitmap is not mentioned at
 * all when it is not shown.
 */
void _trace_func_result(SQLUSMALLINT id, const SQLUSMALLINT *supported,
                        int show) {
  if (id == SQL_API_ALL_FUNCTIONS) {
    _trace_usmallint_p(supported, 0);
    if (!show || supported == NULL) return;
    for (SQLUSMALLINT i = 1; i < 100; i++) {
      if (supported[i] != 0) _trace_func_name(i, 0);
    }
  } else if (id == SQL_API_ODBC3_ALL_FUNCTIONS) {
    if (!show) return;
    _trace_usmallint_p(supported, 0);
    if (supported == NULL) return;
    for (SQLUSMALLINT i = 1; i < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16; i++) {
      if ((supported[i >> 4] >> (i & 0xF)) & 1) _trace_func_name(i, 0);
    }
  } else {
    _trace_usmallint_p(supported, show);
  }
}

/* The answer is shown after success only, like every other output: after
 * a failure the array is the caller's, untouched. */
TRACER(SQLGetFunctions,
  _trace_handle(SQL_HANDLE_DBC, hdbc);
  _trace_func_name(id, 1);
  _trace_func_result(id, supported, t.S());
)
