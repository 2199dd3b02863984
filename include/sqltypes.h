/*
 * sqltypes.h - ODBC data types for Vuri.
 *
 * Written for this project from the published ODBC 3.x standard.  The ABI
 * of this platform: SQLWCHAR is wchar_t (4 bytes, UCS-4); SQLLEN, SQLULEN
 * and SQLSETPOSIROW are 64-bit on LP64; SQLINTEGER is 32-bit.
 */
#ifndef VURI_SQLTYPES_H
#define VURI_SQLTYPES_H

#ifndef ODBCVER
/* Takes effect when the includer has not chosen a level itself. The value is hexadecimal with one
   digit pair per part, so 0x0380 reads as 3.80, and a later level compares greater. */
#define ODBCVER 0x0380
#endif

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQL_API

typedef unsigned char   SQLCHAR;
typedef signed char     SQLSCHAR;
typedef unsigned char   SQLDATE;
typedef unsigned char   SQLDECIMAL;
typedef double          SQLDOUBLE;
typedef double          SQLFLOAT;
typedef int             SQLINTEGER;
typedef unsigned int    SQLUINTEGER;
typedef unsigned char   SQLNUMERIC;
typedef void *          SQLPOINTER;
typedef float           SQLREAL;
typedef short           SQLSMALLINT;
typedef unsigned short  SQLUSMALLINT;
typedef unsigned char   SQLTIME;
typedef unsigned char   SQLTIMESTAMP;
typedef unsigned char   SQLVARCHAR;

#if defined(__LP64__) || defined(_LP64) || defined(__x86_64__) || defined(__aarch64__)
/* On LP64, long has 8 bytes, the width of a pointer. A caller that passes the address of a 4-byte
   int where SQLLEN * is expected gets its neighbouring memory overwritten. */
typedef long            SQLLEN;
typedef unsigned long   SQLULEN;
typedef unsigned long   SQLSETPOSIROW;
#else
typedef int             SQLLEN;
typedef unsigned int    SQLULEN;
typedef unsigned short  SQLSETPOSIROW;
#endif
typedef SQLULEN         SQLROWCOUNT;
typedef SQLULEN         SQLROWSETSIZE;
typedef SQLULEN         SQLTRANSID;
typedef SQLLEN          SQLROWOFFSET;

/* Signed, because the standard's failure codes are negative: SQL_ERROR is -1 and
   SQL_INVALID_HANDLE is -2. */
typedef SQLSMALLINT     SQLRETURN;

/* The handle kinds below are all plain void pointers, so the compiler accepts a statement handle
   where a connection handle is wanted. */
typedef void *          SQLHANDLE;
typedef SQLHANDLE       SQLHENV;
typedef SQLHANDLE       SQLHDBC;
typedef SQLHANDLE       SQLHSTMT;
typedef SQLHANDLE       SQLHDESC;
typedef void *          SQLHWND;

/* ODBC 2 names */
typedef void *          HENV;
typedef void *          HDBC;
typedef void *          HSTMT;
typedef signed short    RETCODE;
typedef void *          HWND;
typedef void *          PTR;

typedef unsigned char   UCHAR;
typedef signed char     SCHAR;
typedef short           SWORD;
typedef unsigned short  UWORD;
/* Built on int, so this type and UDWORD stay at 4 bytes on LP64, where long grows to 8. */
typedef int             SDWORD;
typedef unsigned int    UDWORD;
typedef long            SLONG;
typedef short           SSHORT;
typedef unsigned long   ULONG;
typedef unsigned short  USHORT;
typedef double          SDOUBLE;
typedef double          LDOUBLE;
typedef float           SFLOAT;

typedef int             BOOL;
typedef unsigned short  WORD;
typedef unsigned int    DWORD;
typedef unsigned char   BYTE;
typedef DWORD *         LPDWORD;
typedef char *          LPSTR;
typedef const char *    LPCSTR;
typedef wchar_t         WCHAR;
typedef WCHAR *         LPWSTR;
typedef const WCHAR *   LPCWSTR;

typedef long long           ODBCINT64;
typedef long long           SQLBIGINT;
typedef unsigned long long  SQLUBIGINT;

typedef wchar_t         SQLWCHAR;
#ifdef UNICODE
/* Follows the UNICODE switch, so code written with SQLTCHAR must be rebuilt as a whole when the
   switch changes: the element size goes from 1 byte to 4. */
typedef SQLWCHAR        SQLTCHAR;
#else
typedef SQLCHAR         SQLTCHAR;
#endif

#ifndef TRUE
#define TRUE  1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct tagDATE_STRUCT {
    SQLSMALLINT  year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
} DATE_STRUCT;
typedef DATE_STRUCT SQL_DATE_STRUCT;

typedef struct tagTIME_STRUCT {
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
} TIME_STRUCT;
typedef TIME_STRUCT SQL_TIME_STRUCT;

/* The fraction counts billionths of a second, so half a second is 500000000. The six 16-bit fields
   fill 12 bytes, which puts the fraction at offset 12 without padding. */
typedef struct tagTIMESTAMP_STRUCT {
    SQLSMALLINT  year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER  fraction;
} TIMESTAMP_STRUCT;
typedef TIMESTAMP_STRUCT SQL_TIMESTAMP_STRUCT;

typedef enum {
    SQL_IS_YEAR = 1,
    SQL_IS_MONTH = 2,
    SQL_IS_DAY = 3,
    SQL_IS_HOUR = 4,
    SQL_IS_MINUTE = 5,
    SQL_IS_SECOND = 6,
    SQL_IS_YEAR_TO_MONTH = 7,
    SQL_IS_DAY_TO_HOUR = 8,
    SQL_IS_DAY_TO_MINUTE = 9,
    SQL_IS_DAY_TO_SECOND = 10,
    SQL_IS_HOUR_TO_MINUTE = 11,
    SQL_IS_HOUR_TO_SECOND = 12,
    SQL_IS_MINUTE_TO_SECOND = 13
} SQLINTERVAL;

typedef struct tagSQL_YEAR_MONTH {
    SQLUINTEGER year;
    SQLUINTEGER month;
} SQL_YEAR_MONTH_STRUCT;

typedef struct tagSQL_DAY_SECOND {
    SQLUINTEGER day;
    SQLUINTEGER hour;
    SQLUINTEGER minute;
    SQLUINTEGER second;
    SQLUINTEGER fraction;
} SQL_DAY_SECOND_STRUCT;

/* The type selects the union arm: codes 1, 2 and 7 use year_month, the others day_second. The
   fields are unsigned magnitudes and the sign stands apart, so minus 3 days 4 hours has type 8,
   sign 1, day 3 and hour 4. */
typedef struct tagSQL_INTERVAL_STRUCT {
    SQLINTERVAL interval_type;
    SQLSMALLINT interval_sign;
    union {
        SQL_YEAR_MONTH_STRUCT year_month;
        SQL_DAY_SECOND_STRUCT day_second;
    } intval;
} SQL_INTERVAL_STRUCT;

#define SQL_MAX_NUMERIC_LEN 16
/* The value is an integer stored low byte first and divided by ten to the scale. For 123.45 with
   scale 2 the integer is 12345, or 0x3039, so val[0] is 0x39 and val[1] is 0x30. */
typedef struct tagSQL_NUMERIC_STRUCT {
    SQLCHAR  precision;
    SQLSCHAR scale;
    SQLCHAR  sign;   /* 1 positive, 0 negative */
    SQLCHAR  val[SQL_MAX_NUMERIC_LEN];
} SQL_NUMERIC_STRUCT;

/* The members add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, which depends on DWORD being an
   int rather than a long. */
typedef struct tagSQLGUID {
    DWORD Data1;
    WORD  Data2;
    WORD  Data3;
    BYTE  Data4[8];
} SQLGUID;
typedef SQLGUID GUID;

typedef SQLULEN BOOKMARK;

#ifdef __cplusplus
}
#endif

#endif /* VURI_SQLTYPES_H */
