/*
 * profile.h - the installer's profile and file data source reads and
 * writes with the configuration mode, the scope and the error codes' sink
 * given by the caller.
 *
 * The installer API keeps its mode, scope and error stack process-wide
 * (vuri_error.h): a mode set with SQLSetConfigMode serves the next profile
 * call of any thread.  The public functions are these functions given
 * those variables.  The driver manager reads its own settings through
 * _duzavo_config_read, which names its mode and keeps its codes to itself,
 * so that its reads, made without its process lock while it connects,
 * neither take nor change the mode or the codes of another thread's
 * installer calls (a driver's, or the application's).
 */
#ifndef VURI_REDUDEDA_PROFILE_H
#define VURI_REDUDEDA_PROFILE_H

#include "odbcinst.h"
#include "vuri_error.h"

/* SQLGetPrivateProfileString in the given mode (ODBC_BOTH_DSN,
 * ODBC_USER_DSN or ODBC_SYSTEM_DSN): the same checks, reads and result,
 * codes pushed on errs; the process-wide mode and scope are neither read
 * nor reset. */
int _duzavo_profile_read(UWORD mode, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf,
                         int size, LPCSTR file, inst_errors &errs);

/* GetPrivateProfileString, the reader for one file, in the given scope
 * (DSN_SCOPE_USER or DSN_SCOPE_SYSTEM, for a logical file name). */
int _duzavo_profile_get(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR def,
                        LPSTR buf, int size, LPCSTR file, inst_errors &errs);

/* WritePrivateProfileString, the writer for one file, in the given
 * scope. */
BOOL _duzavo_profile_put(unsigned short scope, LPCSTR section, LPCSTR key, LPCSTR value,
                         LPCSTR file, inst_errors &errs);

/* SQLReadFileDSN and SQLWriteFileDSN with their codes on errs (which each
 * empties first, as the public functions empty the stack). */
BOOL _duzavo_filedsn_read(LPCSTR name, LPCSTR section, LPCSTR key, LPSTR buf, WORD size,
                          WORD *len, inst_errors &errs);
BOOL _duzavo_filedsn_write(LPCSTR name, LPCSTR section, LPCSTR key, LPCSTR value,
                           inst_errors &errs);

/* One read of the driver manager's: the key's value, or the list of
 * sections (section NULL) or keys (key NULL), with an empty default,
 * in the given mode; the result of SQLGetPrivateProfileString.  Nothing
 * process-wide is read or changed. */
inline int _duzavo_config_read(UWORD mode, LPCSTR section, LPCSTR key, LPSTR buf, int size,
                               LPCSTR file) {
  inst_errors own;
  return _duzavo_profile_read(mode, section, key, "", buf, size, file, own);
}

#endif  // VURI_REDUDEDA_PROFILE_H
