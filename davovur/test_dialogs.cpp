/*
 * test_dialogs.cpp - stand-in dialog libraries for the tests of
 * SQLDriverConnect's prompt.  Each is built from this file as its own
 * libdavovur.so.2, in <build>/tests/dialogs/<variant>/, with one of:
 *
 *   DIALOG_CONFIRM   confirms: the new connect string is the value of
 *                    VURI_TEST_DIALOG_CONNSTR (the input stays when unset)
 *   DIALOG_CANCEL    the user cancels: SQL_NO_DATA
 *   DIALOG_FAIL      fails: SQL_ERROR, the error index taken from
 *                    VURI_TEST_DIALOG_ERROR (IM008 "Dialog failed" when
 *                    unset)
 *   DIALOG_NARROW    confirms, but has no duzavo_drvconn_dialboxw
 *   DIALOG_WIDE      confirms, but has no duzavo_drvconn_dialbox
 *
 * Every variant also
 *   - appends one line per call to the file VURI_TEST_DIALOG_LOG, when set:
 *     "<A|W> completion=<n> mode=<n> size=<n> hwnd=<%p> in=<string>\n"
 *     (the wide input in UTF-8), so a test sees what the driver manager
 *     passed;
 *   - stores VURI_TEST_DIALOG_MODE into the configuration mode, when set,
 *     so a test sees that the driver manager puts its own mode back.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <sql.h>

#include "davovur.h"
#include "herr.h"

namespace {

[[maybe_unused]] std::string utf8(const SQLCHAR *s) { return (const char *)s; }

[[maybe_unused]] std::string utf8(const SQLWCHAR *s) {
  std::string out;
  for (; *s != 0; s++) {
    unsigned long c = (unsigned long)*s;
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

/* Copies the (ASCII) text into the caller's buffer, cut to its size. */
template <typename Ch>
void copy_out(const char *text, Ch *buf, int size) {
  int i = 0;
  for (; text[i] != '\0' && i + 1 < size; i++) buf[i] = (Ch)(unsigned char)text[i];
  buf[i] = 0;
}

template <typename Ch>
int dialog(char width, SQLHWND hwnd, Ch *buf, int size, int *err,
           SQLUSMALLINT completion, UWORD *mode) {
  if (const char *log = getenv("VURI_TEST_DIALOG_LOG")) {
    if (FILE *f = fopen(log, "a")) {
      fprintf(f, "%c completion=%u mode=%u size=%d hwnd=%p in=%s\n", width,
              (unsigned)completion, mode ? (unsigned)*mode : 0u, size, hwnd,
              buf ? utf8(buf).c_str() : "(null)");
      fclose(f);
    }
  }
  if (const char *m = getenv("VURI_TEST_DIALOG_MODE")) {
    if (mode != nullptr) *mode = (UWORD)atoi(m);
  }
#if defined(DIALOG_CANCEL)
  (void)buf, (void)size, (void)err;
  return SQL_NO_DATA;
#elif defined(DIALOG_FAIL)
  (void)buf, (void)size;
  const char *e = getenv("VURI_TEST_DIALOG_ERROR");
  if (err != nullptr) *err = e ? atoi(e) : en_IM008;
  return SQL_ERROR;
#else
  (void)err;
  const char *cs = getenv("VURI_TEST_DIALOG_CONNSTR");
  if (cs != nullptr && buf != nullptr && size > 0) copy_out(cs, buf, size);
  return 0;
#endif
}

}  // namespace

#if !defined(DIALOG_WIDE)
int duzavo_drvconn_dialbox(SQLHWND hwnd, SQLCHAR *buf, int size, int *err,
                           SQLUSMALLINT completion, UWORD *mode) {
  return dialog('A', hwnd, buf, size, err, completion, mode);
}
#endif

#if !defined(DIALOG_NARROW)
int duzavo_drvconn_dialboxw(SQLHWND hwnd, SQLWCHAR *buf, int size, int *err,
                            SQLUSMALLINT completion, UWORD *mode) {
  return dialog('W', hwnd, buf, size, err, completion, mode);
}
#endif
