/*
 * visibility.c - a module built with -fvisibility=hidden that defines a
 * few functions of the public headers and one helper of its own.  The
 * functions must be exported (their prototypes in the headers carry
 * default visibility); the helper must not be.
 */
#include <sqlext.h>
#include <odbcinst.h>

SQLRETURN SQL_API SQLCancel(SQLHSTMT StatementHandle)
{
    (void)StatementHandle;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar,
                                   SQLSMALLINT fParamType,
                                   SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                                   SQLULEN cbColDef, SQLSMALLINT ibScale,
                                   SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                   SQLLEN *pcbValue)
{
    (void)hstmt; (void)ipar; (void)fParamType; (void)fCType;
    (void)fSqlType; (void)cbColDef; (void)ibScale; (void)rgbValue;
    (void)cbValueMax; (void)pcbValue;
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC hdbc, SQLWCHAR *szDSN,
                              SQLSMALLINT cchDSN, SQLWCHAR *szUID,
                              SQLSMALLINT cchUID, SQLWCHAR *szAuthStr,
                              SQLSMALLINT cchAuthStr)
{
    (void)hdbc; (void)szDSN; (void)cchDSN; (void)szUID; (void)cchUID;
    (void)szAuthStr; (void)cchAuthStr;
    return SQL_ERROR;
}

SQLRETURN SQL_API SQLTablesA(SQLHSTMT hstmt,
                             SQLCHAR *szCatalogName, SQLSMALLINT c1,
                             SQLCHAR *szSchemaName, SQLSMALLINT c2,
                             SQLCHAR *szTableName, SQLSMALLINT c3,
                             SQLCHAR *szTableType, SQLSMALLINT c4)
{
    (void)hstmt; (void)szCatalogName; (void)c1; (void)szSchemaName;
    (void)c2; (void)szTableName; (void)c3; (void)szTableType; (void)c4;
    return SQL_ERROR;
}

BOOL INSTAPI SQLGetConfigMode(UWORD *pwConfigMode)
{
    if (pwConfigMode == NULL)
        return FALSE;
    *pwConfigMode = ODBC_BOTH_DSN;
    return TRUE;
}

int vuri_visibility_helper(void);

int vuri_visibility_helper(void)
{
    return 42;
}
