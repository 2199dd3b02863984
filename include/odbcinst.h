/*
 * odbcinst.h - ODBC installer API for Vuri.
 *
 * Written for this project from the published ODBC 3.x standard.  The
 * functions declared here are exported by the installer library: the
 * libraries are built with hidden visibility, and the prototypes below are
 * declared with default visibility.
 */
#ifndef VURI_ODBCINST_H
#define VURI_ODBCINST_H

#include "sql.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef INSTAPI
#define INSTAPI
#endif

/* SQLConfigDataSource requests */
#define ODBC_ADD_DSN             1
/* The numbers are part of the binary interface: callers compile them into fRequest, so renumbering
   one would make programs built earlier ask for a different action. */
#define ODBC_CONFIG_DSN          2
#define ODBC_REMOVE_DSN          3
/* Each system request is the matching user request plus 3: add is 1 and 4, configure 2 and 5,
   remove 3 and 6. Code that converts one kind to the other by arithmetic relies on that spacing;
   request 7 has no partner. */
#define ODBC_ADD_SYS_DSN         4
#define ODBC_CONFIG_SYS_DSN      5
#define ODBC_REMOVE_SYS_DSN      6
#define ODBC_REMOVE_DEFAULT_DSN  7

/* SQLInstallDriverEx and SQLInstallTranslatorEx requests */
#define ODBC_INSTALL_INQUIRY     1
/* An inquiry (1) asks where the component would go without installing it, while this value carries
   the installation out. A caller that wants to place files first therefore makes two calls, the
   inquiry before the completion. */
#define ODBC_INSTALL_COMPLETE    2

/* SQLConfigDriver requests */
#define ODBC_INSTALL_DRIVER      1
/* The request groups overlap, so a value has meaning only together with the function it is passed
   to: 2 is a removal here, a completed installation for SQLInstallDriverEx and a configuration for
   SQLConfigDataSource. The compiler cannot catch a mix-up, because each of them takes a plain
   WORD. */
#define ODBC_REMOVE_DRIVER       2
#define ODBC_CONFIG_DRIVER       3
/* An upper bound, not a request. Values up to 100 are reserved for the standard, so a request that
   a driver defines for itself starts above it, at 101 for example. */
#define ODBC_CONFIG_DRIVER_MAX   100

/* SQLGetConfigMode and SQLSetConfigMode modes */
#define ODBC_BOTH_DSN            0
/* The modes are three separate values and not bits: user and system combined would give 3, while
   "both" is 0. Test them by equality, since a mask test such as (mode & ODBC_USER_DSN) fails for
   ODBC_BOTH_DSN even though user data sources are included. */
#define ODBC_USER_DSN            1
#define ODBC_SYSTEM_DSN          2

/* Installer error codes (SQLInstallerError) */
#define ODBC_ERROR_GENERAL_ERR               1
/* These codes come back through pfErrorCode of SQLInstallerError and go in through dwErrorCode of
   SQLPostInstallerError. They are not the iError argument, which selects an error record by its
   position, counted from 1. */
#define ODBC_ERROR_INVALID_BUFF_LEN          2
#define ODBC_ERROR_INVALID_HWND              3
#define ODBC_ERROR_INVALID_STR               4
#define ODBC_ERROR_INVALID_REQUEST_TYPE      5
#define ODBC_ERROR_COMPONENT_NOT_FOUND       6
#define ODBC_ERROR_INVALID_NAME              7
#define ODBC_ERROR_INVALID_KEYWORD_VALUE     8
#define ODBC_ERROR_INVALID_DSN               9
#define ODBC_ERROR_INVALID_INF               10
#define ODBC_ERROR_REQUEST_FAILED            11
#define ODBC_ERROR_INVALID_PATH              12
#define ODBC_ERROR_LOAD_LIB_FAILED           13
#define ODBC_ERROR_INVALID_PARAM_SEQUENCE    14
#define ODBC_ERROR_INVALID_LOG_FILE          15
#define ODBC_ERROR_USER_CANCELED             16
#define ODBC_ERROR_USAGE_UPDATE_FAILED       17
#define ODBC_ERROR_CREATE_DSN_FAILED         18
#define ODBC_ERROR_WRITING_SYSINFO_FAILED    19
#define ODBC_ERROR_REMOVE_DSN_FAILED         20
#define ODBC_ERROR_OUT_OF_MEM                21
/* The codes run from 1 to this one without a gap and 0 is not among them, so a table indexed by
   code needs either an unused first row or a subtraction: code 22 is then row 21. */
#define ODBC_ERROR_OUTPUT_STRING_TRUNCATED   22

#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

/* ---- Standard installer functions ---- */

BOOL INSTAPI SQLInstallODBC(HWND hwndParent, LPCSTR lpszInfFile,
                            LPCSTR lpszSrcPath, LPCSTR lpszDrivers);
/* There is no wide form of this function because it takes no text. The same holds for
   SQLRemoveDefaultDataSource, SQLRemoveDriverManager, SQLGetConfigMode and SQLSetConfigMode, so a
   UNICODE build calls the same symbols for these. */
BOOL INSTAPI SQLManageDataSources(HWND hwndParent);
BOOL INSTAPI SQLCreateDataSource(HWND hwndParent, LPCSTR lpszDSN);
BOOL INSTAPI SQLGetTranslator(HWND hwnd, LPSTR lpszName, WORD cbNameMax,
                              WORD *pcbNameOut, LPSTR lpszPath,
                              WORD cbPathMax, WORD *pcbPathOut,
                              DWORD *pvOption);

BOOL INSTAPI SQLInstallDriver(LPCSTR lpszInfFile, LPCSTR lpszDriver,
                              LPSTR lpszPath, WORD cbPathMax,
                              WORD *pcbPathOut);
BOOL INSTAPI SQLInstallDriverManager(LPSTR lpszPath, WORD cbPathMax,
                                     WORD *pcbPathOut);
/* The result is a list, not one string: each name ends with a null character and an empty name
   ends the list, so "A" and "B" take five characters. Code that treats the buffer as an ordinary
   string sees just the first name. The size is a 16-bit WORD, so a larger buffer must be passed as
   at most 65535; 65536 would arrive as 0. */
BOOL INSTAPI SQLGetInstalledDrivers(LPSTR lpszBuf, WORD cbBufMax,
                                    WORD *pcbBufOut);
BOOL INSTAPI SQLGetAvailableDrivers(LPCSTR lpszInfFile, LPSTR lpszBuf,
                                    WORD cbBufMax, WORD *pcbBufOut);
/* The attributes are keyword=value pairs, each ended by a null character, with one more null after
   the last. In C the literal "DSN=Sales\0UID=me\0" is enough, as the compiler adds the final null.
   Separating the pairs with ';' as in a connect string would make them one pair. */
BOOL INSTAPI SQLConfigDataSource(HWND hwndParent, WORD fRequest,
                                 LPCSTR lpszDriver, LPCSTR lpszAttributes);
BOOL INSTAPI SQLRemoveDefaultDataSource(void);
BOOL INSTAPI SQLWriteDSNToIni(LPCSTR lpszDSN, LPCSTR lpszDriver);
BOOL INSTAPI SQLRemoveDSNFromIni(LPCSTR lpszDSN);
BOOL INSTAPI SQLValidDSN(LPCSTR lpszDSN);

/* Null pointers are requests of their own under the standard: a null lpszString deletes the entry
   and a null lpszEntry deletes the whole section. A caller must not pass a null to mean an empty
   value; that is what "" is for. */
BOOL INSTAPI SQLWritePrivateProfileString(LPCSTR lpszSection,
                                          LPCSTR lpszEntry,
                                          LPCSTR lpszString,
                                          LPCSTR lpszFilename);
/* The return value is a character count and not a BOOL, so 0 can mean an empty value as well as
   nothing read. The size is an int here, unlike the WORD sizes of the neighbouring functions. */
int  INSTAPI SQLGetPrivateProfileString(LPCSTR lpszSection,
                                        LPCSTR lpszEntry,
                                        LPCSTR lpszDefault,
                                        LPSTR lpszRetBuffer,
                                        int cbRetBuffer,
                                        LPCSTR lpszFilename);

BOOL INSTAPI SQLRemoveDriverManager(LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLInstallTranslator(LPCSTR lpszInfFile,
                                  LPCSTR lpszTranslator,
                                  LPCSTR lpszPathIn, LPSTR lpszPathOut,
                                  WORD cbPathOutMax, WORD *pcbPathOut,
                                  WORD fRequest, LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLRemoveTranslator(LPCSTR lpszTranslator,
                                 LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLRemoveDriver(LPCSTR lpszDriver, BOOL fRemoveDSN,
                             LPDWORD lpdwUsageCount);
/* fRequest takes the SQLConfigDriver group of requests or a number of the driver's own above
   ODBC_CONFIG_DRIVER_MAX. The message buffer is for text from the driver's setup code, which is
   reached through ConfigDriver below. */
BOOL INSTAPI SQLConfigDriver(HWND hwndParent, WORD fRequest,
                             LPCSTR lpszDriver, LPCSTR lpszArgs,
                             LPSTR lpszMsg, WORD cbMsgMax, WORD *pcbMsgOut);
/* This function and SQLPostInstallerError return a SQLRETURN, whose success value is 0, while the
   BOOL functions around them return 0 for failure. A test such as if (SQLInstallerError(...)) is
   therefore true when there was no success. To read several records, raise iError from 1 until
   SQL_NO_DATA comes back. */
SQLRETURN INSTAPI SQLInstallerError(WORD iError, DWORD *pfErrorCode,
                                    LPSTR lpszErrorMsg, WORD cbErrorMsgMax,
                                    WORD *pcbErrorMsg);
/* Setup code uses this to leave an error where the installer's caller can fetch it with
   SQLInstallerError, since its own BOOL result can say only that it failed. */
SQLRETURN INSTAPI SQLPostInstallerError(DWORD dwErrorCode,
                                        LPCSTR lpszErrMsg);

BOOL INSTAPI SQLWriteFileDSN(LPCSTR lpszFileName, LPCSTR lpszAppName,
                             LPCSTR lpszKeyName, LPCSTR lpszString);
BOOL INSTAPI SQLReadFileDSN(LPCSTR lpszFileName, LPCSTR lpszAppName,
                            LPCSTR lpszKeyName, LPSTR lpszString,
                            WORD cbString, WORD *pcbString);
/* Unlike SQLInstallDriver, this form takes no inf file and adds fRequest, one of the two
   ODBC_INSTALL_ requests for inquiry and completion, and a usage count. */
BOOL INSTAPI SQLInstallDriverEx(LPCSTR lpszDriver, LPCSTR lpszPathIn,
                                LPSTR lpszPathOut, WORD cbPathOutMax,
                                WORD *pcbPathOut, WORD fRequest,
                                LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLInstallTranslatorEx(LPCSTR lpszTranslator,
                                    LPCSTR lpszPathIn, LPSTR lpszPathOut,
                                    WORD cbPathOutMax, WORD *pcbPathOut,
                                    WORD fRequest, LPDWORD lpdwUsageCount);
/* The mode is state kept between calls and decides which odbc.ini later profile calls use. Code
   that changes it for a while should read it here first and set it back on every way out, or
   unrelated later calls will look in the wrong place. */
BOOL INSTAPI SQLGetConfigMode(UWORD *pwConfigMode);
BOOL INSTAPI SQLSetConfigMode(UWORD wConfigMode);

/* ---- Wide (UCS-4 SQLWCHAR) forms ---- */

BOOL INSTAPI SQLInstallODBCW(HWND hwndParent, LPCWSTR lpszInfFile,
                             LPCWSTR lpszSrcPath, LPCWSTR lpszDrivers);
/* The W suffix is needed because these declarations have C linkage, which rules out overloading by
   character type. Only text changes type: window handles, requests, options and counts stay as in
   the narrow form. */
BOOL INSTAPI SQLCreateDataSourceW(HWND hwndParent, LPCWSTR lpszDSN);
BOOL INSTAPI SQLGetTranslatorW(HWND hwnd, LPWSTR lpszName, WORD cbNameMax,
                               WORD *pcbNameOut, LPWSTR lpszPath,
                               WORD cbPathMax, WORD *pcbPathOut,
                               DWORD *pvOption);
BOOL INSTAPI SQLInstallDriverW(LPCWSTR lpszInfFile, LPCWSTR lpszDriver,
                               LPWSTR lpszPath, WORD cbPathMax,
                               WORD *pcbPathOut);
BOOL INSTAPI SQLInstallDriverManagerW(LPWSTR lpszPath, WORD cbPathMax,
                                      WORD *pcbPathOut);
BOOL INSTAPI SQLGetInstalledDriversW(LPWSTR lpszBuf, WORD cbBufMax,
                                     WORD *pcbBufOut);
BOOL INSTAPI SQLGetAvailableDriversW(LPCWSTR lpszInfFile, LPWSTR lpszBuf,
                                     WORD cbBufMax, WORD *pcbBufOut);
BOOL INSTAPI SQLConfigDataSourceW(HWND hwndParent, WORD fRequest,
                                  LPCWSTR lpszDriver,
                                  LPCWSTR lpszAttributes);
BOOL INSTAPI SQLWriteDSNToIniW(LPCWSTR lpszDSN, LPCWSTR lpszDriver);
BOOL INSTAPI SQLRemoveDSNFromIniW(LPCWSTR lpszDSN);
BOOL INSTAPI SQLValidDSNW(LPCWSTR lpszDSN);

BOOL INSTAPI SQLWritePrivateProfileStringW(LPCWSTR lpszSection,
                                           LPCWSTR lpszEntry,
                                           LPCWSTR lpszString,
                                           LPCWSTR lpszFilename);
int  INSTAPI SQLGetPrivateProfileStringW(LPCWSTR lpszSection,
                                         LPCWSTR lpszEntry,
                                         LPCWSTR lpszDefault,
                                         LPWSTR lpszRetBuffer,
                                         int cbRetBuffer,
                                         LPCWSTR lpszFilename);

BOOL INSTAPI SQLInstallTranslatorW(LPCWSTR lpszInfFile,
                                   LPCWSTR lpszTranslator,
                                   LPCWSTR lpszPathIn, LPWSTR lpszPathOut,
                                   WORD cbPathOutMax, WORD *pcbPathOut,
                                   WORD fRequest, LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLRemoveTranslatorW(LPCWSTR lpszTranslator,
                                  LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLRemoveDriverW(LPCWSTR lpszDriver, BOOL fRemoveDSN,
                              LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLConfigDriverW(HWND hwndParent, WORD fRequest,
                              LPCWSTR lpszDriver, LPCWSTR lpszArgs,
                              LPWSTR lpszMsg, WORD cbMsgMax,
                              WORD *pcbMsgOut);
/* As in the narrow form, success is 0. The error code itself is still a DWORD; only the message is
   wide. */
SQLRETURN INSTAPI SQLInstallerErrorW(WORD iError, DWORD *pfErrorCode,
                                     LPWSTR lpszErrorMsg,
                                     WORD cbErrorMsgMax, WORD *pcbErrorMsg);
SQLRETURN INSTAPI SQLPostInstallerErrorW(DWORD dwErrorCode,
                                         LPCWSTR lpszErrorMsg);

BOOL INSTAPI SQLWriteFileDSNW(LPCWSTR lpszFileName, LPCWSTR lpszAppName,
                              LPCWSTR lpszKeyName, LPCWSTR lpszString);
BOOL INSTAPI SQLReadFileDSNW(LPCWSTR lpszFileName, LPCWSTR lpszAppName,
                             LPCWSTR lpszKeyName, LPWSTR lpszString,
                             WORD cbString, WORD *pcbString);
BOOL INSTAPI SQLInstallDriverExW(LPCWSTR lpszDriver, LPCWSTR lpszPathIn,
                                 LPWSTR lpszPathOut, WORD cbPathOutMax,
                                 WORD *pcbPathOut, WORD fRequest,
                                 LPDWORD lpdwUsageCount);
BOOL INSTAPI SQLInstallTranslatorExW(LPCWSTR lpszTranslator,
                                     LPCWSTR lpszPathIn, LPWSTR lpszPathOut,
                                     WORD cbPathOutMax, WORD *pcbPathOut,
                                     WORD fRequest, LPDWORD lpdwUsageCount);

/* ---- Driver and translator setup entries (implemented by setup
 *      libraries, called by the installer) ---- */

BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver,
                       LPCSTR lpszAttributes);
/* The installer finds setup entries by name, which works because C linkage leaves the names
   unmangled. The default visibility pushed above also sticks to a definition in a library that
   includes this header, so the entry stays exported even when that library is built with hidden
   visibility. */
BOOL INSTAPI ConfigDSNW(HWND hwndParent, WORD fRequest, LPCWSTR lpszDriver,
                        LPCWSTR lpszAttributes);
/* The option is both input and output, through the one pointer: it holds the current value on
   entry and the chosen one on return. With no text among the arguments, it needs no wide form. */
BOOL INSTAPI ConfigTranslator(HWND hwndParent, DWORD *pvOption);
BOOL INSTAPI ConfigDriver(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver,
                          LPCSTR lpszArgs, LPSTR lpszMsg, WORD cbMsgMax,
                          WORD *pcbMsgOut);
BOOL INSTAPI ConfigDriverW(HWND hwndParent, WORD fRequest,
                           LPCWSTR lpszDriver, LPCWSTR lpszArgs,
                           LPWSTR lpszMsg, WORD cbMsgMax, WORD *pcbMsgOut);

/* ---- Functions of this installer beyond the standard ---- */

/* Keyword values of odbc.ini: size in bytes (wide: in characters); the
 * length pointer may be NULL. */
BOOL INSTAPI SQLGetKeywordValue(LPCSTR lpszSection, LPCSTR lpszEntry,
                                LPSTR lpszBuffer, int cbBuffer,
                                int *pcbBufOut);
/* For an array of 256 wide characters, cbBuffer is 256. With four-byte characters sizeof would
   give 1024 and allow writing far past the end, so divide it by the size of one character. */
BOOL INSTAPI SQLGetKeywordValueW(LPCWSTR lpszSection, LPCWSTR lpszEntry,
                                 LPWSTR lpszBuffer, int cbBuffer,
                                 int *pcbBufOut);
BOOL INSTAPI SQLSetKeywordValue(LPCSTR lpszSection, LPCSTR lpszEntry,
                                LPCSTR lpszString);
BOOL INSTAPI SQLSetKeywordValueW(LPCWSTR lpszSection, LPCWSTR lpszEntry,
                                 LPCWSTR lpszString);

/* The reader and writer for one resolved file, without mode handling. */
int  INSTAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry,
                                     LPCSTR lpszDefault,
                                     LPSTR lpszRetBuffer, int cbRetBuffer,
                                     LPCSTR lpszFilename);
/* The profile pair without the SQL prefix has neither a wide form nor a UNICODE mapping below, so
   its callers pass narrow text in either kind of build. */
BOOL INSTAPI WritePrivateProfileString(LPCSTR lpszSection,
                                       LPCSTR lpszEntry,
                                       LPCSTR lpszString,
                                       LPCSTR lpszFilename);

/* The character check of a data source name alone. */
BOOL INSTAPI ValidDSN(LPCSTR lpszDSN);
/* This wide form must be called by its own name: the UNICODE block maps SQLValidDSN but not
   ValidDSN. */
BOOL INSTAPI ValidDSNW(LPCWSTR lpszDSN);

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#ifdef UNICODE
/* These mappings have to follow the prototypes. Placed before them, they would rename the narrow
   declarations as well, and each wide name would then be declared twice with different parameter
   types under C linkage, which does not compile. For the same reason, a source file that defines
   the narrow functions must be built without UNICODE. */
#define SQLInstallODBC                SQLInstallODBCW
#define SQLCreateDataSource           SQLCreateDataSourceW
#define SQLGetTranslator              SQLGetTranslatorW
/* The preprocessor replaces whole names only, so this line leaves SQLInstallDriverEx and
   SQLInstallDriverManager alone; each needs its own mapping. */
#define SQLInstallDriver              SQLInstallDriverW
#define SQLInstallDriverManager       SQLInstallDriverManagerW
#define SQLGetInstalledDrivers        SQLGetInstalledDriversW
#define SQLGetAvailableDrivers        SQLGetAvailableDriversW
#define SQLConfigDataSource           SQLConfigDataSourceW
#define SQLWriteDSNToIni              SQLWriteDSNToIniW
#define SQLRemoveDSNFromIni           SQLRemoveDSNFromIniW
#define SQLValidDSN                   SQLValidDSNW
#define SQLWritePrivateProfileString  SQLWritePrivateProfileStringW
#define SQLGetPrivateProfileString    SQLGetPrivateProfileStringW
#define SQLInstallTranslator          SQLInstallTranslatorW
#define SQLRemoveTranslator           SQLRemoveTranslatorW
#define SQLRemoveDriver               SQLRemoveDriverW
#define SQLConfigDriver               SQLConfigDriverW
#define SQLInstallerError             SQLInstallerErrorW
#define SQLPostInstallerError         SQLPostInstallerErrorW
#define SQLReadFileDSN                SQLReadFileDSNW
#define SQLWriteFileDSN               SQLWriteFileDSNW
#define SQLInstallDriverEx            SQLInstallDriverExW
#define SQLInstallTranslatorEx        SQLInstallTranslatorExW
#define SQLGetKeywordValue            SQLGetKeywordValueW
/* The list ends with the SQL-prefixed functions. ConfigDSN and ConfigDriver are not mapped, so a
   setup library that wants wide text must define ConfigDSNW and ConfigDriverW by those names. A
   new function with a wide form needs its line here, or UNICODE callers get the narrow one. */
#define SQLSetKeywordValue            SQLSetKeywordValueW
#endif /* UNICODE */

#ifdef __cplusplus
}
#endif

#endif /* VURI_ODBCINST_H */
