/*
 * sql.h - ODBC core definitions and prototypes for Vuri.
 *
 * Written for this project from the published ODBC 3.x standard (3.8
 * level).  The prototypes are the 64-bit forms of the standard (SQLLEN,
 * SQLULEN and SQLPOINTER where the 64-bit ODBC 3.8 headers have them) and
 * are declared with default visibility: the libraries are built with
 * hidden visibility, and these declarations are what exports them.
 */
#ifndef VURI_SQL_H
#define VURI_SQL_H

#ifndef ODBCVER
/* An includer may define ODBCVER beforehand, and it must do so before sqltypes.h is pulled in just
   below. The value gates four names in this header: with 0x0351, SQL_PARAM_DATA_AVAILABLE,
   SQL_APD_TYPE, SQL_API_SQLCANCELHANDLE and the SQLCancelHandle prototype all vanish. */
#define ODBCVER 0x0380
#endif

#include "sqltypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Special length and indicator values ---- */
#define SQL_NULL_DATA             (-1)
/* Stored in a parameter's length/indicator variable in place of a byte count. Real lengths are
   never negative, so the negative codes cannot be mistaken for one. */
#define SQL_DATA_AT_EXEC          (-2)

/* ---- Return codes ---- */
#define SQL_SUCCESS                0
#define SQL_SUCCESS_WITH_INFO      1
/* Not an error, yet SQL_SUCCEEDED rejects it, because 100 & ~1 is still 100. Fetch loops can
   therefore stop on SQL_SUCCEEDED, but must compare with this code to tell the end of the data
   from a failure. */
#define SQL_NO_DATA              100
#if (ODBCVER >= 0x0380)
/* Reports that streamed output parameters are ready to be read. SQL_SUCCEEDED is false for it (101
   & ~1 is 100), so callers have to test for it by name. */
#define SQL_PARAM_DATA_AVAILABLE 101
#endif
#define SQL_ERROR                (-1)
#define SQL_INVALID_HANDLE       (-2)
/* The asynchronous call has not finished; the application repeats the same function on the same
   handle until another code comes back. */
#define SQL_STILL_EXECUTING        2
/* Execution is paused, waiting for data-at-execution parameters. The caller goes on with
   SQLParamData and SQLPutData, and must not treat this code as a failure. */
#define SQL_NEED_DATA             99

/* Clearing the low bit leaves zero only for 0 and 1, so one test covers both success codes.
   SQL_ERROR fails it because -1 & ~1 is -2. The argument is evaluated once, so a function call may
   be passed directly. */
#define SQL_SUCCEEDED(rc) ((((rc) & (~1)) == 0))

/* ---- Null-terminated strings ---- */
#define SQL_NTS                  (-3)
/* The same marker as SQL_NTS with type long, for contexts that need a long constant. */
#define SQL_NTSL                 (-3L)

/* ---- Lengths ---- */
#define SQL_MAX_MESSAGE_LENGTH   512
/* Characters in yyyy-mm-dd: 4 + 1 + 2 + 1 + 2 = 10. Like the two lengths that follow, it leaves
   out the terminating null, so a character buffer needs one more. */
#define SQL_DATE_LEN             10
#define SQL_TIME_LEN             8
/* Date, one separator and time: 10 + 1 + 8 = 19. Fractional seconds are not counted; a decimal
   point and three digits would make it 23. */
#define SQL_TIMESTAMP_LEN        19

/* ---- Handle types ---- */
#define SQL_HANDLE_ENV           1
/* Handles form a tree: a connection is allocated from an environment, and statements and explicit
   descriptors from a connection. The type code must match the handle passed with it, since the
   generic calls take an untyped SQLHANDLE. */
#define SQL_HANDLE_DBC           2
#define SQL_HANDLE_STMT          3
#define SQL_HANDLE_DESC          4

/* ---- Environment attribute ---- */
#define SQL_ATTR_OUTPUT_NTS      10001

/* ---- Connection attributes ---- */
#define SQL_ATTR_AUTO_IPD        10001
/* Attribute numbers are only unique within one kind of handle: 10001 is used above for both an
   environment and a connection attribute. This one also applies to statements, where it makes
   catalog functions treat name arguments as identifiers instead of search patterns. */
#define SQL_ATTR_METADATA_ID     10014

/* ---- Statement attributes ---- */
#define SQL_ATTR_APP_ROW_DESC        10010
#define SQL_ATTR_APP_PARAM_DESC      10011
/* The implementation descriptors belong to the statement and cannot be replaced, whereas the two
   application descriptors above may be set to an explicitly allocated descriptor. */
#define SQL_ATTR_IMP_ROW_DESC        10012
#define SQL_ATTR_IMP_PARAM_DESC      10013
#define SQL_ATTR_CURSOR_SCROLLABLE   (-1)
#define SQL_ATTR_CURSOR_SENSITIVITY  (-2)

/* SQL_ATTR_CURSOR_SCROLLABLE values */
#define SQL_NONSCROLLABLE        0
#define SQL_SCROLLABLE           1

/* ---- Descriptor fields ---- */
#define SQL_DESC_COUNT                  1001
/* Holds the verbose type. For dates and times that is SQL_DATETIME, and
   SQL_DESC_DATETIME_INTERVAL_CODE must be read as well to learn which one it is. */
#define SQL_DESC_TYPE                   1002
#define SQL_DESC_LENGTH                 1003
/* Address of the variable that receives the byte length. It is separate from
   SQL_DESC_INDICATOR_PTR, but binding through SQLBindCol points both at the same variable, which
   is why one StrLen_or_Ind can carry either a length or SQL_NULL_DATA. */
#define SQL_DESC_OCTET_LENGTH_PTR       1004
#define SQL_DESC_PRECISION              1005
#define SQL_DESC_SCALE                  1006
#define SQL_DESC_DATETIME_INTERVAL_CODE 1007
#define SQL_DESC_NULLABLE               1008
#define SQL_DESC_INDICATOR_PTR          1009
/* Setting this field binds the record and triggers a consistency check of its type fields, so the
   type, precision and scale should be set first. A null pointer unbinds the record. */
#define SQL_DESC_DATA_PTR               1010
#define SQL_DESC_NAME                   1011
#define SQL_DESC_UNNAMED                1012
/* Counted in bytes, unlike SQL_DESC_LENGTH, which counts characters for character data. The two
   differ when a character takes more than one byte. */
#define SQL_DESC_OCTET_LENGTH           1013
#define SQL_DESC_ALLOC_TYPE             1099

/* ---- Diagnostic fields ---- */
#define SQL_DIAG_RETURNCODE             1
/* Number of status records available. Return code, number, row count, dynamic function and its
   code are header fields, for which the record number is ignored; the other identifiers in this
   list need a record number of 1 or higher. */
#define SQL_DIAG_NUMBER                 2
#define SQL_DIAG_ROW_COUNT              3
/* A SQLSTATE has five characters, so a buffer for it needs six bytes with the terminating null. */
#define SQL_DIAG_SQLSTATE               4
#define SQL_DIAG_NATIVE                 5
#define SQL_DIAG_MESSAGE_TEXT           6
#define SQL_DIAG_DYNAMIC_FUNCTION       7
#define SQL_DIAG_CLASS_ORIGIN           8
#define SQL_DIAG_SUBCLASS_ORIGIN        9
#define SQL_DIAG_CONNECTION_NAME        10
#define SQL_DIAG_SERVER_NAME            11
#define SQL_DIAG_DYNAMIC_FUNCTION_CODE  12

/* SQL_DIAG_DYNAMIC_FUNCTION_CODE values */
#define SQL_DIAG_ALTER_DOMAIN           3
#define SQL_DIAG_ALTER_TABLE            4
#define SQL_DIAG_CALL                   7
#define SQL_DIAG_CREATE_ASSERTION       6
#define SQL_DIAG_CREATE_CHARACTER_SET   8
#define SQL_DIAG_CREATE_COLLATION       10
#define SQL_DIAG_CREATE_DOMAIN          23
/* Negative codes mark index statements, which the SQL standard does not define. Code that tests
   for a known statement must therefore not assume that valid values are positive. */
#define SQL_DIAG_CREATE_INDEX           (-1)
#define SQL_DIAG_CREATE_SCHEMA          64
#define SQL_DIAG_CREATE_TABLE           77
#define SQL_DIAG_CREATE_TRANSLATION     79
#define SQL_DIAG_CREATE_VIEW            84
#define SQL_DIAG_DELETE_WHERE           19
#define SQL_DIAG_DROP_ASSERTION         24
#define SQL_DIAG_DROP_CHARACTER_SET     25
#define SQL_DIAG_DROP_COLLATION         26
#define SQL_DIAG_DROP_DOMAIN            27
#define SQL_DIAG_DROP_INDEX             (-2)
#define SQL_DIAG_DROP_SCHEMA            31
#define SQL_DIAG_DROP_TABLE             32
#define SQL_DIAG_DROP_TRANSLATION       33
#define SQL_DIAG_DROP_VIEW              36
#define SQL_DIAG_DYNAMIC_DELETE_CURSOR  38
#define SQL_DIAG_DYNAMIC_UPDATE_CURSOR  81
#define SQL_DIAG_GRANT                  48
#define SQL_DIAG_INSERT                 50
#define SQL_DIAG_REVOKE                 59
#define SQL_DIAG_SELECT_CURSOR          85
/* Zero is the answer when the statement is not recognised, so it must not be taken for "no
   statement was executed". */
#define SQL_DIAG_UNKNOWN_STATEMENT      0
#define SQL_DIAG_UPDATE_WHERE           82

/* ---- SQL data types ---- */
#define SQL_UNKNOWN_TYPE         0
#define SQL_CHAR                 1
#define SQL_NUMERIC              2
#define SQL_DECIMAL              3
#define SQL_INTEGER              4
#define SQL_SMALLINT             5
#define SQL_FLOAT                6
#define SQL_REAL                 7
#define SQL_DOUBLE               8
/* Verbose type for all datetime values. The concise codes below are built from it as 9 * 10 plus
   the subcode, so a timestamp with subcode 3 becomes 93. */
#define SQL_DATETIME             9
#define SQL_VARCHAR              12

/* Concise datetime types */
#define SQL_TYPE_DATE            91
#define SQL_TYPE_TIME            92
#define SQL_TYPE_TIMESTAMP       93

/* SQL_ATTR_CURSOR_SENSITIVITY values (also SQL_CURSOR_SENSITIVITY) */
#define SQL_UNSPECIFIED          0
#define SQL_INSENSITIVE          1
#define SQL_SENSITIVE            2

/* SQLGetTypeInfo */
#define SQL_ALL_TYPES            0

/* Default C type for SQLGetData */
#define SQL_DEFAULT              99

/* SQLGetData: take the type from the ARD / APD */
#define SQL_ARD_TYPE             (-99)
#if (ODBCVER >= 0x0380)
/* Used with SQLGetData on a streamed output parameter, where the C type comes from the application
   parameter descriptor instead of the row descriptor. */
#define SQL_APD_TYPE             (-100)
#endif

/* Datetime subcodes */
#define SQL_CODE_DATE            1
/* Subcodes have meaning only next to SQL_DATETIME. By themselves they overlap the SQL type codes:
   2 is also SQL_NUMERIC. */
#define SQL_CODE_TIME            2
#define SQL_CODE_TIMESTAMP       3

/* ---- Booleans ---- */
#define SQL_FALSE                0
#define SQL_TRUE                 1

/* ---- Nullability ---- */
#define SQL_NO_NULLS             0
#define SQL_NULLABLE             1
/* A third state, so nullability must not be tested as a boolean: a plain non-zero check would
   treat unknown as nullable. */
#define SQL_NULLABLE_UNKNOWN     2

/* ---- SQL_DESC_SEARCHABLE / SQLGetTypeInfo SEARCHABLE ---- */
#define SQL_PRED_NONE            0
#define SQL_PRED_CHAR            1
/* Usable in any comparison except LIKE, while SQL_PRED_CHAR means usable with LIKE only. The two
   act as bits, and 1 | 2 = 3 describes a fully searchable column. */
#define SQL_PRED_BASIC           2

/* ---- SQL_DESC_UNNAMED values ---- */
#define SQL_NAMED                0
#define SQL_UNNAMED              1

/* ---- SQL_DESC_ALLOC_TYPE values ---- */
#define SQL_DESC_ALLOC_AUTO      1
#define SQL_DESC_ALLOC_USER      2

/* ---- SQLFreeStmt options ---- */
#define SQL_CLOSE                0
/* The only option here that frees the statement handle itself, after which it must not be used
   again. The other three leave the handle allocated and any prepared statement in place. */
#define SQL_DROP                 1
/* Releases all column bindings by setting the row descriptor's count to 0. SQL_RESET_PARAMS does
   the same for the parameter descriptor. */
#define SQL_UNBIND               2
#define SQL_RESET_PARAMS         3

/* ---- SQLFetchScroll orientations ---- */
#define SQL_FETCH_NEXT           1
#define SQL_FETCH_FIRST          2
#define SQL_FETCH_LAST           3
#define SQL_FETCH_PRIOR          4
/* FetchOffset is a row number, and a negative one counts back from the end: in a result of 100
   rows, -1 starts at row 100. Only absolute, relative and bookmark fetches use the offset. */
#define SQL_FETCH_ABSOLUTE       5
/* FetchOffset counts from the start of the current rowset, not from its last row. With the rowset
   at row 11, an offset of 5 moves to row 16. */
#define SQL_FETCH_RELATIVE       6

/* ---- SQLEndTran completion types ---- */
#define SQL_COMMIT               0
#define SQL_ROLLBACK             1

/* ---- Null handles ---- */
#define SQL_NULL_HENV            0
#define SQL_NULL_HDBC            0
#define SQL_NULL_HSTMT           0
#define SQL_NULL_HDESC           0
/* Passed as InputHandle when allocating an environment, which has no parent. As an integer
   constant zero it converts to a null pointer in both C and C++. */
#define SQL_NULL_HANDLE          0L

/* ---- SQLSpecialColumns ---- */
#define SQL_SCOPE_CURROW         0
/* Scopes are ordered from shortest to longest validity: while positioned on the row, for the
   transaction, for the session. A request names the minimum scope needed, so a longer one also
   satisfies it. */
#define SQL_SCOPE_TRANSACTION    1
#define SQL_SCOPE_SESSION        2

#define SQL_PC_UNKNOWN           0
#define SQL_PC_NON_PSEUDO        1
#define SQL_PC_PSEUDO            2

#define SQL_ROW_IDENTIFIER       1

/* ---- SQLStatistics ---- */
#define SQL_INDEX_UNIQUE         0
/* A value for the Unique argument of SQLStatistics. SQL_INDEX_CLUSTERED below is also 1 but
   belongs to the TYPE column of the result set, so the two groups must not be mixed. */
#define SQL_INDEX_ALL            1

#define SQL_INDEX_CLUSTERED      1
#define SQL_INDEX_HASHED         2
#define SQL_INDEX_OTHER          3

/* ---- SQLGetFunctions function identifiers (core) ---- */
#define SQL_API_SQLALLOCCONNECT      1
#define SQL_API_SQLALLOCENV          2
/* SQLGetFunctions can report every function at once in a bitmap of 16-bit words, where the
   identifier selects word id / 16 and bit id % 16. For 1001 that is word 62, bit 9. Identifiers
   are part of the binary interface and must not be renumbered. */
#define SQL_API_SQLALLOCHANDLE       1001
#define SQL_API_SQLALLOCSTMT         3
#define SQL_API_SQLBINDCOL           4
#define SQL_API_SQLBINDPARAM         1002
#define SQL_API_SQLCANCEL            5
#define SQL_API_SQLCLOSECURSOR       1003
#define SQL_API_SQLCOLATTRIBUTE      6
#define SQL_API_SQLCOLUMNS           40
#define SQL_API_SQLCONNECT           7
#define SQL_API_SQLCOPYDESC          1004
#define SQL_API_SQLDATASOURCES       57
#define SQL_API_SQLDESCRIBECOL       8
#define SQL_API_SQLDISCONNECT        9
#define SQL_API_SQLENDTRAN           1005
#define SQL_API_SQLERROR             10
#define SQL_API_SQLEXECDIRECT        11
#define SQL_API_SQLEXECUTE           12
#define SQL_API_SQLFETCH             13
#define SQL_API_SQLFETCHSCROLL       1021
#define SQL_API_SQLFREECONNECT       14
#define SQL_API_SQLFREEENV           15
#define SQL_API_SQLFREEHANDLE        1006
#define SQL_API_SQLFREESTMT          16
#define SQL_API_SQLGETCONNECTATTR    1007
#define SQL_API_SQLGETCONNECTOPTION  42
#define SQL_API_SQLGETCURSORNAME     17
#define SQL_API_SQLGETDATA           43
#define SQL_API_SQLGETDESCFIELD      1008
#define SQL_API_SQLGETDESCREC        1009
#define SQL_API_SQLGETDIAGFIELD      1010
#define SQL_API_SQLGETDIAGREC        1011
#define SQL_API_SQLGETENVATTR        1012
#define SQL_API_SQLGETFUNCTIONS      44
#define SQL_API_SQLGETINFO           45
#define SQL_API_SQLGETSTMTATTR       1014
#define SQL_API_SQLGETSTMTOPTION     46
#define SQL_API_SQLGETTYPEINFO       47
#define SQL_API_SQLNUMRESULTCOLS     18
#define SQL_API_SQLPARAMDATA         48
#define SQL_API_SQLPREPARE           19
#define SQL_API_SQLPUTDATA           49
#define SQL_API_SQLROWCOUNT          20
#define SQL_API_SQLSETCONNECTATTR    1016
#define SQL_API_SQLSETCONNECTOPTION  50
#define SQL_API_SQLSETCURSORNAME     21
#define SQL_API_SQLSETDESCFIELD      1017
#define SQL_API_SQLSETDESCREC        1018
#define SQL_API_SQLSETENVATTR        1019
#define SQL_API_SQLSETPARAM          22
#define SQL_API_SQLSETSTMTATTR       1020
#define SQL_API_SQLSETSTMTOPTION     51
#define SQL_API_SQLSPECIALCOLUMNS    52
#define SQL_API_SQLSTATISTICS        53
#define SQL_API_SQLTABLES            54
#define SQL_API_SQLTRANSACT          23
#if (ODBCVER >= 0x0380)
/* Guarded like the prototype further down, so code built for a lower ODBCVER can neither ask about
   the function nor call it by declaration. */
#define SQL_API_SQLCANCELHANDLE      1550
#endif

/* ---- SQLGetInfo information types (core) ---- */
#define SQL_MAX_DRIVER_CONNECTIONS          0
/* The long spelling is an alias for the same number, as are the other SQL_MAXIMUM_ names. Listing
   both spellings as cases of one switch is a duplicate-case error. */
#define SQL_MAXIMUM_DRIVER_CONNECTIONS      SQL_MAX_DRIVER_CONNECTIONS
#define SQL_MAX_CONCURRENT_ACTIVITIES       1
/* For this and the other numeric limits, 0 means no limit or an unknown one. Callers must check
   for it before using the value to cap or size anything. */
#define SQL_MAXIMUM_CONCURRENT_ACTIVITIES   SQL_MAX_CONCURRENT_ACTIVITIES
#define SQL_DATA_SOURCE_NAME                2
#define SQL_FETCH_DIRECTION                 8
#define SQL_SERVER_NAME                     13
#define SQL_SEARCH_PATTERN_ESCAPE           14
#define SQL_DBMS_NAME                       17
#define SQL_DBMS_VER                        18
#define SQL_ACCESSIBLE_TABLES               19
#define SQL_ACCESSIBLE_PROCEDURES           20
/* Answered with one of the SQL_CB_ values below. An application needs it before committing, to
   know whether its open cursors and prepared statements survive. */
#define SQL_CURSOR_COMMIT_BEHAVIOR          23
#define SQL_DATA_SOURCE_READ_ONLY           25
/* Answered with a single SQL_TXN_ bit, or 0 if the data source has no transactions, whereas
   SQL_TXN_ISOLATION_OPTION combines the bits of all supported levels. */
#define SQL_DEFAULT_TXN_ISOLATION           26
#define SQL_IDENTIFIER_CASE                 28
/* A single blank is returned when quoted identifiers are not supported, so a caller building SQL
   text has to check for it rather than wrap names in blanks. */
#define SQL_IDENTIFIER_QUOTE_CHAR           29
#define SQL_MAX_COLUMN_NAME_LEN             30
#define SQL_MAXIMUM_COLUMN_NAME_LENGTH      SQL_MAX_COLUMN_NAME_LEN
#define SQL_MAX_CURSOR_NAME_LEN             31
#define SQL_MAXIMUM_CURSOR_NAME_LENGTH      SQL_MAX_CURSOR_NAME_LEN
#define SQL_MAX_SCHEMA_NAME_LEN             32
#define SQL_MAXIMUM_SCHEMA_NAME_LENGTH      SQL_MAX_SCHEMA_NAME_LEN
#define SQL_MAX_CATALOG_NAME_LEN            34
#define SQL_MAXIMUM_CATALOG_NAME_LENGTH     SQL_MAX_CATALOG_NAME_LEN
#define SQL_MAX_TABLE_NAME_LEN              35
#define SQL_SCROLL_CONCURRENCY              43
#define SQL_TXN_CAPABLE                     46
#define SQL_TRANSACTION_CAPABLE             SQL_TXN_CAPABLE
#define SQL_USER_NAME                       47
#define SQL_TXN_ISOLATION_OPTION            72
#define SQL_TRANSACTION_ISOLATION_OPTION    SQL_TXN_ISOLATION_OPTION
#define SQL_INTEGRITY                       73
#define SQL_GETDATA_EXTENSIONS              81
#define SQL_NULL_COLLATION                  85
#define SQL_ALTER_TABLE                     86
#define SQL_ORDER_BY_COLUMNS_IN_SELECT      90
#define SQL_SPECIAL_CHARACTERS              94
#define SQL_MAX_COLUMNS_IN_GROUP_BY         97
#define SQL_MAXIMUM_COLUMNS_IN_GROUP_BY     SQL_MAX_COLUMNS_IN_GROUP_BY
#define SQL_MAX_COLUMNS_IN_INDEX            98
#define SQL_MAXIMUM_COLUMNS_IN_INDEX        SQL_MAX_COLUMNS_IN_INDEX
#define SQL_MAX_COLUMNS_IN_ORDER_BY         99
#define SQL_MAXIMUM_COLUMNS_IN_ORDER_BY     SQL_MAX_COLUMNS_IN_ORDER_BY
#define SQL_MAX_COLUMNS_IN_SELECT           100
#define SQL_MAXIMUM_COLUMNS_IN_SELECT       SQL_MAX_COLUMNS_IN_SELECT
#define SQL_MAX_COLUMNS_IN_TABLE            101
#define SQL_MAX_INDEX_SIZE                  102
#define SQL_MAXIMUM_INDEX_SIZE              SQL_MAX_INDEX_SIZE
#define SQL_MAX_ROW_SIZE                    104
#define SQL_MAXIMUM_ROW_SIZE                SQL_MAX_ROW_SIZE
#define SQL_MAX_STATEMENT_LEN               105
#define SQL_MAXIMUM_STATEMENT_LENGTH        SQL_MAX_STATEMENT_LEN
#define SQL_MAX_TABLES_IN_SELECT            106
#define SQL_MAXIMUM_TABLES_IN_SELECT        SQL_MAX_TABLES_IN_SELECT
#define SQL_MAX_USER_NAME_LEN               107
#define SQL_MAXIMUM_USER_NAME_LENGTH        SQL_MAX_USER_NAME_LEN
#define SQL_OJ_CAPABILITIES                 115
#define SQL_OUTER_JOIN_CAPABILITIES         SQL_OJ_CAPABILITIES
#define SQL_XOPEN_CLI_YEAR                  10000
#define SQL_CURSOR_SENSITIVITY              10001
#define SQL_DESCRIBE_PARAMETER              10002
#define SQL_CATALOG_NAME                    10003
#define SQL_COLLATION_SEQ                   10004
#define SQL_MAX_IDENTIFIER_LEN              10005
#define SQL_MAXIMUM_IDENTIFIER_LENGTH       SQL_MAX_IDENTIFIER_LEN

/* SQL_ALTER_TABLE bitmasks (core part) */
#define SQL_AT_ADD_COLUMN                   0x00000001L
#define SQL_AT_DROP_COLUMN                  0x00000002L
/* These masks are combined with OR and tested with AND. Adding columns and constraints but not
   dropping columns gives 1 | 8 = 9. */
#define SQL_AT_ADD_CONSTRAINT               0x00000008L

/* SQL_ASYNC_MODE values */
#define SQL_AM_NONE                         0
#define SQL_AM_CONNECTION                   1
#define SQL_AM_STATEMENT                    2

/* SQL_CURSOR_COMMIT_BEHAVIOR / SQL_CURSOR_ROLLBACK_BEHAVIOR values */
#define SQL_CB_DELETE                       0
/* Cursors close but prepared statements stay, so SQLExecute can follow directly. With
   SQL_CB_DELETE the statement must be prepared again; with SQL_CB_PRESERVE fetching simply
   continues. */
#define SQL_CB_CLOSE                        1
#define SQL_CB_PRESERVE                     2

/* SQL_FETCH_DIRECTION bitmasks */
#define SQL_FD_FETCH_NEXT                   0x00000001L
/* Each mask is 1 shifted left by the matching SQL_FETCH_ orientation minus one: SQL_FETCH_FIRST is
   2 and gives 0x02, SQL_FETCH_RELATIVE is 6 and gives 0x20. Keep both lists in step. */
#define SQL_FD_FETCH_FIRST                  0x00000002L
#define SQL_FD_FETCH_LAST                   0x00000004L
#define SQL_FD_FETCH_PRIOR                  0x00000008L
#define SQL_FD_FETCH_ABSOLUTE               0x00000010L
#define SQL_FD_FETCH_RELATIVE               0x00000020L

/* SQL_IDENTIFIER_CASE values */
#define SQL_IC_UPPER                        1
#define SQL_IC_LOWER                        2
#define SQL_IC_SENSITIVE                    3
/* Differs from SQL_IC_SENSITIVE in comparison, not storage: both store mixed case, but here names
   that differ only in case are the same identifier. */
#define SQL_IC_MIXED                        4

/* SQL_OJ_CAPABILITIES bitmasks */
#define SQL_OJ_LEFT                         0x00000001L
#define SQL_OJ_RIGHT                        0x00000002L
#define SQL_OJ_FULL                         0x00000004L
#define SQL_OJ_NESTED                       0x00000008L
#define SQL_OJ_NOT_ORDERED                  0x00000010L
#define SQL_OJ_INNER                        0x00000020L
#define SQL_OJ_ALL_COMPARISON_OPS           0x00000040L

/* SQL_SCROLL_CONCURRENCY bitmasks */
#define SQL_SCCO_READ_ONLY                  0x00000001L
#define SQL_SCCO_LOCK                       0x00000002L
#define SQL_SCCO_OPT_ROWVER                 0x00000004L
#define SQL_SCCO_OPT_VALUES                 0x00000008L

/* SQL_TXN_CAPABLE values */
#define SQL_TC_NONE                         0
/* An enumeration, not bits, so compare with equality. Under this value DDL inside a transaction is
   an error; SQL_TC_DDL_COMMIT makes DDL commit the transaction, and SQL_TC_DDL_IGNORE ignores the
   DDL. */
#define SQL_TC_DML                          1
#define SQL_TC_ALL                          2
#define SQL_TC_DDL_COMMIT                   3
#define SQL_TC_DDL_IGNORE                   4

/* SQL_TXN_ISOLATION_OPTION bitmasks */
#define SQL_TXN_READ_UNCOMMITTED            0x00000001L
#define SQL_TRANSACTION_READ_UNCOMMITTED    SQL_TXN_READ_UNCOMMITTED
#define SQL_TXN_READ_COMMITTED              0x00000002L
#define SQL_TRANSACTION_READ_COMMITTED      SQL_TXN_READ_COMMITTED
#define SQL_TXN_REPEATABLE_READ             0x00000004L
#define SQL_TRANSACTION_REPEATABLE_READ     SQL_TXN_REPEATABLE_READ
/* The levels are separate bits so that a set can be reported: read committed plus serializable is
   0x2 | 0x8 = 0xA. Setting a connection's isolation level takes exactly one of them. */
#define SQL_TXN_SERIALIZABLE                0x00000008L
#define SQL_TRANSACTION_SERIALIZABLE        SQL_TXN_SERIALIZABLE

/* SQL_GETDATA_EXTENSIONS bitmasks (core part) */
#define SQL_GD_ANY_COLUMN                   0x00000001L
/* Without this bit, SQLGetData calls within a row must go in ascending column order. It is
   independent of SQL_GD_ANY_COLUMN, which allows columns before the last bound one. */
#define SQL_GD_ANY_ORDER                    0x00000002L

/* SQL_NULL_COLLATION values */
#define SQL_NC_HIGH                         0
#define SQL_NC_LOW                          1

/* ---- Prototypes ---- */

#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

SQLRETURN SQL_API SQLAllocConnect(SQLHENV EnvironmentHandle,
                                  SQLHDBC *ConnectionHandle);

SQLRETURN SQL_API SQLAllocEnv(SQLHENV *EnvironmentHandle);

/* Allocation runs from parent to child: environment with a null InputHandle, then connection, then
   statement or descriptor. The environment's ODBC version attribute has to be set before a
   connection is allocated. Each handle is released with SQLFreeHandle using the same type. */
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT HandleType,
                                 SQLHANDLE InputHandle,
                                 SQLHANDLE *OutputHandle);

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC ConnectionHandle,
                               SQLHSTMT *StatementHandle);

/* Only records the addresses; later fetches write through them. TargetValue and StrLen_or_Ind must
   therefore stay valid until the column is unbound or the statement freed. A null TargetValue
   unbinds the column, and column 0 is the bookmark column. */
SQLRETURN SQL_API SQLBindCol(SQLHSTMT StatementHandle,
                             SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue,
                             SQLLEN BufferLength,
                             SQLLEN *StrLen_or_Ind);

/* Takes no buffer length or direction, so it describes input parameters only. The value is read at
   execution, not here, so the buffers must still be valid then. */
SQLRETURN SQL_API SQLBindParam(SQLHSTMT StatementHandle,
                               SQLUSMALLINT ParameterNumber,
                               SQLSMALLINT ValueType,
                               SQLSMALLINT ParameterType,
                               SQLULEN LengthPrecision,
                               SQLSMALLINT ParameterScale,
                               SQLPOINTER ParameterValue,
                               SQLLEN *StrLen_or_Ind);

/* May be called from another thread while the statement is executing, or to abandon a
   data-at-execution sequence. Success only means the request was accepted; the cancelled call
   reports its own result. */
SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle);

#if (ODBCVER >= 0x0380)
SQLRETURN SQL_API SQLCancelHandle(SQLSMALLINT HandleType,
                                  SQLHANDLE InputHandle);
#endif

/* Reports an error if no cursor is open, while SQLFreeStmt with SQL_CLOSE does nothing in that
   case. */
SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT StatementHandle);

/* Text fields are returned through CharacterAttribute and numbers through NumericAttribute,
   depending on the field. The latter is a full SQLLEN, 8 bytes in the 64-bit form, so passing the
   address of a 4-byte integer would overwrite adjacent memory. */
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT StatementHandle,
                                  SQLUSMALLINT ColumnNumber,
                                  SQLUSMALLINT FieldIdentifier,
                                  SQLPOINTER CharacterAttribute,
                                  SQLSMALLINT BufferLength,
                                  SQLSMALLINT *StringLength,
                                  SQLLEN *NumericAttribute);

SQLRETURN SQL_API SQLColumns(SQLHSTMT StatementHandle,
                             SQLCHAR *CatalogName, SQLSMALLINT NameLength1,
                             SQLCHAR *SchemaName, SQLSMALLINT NameLength2,
                             SQLCHAR *TableName, SQLSMALLINT NameLength3,
                             SQLCHAR *ColumnName, SQLSMALLINT NameLength4);

SQLRETURN SQL_API SQLConnect(SQLHDBC ConnectionHandle,
                             SQLCHAR *ServerName, SQLSMALLINT NameLength1,
                             SQLCHAR *UserName, SQLSMALLINT NameLength2,
                             SQLCHAR *Authentication,
                             SQLSMALLINT NameLength3);

SQLRETURN SQL_API SQLCopyDesc(SQLHDESC SourceDescHandle,
                              SQLHDESC TargetDescHandle);

SQLRETURN SQL_API SQLDataSources(SQLHENV EnvironmentHandle,
                                 SQLUSMALLINT Direction,
                                 SQLCHAR *ServerName,
                                 SQLSMALLINT BufferLength1,
                                 SQLSMALLINT *NameLength1,
                                 SQLCHAR *Description,
                                 SQLSMALLINT BufferLength2,
                                 SQLSMALLINT *NameLength2);

/* NameLength receives the full length even when the name is cut. A 12-character name in an 8-byte
   buffer yields 7 characters and a null, with NameLength 12 and SQL_SUCCESS_WITH_INFO. */
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT StatementHandle,
                                 SQLUSMALLINT ColumnNumber,
                                 SQLCHAR *ColumnName,
                                 SQLSMALLINT BufferLength,
                                 SQLSMALLINT *NameLength,
                                 SQLSMALLINT *DataType,
                                 SQLULEN *ColumnSize,
                                 SQLSMALLINT *DecimalDigits,
                                 SQLSMALLINT *Nullable);

/* Frees the connection's statements and explicit descriptors but not the connection handle, which
   can connect again. A manual-commit transaction must be ended first, or the call fails. */
SQLRETURN SQL_API SQLDisconnect(SQLHDBC ConnectionHandle);

/* Given an environment handle, it applies to all active connections of that environment; given a
   connection handle, to that one alone. */
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT HandleType, SQLHANDLE Handle,
                             SQLSMALLINT CompletionType);

SQLRETURN SQL_API SQLError(SQLHENV EnvironmentHandle,
                           SQLHDBC ConnectionHandle,
                           SQLHSTMT StatementHandle,
                           SQLCHAR *Sqlstate,
                           SQLINTEGER *NativeError,
                           SQLCHAR *MessageText,
                           SQLSMALLINT BufferLength,
                           SQLSMALLINT *TextLength);

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT StatementHandle,
                                SQLCHAR *StatementText,
                                SQLINTEGER TextLength);

SQLRETURN SQL_API SQLExecute(SQLHSTMT StatementHandle);

SQLRETURN SQL_API SQLFetch(SQLHSTMT StatementHandle);

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT StatementHandle,
                                 SQLSMALLINT FetchOrientation,
                                 SQLLEN FetchOffset);

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC ConnectionHandle);

SQLRETURN SQL_API SQLFreeEnv(SQLHENV EnvironmentHandle);

/* Free children before parents: statements, then disconnect, then the connection, then the
   environment. On SQL_ERROR the handle is still valid, so its diagnostics can be read. */
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT HandleType, SQLHANDLE Handle);

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT StatementHandle,
                              SQLUSMALLINT Option);

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC ConnectionHandle,
                                    SQLINTEGER Attribute,
                                    SQLPOINTER Value,
                                    SQLINTEGER BufferLength,
                                    SQLINTEGER *StringLength);

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC ConnectionHandle,
                                      SQLUSMALLINT Option,
                                      SQLPOINTER Value);

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT StatementHandle,
                                   SQLCHAR *CursorName,
                                   SQLSMALLINT BufferLength,
                                   SQLSMALLINT *NameLength);

/* Repeated calls on one column return long data in parts. With 25 characters and an 11-byte buffer
   the calls give 10, 10 and 5, StrLen_or_Ind reports 25, 15 and 5 remaining, and a fourth call
   returns SQL_NO_DATA. */
SQLRETURN SQL_API SQLGetData(SQLHSTMT StatementHandle,
                             SQLUSMALLINT ColumnNumber,
                             SQLSMALLINT TargetType,
                             SQLPOINTER TargetValue,
                             SQLLEN BufferLength,
                             SQLLEN *StrLen_or_Ind);

SQLRETURN SQL_API SQLGetDescField(SQLHDESC DescriptorHandle,
                                  SQLSMALLINT RecNumber,
                                  SQLSMALLINT FieldIdentifier,
                                  SQLPOINTER Value,
                                  SQLINTEGER BufferLength,
                                  SQLINTEGER *StringLength);

SQLRETURN SQL_API SQLGetDescRec(SQLHDESC DescriptorHandle,
                                SQLSMALLINT RecNumber,
                                SQLCHAR *Name,
                                SQLSMALLINT BufferLength,
                                SQLSMALLINT *StringLength,
                                SQLSMALLINT *Type,
                                SQLSMALLINT *SubType,
                                SQLLEN *Length,
                                SQLSMALLINT *Precision,
                                SQLSMALLINT *Scale,
                                SQLSMALLINT *Nullable);

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT HandleType,
                                  SQLHANDLE Handle,
                                  SQLSMALLINT RecNumber,
                                  SQLSMALLINT DiagIdentifier,
                                  SQLPOINTER DiagInfo,
                                  SQLSMALLINT BufferLength,
                                  SQLSMALLINT *StringLength);

/* Records start at 1, and SQL_NO_DATA marks the end of the list. Reading does not remove records,
   but the next ordinary call on the handle discards them, so fetch them right after the failure. */
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT HandleType,
                                SQLHANDLE Handle,
                                SQLSMALLINT RecNumber,
                                SQLCHAR *Sqlstate,
                                SQLINTEGER *NativeError,
                                SQLCHAR *MessageText,
                                SQLSMALLINT BufferLength,
                                SQLSMALLINT *TextLength);

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV EnvironmentHandle,
                                SQLINTEGER Attribute,
                                SQLPOINTER Value,
                                SQLINTEGER BufferLength,
                                SQLINTEGER *StringLength);

/* Supported is one value for a single identifier but an array for the identifiers that request all
   functions, so its size depends on FunctionId. */
SQLRETURN SQL_API SQLGetFunctions(SQLHDBC ConnectionHandle,
                                  SQLUSMALLINT FunctionId,
                                  SQLUSMALLINT *Supported);

SQLRETURN SQL_API SQLGetInfo(SQLHDBC ConnectionHandle,
                             SQLUSMALLINT InfoType,
                             SQLPOINTER InfoValue,
                             SQLSMALLINT BufferLength,
                             SQLSMALLINT *StringLength);

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT StatementHandle,
                                 SQLINTEGER Attribute,
                                 SQLPOINTER Value,
                                 SQLINTEGER BufferLength,
                                 SQLINTEGER *StringLength);

SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT StatementHandle,
                                   SQLUSMALLINT Option,
                                   SQLPOINTER Value);

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT StatementHandle,
                                 SQLSMALLINT DataType);

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT StatementHandle,
                                   SQLSMALLINT *ColumnCount);

/* After SQL_NEED_DATA, each call returns the token of the next parameter to supply, and the final
   call runs the statement. The token is the pointer given at binding, which lets the application
   recognise the parameter. */
SQLRETURN SQL_API SQLParamData(SQLHSTMT StatementHandle,
                               SQLPOINTER *Value);

SQLRETURN SQL_API SQLPrepare(SQLHSTMT StatementHandle,
                             SQLCHAR *StatementText,
                             SQLINTEGER TextLength);

/* Can be called several times for one character or binary parameter to send it in pieces;
   SQLParamData then ends that parameter and moves to the next. */
SQLRETURN SQL_API SQLPutData(SQLHSTMT StatementHandle,
                             SQLPOINTER Data,
                             SQLLEN StrLen_or_Ind);

SQLRETURN SQL_API SQLRowCount(SQLHSTMT StatementHandle,
                              SQLLEN *RowCount);

/* Depending on the attribute, Value is either a pointer or an integer cast to a pointer, and
   StringLength only matters for the pointer kind. An integer must be widened to pointer size
   before the cast. */
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC ConnectionHandle,
                                    SQLINTEGER Attribute,
                                    SQLPOINTER Value,
                                    SQLINTEGER StringLength);

SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC ConnectionHandle,
                                      SQLUSMALLINT Option,
                                      SQLULEN Value);

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT StatementHandle,
                                   SQLCHAR *CursorName,
                                   SQLSMALLINT NameLength);

SQLRETURN SQL_API SQLSetDescField(SQLHDESC DescriptorHandle,
                                  SQLSMALLINT RecNumber,
                                  SQLSMALLINT FieldIdentifier,
                                  SQLPOINTER Value,
                                  SQLINTEGER BufferLength);

/* Sets several fields of one record together. Data, StringLength and Indicator are stored as
   addresses, so they must remain valid for as long as the descriptor is used. */
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC DescriptorHandle,
                                SQLSMALLINT RecNumber,
                                SQLSMALLINT Type,
                                SQLSMALLINT SubType,
                                SQLLEN Length,
                                SQLSMALLINT Precision,
                                SQLSMALLINT Scale,
                                SQLPOINTER Data,
                                SQLLEN *StringLength,
                                SQLLEN *Indicator);

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV EnvironmentHandle,
                                SQLINTEGER Attribute,
                                SQLPOINTER Value,
                                SQLINTEGER StringLength);

SQLRETURN SQL_API SQLSetParam(SQLHSTMT StatementHandle,
                              SQLUSMALLINT ParameterNumber,
                              SQLSMALLINT ValueType,
                              SQLSMALLINT ParameterType,
                              SQLULEN LengthPrecision,
                              SQLSMALLINT ParameterScale,
                              SQLPOINTER ParameterValue,
                              SQLLEN *StrLen_or_Ind);

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT StatementHandle,
                                 SQLINTEGER Attribute,
                                 SQLPOINTER Value,
                                 SQLINTEGER StringLength);

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT StatementHandle,
                                   SQLUSMALLINT Option,
                                   SQLULEN Value);

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT StatementHandle,
                                    SQLUSMALLINT IdentifierType,
                                    SQLCHAR *CatalogName,
                                    SQLSMALLINT NameLength1,
                                    SQLCHAR *SchemaName,
                                    SQLSMALLINT NameLength2,
                                    SQLCHAR *TableName,
                                    SQLSMALLINT NameLength3,
                                    SQLUSMALLINT Scope,
                                    SQLUSMALLINT Nullable);

SQLRETURN SQL_API SQLStatistics(SQLHSTMT StatementHandle,
                                SQLCHAR *CatalogName,
                                SQLSMALLINT NameLength1,
                                SQLCHAR *SchemaName,
                                SQLSMALLINT NameLength2,
                                SQLCHAR *TableName,
                                SQLSMALLINT NameLength3,
                                SQLUSMALLINT Unique,
                                SQLUSMALLINT Reserved);

/* The name arguments accept search patterns, and the matching tables are returned as a result set
   on StatementHandle, read with the ordinary fetch calls. Any open cursor on the statement must be
   closed first. */
SQLRETURN SQL_API SQLTables(SQLHSTMT StatementHandle,
                            SQLCHAR *CatalogName, SQLSMALLINT NameLength1,
                            SQLCHAR *SchemaName, SQLSMALLINT NameLength2,
                            SQLCHAR *TableName, SQLSMALLINT NameLength3,
                            SQLCHAR *TableType, SQLSMALLINT NameLength4);

SQLRETURN SQL_API SQLTransact(SQLHENV EnvironmentHandle,
                              SQLHDBC ConnectionHandle,
                              SQLUSMALLINT CompletionType);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* VURI_SQL_H */
