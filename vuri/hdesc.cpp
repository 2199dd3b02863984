/*
 * hdesc.cpp - descriptors: the allocation and release of explicit
 * descriptors, the drop of a connection's explicit descriptors, and the
 * descriptor calls SQLGetDescField, SQLSetDescField, SQLGetDescRec (each
 * plain, A and W), SQLSetDescRec and SQLCopyDesc.
 *
 * A descriptor record (dm_hdesc_t, vuri.h) wraps one descriptor of the
 * driver.  The implicit ones (ARD, APD, IRD, IPD) are made and dropped with
 * their statement (hstmt.cpp); on an ODBC 2 driver they are shells without
 * a driver handle, and every call on them gives IM001.  The explicit ones
 * are made here, only on connections to ODBC 3 drivers, and listed by the
 * connection until SQLFreeHandle releases them.
 *
 * The descriptor calls pass through to the driver.  Text fields are
 * converted when the caller and the driver differ in width: into a
 * temporary buffer that the driver fills and that is copied back in the
 * caller's width, or into a new copy of the caller's value.  Every buffer
 * length handed to a driver is bounded so that the temporary buffer holds
 * it whole and the copy-out (whose sizes are SQLSMALLINT) can take it.
 *
 * The bodies run without duzavo_global_lock, under the descriptor's busy
 * flag; the target of SQLCopyDesc is pinned and held under its
 * connection's list_lock, and the release unlinks the record under that
 * lock.
 */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "entry.h"
#include "hdbc.h"
#include "unicode.h"

typedef SQLRETURN SQL_API getdescfield_fn(SQLHDESC, SQLSMALLINT, SQLSMALLINT,
                                          SQLPOINTER, SQLINTEGER,
                                          SQLINTEGER *);
typedef SQLRETURN SQL_API setdescfield_fn(SQLHDESC, SQLSMALLINT, SQLSMALLINT,
                                          SQLPOINTER, SQLINTEGER);
typedef SQLRETURN SQL_API getdescrec_fn(SQLHDESC, SQLSMALLINT, SQLPOINTER,
                                        SQLSMALLINT, SQLSMALLINT *,
                                        SQLSMALLINT *, SQLSMALLINT *, SQLLEN *,
                                        SQLSMALLINT *, SQLSMALLINT *,
                                        SQLSMALLINT *);
typedef SQLRETURN SQL_API setdescrec_fn(SQLHDESC, SQLSMALLINT, SQLSMALLINT,
                                        SQLSMALLINT, SQLLEN, SQLSMALLINT,
                                        SQLSMALLINT, SQLPOINTER, SQLLEN *,
                                        SQLLEN *);
typedef SQLRETURN SQL_API copydesc_fn(SQLHDESC, SQLHDESC);
typedef SQLRETURN SQL_API allochandle_fn(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
typedef SQLRETURN SQL_API freehandle_fn(SQLSMALLINT, SQLHANDLE);

extern "C" {
SQLRETURN SQLGetDescField_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                   SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER buflen, SQLINTEGER *plen,
                                   char mode);
SQLRETURN SQLSetDescField_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                   SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER buflen, char mode);
SQLRETURN SQLGetDescRec_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                 SQLPOINTER name, SQLSMALLINT buflen,
                                 SQLSMALLINT *namelen, SQLSMALLINT *type,
                                 SQLSMALLINT *subtype, SQLLEN *length,
                                 SQLSMALLINT *precision, SQLSMALLINT *scale,
                                 SQLSMALLINT *nullable, char mode);
SQLRETURN SQLSetDescRec_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                 SQLSMALLINT type, SQLSMALLINT subtype,
                                 SQLLEN length, SQLSMALLINT precision,
                                 SQLSMALLINT scale, SQLPOINTER data,
                                 SQLLEN *strlen_ptr, SQLLEN *ind);
SQLRETURN SQLCopyDesc_Internal(dm_hdesc_t *src, SQLHDESC target);
}

/* The wide unit of the copy-outs: at most this many units fit a
 * SQLSMALLINT size. */
static const SQLINTEGER kMaxUnits = SHRT_MAX;

/* ------------------------------------------------------------------------
 * Helpers.
 * --------------------------------------------------------------------- */

/* The fields whose values are text, converted between widths. */
static bool is_string_field(SQLSMALLINT field) {
  static const SQLSMALLINT kFields[] = {
      SQL_DESC_TYPE_NAME,        SQL_DESC_TABLE_NAME,
      SQL_DESC_SCHEMA_NAME,      SQL_DESC_CATALOG_NAME,
      SQL_DESC_LABEL,            SQL_DESC_BASE_COLUMN_NAME,
      SQL_DESC_BASE_TABLE_NAME,  SQL_DESC_LITERAL_PREFIX,
      SQL_DESC_LITERAL_SUFFIX,   SQL_DESC_LOCAL_TYPE_NAME,
      SQL_DESC_NAME};
  for (SQLSMALLINT f : kFields)
    if (f == field) return true;
  return false;
}

/*
 * The driver's entry for a descriptor body, or NULL with IM001 posted.  A
 * descriptor without a driver handle (the implicit shells of an ODBC 2
 * driver) has no driver functions behind it: IM001 as well.
 */
static void *desc_proc(dm_hdesc_t *desc, int fn, bool text) {
  void *p = nullptr;
  if (desc->dhdesc != nullptr)
    p = text ? dm_drv_proc_text(desc->hdbc, fn)
             : _duzavo_getproc(desc->hdbc, fn);
  if (p == nullptr) PUSHSQLERR(desc, en_IM001);
  return p;
}

/* ------------------------------------------------------------------------
 * SQLGetDescField.
 * --------------------------------------------------------------------- */

/*
 * A text length the driver reported in bytes of its own width, in bytes
 * of the caller's: four a character for a wide caller, one a character
 * for a narrow one.  Negative codes pass.
 */
static SQLINTEGER caller_bytes(SQLINTEGER drv_bytes, char mode) {
  if (drv_bytes < 0) return drv_bytes;
  if (mode == 'W') return drv_bytes <= INT_MAX / 4 ? drv_bytes * 4 : INT_MAX;
  return drv_bytes / (SQLINTEGER)sizeof(SQLWCHAR);
}

SQLRETURN SQLGetDescField_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                   SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER buflen, SQLINTEGER *plen,
                                   char mode) {
  dm_drvenv_t *de = desc->hdbc->drvenv;
  bool convert = dm_widths_differ(de, mode) && is_string_field(field);
  void *tmp = nullptr;
  SQLINTEGER drv_len = buflen;

  /* Without a value pointer nor a length pointer the driver is asked as
   * the caller asked; for a length alone the text is still read, for its
   * length in the caller's units (no buffer, so no truncation). */
  if (convert && (value != nullptr || plen != nullptr)) {
    /* A wide caller's bytes become a quarter as many narrow bytes; a
     * narrow caller's bytes four times as many wide bytes.  A negative
     * length goes to the driver as it is (its error), with an empty
     * buffer; the units are bounded by what the copy-out can take. */
    size_t bytes;
    if (buflen < 0) {
      bytes = 0;
    } else if (mode == 'W') {
      /* Room for the narrow form of the characters the caller's buffer
       * holds, so that the driver never cuts what would fit. */
      drv_len = dm_text_room((long)((SQLUINTEGER)buflen / 4) *
                             (long)MB_CUR_MAX);
      bytes = (size_t)drv_len;
    } else {
      drv_len = (SQLINTEGER)dm_text_room(buflen) * (SQLINTEGER)sizeof(SQLWCHAR);
      bytes = (size_t)drv_len;
    }
    /* Zeroed, with room for a whole terminator of the driver's width
     * beyond what the driver is told, so the text read back always ends. */
    tmp = calloc(1, bytes + sizeof(SQLWCHAR));
    if (tmp == nullptr) {
      PUSHSQLERR(desc, en_HY001);
      return SQL_ERROR;
    }
  }

  void *proc = desc_proc(desc, DM_FN_SQLGetDescField, true);
  if (proc == nullptr) {
    free(tmp);
    return SQL_ERROR;
  }
  SQLINTEGER drv_out = SQL_NULL_DATA;
  SQLINTEGER *drv_plen = convert && plen != nullptr ? &drv_out : plen;
  SQLRETURN rc = dm_drv_invoke<getdescfield_fn>(
      desc, desc->hdbc, proc, desc->dhdesc, recnum, field,
      tmp != nullptr ? tmp : value, drv_len, drv_plen);

  if (convert && SQL_SUCCEEDED(rc)) {
    /* The length: that of the whole text in the caller's units when the
     * driver's text was whole, else (the driver cut it) the whole length
     * it reported, turned into the caller's units.  A cut made here, of a
     * whole text, is reported. */
    SQLINTEGER whole = caller_bytes(drv_out, mode);
    SQLINTEGER out = whole;
    if (tmp != nullptr && buflen >= 0) {
      SQLSMALLINT full = 0;
      int cut;
      size_t drv_bytes;
      if (mode == 'W') {
        drv_bytes = strlen((const char *)tmp);
        SQLINTEGER chars = (SQLINTEGER)((SQLUINTEGER)buflen / 4);
        cut = dm_StrCopyOut2_A2W((const char *)tmp, (SQLWCHAR *)value,
                                 (SQLSMALLINT)(chars < kMaxUnits ? chars
                                                                 : kMaxUnits),
                                 &full);
        out = (SQLINTEGER)full * 4;
      } else {
        const SQLWCHAR *w = (const SQLWCHAR *)tmp;
        drv_bytes = 0;
        while (w[drv_bytes] != 0) drv_bytes++;
        drv_bytes *= sizeof(SQLWCHAR);
        SQLSMALLINT size =
            (SQLSMALLINT)(buflen < kMaxUnits ? buflen : kMaxUnits);
        cut = dm_StrCopyOut2_W2A(w, (char *)value, size, &full);
        out = full;
      }
      bool drv_whole = drv_out != SQL_NULL_DATA
                           ? drv_out >= 0 && drv_out < drv_len
                           : drv_bytes + 1 < (size_t)drv_len;
      if (!drv_whole && whole > out) out = whole;
      if (cut != 0 && drv_whole) {
        PUSHSQLERR(desc, en_01004);
        rc = desc->rc = SQL_SUCCESS_WITH_INFO;
      }
    }
    if (plen != nullptr) *plen = out;
  } else if (drv_plen != plen && plen != nullptr) {
    *plen = drv_out;
  }
  free(tmp);
  /* The rows-processed field of a statement's row descriptor is its
   * rows-fetched attribute: the statement's own count, given to the driver
   * for an array fetch the application keeps no count of, is not the
   * application's (as SQLGetStmtAttr answers). */
  if (SQL_SUCCEEDED(rc) && field == SQL_DESC_ROWS_PROCESSED_PTR &&
      value != nullptr && desc->hstmt != nullptr) {
    void *p = nullptr;
    memcpy(&p, value, sizeof p);
    if (p == &desc->hstmt->rows_fetched_scratch) memset(value, 0, sizeof p);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLSetDescField.
 * --------------------------------------------------------------------- */

/*
 * A record of a statement's own application descriptor typed through the
 * descriptor on a narrow driver.  In the row descriptor SQL_C_WCHAR goes
 * to the driver as SQL_C_CHAR and the statement widens what the driver
 * writes, as for a column SQLBindCol binds so (convert.cpp); in the
 * parameter descriptor a typed record is no longer one the statement
 * narrows (execute.cpp).  0 when desc, rec and field are no such typing,
 * else 1 (row descriptor) or 2 (parameter descriptor).
 */
static int app_record_typing(const dm_hdesc_t *desc, SQLSMALLINT rec,
                             SQLSMALLINT field) {
  if (field != SQL_DESC_TYPE && field != SQL_DESC_CONCISE_TYPE) return 0;
  if (rec < 1 || rec > 64 || desc->hstmt == nullptr) return 0;
  const dm_drvenv_t *de = desc->hdbc->drvenv;
  if (de == nullptr || de->unicode_driver) return 0;
  if (desc->hstmt->imp_desc[0] == desc) return 1;
  return desc->hstmt->imp_desc[1] == desc ? 2 : 0;
}

/* After the driver took the typing: the statement is told. */
static void note_typing(dm_hdesc_t *desc, SQLSMALLINT rec, bool wide) {
  uint64_t bit = (uint64_t)1 << (rec - 1);
  (wide ? desc->typed_wide : desc->typed_other)
      .fetch_or(bit, std::memory_order_relaxed);
  (wide ? desc->typed_other : desc->typed_wide)
      .fetch_and(~bit, std::memory_order_relaxed);
}

SQLRETURN SQLSetDescField_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                   SQLSMALLINT field, SQLPOINTER value,
                                   SQLINTEGER buflen, char mode) {
  dm_drvenv_t *de = desc->hdbc->drvenv;
  bool convert = value != nullptr && dm_widths_differ(de, mode) &&
                 is_string_field(field);
  void *copy = nullptr;

  if (convert) {
    if (buflen < 0 && buflen != SQL_NTS) {
      PUSHSQLERR(desc, en_S1090);
      return SQL_ERROR;
    }
    /* The converters size the copy by the text itself: nothing is cut. */
    if (mode == 'W')
      copy = dm_SQL_W2A((const SQLWCHAR *)value,
                        buflen == SQL_NTS ? SQL_NTS : buflen / 4);
    else
      copy = dm_SQL_A2W((const char *)value, buflen);
    if (copy == nullptr) {
      PUSHSQLERR(desc, en_HY001);
      return SQL_ERROR;
    }
  }

  int typing = app_record_typing(desc, recnum, field);
  bool wide = typing == 1 && (SQLSMALLINT)(intptr_t)value == SQL_C_WCHAR;
  if (wide) value = (SQLPOINTER)(intptr_t)SQL_C_CHAR;

  void *proc = desc_proc(desc, DM_FN_SQLSetDescField, true);
  SQLRETURN rc = SQL_ERROR;
  if (proc != nullptr)
    rc = dm_drv_invoke<setdescfield_fn>(desc, desc->hdbc, proc, desc->dhdesc,
                                        recnum, field,
                                        convert ? copy : value,
                                        convert ? (SQLINTEGER)SQL_NTS : buflen);
  free(copy);
  if (typing != 0 && SQL_SUCCEEDED(rc)) note_typing(desc, recnum, wide);
  /* A field may change the layout of bound arrays (array size, bind type,
   * offset, rows-processed and status pointers): statements read it anew
   * before they next convert bound data. */
  if (SQL_SUCCEEDED(rc)) _duzavo_layout_changed();
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLGetDescRec.
 * --------------------------------------------------------------------- */

SQLRETURN SQLGetDescRec_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                 SQLPOINTER name, SQLSMALLINT buflen,
                                 SQLSMALLINT *namelen, SQLSMALLINT *type,
                                 SQLSMALLINT *subtype, SQLLEN *length,
                                 SQLSMALLINT *precision, SQLSMALLINT *scale,
                                 SQLSMALLINT *nullable, char mode) {
  dm_drvenv_t *de = desc->hdbc->drvenv;
  bool convert = dm_widths_differ(de, mode);
  void *tmp = nullptr;

  /* The driver is told the caller's length in characters, and a narrow
   * driver room for the narrow form of that many characters: room in
   * the driver's width and one terminator. */
  SQLSMALLINT drvlen = buflen;
  if (convert) {
    /* A negative length goes to the driver as it is (its error). */
    if (buflen >= 0)
      drvlen = dm_text_room(mode == 'W' ? (long)buflen * (long)MB_CUR_MAX
                                        : (long)buflen);
    size_t chars = drvlen > 0 ? (size_t)drvlen : 0;
    size_t unit = mode == 'W' ? 1 : sizeof(SQLWCHAR);
    tmp = calloc(chars + 1, unit);
    if (tmp == nullptr) {
      PUSHSQLERR(desc, en_HY001);
      return SQL_ERROR;
    }
  }

  void *proc = desc_proc(desc, DM_FN_SQLGetDescRec, true);
  if (proc == nullptr) {
    free(tmp);
    return SQL_ERROR;
  }
  SQLRETURN rc = dm_drv_invoke<getdescrec_fn>(
      desc, desc->hdbc, proc, desc->dhdesc, recnum, convert ? tmp : name,
      drvlen, namelen, type, subtype, length, precision, scale, nullable);

  if (convert && SQL_SUCCEEDED(rc)) {
    /* The name's length: that of the whole name when the driver's was
     * whole, else the whole length (characters) the driver reported.  A
     * cut made here, of a whole name, is reported. */
    SQLSMALLINT whole = namelen != nullptr ? *namelen : -1;
    size_t got = 0;
    if (mode == 'W') {
      got = strlen((const char *)tmp);
    } else {
      while (((const SQLWCHAR *)tmp)[got] != 0) got++;
    }
    bool drv_whole = whole >= 0 ? whole < drvlen : (long)got + 1 < drvlen;
    int cut = mode == 'W' ? dm_StrCopyOut2_A2W((const char *)tmp,
                                               (SQLWCHAR *)name, buflen,
                                               namelen)
                          : dm_StrCopyOut2_W2A((const SQLWCHAR *)tmp,
                                               (char *)name, buflen, namelen);
    if (namelen != nullptr && !drv_whole && whole > *namelen) *namelen = whole;
    if (cut != 0 && drv_whole) {
      PUSHSQLERR(desc, en_01004);
      rc = desc->rc = SQL_SUCCESS_WITH_INFO;
    }
  }
  free(tmp);
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLSetDescRec and SQLCopyDesc.
 * --------------------------------------------------------------------- */

SQLRETURN SQLSetDescRec_Internal(dm_hdesc_t *desc, SQLSMALLINT recnum,
                                 SQLSMALLINT type, SQLSMALLINT subtype,
                                 SQLLEN length, SQLSMALLINT precision,
                                 SQLSMALLINT scale, SQLPOINTER data,
                                 SQLLEN *strlen_ptr, SQLLEN *ind) {
  void *proc = desc_proc(desc, DM_FN_SQLSetDescRec, false);
  if (proc == nullptr) return SQL_ERROR;
  int typing = app_record_typing(desc, recnum, SQL_DESC_TYPE);
  bool wide = typing == 1 && type == SQL_C_WCHAR;
  SQLRETURN rc = dm_drv_invoke<setdescrec_fn>(
      desc, desc->hdbc, proc, desc->dhdesc, recnum,
      wide ? (SQLSMALLINT)SQL_C_CHAR : type, subtype, length, precision, scale,
      data, strlen_ptr, ind);
  if (SQL_SUCCEEDED(rc)) {
    if (typing != 0) note_typing(desc, recnum, wide);
    /* The record's buffers moved: bindings are read anew. */
    _duzavo_layout_changed();
  }
  return rc;
}

/*
 * The target is checked as the entry checks the source; its busy flag is
 * not tested.  It is pinned for the check, and held for the driver call
 * (a hold, which every free refuses, taken under its connection's
 * list_lock while it is not closing), so that its record and the driver's
 * handle stay while the driver copies into it.  The source's driver is
 * given both driver handles, so a target whose driver is another library,
 * or a shell without a driver handle, cannot be copied into: IM001.
 */
SQLRETURN SQLCopyDesc_Internal(dm_hdesc_t *src, SQLHDESC target) {
  dm_hdesc_t *dst = dm_pin_check<dm_hdesc_t>(target);
  if (dst == nullptr) return SQL_INVALID_HANDLE;
  SQLHDESC dst_handle = nullptr;
  bool held = false;
  {
    std::lock_guard<std::mutex> g(dst->hdbc->list_lock);
    int32_t closing = dm_closing(dst);
    if (closing == DM_CLOSING_FREE) {
      /* Its free has begun. */
      dm_unpin(dst, SQL_HANDLE_DESC);
      return SQL_INVALID_HANDLE;
    }
    /* A driver handle that is there and not going means a connected
     * connection, whose driver stays while the hold is held. */
    if (closing == DM_CLOSING_NONE) dst_handle = dst->dhdesc;
    if (dst_handle != nullptr) {
      dm_drvenv_t *sde = src->hdbc->drvenv, *dde = dst->hdbc->drvenv;
      held = sde != nullptr && dde != nullptr &&
             (sde == dde || sde->hdll == dde->hdll);
      if (held) dst->holds++;
    }
  }
  dm_unpin(dst, SQL_HANDLE_DESC);

  if (!held) {
    PUSHSQLERR(src, en_IM001);
    return SQL_ERROR;
  }
  SQLRETURN rc = SQL_ERROR;
  void *proc = desc_proc(src, DM_FN_SQLCopyDesc, false);
  if (proc != nullptr)
    rc = dm_drv_invoke<copydesc_fn>(src, src->hdbc, proc, src->dhdesc,
                                    dst_handle);
  if (SQL_SUCCEEDED(rc)) {
    _duzavo_layout_changed();
    /* A statement's own row descriptor copied into: every record may have
     * another type now, so none is widened until bound again. */
    if (dst->hstmt != nullptr && dst->hstmt->imp_desc[0] == dst) {
      dst->typed_wide.store(0, std::memory_order_relaxed);
      dst->typed_other.store(~(uint64_t)0, std::memory_order_relaxed);
    }
  }
  std::lock_guard<std::mutex> g(dst->hdbc->list_lock);
  dst->holds--;
  return rc;
}

/* ------------------------------------------------------------------------
 * The entries.
 * --------------------------------------------------------------------- */

DM_ENTRIES_AW(SQLGetDescField, dm_hdesc_t, DM_RELEASED,
              SQLGetDescField_Internal,
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field,
               SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *plen),
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field,
               SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *plen),
              (hdesc, recnum, field, value, buflen, plen))

DM_ENTRIES_AW(SQLSetDescField, dm_hdesc_t, DM_RELEASED,
              SQLSetDescField_Internal,
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field,
               SQLPOINTER value, SQLINTEGER buflen),
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT field,
               SQLPOINTER value, SQLINTEGER buflen),
              (hdesc, recnum, field, value, buflen))

DM_ENTRIES_AW(SQLGetDescRec, dm_hdesc_t, DM_RELEASED, SQLGetDescRec_Internal,
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLCHAR *name,
               SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type,
               SQLSMALLINT *subtype, SQLLEN *length, SQLSMALLINT *precision,
               SQLSMALLINT *scale, SQLSMALLINT *nullable),
              (SQLHDESC hdesc, SQLSMALLINT recnum, SQLWCHAR *name,
               SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type,
               SQLSMALLINT *subtype, SQLLEN *length, SQLSMALLINT *precision,
               SQLSMALLINT *scale, SQLSMALLINT *nullable),
              (hdesc, recnum, name, buflen, namelen, type, subtype, length,
               precision, scale, nullable))

DM_ENTRY(SQLSetDescRec, dm_hdesc_t, DM_RELEASED, SQLSetDescRec_Internal,
         (SQLHDESC hdesc, SQLSMALLINT recnum, SQLSMALLINT type,
          SQLSMALLINT subtype, SQLLEN length, SQLSMALLINT precision,
          SQLSMALLINT scale, SQLPOINTER data, SQLLEN *strlen_ptr,
          SQLLEN *ind),
         (hdesc, recnum, type, subtype, length, precision, scale, data,
          strlen_ptr, ind))

DM_ENTRY(SQLCopyDesc, dm_hdesc_t, DM_RELEASED, SQLCopyDesc_Internal,
         (SQLHDESC src, SQLHDESC dst), (src, dst))

/* ------------------------------------------------------------------------
 * Allocation and release.
 * --------------------------------------------------------------------- */

/*
 * The descriptor branch of SQLAllocHandle; the caller has claimed the
 * connection and cleared its records.  Every record is posted on the
 * connection.  The record is listed and made live under the connection's
 * list_lock, so that a transaction or a disconnect walking the list never
 * meets a record that is not yet a handle.
 */
SQLRETURN _duzavo_AllocDesc(dm_hdbc_t *hdbc, SQLHDESC *phdesc) {
  if (hdbc->drvenv == nullptr) {
    PUSHSQLERR(hdbc, en_08003);
    return SQL_ERROR;
  }
  if (_duzavo_driver_version(hdbc) == SQL_OV_ODBC2) {
    PUSHSQLERR(hdbc, en_HYC00);
    return SQL_ERROR;
  }
  if (phdesc == nullptr) {
    PUSHSQLERR(hdbc, en_HY009);
    return SQL_ERROR;
  }
  *phdesc = SQL_NULL_HDESC;
  void *proc = _duzavo_getproc(hdbc, DM_FN_SQLAllocHandle);
  if (proc == nullptr) {
    PUSHSQLERR(hdbc, en_IM001);
    return SQL_ERROR;
  }
  dm_hdesc_t *desc = dm_handle_new<dm_hdesc_t>();
  if (desc == nullptr) {
    PUSHSQLERR(hdbc, en_HY001);
    return SQL_ERROR;
  }
  SQLRETURN rc = dm_drv_invoke<allochandle_fn>(
      hdbc, hdbc, proc, SQL_HANDLE_DESC, hdbc->dhdbc, &desc->dhdesc);
  if (!SQL_SUCCEEDED(rc)) {
    dm_handle_delete(desc);
    return SQL_ERROR;
  }
  desc->type = SQL_HANDLE_DESC;
  desc->hdbc = hdbc;
  desc->hstmt = nullptr;
  {
    std::lock_guard<std::mutex> g(hdbc->list_lock);
    desc->next = hdbc->hdesc;
    hdbc->hdesc = desc;
    _duzavo_handle_register(desc, SQL_HANDLE_DESC);
  }
  *phdesc = desc;
  return SQL_SUCCESS;
}

/* True when desc is on its connection's list.  list_lock held. */
static bool desc_listed(const dm_hdesc_t *desc) {
  for (const dm_hdesc_t *d = desc->hdbc->hdesc; d != nullptr; d = d->next)
    if (d == desc) return true;
  return false;
}

/* Unlinks desc from its connection's list.  A statement that uses it as
 * its ARD or APD goes back to its implicit descriptor.  list_lock held. */
static void unlink_desc(dm_hdesc_t *desc) {
  dm_hdbc_t *hdbc = desc->hdbc;
  for (dm_hdesc_t **pp = &hdbc->hdesc; *pp != nullptr; pp = &(*pp)->next) {
    if (*pp == desc) {
      *pp = desc->next;
      break;
    }
  }
  desc->next = nullptr;
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next)
    for (dm_hdesc_t *&slot : s->desc)
      if (slot == desc) slot = nullptr;
}

/* Gives the record back; desc is unlinked and claimed.  No list_lock
 * held: the pins are waited for. */
static void destroy_desc(dm_hdesc_t *desc) {
  _duzavo_handle_unregister(desc);
  desc->type = 0;
  _duzavo_clear_diag(desc);
  dm_handle_delete(desc);
}

/*
 * SQLFreeHandle (SQL_HANDLE_DESC), without the process-wide lock: a
 * descriptor's free changes only its connection's list (under the
 * connection's list_lock) and cells.  The discipline is written out here,
 * because the tracer takes the entry's (type, handle) and because of the
 * list work: the handle check and the claim of the descriptor (refused
 * also while a SQLCopyDesc copies into it or a statement attribute is
 * being set to it: their holds), the refusal of an implicit descriptor,
 * the search of the connection's list and the closing mark under its
 * list_lock; the pins of readers that do not claim it waited for; the
 * driver's release, the descriptor claimed and
 * closing (so that no copy or statement attribute takes it meanwhile),
 * while the record is still listed (so that the connection, which refuses
 * to go while one of its descriptors is in a call, stays); then the
 * unlinking, and the record given back after the exit trace, whatever the
 * driver answered, still claimed.
 */
SQLRETURN _SQLFreeHandle_DESC(SQLSMALLINT type, SQLHANDLE handle) {
  bool unlinked = false;
  return dm_run_after<dm_fn_desc<void, DM_FN_SQLFreeHandle, DM_RELEASED>>(
      [&](void *) -> SQLRETURN {
        dm_hdesc_t *desc = nullptr;
        int got = dm_detail::claim_checked<dm_hdesc_t>(handle, &desc);
        if (got != 0) return got < 0 ? SQL_INVALID_HANDLE : SQL_ERROR;
        dm_hdbc_t *hdbc = desc->hdbc;
        auto held = [&] {
          if (desc->holds == 0) return false;
          PUSHSQLERR(desc, en_S1010);
          dm_release(desc);
          return true;
        };
        {
          std::lock_guard<std::mutex> g(hdbc->list_lock);
          if (held()) return SQL_ERROR;
        }
        _duzavo_clear_diag(desc);
        if (desc->hstmt != nullptr) {
          /* An implicit descriptor: its statement, which the claim keeps
           * (a statement's free claims its descriptors), owns it. */
          PUSHSQLERR(desc, en_HY017);
          dm_release(desc);
          return SQL_ERROR;
        }
        {
          std::lock_guard<std::mutex> g(hdbc->list_lock);
          if (!desc_listed(desc)) {
            dm_release(desc);
            return SQL_INVALID_HANDLE;
          }
          if (held()) return SQL_ERROR;
          desc->closing.store(DM_CLOSING_FREE, std::memory_order_seq_cst);
        }
        dm_wait_unpinned(desc, SQL_HANDLE_DESC, false);

        SQLRETURN rc = SQL_SUCCESS;
        if (desc->dhdesc != nullptr) {
          void *proc = _duzavo_getproc(hdbc, DM_FN_SQLFreeHandle);
          if (proc == nullptr) {
            PUSHSQLERR(desc, en_IM001);
            rc = SQL_ERROR;
          } else {
            rc = dm_drv_invoke<freehandle_fn>(desc, hdbc, proc,
                                              SQL_HANDLE_DESC, desc->dhdesc);
          }
        }
        {
          std::lock_guard<std::mutex> g(hdbc->list_lock);
          unlink_desc(desc);
        }
        unlinked = true;
        return rc;
      },
      [&](void *, SQLRETURN) {
        if (unlinked) destroy_desc(static_cast<dm_hdesc_t *>(handle));
      },
      type, handle);
}

/*
 * The explicit descriptors of a connection being freed (the caller has
 * claimed them all and waited for their pins).  The connection is
 * disconnected by then, and a disconnect releases the driver's explicit
 * descriptors with it, so only the records go.
 */
void _duzavo_drop_explicit_descs(dm_hdbc_t *hdbc) {
  dm_hdesc_t *list;
  {
    std::lock_guard<std::mutex> g(hdbc->list_lock);
    list = hdbc->hdesc;
    hdbc->hdesc = nullptr;
  }
  while (list != nullptr) {
    dm_hdesc_t *desc = list;
    list = desc->next;
    desc->next = nullptr;
    destroy_desc(desc);
  }
}

/* ------------------------------------------------------------------------
 * Disconnecting.
 * --------------------------------------------------------------------- */

/* Calls f on every explicit descriptor of the connection and, with stmts
 * set, on every statement and the implicit descriptors of each, until f
 * answers false; false then.  list_lock held. */
template <class F>
static bool each_child(dm_hdbc_t *hdbc, int stmts, F &&f) {
  for (dm_hdesc_t *d = hdbc->hdesc; d != nullptr; d = d->next)
    if (!f(static_cast<dm_handle_t *>(d), SQL_HANDLE_DESC, false))
      return false;
  if (!stmts) return true;
  for (dm_hstmt_t *s = hdbc->hstmt; s != nullptr; s = s->next) {
    if (!f(static_cast<dm_handle_t *>(s), SQL_HANDLE_STMT, true)) return false;
    for (dm_hdesc_t *d : s->imp_desc)
      if (d != nullptr && !f(static_cast<dm_handle_t *>(d), SQL_HANDLE_DESC, true))
        return false;
  }
  return true;
}

/*
 * Claims every child, all or none, and marks them closing: the
 * statements and their descriptors go with a disconnect
 * (DM_CLOSING_FREE), the explicit descriptors lose their driver handles
 * (DM_CLOSING_DRIVER) or, when the connection itself goes, go too.  Then
 * the pins of readers that do not claim them are waited for (with the
 * process-wide lock held: such readers never take it), so that none of
 * them still uses a driver handle the disconnect releases.
 */
int _duzavo_claim_children(dm_hdbc_t *hdbc, int stmts) {
  std::unique_lock<std::mutex> g(hdbc->list_lock);
  for (unsigned round = 0;; round++) {
    dm_handle_t *refused = nullptr;
    bool all = each_child(hdbc, stmts, [&](dm_handle_t *h, int, bool) {
      if (h->holds == 0 && dm_try_claim(h)) return true;
      refused = h;
      return false;
    });
    if (all) break;
    /* Give back those claimed before the one refused. */
    each_child(hdbc, stmts, [&](dm_handle_t *h, int, bool) {
      if (h == refused) return false;
      dm_release(h);
      return true;
    });
    /* A hold of the driver manager's own (a transaction) is waited
     * for; a call inside, or a hold of a copy, refuses. */
    if (refused->holds != 0 ||
        dm_busy_seen(refused) != DM_BUSY_HELD)
      return 0;
    g.unlock();
    _duzavo_backoff(round);
    g.lock();
  }
  int32_t explicit_how = stmts ? DM_CLOSING_DRIVER : DM_CLOSING_FREE;
  each_child(hdbc, stmts, [&](dm_handle_t *h, int, bool goes) {
    h->closing.store(goes ? DM_CLOSING_FREE : explicit_how,
                     std::memory_order_seq_cst);
    return true;
  });
  g.unlock();
  /* The children stay: they are claimed, and only their claimer changes
   * the list now. */
  each_child(hdbc, stmts, [&](dm_handle_t *h, int type, bool) {
    dm_wait_unpinned(h, type, false);
    return true;
  });
  return 1;
}

void _duzavo_release_children(dm_hdbc_t *hdbc, int stmts) {
  std::lock_guard<std::mutex> g(hdbc->list_lock);
  each_child(hdbc, stmts, [](dm_handle_t *h, int, bool) {
    dm_unclose(h);
    dm_release(h);
    return true;
  });
}

void _duzavo_forget_desc_handles(dm_hdbc_t *hdbc) {
  std::lock_guard<std::mutex> g(hdbc->list_lock);
  for (dm_hdesc_t *d = hdbc->hdesc; d != nullptr; d = d->next)
    d->dhdesc = nullptr;
}
