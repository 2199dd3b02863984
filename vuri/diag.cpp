/*
 * diag.cpp - diagnostic retrieval: SQLError, SQLGetDiagRec and
 * SQLGetDiagField, each with its A and W entries.
 *
 * Behind a handle stand two sources of records: the driver manager's own
 * list (herr.cpp) and whatever the driver keeps for its own handle.  The
 * driver manager's records come first.  SQLError hands them out newest
 * first and deletes each; SQLGetDiagRec and SQLGetDiagField number them
 * oldest first and keep them.  The driver's records follow, read through
 * the driver's ODBC 3 functions or its ODBC 2 SQLError, with their texts
 * converted when the caller's width and the driver's differ.
 *
 * These calls take no process-wide lock and test no busy flag, so a body
 * on the same handle may push records while they read: every read of the
 * list goes through the handle's diagnostic guard and copies what it
 * needs before the guard is dropped, and the calls on one handle are
 * serialised by its diag_lock (the diagnostic cursor, the kept driver
 * record).  The handle is pinned for the call instead (diag_pin): its
 * record stays until the pin goes, and so do its driver handle and
 * driver unless it is closing (a free, or its connection's connect or
 * disconnect, in progress), when it answers from the driver manager's
 * own records alone.
 *
 * Three rules keep the diagnostics of a handle stable while they are
 * read:
 *  - The calls made here never store a return code in the handle, so
 *    SQL_DIAG_RETURNCODE keeps reporting the last real call.
 *  - A driver record read through the driver's SQLError (which deletes it
 *    in the driver) is kept on the handle (dm_drvrec_t) until the handle's
 *    records are next cleared, so that reading it field by field, or
 *    again, gives the same record; SQLError hands the kept record out
 *    before asking the driver for the next one.
 *  - SQL_DIAG_CONNECTION_NAME and SQL_DIAG_SERVER_NAME ask the driver
 *    directly, without the SQLGetInfo body (which would post on the very
 *    list being read), and only when the connection is connected and no
 *    call is in progress on it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "entry.h"
#include "unicode.h"

/* Room for the text of a driver record read through SQLError. */
static const SQLSMALLINT kDrvRecText = 1024;
/* Largest buffer length a driver can be given (SQLSMALLINT). */
static const int kMaxDriverLen = 32767;

struct dm_drvrec_t {
  SQLRETURN rc;        /* the driver's SQLError result */
  SQLINTEGER native;
  SQLWCHAR state[6];   /* in the driver's width (narrow in the low bytes) */
  SQLSMALLINT len;     /* text length the driver reported */
  bool wide;           /* text is SQLWCHAR */
  void *text;          /* terminated, kDrvRecText + 1 units */
};

void _duzavo_free_drvrec(dm_drvrec_t *rec) {
  if (rec == nullptr) return;
  free(rec->text);
  delete rec;
}

/* ------------------------------------------------------------------------
 * Driver functions.
 * --------------------------------------------------------------------- */

typedef SQLRETURN (*error_fn)(SQLHENV, SQLHDBC, SQLHSTMT, SQLPOINTER,
                              SQLINTEGER *, SQLPOINTER, SQLSMALLINT,
                              SQLSMALLINT *);
typedef SQLRETURN (*diagrec_fn)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT,
                                SQLPOINTER, SQLINTEGER *, SQLPOINTER,
                                SQLSMALLINT, SQLSMALLINT *);
typedef SQLRETURN (*diagfield_fn)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT,
                                  SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                  SQLSMALLINT *);
typedef SQLRETURN (*rowcount_fn)(SQLHSTMT, SQLLEN *);
typedef SQLRETURN (*getinfo_fn)(SQLHDBC, SQLUSMALLINT, SQLPOINTER,
                                SQLSMALLINT, SQLSMALLINT *);

/* The plain, A and W entries of a function with text. */
struct fn_forms {
  int plain, a, w;
};
static const fn_forms kGetDiagRec = {DM_FN_SQLGetDiagRec, DM_FN_SQLGetDiagRecA,
                                     DM_FN_SQLGetDiagRecW};
static const fn_forms kGetDiagField = {
    DM_FN_SQLGetDiagField, DM_FN_SQLGetDiagFieldA, DM_FN_SQLGetDiagFieldW};
static const fn_forms kError = {DM_FN_SQLError, DM_FN_SQLErrorA,
                                DM_FN_SQLErrorW};
static const fn_forms kGetInfo = {DM_FN_SQLGetInfo, DM_FN_SQLGetInfoA,
                                  DM_FN_SQLGetInfoW};

/* What a diagnostic call knows about the handle it reads. */
struct diag_ctx {
  int type;            /* SQL_HANDLE_ENV ... SQL_HANDLE_DESC */
  dm_handle_t *h;
  dm_hdbc_t *dbc;      /* NULL for an environment */
  dm_drvenv_t *de;     /* NULL while no driver is loaded */
  SQLHANDLE dh;        /* the driver's handle for h */
  char mode;

  bool loaded() const { return de != nullptr && dh != nullptr; }
  bool differ() const { return dm_widths_differ(de, mode); }
  bool driver_wide() const { return de != nullptr && de->unicode_driver; }
  SQLHDBC error_dbc() const { return type == SQL_HANDLE_DBC ? dh : nullptr; }
  SQLHSTMT error_stmt() const {
    return type == SQL_HANDLE_STMT ? dh : nullptr;
  }
};

static diag_ctx make_ctx(int type, dm_handle_t *h, char mode) {
  diag_ctx c = {type, h, nullptr, nullptr, nullptr, mode};
  switch (type) {
    case SQL_HANDLE_DBC:
      c.dbc = static_cast<dm_hdbc_t *>(h);
      c.dh = c.dbc->dhdbc;
      break;
    case SQL_HANDLE_STMT:
      c.dbc = static_cast<dm_hstmt_t *>(h)->hdbc;
      c.dh = static_cast<dm_hstmt_t *>(h)->dhstmt;
      break;
    case SQL_HANDLE_DESC:
      c.dbc = static_cast<dm_hdesc_t *>(h)->hdbc;
      c.dh = static_cast<dm_hdesc_t *>(h)->dhdesc;
      break;
    default:
      break;
  }
  if (c.dbc != nullptr) c.de = c.dbc->drvenv;
  /* A handle whose driver handle is going (a free or a disconnect has
   * marked it) answers from its own records only. */
  if (dm_closing(h) != DM_CLOSING_NONE) c.dh = nullptr;
  return c;
}

/* Holds a diagnostic call's handle pinned: its record stays, and its
 * driver handle is not given back, until the call has read what it
 * reads (a free or disconnect waits for the pin). */
class diag_pin {
 public:
  diag_pin(int type, const void *p) : type_(type), h_(dm_pin_any(type, p)) {}
  ~diag_pin() {
    if (h_ != nullptr) dm_unpin(h_, type_);
  }
  diag_pin(const diag_pin &) = delete;
  diag_pin &operator=(const diag_pin &) = delete;
  dm_handle_t *get() const { return h_; }

 private:
  int type_;
  dm_handle_t *h_;
};

/* A driver entry by width: the W form alone for a Unicode driver, else the
 * plain form and then the A form. */
template <class F>
static F proc_by_width(const diag_ctx &c, const fn_forms &f) {
  if (c.de == nullptr) return nullptr;
  void *p;
  if (c.de->unicode_driver) {
    p = _duzavo_getproc(c.dbc, f.w);
  } else {
    p = _duzavo_getproc(c.dbc, f.plain);
    if (p == nullptr) p = _duzavo_getproc(c.dbc, f.a);
  }
  return reinterpret_cast<F>(p);
}

/*
 * The driver function that reads whole records for SQLError and
 * SQLGetDiagRec, by the statement-call variant of the version rule: its
 * SQLGetDiagRec, unless the application is ODBC 2 and the driver is ODBC 2,
 * or is ODBC 3 and has SQLError too; otherwise its SQLError.
 */
static void choose_record_fn(const diag_ctx &c, diagrec_fn *rec,
                             error_fn *err) {
  diagrec_fn f3 = proc_by_width<diagrec_fn>(c, kGetDiagRec);
  error_fn f2 = proc_by_width<error_fn>(c, kError);
  int app = c.dbc->henv->odbc_ver;
  int drv = c.de->dodbc_ver != 0 ? c.de->dodbc_ver : app;
  bool odbc2_path = app == SQL_OV_ODBC2 &&
                    (drv == SQL_OV_ODBC2 || (drv == SQL_OV_ODBC3 && f2));
  if (f3 != nullptr && !odbc2_path) {
    *rec = f3;
    *err = nullptr;
  } else {
    *rec = nullptr;
    *err = f2;
  }
}

/* ------------------------------------------------------------------------
 * Copying text out.
 * --------------------------------------------------------------------- */

/* Copy-out between equal widths (C is char or SQLWCHAR). */
template <class C>
static int copy_same(const C *src, SQLPOINTER buf, SQLSMALLINT size,
                     SQLSMALLINT *plen) {
  size_t len = std::char_traits<C>::length(src);
  if (plen != nullptr) *plen = (SQLSMALLINT)(len > 32767 ? 32767 : len);
  if (buf == nullptr) return 0;
  if (size <= 0) return -1;
  size_t n = len < (size_t)size ? len : (size_t)size - 1;
  std::char_traits<C>::copy(static_cast<C *>(buf), src, n);
  static_cast<C *>(buf)[n] = 0;
  return n == len ? 0 : -1;
}

/*
 * Copies terminated text of either width into a caller's buffer of the
 * caller's width (size in the caller's units), by the copy-out rule:
 * the length in the caller's units goes through plen; returns 0, or -1
 * when the text was cut.
 */
static int copy_text(const void *text, bool text_wide, char mode,
                     SQLPOINTER buf, SQLSMALLINT size, SQLSMALLINT *plen) {
  if (text_wide && mode == 'W')
    return copy_same(static_cast<const SQLWCHAR *>(text), buf, size, plen);
  if (text_wide)
    return dm_StrCopyOut2_W2A(static_cast<const SQLWCHAR *>(text),
                              static_cast<char *>(buf), size, plen);
  if (mode == 'W')
    return dm_StrCopyOut2_A2W(static_cast<const char *>(text),
                              static_cast<SQLWCHAR *>(buf), size, plen);
  return copy_same(static_cast<const char *>(text), buf, size, plen);
}

/* A text answer of SQLGetDiagField: SQL_SUCCESS_WITH_INFO when cut. */
static SQLRETURN field_text(const char *text, char mode, SQLPOINTER buf,
                            SQLSMALLINT size, SQLSMALLINT *plen) {
  return copy_text(text, false, mode, buf, size, plen) == 0
             ? SQL_SUCCESS
             : SQL_SUCCESS_WITH_INFO;
}

/* Writes an SQLSTATE (up to 5 characters of src, of either width) with its
 * terminator into a 6-character buffer of the caller's width. */
static void put_state(const void *src, bool src_wide, SQLPOINTER dst,
                      char mode) {
  if (dst == nullptr) return;
  for (int i = 0; i < 6; i++) {
    SQLWCHAR ch = 0;
    if (i < 5)
      ch = src_wide ? static_cast<const SQLWCHAR *>(src)[i]
                    : static_cast<const unsigned char *>(src)[i];
    if (ch > 0x7f) ch = '?';
    if (mode == 'W')
      static_cast<SQLWCHAR *>(dst)[i] = ch;
    else
      static_cast<char *>(dst)[i] = (char)ch;
    if (ch == 0) break;
  }
}

/* Worse of a driver's good result and a cut in our copy. */
static SQLRETURN with_cut(SQLRETURN rc, int cut) {
  return (cut != 0 && rc == SQL_SUCCESS) ? SQL_SUCCESS_WITH_INFO : rc;
}

/*
 * A text the driver writes in its own width when that differs from the
 * caller's, read whole, so that the caller can be told its length in the
 * caller's own characters (a narrow caller's bytes in its locale), which
 * the driver's count in its units cannot say: the driver gets a buffer of
 * at least kWholeText characters, more when the caller's buffer could
 * hold more, and when it reports a longer text than that held and asking
 * again changes nothing (SQLGetDiagRec, SQLGetDiagField), a buffer its
 * count makes room for.  A field function counts its buffer in bytes,
 * four to a wide character; a record function in characters.
 */
static const long kWholeText = 1024;

struct driver_text_buf {
  void *p = nullptr;
  bool wide = false;      /* the driver's width */
  bool in_bytes = false;  /* the driver's lengths count bytes */
  long chars = 0;         /* room, the terminator not counted */

  /* The length argument for the driver. */
  SQLSMALLINT len() const {
    long n = wide && in_bytes ? chars * (long)sizeof(SQLWCHAR) : chars;
    return (SQLSMALLINT)(n > kMaxDriverLen ? kMaxDriverLen : n);
  }
  /* Characters a count of the driver's stands for. */
  long chars_of(SQLSMALLINT n) const {
    return wide && in_bytes ? n / (long)sizeof(SQLWCHAR) : n;
  }
  bool make(long want) {
    long most = wide && in_bytes ? kMaxDriverLen / (long)sizeof(SQLWCHAR) : kMaxDriverLen;
    chars = want < kWholeText ? kWholeText : want > most ? most : want;
    free(p);
    p = calloc((size_t)chars + 1, wide ? sizeof(SQLWCHAR) : 1);
    return p != nullptr;
  }
  ~driver_text_buf() { free(p); }
};

/*
 * Calls the driver (call(buffer, length, &count)) until its text is whole
 * in tmp, or once when again is false; size is the caller's buffer in the
 * caller's characters.  *dlen receives the driver's count, *whole whether
 * tmp holds all of the text.
 */
template <class F>
static SQLRETURN read_whole(const diag_ctx &c, driver_text_buf *tmp, SQLSMALLINT size,
                            bool in_bytes, bool again, F call, SQLSMALLINT *dlen,
                            bool *whole) {
  tmp->wide = c.driver_wide();
  tmp->in_bytes = in_bytes;
  /* A wide character of the caller may take four bytes of a narrow driver. */
  long want = tmp->wide ? size : 4L * (size > 0 ? size : 0);
  if (!tmp->make(want)) return SQL_ERROR;
  for (;;) {
    *dlen = 0;
    SQLRETURN rc = call(tmp->p, tmp->len(), dlen);
    *whole = tmp->chars_of(*dlen) < tmp->chars;
    if (!SQL_SUCCEEDED(rc) || *whole || !again || tmp->len() >= kMaxDriverLen) return rc;
    if (!tmp->make(tmp->chars_of(*dlen) + 1)) return SQL_ERROR;
    again = false; /* once more, with the room the driver asked for */
  }
}

/*
 * Hands a text read by read_whole over to the caller: copied by the
 * copy-out rule, the length the whole text's in the caller's characters
 * (only a text the driver still had to cut gives its own count, made
 * characters), SQL_SUCCESS_WITH_INFO when the caller's buffer cut it.
 */
static SQLRETURN deliver_text(const diag_ctx &c, const driver_text_buf &tmp,
                              SQLSMALLINT dlen, bool whole, SQLRETURN rc,
                              SQLPOINTER buf, SQLSMALLINT size, SQLSMALLINT *plen) {
  SQLSMALLINT clen = 0;
  int cut = copy_text(tmp.p, tmp.wide, c.mode, buf, size, &clen);
  if (plen != nullptr) *plen = whole ? clen : (SQLSMALLINT)tmp.chars_of(dlen);
  return buf != nullptr ? with_cut(rc, cut) : rc;
}

/* ------------------------------------------------------------------------
 * The driver manager's own records.
 * --------------------------------------------------------------------- */

/* A record copied out of a handle's list. */
struct rec_copy {
  int code = 0;
  char state[6] = {0};
  std::string text; /* the message, without the prefix */
};

/*
 * Copies the record at position pos (0 the oldest; -1 the newest) out of
 * the handle's list, and deletes it when pop is set.  False when there is
 * no such record.
 */
static bool take_record(dm_handle_t *h, int pos, bool pop, rec_copy *out) {
  std::lock_guard<std::mutex> g(h->herr_lock);
  dm_err_t *list = h->herr.load();
  dm_err_t *e = pos < 0 ? list : get_nth_error(list, pos);
  if (e == nullptr) return false;
  const char *st = _duzavo_getsqlstate(e, sqlerrmsg_tab);
  const char *msg = _duzavo_getsqlerrmsg(e, sqlerrmsg_tab);
  out->code = e->code;
  snprintf(out->state, sizeof out->state, "%s", st != nullptr ? st : "");
  out->text = msg != nullptr ? msg : "";
  if (pop) h->herr.store(_duzavo_popsqlerr(list));
  return true;
}

/*
 * Hands one record out to SQLError or SQLGetDiagRec: SQLSTATE, native
 * error 0, and the message with the prefix, composed in 256 bytes; a
 * message that does not fit the caller's buffer is cut and gives
 * SQL_SUCCESS_WITH_INFO, the length pointer getting the whole length.
 */
static SQLRETURN put_record(const rec_copy &r, SQLPOINTER state,
                            SQLINTEGER *native, SQLPOINTER msg,
                            SQLSMALLINT size, SQLSMALLINT *plen, char mode) {
  put_state(r.state, false, state, mode);
  if (native != nullptr) *native = 0;
  if (msg == nullptr || size == 0) {
    if (plen != nullptr) *plen = 0;
    return SQL_SUCCESS;
  }
  char composed[256];
  snprintf(composed, sizeof composed, "%s%s", sqlerrhd, r.text.c_str());
  return copy_text(composed, false, mode, msg, size, plen) == 0
             ? SQL_SUCCESS
             : SQL_SUCCESS_WITH_INFO;
}

/* ------------------------------------------------------------------------
 * The driver's records.
 * --------------------------------------------------------------------- */

/*
 * Asks the driver for one record through its SQLGetDiagRec (rec) or its
 * SQLError (err), converting SQLSTATE and message when the widths differ.
 * A NULL SQLSTATE or native-error pointer is replaced by a local one.
 */
static SQLRETURN driver_record(const diag_ctx &c, diagrec_fn rec,
                               error_fn err, SQLSMALLINT recnum,
                               SQLPOINTER state, SQLINTEGER *native,
                               SQLPOINTER msg, SQLSMALLINT size,
                               SQLSMALLINT *plen) {
  SQLWCHAR local_state[6] = {0};
  SQLINTEGER local_native = 0;
  if (native == nullptr) native = &local_native;
  auto call = [&](SQLPOINTER st, SQLPOINTER m, SQLSMALLINT sz,
                  SQLSMALLINT *pl) {
    return dm_drv_call(c.de, [&] {
      if (rec != nullptr)
        return rec((SQLSMALLINT)c.type, c.dh, recnum, st, native, m, sz, pl);
      return err(SQL_NULL_HENV, c.error_dbc(), c.error_stmt(), st, native, m,
                 sz, pl);
    });
  };
  if (!c.differ())
    return call(state != nullptr ? state : local_state, msg, size, plen);

  /* The message is read whole, also for a caller without a buffer, whose
   * length comes in its own characters; SQLError's record is gone once
   * read, so only SQLGetDiagRec is asked again. */
  driver_text_buf tmp;
  SQLSMALLINT dlen = 0;
  bool whole = false;
  SQLRETURN rc = read_whole(
      c, &tmp, size, false, rec != nullptr,
      [&](void *b, SQLSMALLINT l, SQLSMALLINT *pl) { return call(local_state, b, l, pl); },
      &dlen, &whole);
  if (!SQL_SUCCEEDED(rc)) return rc;
  put_state(local_state, c.driver_wide(), state, c.mode);
  if (msg == nullptr || size == 0) return deliver_text(c, tmp, dlen, whole, rc, nullptr, 0, plen);
  return deliver_text(c, tmp, dlen, whole, rc, msg, size, plen);
}

/*
 * The driver's first record read through its SQLError, kept on the
 * handle; NULL without memory.
 */
static dm_drvrec_t *kept_record(const diag_ctx &c, error_fn err) {
  if (c.h->drvrec != nullptr) return c.h->drvrec;
  dm_drvrec_t *rec = new (std::nothrow) dm_drvrec_t();
  if (rec == nullptr) return nullptr;
  rec->wide = c.driver_wide();
  rec->text = calloc(kDrvRecText + 1, rec->wide ? sizeof(SQLWCHAR) : 1);
  if (rec->text == nullptr) {
    delete rec;
    return nullptr;
  }
  rec->rc = dm_drv_call(c.de, [&] {
    return err(SQL_NULL_HENV, c.error_dbc(), c.error_stmt(), rec->state,
               &rec->native, rec->text, kDrvRecText, &rec->len);
  });
  c.h->drvrec = rec;
  return rec;
}

/* The kept record's message into a caller's buffer; the length is the
 * converted text's unless the driver had cut it. */
static SQLRETURN kept_text(const diag_ctx &c, const dm_drvrec_t *rec,
                           SQLPOINTER buf, SQLSMALLINT size,
                           SQLSMALLINT *plen) {
  SQLSMALLINT clen = 0;
  int cut = copy_text(rec->text, rec->wide, c.mode, buf, size, &clen);
  if (plen != nullptr) *plen = rec->len < kDrvRecText ? clen : rec->len;
  return buf != nullptr ? with_cut(rec->rc, cut) : rec->rc;
}

/* Hands the kept record out as SQLError and SQLGetDiagRec do. */
static SQLRETURN put_kept_record(const diag_ctx &c, const dm_drvrec_t *rec,
                                 SQLPOINTER state, SQLINTEGER *native,
                                 SQLPOINTER msg, SQLSMALLINT size,
                                 SQLSMALLINT *plen) {
  if (!SQL_SUCCEEDED(rec->rc)) return rec->rc;
  put_state(rec->state, rec->wide, state, c.mode);
  if (native != nullptr) *native = rec->native;
  return kept_text(c, rec, msg, size, plen);
}

/* ------------------------------------------------------------------------
 * SQLError.
 * --------------------------------------------------------------------- */

SQLRETURN _duzavo_sqlerror(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                           SQLPOINTER sqlstate, SQLINTEGER *native,
                           SQLPOINTER msg, SQLSMALLINT size,
                           SQLSMALLINT *plen, int del, char mode) {
  /* The first live one of the statement, the connection and the
   * environment, pinned (a NULL handle pins nothing). */
  diag_pin pin_stmt(SQL_HANDLE_STMT, hstmt);
  diag_pin pin_dbc(SQL_HANDLE_DBC, pin_stmt.get() != nullptr ? nullptr : hdbc);
  diag_pin pin_env(SQL_HANDLE_ENV, pin_stmt.get() != nullptr || pin_dbc.get() != nullptr
                                       ? nullptr
                                       : henv);
  int type = pin_stmt.get() != nullptr  ? SQL_HANDLE_STMT
             : pin_dbc.get() != nullptr ? SQL_HANDLE_DBC
                                        : SQL_HANDLE_ENV;
  dm_handle_t *h = pin_stmt.get() != nullptr  ? pin_stmt.get()
                   : pin_dbc.get() != nullptr ? pin_dbc.get()
                                              : pin_env.get();
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (msg != nullptr && size < 0) return SQL_ERROR;
  std::lock_guard<std::mutex> g(h->diag_lock);

  rec_copy r;
  if (take_record(h, -1, del != 0, &r))
    return put_record(r, sqlstate, native, msg, size, plen, mode);

  diag_ctx c = make_ctx(type, h, mode);
  if (type == SQL_HANDLE_ENV || !c.loaded()) return SQL_NO_DATA;

  if (h->drvrec != nullptr) {
    /* A record SQLGetDiagRec or SQLGetDiagField already took from the
     * driver comes first; SQLError consumes it. */
    SQLRETURN rc =
        put_kept_record(c, h->drvrec, sqlstate, native, msg, size, plen);
    if (del != 0) {
      _duzavo_free_drvrec(h->drvrec);
      h->drvrec = nullptr;
    }
    return rc;
  }

  diagrec_fn rec;
  error_fn err;
  choose_record_fn(c, &rec, &err);
  if (rec != nullptr) {
    h->err_rec++;
    return driver_record(c, rec, nullptr, h->err_rec, sqlstate, native, msg,
                         size, plen);
  }
  if (err != nullptr)
    return driver_record(c, nullptr, err, 0, sqlstate, native, msg, size,
                         plen);
  return SQL_NO_DATA;
}

/* ------------------------------------------------------------------------
 * SQLGetDiagRec.
 * --------------------------------------------------------------------- */

SQLRETURN SQLGetDiagRec_Internal(SQLSMALLINT type, SQLHANDLE handle,
                                 SQLSMALLINT recnum, SQLPOINTER sqlstate,
                                 SQLINTEGER *native, SQLPOINTER msg,
                                 SQLSMALLINT size, SQLSMALLINT *plen,
                                 char mode) {
  diag_pin pin(type, handle);
  dm_handle_t *h = pin.get();
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (recnum < 1 || size < 0) return SQL_ERROR;
  std::lock_guard<std::mutex> g(h->diag_lock);

  int n = _duzavo_diag_count(h);
  rec_copy r;
  if (recnum <= n && take_record(h, recnum - 1, false, &r))
    return put_record(r, sqlstate, native, msg, size, plen, mode);
  if (type == SQL_HANDLE_ENV) return SQL_NO_DATA;

  diag_ctx c = make_ctx(type, h, mode);
  /* A handle whose driver handle is going has no driver records left. */
  if (!c.loaded())
    return dm_closing(h) != DM_CLOSING_NONE ? SQL_NO_DATA : SQL_ERROR;
  SQLSMALLINT k = (SQLSMALLINT)(recnum - n);
  diagrec_fn rec;
  error_fn err;
  choose_record_fn(c, &rec, &err);
  if (rec != nullptr)
    return driver_record(c, rec, nullptr, k, sqlstate, native, msg, size,
                         plen);
  if (err == nullptr) return SQL_ERROR;
  if (k > 1 || type == SQL_HANDLE_DESC) return SQL_NO_DATA;
  dm_drvrec_t *kept = kept_record(c, err);
  if (kept == nullptr) return SQL_ERROR;
  return put_kept_record(c, kept, sqlstate, native, msg, size, plen);
}

/* ------------------------------------------------------------------------
 * SQLGetDiagField.
 * --------------------------------------------------------------------- */

static bool is_text_field(SQLSMALLINT field) {
  switch (field) {
    case SQL_DIAG_SQLSTATE:
    case SQL_DIAG_MESSAGE_TEXT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return true;
    default:
      return false;
  }
}

/*
 * The driver's SQLGetDiagField for one field, converting a text field
 * when the widths differ.
 */
static SQLRETURN driver_field(const diag_ctx &c, diagfield_fn f,
                              SQLSMALLINT recnum, SQLSMALLINT field,
                              SQLPOINTER value, SQLSMALLINT buflen,
                              SQLSMALLINT *plen) {
  auto call = [&](SQLPOINTER v, SQLSMALLINT bl, SQLSMALLINT *pl) {
    return dm_drv_call(c.de, [&] {
      return f((SQLSMALLINT)c.type, c.dh, recnum, field, v, bl, pl);
    });
  };
  if (!c.differ() || !is_text_field(field)) return call(value, buflen, plen);
  /* The text is read whole, also for a caller without a buffer: its
   * length is the caller's characters, not the driver's bytes. */
  driver_text_buf tmp;
  SQLSMALLINT dlen = 0;
  bool whole = false;
  SQLRETURN rc = read_whole(c, &tmp, buflen, true, true, call, &dlen, &whole);
  if (!SQL_SUCCEEDED(rc)) return rc;
  return deliver_text(c, tmp, dlen, whole, rc, value, buflen, plen);
}

/*
 * The data source name for SQL_DIAG_CONNECTION_NAME and SERVER_NAME: the
 * driver's SQLGetInfo (SQL_DATA_SOURCE_NAME) on a connected connection
 * with no call in progress; otherwise the empty text.  Nothing is posted.
 */
static SQLRETURN connection_name(const diag_ctx &c, SQLPOINTER value,
                                 SQLSMALLINT buflen, SQLSMALLINT *plen) {
  dm_hdbc_t *dbc = c.dbc;
  SQLWCHAR name[256] = {0};
  getinfo_fn f = nullptr;
  /* The connection is held for the driver's call, so that no call enters
   * it meanwhile (one that tries waits for the hold). */
  bool held = dm_try_hold(dbc);
  if (held && dbc->state >= DBC_CONNECTED && dbc->drvenv != nullptr &&
      dbc->dhdbc != nullptr)
    f = proc_by_width<getinfo_fn>(c, kGetInfo);
  if (f != nullptr) {
    SQLSMALLINT len = 0;
    SQLRETURN rc = dm_drv_call(c.de, [&] {
      return f(dbc->dhdbc, SQL_DATA_SOURCE_NAME, name,
               (SQLSMALLINT)(sizeof name - sizeof(SQLWCHAR)), &len);
    });
    if (!SQL_SUCCEEDED(rc)) name[0] = 0;
  }
  if (held) dm_release(dbc);
  return copy_text(name, c.driver_wide(), c.mode, value, buflen, plen) == 0
             ? SQL_SUCCESS
             : SQL_SUCCESS_WITH_INFO;
}

/* Header fields (record number 0). */
static SQLRETURN header_field(const diag_ctx &c, SQLSMALLINT field,
                              SQLPOINTER value, SQLSMALLINT buflen,
                              SQLSMALLINT *plen) {
  diagfield_fn f = proc_by_width<diagfield_fn>(c, kGetDiagField);
  switch (field) {
    case SQL_DIAG_RETURNCODE:
      if (value != nullptr) *(SQLRETURN *)value = c.h->rc;
      return SQL_SUCCESS;
    case SQL_DIAG_NUMBER: {
      if (value == nullptr) return SQL_SUCCESS;
      SQLINTEGER n = _duzavo_diag_count(c.h);
      SQLINTEGER dn = 0;
      if (c.type != SQL_HANDLE_ENV && c.loaded()) {
        if (f != nullptr) {
          SQLRETURN rc = dm_drv_call(c.de, [&] {
            return f((SQLSMALLINT)c.type, c.dh, 0, SQL_DIAG_NUMBER, &dn, 0,
                     nullptr);
          });
          if (rc != SQL_SUCCESS) return rc;
        } else if (c.de->dodbc_ver == SQL_OV_ODBC2 && c.h->rc != SQL_SUCCESS) {
          dn = 1;
        }
      }
      *(SQLINTEGER *)value = n + dn;
      return SQL_SUCCESS;
    }
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_DYNAMIC_FUNCTION:
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
    case SQL_DIAG_CURSOR_ROW_COUNT: {
      if (c.type != SQL_HANDLE_STMT || !c.loaded()) return SQL_ERROR;
      int state = static_cast<dm_hstmt_t *>(c.h)->state;
      if (state < STMT_EXECUTED_INFO || state > STMT_CURSOR_OPEN)
        return SQL_ERROR;
      if (f != nullptr) return driver_field(c, f, 0, field, value, buflen, plen);
      if (field != SQL_DIAG_ROW_COUNT) return SQL_ERROR;
      rowcount_fn rc_fn =
          reinterpret_cast<rowcount_fn>(_duzavo_getproc(c.dbc, DM_FN_SQLRowCount));
      if (rc_fn == nullptr) return SQL_ERROR;
      SQLLEN local = 0;
      SQLLEN *out = value != nullptr ? (SQLLEN *)value : &local;
      return dm_drv_call(c.de, [&] { return rc_fn(c.dh, out); });
    }
    default:
      return SQL_ERROR;
  }
}

/* SQL_DIAG_ROW_NUMBER and SQL_DIAG_COLUMN_NUMBER when the position is not
 * known: statements only. */
static SQLRETURN unknown_position(const diag_ctx &c, SQLSMALLINT field,
                                  SQLPOINTER value) {
  if (c.type != SQL_HANDLE_STMT) return SQL_ERROR;
  if (value != nullptr) {
    if (field == SQL_DIAG_ROW_NUMBER)
      *(SQLLEN *)value = SQL_ROW_NUMBER_UNKNOWN;
    else
      *(SQLINTEGER *)value = SQL_COLUMN_NUMBER_UNKNOWN;
  }
  return SQL_SUCCESS;
}

/* A field of the driver manager's record number recnum. */
static SQLRETURN dm_record_field(const diag_ctx &c, SQLSMALLINT recnum,
                                 SQLSMALLINT field, SQLPOINTER value,
                                 SQLSMALLINT buflen, SQLSMALLINT *plen) {
  rec_copy r;
  if (!take_record(c.h, recnum - 1, false, &r)) return SQL_NO_DATA;
  switch (field) {
    case SQL_DIAG_SQLSTATE:
      return field_text(r.state, c.mode, value, buflen, plen);
    case SQL_DIAG_NATIVE:
      if (value != nullptr) *(SQLINTEGER *)value = 0;
      return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
      return field_text(r.text.c_str(), c.mode, value, buflen, plen);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: {
      bool odbc3 = r.code >= DM_ERR_ODBC3_FIRST && r.code <= DM_ERR_ODBC3_LAST;
      return field_text(odbc3 ? "ODBC 3.0" : "ISO 9075", c.mode, value, buflen,
                        plen);
    }
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      if (c.type == SQL_HANDLE_ENV)
        return field_text("", c.mode, value, buflen, plen);
      return connection_name(c, value, buflen, plen);
    case SQL_DIAG_ROW_NUMBER: {
      diagfield_fn f = proc_by_width<diagfield_fn>(c, kGetDiagField);
      if (c.type == SQL_HANDLE_STMT && f != nullptr && c.loaded())
        return driver_field(c, f, recnum, field, value, buflen, plen);
      return unknown_position(c, field, value);
    }
    case SQL_DIAG_COLUMN_NUMBER:
      return unknown_position(c, field, value);
    default:
      return SQL_ERROR;
  }
}

/* A field of the driver's record k read through the kept SQLError
 * record. */
static SQLRETURN kept_record_field(const diag_ctx &c, const dm_drvrec_t *rec,
                                   SQLSMALLINT field, SQLPOINTER value,
                                   SQLSMALLINT buflen, SQLSMALLINT *plen) {
  bool good = SQL_SUCCEEDED(rec->rc);
  switch (field) {
    case SQL_DIAG_SQLSTATE: {
      if (!good) return rec->rc;
      char state[6];
      put_state(rec->state, rec->wide, state, 'A');
      return with_cut(rec->rc, copy_text(state, false, c.mode, value, buflen,
                                         plen));
    }
    case SQL_DIAG_NATIVE:
      if (good && value != nullptr) *(SQLINTEGER *)value = rec->native;
      return rec->rc;
    case SQL_DIAG_MESSAGE_TEXT:
      if (!good) return rec->rc;
      return kept_text(c, rec, value, buflen, plen);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN: {
      if (rec->rc != SQL_SUCCESS) return SQL_NO_DATA;
      bool im = rec->state[0] == 'I' && rec->state[1] == 'M';
      return field_text(im ? "ODBC 3.0" : "ISO 9075", c.mode, value, buflen,
                        plen);
    }
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return field_text("", c.mode, value, buflen, plen);
    case SQL_DIAG_ROW_NUMBER:
    case SQL_DIAG_COLUMN_NUMBER:
      return unknown_position(c, field, value);
    default:
      return SQL_ERROR;
  }
}

SQLRETURN SQLGetDiagField_Internal(SQLSMALLINT type, SQLHANDLE handle,
                                   SQLSMALLINT recnum, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT buflen,
                                   SQLSMALLINT *plen, char mode) {
  diag_pin pin(type, handle);
  dm_handle_t *h = pin.get();
  if (h == nullptr) return SQL_INVALID_HANDLE;
  if (recnum < 0) return SQL_ERROR;
  std::lock_guard<std::mutex> g(h->diag_lock);
  diag_ctx c = make_ctx(type, h, mode);
  if (recnum == 0) return header_field(c, field, value, buflen, plen);

  int n = _duzavo_diag_count(h);
  if (recnum <= n)
    return dm_record_field(c, recnum, field, value, buflen, plen);
  if (type == SQL_HANDLE_ENV || !c.loaded()) return SQL_NO_DATA;

  SQLSMALLINT k = (SQLSMALLINT)(recnum - n);
  diagfield_fn f = proc_by_width<diagfield_fn>(c, kGetDiagField);
  if (f != nullptr) return driver_field(c, f, k, field, value, buflen, plen);

  /* ODBC 2 driver: its one record is read through SQLError, once. */
  if (k > 1) return SQL_NO_DATA;
  if (type == SQL_HANDLE_DESC) return SQL_INVALID_HANDLE;
  error_fn err = proc_by_width<error_fn>(c, kError);
  if (err == nullptr) return SQL_INVALID_HANDLE;
  dm_drvrec_t *kept = kept_record(c, err);
  if (kept == nullptr) return SQL_ERROR;
  return kept_record_field(c, kept, field, value, buflen, plen);
}

/* ------------------------------------------------------------------------
 * Entries: no lock, no busy test, no clearing; the bodies pin their
 * handles (diag_pin).
 * --------------------------------------------------------------------- */

/* SQLError's body always deletes what it hands out. */
static SQLRETURN sqlerror_body(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                               SQLPOINTER sqlstate, SQLINTEGER *native,
                               SQLPOINTER msg, SQLSMALLINT size,
                               SQLSMALLINT *plen, char mode) {
  return _duzavo_sqlerror(henv, hdbc, hstmt, sqlstate, native, msg, size,
                          plen, 1, mode);
}

DM_ENTRIES_AW(SQLError, void, DM_RELEASED, sqlerror_body,
              (SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR *sqlstate,
               SQLINTEGER *native, SQLCHAR *msg, SQLSMALLINT size,
               SQLSMALLINT *plen),
              (SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLWCHAR *sqlstate,
               SQLINTEGER *native, SQLWCHAR *msg, SQLSMALLINT size,
               SQLSMALLINT *plen),
              (henv, hdbc, hstmt, sqlstate, native, msg, size, plen))

DM_ENTRIES_AW(SQLGetDiagRec, void, DM_RELEASED, SQLGetDiagRec_Internal,
              (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum,
               SQLCHAR *sqlstate, SQLINTEGER *native, SQLCHAR *msg,
               SQLSMALLINT size, SQLSMALLINT *plen),
              (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum,
               SQLWCHAR *sqlstate, SQLINTEGER *native, SQLWCHAR *msg,
               SQLSMALLINT size, SQLSMALLINT *plen),
              (type, handle, recnum, sqlstate, native, msg, size, plen))

DM_ENTRIES_AW(SQLGetDiagField, void, DM_RELEASED, SQLGetDiagField_Internal,
              (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum,
               SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buflen,
               SQLSMALLINT *plen),
              (SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT recnum,
               SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT buflen,
               SQLSMALLINT *plen),
              (type, handle, recnum, field, value, buflen, plen))
