/*
 * sqlucode.h - ODBC Unicode definitions and prototypes for Vuri.
 *
 * Written for this project from the published ODBC 3.x standard (3.8
 * level).  SQLWCHAR is wchar_t: 4 bytes, UCS-4.  This file declares the
 * wide (W) entries and the narrow (A) entries that the driver manager
 * exports, with default visibility, and, when UNICODE is defined, maps
 * the plain function names to their W forms.
 */
#ifndef VURI_SQLUCODE_H
#define VURI_SQLUCODE_H

#include "sqlext.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Wide SQL types ---- */
#define SQL_WCHAR                (-8)
/* The wide types have codes of their own, apart from narrow SQL_VARCHAR, which is 12. A switch on
   column types needs cases for both families. */
#define SQL_WVARCHAR             (-9)
#define SQL_WLONGVARCHAR         (-10)

/* ---- Wide C type ---- */
#define SQL_C_WCHAR              SQL_WCHAR

#ifdef UNICODE
/* Tests the same UNICODE switch as SQLTCHAR in sqltypes.h, so a buffer declared as SQLTCHAR and
   bound as SQL_C_TCHAR agrees in element size. Both headers must see the same setting. */
#define SQL_C_TCHAR              SQL_C_WCHAR
#else
#define SQL_C_TCHAR              SQL_C_CHAR
#endif

/* The standard's size of an SQLSTATE for Unicode callers */
#define SQL_SQLSTATE_SIZEW       10

/* ---- Prototypes ---- */

#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/* ---- Wide (W) forms: text in SQLWCHAR (UCS-4) ---- */

SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc,
                              SQLWCHAR *szDSN,
                              SQLSMALLINT cchDSN,
                              SQLWCHAR *szUID,
                              SQLSMALLINT cchUID,
                              SQLWCHAR *szAuthStr,
                              SQLSMALLINT cchAuthStr);

/* The cch arguments count characters, not bytes: an output array of 1024 SQLWCHAR is passed as
   1024, although it occupies 4096 bytes. The length reported back leaves out the terminator and
   can exceed the room given, which is how a caller notices truncation. The window handle matters
   when fDriverCompletion allows prompting. */
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc,
                                    SQLHWND hwnd,
                                    SQLWCHAR *szConnStrIn,
                                    SQLSMALLINT cchConnStrIn,
                                    SQLWCHAR *szConnStrOut,
                                    SQLSMALLINT cchConnStrOutMax,
                                    SQLSMALLINT *pcchConnStrOut,
                                    SQLUSMALLINT fDriverCompletion);

/* Works in rounds on one connection handle. While the result is SQL_NEED_DATA, the output string
   names the attributes still wanted, and the caller answers with another call. SQLDisconnect
   abandons a browse that is under way. */
SQLRETURN SQL_API SQLBrowseConnectW(SQLHDBC hdbc,
                                    SQLWCHAR *szConnStrIn,
                                    SQLSMALLINT cchConnStrIn,
                                    SQLWCHAR *szConnStrOut,
                                    SQLSMALLINT cchConnStrOutMax,
                                    SQLSMALLINT *pcchConnStrOut);

/* Enumerates one source per call, with the position kept on the environment handle. Start with
   SQL_FETCH_FIRST, go on with SQL_FETCH_NEXT, and stop at SQL_NO_DATA. Two loops that share an
   environment would disturb each other. */
SQLRETURN SQL_API SQLDataSourcesW(SQLHENV henv,
                                  SQLUSMALLINT fDirection,
                                  SQLWCHAR *szDSN,
                                  SQLSMALLINT cchDSNMax,
                                  SQLSMALLINT *pcchDSN,
                                  SQLWCHAR *szDescription,
                                  SQLSMALLINT cchDescriptionMax,
                                  SQLSMALLINT *pcchDescription);

/* The attributes come back as a list of keyword=value strings, each with its own terminator, and
   one more null closes the list. A plain wcslen therefore stops after the first pair; walk on
   until an empty string is met. */
SQLRETURN SQL_API SQLDriversW(SQLHENV henv,
                              SQLUSMALLINT fDirection,
                              SQLWCHAR *szDriverDesc,
                              SQLSMALLINT cchDriverDescMax,
                              SQLSMALLINT *pcchDriverDesc,
                              SQLWCHAR *szDriverAttributes,
                              SQLSMALLINT cchDrvrAttrMax,
                              SQLSMALLINT *pcchDrvrAttr);

/* The information type decides whether the untyped buffer receives a number or text. As the buffer
   has no element type, its size and the returned length are in bytes: an SQLWCHAR array of 64 is
   passed as 256, not 64. */
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc,
                              SQLUSMALLINT fInfoType,
                              SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax,
                              SQLSMALLINT *pcbInfoValue);

/* Takes no text, so the arguments are the same as in the A form. The answer is a result set on the
   statement, and it is there that character data such as type names appears. */
SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT StatementHandle,
                                  SQLSMALLINT DataType);

/* ODBC 2 style call, where vParam carries either a number or a string pointer cast to an integer.
   That works on LP64 because SQLULEN is as wide as a pointer. No length is passed, so a string
   must be null-terminated. */
SQLRETURN SQL_API SQLSetConnectOptionW(SQLHDBC hdbc,
                                       SQLUSMALLINT fOption,
                                       SQLULEN vParam);

/* There is no argument for the buffer size, so the callee cannot guard against a short one. The
   caller must know from the option whether a number or a string arrives, and provide room for the
   longest string the standard permits. */
SQLRETURN SQL_API SQLGetConnectOptionW(SQLHDBC hdbc,
                                       SQLUSMALLINT fOption,
                                       SQLPOINTER pvParam);

/* The length is a 32-bit count of characters, or SQL_NTS for terminated text. Names elsewhere use
   16-bit lengths that end at 32767, so a statement of 40000 characters fits here but would not fit
   there. */
SQLRETURN SQL_API SQLPrepareW(SQLHSTMT hstmt,
                              SQLWCHAR *szSqlStr,
                              SQLINTEGER cchSqlStr);

/* The maximum includes the terminator and the returned length does not: room for 18 characters
   holds a name of 17. A returned length equal to or above the maximum means that the name was cut. */
SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT hstmt,
                                    SQLWCHAR *szCursor,
                                    SQLSMALLINT cchCursorMax,
                                    SQLSMALLINT *pcchCursor);

/* The name is what a positioned update or delete refers to in WHERE CURRENT OF, so it has to be
   unique among the cursors of the connection. */
SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT hstmt,
                                    SQLWCHAR *szCursor,
                                    SQLSMALLINT cchCursor);

/* Prepares and runs in one step, which suits a statement used once. SQL_NO_DATA is not a failure
   here: a searched update or delete that touches no rows can return it. SQL_NEED_DATA means that
   parameter values must still be sent. */
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT hstmt,
                                 SQLWCHAR *szSqlStr,
                                 SQLINTEGER TextLength);

/* Returns the text as the driver would translate it, without running it. It takes a connection
   rather than a statement, and the translated text can be longer than the input, so do not size
   the output from cchSqlStrIn. */
SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC hdbc,
                                SQLWCHAR *szSqlStrIn,
                                SQLINTEGER cchSqlStrIn,
                                SQLWCHAR *szSqlStr,
                                SQLINTEGER cchSqlStrMax,
                                SQLINTEGER *pcchSqlStr);

/* Columns count from 1, and 0 stands for the bookmark column. The outputs have different widths:
   pcbColDef points to an SQLULEN, 8 bytes on LP64, while type, scale and nullability are 16-bit.
   The name length is in characters. */
SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT hstmt,
                                  SQLUSMALLINT icol,
                                  SQLWCHAR *szColName,
                                  SQLSMALLINT cchColNameMax,
                                  SQLSMALLINT *pcchColName,
                                  SQLSMALLINT *pfSqlType,
                                  SQLULEN *pcbColDef,
                                  SQLSMALLINT *pibScale,
                                  SQLSMALLINT *pfNullable);

/* ODBC 2 form of the column query. The descriptor type decides which output is filled: text goes
   to rgbDesc, with lengths in bytes, and numbers go to pfDesc. */
SQLRETURN SQL_API SQLColAttributesW(SQLHSTMT hstmt,
                                    SQLUSMALLINT icol,
                                    SQLUSMALLINT fDescType,
                                    SQLPOINTER rgbDesc,
                                    SQLSMALLINT cbDescMax,
                                    SQLSMALLINT *pcbDesc,
                                    SQLLEN *pfDesc);

/* Uses the most specific handle that is given: the statement first, then the connection, then the
   environment. Reading consumes the record, so repeated calls walk the queue to SQL_NO_DATA. The
   state needs 6 elements, five characters and a null, which is 24 bytes here. */
SQLRETURN SQL_API SQLErrorW(SQLHENV henv,
                            SQLHDBC hdbc,
                            SQLHSTMT hstmt,
                            SQLWCHAR *szSqlState,
                            SQLINTEGER *pfNativeError,
                            SQLWCHAR *szErrorMsg,
                            SQLSMALLINT cchErrorMsgMax,
                            SQLSMALLINT *pcchErrorMsg);

/* The table name is required and is taken literally, whereas the column name may be a search
   pattern. The privileges arrive as a result set, so the statement must have no open cursor
   beforehand. */
SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT hstmt,
                                       SQLWCHAR *szCatalogName,
                                       SQLSMALLINT cchCatalogName,
                                       SQLWCHAR *szSchemaName,
                                       SQLSMALLINT cchSchemaName,
                                       SQLWCHAR *szTableName,
                                       SQLSMALLINT cchTableName,
                                       SQLWCHAR *szColumnName,
                                       SQLSMALLINT cchColumnName);

/* Schema, table and column names are search patterns. An underscore matches one arbitrary
   character, so ORDER_ITEM also finds ORDERXITEM unless it is escaped with the driver's escape
   character. */
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT hstmt,
                              SQLWCHAR *szCatalogName,
                              SQLSMALLINT cchCatalogName,
                              SQLWCHAR *szSchemaName,
                              SQLSMALLINT cchSchemaName,
                              SQLWCHAR *szTableName,
                              SQLSMALLINT cchTableName,
                              SQLWCHAR *szColumnName,
                              SQLSMALLINT cchColumnName);

/* Which table is named sets the direction. With the Pk table alone, the result lists foreign keys
   elsewhere that refer to it; with the Fk table alone, it lists the foreign keys inside that
   table. With both, it is narrowed to the keys that link the two. */
SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT hstmt,
                                  SQLWCHAR *szPkCatalogName,
                                  SQLSMALLINT cchPkCatalogName,
                                  SQLWCHAR *szPkSchemaName,
                                  SQLSMALLINT cchPkSchemaName,
                                  SQLWCHAR *szPkTableName,
                                  SQLSMALLINT cchPkTableName,
                                  SQLWCHAR *szFkCatalogName,
                                  SQLSMALLINT cchFkCatalogName,
                                  SQLWCHAR *szFkSchemaName,
                                  SQLSMALLINT cchFkSchemaName,
                                  SQLWCHAR *szFkTableName,
                                  SQLSMALLINT cchFkTableName);

/* Yields one row per key column, so a key made of two columns gives two rows, ordered by their
   position in the key. The table name is required and does not work as a pattern. */
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT hstmt,
                                  SQLWCHAR *szCatalogName,
                                  SQLSMALLINT cchCatalogName,
                                  SQLWCHAR *szSchemaName,
                                  SQLSMALLINT cchSchemaName,
                                  SQLWCHAR *szTableName,
                                  SQLSMALLINT cchTableName);

/* Covers input and output parameters, the return value and the columns of result sets, which a
   column of the result tells apart. Schema, procedure and column names are patterns. */
SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT hstmt,
                                       SQLWCHAR *szCatalogName,
                                       SQLSMALLINT cchCatalogName,
                                       SQLWCHAR *szSchemaName,
                                       SQLSMALLINT cchSchemaName,
                                       SQLWCHAR *szProcName,
                                       SQLSMALLINT cchProcName,
                                       SQLWCHAR *szColumnName,
                                       SQLSMALLINT cchColumnName);

/* Schema and procedure names are patterns, so a name that contains an underscore can bring back
   more than one procedure. */
SQLRETURN SQL_API SQLProceduresW(SQLHSTMT hstmt,
                                 SQLWCHAR *szCatalogName,
                                 SQLSMALLINT cchCatalogName,
                                 SQLWCHAR *szSchemaName,
                                 SQLSMALLINT cchSchemaName,
                                 SQLWCHAR *szProcName,
                                 SQLSMALLINT cchProcName);

/* The first selector asks either for the columns that best identify a row or for those that change
   on every update. Scope and nullability stand after the names, and since both are the same
   integer type, swapping them compiles without complaint. */
SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT hstmt,
                                     SQLUSMALLINT fColType,
                                     SQLWCHAR *szCatalogName,
                                     SQLSMALLINT cchCatalogName,
                                     SQLWCHAR *szSchemaName,
                                     SQLSMALLINT cchSchemaName,
                                     SQLWCHAR *szTableName,
                                     SQLSMALLINT cchTableName,
                                     SQLUSMALLINT fScope,
                                     SQLUSMALLINT fNullable);

/* The rows can mix two kinds: one may describe the table itself, with its index name null, and the
   others describe index columns. Check the TYPE column before using the index fields. */
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT hstmt,
                                 SQLWCHAR *szCatalogName,
                                 SQLSMALLINT cchCatalogName,
                                 SQLWCHAR *szSchemaName,
                                 SQLSMALLINT cchSchemaName,
                                 SQLWCHAR *szTableName,
                                 SQLSMALLINT cchTableName,
                                 SQLUSMALLINT fUnique,
                                 SQLUSMALLINT fAccuracy);

/* Unlike SQLColumnPrivilegesW, this accepts a pattern for the table name, so the rows may belong
   to several tables and have to be told apart by their name columns. */
SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT hstmt,
                                      SQLWCHAR *szCatalogName,
                                      SQLSMALLINT cchCatalogName,
                                      SQLWCHAR *szSchemaName,
                                      SQLSMALLINT cchSchemaName,
                                      SQLWCHAR *szTableName,
                                      SQLSMALLINT cchTableName);

/* The type argument is a comma-separated list, such as TABLE,VIEW, and not a pattern. A lone
   percent sign for catalog, schema or type, with the other names empty, lists the values available
   for that item instead of tables. */
SQLRETURN SQL_API SQLTablesW(SQLHSTMT hstmt,
                             SQLWCHAR *szCatalogName,
                             SQLSMALLINT cchCatalogName,
                             SQLWCHAR *szSchemaName,
                             SQLSMALLINT cchSchemaName,
                             SQLWCHAR *szTableName,
                             SQLSMALLINT cchTableName,
                             SQLWCHAR *szTableType,
                             SQLSMALLINT cchTableType);

/* ODBC 3 replacement for SQLColAttributesW. Numeric fields are written through pNumAttr as a full
   SQLLEN, 8 bytes on LP64, even when the value is a small flag. Text goes to pCharAttr, with sizes
   in bytes. */
SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT hstmt,
                                   SQLUSMALLINT iCol,
                                   SQLUSMALLINT iField,
                                   SQLPOINTER pCharAttr,
                                   SQLSMALLINT cbDescMax,
                                   SQLSMALLINT *pcbCharAttr,
                                   SQLLEN *pNumAttr);

/* Lengths are 32-bit byte counts, as the value may be text or a number. For text, the reported
   length excludes the 4-byte terminator, so a catalog name of 5 characters reports 20. */
SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc,
                                     SQLINTEGER fAttribute,
                                     SQLPOINTER rgbValue,
                                     SQLINTEGER cbValueMax,
                                     SQLINTEGER *pcbValue);

/* Record 0 addresses the bookmark record, and header fields ignore the record number. The width
   written depends on the field, so the receiving variable has to match that field's type exactly. */
SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC hdesc,
                                   SQLSMALLINT iRecord,
                                   SQLSMALLINT iField,
                                   SQLPOINTER rgbValue,
                                   SQLINTEGER cbBufferLength,
                                   SQLINTEGER *StringLength);

/* Fetches several fields of one record in a single call, and SQL_NO_DATA marks a number past the
   last record. The subtype has meaning for datetime and interval types. The name is counted in
   characters, unlike the byte sizes of SQLGetDescFieldW. */
SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC hdesc,
                                 SQLSMALLINT iRecord,
                                 SQLWCHAR *szName,
                                 SQLSMALLINT cchNameMax,
                                 SQLSMALLINT *pcchName,
                                 SQLSMALLINT *pfType,
                                 SQLSMALLINT *pfSubType,
                                 SQLLEN *pLength,
                                 SQLSMALLINT *pPrecision,
                                 SQLSMALLINT *pScale,
                                 SQLSMALLINT *pNullable);

/* Record 0 is for header fields, such as the number of records, and status records start at 1. The
   buffer has no element type, so its length is in bytes. */
SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT fHandleType,
                                   SQLHANDLE handle,
                                   SQLSMALLINT iRecord,
                                   SQLSMALLINT fDiagField,
                                   SQLPOINTER rgbDiagInfo,
                                   SQLSMALLINT cbBufferLength,
                                   SQLSMALLINT *pcbStringLength);

/* Loop with iRecord from 1 upwards until SQL_NO_DATA. Unlike SQLErrorW, reading leaves the record
   in place, but the next other call on the same handle discards it, so collect diagnostics first.
   The message size is in characters. */
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT fHandleType,
                                 SQLHANDLE handle,
                                 SQLSMALLINT iRecord,
                                 SQLWCHAR *szSqlState,
                                 SQLINTEGER *pfNativeError,
                                 SQLWCHAR *szErrorMsg,
                                 SQLSMALLINT cchErrorMsgMax,
                                 SQLSMALLINT *pcchErrorMsg);

/* Many statement attributes are SQLULEN values, so receive them in an 8-byte variable on LP64. A
   4-byte one would be overrun. */
SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT hstmt,
                                  SQLINTEGER fAttribute,
                                  SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax,
                                  SQLINTEGER *pcbValue);

/* An integer attribute travels in the pointer argument itself, cast to SQLPOINTER, and not as an
   address. For text, cbValue is in bytes or SQL_NTS. Some attributes must be set before connecting
   and others only afterwards. */
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc,
                                     SQLINTEGER fAttribute,
                                     SQLPOINTER rgbValue,
                                     SQLINTEGER cbValue);

/* The order of calls matters: setting the type resets dependent fields such as precision and scale
   to defaults, so set those after it. The data pointer goes last, because setting it makes the
   driver check the record for consistency. */
SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC DescriptorHandle,
                                   SQLSMALLINT RecNumber,
                                   SQLSMALLINT FieldIdentifier,
                                   SQLPOINTER Value,
                                   SQLINTEGER BufferLength);

/* Despite its name, cbValueMax is the length of the value passed in. Integer attributes go by
   value in the pointer argument, while attributes such as status arrays take an address that must
   stay valid as long as the statement uses it. */
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT hstmt,
                                  SQLINTEGER fAttribute,
                                  SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax);

/* ---- Narrow (A) forms: text in the process's multibyte character set ---- */

SQLRETURN SQL_API SQLSetStmtOptionA(SQLHSTMT hstmt,
                                    SQLUSMALLINT fOption,
                                    SQLULEN vParam);

/* The statement option pair is declared in the A form alone, and the UNICODE block below has no
   entry for it, so the plain names keep their meaning in either build. */
SQLRETURN SQL_API SQLGetStmtOptionA(SQLHSTMT hstmt,
                                    SQLUSMALLINT fOption,
                                    SQLPOINTER pvParam);

/* Lengths in the narrow forms count SQLCHAR units, that is bytes. A name with one two-byte
   character is therefore one longer than its visible length; SQL_NTS avoids the count. */
SQLRETURN SQL_API SQLConnectA(SQLHDBC hdbc,
                              SQLCHAR *szDSN,
                              SQLSMALLINT cchDSN,
                              SQLCHAR *szUID,
                              SQLSMALLINT cchUID,
                              SQLCHAR *szAuthStr,
                              SQLSMALLINT cchAuthStr);

/* Here the element count and the byte count of the output buffer are the same, so sizeof on a char
   array is right, whereas in the W form it would be four times too large. */
SQLRETURN SQL_API SQLDriverConnectA(SQLHDBC hdbc,
                                    SQLHWND hwnd,
                                    SQLCHAR *szConnStrIn,
                                    SQLSMALLINT cchConnStrIn,
                                    SQLCHAR *szConnStrOut,
                                    SQLSMALLINT cchConnStrOutMax,
                                    SQLSMALLINT *pcchConnStrOut,
                                    SQLUSMALLINT fDriverCompletion);

/* Follows the same rounds as the W form. Keep to one family for a whole browse, so that the
   request string and the answers share an encoding. */
SQLRETURN SQL_API SQLBrowseConnectA(SQLHDBC hdbc,
                                    SQLCHAR *szConnStrIn,
                                    SQLSMALLINT cchConnStrIn,
                                    SQLCHAR *szConnStrOut,
                                    SQLSMALLINT cchConnStrOutMax,
                                    SQLSMALLINT *pcchConnStrOut);

/* Name and description have separate maxima, and one can be cut while the other is whole, so
   compare both returned lengths with their limits. */
SQLRETURN SQL_API SQLDataSourcesA(SQLHENV henv,
                                  SQLUSMALLINT fDirection,
                                  SQLCHAR *szDSN,
                                  SQLSMALLINT cchDSNMax,
                                  SQLSMALLINT *pcchDSN,
                                  SQLCHAR *szDescription,
                                  SQLSMALLINT cchDescriptionMax,
                                  SQLSMALLINT *pcchDescription);

/* The pairs in the attribute list end in single null bytes and the list in one more, so strlen
   sees just the first pair. */
SQLRETURN SQL_API SQLDriversA(SQLHENV henv,
                              SQLUSMALLINT fDirection,
                              SQLCHAR *szDriverDesc,
                              SQLSMALLINT cchDriverDescMax,
                              SQLSMALLINT *pcchDriverDesc,
                              SQLCHAR *szDriverAttributes,
                              SQLSMALLINT cchDrvrAttrMax,
                              SQLSMALLINT *pcchDrvrAttr);

/* Text answers are narrow, so a char array of 64 is passed as 64, where the W form would need 256
   for the same number of characters. Numeric answers have the same width in both forms. */
SQLRETURN SQL_API SQLGetInfoA(SQLHDBC hdbc,
                              SQLUSMALLINT fInfoType,
                              SQLPOINTER rgbInfoValue,
                              SQLSMALLINT cbInfoValueMax,
                              SQLSMALLINT *pcbInfoValue);

SQLRETURN SQL_API SQLGetTypeInfoA(SQLHSTMT StatementHandle,
                                  SQLSMALLINT DataType);

/* A string option is passed as the address of narrow text cast to SQLULEN. The compiler cannot
   tell it from wide text, so the choice between this and the W form is the sole sign of the
   encoding. */
SQLRETURN SQL_API SQLSetConnectOptionA(SQLHDBC hdbc,
                                       SQLUSMALLINT fOption,
                                       SQLULEN vParam);

SQLRETURN SQL_API SQLGetConnectOptionA(SQLHDBC hdbc,
                                       SQLUSMALLINT fOption,
                                       SQLPOINTER pvParam);

/* SQLCHAR is unsigned char, so a string literal needs a cast in C++. The text pointer is not
   const, although it is input. */
SQLRETURN SQL_API SQLPrepareA(SQLHSTMT hstmt,
                              SQLCHAR *szSqlStr,
                              SQLINTEGER cchSqlStr);

/* The maximum is in bytes and includes the terminator, so a name with multibyte characters needs
   more room than its character count suggests. */
SQLRETURN SQL_API SQLGetCursorNameA(SQLHSTMT hstmt,
                                    SQLCHAR *szCursor,
                                    SQLSMALLINT cchCursorMax,
                                    SQLSMALLINT *pcchCursor);

SQLRETURN SQL_API SQLSetCursorNameA(SQLHSTMT hstmt,
                                    SQLCHAR *szCursor,
                                    SQLSMALLINT cchCursor);

/* TextLength is in bytes. A character count would cut a statement that holds multibyte characters
   before its end. */
SQLRETURN SQL_API SQLExecDirectA(SQLHSTMT hstmt,
                                 SQLCHAR *szSqlStr,
                                 SQLINTEGER TextLength);

/* Input and output lengths are both 32-bit, unlike the 16-bit lengths used for names, so
   pcchSqlStr must not point to a short. */
SQLRETURN SQL_API SQLNativeSqlA(SQLHDBC hdbc,
                                SQLCHAR *szSqlStrIn,
                                SQLINTEGER cchSqlStrIn,
                                SQLCHAR *szSqlStr,
                                SQLINTEGER cchSqlStrMax,
                                SQLINTEGER *pcchSqlStr);

/* Only the name differs in encoding from the W form; the type, size, scale and nullability outputs
   have identical types, so the same variables serve both. */
SQLRETURN SQL_API SQLDescribeColA(SQLHSTMT hstmt,
                                  SQLUSMALLINT icol,
                                  SQLCHAR *szColName,
                                  SQLSMALLINT cchColNameMax,
                                  SQLSMALLINT *pcchColName,
                                  SQLSMALLINT *pfSqlType,
                                  SQLULEN *pcbColDef,
                                  SQLSMALLINT *pibScale,
                                  SQLSMALLINT *pfNullable);

SQLRETURN SQL_API SQLColAttributesA(SQLHSTMT hstmt,
                                    SQLUSMALLINT icol,
                                    SQLUSMALLINT fDescType,
                                    SQLPOINTER rgbDesc,
                                    SQLSMALLINT cbDescMax,
                                    SQLSMALLINT *pcbDesc,
                                    SQLLEN *pfDesc);

/* The state buffer has no size argument, so it must hold at least 6 bytes: five characters and the
   null. */
SQLRETURN SQL_API SQLErrorA(SQLHENV henv,
                            SQLHDBC hdbc,
                            SQLHSTMT hstmt,
                            SQLCHAR *szSqlState,
                            SQLINTEGER *pfNativeError,
                            SQLCHAR *szErrorMsg,
                            SQLSMALLINT cchErrorMsgMax,
                            SQLSMALLINT *pcchErrorMsg);

/* A null name pointer and an empty string are different requests: null leaves the item
   unrestricted where that is allowed, and empty selects objects that have no such name. */
SQLRETURN SQL_API SQLColumnPrivilegesA(SQLHSTMT hstmt,
                                       SQLCHAR *szCatalogName,
                                       SQLSMALLINT cchCatalogName,
                                       SQLCHAR *szSchemaName,
                                       SQLSMALLINT cchSchemaName,
                                       SQLCHAR *szTableName,
                                       SQLSMALLINT cchTableName,
                                       SQLCHAR *szColumnName,
                                       SQLSMALLINT cchColumnName);

SQLRETURN SQL_API SQLColumnsA(SQLHSTMT hstmt,
                              SQLCHAR *szCatalogName,
                              SQLSMALLINT cchCatalogName,
                              SQLCHAR *szSchemaName,
                              SQLSMALLINT cchSchemaName,
                              SQLCHAR *szTableName,
                              SQLSMALLINT cchTableName,
                              SQLCHAR *szColumnName,
                              SQLSMALLINT cchColumnName);

/* Twelve name arguments follow the handle, six for the primary key side and six for the foreign
   key side. The two halves have the same types, so a swap compiles and reverses the question
   asked. */
SQLRETURN SQL_API SQLForeignKeysA(SQLHSTMT hstmt,
                                  SQLCHAR *szPkCatalogName,
                                  SQLSMALLINT cchPkCatalogName,
                                  SQLCHAR *szPkSchemaName,
                                  SQLSMALLINT cchPkSchemaName,
                                  SQLCHAR *szPkTableName,
                                  SQLSMALLINT cchPkTableName,
                                  SQLCHAR *szFkCatalogName,
                                  SQLSMALLINT cchFkCatalogName,
                                  SQLCHAR *szFkSchemaName,
                                  SQLSMALLINT cchFkSchemaName,
                                  SQLCHAR *szFkTableName,
                                  SQLSMALLINT cchFkTableName);

SQLRETURN SQL_API SQLPrimaryKeysA(SQLHSTMT hstmt,
                                  SQLCHAR *szCatalogName,
                                  SQLSMALLINT cchCatalogName,
                                  SQLCHAR *szSchemaName,
                                  SQLSMALLINT cchSchemaName,
                                  SQLCHAR *szTableName,
                                  SQLSMALLINT cchTableName);

SQLRETURN SQL_API SQLProcedureColumnsA(SQLHSTMT hstmt,
                                       SQLCHAR *szCatalogName,
                                       SQLSMALLINT cchCatalogName,
                                       SQLCHAR *szSchemaName,
                                       SQLSMALLINT cchSchemaName,
                                       SQLCHAR *szProcName,
                                       SQLSMALLINT cchProcName,
                                       SQLCHAR *szColumnName,
                                       SQLSMALLINT cchColumnName);

SQLRETURN SQL_API SQLProceduresA(SQLHSTMT hstmt,
                                 SQLCHAR *szCatalogName,
                                 SQLSMALLINT cchCatalogName,
                                 SQLCHAR *szSchemaName,
                                 SQLSMALLINT cchSchemaName,
                                 SQLCHAR *szProcName,
                                 SQLSMALLINT cchProcName);

/* The result can be empty when a table has no suitable column, which is a success and not an
   error, so callers need a fallback. */
SQLRETURN SQL_API SQLSpecialColumnsA(SQLHSTMT hstmt,
                                     SQLUSMALLINT fColType,
                                     SQLCHAR *szCatalogName,
                                     SQLSMALLINT cchCatalogName,
                                     SQLCHAR *szSchemaName,
                                     SQLSMALLINT cchSchemaName,
                                     SQLCHAR *szTableName,
                                     SQLSMALLINT cchTableName,
                                     SQLUSMALLINT fScope,
                                     SQLUSMALLINT fNullable);

/* Asking for quick accuracy lets the driver leave cardinality and page counts null when they are
   not at hand, so read those columns with an indicator. */
SQLRETURN SQL_API SQLStatisticsA(SQLHSTMT hstmt,
                                 SQLCHAR *szCatalogName,
                                 SQLSMALLINT cchCatalogName,
                                 SQLCHAR *szSchemaName,
                                 SQLSMALLINT cchSchemaName,
                                 SQLCHAR *szTableName,
                                 SQLSMALLINT cchTableName,
                                 SQLUSMALLINT fUnique,
                                 SQLUSMALLINT fAccuracy);

SQLRETURN SQL_API SQLTablePrivilegesA(SQLHSTMT hstmt,
                                      SQLCHAR *szCatalogName,
                                      SQLSMALLINT cchCatalogName,
                                      SQLCHAR *szSchemaName,
                                      SQLSMALLINT cchSchemaName,
                                      SQLCHAR *szTableName,
                                      SQLSMALLINT cchTableName);

SQLRETURN SQL_API SQLTablesA(SQLHSTMT hstmt,
                             SQLCHAR *szCatalogName,
                             SQLSMALLINT cchCatalogName,
                             SQLCHAR *szSchemaName,
                             SQLSMALLINT cchSchemaName,
                             SQLCHAR *szTableName,
                             SQLSMALLINT cchTableName,
                             SQLCHAR *szTableType,
                             SQLSMALLINT cchTableType);

/* The text and number outputs are separate, so a caller that reads a numeric field can pass a null
   text pointer and a zero length. */
SQLRETURN SQL_API SQLColAttributeA(SQLHSTMT hstmt,
                                   SQLUSMALLINT iCol,
                                   SQLUSMALLINT iField,
                                   SQLPOINTER pCharAttr,
                                   SQLSMALLINT cbDescMax,
                                   SQLSMALLINT *pcbCharAttr,
                                   SQLLEN *pNumAttr);

SQLRETURN SQL_API SQLGetConnectAttrA(SQLHDBC hdbc,
                                     SQLINTEGER fAttribute,
                                     SQLPOINTER rgbValue,
                                     SQLINTEGER cbValueMax,
                                     SQLINTEGER *pcbValue);

SQLRETURN SQL_API SQLGetDescFieldA(SQLHDESC hdesc,
                                   SQLSMALLINT iRecord,
                                   SQLSMALLINT iField,
                                   SQLPOINTER rgbValue,
                                   SQLINTEGER cbBufferLength,
                                   SQLINTEGER *StringLength);

/* The name buffer is the one part that depends on encoding. pLength refers to an SQLLEN while its
   neighbours are 16-bit, so their order must be kept with care. */
SQLRETURN SQL_API SQLGetDescRecA(SQLHDESC hdesc,
                                 SQLSMALLINT iRecord,
                                 SQLCHAR *szName,
                                 SQLSMALLINT cchNameMax,
                                 SQLSMALLINT *pcchName,
                                 SQLSMALLINT *pfType,
                                 SQLSMALLINT *pfSubType,
                                 SQLLEN *pLength,
                                 SQLSMALLINT *pPrecision,
                                 SQLSMALLINT *pScale,
                                 SQLSMALLINT *pNullable);

SQLRETURN SQL_API SQLGetDiagFieldA(SQLSMALLINT fHandleType,
                                   SQLHANDLE handle,
                                   SQLSMALLINT iRecord,
                                   SQLSMALLINT fDiagField,
                                   SQLPOINTER rgbDiagInfo,
                                   SQLSMALLINT cbBufferLength,
                                   SQLSMALLINT *pcbStringLength);

/* Compare the returned length with cchErrorMsgMax to see whether the message was cut; the call can
   then be repeated for the same record with a larger buffer. */
SQLRETURN SQL_API SQLGetDiagRecA(SQLSMALLINT fHandleType,
                                 SQLHANDLE handle,
                                 SQLSMALLINT iRecord,
                                 SQLCHAR *szSqlState,
                                 SQLINTEGER *pfNativeError,
                                 SQLCHAR *szErrorMsg,
                                 SQLSMALLINT cchErrorMsgMax,
                                 SQLSMALLINT *pcchErrorMsg);

SQLRETURN SQL_API SQLGetStmtAttrA(SQLHSTMT hstmt,
                                  SQLINTEGER fAttribute,
                                  SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax,
                                  SQLINTEGER *pcbValue);

/* For text the length is in bytes, which for narrow strings equals the SQLCHAR count. Integer
   values still go in the pointer argument itself. */
SQLRETURN SQL_API SQLSetConnectAttrA(SQLHDBC hdbc,
                                     SQLINTEGER fAttribute,
                                     SQLPOINTER rgbValue,
                                     SQLINTEGER cbValue);

SQLRETURN SQL_API SQLSetDescFieldA(SQLHDESC DescriptorHandle,
                                   SQLSMALLINT RecNumber,
                                   SQLSMALLINT FieldIdentifier,
                                   SQLPOINTER Value,
                                   SQLINTEGER BufferLength);

SQLRETURN SQL_API SQLSetStmtAttrA(SQLHSTMT hstmt,
                                  SQLINTEGER fAttribute,
                                  SQLPOINTER rgbValue,
                                  SQLINTEGER cbValueMax);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

/* ---- With UNICODE, the plain names are the W forms ---- */

#ifdef UNICODE

#define SQLConnect               SQLConnectW
/* These are object-like macros, so they rename the bare token wherever it stands, including when a
   function's address is taken or a function is defined. Names inside strings are untouched: a
   dlsym lookup of "SQLDriverConnect" still asks for the unsuffixed symbol. */
#define SQLDriverConnect         SQLDriverConnectW
#define SQLBrowseConnect         SQLBrowseConnectW
#define SQLDataSources           SQLDataSourcesW
#define SQLDrivers               SQLDriversW
/* For calls with an untyped buffer the renaming changes the meaning but not the argument types.
   Code that passes a char array here still compiles under UNICODE, yet receives 4-byte characters. */
#define SQLGetInfo               SQLGetInfoW
#define SQLGetTypeInfo           SQLGetTypeInfoW
#define SQLSetConnectOption      SQLSetConnectOptionW
#define SQLGetConnectOption      SQLGetConnectOptionW
#define SQLPrepare               SQLPrepareW
#define SQLGetCursorName         SQLGetCursorNameW
#define SQLSetCursorName         SQLSetCursorNameW
#define SQLExecDirect            SQLExecDirectW
#define SQLNativeSql             SQLNativeSqlW
#define SQLDescribeCol           SQLDescribeColW
#define SQLColAttributes         SQLColAttributesW
#define SQLError                 SQLErrorW
#define SQLColumnPrivileges      SQLColumnPrivilegesW
#define SQLColumns               SQLColumnsW
#define SQLForeignKeys           SQLForeignKeysW
#define SQLPrimaryKeys           SQLPrimaryKeysW
#define SQLProcedureColumns      SQLProcedureColumnsW
#define SQLProcedures            SQLProceduresW
#define SQLSpecialColumns        SQLSpecialColumnsW
#define SQLStatistics            SQLStatisticsW
#define SQLTablePrivileges       SQLTablePrivilegesW
#define SQLTables                SQLTablesW
#define SQLColAttribute          SQLColAttributeW
#define SQLGetConnectAttr        SQLGetConnectAttrW
#define SQLGetDescField          SQLGetDescFieldW
#define SQLGetDescRec            SQLGetDescRecW
#define SQLGetDiagField          SQLGetDiagFieldW
#define SQLGetDiagRec            SQLGetDiagRecW
#define SQLGetStmtAttr           SQLGetStmtAttrW
#define SQLSetConnectAttr        SQLSetConnectAttrW
#define SQLSetDescField          SQLSetDescFieldW
/* A new W function needs its own entry in this list. Without one, the plain name would still refer
   to the unsuffixed function in UNICODE builds. */
#define SQLSetStmtAttr           SQLSetStmtAttrW

#endif /* UNICODE */

#ifdef __cplusplus
}
#endif

#endif /* VURI_SQLUCODE_H */
