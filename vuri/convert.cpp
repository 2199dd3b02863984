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
 * narrow driver is bound at the driver as SQL_C_CHAR on the same buffer,
 * with a smaller buffer length, and the narrow text the driver writes is
 * widened in place after each fetch.  For a column-wise array the driver
 * lays its rows out at the length it was given while the application
 * expects them at its own length, so the rows are read at the driver's
 * stride and written at the application's, from the last row down: a
 * widened row never lands on a narrow row not yet read.
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <new>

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
 * Widening.
 * --------------------------------------------------------------------- */

void _duzavo_bindConv_A2W(const void *src, SQLLEN src_max, void *dst,
                          SQLLEN dst_bytes, SQLLEN *ind) {
  if (src == nullptr || dst == nullptr) return;
  if (ind != nullptr && *ind == SQL_NULL_DATA) return;
  const char *in = static_cast<const char *>(src);
  size_t avail = src_max > 0 ? (size_t)src_max : 0;
  size_t nlen = strnlen(in, avail);
  size_t room = dst_bytes > 0 ? (size_t)dst_bytes / sizeof(SQLWCHAR) : 0;
  if (room == 0) return;

  /* Convert into a scratch copy first: the wide text may overlap the
   * narrow text it comes from. */
  SQLWCHAR stack[256];
  SQLWCHAR *tmp = stack;
  if (nlen + 1 > sizeof stack / sizeof stack[0]) {
    tmp = static_cast<SQLWCHAR *>(malloc((nlen + 1) * sizeof(SQLWCHAR)));
    if (tmp == nullptr) return; /* left unconverted */
  }
  mbstate_t st;
  memset(&st, 0, sizeof st);
  size_t chars = 0, pos = 0;
  while (pos < nlen) {
    /* ASCII stands for itself in every locale we run in; only the other
     * bytes need the locale's decoder, which is slow. */
    unsigned char c = (unsigned char)in[pos];
    if (c < 0x80 && mbsinit(&st)) {
      tmp[chars++] = (SQLWCHAR)c;
      pos++;
      continue;
    }
    wchar_t wc;
    size_t k = mbrtowc(&wc, in + pos, nlen - pos, &st);
    if (k == (size_t)-2) break; /* the last character was cut */
    if (k == (size_t)-1) {
      /* Not valid in the locale: one '?' per byte, as the text
       * conversions do. */
      wc = L'?';
      k = 1;
      memset(&st, 0, sizeof st);
    } else if (k == 0) {
      break;
    }
    tmp[chars++] = (SQLWCHAR)wc;
    pos += k;
  }
  size_t fit = chars < room ? chars : room - 1;
  memmove(dst, tmp, fit * sizeof(SQLWCHAR));
  static_cast<SQLWCHAR *>(dst)[fit] = 0;
  if (tmp != stack) free(tmp);

  if (ind == nullptr || *ind < 0) return;
  /* A whole narrow value: the wide length of what it holds; a value the
   * driver cut (its length is beyond the narrow room): the full length
   * can only be estimated, at four bytes a byte. */
  if ((size_t)*ind < avail)
    *ind = (SQLLEN)(chars * sizeof(SQLWCHAR));
  else
    *ind = *ind * (SQLLEN)sizeof(SQLWCHAR);
}

/* True when the row status of a fetched row says the driver wrote no data
 * for it. */
static bool row_without_data(SQLUSMALLINT status) {
  return status == SQL_ROW_NOROW || status == SQL_ROW_ERROR ||
         status == SQL_ROW_DELETED;
}

void _duzavo_ConvBindData(dm_hstmt_t *stmt) {
  SQLULEN rows = stmt->conv_rows;
  const SQLUSMALLINT *status = stmt->conv_status;
  stmt->conv_rows = 0;
  stmt->conv_status = nullptr;
  if (rows == 0) return;
  SQLULEN bind_type = stmt->bind_type;

  for (dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next) {
    if (b->buffer == nullptr) continue;
    char *base = static_cast<char *>(b->buffer);
    /* Column-wise the driver's rows lie at the length it was given, the
     * application's at its own; row-wise both lie one row size apart. */
    SQLLEN narrow_stride = bind_type != 0 ? (SQLLEN)bind_type : b->drv_buflen;
    SQLLEN wide_stride = bind_type != 0 ? (SQLLEN)bind_type : b->buflen;
    for (SQLULEN i = rows; i-- > 0;) {
      if (status != nullptr && row_without_data(status[i])) continue;
      SQLLEN *ind = nullptr;
      if (b->ind != nullptr) {
        if (bind_type != 0)
          ind = reinterpret_cast<SQLLEN *>(reinterpret_cast<char *>(b->ind) +
                                           i * bind_type);
        else
          ind = b->ind + i;
      }
      _duzavo_bindConv_A2W(base + (SQLLEN)i * narrow_stride, b->drv_buflen,
                           base + (SQLLEN)i * wide_stride, b->buflen, ind);
    }
  }
}

/* ------------------------------------------------------------------------
 * C types and the date and time codes.
 * --------------------------------------------------------------------- */

int _duzavo_valid_c_type(SQLSMALLINT t) {
  switch (t) {
    case SQL_C_CHAR: case SQL_C_NUMERIC: case SQL_C_LONG: case SQL_C_SHORT:
    case SQL_C_FLOAT: case SQL_C_DOUBLE: case SQL_C_DATE: case SQL_C_TIME:
    case SQL_C_TIMESTAMP: case SQL_C_TYPE_DATE: case SQL_C_TYPE_TIME:
    case SQL_C_TYPE_TIMESTAMP: case SQL_C_DEFAULT: case SQL_C_BINARY:
    case SQL_C_TINYINT: case SQL_C_BIT: case SQL_C_WCHAR: case SQL_C_GUID:
    case SQL_C_SSHORT: case SQL_C_SLONG: case SQL_C_USHORT: case SQL_C_ULONG:
    case SQL_C_SBIGINT: case SQL_C_STINYINT: case SQL_C_UBIGINT:
    case SQL_C_UTINYINT:
      return 1;
    default:
      /* 101 to 113: the interval types. */
      return t >= 101 && t <= 113;
  }
}

SQLSMALLINT _duzavo_map_sql_type(SQLSMALLINT type, int odbc_ver) {
  bool v3 = odbc_ver == SQL_OV_ODBC3;
  switch (type) {
    case 9: case 91: return v3 ? 91 : 9;
    case 10: case 92: return v3 ? 92 : 10;
    case 11: case 93: return v3 ? 93 : 11;
    default: return type;
  }
}

SQLSMALLINT _duzavo_map_c_type(SQLSMALLINT type, int odbc_ver) {
  return _duzavo_map_sql_type(type, odbc_ver);
}
