/*
 * unicode.h - conversions of text between narrow (the process locale's
 * multibyte encoding), wide (SQLWCHAR, UCS-4) and UTF-8 form.
 *
 * Lengths are counts of units (bytes for narrow and UTF-8 text, characters
 * for wide text) or SQL_NTS, meaning "up to the terminator".  The module
 * keeps no state; every function may run in any thread.
 *
 * Allocating conversions (dm_SQL_W2A, dm_SQL_A2W, dm_SQL_WtoU8,
 * dm_SQL_U8toW, strdup_WtoU8, strdup_U8toW) return a new buffer from
 * malloc that the caller frees with free(); a NULL source or a failed
 * allocation gives NULL.  They size the result exactly before they
 * allocate, and never cut the text short.
 *
 * Copy-out functions (dm_StrCopyOut2_*) copy a result into a caller's
 * buffer and return 0, or -1 when it was cut (the caller then reports
 * 01004) or the source is NULL:
 *   1. NULL source: -1, nothing stored.
 *   2. The full length L of the source in the caller's units (bytes for a
 *      narrow destination, characters for a wide one) is stored through the
 *      length pointer when it is not NULL, capped at 32767 so it never
 *      wraps negative.
 *   3. NULL destination: 0 (the caller wanted the length only).
 *   4. size > L: the whole text and a terminator, 0.
 *   5. 0 < size <= L: as much as fits in size-1 units, cut only at a whole
 *      character, and a terminator; -1.
 *   6. size <= 0: nothing written, -1.
 *
 * Wide characters that are negative or above 0x10FFFF become '?' in narrow
 * and UTF-8 text; so does a character the locale cannot represent.  Narrow
 * bytes that are not valid in the locale become '?' in wide text.
 */
#ifndef VURI_REDUDEDA_UNICODE_H
#define VURI_REDUDEDA_UNICODE_H

#include <stddef.h>

#include "sqltypes.h"

extern "C" {

/* ---- Locale conversions ---- */

/* New narrow copy of the first n wide characters (or up to the terminator
 * with SQL_NTS, or up to a zero character inside the n), terminated.  Each
 * character takes as many bytes as the locale needs (up to MB_CUR_MAX).
 * NULL for a NULL source, a failed allocation or a negative n other than
 * SQL_NTS. */
char *dm_SQL_W2A(const SQLWCHAR *src, SQLLEN n);

/* New wide copy of the first n bytes (or up to the terminator), in a
 * zero-filled buffer of n+1 wide characters: always terminated, at most one
 * character per byte.  NULL as for dm_SQL_W2A. */
SQLWCHAR *dm_SQL_A2W(const char *src, SQLLEN n);

/* Converts the whole terminated narrow source into dst, which must hold
 * strlen(src)+1 wide characters, and terminates it.  Returns dst; a NULL
 * source or destination changes nothing. */
SQLWCHAR *dm_strcpy_A2W(SQLWCHAR *dst, const char *src);

/* Converts the whole terminated wide source into dst, which must hold
 * wcslen(src)+1 bytes: at most one byte per character, so in a multibyte
 * locale the copy ends at the last whole character that fits.  Returns
 * dst; a NULL source or destination changes nothing. */
char *dm_strcpy_W2A(char *dst, const SQLWCHAR *src);

/* Copy-out of narrow text into a wide buffer of size characters; the
 * length reported is the text's length in wide characters.  Bytes at the
 * end that do not make a whole character (a driver cut the text inside
 * one) are left out. */
int dm_StrCopyOut2_A2W(const char *src, SQLWCHAR *dst, SQLSMALLINT size,
                       SQLSMALLINT *len);

/* Copy-out of wide text into a narrow buffer of size bytes; the length
 * reported is the byte length of the whole narrow form. */
int dm_StrCopyOut2_W2A(const SQLWCHAR *src, char *dst, SQLSMALLINT size,
                       SQLSMALLINT *len);

/* ---- UTF-8 conversions (independent of the locale) ---- */

/* Bytes that the UTF-8 form of the first n characters (or of the whole
 * terminated string) takes; a zero character inside the n counts one
 * byte.  0 for a NULL source or n of 0 or less. */
size_t calc_len_for_utf8(const SQLWCHAR *src, SQLLEN n);

/* Characters in UTF-8 text: the bytes that are not continuation bytes,
 * the first byte always counting.  With SQL_NTS up to the terminator,
 * else within the first n bytes (a zero byte inside them counts).  0 when
 * the first byte is zero or n is 0 or less.  src must not be NULL. */
size_t utf8_len(const char *src, SQLLEN n);

/* Encodes up to the terminator while whole characters fit in room bytes;
 * writes no terminator; returns the bytes written (0 for a NULL source). */
size_t wcstoutf8(const SQLWCHAR *src, char *out, size_t room);

/* As wcstoutf8 for exactly count characters (a zero character is encoded
 * as one zero byte).  *consumed, when given, receives the characters
 * encoded. */
size_t wcsntoutf8(const SQLWCHAR *src, char *out, size_t count, size_t room,
                  size_t *consumed);

/* New terminated UTF-8 copy of a terminated wide string. */
char *strdup_WtoU8(const SQLWCHAR *src);

/* Decodes at most n characters of terminated UTF-8 text, stopping at the
 * terminator or at the first malformed sequence; writes no terminator;
 * returns the characters written (0 for a NULL source or n <= 0). */
size_t utf8towcs(const char *src, SQLWCHAR *out, SQLLEN n);

/* Decodes while fewer than wanted characters are written and the next
 * character lies wholly inside the avail bytes; a malformed sequence ends
 * decoding; a zero byte is decoded as a zero character.  *consumed, when
 * given, receives the bytes decoded.  Returns the characters written. */
size_t utf8ntowcs(const char *src, SQLWCHAR *out, size_t avail, size_t wanted,
                  size_t *consumed);

/* New wide copy of terminated UTF-8 text, terminated after the last
 * character decoded. */
SQLWCHAR *strdup_U8toW(const char *src);

/* New terminated UTF-8 copy of the first n wide characters (SQL_NTS: the
 * whole string).  A zero character inside the n is copied as a zero byte;
 * n of 0 or less (other than SQL_NTS) gives an empty copy. */
char *dm_SQL_WtoU8(const SQLWCHAR *src, SQLLEN n);

/* New wide copy of the first n bytes of UTF-8 text (SQL_NTS: the whole
 * string), always terminated; n of 0 or less gives an empty copy. */
SQLWCHAR *dm_SQL_U8toW(const char *src, SQLLEN n);

/* Copy-out of terminated UTF-8 text into a wide buffer of size
 * characters; the length reported is utf8_len of the source.  Decoding
 * stops early at a malformed sequence. */
int dm_StrCopyOut2_U8toW(const char *src, SQLWCHAR *dst, SQLUINTEGER size,
                         SQLSMALLINT *len);

/* ---- UTF-8 that comes from outside ----
 *
 * Text read from a file (a configuration file, a file data source) is
 * UTF-8 by convention only: a file may hold any bytes, Latin-1 say.  A
 * wide caller of such a read gets the text through these, which never stop
 * early: each ill-formed part of the bytes becomes one U+FFFD (the
 * replacement character), so that the wide text holds all of the value and
 * the length reported counts exactly the characters it holds.  Well-formed
 * is the Unicode standard's UTF-8 (shortest forms, no surrogates, nothing
 * above U+10FFFF); an ill-formed part is the longest start of a
 * well-formed sequence that the bytes do not go on with, or else a single
 * byte (the standard's "maximal subpart" practice).  So "caf\xE9" gives
 * c, a, f, U+FFFD and "\xE2\x82A" gives U+FFFD, A.  A zero byte is never
 * part of a sequence. */

#define DM_REPLACEMENT_CHAR 0xFFFD

/* Characters that the n bytes at src give (a zero byte counts as one). */
size_t utf8_len_replacing(const char *src, size_t n);

/* Decodes while fewer than wanted characters are written and bytes of the
 * avail remain; *consumed, when given, receives the bytes decoded.
 * Returns the characters written. */
size_t utf8ntowcs_replacing(const char *src, SQLWCHAR *out, size_t avail,
                            size_t wanted, size_t *consumed);

/* New terminated wide copy of terminated text; NULL for a NULL source or
 * without memory. */
SQLWCHAR *strdup_U8toW_replacing(const char *src);

/* The copy-out rule for terminated text into a wide buffer of size
 * characters; the length reported is utf8_len_replacing of the whole
 * text, so that a text that fits is as long as reported. */
int dm_StrCopyOut2_U8toW_replacing(const char *src, SQLWCHAR *dst,
                                   SQLUINTEGER size, SQLSMALLINT *len);

}  // extern "C"

#endif  // VURI_REDUDEDA_UNICODE_H
