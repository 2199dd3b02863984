/*
 * header_values.h - the values of the public headers that drivers and
 * applications rely on, as one list shared by the C and the C++ side of
 * the header test.  Include it after the five public headers.
 *
 * VURI_HEADER_VALUES(X) calls X(expression, expected) for every entry.
 * VURI_W_FUNCTIONS(X) calls X(name) for every function whose plain name
 * maps to a W form under UNICODE (sqlucode.h and odbcinst.h).
 */
#ifndef VURI_TEST_HEADER_VALUES_H
#define VURI_TEST_HEADER_VALUES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One list entry as one compiler evaluated it. The struct is plain C and the functions that hand
   out these tables sit inside extern "C", so a table built in a C unit can be read by a C++ test.
   The reader gets a bare pointer and a count and frees nothing, so the array and its strings have
   to outlive the call. Actual and expected are kept side by side, so a reader can tell a value
   that is wrong in one language from a value on which C and C++ disagree. */
struct vuri_header_value {
    /* Spelling rather than value: the entry for SQL_NTS carries "SQL_NTS", not "-3". It labels a
       failed comparison, and it is also how the test knows that row i of the C table and row i of
       the C++ table are the same entry before it compares their values. A table that stored the
       expanded text would fail that string comparison for each constant defined as a macro, even
       with the right numbers. */
    const char *expr;      /* the expression as written in the list */
    /* A signed 64-bit type, so that one field holds everything in the list without loss: negative
       codes such as SQL_DIAG_CURSOR_ROW_COUNT (-1249), flags such as SQL_CVT_GUID (0x01000000,
       which is 16777216), sizes, and the 0 or 1 of a comparison. With an unsigned or narrower
       field, negative codes could come back as large positive numbers or two different constants
       could look alike. */
    long long   actual;    /* its value as the compiler saw it */
    /* Usually a literal, but not in every entry: the handle sizes expect sizeof(void *), so this
       side is evaluated by the same compiler as the actual value and follows its pointer width.
       Sizes such as sizeof(SQLLEN) are fixed at 8 instead and therefore tie the list to a 64-bit
       platform. The test compares expected with actual inside one table; between the C and the C++
       table it compares only the spelling and the actual value. */
    long long   expected;  /* the value of the standard / this platform */
};

/* One function name before and after macro expansion in a unit that defines UNICODE. For
   SQLConnect the pair should read "SQLConnect" and "SQLConnectW". If the header lacks a mapping,
   both strings come out equal, which is how a forgotten define shows up. The preprocessor does all
   the work: filling this struct neither calls the function nor takes its address, so no library
   has to be linked for it. */
struct vuri_header_name {
    /* Has to come from # applied directly to the macro parameter. An operand of # is not
       macro-expanded, so the name keeps its short form even where UNICODE turns it into something
       else. Taken through VURI_XSTR instead, it would equal the expanded field and the pair could
       no longer show whether a mapping took place. */
    const char *plain;     /* the plain function name */
    /* The result of VURI_XSTR on the same name. It depends on the macros in force where the table
       is expanded, not where this header is included, so UNICODE must be defined before the public
       headers are read in that unit. Without UNICODE the same expression gives back the plain
       name, which the narrow test relies on. */
    const char *expanded;  /* what the name expands to in that unit */
};

/* values_c.c: the list as evaluated by the C compiler. */
const struct vuri_header_value *vuri_header_values_c(size_t *count);
/* unicode_c.c: the names as expanded by the C compiler with UNICODE. */
const struct vuri_header_name *vuri_header_unicode_names_c(size_t *count);
/* unicode_c.c: a few values that depend on UNICODE, from the C compiler. */
const struct vuri_header_value *vuri_header_unicode_values_c(size_t *count);

#ifdef __cplusplus
}
#endif

/* The inner half of a two-step conversion to text. It quotes its argument exactly as it arrives:
   used directly, VURI_STR_(SQLConnect) is "SQLConnect" even where SQLConnect is a macro. It takes
   a single argument, so something that expands to text with a bare comma cannot pass through the
   pair. */
#define VURI_STR_(x) #x
/* Here x is not next to # or ##, so the preprocessor expands it fully before VURI_STR_ quotes it.
   With SQLConnect defined as SQLConnectW the steps are VURI_XSTR(SQLConnect),
   VURI_STR_(SQLConnectW), "SQLConnectW"; with no such define the result is "SQLConnect". Folding
   the two macros into one would lose the expansion, and the mapping checks would see the plain
   name in both modes. Only object-like macros are followed, because a function-like macro needs
   parentheses after its name to expand. */
#define VURI_XSTR(x) VURI_STR_(x)

/* X supplies its own separators, since entries are joined by spaces alone, and must apply # to its
   first parameter itself: passing it through another macro first would expand the constant. Each
   line but the last ends in a backslash, and comments inside must be block comments, because a
   line comment would swallow the rest of the list. Values may repeat, as SQL_NTS and SQL_VARBINARY
   are both -3, so only spelling and position identify an entry. Entries like (SQLLEN)-1 < 0 test
   signedness: an unsigned type turns -1 into its maximum, for SQLUSMALLINT 65535, which is above
   zero. */
#define VURI_HEADER_VALUES(X) \
    /* return codes */ \
    X(SQL_SUCCESS, 0) \
    X(SQL_SUCCESS_WITH_INFO, 1) \
    X(SQL_STILL_EXECUTING, 2) \
    X(SQL_NEED_DATA, 99) \
    X(SQL_NO_DATA, 100) \
    X(SQL_NO_DATA_FOUND, 100) \
    X(SQL_PARAM_DATA_AVAILABLE, 101) \
    X(SQL_ERROR, -1) \
    X(SQL_INVALID_HANDLE, -2) \
    X(SQL_SUCCEEDED(SQL_SUCCESS), 1) \
    X(SQL_SUCCEEDED(SQL_SUCCESS_WITH_INFO), 1) \
    X(SQL_SUCCEEDED(SQL_NO_DATA), 0) \
    X(SQL_SUCCEEDED(SQL_ERROR), 0) \
    X(SQL_SUCCEEDED(SQL_STILL_EXECUTING), 0) \
    /* lengths and indicators */ \
    X(SQL_NTS, -3) \
    X(SQL_NTSL, -3) \
    X(SQL_NULL_DATA, -1) \
    X(SQL_DATA_AT_EXEC, -2) \
    X(SQL_NO_TOTAL, -4) \
    X(SQL_DEFAULT_PARAM, -5) \
    X(SQL_IGNORE, -6) \
    X(SQL_LEN_DATA_AT_EXEC_OFFSET, -100) \
    X(SQL_LEN_DATA_AT_EXEC(10), -110) \
    X(SQL_LEN_DATA_AT_EXEC(0), -100) \
    X(SQL_MAX_MESSAGE_LENGTH, 512) \
    X(SQL_MAX_DSN_LENGTH, 32) \
    X(SQL_SQLSTATE_SIZE, 5) \
    X(SQL_IS_POINTER, -4) \
    X(SQL_IS_UINTEGER, -5) \
    X(SQL_IS_INTEGER, -6) \
    X(SQL_IS_USMALLINT, -7) \
    X(SQL_IS_SMALLINT, -8) \
    /* handles */ \
    X(SQL_HANDLE_ENV, 1) \
    X(SQL_HANDLE_DBC, 2) \
    X(SQL_HANDLE_STMT, 3) \
    X(SQL_HANDLE_DESC, 4) \
    X(SQL_HANDLE_SENV, 5) \
    X(SQL_NULL_HANDLE, 0) \
    /* environment attributes */ \
    X(SQL_ATTR_ODBC_VERSION, 200) \
    X(SQL_ATTR_CONNECTION_POOLING, 201) \
    X(SQL_ATTR_CP_MATCH, 202) \
    X(SQL_ATTR_OUTPUT_NTS, 10001) \
    X(SQL_OV_ODBC2, 2) \
    X(SQL_OV_ODBC3, 3) \
    X(SQL_OV_ODBC3_80, 380) \
    X(SQL_CP_OFF, 0) \
    X(SQL_CP_ONE_PER_DRIVER, 1) \
    X(SQL_CP_ONE_PER_HENV, 2) \
    X(SQL_CP_STRICT_MATCH, 0) \
    X(SQL_CP_RELAXED_MATCH, 1) \
    /* connection attributes and options */ \
    X(SQL_ACCESS_MODE, 101) \
    X(SQL_AUTOCOMMIT, 102) \
    X(SQL_LOGIN_TIMEOUT, 103) \
    X(SQL_OPT_TRACE, 104) \
    X(SQL_OPT_TRACEFILE, 105) \
    X(SQL_TRANSLATE_DLL, 106) \
    X(SQL_TRANSLATE_OPTION, 107) \
    X(SQL_TXN_ISOLATION, 108) \
    X(SQL_CURRENT_QUALIFIER, 109) \
    X(SQL_ODBC_CURSORS, 110) \
    X(SQL_QUIET_MODE, 111) \
    X(SQL_PACKET_SIZE, 112) \
    X(SQL_ATTR_CONNECTION_TIMEOUT, 113) \
    X(SQL_ATTR_DISCONNECT_BEHAVIOR, 114) \
    X(SQL_ATTR_ANSI_APP, 115) \
    X(SQL_ATTR_ENLIST_IN_DTC, 1207) \
    X(SQL_ATTR_ENLIST_IN_XA, 1208) \
    X(SQL_ATTR_CONNECTION_DEAD, 1209) \
    X(SQL_ATTR_AUTO_IPD, 10001) \
    X(SQL_ATTR_METADATA_ID, 10014) \
    X(SQL_ATTR_TRACE, 104) \
    X(SQL_ATTR_TRACEFILE, 105) \
    X(SQL_ATTR_CURRENT_CATALOG, 109) \
    X(SQL_OPT_TRACE_OFF, 0) \
    X(SQL_OPT_TRACE_ON, 1) \
    X(SQL_AUTOCOMMIT_ON, 1) \
    X(SQL_MODE_READ_ONLY, 1) \
    X(SQL_CUR_USE_DRIVER, 2) \
    X(SQL_LOGIN_TIMEOUT_DEFAULT, 15) \
    /* statement attributes and options */ \
    X(SQL_QUERY_TIMEOUT, 0) \
    X(SQL_MAX_ROWS, 1) \
    X(SQL_NOSCAN, 2) \
    X(SQL_MAX_LENGTH, 3) \
    X(SQL_ASYNC_ENABLE, 4) \
    X(SQL_BIND_TYPE, 5) \
    X(SQL_CURSOR_TYPE, 6) \
    X(SQL_CONCURRENCY, 7) \
    X(SQL_KEYSET_SIZE, 8) \
    X(SQL_ROWSET_SIZE, 9) \
    X(SQL_SIMULATE_CURSOR, 10) \
    X(SQL_RETRIEVE_DATA, 11) \
    X(SQL_USE_BOOKMARKS, 12) \
    X(SQL_GET_BOOKMARK, 13) \
    X(SQL_ROW_NUMBER, 14) \
    X(SQL_ATTR_ENABLE_AUTO_IPD, 15) \
    X(SQL_ATTR_FETCH_BOOKMARK_PTR, 16) \
    X(SQL_ATTR_PARAM_BIND_OFFSET_PTR, 17) \
    X(SQL_ATTR_PARAM_BIND_TYPE, 18) \
    X(SQL_ATTR_PARAM_OPERATION_PTR, 19) \
    X(SQL_ATTR_PARAM_STATUS_PTR, 20) \
    X(SQL_ATTR_PARAMS_PROCESSED_PTR, 21) \
    X(SQL_ATTR_PARAMSET_SIZE, 22) \
    X(SQL_ATTR_ROW_BIND_OFFSET_PTR, 23) \
    X(SQL_ATTR_ROW_OPERATION_PTR, 24) \
    X(SQL_ATTR_ROW_STATUS_PTR, 25) \
    X(SQL_ATTR_ROWS_FETCHED_PTR, 26) \
    X(SQL_ATTR_ROW_ARRAY_SIZE, 27) \
    X(SQL_ATTR_ROW_BIND_TYPE, 5) \
    X(SQL_ATTR_APP_ROW_DESC, 10010) \
    X(SQL_ATTR_APP_PARAM_DESC, 10011) \
    X(SQL_ATTR_IMP_ROW_DESC, 10012) \
    X(SQL_ATTR_IMP_PARAM_DESC, 10013) \
    X(SQL_ATTR_CURSOR_SCROLLABLE, -1) \
    X(SQL_ATTR_CURSOR_SENSITIVITY, -2) \
    X(SQL_CURSOR_FORWARD_ONLY, 0) \
    X(SQL_CURSOR_KEYSET_DRIVEN, 1) \
    X(SQL_CURSOR_DYNAMIC, 2) \
    X(SQL_CURSOR_STATIC, 3) \
    X(SQL_CONCUR_READ_ONLY, 1) \
    X(SQL_CONCUR_LOCK, 2) \
    X(SQL_CONCUR_ROWVER, 3) \
    X(SQL_CONCUR_VALUES, 4) \
    X(SQL_UB_VARIABLE, 2) \
    /* SQLGetInfo types */ \
    X(SQL_MAX_DRIVER_CONNECTIONS, 0) \
    X(SQL_ACTIVE_STATEMENTS, 1) \
    X(SQL_DATA_SOURCE_NAME, 2) \
    X(SQL_DRIVER_HDBC, 3) \
    X(SQL_DRIVER_HENV, 4) \
    X(SQL_DRIVER_HSTMT, 5) \
    X(SQL_DRIVER_NAME, 6) \
    X(SQL_DRIVER_VER, 7) \
    X(SQL_FETCH_DIRECTION, 8) \
    X(SQL_ODBC_API_CONFORMANCE, 9) \
    X(SQL_ODBC_VER, 10) \
    X(SQL_SERVER_NAME, 13) \
    X(SQL_DATABASE_NAME, 16) \
    X(SQL_DBMS_NAME, 17) \
    X(SQL_DBMS_VER, 18) \
    X(SQL_CURSOR_COMMIT_BEHAVIOR, 23) \
    X(SQL_CURSOR_ROLLBACK_BEHAVIOR, 24) \
    X(SQL_IDENTIFIER_QUOTE_CHAR, 29) \
    X(SQL_TXN_CAPABLE, 46) \
    X(SQL_USER_NAME, 47) \
    X(SQL_GETDATA_EXTENSIONS, 81) \
    X(SQL_DRIVER_HLIB, 76) \
    X(SQL_DRIVER_ODBC_VER, 77) \
    X(SQL_QUALIFIER_LOCATION, 114) \
    X(SQL_OJ_CAPABILITIES, 115) \
    X(SQL_ACTIVE_ENVIRONMENTS, 116) \
    X(SQL_DRIVER_HDESC, 135) \
    X(SQL_DM_VER, 171) \
    X(SQL_INSERT_STATEMENT, 172) \
    X(SQL_CONVERT_GUID, 173) \
    X(SQL_XOPEN_CLI_YEAR, 10000) \
    X(SQL_CURSOR_SENSITIVITY, 10001) \
    X(SQL_MAX_IDENTIFIER_LEN, 10005) \
    X(SQL_ASYNC_MODE, 10021) \
    X(SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 10022) \
    X(SQL_DTC_TRANSITION_COST, 1750) \
    X(SQL_CATALOG_NAME_SEPARATOR, 41) \
    X(SQL_SCHEMA_TERM, 39) \
    X(SQL_INFO_DRIVER_START, 1000) \
    X(SQL_CVT_GUID, 0x01000000L) \
    X(SQL_CA1_BULK_ADD, 0x00010000L) \
    X(SQL_GD_ANY_COLUMN, 1) \
    X(SQL_GD_BOUND, 8) \
    X(SQL_TXN_SERIALIZABLE, 8) \
    X(SQL_TXN_REPEATABLE_READ, 4) \
    X(SQL_CB_PRESERVE, 2) \
    X(SQL_OIC_LEVEL2, 3) \
    /* SQL types */ \
    X(SQL_UNKNOWN_TYPE, 0) \
    X(SQL_CHAR, 1) \
    X(SQL_NUMERIC, 2) \
    X(SQL_DECIMAL, 3) \
    X(SQL_INTEGER, 4) \
    X(SQL_SMALLINT, 5) \
    X(SQL_FLOAT, 6) \
    X(SQL_REAL, 7) \
    X(SQL_DOUBLE, 8) \
    X(SQL_DATETIME, 9) \
    X(SQL_VARCHAR, 12) \
    X(SQL_DATE, 9) \
    X(SQL_TIME, 10) \
    X(SQL_TIMESTAMP, 11) \
    X(SQL_INTERVAL, 10) \
    X(SQL_TYPE_DATE, 91) \
    X(SQL_TYPE_TIME, 92) \
    X(SQL_TYPE_TIMESTAMP, 93) \
    X(SQL_LONGVARCHAR, -1) \
    X(SQL_BINARY, -2) \
    X(SQL_VARBINARY, -3) \
    X(SQL_LONGVARBINARY, -4) \
    X(SQL_BIGINT, -5) \
    X(SQL_TINYINT, -6) \
    X(SQL_BIT, -7) \
    X(SQL_WCHAR, -8) \
    X(SQL_WVARCHAR, -9) \
    X(SQL_WLONGVARCHAR, -10) \
    X(SQL_GUID, -11) \
    X(SQL_INTERVAL_YEAR, 101) \
    X(SQL_INTERVAL_DAY_TO_SECOND, 110) \
    X(SQL_INTERVAL_MINUTE_TO_SECOND, 113) \
    X(SQL_ALL_TYPES, 0) \
    X(SQL_DEFAULT, 99) \
    X(SQL_ARD_TYPE, -99) \
    X(SQL_APD_TYPE, -100) \
    X(SQL_CODE_TIMESTAMP, 3) \
    /* C types */ \
    X(SQL_C_CHAR, 1) \
    X(SQL_C_WCHAR, -8) \
    X(SQL_C_LONG, 4) \
    X(SQL_C_SHORT, 5) \
    X(SQL_C_FLOAT, 7) \
    X(SQL_C_DOUBLE, 8) \
    X(SQL_C_NUMERIC, 2) \
    X(SQL_C_DEFAULT, 99) \
    X(SQL_C_DATE, 9) \
    X(SQL_C_TIME, 10) \
    X(SQL_C_TIMESTAMP, 11) \
    X(SQL_C_TYPE_DATE, 91) \
    X(SQL_C_TYPE_TIME, 92) \
    X(SQL_C_TYPE_TIMESTAMP, 93) \
    X(SQL_C_INTERVAL_YEAR, 101) \
    X(SQL_C_INTERVAL_MINUTE_TO_SECOND, 113) \
    X(SQL_C_BINARY, -2) \
    X(SQL_C_BIT, -7) \
    X(SQL_C_SBIGINT, -25) \
    X(SQL_C_UBIGINT, -27) \
    X(SQL_C_TINYINT, -6) \
    X(SQL_C_SLONG, -16) \
    X(SQL_C_SSHORT, -15) \
    X(SQL_C_STINYINT, -26) \
    X(SQL_C_ULONG, -18) \
    X(SQL_C_USHORT, -17) \
    X(SQL_C_UTINYINT, -28) \
    X(SQL_C_GUID, -11) \
    X(SQL_C_BOOKMARK, -27) \
    X(SQL_C_VARBOOKMARK, -2) \
    X(SQL_SIGNED_OFFSET, -20) \
    X(SQL_UNSIGNED_OFFSET, -22) \
    /* function identifiers */ \
    X(SQL_API_ALL_FUNCTIONS, 0) \
    X(SQL_API_ODBC3_ALL_FUNCTIONS, 999) \
    X(SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, 250) \
    X(SQL_API_SQLALLOCCONNECT, 1) \
    X(SQL_API_SQLCOLATTRIBUTE, 6) \
    X(SQL_API_SQLCOLATTRIBUTES, 6) \
    X(SQL_API_SQLTRANSACT, 23) \
    X(SQL_API_SQLBULKOPERATIONS, 24) \
    X(SQL_API_SQLCOLUMNS, 40) \
    X(SQL_API_SQLDRIVERCONNECT, 41) \
    X(SQL_API_SQLGETDATA, 43) \
    X(SQL_API_SQLTABLES, 54) \
    X(SQL_API_SQLBROWSECONNECT, 55) \
    X(SQL_API_SQLDATASOURCES, 57) \
    X(SQL_API_SQLSETPOS, 68) \
    X(SQL_API_SQLTABLEPRIVILEGES, 70) \
    X(SQL_API_SQLDRIVERS, 71) \
    X(SQL_API_SQLBINDPARAMETER, 72) \
    X(SQL_API_SQLALLOCHANDLESTD, 73) \
    X(SQL_API_SQLALLOCHANDLE, 1001) \
    X(SQL_API_SQLBINDPARAM, 1002) \
    X(SQL_API_SQLGETENVATTR, 1012) \
    X(SQL_API_SQLGETSTMTATTR, 1014) \
    X(SQL_API_SQLSETCONNECTATTR, 1016) \
    X(SQL_API_SQLSETSTMTATTR, 1020) \
    X(SQL_API_SQLFETCHSCROLL, 1021) \
    /* diagnostics */ \
    X(SQL_DIAG_RETURNCODE, 1) \
    X(SQL_DIAG_NUMBER, 2) \
    X(SQL_DIAG_ROW_COUNT, 3) \
    X(SQL_DIAG_SQLSTATE, 4) \
    X(SQL_DIAG_NATIVE, 5) \
    X(SQL_DIAG_MESSAGE_TEXT, 6) \
    X(SQL_DIAG_DYNAMIC_FUNCTION, 7) \
    X(SQL_DIAG_CLASS_ORIGIN, 8) \
    X(SQL_DIAG_SUBCLASS_ORIGIN, 9) \
    X(SQL_DIAG_CONNECTION_NAME, 10) \
    X(SQL_DIAG_SERVER_NAME, 11) \
    X(SQL_DIAG_DYNAMIC_FUNCTION_CODE, 12) \
    X(SQL_DIAG_CURSOR_ROW_COUNT, -1249) \
    X(SQL_DIAG_ROW_NUMBER, -1248) \
    X(SQL_DIAG_COLUMN_NUMBER, -1247) \
    X(SQL_NO_ROW_NUMBER, -1) \
    X(SQL_ROW_NUMBER_UNKNOWN, -2) \
    X(SQL_DIAG_CREATE_INDEX, -1) \
    X(SQL_DIAG_SELECT_CURSOR, 85) \
    /* descriptor fields and column attributes */ \
    X(SQL_DESC_COUNT, 1001) \
    X(SQL_DESC_TYPE, 1002) \
    X(SQL_DESC_LENGTH, 1003) \
    X(SQL_DESC_OCTET_LENGTH_PTR, 1004) \
    X(SQL_DESC_DATETIME_INTERVAL_CODE, 1007) \
    X(SQL_DESC_INDICATOR_PTR, 1009) \
    X(SQL_DESC_DATA_PTR, 1010) \
    X(SQL_DESC_NAME, 1011) \
    X(SQL_DESC_UNNAMED, 1012) \
    X(SQL_DESC_OCTET_LENGTH, 1013) \
    X(SQL_DESC_ALLOC_TYPE, 1099) \
    X(SQL_DESC_ARRAY_SIZE, 20) \
    X(SQL_DESC_ARRAY_STATUS_PTR, 21) \
    X(SQL_DESC_BASE_COLUMN_NAME, 22) \
    X(SQL_DESC_BIND_TYPE, 25) \
    X(SQL_DESC_DATETIME_INTERVAL_PRECISION, 26) \
    X(SQL_DESC_LITERAL_PREFIX, 27) \
    X(SQL_DESC_NUM_PREC_RADIX, 32) \
    X(SQL_DESC_PARAMETER_TYPE, 33) \
    X(SQL_DESC_ROWVER, 35) \
    X(SQL_DESC_CONCISE_TYPE, 2) \
    X(SQL_DESC_DISPLAY_SIZE, 6) \
    X(SQL_DESC_UNSIGNED, 8) \
    X(SQL_DESC_FIXED_PREC_SCALE, 9) \
    X(SQL_DESC_UPDATABLE, 10) \
    X(SQL_DESC_AUTO_UNIQUE_VALUE, 11) \
    X(SQL_DESC_CASE_SENSITIVE, 12) \
    X(SQL_DESC_SEARCHABLE, 13) \
    X(SQL_DESC_TYPE_NAME, 14) \
    X(SQL_DESC_TABLE_NAME, 15) \
    X(SQL_DESC_SCHEMA_NAME, 16) \
    X(SQL_DESC_CATALOG_NAME, 17) \
    X(SQL_DESC_LABEL, 18) \
    X(SQL_COLUMN_COUNT, 0) \
    X(SQL_COLUMN_NAME, 1) \
    X(SQL_COLUMN_LENGTH, 3) \
    X(SQL_COLUMN_PRECISION, 4) \
    X(SQL_COLUMN_SCALE, 5) \
    X(SQL_COLUMN_NULLABLE, 7) \
    X(SQL_COLUMN_LABEL, 18) \
    X(SQL_COLUMN_DRIVER_START, 1000) \
    X(SQL_DESC_ALLOC_AUTO, 1) \
    X(SQL_DESC_ALLOC_USER, 2) \
    /* calls and their options */ \
    X(SQL_CLOSE, 0) \
    X(SQL_DROP, 1) \
    X(SQL_UNBIND, 2) \
    X(SQL_RESET_PARAMS, 3) \
    X(SQL_COMMIT, 0) \
    X(SQL_ROLLBACK, 1) \
    X(SQL_NO_NULLS, 0) \
    X(SQL_NULLABLE, 1) \
    X(SQL_NULLABLE_UNKNOWN, 2) \
    X(SQL_FETCH_NEXT, 1) \
    X(SQL_FETCH_FIRST, 2) \
    X(SQL_FETCH_LAST, 3) \
    X(SQL_FETCH_PRIOR, 4) \
    X(SQL_FETCH_ABSOLUTE, 5) \
    X(SQL_FETCH_RELATIVE, 6) \
    X(SQL_FETCH_BOOKMARK, 8) \
    X(SQL_FETCH_FIRST_USER, 31) \
    X(SQL_FETCH_FIRST_SYSTEM, 32) \
    X(SQL_DRIVER_NOPROMPT, 0) \
    X(SQL_DRIVER_COMPLETE, 1) \
    X(SQL_DRIVER_PROMPT, 2) \
    X(SQL_DRIVER_COMPLETE_REQUIRED, 3) \
    X(SQL_POSITION, 0) \
    X(SQL_REFRESH, 1) \
    X(SQL_UPDATE, 2) \
    X(SQL_DELETE, 3) \
    X(SQL_ADD, 4) \
    X(SQL_UPDATE_BY_BOOKMARK, 5) \
    X(SQL_DELETE_BY_BOOKMARK, 6) \
    X(SQL_FETCH_BY_BOOKMARK, 7) \
    X(SQL_LOCK_NO_CHANGE, 0) \
    X(SQL_LOCK_EXCLUSIVE, 1) \
    X(SQL_LOCK_UNLOCK, 2) \
    X(SQL_ENTIRE_ROWSET, 0) \
    X(SQL_ROW_SUCCESS, 0) \
    X(SQL_ROW_DELETED, 1) \
    X(SQL_ROW_UPDATED, 2) \
    X(SQL_ROW_NOROW, 3) \
    X(SQL_ROW_ADDED, 4) \
    X(SQL_ROW_ERROR, 5) \
    X(SQL_ROW_SUCCESS_WITH_INFO, 6) \
    X(SQL_PARAM_SUCCESS, 0) \
    X(SQL_PARAM_ERROR, 5) \
    X(SQL_PARAM_UNUSED, 7) \
    X(SQL_PARAM_DIAG_UNAVAILABLE, 1) \
    X(SQL_PARAM_TYPE_UNKNOWN, 0) \
    X(SQL_PARAM_INPUT, 1) \
    X(SQL_PARAM_INPUT_OUTPUT, 2) \
    X(SQL_RESULT_COL, 3) \
    X(SQL_PARAM_OUTPUT, 4) \
    X(SQL_RETURN_VALUE, 5) \
    X(SQL_BEST_ROWID, 1) \
    X(SQL_ROWVER, 2) \
    X(SQL_SCOPE_CURROW, 0) \
    X(SQL_SCOPE_SESSION, 2) \
    X(SQL_INDEX_UNIQUE, 0) \
    X(SQL_INDEX_ALL, 1) \
    X(SQL_QUICK, 0) \
    X(SQL_ENSURE, 1) \
    X(SQL_TABLE_STAT, 0) \
    X(SQL_PT_FUNCTION, 2) \
    X(SQL_NO_ACTION, 3) \
    X(SQL_NOT_DEFERRABLE, 7) \
    /* installer */ \
    X(ODBC_ADD_DSN, 1) \
    X(ODBC_CONFIG_DSN, 2) \
    X(ODBC_REMOVE_DSN, 3) \
    X(ODBC_ADD_SYS_DSN, 4) \
    X(ODBC_CONFIG_SYS_DSN, 5) \
    X(ODBC_REMOVE_SYS_DSN, 6) \
    X(ODBC_REMOVE_DEFAULT_DSN, 7) \
    X(ODBC_INSTALL_INQUIRY, 1) \
    X(ODBC_INSTALL_COMPLETE, 2) \
    X(ODBC_INSTALL_DRIVER, 1) \
    X(ODBC_REMOVE_DRIVER, 2) \
    X(ODBC_CONFIG_DRIVER, 3) \
    X(ODBC_CONFIG_DRIVER_MAX, 100) \
    X(ODBC_BOTH_DSN, 0) \
    X(ODBC_USER_DSN, 1) \
    X(ODBC_SYSTEM_DSN, 2) \
    X(ODBC_ERROR_GENERAL_ERR, 1) \
    X(ODBC_ERROR_INVALID_BUFF_LEN, 2) \
    X(ODBC_ERROR_INVALID_HWND, 3) \
    X(ODBC_ERROR_INVALID_STR, 4) \
    X(ODBC_ERROR_INVALID_REQUEST_TYPE, 5) \
    X(ODBC_ERROR_COMPONENT_NOT_FOUND, 6) \
    X(ODBC_ERROR_INVALID_NAME, 7) \
    X(ODBC_ERROR_INVALID_KEYWORD_VALUE, 8) \
    X(ODBC_ERROR_INVALID_DSN, 9) \
    X(ODBC_ERROR_INVALID_INF, 10) \
    X(ODBC_ERROR_REQUEST_FAILED, 11) \
    X(ODBC_ERROR_INVALID_PATH, 12) \
    X(ODBC_ERROR_LOAD_LIB_FAILED, 13) \
    X(ODBC_ERROR_INVALID_PARAM_SEQUENCE, 14) \
    X(ODBC_ERROR_INVALID_LOG_FILE, 15) \
    X(ODBC_ERROR_USER_CANCELED, 16) \
    X(ODBC_ERROR_USAGE_UPDATE_FAILED, 17) \
    X(ODBC_ERROR_CREATE_DSN_FAILED, 18) \
    X(ODBC_ERROR_WRITING_SYSINFO_FAILED, 19) \
    X(ODBC_ERROR_REMOVE_DSN_FAILED, 20) \
    X(ODBC_ERROR_OUT_OF_MEM, 21) \
    X(ODBC_ERROR_OUTPUT_STRING_TRUNCATED, 22) \
    /* the ABI of this platform */ \
    X(sizeof(SQLCHAR), 1) \
    X(sizeof(SQLWCHAR), 4) \
    X(sizeof(SQLSMALLINT), 2) \
    X(sizeof(SQLUSMALLINT), 2) \
    X(sizeof(SQLINTEGER), 4) \
    X(sizeof(SQLUINTEGER), 4) \
    X(sizeof(SQLLEN), 8) \
    X(sizeof(SQLULEN), 8) \
    X(sizeof(SQLSETPOSIROW), 8) \
    X(sizeof(SQLROWCOUNT), 8) \
    X(sizeof(SQLROWSETSIZE), 8) \
    X(sizeof(SQLROWOFFSET), 8) \
    X(sizeof(SQLBIGINT), 8) \
    X(sizeof(SQLUBIGINT), 8) \
    X(sizeof(SQLRETURN), 2) \
    X(sizeof(SQLHANDLE), sizeof(void *)) \
    X(sizeof(SQLHENV), sizeof(void *)) \
    X(sizeof(SQLHWND), sizeof(void *)) \
    X(sizeof(SQLPOINTER), sizeof(void *)) \
    X(sizeof(BOOKMARK), 8) \
    X(sizeof(WORD), 2) \
    X(sizeof(DWORD), 4) \
    X(sizeof(BOOL), 4) \
    X(sizeof(UWORD), 2) \
    X(sizeof(SDWORD), 4) \
    X(sizeof(WCHAR), 4) \
    X(sizeof(DATE_STRUCT), 6) \
    X(sizeof(TIME_STRUCT), 6) \
    X(sizeof(TIMESTAMP_STRUCT), 16) \
    X(sizeof(SQL_NUMERIC_STRUCT), 19) \
    X(sizeof(SQLGUID), 16) \
    X(sizeof(SQL_INTERVAL_STRUCT), 28) \
    X(SQL_MAX_NUMERIC_LEN, 16) \
    X((SQLLEN)-1 < 0, 1) \
    X((SQLULEN)-1 > 0, 1) \
    X((SQLSETPOSIROW)-1 > 0, 1) \
    X((SQLINTEGER)-1 < 0, 1) \
    X((SQLSMALLINT)-1 < 0, 1) \
    X((SQLUSMALLINT)-1 > 0, 1) \
    X((SQLCHAR)-1 > 0, 1) \
    X(ODBCVER, 0x0380)

/* Every plain name that maps to a W form under UNICODE. */
#define VURI_W_FUNCTIONS(X) \
    X(SQLColAttribute) \
    X(SQLColAttributes) \
    X(SQLConnect) \
    X(SQLDescribeCol) \
    X(SQLError) \
    X(SQLExecDirect) \
    X(SQLGetConnectAttr) \
    X(SQLGetCursorName) \
    X(SQLSetDescField) \
    X(SQLGetDescField) \
    X(SQLGetDescRec) \
    X(SQLGetDiagField) \
    X(SQLGetDiagRec) \
    X(SQLPrepare) \
    X(SQLSetConnectAttr) \
    X(SQLSetCursorName) \
    X(SQLColumns) \
    X(SQLGetConnectOption) \
    X(SQLGetInfo) \
    X(SQLGetTypeInfo) \
    X(SQLSetConnectOption) \
    X(SQLSpecialColumns) \
    X(SQLStatistics) \
    X(SQLTables) \
    X(SQLDataSources) \
    X(SQLDriverConnect) \
    X(SQLBrowseConnect) \
    X(SQLColumnPrivileges) \
    X(SQLGetStmtAttr) \
    X(SQLSetStmtAttr) \
    X(SQLForeignKeys) \
    X(SQLNativeSql) \
    X(SQLPrimaryKeys) \
    X(SQLProcedureColumns) \
    X(SQLProcedures) \
    X(SQLTablePrivileges) \
    X(SQLDrivers) \
    X(SQLGetPrivateProfileString) \
    X(SQLWritePrivateProfileString) \
    X(SQLReadFileDSN) \
    X(SQLWriteFileDSN) \
    X(SQLValidDSN) \
    X(SQLInstallerError) \
    X(SQLPostInstallerError) \
    X(SQLGetKeywordValue) \
    X(SQLSetKeywordValue) \
    X(SQLConfigDataSource) \
    X(SQLGetInstalledDrivers) \
    X(SQLInstallDriverEx)

/* A hand-kept number that must equal the count of X calls in VURI_W_FUNCTIONS: 37 names from the
   ODBC API, SQLColAttribute to SQLDrivers, plus 12 installer names, SQLGetPrivateProfileString to
   SQLInstallDriverEx, make 49. Nothing in this header ties the two together, so adding or removing
   a name means changing this line in the same edit. It gives code that walks a table of names a
   size to check against that does not come from expanding the list itself, so a name dropped by
   accident can be noticed. */
#define VURI_W_FUNCTION_COUNT 49

#endif /* VURI_TEST_HEADER_VALUES_H */
