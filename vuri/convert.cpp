/*
 * convert.cpp - a statement's conversion slots, its wide column bindings
 * and their widening after a fetch, the release of its parameter records,
 * and the C-type table shared by column binding, SQLGetData and
 * parameter binding.
 *
 * Conversion slots hold text converted between widths (statement text,
 * catalog names) and temporary output buffers until the statement's next
 * call.  A slot is reused when it is already large enough, so a statement
 * called again with the same text allocates nothing.
 *
 * Wide bindings: a column the application binds as SQL_C_WCHAR on a
 * narrow driver is bound at the driver as SQL_C_CHAR on the same buffer
 * and the narrow text the driver writes is widened in place after each
 * fetch, cut at a whole character where the application's buffer cannot
 * hold it all.  Where the driver lays its rows out at another length than
 * the application's (a binding recorded with a smaller driver length),
 * the rows are read at the driver's stride and written at the
 * application's, from the last row down: a widened row never lands on a
 * narrow row not yet read.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hstmt.h"
#include "unicode.h"

/* ------------------------------------------------------------------------
 * Conversion slots.
 * --------------------------------------------------------------------- */

static const int kSlots = 8;

static void free_slot(dm_var_t *v) {
  free(v->buffer);
  v->buffer = nullptr;
  v->size = 0;
}

void *_duzavo_alloc_var(dm_hstmt_t *stmt, int slot, size_t size) {
  if (slot < 0 || slot >= kSlots) return nullptr;
  stmt->vars_inserted = 1;
  dm_var_t *v = &stmt->vars[slot];
  if (size == 0) {
    free_slot(v);
    return nullptr;
  }
  if (v->buffer != nullptr && v->size >= size) return v->buffer;
  free_slot(v);
  v->buffer = malloc(size);
  if (v->buffer != nullptr) v->size = size;
  return v->buffer;
}

/* Length in characters of wide text up to its terminator. */
static size_t wide_len(const SQLWCHAR *s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

/* The first steps of both conversions: a slot above 7 gives nothing; the
 * slot counts as taken; NULL text empties it. */
static bool conv_begin(dm_hstmt_t *stmt, int slot, const void *text) {
  if (slot < 0 || slot >= kSlots) return false;
  stmt->vars_inserted = 1;
  if (text != nullptr) return true;
  free_slot(&stmt->vars[slot]);
  return false;
}

char *_duzavo_conv_var_W2A(dm_hstmt_t *stmt, int slot, const SQLWCHAR *text,
                           SQLLEN len) {
  if (!conv_begin(stmt, slot, text)) return nullptr;
  if (len == SQL_NTS) len = (SQLLEN)wide_len(text);
  if (len < 0) return nullptr;
  /* The narrow form takes as many bytes as the locale needs: it is never
   * cut at one byte per character. */
  char *narrow = dm_SQL_W2A(text, len);
  if (narrow == nullptr) return nullptr;
  size_t bytes = strlen(narrow) + 1;
  char *out = static_cast<char *>(_duzavo_alloc_var(stmt, slot, bytes));
  if (out != nullptr) memcpy(out, narrow, bytes);
  free(narrow);
  return out;
}

SQLWCHAR *_duzavo_conv_var_A2W(dm_hstmt_t *stmt, int slot, const char *text,
                               SQLLEN len) {
  if (!conv_begin(stmt, slot, text)) return nullptr;
  if (len == SQL_NTS) len = (SQLLEN)strlen(text);
  if (len < 0) return nullptr;
  /* At most one wide character per byte, and the terminator. */
  size_t bytes = ((size_t)len + 1) * sizeof(SQLWCHAR);
  SQLWCHAR *out = static_cast<SQLWCHAR *>(_duzavo_alloc_var(stmt, slot, bytes));
  if (out == nullptr) return nullptr;
  SQLWCHAR *wide = dm_SQL_A2W(text, len);
  if (wide == nullptr) return nullptr;
  memcpy(out, wide, (wide_len(wide) + 1) * sizeof(SQLWCHAR));
  free(wide);
  return out;
}

void _duzavo_FreeStmtVars(dm_hstmt_t *stmt) {
  for (int i = 0; i < kSlots; i++) free_slot(&stmt->vars[i]);
  stmt->vars_inserted = 0;
}

void _duzavo_FreeStmtParams(dm_hstmt_t *stmt) {
  delete[] stmt->params;
  stmt->params = nullptr;
  stmt->params_cap = 0;
}

/* ------------------------------------------------------------------------
 * The binding list.
 * --------------------------------------------------------------------- */

int _duzavo_BindColumn(dm_hstmt_t *stmt, const dm_bind_t *col) {
  dm_bind_t **pp = &stmt->st_pbinding;
  for (; *pp != nullptr; pp = &(*pp)->next) {
    if ((*pp)->column != col->column) continue;
    dm_bind_t *keep = (*pp)->next;
    **pp = *col;
    (*pp)->next = keep;
    return 0;
  }
  dm_bind_t *rec = new (std::nothrow) dm_bind_t(*col);
  if (rec == nullptr) return -1;
  rec->next = nullptr;
  *pp = rec;
  return 0;
}

int _duzavo_UnBindColumn(dm_hstmt_t *stmt, SQLUSMALLINT column) {
  for (dm_bind_t **pp = &stmt->st_pbinding; *pp != nullptr;
       pp = &(*pp)->next) {
    if ((*pp)->column != column) continue;
    dm_bind_t *gone = *pp;
    *pp = gone->next;
    delete gone;
    break;
  }
  return 0;
}

void _duzavo_RemoveBind(dm_hstmt_t *stmt) {
  while (stmt->st_pbinding != nullptr) {
    dm_bind_t *gone = stmt->st_pbinding;
    stmt->st_pbinding = gone->next;
    delete gone;
  }
}

/* ------------------------------------------------------------------------
 * The binding list and the row descriptor.
 *
 * An ODBC 3 application may bind through the row descriptor as well as
 * through SQLBindCol: SQLSetDescField or SQLSetDescRec on a record's data,
 * length and indicator pointers, octet length and type, SQLCopyDesc, or
 * another descriptor put in place with SQL_ATTR_APP_ROW_DESC.  Whenever
 * descriptors may have changed (the layout epoch, hstmt.h), the recorded
 * wide bindings are brought in line with the driver's row descriptor: a
 * record the application typed SQL_C_WCHAR through the statement's own
 * row descriptor (which the driver was told is SQL_C_CHAR, hdesc.cpp) is
 * recorded, one it typed otherwise is not any more, and every record's
 * buffer, lengths and indicator are read from the driver, so that the
 * widening writes where the driver wrote and nowhere else.
 * --------------------------------------------------------------------- */

typedef SQLRETURN SQL_API getstmtattr_fn(SQLHSTMT, SQLINTEGER, SQLPOINTER,
                                         SQLINTEGER, SQLINTEGER *);
typedef SQLRETURN SQL_API getdescfield_fn(SQLHDESC, SQLSMALLINT, SQLSMALLINT,
                                          SQLPOINTER, SQLINTEGER,
                                          SQLINTEGER *);

void _duzavo_bind_ard_changed(dm_hstmt_t *stmt, bool was_own) {
  /* The statement's own descriptor keeps its bindings at the driver: its
   * wide columns are widened again once it is back in place. */
  dm_hdesc_t *imp = stmt->imp_desc[0];
  if (was_own && imp != nullptr) {
    uint64_t bits = 0;
    for (const dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next)
      if (b->column <= 64) bits |= (uint64_t)1 << (b->column - 1);
    imp->typed_wide.fetch_or(bits, std::memory_order_relaxed);
    imp->typed_other.fetch_and(~bits, std::memory_order_relaxed);
  }
  _duzavo_RemoveBind(stmt);
}

void _duzavo_bind_typed(dm_hstmt_t *stmt, SQLUSMALLINT column) {
  dm_hdesc_t *imp = stmt->imp_desc[0];
  if (imp == nullptr || column < 1 || column > 64) return;
  uint64_t bit = (uint64_t)1 << (column - 1);
  if (((imp->typed_wide.load(std::memory_order_relaxed) |
        imp->typed_other.load(std::memory_order_relaxed)) &
       bit) == 0)
    return;
  /* SQLBindCol binds into the row descriptor in place: the statement's
   * own typings stand while another is. */
  {
    std::lock_guard<std::mutex> g(stmt->hdbc->list_lock);
    if (stmt->desc[0] != nullptr) return;
  }
  imp->typed_wide.fetch_and(~bit, std::memory_order_relaxed);
  imp->typed_other.fetch_and(~bit, std::memory_order_relaxed);
}

SQLHDESC _duzavo_drv_app_desc(dm_hstmt_t *stmt, SQLINTEGER attr) {
  SQLHDESC d = nullptr;
  void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetStmtAttr);
  if (proc == nullptr ||
      !SQL_SUCCEEDED(dm_stmt_invoke<getstmtattr_fn>(
          stmt, proc, attr, (SQLPOINTER)&d, (SQLINTEGER)SQL_IS_POINTER,
          static_cast<SQLINTEGER *>(nullptr))))
    return nullptr;
  return d;
}

/* One numeric field of a record of a driver descriptor; false when the
 * driver does not tell it. */
static bool drv_rec_field(dm_hstmt_t *stmt, void *proc, SQLHDESC desc,
                          SQLUSMALLINT rec, SQLSMALLINT field, SQLLEN *out) {
  SQLLEN v = 0;
  bool pointer = field != SQL_DESC_CONCISE_TYPE && field != SQL_DESC_OCTET_LENGTH;
  SQLRETURN rc = dm_drv_invoke<getdescfield_fn>(
      stmt, stmt->hdbc, proc, desc, (SQLSMALLINT)rec, field, (SQLPOINTER)&v,
      (SQLINTEGER)(pointer ? SQL_IS_POINTER : 0),
      static_cast<SQLINTEGER *>(nullptr));
  if (!SQL_SUCCEEDED(rc)) return false;
  *out = field == SQL_DESC_CONCISE_TYPE ? (SQLLEN)(SQLSMALLINT)v : v;
  return true;
}

bool _duzavo_drv_rec_binding(dm_hstmt_t *stmt, void *proc, SQLHDESC desc,
                             SQLUSMALLINT rec, dm_drv_binding *out) {
  SQLLEN type = 0, data = 0, len = 0, ind = 0, octet_ptr = 0;
  if (!drv_rec_field(stmt, proc, desc, rec, SQL_DESC_CONCISE_TYPE, &type))
    return false;
  out->type = (SQLSMALLINT)type;
  out->has_data = drv_rec_field(stmt, proc, desc, rec, SQL_DESC_DATA_PTR, &data);
  out->data = (SQLPOINTER)data;
  out->has_len =
      drv_rec_field(stmt, proc, desc, rec, SQL_DESC_OCTET_LENGTH, &len);
  out->len = len;
  bool got_ind =
      drv_rec_field(stmt, proc, desc, rec, SQL_DESC_INDICATOR_PTR, &ind);
  bool got_len = drv_rec_field(stmt, proc, desc, rec,
                               SQL_DESC_OCTET_LENGTH_PTR, &octet_ptr);
  out->has_ind = got_ind || got_len;
  out->ind = (SQLLEN *)(ind != 0 ? ind : octet_ptr);
  return true;
}

void _duzavo_bind_reconcile(dm_hstmt_t *stmt) {
  if (dm_stmt_unicode(stmt)) return;
  bool pending = _duzavo_bind_typing_pending(stmt);
  if (stmt->st_pbinding == nullptr && !pending) return;
  /* The call the bindings are read for keeps its own last return code. */
  SQLRETURN keep = stmt->rc;
  dm_hdesc_t *imp = stmt->imp_desc[0];
  SQLHDESC ard = _duzavo_drv_app_desc(stmt, SQL_ATTR_APP_ROW_DESC);

  /* The typings of the statement's own descriptor count while it is the
   * one in place (a driver that cannot tell has no other). */
  if (pending && imp != nullptr && (ard == nullptr || ard == imp->dhdesc)) {
    uint64_t other = imp->typed_other.exchange(0, std::memory_order_relaxed);
    uint64_t wide = imp->typed_wide.exchange(0, std::memory_order_relaxed);
    for (SQLUSMALLINT col = 1; col <= 64; col++) {
      uint64_t bit = (uint64_t)1 << (col - 1);
      if (other & bit) _duzavo_UnBindColumn(stmt, col);
      if (!(wide & bit)) continue;
      bool known = false;
      for (const dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next)
        known = known || b->column == col;
      if (known) continue;
      dm_bind_t rec; /* its buffers are read below */
      rec.column = col;
      rec.ctype = SQL_C_WCHAR;
      _duzavo_BindColumn(stmt, &rec);
    }
  }

  /* Every record's buffers as the driver holds them now. */
  void *field = ard != nullptr
                    ? dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetDescField)
                    : nullptr;
  for (dm_bind_t **pp = &stmt->st_pbinding; field != nullptr && *pp != nullptr;) {
    dm_bind_t *b = *pp;
    dm_drv_binding d;
    if (!_duzavo_drv_rec_binding(stmt, field, ard, b->column, &d)) {
      pp = &b->next; /* the driver cannot tell: as it was bound */
      continue;
    }
    if (d.type != SQL_C_CHAR) {
      /* Typed otherwise at the driver (a copy, another descriptor). */
      *pp = b->next;
      delete b;
      continue;
    }
    if (d.has_data) b->buffer = d.data;
    if (d.has_len) b->buflen = b->drv_buflen = d.len;
    if (d.has_ind) b->ind = d.ind;
    pp = &b->next;
  }
  stmt->rc = keep;
}

/* ------------------------------------------------------------------------
 * Widening.
 * --------------------------------------------------------------------- */

/* The length of the ASCII run at the start of s[0..n): the bytes below
 * 0x80, eight at a time while they last. */
static size_t ascii_run(const unsigned char *s, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, s + i, sizeof w);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && s[i] < 0x80) i++;
  return i;
}

/* Widens the eight ASCII bytes at s into dst[0..8), all eight read before
 * any is written (dst may overlap them, at or after s). */
static inline void widen8(const unsigned char *s, SQLWCHAR *dst) {
#if defined(__SSE2__)
  if (sizeof(SQLWCHAR) == 4) {
    __m128i zero = _mm_setzero_si128();
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s));
    __m128i half = _mm_unpacklo_epi8(bytes, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     _mm_unpacklo_epi16(half, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst) + 1,
                     _mm_unpackhi_epi16(half, zero));
    return;
  }
#endif
  unsigned char group[8];
  memcpy(group, s, sizeof group);
  for (size_t k = 0; k < 8; k++) dst[k] = group[k];
}

/*
 * Decodes s[0..n) with the locale from its first byte, at most max
 * characters, into out (which the caller sizes), ASCII bytes standing for
 * themselves.  Returns the characters; *used gets their bytes.
 */
static size_t decode(const unsigned char *s, size_t n, SQLWCHAR *out,
                     size_t max, size_t *used) {
  mbstate_t st;
  memset(&st, 0, sizeof st);
  size_t chars = 0, pos = 0;
  while (pos < n && chars < max) {
    if (s[pos] < 0x80) {
      if (out != nullptr) out[chars] = s[pos];
      chars++;
      pos++;
      continue;
    }
    wchar_t wc;
    size_t k = mbrtowc(&wc, reinterpret_cast<const char *>(s) + pos, n - pos,
                       &st);
    if (k == (size_t)-2) break; /* an incomplete character ends the text */
    if (k == (size_t)-1 || k == 0) {
      /* Not valid in the locale: one '?' for the byte, as the text
       * conversions do. */
      wc = L'?';
      k = 1;
      memset(&st, 0, sizeof st);
    }
    if (out != nullptr) out[chars] = (SQLWCHAR)wc;
    chars++;
    pos += k;
  }
  *used = pos;
  return chars;
}

size_t _duzavo_narrow_chars(const char *src, size_t n, size_t *whole) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  size_t head = ascii_run(s, n), used = 0;
  size_t chars = head + decode(s + head, n - head, nullptr, (size_t)-1, &used);
  if (whole != nullptr) *whole = head + used;
  return chars;
}

/* _duzavo_widen, inlined into the widening of bound values. */
static DM_INLINE size_t widen(const char *src, size_t n, SQLWCHAR *dst,
                              size_t max_chars, size_t *used) {
  const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
  size_t head = ascii_run(s, n);
  size_t tail_chars = 0, tail_bytes = 0;
  if (head < n && head < max_chars) {
    /* The rest is decoded into a scratch copy first: its wide form may
     * cover the narrow bytes it comes from. */
    SQLWCHAR stack[256];
    SQLWCHAR *tmp = stack;
    size_t want = n - head;
    if (want > max_chars - head) want = max_chars - head;
    if (want > sizeof stack / sizeof stack[0]) {
      tmp = static_cast<SQLWCHAR *>(malloc(want * sizeof(SQLWCHAR)));
      if (tmp == nullptr) want = sizeof stack / sizeof stack[0], tmp = stack;
    }
    tail_chars = decode(s + head, n - head, tmp, want, &tail_bytes);
    memcpy(dst + head, tmp, tail_chars * sizeof(SQLWCHAR));
    if (tmp != stack) free(tmp);
  }
  if (head > max_chars) head = max_chars;
  /* The ASCII run, from its end, eight bytes at a time: the bytes of a
   * group are read before its wide characters are written, and these land
   * at or after every byte not yet read. */
  size_t i = head;
  while (i >= 8) {
    i -= 8;
    widen8(s + i, dst + i);
  }
  while (i-- > 0) dst[i] = s[i];
  if (used != nullptr) *used = head + tail_bytes;
  return head + tail_chars;
}

size_t _duzavo_widen(const char *src, size_t n, SQLWCHAR *dst,
                     size_t max_chars, size_t *used) {
  return widen(src, n, dst, max_chars, used);
}

/* _duzavo_bindConv_A2W, inlined into the widening of bound rows. */
static DM_INLINE int bind_conv_a2w(const void *src, SQLLEN src_max, void *dst,
                                   SQLLEN dst_bytes, SQLLEN *ind) {
  if (src == nullptr || dst == nullptr) return 0;
  if (ind != nullptr && *ind == SQL_NULL_DATA) return 0;
  const char *in = static_cast<const char *>(src);
  size_t avail = src_max > 0 ? (size_t)src_max : 0;
  size_t room = dst_bytes > 0 ? (size_t)dst_bytes / sizeof(SQLWCHAR) : 0;
  size_t nlen = strnlen(in, avail);
  /* A whole narrow value (the driver's length is within its room; without
   * an indicator, a terminated one) is reported by the wide length of all
   * it holds, whether or not the room takes it all: counted first when it
   * may not, since the widening overwrites what it has read.  A value the
   * driver cut (its length is beyond the narrow room, and nothing fits in
   * a room of none) can only be estimated, at four bytes a byte. */
  bool whole = ind != nullptr ? *ind >= 0 && (size_t)*ind < avail
                              : nlen < avail;
  size_t total = nlen + 1 > room ? _duzavo_narrow_chars(in, nlen, nullptr)
                                 : 0;
  size_t chars = 0;
  if (room > 0) {
    SQLWCHAR *out = static_cast<SQLWCHAR *>(dst);
    chars = widen(in, nlen, out, room - 1, nullptr);
    out[chars] = 0;
  }
  if (ind != nullptr && *ind >= 0) {
    if (whole)
      *ind = (SQLLEN)((total > chars ? total : chars) * sizeof(SQLWCHAR));
    else
      *ind = *ind * (SQLLEN)sizeof(SQLWCHAR);
  }
  return whole && chars < total ? 1 : 0;
}

int _duzavo_bindConv_A2W(const void *src, SQLLEN src_max, void *dst,
                         SQLLEN dst_bytes, SQLLEN *ind) {
  return bind_conv_a2w(src, src_max, dst, dst_bytes, ind);
}

/* True when the row status of a fetched row says the driver wrote no data
 * for it. */
static bool row_without_data(SQLUSMALLINT status) {
  return status == SQL_ROW_NOROW || status == SQL_ROW_ERROR ||
         status == SQL_ROW_DELETED;
}

/*
 * A length-only binding: the driver wrote the narrow length of each value
 * and no text, so the characters cannot be counted.  The length becomes
 * four bytes a narrow byte, exact for ASCII text and never less than the
 * wide value takes, so a buffer sized by it holds the value.
 */
static void length_only(const dm_hstmt_t *stmt,
                        char *ind_base, SQLULEN first, SQLULEN rows,
                        const SQLUSMALLINT *status) {
  SQLLEN stride =
      stmt->bind_type != 0 ? (SQLLEN)stmt->bind_type : (SQLLEN)sizeof(SQLLEN);
  for (SQLULEN i = first; i < first + rows; i++) {
    if (status != nullptr && row_without_data(status[i])) continue;
    SQLLEN *ind = reinterpret_cast<SQLLEN *>(ind_base + (SQLLEN)i * stride);
    if (*ind >= 0) *ind *= (SQLLEN)sizeof(SQLWCHAR);
  }
}

SQLRETURN _duzavo_ConvBindData(dm_hstmt_t *stmt, SQLRETURN rc) {
  SQLULEN first = stmt->conv_first, rows = stmt->conv_rows;
  SQLUSMALLINT *status = stmt->conv_status;
  stmt->conv_rows = 0;
  stmt->conv_first = 0;
  stmt->conv_status = nullptr;
  if (rows == 0) return rc;
  bool cut = false;
  SQLULEN bind_type = stmt->bind_type;
  /* The bind offset moves every bound address, the buffers' and the
   * indicators' alike: bound addresses may be mere offsets from it. */
  SQLLEN offset =
      stmt->row_bind_offset_ptr != nullptr ? *stmt->row_bind_offset_ptr : 0;

  for (dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next) {
    char *ind_base = b->ind != nullptr
                         ? reinterpret_cast<char *>(b->ind) + offset
                         : nullptr;
    if (b->buffer == nullptr) {
      if (ind_base != nullptr) length_only(stmt, ind_base, first, rows, status);
      continue;
    }
    char *base = static_cast<char *>(b->buffer) + offset;
    /* Column-wise the driver's rows lie at the length it was given, the
     * application's at its own; row-wise both lie one row size apart. */
    SQLLEN narrow_stride = bind_type != 0 ? (SQLLEN)bind_type : b->drv_buflen;
    SQLLEN wide_stride = bind_type != 0 ? (SQLLEN)bind_type : b->buflen;
    SQLLEN ind_stride =
        bind_type != 0 ? (SQLLEN)bind_type : (SQLLEN)sizeof(SQLLEN);
    for (SQLULEN i = first + rows; i-- > first;) {
      if (status != nullptr && row_without_data(status[i])) continue;
      SQLLEN *ind = ind_base != nullptr
                        ? reinterpret_cast<SQLLEN *>(ind_base +
                                                     (SQLLEN)i * ind_stride)
                        : nullptr;
      if (!bind_conv_a2w(base + (SQLLEN)i * narrow_stride, b->drv_buflen,
                         base + (SQLLEN)i * wide_stride, b->buflen, ind))
        continue;
      /* Cut to fit the application's buffer: the row and the fetch say
       * so, as a driver's cut would. */
      cut = true;
      if (status != nullptr && status[i] == SQL_ROW_SUCCESS)
        status[i] = SQL_ROW_SUCCESS_WITH_INFO;
    }
  }
  return cut ? dm_stmt_cut(stmt) : rc;
}

/* ------------------------------------------------------------------------
 * C types and the date and time codes.
 * --------------------------------------------------------------------- */

SQLSMALLINT _duzavo_map_sql_type(SQLSMALLINT type, int odbc_ver) {
  bool v3 = odbc_ver == SQL_OV_ODBC3;
  switch (type) {
    case 9: case 91: return v3 ? 91 : 9;
    case 10: case 92: return v3 ? 92 : 10;
    case 11: case 93: return v3 ? 93 : 11;
    default: return type;
  }
}

