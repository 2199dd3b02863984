/*
 * getdata.cpp - SQLGetData: one column of the current row, piece by piece
 * for long data.
 *
 * A wide application asking a narrow driver for SQL_C_WCHAR gets the
 * driver's SQL_C_CHAR text widened in its own buffer: the driver is given
 * a quarter of the buffer, so that the narrow text and its terminator
 * still fit once each character takes four bytes.  The widening reads no
 * more than the driver was given, whether or not the driver terminated
 * the text.  There is no conversion the other way: a Unicode driver
 * converts SQL_C_CHAR itself.
 *
 * A value longer than one piece.  The driver cuts its narrow pieces by
 * bytes, which may fall inside a character, and counts what remains in
 * narrow bytes, which says nothing exact of the wide length.  So once the
 * driver has cut a value:
 *
 *   - when it tells how many bytes remain, the driver manager reads the
 *     rest of the value at once and gives it to the application in pieces
 *     of whole characters, each with the exact wide length of what remains
 *     (and then the driver answers SQL_NO_DATA for the column, as after
 *     its own last piece);
 *   - when it does not (SQL_NO_TOTAL), the pieces are read from the driver
 *     as the application asks for them, the bytes of a character cut in
 *     two are carried over to the next piece, and the length stays
 *     SQL_NO_TOTAL until the driver has given the last piece.
 *
 * Either way the concatenated pieces are the value, and every piece but
 * the last is SQL_SUCCESS_WITH_INFO with 01004.  What is held belongs to
 * one column of one row: a fetch or a move in the rowset forgets it, and
 * so does SQLGetData of the column in another type.  SQLGetData of another
 * column parks it: a driver that lets columns be read in any order goes
 * on with each where it was, and the pieces held go on likewise.
 */
#include <sched.h>
#include <string.h>

#include "entry.h"
#include "hstmt.h"
#include "result.h"

typedef SQLRETURN SQL_API getdata_fn(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT,
                                     SQLPOINTER, SQLLEN, SQLLEN *);

static const dm_stmt_rule kGetDataRule =
    dm_rule(DM_FN_SQLGetData, dm_refuse_no_row,
            DM_RC_GOOD | DM_RC_NO_DATA | DM_RC_ERROR, DM_ST_FETCHED_ON);

/* Forgets the value of the column being read. */
static void forget_current(dm_hstmt_t *stmt) {
  stmt->gd_col = 0;
  stmt->gd_more = 0;
  stmt->gd_pos = 0;
  stmt->gd_chars_left = 0;
  /* A long value's memory goes; a short one's is kept for the next. */
  if (stmt->gd_pending.capacity() > 65536)
    std::string().swap(stmt->gd_pending);
  else
    stmt->gd_pending.clear();
}

void _duzavo_GetDataReset(dm_hstmt_t *stmt) {
  forget_current(stmt);
  stmt->gd_parked.clear();
}

/* Forgets what is held of one column, current or parked. */
static void forget_column(dm_hstmt_t *stmt, SQLUSMALLINT column) {
  if (stmt->gd_col == column) forget_current(stmt);
  auto &parked = stmt->gd_parked;
  for (size_t i = 0; i < parked.size(); i++) {
    if (parked[i].col != column) continue;
    parked.erase(parked.begin() + (ptrdiff_t)i);
    break;
  }
}

/*
 * SQLGetData of another column while one is held: the held one is parked
 * (a driver that reads columns in any order keeps its place in each, and
 * has given the driver manager what it holds), and the column asked for
 * becomes current, with what was parked of it.  Without memory to park,
 * what was held is forgotten.
 */
static void switch_column(dm_hstmt_t *stmt, SQLUSMALLINT column) {
  if (stmt->gd_col != 0) {
    try {
      stmt->gd_parked.push_back({stmt->gd_col, stmt->gd_more,
                                 std::move(stmt->gd_pending), stmt->gd_pos,
                                 stmt->gd_chars_left});
    } catch (const std::bad_alloc &) {
    }
    stmt->gd_pending.clear();
    forget_current(stmt);
  }
  auto &parked = stmt->gd_parked;
  for (size_t i = 0; i < parked.size(); i++) {
    if (parked[i].col != column) continue;
    stmt->gd_col = column;
    stmt->gd_more = parked[i].more;
    stmt->gd_pending = std::move(parked[i].pending);
    stmt->gd_pos = parked[i].pos;
    stmt->gd_chars_left = parked[i].chars_left;
    parked.erase(parked.begin() + (ptrdiff_t)i);
    break;
  }
}

/* The driver's SQLGetData for narrow text. */
static SQLRETURN driver_piece(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLPOINTER buf, SQLLEN len, SQLLEN *ind) {
  return dm_stmt_call<getdata_fn>(stmt, DM_FN_SQLGetData, column,
                                  (SQLSMALLINT)SQL_C_CHAR, buf, len, ind);
}

/* The bytes of text a narrow piece holds: the driver's length when the
 * piece is whole, else what it wrote before its terminator. */
static size_t piece_bytes(const char *buf, SQLLEN room, SQLLEN ind) {
  if (room <= 0) return 0;
  if (ind >= 0 && ind < room) return (size_t)ind;
  return strnlen(buf, (size_t)room);
}

/*
 * The driver gave its last piece: the pending bytes are the rest of the
 * value.  Bytes that cannot make a character (the value ends inside one)
 * become one '?' each, as bytes the locale does not accept do, and the
 * characters left are counted once.
 */
static void pending_complete(dm_hstmt_t *stmt) {
  std::string &p = stmt->gd_pending;
  size_t whole = 0;
  size_t chars = _duzavo_narrow_chars(p.data() + stmt->gd_pos,
                                      p.size() - stmt->gd_pos, &whole);
  for (size_t i = stmt->gd_pos + whole; i < p.size(); i++) p[i] = '?';
  stmt->gd_chars_left = chars + (p.size() - stmt->gd_pos - whole);
  stmt->gd_more = 0;
}

/*
 * Reads the rest of the value from the driver into the pending bytes,
 * rest bytes as the driver counts them (more when its count was short).
 * The driver's code: SQL_SUCCESS (or SQL_NO_DATA) when all is read.
 */
static SQLRETURN read_rest(dm_hstmt_t *stmt, SQLUSMALLINT column,
                           size_t rest) {
  std::string &p = stmt->gd_pending;
  for (;;) {
    size_t at = p.size();
    size_t room = rest + 1;
    try {
      p.resize(at + room);
    } catch (const std::bad_alloc &) {
      p.resize(at);
      return dm_stmt_error(stmt, en_HY001);
    }
    SQLLEN ind = 0;
    SQLRETURN rc;
    /* A driver executing asynchronously is asked again until it has
     * answered: the application's call is not over yet. */
    while ((rc = driver_piece(stmt, column, &p[at], (SQLLEN)room, &ind)) ==
           SQL_STILL_EXECUTING)
      sched_yield();
    if (rc == SQL_NO_DATA) {
      p.resize(at);
      return rc;
    }
    if (!SQL_SUCCEEDED(rc)) {
      p.resize(at);
      return rc;
    }
    size_t got = piece_bytes(&p[at], (SQLLEN)room, ind);
    p.resize(at + got);
    bool more = ind == SQL_NO_TOTAL || (ind >= 0 && (size_t)ind > got);
    if (!more) return SQL_SUCCESS;
    rest = ind >= 0 ? (size_t)ind - got : 2 * room;
  }
}

/*
 * Gives the application the next piece from the pending bytes: as many
 * whole characters as its buffer of buflen bytes holds besides the
 * terminator.  The length: that of all that remains while the value is
 * complete in hand, SQL_NO_TOTAL while the driver holds more.  drv_rc is
 * the code of the driver's last call in this SQLGetData (SQL_SUCCESS when
 * there was none).
 */
static SQLRETURN serve(dm_hstmt_t *stmt, SQLPOINTER buf, SQLLEN buflen,
                       SQLLEN *ind, SQLRETURN drv_rc) {
  std::string &p = stmt->gd_pending;
  size_t room = buflen > 0 ? (size_t)buflen / sizeof(SQLWCHAR) : 0;
  size_t used = 0, chars = 0;
  if (room > 0) {
    SQLWCHAR *out = static_cast<SQLWCHAR *>(buf);
    chars = _duzavo_widen(p.data() + stmt->gd_pos, p.size() - stmt->gd_pos,
                          out, room - 1, &used);
    out[chars] = 0;
  }
  if (ind != nullptr)
    *ind = stmt->gd_more
               ? SQL_NO_TOTAL
               : (SQLLEN)(stmt->gd_chars_left * sizeof(SQLWCHAR));
  stmt->gd_pos += used;
  if (!stmt->gd_more) stmt->gd_chars_left -= chars;
  if (!stmt->gd_more && stmt->gd_pos == p.size()) {
    /* The last piece: the driver answers the next call. */
    forget_current(stmt);
    stmt->rc = SQL_SUCCESS;
    return SQL_SUCCESS;
  }
  /* Cut: the driver's own 01004 stands when its last call said so. */
  if (drv_rc != SQL_SUCCESS_WITH_INFO) return dm_stmt_cut(stmt);
  return SQL_SUCCESS_WITH_INFO;
}

/*
 * Whether the driver holds more of the value after a piece of got bytes
 * in a room of room: its length says so, or without a length (the
 * application passed no indicator, which the driver is not given in its
 * place) a warning with a full piece does.
 */
static bool driver_has_more(SQLRETURN rc, const SQLLEN *ind, size_t got,
                            SQLLEN room) {
  if (ind == nullptr)
    return rc == SQL_SUCCESS_WITH_INFO && room > 0 && got + 1 >= (size_t)room;
  return *ind == SQL_NO_TOTAL || (*ind >= 0 && (size_t)*ind > got);
}

/* The whole characters held, up to max of them. */
static size_t held_chars(const dm_hstmt_t *stmt, size_t max) {
  size_t n = stmt->gd_pending.size() - stmt->gd_pos;
  if (n > 4 * max + 4) return max; /* at most four bytes a character */
  return _duzavo_narrow_chars(stmt->gd_pending.data() + stmt->gd_pos, n,
                              nullptr);
}

/*
 * The widened road of a value nothing is held of: the driver asked first.
 * A value it gives whole is widened where it lies; one it cuts is held
 * and served in pieces.
 */
static DM_NOINLINE SQLRETURN wide_first_piece(dm_hstmt_t *stmt,
                                              SQLUSMALLINT column,
                                              SQLPOINTER buf, SQLLEN buflen,
                                              SQLLEN *ind) {
  SQLLEN drvlen = buflen / (SQLLEN)sizeof(SQLWCHAR);
  char *narrow = static_cast<char *>(buf);
  SQLRETURN rc = driver_piece(stmt, column, buf, drvlen, ind);
  if (!dm_stmt_complete(stmt, kGetDataRule, rc)) return rc;
  if (!SQL_SUCCEEDED(rc) || (ind != nullptr && *ind == SQL_NULL_DATA))
    return rc;

  size_t got = piece_bytes(narrow, drvlen, ind ? *ind : SQL_NO_TOTAL);
  if (!driver_has_more(rc, ind, got, drvlen)) {
    /* The whole value in one piece: widened where it lies. */
    _duzavo_bindConv_A2W(buf, drvlen, buf, buflen, ind);
    return rc;
  }
  stmt->gd_col = column;
  try {
    stmt->gd_pending.assign(narrow, got);
  } catch (const std::bad_alloc &) {
    forget_current(stmt);
    return dm_stmt_error(stmt, en_HY001);
  }
  if (ind == nullptr || *ind == SQL_NO_TOTAL) {
    stmt->gd_more = 1;
    return serve(stmt, buf, buflen, ind, rc);
  }
  SQLRETURN rest = read_rest(stmt, column, (size_t)*ind - got);
  if (!SQL_SUCCEEDED(rest) && rest != SQL_NO_DATA) {
    forget_current(stmt);
    return rest;
  }
  pending_complete(stmt);
  return serve(stmt, buf, buflen, ind, SQL_SUCCESS);
}

/*
 * The widened road: SQL_C_WCHAR asked of a narrow driver.  A call that
 * goes on with the column being read in pieces takes its piece from what
 * is held, asking the driver for more only while it holds more and what
 * is held does not fill the buffer; any other call asks the driver first.
 */
static SQLRETURN get_wide(dm_hstmt_t *stmt, SQLUSMALLINT column,
                          SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind) {
  SQLLEN drvlen = buflen / (SQLLEN)sizeof(SQLWCHAR);
  size_t room = buflen > 0 ? (size_t)buflen / sizeof(SQLWCHAR) : 0;
  char *narrow = static_cast<char *>(buf);

  if (stmt->gd_col != column) switch_column(stmt, column);
  if (stmt->gd_col == column) {
    SQLRETURN drv_rc = SQL_SUCCESS;
    size_t want = room > 1 ? room - 1 : 1;
    if (stmt->gd_more && held_chars(stmt, want) < want) {
      /* The next piece after what is held; the application's buffer
       * serves as the driver's room. */
      drv_rc = driver_piece(stmt, column, buf, drvlen, ind);
      if (!dm_stmt_complete(stmt, kGetDataRule, drv_rc)) return drv_rc;
      if (drv_rc == SQL_NO_DATA) {
        pending_complete(stmt);
      } else if (!SQL_SUCCEEDED(drv_rc)) {
        forget_current(stmt);
        return drv_rc;
      } else {
        size_t got = piece_bytes(narrow, drvlen, ind ? *ind : SQL_NO_TOTAL);
        stmt->gd_pending.append(narrow, got);
        if (!driver_has_more(drv_rc, ind, got, drvlen)) pending_complete(stmt);
      }
    }
    return serve(stmt, buf, buflen, ind, drv_rc);
  }

  return wide_first_piece(stmt, column, buf, buflen, ind);
}

/* The whole road: every check, mapping and conversion. */
static DM_NOINLINE SQLRETURN get_data_full(
    dm_hstmt_t *stmt, SQLUSMALLINT column, SQLSMALLINT ctype, SQLPOINTER buf,
    SQLLEN buflen, SQLLEN *ind) {
  if (buf == nullptr) return dm_stmt_error(stmt, en_S1009);
  if (buflen < 0) return dm_stmt_error(stmt, en_S1090);
  /* SQL_ARD_TYPE takes the type bound in the row descriptor: legal here,
   * though not for binding. */
  if (ctype != SQL_ARD_TYPE && !_duzavo_valid_c_type(ctype))
    return dm_stmt_error(stmt, en_S1003);
  if (dm_stmt_check(stmt, kGetDataRule) < 0) return SQL_ERROR;

  SQLSMALLINT mapped = _duzavo_map_c_type(ctype, dm_stmt_drv_ver(stmt));
  /* SQL_ARD_TYPE of a column the application bound wide: the driver holds
   * SQL_C_CHAR in its row descriptor, so the text is widened here. */
  if (mapped == SQL_ARD_TYPE && !dm_stmt_unicode(stmt))
    for (const dm_bind_t *b = stmt->st_pbinding; b != nullptr; b = b->next)
      if (b->column == column) mapped = SQL_C_WCHAR;
  if (mapped == SQL_C_WCHAR && !dm_stmt_unicode(stmt))
    return get_wide(stmt, column, buf, buflen, ind);

  /* Another type of a column the driver manager holds pieces of: the
   * driver goes on from where it is.  What is held of other columns
   * stays. */
  forget_column(stmt, column);
  SQLRETURN rc = dm_stmt_call<getdata_fn>(stmt, DM_FN_SQLGetData, column,
                                          mapped, buf, buflen, ind);
  dm_stmt_complete(stmt, kGetDataRule, rc);
  return rc;
}

/* Whether the call passes every check of the whole road with nothing
 * held in pieces: a buffer, no call pending, a row fetched. */
static DM_INLINE bool nothing_held(const dm_hstmt_t *stmt, SQLPOINTER buf,
                                   SQLLEN buflen) {
  return buf != nullptr && buflen >= 0 && stmt->asyn_on == 0 &&
         (DM_ST(stmt->state) & DM_ST_FETCHED_ON) != 0 && stmt->gd_col == 0 &&
         stmt->gd_parked.empty();
}

/*
 * The common cases decided up front, when every check of the whole road
 * passes and nothing is held in pieces: a valid C type that needs
 * neither a version's mapping nor widening goes to the driver at once
 * (the mapping would leave it alone); SQL_C_WCHAR of a narrow driver goes
 * to the widened road's first piece.  Anything else takes the whole road.
 */
static DM_INLINE SQLRETURN get_data_body(dm_hstmt_t *stmt,
                                         SQLUSMALLINT column,
                                         SQLSMALLINT ctype, SQLPOINTER buf,
                                         SQLLEN buflen, SQLLEN *ind) {
  unsigned info =
      dm_c_type_info(ctype) & (DM_CT_VALID | DM_CT_DATETIME | DM_CT_WIDE);
  dm_drvenv_t *de = stmt->hdbc->drvenv;
  void *proc = nullptr;
  if (info == DM_CT_VALID && nothing_held(stmt, buf, buflen) &&
      (proc = _duzavo_drvenv_proc(de, DM_FN_SQLGetData)) != nullptr) {
    SQLRETURN rc = dm_drv_invoke_de<getdata_fn>(stmt, de, proc, stmt->dhstmt,
                                                column, ctype, buf, buflen, ind);
    dm_stmt_complete(stmt, kGetDataRule, rc);
    return rc;
  }
  /* Wide text of a narrow driver, of a column above 0 (column 0 is the
   * column of nothing held, which the whole road sorts out). */
  if (info == (DM_CT_VALID | DM_CT_WIDE) && column != 0 &&
      (de == nullptr || !de->unicode_driver) &&
      nothing_held(stmt, buf, buflen))
    return wide_first_piece(stmt, column, buf, buflen, ind);
  return get_data_full(stmt, column, ctype, buf, buflen, ind);
}

SQLRETURN SQLGetData_Internal(dm_hstmt_t *stmt, SQLUSMALLINT column,
                              SQLSMALLINT ctype, SQLPOINTER buf,
                              SQLLEN buflen, SQLLEN *ind) {
  return get_data_body(stmt, column, ctype, buf, buflen, ind);
}

DM_ENTRY(SQLGetData, dm_hstmt_t, DM_RELEASED, get_data_body,
         (SQLHSTMT hstmt, SQLUSMALLINT column, SQLSMALLINT ctype,
          SQLPOINTER buf, SQLLEN buflen, SQLLEN *ind),
         (hstmt, column, ctype, buf, buflen, ind))
