/*
 * instlib.h - the installer library that drivers load as libodbcinst.so.2.
 *
 * Drivers built for Unix look for the installer under the name
 * libodbcinst.so.2: as a NEEDED entry (the PostgreSQL driver) or with
 * dlopen (the SQLite driver, which then reads its data source's keys
 * through it).  Vuri ships a thin library of that name in a private folder
 * (<libdir>/vuri), where it cannot stand in for another system's installer.
 * It holds no installer of its own: each of its functions passes the call
 * on to the driver manager's installer through a table of function
 * addresses, which the driver manager hands it when it loads the library by
 * full path before its first driver.  The dynamic loader matches a later
 * NEEDED entry or dlopen of the name libodbcinst.so.2 with that loaded
 * library by its soname, so a driver sees the configuration mode, the
 * error stack and the files of the application's own installer.
 *
 * This header is C, shared by the library (redudeda/instlib/odbcinst.c)
 * and the driver manager (vuri/instlib.cpp).  DM_INSTALLER_FUNCTIONS lists
 * every function the library exports, once: X(result, name, parameters,
 * arguments).  Both sides are checked against the declarations: the
 * library defines each function with these parameters after including
 * odbcinst.h, and the driver manager stores each function's address in a
 * slot of this type.
 */
#ifndef VURI_REDUDEDA_INSTLIB_H
#define VURI_REDUDEDA_INSTLIB_H

#include "odbcinst.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DM_INSTALLER_FUNCTIONS(X)                                              \
  X(int, SQLGetPrivateProfileString,                                           \
    (LPCSTR section, LPCSTR key, LPCSTR dflt, LPSTR buf, int size,             \
     LPCSTR file),                                                             \
    (section, key, dflt, buf, size, file))                                     \
  X(int, SQLGetPrivateProfileStringW,                                          \
    (LPCWSTR section, LPCWSTR key, LPCWSTR dflt, LPWSTR buf, int size,         \
     LPCWSTR file),                                                            \
    (section, key, dflt, buf, size, file))                                     \
  X(int, GetPrivateProfileString,                                              \
    (LPCSTR section, LPCSTR key, LPCSTR dflt, LPSTR buf, int size,             \
     LPCSTR file),                                                             \
    (section, key, dflt, buf, size, file))                                     \
  X(BOOL, SQLWritePrivateProfileString,                                        \
    (LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file),                   \
    (section, key, value, file))                                               \
  X(BOOL, SQLWritePrivateProfileStringW,                                       \
    (LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file),               \
    (section, key, value, file))                                               \
  X(BOOL, WritePrivateProfileString,                                           \
    (LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file),                   \
    (section, key, value, file))                                               \
  X(BOOL, SQLGetKeywordValue,                                                  \
    (LPCSTR section, LPCSTR key, LPSTR buf, int size, int *length),            \
    (section, key, buf, size, length))                                         \
  X(BOOL, SQLGetKeywordValueW,                                                 \
    (LPCWSTR section, LPCWSTR key, LPWSTR buf, int size, int *length),         \
    (section, key, buf, size, length))                                         \
  X(BOOL, SQLSetKeywordValue, (LPCSTR section, LPCSTR key, LPCSTR value),      \
    (section, key, value))                                                     \
  X(BOOL, SQLSetKeywordValueW, (LPCWSTR section, LPCWSTR key, LPCWSTR value),  \
    (section, key, value))                                                     \
  X(BOOL, SQLGetConfigMode, (UWORD * mode), (mode))                            \
  X(BOOL, SQLSetConfigMode, (UWORD mode), (mode))                              \
  X(BOOL, SQLReadFileDSN,                                                      \
    (LPCSTR name, LPCSTR section, LPCSTR key, LPSTR buf, WORD size,            \
     WORD *length),                                                            \
    (name, section, key, buf, size, length))                                   \
  X(BOOL, SQLReadFileDSNW,                                                     \
    (LPCWSTR name, LPCWSTR section, LPCWSTR key, LPWSTR buf, WORD size,        \
     WORD *length),                                                            \
    (name, section, key, buf, size, length))                                   \
  X(BOOL, SQLWriteFileDSN,                                                     \
    (LPCSTR name, LPCSTR section, LPCSTR key, LPCSTR value),                   \
    (name, section, key, value))                                               \
  X(BOOL, SQLWriteFileDSNW,                                                    \
    (LPCWSTR name, LPCWSTR section, LPCWSTR key, LPCWSTR value),               \
    (name, section, key, value))                                               \
  X(BOOL, SQLValidDSN, (LPCSTR dsn), (dsn))                                    \
  X(BOOL, SQLValidDSNW, (LPCWSTR dsn), (dsn))                                  \
  X(BOOL, ValidDSN, (LPCSTR dsn), (dsn))                                       \
  X(BOOL, ValidDSNW, (LPCWSTR dsn), (dsn))                                     \
  X(char *, _duzavo_check_for_string,                                          \
    (const char *list, const char *s, int contains), (list, s, contains))

/* The driver manager's installer: one slot per function of the list, in
 * its order, after the size of the whole table (a library refuses a table
 * of another size). */
typedef struct dm_installer_table {
  unsigned int size;
#define DM_INSTALLER_SLOT(ret, name, params, args) ret(INSTAPI *name) params;
  DM_INSTALLER_FUNCTIONS(DM_INSTALLER_SLOT)
#undef DM_INSTALLER_SLOT
} dm_installer_table;

/* The library's one function beyond the installer's: when the table it
 * passes calls to is `expected`, it becomes `desired` (NULL: no table, and
 * every call fails with 0 or FALSE).  Returns 1 when it did. */
#define DM_INSTALLER_BIND "_duzavo_odbcinst_bind"
typedef int dm_installer_bind_fn(const dm_installer_table *expected,
                                 const dm_installer_table *desired);

/* The name drivers load the installer by. */
#define DM_INSTALLER_SONAME "libodbcinst.so.2"

#ifdef __cplusplus
}  // extern "C"

/* Loads the private libodbcinst.so.2 once per process and hands it the
 * driver manager's table (vuri/instlib.cpp).  Called before a library is
 * opened as a driver; it does nothing the second time, and nothing but
 * leave drivers to the loader's own search when the library is missing. */
void _duzavo_instlib_load(void);
#endif

#endif /* VURI_REDUDEDA_INSTLIB_H */
