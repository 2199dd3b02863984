/*
 * compile_all.c - includes all five public headers (sqlucode.h first, so
 * that the include guards must untangle sqlext.h and sqlucode.h) and uses
 * a few of their macros; compiled with -Wall -Wextra -Werror -pedantic
 * as C99 and C11, with and without UNICODE.
 */
#include <sqlucode.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqltypes.h>

int vuri_compile_all_c(void);

int vuri_compile_all_c(void)
{
    SQLUSMALLINT supported[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = { 0 };
    SQLTCHAR text[SQL_MAX_MESSAGE_LENGTH];
    SQLLEN len = SQL_LEN_DATA_AT_EXEC(10);
    SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
    SQLRETURN (*fetch)(SQLHSTMT, SQLSMALLINT, SQLLEN) = SQLFetchScroll;
    BOOL (*mode)(UWORD *) = SQLGetConfigMode;

    text[0] = 0;
    supported[SQL_API_SQLFETCHSCROLL >> 4] |=
        (SQLUSMALLINT)(1 << (SQL_API_SQLFETCHSCROLL & 0x000F));
    return SQL_SUCCEEDED(rc) && len == -110 && text[0] == 0 &&
           fetch != NULL && mode != NULL &&
           SQL_FUNC_EXISTS(supported, SQL_API_SQLFETCHSCROLL) == SQL_TRUE;
}
