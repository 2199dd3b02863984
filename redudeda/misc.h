/*
 * misc.h - where the initialisation files and file data sources are, and
 * the small string helpers that the engine and the driver manager share.
 *
 * Environment read: ODBCINI and ODBCINSTINI (the user's files), HOME (the
 * user's home folder, else the password database), SYSODBCINI and
 * SYSODBCINSTINI (the system's files), FILEDSNPATH (the folder of file data
 * sources).  The scope comes from wSystemDSN (vuri_error.h).
 */
#ifndef VURI_REDUDEDA_MISC_H
#define VURI_REDUDEDA_MISC_H

#include <stddef.h>

#define ODBC_INI_FILE     0 /* "which" of _davovur_getinifile: odbc.ini */
#define ODBCINST_INI_FILE 1 /* odbcinst.ini */

#define SYSTEM_ODBC_INI        "/usr/local/etc/odbc.ini"
#define SYSTEM_ODBCINST_INI    "/usr/local/etc/odbcinst.ini"
#define DEFAULT_FILEDSN_PATH   "/usr/local/etc/ODBCDataSources"

extern "C" {

/* Path of odbc.ini (which 0) or odbcinst.ini (which 1) in the current
 * scope, written into buf (size bytes).  Returns buf, or NULL when no file
 * applies or buf is smaller than the bare name (10 or 14 bytes).
 *
 * "Readable" is _duzavo_readable_file: a regular file that may be read.
 * User scope: the file named by ODBCINI/ODBCINSTINI when readable (or,
 * with create, when it can be created, mode 0600); else $HOME/.odbc.ini or
 * $HOME/.odbcinst.ini when readable or create is set; for odbc.ini that is
 * all, odbcinst.ini goes on to the system's files.  System scope:
 * SYSODBCINI/SYSODBCINSTINI when readable (or created, mode 0666 less the
 * umask), else the fixed default, whether or not it exists.  A name that
 * would not fit in buf is passed over rather than cut, since a cut path
 * names another file. */
char *_davovur_getinifile(char *buf, int size, int which, int create);

/* Full path of the file data source name into buf (size bytes): a name with
 * '/' is the path itself; else FILEDSNPATH, the FileDSNPath key of
 * odbcinst.ini's "ODBC" section, or DEFAULT_FILEDSN_PATH, then "/" and the
 * name; ".dsn" is appended unless the path ends in it (any case).  A path
 * that does not fit leaves buf empty. */
void _duzavo_getdsnfile(const char *name, char *buf, size_t size);

/* New copy of s (malloc) without leading quotes and cut at its first
 * remaining quote; NULL when nothing is left or on failure. */
char *_duzavo_remove_quotes(const char *s);

/* First item of a list of terminated strings ended by an empty one that
 * equals s (or, with contains, holds s); NULL when none does. */
__attribute__((visibility("default"))) char *_duzavo_check_for_string(
    const char *list, const char *s, int contains);

/* BSD strlcpy and strlcat: the result is the length the whole text would
 * have; a result of size or more means the text was cut. */
size_t _duzavo_strlcpy(char *dst, const char *src, size_t size);
size_t _duzavo_strlcat(char *dst, const char *src, size_t size);

}  // extern "C"

/*
 * The key rule: how the whole system reads a key, wherever one is read
 * or compared (the initialisation-file engine's find, write and delete,
 * the connect-string look-ups, the removal of keys from a saved file data
 * source and the trace's password masking).  A key is the text left when
 * white space (space, tab, newline, vertical tab, form feed, carriage
 * return) and quote characters (" and ') are taken off both its ends;
 * two keys are one when those texts are equal ASCII case-insensitively;
 * a key with nothing left is no key and equals none.  So "PWD", 'PWD',
 * PWD' and PWD followed by a form feed are all PWD, as a driver that trims
 * or unquotes its keys would read them.  None of these allocates.
 */

/* The length of what the rule keeps of the len bytes at key; *start, when
 * given, receives its offset. */
size_t _duzavo_key_trim(const char *key, size_t len, size_t *start);
/* Whether the len bytes at key are the keyword word by the rule. */
bool _duzavo_key_is(const char *key, size_t len, const char *word);
/* Whether two terminated keys are one by the rule. */
bool _duzavo_key_matches(const char *stored, const char *key);
/* Whether the len bytes at key name a password: PWD, or PASSWORD (the
 * keyword of several drivers), by the rule. */
bool _duzavo_key_is_password(const char *key, size_t len);

/* Whether path names a regular file the process may read.  Anything else
 * (a folder, a device, a FIFO, a socket) is no configuration file or file
 * data source, and is taken for a file that does not exist: reading a
 * FIFO would block, reading a device would give whatever it gives. */
bool _duzavo_readable_file(const char *path);

/* ASCII case-insensitive equality of two terminated strings. */
bool _duzavo_ascii_caseeq(const char *a, const char *b);

/* Like _davovur_getinifile in the given scope (DSN_SCOPE_USER or
 * DSN_SCOPE_SYSTEM) instead of wSystemDSN's; *user_file, when given, is
 * set when the path is one of the user's own files (created 0600). */
char *_duzavo_getinifile_ex(char *buf, int size, int which, int create,
                            unsigned short scope, bool *user_file);

#endif  // VURI_REDUDEDA_MISC_H
