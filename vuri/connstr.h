/*
 * connstr.h - connect strings and file data sources.
 *
 * A connect string is a list of key=value items separated by ';'.  It is
 * parsed into a one-section initialisation-file image (cfg_t, section
 * "ODBC") so that the driver manager can look keys up, edit them and
 * write them out again with the engine of redudeda/inifile.h.
 *
 * Syntax, as the parser reads it:
 *   - Items end at ';'.  A '{' starts a protected run that ends at the
 *     next '}' (runs do not nest); a ';' inside it does not divide.  The
 *     braces stay in the stored value.  A '{' never closed protects the
 *     rest of the string.
 *   - The key is the text before the item's first '=', the value the text
 *     after it (it may hold more '=').  Both are stored untrimmed.
 *   - The first item, when it has no '=', is the key "DSN" with the whole
 *     item as its value (also when it is empty).  Any later item without
 *     '=' is dropped; a final ';' adds nothing.
 *   - Look-ups (_duzavo_cfg_find) compare keys by the key rule of
 *     redudeda/misc.h (white space and quotes around a key do not count,
 *     nor does case) and find the first of repeated keys.
 *
 * Wide strings (wide flag set) are converted to UTF-8 before the parse,
 * so an image always holds narrow or UTF-8 text.
 *
 * All functions return 0 for success and -1 for failure.  None locks: an
 * image belongs to one caller.
 */
#ifndef VURI_CONNSTR_H
#define VURI_CONNSTR_H

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include <sqltypes.h>

#include "inifile.h"

extern "C" {

/* New image of the string: len is a count of characters of the string's
 * width or SQL_NTS; a narrow string ends at its terminator or after len
 * bytes, whichever comes first.  A NULL string gives a valid image
 * without keys.  *out is NULL on failure. */
int _duzavo_cfg_init_str(cfg_t **out, const void *str, SQLSMALLINT len,
                         int wide);

/* Releases an image made by the functions here, as _duzavo_cfg_done
 * does, after wiping every text in it: a connect string may hold a
 * password. */
int _duzavo_cfg_done_str(cfg_t *cfg);

/* Replaces the image's contents by the parsed string (as above). */
int _duzavo_cfg_parse_str(cfg_t *cfg, const void *str, SQLSMALLINT len,
                          int wide);

/* The parser proper, on a terminated narrow or UTF-8 string. */
int _duzavo_cfg_parse_str_Internal(cfg_t *cfg, const char *str);

/* Writes the keys of the named section as "key=value;key=value" into buf
 * (size bytes, always terminated when size > 0).  A value that would be
 * divided or would swallow the items after it when parsed again is
 * written in braces; one that cannot be protected (it holds '}' as well)
 * fails.  -1 also when the image is not valid or the text does not fit
 * (buf then holds a cut text). */
int _duzavo_cfg_to_string(cfg_t *cfg, const char *section, char *buf,
                          size_t size);

/* Fills the connect string's image with the keys of the file data source
 * filedsn (narrow or UTF-8 name) and writes the merged string, "DRIVER="
 * first, into buf (size bytes), as wide text with the wide flag.  The
 * image then holds the merged keys with DRIVER and without DSN and
 * FILEDSN. */
int _duzavo_cfg_merge_filedsn(cfg_t *cfg, const char *filedsn, char *buf,
                              size_t size, int wide);

/* Writes the keys of the completed connect string str (wide text with the
 * wide flag) into the file data source filedsn, leaving out every PWD,
 * DSN, FILEDSN and SAVEFILE key; the file's own DSN and PWD keys are
 * removed.  When the string names no DRIVER, driver (the driver the
 * connection loaded; NULL or empty for none) is written as DRIVER first,
 * so that the file can be connected to.  An empty file name saves
 * nothing (-1). */
int _duzavo_cfg_savefile(const char *filedsn, const void *str, int wide,
                         const char *driver);

/* 1 when a driver's own libraries offer a login dialog, else 0: the
 * driver name (NULL: the driver that "ODBC Data Sources" names for the
 * data source, or for "Default"), its "Driver" and "Setup" libraries in
 * odbcinst.ini, and those of the section "Default", in the user's and
 * then the system's files (drvconn.cpp; nothing calls it). */
int _duzavo_CheckDriverLoginDlg(const char *driver, const char *dsn);

}  // extern "C"

/* The spans [first, second) of the terminated text that any reading of
 * a connect string takes for the value of a password (see connstr.cpp):
 * what must never be shown or saved.  Spans may overlap.  May throw
 * bad_alloc. */
void _duzavo_connstr_password_spans(const char *text,
                                    std::vector<std::pair<size_t, size_t>> *spans);

/* The value as it must be written into a connect string so that a parse
 * gives it back whole: itself, or in braces (see _duzavo_cfg_to_string);
 * last says that nothing follows it.  False when it cannot be protected. */
bool _duzavo_connstr_quote(const char *value, bool last, std::string *out);

#endif /* VURI_CONNSTR_H */
