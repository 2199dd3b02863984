/*
 * unicode_c.c - compiled with UNICODE: how the C compiler sees the plain
 * names and the values that depend on UNICODE.
 */
#ifndef UNICODE
#error "unicode_c.c must be compiled with -DUNICODE"
#endif

#include <sql.h>
#include <sqlext.h>
#include <sqltypes.h>
#include <sqlucode.h>
#include <odbcinst.h>

#include "header_values.h"

#define VURI_C_NAME(name) { #name, VURI_XSTR(name) },

static const struct vuri_header_name names[] = {
    VURI_W_FUNCTIONS(VURI_C_NAME)
};

const struct vuri_header_name *vuri_header_unicode_names_c(size_t *count)
{
    *count = sizeof names / sizeof names[0];
    return names;
}

static const struct vuri_header_value values[] = {
    { "SQL_C_TCHAR", SQL_C_TCHAR, SQL_C_WCHAR },
    { "sizeof(SQLTCHAR)", (long long)sizeof(SQLTCHAR), 4 },
    { "SQL_C_WCHAR", SQL_C_WCHAR, -8 },
};

const struct vuri_header_value *vuri_header_unicode_values_c(size_t *count)
{
    *count = sizeof values / sizeof values[0];
    return values;
}

/* The plain names are the W forms: the W prototypes take SQLTCHAR
 * (= SQLWCHAR) text.  _Generic does not evaluate its operand, so nothing
 * here needs the functions at link time. */
#define VURI_C_TYPE_IS(expr, type) _Generic((expr), type: 1, default: 0)

_Static_assert(VURI_C_TYPE_IS(&SQLConnect,
                   SQLRETURN (*)(SQLHDBC, SQLTCHAR *, SQLSMALLINT,
                                 SQLTCHAR *, SQLSMALLINT,
                                 SQLTCHAR *, SQLSMALLINT)),
               "SQLConnect is SQLConnectW");
_Static_assert(VURI_C_TYPE_IS(&SQLGetDiagRec,
                   SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT,
                                 SQLWCHAR *, SQLINTEGER *, SQLWCHAR *,
                                 SQLSMALLINT, SQLSMALLINT *)),
               "SQLGetDiagRec is SQLGetDiagRecW");
_Static_assert(VURI_C_TYPE_IS(&SQLGetPrivateProfileString,
                   int (*)(LPCWSTR, LPCWSTR, LPCWSTR, LPWSTR, int, LPCWSTR)),
               "SQLGetPrivateProfileString is its W form");
_Static_assert(sizeof(SQLTCHAR) == sizeof(SQLWCHAR), "SQLTCHAR is wide");
