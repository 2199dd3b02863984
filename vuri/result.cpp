/*
 * result.cpp - describing a statement's result: the column count, the row
 * count, column descriptions, column attributes in the ODBC 2 form
 * (SQLColAttributes) and the ODBC 3 form (SQLColAttribute), column
 * binding and the cursor name.
 *
 * Between the application and the driver three things may differ and are
 * translated here: the width of text (a wide caller on a narrow driver or
 * a narrow caller on a Unicode driver), the ODBC version of column
 * attribute identifiers, and the date and time type codes.  An ODBC 2
 * driver knows nothing of the bookmark column's ODBC 3 attributes, so the
 * driver manager answers those itself.
 *
 * Text a driver of the other width returns is written into a scratch
 * buffer (conversion slot 0, or a buffer of the call's own) and copied
 * into the caller's buffer in the caller's width.  The scratch buffer has
 * room for one more character than the driver was told, and that
 * character is set to a terminator after the call, so a copy-out never
 * reads past the scratch buffer whatever the driver wrote.
 */
#include <stdlib.h>
#include <string.h>

#include "entry.h"
#include "hstmt.h"
#include "result.h"
#include "unicode.h"

/* ------------------------------------------------------------------------
 * Driver functions.
 * --------------------------------------------------------------------- */

typedef SQLRETURN SQL_API numresultcols_fn(SQLHSTMT, SQLSMALLINT *);
typedef SQLRETURN SQL_API rowcount_fn(SQLHSTMT, SQLLEN *);
typedef SQLRETURN SQL_API describecol_fn(SQLHSTMT, SQLUSMALLINT, SQLPOINTER,
                                         SQLSMALLINT, SQLSMALLINT *,
                                         SQLSMALLINT *, SQLULEN *,
                                         SQLSMALLINT *, SQLSMALLINT *);
/* SQLColAttribute and SQLColAttributes have the same shape. */
typedef SQLRETURN SQL_API colattr_fn(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT,
                                     SQLPOINTER, SQLSMALLINT, SQLSMALLINT *,
                                     SQLLEN *);
typedef SQLRETURN SQL_API bindcol_fn(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT,
                                     SQLPOINTER, SQLLEN, SQLLEN *);
typedef SQLRETURN SQL_API getcursorname_fn(SQLHSTMT, SQLPOINTER, SQLSMALLINT,
                                           SQLSMALLINT *);

/* ------------------------------------------------------------------------
 * State rules (hstmt.h).
 * --------------------------------------------------------------------- */

static const unsigned kFetchedOrPrepared =
    DM_ST(STMT_PREPARED) | DM_ST(STMT_CURSOR_OPEN) | DM_ST_FETCHED_ON;

static const dm_stmt_rule kNumResultColsRule =
    dm_rule(DM_FN_SQLNumResultCols,
            dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON),
            DM_RC_GOOD | DM_RC_ERROR);
static const dm_stmt_rule kRowCountRule = dm_rule(
    0,
    dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST(STMT_PREPARED) |
                    DM_ST_NEED_DATA_ON),
    0, 0);
/* SQLDescribeCol refuses no state, but a pending call of another function
 * is still refused: its conversion slots may still be in the driver's
 * hands, and this call frees the slots when it ends. */
static const dm_stmt_rule kDescribeColRule =
    dm_rule(DM_FN_SQLDescribeCol, dm_refuse_s1010(0),
            DM_RC_GOOD | DM_RC_ERROR, kFetchedOrPrepared);
static const dm_stmt_rule kColAttributesRule =
    dm_rule(DM_FN_SQLColAttributes,
            dm_refuse_s1010(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON),
            DM_RC_GOOD | DM_RC_ERROR, kFetchedOrPrepared);
static const dm_stmt_rule kBindColRule = dm_rule(
    0,
    dm_refuse_s1010(DM_ST(STMT_PUT_REQUIRED) | DM_ST(STMT_PUT_STARTED)), 0,
    0);
static const dm_stmt_rule kGetCursorNameRule =
    dm_rule(0, dm_refuse_s1010(DM_ST_NEED_DATA_ON), 0, 0);

/* ------------------------------------------------------------------------
 * Text between widths.
 * --------------------------------------------------------------------- */

/* Bytes of one character in the driver's width. */
static size_t driver_char(const dm_hstmt_t *stmt) {
  return dm_stmt_unicode(stmt) ? sizeof(SQLWCHAR) : 1;
}

/* Terminates a scratch buffer the driver wrote, room_bytes into it (the
 * buffer holds room_bytes plus one character of the driver's width). */
static void terminate_scratch(const dm_hstmt_t *stmt, void *buf,
                              size_t room_bytes) {
  memset(static_cast<char *>(buf) + room_bytes, 0, driver_char(stmt));
}

static SQLSMALLINT clamp_len(long v) {
  return (SQLSMALLINT)(v > 32767 ? 32767 : v);
}

/*
 * The room a narrow driver is given for text a wide caller's buffer holds
 * chars characters of: as many bytes as the locale may take for each, so
 * that the driver never cuts what the caller's buffer would hold, within
 * the driver's 16-bit length.
 */
static SQLSMALLINT narrow_room(long chars) {
  return dm_text_room(chars * (long)MB_CUR_MAX);
}

/* The room a driver of the other width is given for a name the caller's
 * buffer holds chars characters of (dm_text_room). */
static SQLSMALLINT name_room(char mode, SQLSMALLINT chars) {
  return mode == 'W' ? narrow_room(chars) : dm_text_room(chars);
}

/*
 * Copies the text a driver of the other width wrote into scratch into the
 * caller's buffer dst, which holds dst_units characters of the caller's
 * width (cut at a whole character when it does not fit).  The driver put
 * its own length of the text at *plen (when plen is not NULL), counted in
 * its units (characters, or bytes with in_bytes) for a buffer of room of
 * them.  That length is replaced by the caller's length of the text: the
 * exact converted length when the driver's text was whole, otherwise (the
 * driver cut it, so the full text is unknown) the driver's length, turned
 * from narrow bytes into bytes of wide text where the caller counts bytes.
 * Returns true when the driver's text was whole and had to be cut here:
 * the caller then reports the cut (dm_stmt_cut).
 */
static bool copy_back(const dm_hstmt_t *stmt, char mode, const void *scratch,
                      void *dst, SQLSMALLINT dst_units, SQLSMALLINT *plen,
                      long room, bool in_bytes) {
  SQLSMALLINT n = 0;
  int cut;
  long unit = in_bytes ? (long)driver_char(stmt) : 1;
  /* Without a length from the driver: whole when it ended before the
   * end of its room. */
  long drv_len;
  if (mode == 'W') {
    drv_len = (long)strlen(static_cast<const char *>(scratch));
    cut = dm_StrCopyOut2_A2W(static_cast<const char *>(scratch),
                             static_cast<SQLWCHAR *>(dst), dst_units, &n);
  } else {
    const SQLWCHAR *w = static_cast<const SQLWCHAR *>(scratch);
    drv_len = 0;
    while (w[drv_len] != 0) drv_len++;
    drv_len *= unit;
    cut = dm_StrCopyOut2_W2A(w, static_cast<char *>(dst), dst_units, &n);
  }
  bool whole = plen != nullptr && *plen >= 0 ? (long)*plen + unit <= room
                                             : drv_len + unit < room;
  if (plen != nullptr && *plen >= 0) {
    long len = whole ? n : *plen;
    /* Wide callers of the byte-counting calls get bytes of wide text. */
    if (mode == 'W' && in_bytes) len *= (long)sizeof(SQLWCHAR);
    *plen = clamp_len(len);
  }
  return cut != 0 && whole;
}

/* Frees the conversion slots after a call that used them, unless a call
 * is still pending: the driver may read or write them when it is called
 * again to complete. */
static void free_slots_after(dm_hstmt_t *stmt, SQLRETURN rc) {
  if (rc != SQL_STILL_EXECUTING && stmt->asyn_on == 0 && stmt->vars_inserted)
    _duzavo_FreeStmtVars(stmt);
}

/* ------------------------------------------------------------------------
 * SQLNumResultCols and SQLRowCount.
 * --------------------------------------------------------------------- */

SQLRETURN _duzavo_NumResultCols(dm_hstmt_t *stmt, SQLSMALLINT *count) {
  if (dm_stmt_check(stmt, kNumResultColsRule) < 0) return SQL_ERROR;
  SQLSMALLINT n = 0;
  SQLRETURN rc =
      dm_stmt_call<numresultcols_fn>(stmt, DM_FN_SQLNumResultCols, &n);
  dm_stmt_complete(stmt, kNumResultColsRule, rc);
  if (count != nullptr) *count = SQL_SUCCEEDED(rc) ? n : 0;
  return rc;
}

SQLRETURN SQLRowCount_Internal(dm_hstmt_t *stmt, SQLLEN *count) {
  if (dm_stmt_check(stmt, kRowCountRule) < 0) return SQL_ERROR;
  return dm_stmt_call<rowcount_fn>(stmt, DM_FN_SQLRowCount, count);
}

/* ------------------------------------------------------------------------
 * SQLDescribeCol.
 * --------------------------------------------------------------------- */

SQLRETURN SQLDescribeCol_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                  SQLPOINTER name, SQLSMALLINT buflen,
                                  SQLSMALLINT *namelen, SQLSMALLINT *type,
                                  SQLULEN *size, SQLSMALLINT *digits,
                                  SQLSMALLINT *nullable, char mode) {
  if (column == 0) return dm_stmt_error(stmt, en_S1002);
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  if (dm_stmt_check(stmt, kDescribeColRule) < 0) return SQL_ERROR;

  /* The slot holds what the driver may write in its width: the caller's
   * length in characters, and for a narrow driver room for the narrow
   * form of that many characters. */
  void *drvname = name;
  size_t room_bytes = 0;
  SQLSMALLINT drvlen = buflen;
  bool conv = (name != nullptr || namelen != nullptr) &&
              dm_widths_differ(stmt->hdbc->drvenv, mode);
  if (conv) {
    drvlen = name_room(mode, buflen);
    room_bytes = (size_t)drvlen * driver_char(stmt);
    drvname = _duzavo_alloc_var(stmt, 0, room_bytes + driver_char(stmt));
    if (drvname == nullptr) return dm_stmt_error(stmt, en_HY001);
  }

  SQLRETURN rc = dm_stmt_text_call<describecol_fn>(
      stmt, DM_FN_SQLDescribeCol, column, drvname, drvlen, namelen, type,
      size, digits, nullable);
  if (dm_stmt_complete(stmt, kDescribeColRule, rc) && SQL_SUCCEEDED(rc)) {
    if (type != nullptr)
      *type = _duzavo_map_sql_type(*type, dm_stmt_app_ver(stmt));
    if (conv) {
      terminate_scratch(stmt, drvname, room_bytes);
      if (copy_back(stmt, mode, drvname, name, buflen, namelen, drvlen,
                    false))
        rc = dm_stmt_cut(stmt);
    }
  }
  free_slots_after(stmt, rc);
  return rc;
}

/* ------------------------------------------------------------------------
 * Column attributes.
 * --------------------------------------------------------------------- */

/* Text-valued identifiers of SQLColAttributes (ODBC 2) and of
 * SQLColAttribute (ODBC 3). */
static bool text_attr_v2(SQLUSMALLINT id) {
  return id == SQL_COLUMN_NAME || (id >= 14 && id <= 18);
}

static bool text_attr_v3(SQLUSMALLINT id) {
  return text_attr_v2(id) || id == SQL_DESC_BASE_COLUMN_NAME ||
         id == SQL_DESC_BASE_TABLE_NAME || id == SQL_DESC_LITERAL_PREFIX ||
         id == SQL_DESC_LITERAL_SUFFIX || id == SQL_DESC_LOCAL_TYPE_NAME ||
         id == SQL_DESC_NAME;
}

/* ODBC 2 identifiers in their ODBC 3 form, and back. */
struct attr_map {
  SQLUSMALLINT v2, v3;
};
static const attr_map kAttrV2toV3[] = {
    {SQL_COLUMN_COUNT, SQL_DESC_COUNT},
    {SQL_COLUMN_NAME, SQL_DESC_NAME},
    {SQL_COLUMN_NULLABLE, SQL_DESC_NULLABLE},
};
static const attr_map kAttrV3toV2[] = {
    {SQL_COLUMN_COUNT, SQL_DESC_COUNT},
    {SQL_COLUMN_TYPE, SQL_DESC_TYPE},
    {SQL_COLUMN_LENGTH, SQL_DESC_LENGTH},
    {SQL_COLUMN_PRECISION, SQL_DESC_PRECISION},
    {SQL_COLUMN_SCALE, SQL_DESC_SCALE},
    {SQL_COLUMN_NULLABLE, SQL_DESC_NULLABLE},
    {SQL_COLUMN_NAME, SQL_DESC_NAME},
};
/* ODBC 3 identifiers an ODBC 2 driver has no form of. */
static const SQLUSMALLINT kAttrNoV2[] = {
    SQL_DESC_BASE_COLUMN_NAME, SQL_DESC_BASE_TABLE_NAME,
    SQL_DESC_LITERAL_PREFIX, SQL_DESC_LITERAL_SUFFIX,
    SQL_DESC_LOCAL_TYPE_NAME, SQL_DESC_NUM_PREC_RADIX, SQL_DESC_UNNAMED,
    SQL_DESC_OCTET_LENGTH};

static SQLUSMALLINT attr_v2_to_v3(SQLUSMALLINT id) {
  for (const attr_map &m : kAttrV2toV3)
    if (m.v2 == id) return m.v3;
  return id;
}

static SQLUSMALLINT attr_v3_to_v2(SQLUSMALLINT id) {
  for (const attr_map &m : kAttrV3toV2)
    if (m.v3 == id) return m.v2;
  return id;
}

static bool attr_has_v2(SQLUSMALLINT id) {
  for (SQLUSMALLINT n : kAttrNoV2)
    if (n == id) return false;
  return true;
}

/*
 * The buffer length a driver of the other width is given for a text
 * attribute of a caller's buffer of buflen bytes: for a wide caller room
 * for the narrow form of the characters the buffer holds (a quarter of
 * its bytes), for a narrow caller four times its length (the driver counts
 * bytes of wide text), kept within the driver's 16-bit length.
 */
static SQLSMALLINT attr_driver_len(char mode, SQLSMALLINT buflen) {
  if (mode == 'W') return narrow_room(buflen / (SQLSMALLINT)sizeof(SQLWCHAR));
  long len = (long)dm_text_room(buflen) * (long)sizeof(SQLWCHAR);
  long max = 32767 / (long)sizeof(SQLWCHAR) * (long)sizeof(SQLWCHAR);
  return (SQLSMALLINT)(len > max ? max : len);
}

/* The characters (wide caller) or bytes (narrow caller) a text attribute
 * buffer of buflen bytes holds. */
static SQLSMALLINT attr_caller_units(char mode, SQLSMALLINT buflen) {
  return mode == 'W' ? (SQLSMALLINT)(buflen / (SQLSMALLINT)sizeof(SQLWCHAR))
                     : buflen;
}

/* The driver's entries of the two column-attribute functions. */
struct colattr_procs {
  void *v3, *v2;
};
static colattr_procs colattr_lookup(dm_hstmt_t *stmt) {
  return {dm_drv_proc_text(stmt->hdbc, DM_FN_SQLColAttribute),
          dm_drv_proc_text(stmt->hdbc, DM_FN_SQLColAttributes)};
}

/* Calls the driver's ODBC 2 SQLColAttributes.  Such a driver may store a
 * 32-bit number, so the caller's SQLLEN is cleared first. */
static SQLRETURN call_colattributes(dm_hstmt_t *stmt, void *proc,
                                    SQLUSMALLINT column, SQLUSMALLINT id,
                                    SQLPOINTER buf, SQLSMALLINT buflen,
                                    SQLSMALLINT *textlen, SQLLEN *num) {
  if (num != nullptr) *num = 0;
  return dm_stmt_invoke<colattr_fn>(stmt, proc, column, id, buf, buflen,
                                    textlen, num);
}

SQLRETURN SQLColAttributes_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                    SQLUSMALLINT id, SQLPOINTER buf,
                                    SQLSMALLINT buflen, SQLSMALLINT *textlen,
                                    SQLLEN *num, char mode) {
  if (column == 0 && id != SQL_COLUMN_COUNT)
    return dm_stmt_error(stmt, en_S1002);
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  if (dm_stmt_check(stmt, kColAttributesRule) < 0) return SQL_ERROR;

  void *drvbuf = buf;
  SQLSMALLINT drvlen = buflen;
  bool conv = (buf != nullptr || textlen != nullptr) && text_attr_v2(id) &&
              dm_widths_differ(stmt->hdbc->drvenv, mode);
  if (conv) {
    drvlen = attr_driver_len(mode, buflen);
    drvbuf = _duzavo_alloc_var(stmt, 0, (size_t)drvlen + driver_char(stmt));
    if (drvbuf == nullptr) return dm_stmt_error(stmt, en_HY001);
  }

  colattr_procs p = colattr_lookup(stmt);
  bool v3 = _duzavo_version_rule_stmt(stmt->hdbc, p.v3 != nullptr,
                                      p.v2 != nullptr) != 0;
  void *proc = v3 ? p.v3 : p.v2;
  if (proc == nullptr) {
    free_slots_after(stmt, SQL_ERROR);
    return dm_stmt_error(stmt, en_IM001);
  }
  SQLRETURN rc =
      v3 ? dm_stmt_invoke<colattr_fn>(stmt, proc, column, attr_v2_to_v3(id),
                                      drvbuf, drvlen, textlen, num)
         : call_colattributes(stmt, proc, column, id, drvbuf, drvlen,
                              textlen, num);
  if (dm_stmt_complete(stmt, kColAttributesRule, rc) && SQL_SUCCEEDED(rc) &&
      conv) {
    terminate_scratch(stmt, drvbuf, (size_t)drvlen);
    if (copy_back(stmt, mode, drvbuf, buf, attr_caller_units(mode, buflen),
                  textlen, drvlen, true))
      rc = dm_stmt_cut(stmt);
  }
  free_slots_after(stmt, rc);
  return rc;
}

/* How the driver manager answers for the bookmark column of an ODBC 2
 * driver: a number, an empty text, the driver's column count, or HYC00. */
enum bm_kind { BM_NUM, BM_TEXT, BM_COUNT };
struct bm_answer {
  SQLUSMALLINT first, last; /* identifiers first to last */
  bm_kind kind;
  SQLLEN value;
};
static const bm_answer kBookmarkAnswers[] = {
    {SQL_DESC_CONCISE_TYPE, SQL_DESC_CONCISE_TYPE, BM_NUM, SQL_BINARY},
    {SQL_DESC_TYPE, SQL_DESC_TYPE, BM_NUM, SQL_BINARY},
    {SQL_DESC_DISPLAY_SIZE, SQL_DESC_DISPLAY_SIZE, BM_NUM, 8},
    {SQL_DESC_PRECISION, SQL_DESC_PRECISION, BM_NUM, 4},
    {SQL_DESC_OCTET_LENGTH, SQL_DESC_OCTET_LENGTH, BM_NUM, 4},
    {SQL_DESC_UNNAMED, SQL_DESC_UNNAMED, BM_NUM, SQL_UNNAMED},
    {SQL_DESC_UNSIGNED, SQL_DESC_SEARCHABLE, BM_NUM, 0}, /* 8 to 13 */
    {SQL_DESC_LENGTH, SQL_DESC_LENGTH, BM_NUM, 0},
    {SQL_DESC_SCALE, SQL_DESC_NULLABLE, BM_NUM, 0},      /* 1006 to 1008 */
    {SQL_DESC_TYPE_NAME, SQL_DESC_LABEL, BM_TEXT, 0},    /* 14 to 18 */
    {SQL_DESC_LITERAL_PREFIX, SQL_DESC_LOCAL_TYPE_NAME, BM_TEXT, 0},
    {SQL_DESC_NAME, SQL_DESC_NAME, BM_TEXT, 0},
    {SQL_DESC_COUNT, SQL_DESC_COUNT, BM_COUNT, 0},
};

static SQLRETURN bookmark_attr(dm_hstmt_t *stmt, SQLUSMALLINT id,
                               SQLPOINTER buf, SQLSMALLINT buflen,
                               SQLSMALLINT *textlen, SQLLEN *num, char mode) {
  for (const bm_answer &a : kBookmarkAnswers) {
    if (id < a.first || id > a.last) continue;
    switch (a.kind) {
      case BM_NUM:
        if (num != nullptr) *num = a.value;
        return SQL_SUCCESS;
      case BM_TEXT:
        if (textlen != nullptr) *textlen = 0;
        if (buf != nullptr) {
          if (mode == 'W' && buflen >= (SQLSMALLINT)sizeof(SQLWCHAR))
            *static_cast<SQLWCHAR *>(buf) = 0;
          else if (mode != 'W' && buflen >= 1)
            *static_cast<char *>(buf) = 0;
        }
        return SQL_SUCCESS;
      case BM_COUNT: {
        SQLSMALLINT n = 0;
        SQLRETURN rc =
            dm_stmt_call<numresultcols_fn>(stmt, DM_FN_SQLNumResultCols, &n);
        if (SQL_SUCCEEDED(rc) && num != nullptr) *num = n;
        return rc;
      }
    }
  }
  return dm_stmt_error(stmt, en_HYC00);
}

SQLRETURN SQLColAttribute_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                                   SQLUSMALLINT id, SQLPOINTER buf,
                                   SQLSMALLINT buflen, SQLSMALLINT *textlen,
                                   SQLLEN *num, char mode) {
  bool text = text_attr_v3(id);
  if (text && buflen < 0) return dm_stmt_error(stmt, en_S1090);

  /* A driver of the other width writes text into a buffer of the call's
   * own, whether or not the caller gave one. */
  char *scratch = nullptr;
  SQLSMALLINT drvlen = buflen;
  bool conv = text && dm_widths_differ(stmt->hdbc->drvenv, mode);
  if (conv) {
    drvlen = attr_driver_len(mode, buflen);
    scratch =
        static_cast<char *>(malloc((size_t)drvlen + driver_char(stmt)));
    if (scratch == nullptr) return dm_stmt_error(stmt, en_HY001);
  }
  SQLPOINTER drvbuf = conv ? scratch : buf;
  SQLUSMALLINT drv_id = id;
  SQLRETURN rc;

  colattr_procs p = colattr_lookup(stmt);
  if (_duzavo_version_rule(stmt->hdbc, p.v3 != nullptr, p.v2 != nullptr)) {
    rc = dm_stmt_invoke<colattr_fn>(stmt, p.v3, column, id, drvbuf, drvlen,
                                    textlen, num);
  } else if (column == 0) {
    free(scratch);
    return bookmark_attr(stmt, id, buf, buflen, textlen, num, mode);
  } else if (!attr_has_v2(id)) {
    free(scratch);
    return dm_stmt_error(stmt, en_HY091);
  } else if (p.v2 == nullptr) {
    free(scratch);
    return dm_stmt_error(stmt, en_IM001);
  } else {
    drv_id = attr_v3_to_v2(id);
    rc = call_colattributes(stmt, p.v2, column, drv_id, drvbuf, drvlen,
                            textlen, num);
  }

  if (SQL_SUCCEEDED(rc)) {
    if (drv_id == SQL_DESC_CONCISE_TYPE && num != nullptr)
      *num = _duzavo_map_sql_type((SQLSMALLINT)*num, dm_stmt_app_ver(stmt));
    if (conv) {
      terminate_scratch(stmt, scratch, (size_t)drvlen);
      if (copy_back(stmt, mode, scratch, buf,
                    attr_caller_units(mode, buflen), textlen, drvlen, true))
        rc = dm_stmt_cut(stmt);
    }
  }
  free(scratch);
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLBindCol.
 * --------------------------------------------------------------------- */

SQLRETURN SQLBindCol_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLSMALLINT ctype, SQLPOINTER buf,
                              SQLLEN buflen, SQLLEN *ind) {
  if (!_duzavo_valid_c_type(ctype)) return dm_stmt_error(stmt, en_S1003);
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  if (dm_stmt_check(stmt, kBindColRule) < 0) return SQL_ERROR;

  SQLSMALLINT mapped = _duzavo_map_c_type(ctype, dm_stmt_drv_ver(stmt));
  /*
   * A wide column on a narrow driver is bound as narrow text in the
   * caller's own buffer, with the caller's whole length: the driver's rows
   * lie where the caller's do, the driver never cuts a value the caller's
   * buffer could hold widened (the widening after each fetch cuts at a
   * whole character what does not fit, and says so), and the driver finds
   * room in each row for the narrow form of what the caller sends back
   * through SQLSetPos and SQLBulkOperations.
   */
  bool wide = column != 0 && !dm_stmt_unicode(stmt) && mapped == SQL_C_WCHAR;
  SQLLEN drvlen = buflen;
  SQLRETURN rc =
      dm_stmt_call<bindcol_fn>(stmt, DM_FN_SQLBindCol, column,
                               wide ? (SQLSMALLINT)SQL_C_CHAR : mapped, buf,
                               drvlen, ind);
  if (!SQL_SUCCEEDED(rc)) return rc;
  if (!dm_stmt_unicode(stmt)) _duzavo_bind_typed(stmt, column);

  /* A length-only binding (no buffer, an indicator) is recorded too: the
   * driver writes the narrow length, which the application reads in
   * bytes of wide text. */
  if (wide && (buf != nullptr || ind != nullptr)) {
    dm_bind_t rec;
    rec.column = column;
    rec.ctype = SQL_C_WCHAR;
    rec.buffer = buf;
    rec.buflen = buflen;
    rec.ind = ind;
    rec.drv_buflen = drvlen;
    _duzavo_BindColumn(stmt, &rec);
  } else if (stmt->st_pbinding != nullptr) {
    /* Rebound with another type, or unbound: the buffer no longer holds
     * narrow text to be widened. */
    _duzavo_UnBindColumn(stmt, column);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * SQLGetCursorName.
 * --------------------------------------------------------------------- */

SQLRETURN SQLGetCursorName_Internal(dm_hstmt_t *stmt, SQLPOINTER name,
                                    SQLSMALLINT buflen, SQLSMALLINT *namelen,
                                    char mode) {
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  if (dm_stmt_check(stmt, kGetCursorNameRule) < 0) return SQL_ERROR;
  if (stmt->state < STMT_CURSOR_OPEN && stmt->cursor_state == CURSOR_NONE)
    return dm_stmt_error(stmt, en_S1015);

  char *scratch = nullptr;
  SQLSMALLINT drvlen = buflen;
  bool conv = dm_widths_differ(stmt->hdbc->drvenv, mode);
  if (conv) drvlen = name_room(mode, buflen);
  size_t room_bytes = (size_t)drvlen * driver_char(stmt);
  if (conv) {
    scratch = static_cast<char *>(malloc(room_bytes + driver_char(stmt)));
    if (scratch == nullptr) return dm_stmt_error(stmt, en_HY001);
  }
  void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetCursorName);
  if (proc == nullptr) {
    free(scratch);
    return dm_stmt_error(stmt, en_IM001);
  }
  SQLRETURN rc = dm_stmt_invoke<getcursorname_fn>(
      stmt, proc, scratch != nullptr ? scratch : name, drvlen, namelen);
  if (SQL_SUCCEEDED(rc) && scratch != nullptr) {
    terminate_scratch(stmt, scratch, room_bytes);
    if (copy_back(stmt, mode, scratch, name, buflen, namelen, drvlen, false))
      rc = dm_stmt_cut(stmt);
  }
  free(scratch);
  return rc;
}

/* ------------------------------------------------------------------------
 * Entries.
 * --------------------------------------------------------------------- */

DM_ENTRY(SQLNumResultCols, dm_hstmt_t, DM_RELEASED, _duzavo_NumResultCols,
         (SQLHSTMT hstmt, SQLSMALLINT *count), (hstmt, count))

DM_ENTRY(SQLRowCount, dm_hstmt_t, DM_RELEASED, SQLRowCount_Internal,
         (SQLHSTMT hstmt, SQLLEN *count), (hstmt, count))

DM_ENTRIES_AW(SQLDescribeCol, dm_hstmt_t, DM_RELEASED,
              SQLDescribeCol_Internal,
              (SQLHSTMT hstmt, SQLUSMALLINT column, SQLCHAR *name,
               SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type,
               SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable),
              (SQLHSTMT hstmt, SQLUSMALLINT column, SQLWCHAR *name,
               SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type,
               SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable),
              (hstmt, column, name, buflen, namelen, type, size, digits,
               nullable))

/* Both column-attribute functions take their text as SQLPOINTER, in
 * every entry. */
#define COLATTR_PARAMS                                              \
  (SQLHSTMT hstmt, SQLUSMALLINT column, SQLUSMALLINT id, SQLPOINTER buf, \
   SQLSMALLINT buflen, SQLSMALLINT *textlen, SQLLEN *num)
#define COLATTR_ARGS (hstmt, column, id, buf, buflen, textlen, num)

DM_ENTRIES_AW(SQLColAttributes, dm_hstmt_t, DM_RELEASED,
              SQLColAttributes_Internal, COLATTR_PARAMS, COLATTR_PARAMS,
              COLATTR_ARGS)
DM_ENTRIES_AW(SQLColAttribute, dm_hstmt_t, DM_RELEASED,
              SQLColAttribute_Internal, COLATTR_PARAMS, COLATTR_PARAMS,
              COLATTR_ARGS)

DM_ENTRY(SQLBindCol, dm_hstmt_t, DM_RELEASED, SQLBindCol_Internal,
         (SQLHSTMT hstmt, SQLUSMALLINT column, SQLSMALLINT ctype,
          SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind),
         (hstmt, column, ctype, buf, buflen, ind))

DM_ENTRIES_AW(SQLGetCursorName, dm_hstmt_t, DM_RELEASED,
              SQLGetCursorName_Internal,
              (SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT buflen,
               SQLSMALLINT *namelen),
              (SQLHSTMT hstmt, SQLWCHAR *name, SQLSMALLINT buflen,
               SQLSMALLINT *namelen),
              (hstmt, name, buflen, namelen))
