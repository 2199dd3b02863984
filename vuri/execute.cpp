/*
 * execute.cpp - executing: SQLExecute, SQLExecDirect, the step that opens
 * a cursor after a successful execution, and the conversion of bound
 * SQL_C_WCHAR parameters for a narrow driver.
 *
 * A parameter the application bound as SQL_C_WCHAR on a narrow driver is
 * bound at the driver as SQL_C_CHAR on the application's own buffer, with
 * the application's buffer length (param.cpp).  Each execution narrows the
 * values in place just before the driver reads them, keeping aside every
 * byte and indicator it overwrites, and when the execution is over gives
 * them back: the application finds its wide values as it wrote them, so
 * binding once and executing many times sends each new value correctly.
 * Output values the driver wrote are widened into the application's
 * buffer instead, never past the buffer, whatever the indicator says: a
 * value the buffer cannot hold widened is cut at a whole character, with
 * 01004 and the whole value's length, as a driver's cut would be.
 *
 * For a column-wise array the driver finds its narrow rows at the length
 * it was given, the application its wide rows at its own length (they
 * differ where the binding has no buffer length and the element is four
 * bytes a character of the column size): rows are
 * narrowed at the driver's stride from the first row up and widened at
 * the application's stride from the last row down, so that no row is
 * overwritten before it is read.
 */
#include <limits.h>
#include <string.h>
#include <wchar.h>

#include <new>
#include <vector>

#include "entry.h"
#include "hstmt.h"
#include "unicode.h"

typedef SQLRETURN SQL_API execute_fn(SQLHSTMT);
typedef SQLRETURN SQL_API execdirect_fn(SQLHSTMT, SQLPOINTER, SQLINTEGER);

/* ------------------------------------------------------------------------
 * The caller's values kept aside while they are narrowed.
 * --------------------------------------------------------------------- */

struct dm_param_save {
  struct item {
    char *addr;        /* the bytes overwritten ... */
    size_t len;        /* ... and how many */
    size_t off;        /* where their copy starts in bytes */
    SQLLEN *ind;       /* the indicator overwritten, or NULL */
    SQLLEN ind_value;
    int rec;           /* index of the parameter record */
  };
  std::vector<char> bytes;
  std::vector<item> items;
};

void _duzavo_FreeParamSave(dm_hstmt_t *stmt) {
  delete stmt->param_save;
  stmt->param_save = nullptr;
}

/* Gives back the saved bytes and indicators of one record (rec >= 0) or
 * of all (rec < 0), newest first, and forgets them. */
static void restore_saved(dm_param_save *save, int rec) {
  std::vector<dm_param_save::item> &items = save->items;
  for (size_t i = items.size(); i-- > 0;) {
    dm_param_save::item &it = items[i];
    if (rec >= 0 && it.rec != rec) continue;
    if (it.len > 0) memcpy(it.addr, save->bytes.data() + it.off, it.len);
    if (it.ind != nullptr) *it.ind = it.ind_value;
  }
  if (rec < 0) {
    items.clear();
    save->bytes.clear();
    return;
  }
  size_t keep = 0;
  for (size_t i = 0; i < items.size(); i++)
    if (items[i].rec != rec) items[keep++] = items[i];
  items.resize(keep);
}

/* Forgets the saved bytes of one record without giving them back. */
static void forget_saved(dm_param_save *save, int rec) {
  size_t keep = 0;
  for (size_t i = 0; i < save->items.size(); i++)
    if (save->items[i].rec != rec) save->items[keep++] = save->items[i];
  save->items.resize(keep);
}

/* A record whose values the driver manager converts: bound SQL_C_WCHAR by
 * the application and SQL_C_CHAR at the driver. */
static bool converted_record(const dm_param_t *p) {
  return p->value != nullptr && p->app_ctype == SQL_C_WCHAR &&
         p->drv_ctype == SQL_C_CHAR;
}

void _duzavo_param_reconcile(dm_hstmt_t *stmt) {
  if (dm_stmt_unicode(stmt) || stmt->params == nullptr) return;
  bool any = false;
  for (int i = 0; i < stmt->params_cap && !any; i++)
    any = stmt->params[i].app_ctype == SQL_C_WCHAR &&
          stmt->params[i].drv_ctype == SQL_C_CHAR;
  if (!any) return;
  /* Only the statement's own descriptor: the bindings were made in it. */
  dm_hdesc_t *imp = stmt->imp_desc[1];
  SQLRETURN keep = stmt->rc;
  SQLHDESC apd = _duzavo_drv_app_desc(stmt, SQL_ATTR_APP_PARAM_DESC);
  if (imp == nullptr || (apd != nullptr && apd != imp->dhdesc)) return;
  /* Parameters the application typed anew through the descriptor are
   * read by the driver as they are now. */
  uint64_t retyped = imp->typed_other.exchange(0, std::memory_order_relaxed);
  void *field = apd != nullptr
                    ? dm_drv_proc_text(stmt->hdbc, DM_FN_SQLGetDescField)
                    : nullptr;
  for (int i = 0; i < stmt->params_cap; i++) {
    dm_param_t *p = &stmt->params[i];
    if (p->app_ctype != SQL_C_WCHAR || p->drv_ctype != SQL_C_CHAR) continue;
    if (i < 64 && (retyped >> i) & 1) {
      p->drv_ctype = SQL_C_DEFAULT;
      continue;
    }
    dm_drv_binding d;
    if (field == nullptr ||
        !_duzavo_drv_rec_binding(stmt, field, apd, (SQLUSMALLINT)(i + 1), &d))
      continue; /* the driver cannot tell: as it was bound */
    if (d.type != SQL_C_CHAR) {
      /* Typed otherwise: the driver reads it as it is. */
      p->drv_ctype = d.type;
      continue;
    }
    if (d.has_data) p->value = d.data;
    if (d.has_len) p->buflen = p->drv_buflen = d.len;
    if (d.has_ind) p->ind = d.ind;
  }
  stmt->rc = keep;
}

void _duzavo_param_typed(dm_hstmt_t *stmt, SQLUSMALLINT pnum) {
  dm_hdesc_t *imp = stmt->imp_desc[1];
  if (imp != nullptr && pnum >= 1 && pnum <= 64)
    imp->typed_other.fetch_and(~((uint64_t)1 << (pnum - 1)),
                               std::memory_order_relaxed);
}

void _duzavo_RestoreParams(dm_hstmt_t *stmt) {
  if (stmt->param_save != nullptr) restore_saved(stmt->param_save, -1);
  for (SQLUSMALLINT i = 0; i < stmt->params_cap; i++) {
    dm_param_t *p = &stmt->params[i];
    if (converted_record(p)) p->cur_ctype = SQL_C_WCHAR;
  }
}

/* ------------------------------------------------------------------------
 * One row of one parameter.
 * --------------------------------------------------------------------- */

/* Bytes of one element of the application's array: its buffer length,
 * or four bytes a character of the column size without one. */
static SQLLEN GetElementSize(const dm_param_t *p) {
  if (p->buflen > 0) return p->buflen;
  return (SQLLEN)(p->column_size * sizeof(SQLWCHAR));
}

/* Bytes of one element as the driver sees it. */
static SQLLEN driver_element(const dm_param_t *p) {
  if (p->drv_buflen > 0) return p->drv_buflen;
  return GetElementSize(p) / (SQLLEN)sizeof(SQLWCHAR);
}

/* Where row `row` of a record lies: its indicator, the application's
 * (wide) value and the driver's (narrow) value. */
struct row_place {
  SQLLEN *ind;
  char *wide;
  char *narrow;
};

static row_place locate(const dm_hstmt_t *stmt, const dm_param_t *p,
                        SQLULEN row) {
  row_place at;
  /* The bind offset moves the value and the indicator alike: bound
   * addresses may be mere offsets from it. */
  SQLLEN offset = stmt->param_bind_offset_ptr != nullptr
                      ? *stmt->param_bind_offset_ptr
                      : 0;
  char *base = static_cast<char *>(p->value) + offset;
  char *ind = p->ind != nullptr ? reinterpret_cast<char *>(p->ind) + offset
                                : nullptr;
  SQLULEN bind_type = stmt->param_bind_type;
  if (bind_type != 0) {
    SQLLEN off = (SQLLEN)(row * bind_type);
    at.ind = ind != nullptr ? reinterpret_cast<SQLLEN *>(ind + off) : nullptr;
    at.wide = at.narrow = base + off;
  } else {
    at.ind = ind != nullptr
                 ? reinterpret_cast<SQLLEN *>(ind) + row
                 : nullptr;
    at.wide = base + (SQLLEN)row * GetElementSize(p);
    at.narrow = base + (SQLLEN)row * driver_element(p);
  }
  return at;
}

/* True when the indicator value asks for a conversion: a length or
 * SQL_NTS; not NULL data, data at execution or another negative code. */
static bool converts(SQLLEN v) { return v >= 0 || v == SQL_NTS; }

/*
 * Narrows one row in place (_Conv_W2A): the wide text (its length in
 * bytes in the indicator, or terminated) becomes the locale's narrow text
 * at the driver's place for the row, cut at a whole character where it
 * would not fit the room the driver has, and the indicator becomes its
 * length in bytes.  What is overwritten is saved first.
 */
static void narrow_value(int rec, const row_place &at, SQLLEN elem,
                         size_t room, dm_param_save *save);

static void narrow_row(dm_hstmt_t *stmt, int rec, const dm_param_t *p,
                       SQLULEN row, SQLULEN rows, dm_param_save *save) {
  row_place at = locate(stmt, p, row);
  if (at.ind == nullptr || !converts(*at.ind)) return;
  SQLLEN elem = GetElementSize(p);
  /* The room: a single value may use its whole element (the narrow form
   * is never longer than the wide form); rows of an array only the
   * driver's element. */
  size_t room = 0;
  if (rows > 1 && stmt->param_bind_type == 0)
    room = (size_t)driver_element(p);
  else if (elem > 0)
    room = (size_t)elem;
  narrow_value(rec, at, elem, room, save);
}

/*
 * The narrowing itself: the wide text at at.wide (of at most elem bytes,
 * its length in the indicator or terminated) becomes narrow text at
 * at.narrow in a room of room bytes (0: as much as the text takes).
 */
static void narrow_value(int rec, const row_place &at, SQLLEN elem,
                         size_t room, dm_param_save *save) {
  const SQLWCHAR *src = reinterpret_cast<const SQLWCHAR *>(at.wide);
  size_t max_chars = elem > 0 ? (size_t)elem / sizeof(SQLWCHAR) : (size_t)-1;
  size_t chars = 0;
  if (*at.ind == SQL_NTS) {
    while (chars < max_chars && src[chars] != 0) chars++;
  } else {
    chars = (size_t)*at.ind / sizeof(SQLWCHAR);
    if (chars > max_chars) chars = max_chars;
  }
  if (room == 0) room = (chars + 1) * sizeof(SQLWCHAR);

  /* First pass: the bytes that fit, with room for the terminator that a
   * terminated value needs (a value with a length has none to spare). */
  size_t nul = *at.ind == SQL_NTS ? 1 : 0;
  mbstate_t st;
  memset(&st, 0, sizeof st);
  char mb[MB_LEN_MAX];
  size_t bytes = 0, used = 0;
  for (; used < chars && src[used] != 0; used++) {
    size_t k = wcrtomb(mb, (wchar_t)src[used], &st);
    if (k == (size_t)-1) {
      k = 1;
      memset(&st, 0, sizeof st);
    }
    if (bytes + k + nul > room) break;
    bytes += k;
  }
  size_t span = bytes + 1 <= room ? bytes + 1 : room;

  dm_param_save::item it;
  it.addr = at.narrow;
  it.len = span;
  it.off = save->bytes.size();
  it.ind = at.ind;
  it.ind_value = *at.ind;
  it.rec = rec;
  try {
    save->bytes.insert(save->bytes.end(), at.narrow, at.narrow + span);
    save->items.push_back(it);
  } catch (const std::bad_alloc &) {
    return; /* left wide, as a conversion without memory is */
  }

  /* Second pass, in place: each character is read before its bytes are
   * written, and the narrow form never runs ahead of the wide one. */
  memset(&st, 0, sizeof st);
  size_t pos = 0;
  for (size_t i = 0; i < used; i++) {
    wchar_t wc = (wchar_t)src[i];
    size_t k = wcrtomb(mb, wc, &st);
    if (k == (size_t)-1) {
      mb[0] = '?';
      k = 1;
      memset(&st, 0, sizeof st);
    }
    memcpy(at.narrow + pos, mb, k);
    pos += k;
  }
  if (pos < span) at.narrow[pos] = '\0';
  if (*at.ind != SQL_NTS) *at.ind = (SQLLEN)pos;
}

int _duzavo_narrow_in_place(dm_hstmt_t *stmt, int tag, char *value,
                            SQLLEN elem, SQLLEN *ind) {
  if (ind == nullptr || !converts(*ind)) return 0;
  if (stmt->param_save == nullptr) {
    stmt->param_save = new (std::nothrow) dm_param_save;
    if (stmt->param_save == nullptr) return -1;
  }
  row_place at{ind, value, value};
  narrow_value(tag, at, elem, elem > 0 ? (size_t)elem : 0, stmt->param_save);
  return 0;
}

void _duzavo_restore_tagged(dm_hstmt_t *stmt, int tag) {
  if (stmt->param_save != nullptr) restore_saved(stmt->param_save, tag);
}

/* Widens one row of output (_Conv_A2W) from the driver's place to the
 * application's, within the application's element; true when the driver
 * manager cut a value the driver gave whole. */
static bool widen_row(const dm_hstmt_t *stmt, const dm_param_t *p,
                      SQLULEN row) {
  row_place at = locate(stmt, p, row);
  if (at.ind == nullptr || *at.ind == SQL_NULL_DATA) return false;
  SQLLEN elem = GetElementSize(p);
  if (elem <= 0) return false;
  return _duzavo_bindConv_A2W(at.narrow, driver_element(p), at.wide, elem,
                              at.ind) != 0;
}

/* ------------------------------------------------------------------------
 * All parameters.
 * --------------------------------------------------------------------- */

SQLRETURN _SQLExecute_ConvParams(dm_hstmt_t *stmt, int direction,
                                 SQLRETURN result) {
  if (dm_stmt_unicode(stmt) || stmt->params == nullptr) return SQL_SUCCESS;

  if (direction == 0) {
    /* The layout the driver will read the arrays by; kept for the
     * giving back afterwards. */
    bool any = false;
    for (int i = 0; i < stmt->params_cap && !any; i++)
      any = converted_record(&stmt->params[i]);
    if (!any) return SQL_SUCCESS;
    if (stmt->asyn_on == 0) dm_stmt_layout(stmt);
  }
  SQLULEN rows = stmt->paramset_size != 0 ? stmt->paramset_size : 1;

  if (direction == 0) {
    for (int i = 0; i < stmt->params_cap; i++) {
      dm_param_t *p = &stmt->params[i];
      if (!converted_record(p) || p->cur_ctype != SQL_C_WCHAR) continue;
      if (p->io_type != SQL_PARAM_INPUT &&
          p->io_type != SQL_PARAM_INPUT_OUTPUT)
        continue;
      if (stmt->param_save == nullptr) {
        stmt->param_save = new (std::nothrow) dm_param_save;
        if (stmt->param_save == nullptr) return SQL_SUCCESS;
      }
      for (SQLULEN r = 0; r < rows; r++)
        narrow_row(stmt, i, p, r, rows, stmt->param_save);
      p->cur_ctype = SQL_C_CHAR;
    }
    return SQL_SUCCESS;
  }

  /* The driver may still read the values: they stay narrowed. */
  if (result == SQL_STILL_EXECUTING || result == SQL_NEED_DATA)
    return SQL_SUCCESS;
  bool good = SQL_SUCCEEDED(result), cut = false;
  for (int i = 0; i < stmt->params_cap; i++) {
    dm_param_t *p = &stmt->params[i];
    if (!converted_record(p)) continue;
    bool output = p->io_type == SQL_PARAM_OUTPUT ||
                  p->io_type == SQL_PARAM_INPUT_OUTPUT;
    if (!good || !output) continue;
    /* The driver's output replaces the input values. */
    if (stmt->param_save != nullptr) forget_saved(stmt->param_save, i);
    for (SQLULEN r = rows; r-- > 0;) cut = widen_row(stmt, p, r) || cut;
  }
  _duzavo_RestoreParams(stmt);
  /* An output value cut to fit the caller's buffer: the call says so, as
   * a driver's cut would. */
  if (cut) return dm_stmt_cut(stmt);
  return SQL_SUCCESS;
}

SQLRETURN _duzavo_exec_result(dm_hstmt_t *stmt, SQLRETURN rc) {
  SQLRETURN conv = _SQLExecute_ConvParams(stmt, 1, rc);
  return rc == SQL_SUCCESS && conv == SQL_SUCCESS_WITH_INFO ? conv : rc;
}

/* ------------------------------------------------------------------------
 * Opening the cursor.
 * --------------------------------------------------------------------- */

void _duzavo_do_cursoropen(dm_hstmt_t *stmt) {
  stmt->state = STMT_EXECUTED;
  SQLSMALLINT count = 0;
  if (!SQL_SUCCEEDED(_duzavo_NumResultCols(stmt, &count))) return;
  if (count != 0) {
    stmt->state = STMT_CURSOR_OPEN;
    stmt->cursor_state = CURSOR_OPENED;
  } else {
    stmt->cursor_state = CURSOR_NONE;
  }
}

/* ------------------------------------------------------------------------
 * SQLExecute.
 * --------------------------------------------------------------------- */

/* Executed states run the statement again only while it is prepared; a
 * fetched cursor must be closed first. */
static const dm_stmt_rule kExecute = {
    DM_FN_SQLExecute,
    /* prepared */
    dm_refuse_both(DM_ST(STMT_ALLOCATED) | DM_ST_NEED_DATA_ON,
                   DM_ST_FETCHED_ON),
    /* not prepared */
    dm_refuse_s1010(DM_ST_ALL & ~DM_ST(STMT_PREPARED)),
    DM_RC_GOOD | DM_RC_ERROR | DM_RC_NEED_DATA, DM_ST_ALL};

SQLRETURN SQLExecute_Internal(dm_hstmt_t *stmt) {
  if (dm_stmt_check(stmt, kExecute) < 0) return SQL_ERROR;
  void *proc = _duzavo_getproc(stmt->hdbc, DM_FN_SQLExecute);
  if (proc == nullptr) {
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }
  _SQLExecute_ConvParams(stmt, 0, SQL_SUCCESS);
  SQLRETURN rc = dm_stmt_invoke<execute_fn>(stmt, proc);
  SQLRETURN out = _duzavo_exec_result(stmt, rc);
  if (!dm_stmt_complete(stmt, kExecute, rc)) return rc;

  switch (stmt->state) {
    case STMT_PREPARED:
      if (rc == SQL_SUCCESS)
        _duzavo_do_cursoropen(stmt);
      else if (rc == SQL_SUCCESS_WITH_INFO)
        stmt->state = STMT_EXECUTED_INFO;
      else if (rc == SQL_NEED_DATA)
        dm_stmt_need_data(stmt, DM_FN_SQLExecute);
      break;
    case STMT_EXECUTED:
      if (rc == SQL_NEED_DATA) {
        dm_stmt_need_data(stmt, DM_FN_SQLExecute);
      } else if (rc == SQL_ERROR) {
        stmt->state = STMT_PREPARED;
        stmt->cursor_state = CURSOR_NONE;
      }
      break;
    case STMT_EXECUTED_INFO:
    case STMT_CURSOR_OPEN:
      /* A driver that asks for data here waits for it: the statement
       * takes the data-at-execution road like an executed one. */
      if (rc == SQL_NEED_DATA) dm_stmt_need_data(stmt, DM_FN_SQLExecute);
      break;
    default:
      break;
  }
  return out;
}

DM_ENTRY(SQLExecute, dm_hstmt_t, DM_RELEASED, SQLExecute_Internal,
         (SQLHSTMT hstmt), (hstmt))

/* ------------------------------------------------------------------------
 * SQLExecDirect.
 * --------------------------------------------------------------------- */

static const dm_stmt_rule kExecDirect =
    dm_rule(DM_FN_SQLExecDirect,
            dm_refuse_both(DM_ST_NEED_DATA_ON, DM_ST_FETCHED_ON),
            DM_RC_GOOD | DM_RC_ERROR | DM_RC_NEED_DATA,
            DM_ST_RANGE(STMT_ALLOCATED, STMT_EXECUTED));

/* The statement text in the driver's width: the caller's own, or its
 * copy in conversion slot 0 (terminated; *len becomes SQL_NTS).  NULL
 * with HY001 posted when the copy cannot be made. */
SQLPOINTER _duzavo_stmt_text(dm_hstmt_t *stmt, SQLPOINTER text,
                             SQLINTEGER *len, char mode) {
  if (!dm_widths_differ(stmt->hdbc->drvenv, mode)) return text;
  SQLPOINTER out =
      mode == 'W'
          ? static_cast<SQLPOINTER>(_duzavo_conv_var_W2A(
                stmt, 0, static_cast<const SQLWCHAR *>(text), *len))
          : static_cast<SQLPOINTER>(_duzavo_conv_var_A2W(
                stmt, 0, static_cast<const char *>(text), *len));
  if (out == nullptr) {
    /* Slots stay while an earlier call may still be reading them. */
    if (stmt->asyn_on == 0) _duzavo_FreeStmtVars(stmt);
    PUSHSQLERR(stmt, en_HY001);
    return nullptr;
  }
  *len = SQL_NTS;
  return out;
}

SQLRETURN SQLExecDirect_Internal(dm_hstmt_t *stmt, SQLPOINTER text,
                                 SQLINTEGER len, char mode) {
  if (text == nullptr) {
    PUSHSQLERR(stmt, en_S1009);
    return SQL_ERROR;
  }
  if (len < 0 && len != SQL_NTS) {
    PUSHSQLERR(stmt, en_S1090);
    return SQL_ERROR;
  }
  if (dm_stmt_check(stmt, kExecDirect) < 0) return SQL_ERROR;
  SQLPOINTER sql = _duzavo_stmt_text(stmt, text, &len, mode);
  if (sql == nullptr) return SQL_ERROR;
  /* Looked up before any parameter is narrowed, so that a driver without
   * the function leaves the caller's values alone. */
  void *proc = dm_drv_proc_text(stmt->hdbc, DM_FN_SQLExecDirect);
  if (proc == nullptr) {
    if (stmt->vars_inserted) _duzavo_FreeStmtVars(stmt);
    PUSHSQLERR(stmt, en_IM001);
    return SQL_ERROR;
  }

  _SQLExecute_ConvParams(stmt, 0, SQL_SUCCESS);
  SQLRETURN rc = dm_stmt_invoke<execdirect_fn>(stmt, proc, sql, len);
  if (rc != SQL_STILL_EXECUTING && stmt->vars_inserted)
    _duzavo_FreeStmtVars(stmt);
  SQLRETURN out = _duzavo_exec_result(stmt, rc);
  if (!dm_stmt_complete(stmt, kExecDirect, rc)) return rc;

  if (stmt->state > STMT_EXECUTED) return out;
  switch (rc) {
    case SQL_ERROR:
      stmt->state = STMT_ALLOCATED;
      stmt->cursor_state = CURSOR_NONE;
      stmt->prepared = 0;
      break;
    case SQL_SUCCESS:
      _duzavo_do_cursoropen(stmt);
      stmt->prepared = 1;
      break;
    case SQL_SUCCESS_WITH_INFO:
      stmt->state = STMT_EXECUTED_INFO;
      stmt->prepared = 1;
      break;
    case SQL_NEED_DATA:
      dm_stmt_need_data(stmt, DM_FN_SQLExecDirect);
      break;
    default:
      break;
  }
  return out;
}

DM_ENTRIES_AW(SQLExecDirect, dm_hstmt_t, DM_RELEASED, SQLExecDirect_Internal,
              (SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER len),
              (SQLHSTMT hstmt, SQLWCHAR *text, SQLINTEGER len),
              (hstmt, text, len))
