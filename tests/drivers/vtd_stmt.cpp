// vtd_stmt.cpp - statements of the test driver: preparing and executing
// against the scripted results, parameters, result description, fetching,
// getting data, catalog functions, statement attributes and descriptors.
#include "vtd_internal.h"

#include <string.h>

#include <initializer_list>

namespace vtd {

// ---------------------------------------------------------------------
// Scripts and cursors.

Script LookupScript(const std::string &key, bool use_default) {
  // The script is returned by value, so a statement works on its own copy and a later change to
  // the scripted results leaves an execution already loaded as it was. With use_default set, "*"
  // serves as the fallback for a text that has no script of its own; the catalog functions pass
  // false, because their "@" keys must not pick up the general answer.
  auto &results = S().results;
  auto it = results.find(key);
  if (it == results.end() && use_default) it = results.find("*");
  if (it != results.end()) return it->second;
  // Without a script the answer is one result with no columns and a row count of 0, like a
  // statement that touched nothing. The one result has to be there, since Columns and Catalog
  // index results[0] directly.
  Script empty;
  empty.results.emplace_back();
  empty.results.back().rowcount = 0;
  return empty;
}

// Forgets how far SQLGetData has read. It is called wherever the current row can change (fetch,
// SQLSetPos, next result, close); otherwise a column read to its end on the old row would answer
// SQL_NO_DATA on the new one. The -1 matches no column number, so the next SQLGetData starts from
// offset 0.
static void ResetGetData(Stmt *s) {
  s->gd_col = -1;
  s->gd_offset = 0;
  s->gd_done = false;
}

// Drops the results and the position but leaves the text, the prepared flag, the parameters, the
// attributes and the cursor name. A prepared statement can therefore be executed again afterwards,
// and its columns are then described from its text once more.
void CloseCursor(Stmt *s) {
  s->executed = false;
  s->cursor_open = false;
  s->script = Script();
  s->result = 0;
  s->row = -1;
  s->rowset_rows = 0;
  s->position = 0;
  ResetGetData(s);
}

// Makes a script the statement's results, positioned before the first row.
static void Load(Stmt *s, const Script &script) {
  // The old results are cleared before the new ones are assigned, so `script` must not refer to
  // the statement's own script: it would be emptied first. Both callers pass a local copy.
  CloseCursor(s);
  s->script = script;
  // A script without results is given one empty result, because the next step and Current() need
  // one to look at.
  if (s->script.results.empty()) s->script.results.emplace_back();
  s->executed = true;
  // A cursor exists just when the result has columns. A result without them (an update, say)
  // counts as executed with no open cursor, so SQLRowCount answers, a fetch fails with 24000 and
  // the statement can be executed again without a close.
  s->cursor_open = !s->script.results[0].cols.empty();
}

// The columns a statement describes: those of its current result once
// executed, else those its prepared text would produce.
static std::vector<Column> Columns(const Stmt *s) {
  if (const ResultSet *rs = s->Current()) return rs->cols;
  if (s->prepared) return LookupScript(s->sql, true).results[0].cols;
  return std::vector<Column>();
}

// The number of '?' markers outside quoted text.
static int CountMarkers(const std::string &sql) {
  // A one-pass scan that remembers which quote character opened the text, so a double quote inside
  // single quotes does not end it. A doubled quote needs no special case: in 'it''s ?' the second
  // quote closes the text and the third opens it again, so the marker stays inside and the count
  // is 0.
  int n = 0;
  char quote = 0;
  for (char ch : sql) {
    if (quote != 0) {
      if (ch == quote) quote = 0;
    } else if (ch == '\'' || ch == '"') {
      quote = ch;
    } else if (ch == '?') {
      n++;
    }
  }
  return n;
}

// Messages for three SQLSTATEs used throughout the statement functions: kSequence goes with HY010,
// kCursorState with 24000 and kBadIndex with 07009.
static const char *kSequence = "[vtd] Function sequence error";
static const char *kCursorState = "[vtd] Invalid cursor state";
static const char *kBadIndex = "[vtd] Invalid descriptor index";

// ---------------------------------------------------------------------
// Execution and parameters.

// Address of row `row` of a bound array: row-wise with a bind type (the
// size of one row), else column-wise with `element` bytes per value.
static char *Element(void *base, SQLULEN bind_type, SQLLEN element, SQLLEN offset, SQLULEN row) {
  // A null base stays null even when there is a bind offset; adding the offset would turn an
  // absent buffer or indicator into an address that looks valid.
  if (base == nullptr) return nullptr;
  // With column-wise binding and 4-byte elements, row 2 lies 8 bytes past the base; with a bind
  // type of 32 it lies 64 bytes past it, whatever the element size. The bind offset is added once
  // and is not multiplied by the row.
  SQLLEN stride = bind_type != 0 ? static_cast<SQLLEN>(bind_type) : element;
  return static_cast<char *>(base) + offset + static_cast<SQLLEN>(row) * stride;
}

static SQLLEN BindOffset(const Stmt *s, SQLINTEGER attr) {
  // The attribute holds the address of the application's offset variable, not the offset itself.
  // It is read anew on each use, so an application can move its whole set of buffers between calls
  // without binding again. No pointer means offset 0.
  SQLLEN *p = reinterpret_cast<SQLLEN *>(s->AttrNum(attr, 0));
  return p != nullptr ? *p : 0;
}

// Logs the value of every bound input parameter, one @PARAM line per
// parameter and row of the parameter array.
static void LogParams(Call &c, Stmt *s) {
  SQLULEN rows = s->AttrNum(SQL_ATTR_PARAMSET_SIZE, 1);
  // SQLSetStmtAttr refuses a count of 0, but SQLParamOptions stores what it is given; a 0 is
  // logged here as one row.
  if (rows == 0) rows = 1;
  SQLULEN bind_type = s->AttrNum(SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN);
  SQLLEN offset = BindOffset(s, SQL_ATTR_PARAM_BIND_OFFSET_PTR);
  // The map is sorted by parameter number, so the @PARAM lines come out in that order and not in
  // the order of the SQLBindParameter calls. For one parameter, the rows of the array follow one
  // another.
  for (auto &kv : s->params) {
    const Param &p = kv.second;
    // A fixed-length C type sets its own element size; for the variable ones (char, binary) the
    // distance between two values of a column-wise array is the buffer length given at binding.
    SQLLEN element = FixedCSize(p.ctype) != 0 ? FixedCSize(p.ctype) : p.buflen;
    for (SQLULEN r = 0; r < rows; r++) {
      std::string value;
      auto sent = s->dae_logged.find(kv.first);
      if (p.io == SQL_PARAM_OUTPUT) {
        // An output parameter's buffer holds nothing meaningful before the execution, so a fixed
        // word is logged and the buffer is not read.
        value = "OUTPUT";
      } else if (r == 0 && sent != s->dae_logged.end()) {
        // Data sent with SQLPutData was collected in dae_logged, since the bound pointer is then
        // just a token and not the value. Data at execution is handled for row 0 of the array
        // alone, so the later rows are read from their buffers.
        value = sent->second;
      } else {
        bool dae;
        SQLLEN *ind = reinterpret_cast<SQLLEN *>(Element(p.ind, bind_type, sizeof(SQLLEN), offset, r));
        value = ReadParam(p, Element(p.ptr, bind_type, element, offset, r), ind, &dae);
      }
      c.Event("@PARAM ParameterNumber=" + std::to_string(kv.first) + " Row=" + std::to_string(r) +
              " ValueType=" + std::to_string(p.ctype) + " ParameterType=" + std::to_string(p.sqltype) +
              " Value=" + value);
    }
  }
}

// Runs the statement's text: logs the parameters, writes scripted output
// parameters and makes the script the current results.
static SQLRETURN Run(Call &c, Stmt *s) {
  // The parameters are logged before anything is written back: an input/output parameter must show
  // the value the application passed in, and the scripted outputs below overwrite the same buffer.
  // The sent values are cleared right after, as they belong to this execution only.
  LogParams(c, s);
  s->dae_logged.clear();
  Script script = LookupScript(s->sql, true);
  SQLRETURN rc = SQL_SUCCESS;
  for (auto &out : script.outputs) {
    auto p = s->params.find(static_cast<SQLUSMALLINT>(out.first));
    // A scripted output is skipped when its parameter is not bound or was bound as pure input; the
    // driver must not write into an input buffer.
    if (p == s->params.end() || p->second.io == SQL_PARAM_INPUT) continue;
    Column col;
    // PutValue converts from a column, so the parameter is dressed up as one. Just its SQL type is
    // filled in; the other members keep their defaults.
    col.type = p->second.sqltype;
    Value v;
    v.null = false;
    v.data = out.second;
    SQLRETURN put = PutValue(c, col, v, p->second.ctype, p->second.ptr, p->second.buflen, p->second.ind, nullptr);
    // This returns before Load, and Execute closed the old results earlier, so a failed output
    // conversion leaves the statement prepared but not executed. A mere truncation goes on and is
    // reported as SQL_SUCCESS_WITH_INFO at the end.
    if (put == SQL_ERROR) return SQL_ERROR;
    if (put == SQL_SUCCESS_WITH_INFO) rc = put;
  }
  SQLULEN rows = s->AttrNum(SQL_ATTR_PARAMSET_SIZE, 1);
  if (SQLULEN *processed = reinterpret_cast<SQLULEN *>(s->AttrNum(SQL_ATTR_PARAMS_PROCESSED_PTR, 0))) {
    *processed = rows;
  }
  if (SQLUSMALLINT *status = reinterpret_cast<SQLUSMALLINT *>(s->AttrNum(SQL_ATTR_PARAM_STATUS_PTR, 0))) {
    // The application's status array must have room for as many entries as the parameter set size;
    // each row is reported as successful, because scripted results do not fail row by row.
    for (SQLULEN r = 0; r < rows; r++) status[r] = SQL_PARAM_SUCCESS;
  }
  Load(s, script);
  return rc;
}

static void SyncParams(Stmt *s);

static SQLRETURN Execute(Call &c, Stmt *s) {
  // While data at execution is awaited, SQLParamData is what carries the execution on, so a second
  // SQLExecute is out of sequence, just like one without a prepared text.
  if (s->need_data || !s->prepared) return c.Error("HY010", kSequence);
  // Has to come before the indicators are examined: fields the application set in the parameter
  // descriptor may have replaced the pointers that SQLBindParameter recorded.
  SyncParams(s);
  if (s->cursor_open) return c.Error("24000", kCursorState);
  CloseCursor(s);
  s->dae_params.clear();
  s->dae_logged.clear();
  SQLULEN bind_type = s->AttrNum(SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN);
  SQLLEN offset = BindOffset(s, SQL_ATTR_PARAM_BIND_OFFSET_PTR);
  for (auto &kv : s->params) {
    // The first row's indicator, where the bind offset puts it.
    SQLLEN *ind = reinterpret_cast<SQLLEN *>(Element(kv.second.ind, bind_type, sizeof(SQLLEN), offset, 0));
    // Two forms ask for data at execution: the plain SQL_DATA_AT_EXEC code and a length encoded by
    // SQL_LEN_DATA_AT_EXEC, which gives -100 minus the length. An expected length of 20 arrives as
    // -120 and passes the <= test. Output parameters are left out, as they have nothing to send.
    if (kv.second.io != SQL_PARAM_OUTPUT && ind != nullptr &&
        (*ind == SQL_DATA_AT_EXEC || *ind <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
      s->dae_params.push_back(kv.first);
    }
  }
  if (!s->dae_params.empty()) {
    // Nothing has run at this point. The statement waits with dae_current at -1, meaning that no
    // parameter has been asked for yet; the SQLParamData call that finds the list used up is the
    // one that runs the text.
    s->need_data = true;
    s->dae_next = 0;
    s->dae_current = -1;
    return SQL_NEED_DATA;
  }
  return Run(c, s);
}

static SQLRETURN Prepare(Call &c, Stmt *s, const std::string &sql) {
  if (s->need_data) return c.Error("HY010", kSequence);
  if (s->cursor_open) return c.Error("24000", kCursorState);
  // Old results without a cursor may still be there (a row count, for example). They are dropped
  // so that Columns describes the new text and not the last execution.
  CloseCursor(s);
  // Only the text is kept. Its script is looked up when it is needed, so a script registered
  // between prepare and execute still takes effect.
  s->sql = sql;
  s->prepared = true;
  return SQL_SUCCESS;
}

// The logged form of data sent for a parameter at execution.
static std::string SentValue(const Param &p, const Value &v) {
  // A null wins over data already collected. Text is quoted and binary data shown in hexadecimal;
  // a fixed-length value needs nothing more, because PutDataText has already turned it into its
  // logged form.
  if (v.null) return "NULL";
  if (p.ctype == SQL_C_CHAR) return Quote(v.data, false);
  if (p.ctype == SQL_C_WCHAR) return Quote(v.data, true);
  if (p.ctype == SQL_C_BINARY) return Hex(v.data);
  return v.data;
}

// Each call files the value of the parameter just finished and asks for the next. With parameters
// 1 and 3 at execution: the first call files nothing and asks for 1, the second files 1 and asks
// for 3, the third files 3 and runs the statement, returning the result of the execution.
static SQLRETURN ParamData(Call &c, Stmt *s, SQLPOINTER *token) {
  if (!s->need_data) return c.Error("HY010", kSequence);
  if (s->dae_current >= 0) {
    SQLUSMALLINT cur = static_cast<SQLUSMALLINT>(s->dae_current);
    s->dae_logged[cur] = SentValue(s->params[cur], s->dae_value);
  }
  if (s->dae_next < s->dae_params.size()) {
    SQLUSMALLINT next = s->dae_params[s->dae_next++];
    s->dae_current = next;
    // Collecting starts from an empty value that is not null, so a parameter for which SQLPutData
    // is never called is logged as an empty text and not as NULL.
    s->dae_value = Value();
    s->dae_value.null = false;
    // The pointer bound for the parameter is handed back unread. An application uses it as a token
    // to recognise which parameter the driver wants.
    void *t = s->params[next].ptr;
    if (token != nullptr) *token = t;
    c.Output("Value", Ptr(t));
    return SQL_NEED_DATA;
  }
  // The waiting state ends before Run, whatever Run returns. If the execution fails, the
  // application has to start again with SQLExecute and cannot go on with SQLParamData.
  s->need_data = false;
  s->dae_current = -1;
  return Run(c, s);
}

// Decodes SQLPutData data in the parameter's C type into text (UTF-8 for
// wide data), or the logged number for fixed-length types.
static std::string PutDataText(const Param &p, SQLPOINTER data, SQLLEN len, bool *is_null) {
  *is_null = len == SQL_NULL_DATA;
  // A missing data pointer also gives an empty text, but is_null tells the two apart: only
  // SQL_NULL_DATA makes the value NULL.
  if (*is_null || data == nullptr) return std::string();
  if (p.ctype == SQL_C_CHAR || p.ctype == SQL_C_BINARY) {
    const char *b = static_cast<const char *>(data);
    if (len == SQL_NTS) return std::string(b);
    // A length of 0, or a negative one that is neither SQL_NTS nor SQL_NULL_DATA, gives an empty
    // piece; cast unchecked, a negative number would become a huge size.
    return std::string(b, len > 0 ? static_cast<size_t>(len) : 0);
  }
  if (p.ctype == SQL_C_WCHAR) {
    const SQLWCHAR *w = static_cast<const SQLWCHAR *>(data);
    // SQLPutData counts bytes while FromWide counts units, so 12 bytes of 4-byte characters become
    // 3 units. SQL_NTS is a code and not a length and must go through undivided.
    return FromWide(w, len == SQL_NTS ? SQL_NTS : len / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
  }
  bool dae;
  // ReadParam takes its length through an indicator pointer, so the argument is copied into a
  // local that can be pointed to. The data-at-execution answer has no meaning here and is dropped.
  SQLLEN n = len;
  return ReadParam(p, data, &n, &dae);
}

// Long values arrive in pieces that are joined in dae_value: "ab" followed by "cd" is logged as
// "abcd". Once a null has been sent the value stays null for this parameter, even if more pieces
// follow. A call before the first SQLParamData has no parameter to send for and gets HY010.
static SQLRETURN PutData(Call &c, Stmt *s, const std::string &text, bool is_null) {
  if (!s->need_data || s->dae_current < 0) return c.Error("HY010", kSequence);
  if (is_null) {
    s->dae_value.null = true;
  } else {
    s->dae_value.data += text;
  }
  return SQL_SUCCESS;
}

// The application parameter descriptor in use.  SQLBindParameter sets a
// record's type, octet length and data, indicator and length pointers in
// it, and what the application then sets there itself is what an
// execution reads (SyncParams).
static Desc *ParamDesc(Stmt *s) { return s->app_param != nullptr ? s->app_param : s->implicit[1]; }

// The order must match the `values` array in BindParameter, which pairs the two by index. The
// indicator and the length pointer are separate fields although SQLBindParameter has one argument
// for both.
static const SQLSMALLINT kParamFields[] = {SQL_DESC_CONCISE_TYPE, SQL_DESC_OCTET_LENGTH, SQL_DESC_DATA_PTR,
                                           SQL_DESC_INDICATOR_PTR, SQL_DESC_OCTET_LENGTH_PTR};

static SQLRETURN BindParameter(Call &c, Stmt *s, SQLUSMALLINT num, const Param &p) {
  if (num == 0) return c.Error("07009", kBadIndex);
  if (s->need_data) return c.Error("HY010", kSequence);
  // The binding is kept twice. s->params holds it whole, including direction, SQL type, size and
  // digits; the descriptor holds the five fields that SyncParams reads back. Parameter numbers
  // start at 1 and binding a number again replaces the earlier binding.
  s->params[num] = p;
  // The C type goes through an unsigned 16-bit type so that a negative code is stored without sign
  // extension: SQL_C_WCHAR, -8, is kept as 65528. SyncParams casts it back to a signed 16-bit
  // number and gets -8 again.
  const SQLULEN values[] = {static_cast<SQLULEN>(static_cast<SQLUSMALLINT>(p.ctype)), static_cast<SQLULEN>(p.buflen),
                            reinterpret_cast<SQLULEN>(p.ptr), reinterpret_cast<SQLULEN>(p.ind),
                            reinterpret_cast<SQLULEN>(p.ind)};
  Desc *d = ParamDesc(s);
  for (size_t i = 0; i < sizeof values / sizeof values[0]; i++) {
    Attr a;
    a.num = values[i];
    d->fields[std::make_pair(static_cast<int>(num), static_cast<int>(kParamFields[i]))] = a;
  }
  return SQL_SUCCESS;
}

// The bound parameters as the descriptor in use holds them now.
static void SyncParams(Stmt *s) {
  const Desc *d = ParamDesc(s);
  // Refreshes the parameters known to s->params; a descriptor record for a number that was not
  // bound does not add one. A field missing from the descriptor leaves the bound value alone,
  // which matters when another descriptor has been put in place since the binding.
  for (auto &kv : s->params) {
    auto field = [&](SQLSMALLINT f, SQLULEN *v) {
      auto it = d->fields.find(std::make_pair(static_cast<int>(kv.first), static_cast<int>(f)));
      if (it == d->fields.end()) return false;
      *v = it->second.num;
      return true;
    };
    SQLULEN v = 0;
    Param &p = kv.second;
    if (field(SQL_DESC_CONCISE_TYPE, &v)) p.ctype = static_cast<SQLSMALLINT>(v);
    if (field(SQL_DESC_OCTET_LENGTH, &v)) p.buflen = static_cast<SQLLEN>(v);
    if (field(SQL_DESC_DATA_PTR, &v)) p.ptr = reinterpret_cast<SQLPOINTER>(v);
    // A non-zero indicator pointer wins; otherwise the length pointer is taken, even if it is
    // null. An application that clears both fields thus really removes the indicator, instead of
    // leaving the old address in use.
    if (field(SQL_DESC_INDICATOR_PTR, &v) && v != 0) p.ind = reinterpret_cast<SQLLEN *>(v);
    else if (field(SQL_DESC_OCTET_LENGTH_PTR, &v)) p.ind = reinterpret_cast<SQLLEN *>(v);
  }
}

static SQLRETURN NumParams(Call &c, Stmt *s, SQLSMALLINT *count) {
  if (!s->prepared) return c.Error("HY010", kSequence);
  Script script = LookupScript(s->sql, true);
  // A parameter count given by the script overrides the markers in the text, and 0 is a valid
  // override; just the default of -1 makes the driver count.
  int n = script.params >= 0 ? script.params : CountMarkers(s->sql);
  if (count != nullptr) *count = static_cast<SQLSMALLINT>(n);
  return SQL_SUCCESS;
}

static SQLRETURN DescribeParam(Call &c, Stmt *s, SQLUSMALLINT num, SQLSMALLINT *type, SQLULEN *size,
                               SQLSMALLINT *digits, SQLSMALLINT *nullable) {
  SQLSMALLINT count = 0;
  // NumParams has already posted HY010 when the statement is not prepared, so no second record is
  // added here.
  if (NumParams(c, s, &count) != SQL_SUCCESS) return SQL_ERROR;
  if (num < 1 || num > count) return c.Error("07009", kBadIndex);
  // A bound parameter is described as it was bound, others as VARCHAR(255).
  SQLSMALLINT t = SQL_VARCHAR;
  SQLULEN n = 255;
  auto bound = s->params.find(num);
  if (bound != s->params.end()) t = bound->second.sqltype, n = bound->second.size;
  if (type != nullptr) *type = t;
  if (size != nullptr && IsOdbc3Driver()) {
    *size = n;
  } else if (size != nullptr) {
    // An ODBC 2 driver writes the size in 32 bits.
    SQLUINTEGER n32 = static_cast<SQLUINTEGER>(n);
    // The caller's remaining bytes are not touched. Where SQLULEN is eight bytes, code that reads
    // the whole variable sees a correct size only if it was zeroed before the call.
    memcpy(size, &n32, sizeof n32);
  }
  if (digits != nullptr) *digits = 0;
  if (nullable != nullptr) *nullable = SQL_NULLABLE_UNKNOWN;
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Result description.

static SQLRETURN NumResultCols(Call &c, Stmt *s, SQLSMALLINT *count) {
  // Asked before execution, the count comes from the script of the prepared text, so an
  // application can size its bindings first. A statement without columns answers 0 and not an
  // error.
  if (!s->executed && !s->prepared) return c.Error("HY010", kSequence);
  if (count != nullptr) *count = static_cast<SQLSMALLINT>(Columns(s).size());
  return SQL_SUCCESS;
}

static SQLRETURN RowCount(Call &c, Stmt *s, SQLLEN *count) {
  const ResultSet *rs = s->Current();
  if (rs == nullptr) return c.Error("HY010", kSequence);
  if (count != nullptr) *count = rs->rowcount;
  return SQL_SUCCESS;
}

// The bookmark column, described when bookmarks are on.
static Column BookmarkColumn(const Stmt *s) {
  Column c;
  c.name = "";
  bool var = s->AttrNum(SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF) == SQL_UB_VARIABLE;
  c.type = var ? SQL_BINARY : SQL_INTEGER;
  // Both kinds describe the four bytes that FillRow writes: a variable bookmark as binary of
  // length 4, a fixed one as an integer of 10 digits.
  c.size = var ? 4 : 10;
  c.nullable = SQL_NO_NULLS;
  return c;
}

// Column `col` of the statement's description (0: the bookmark), or
// false after posting 07009.
static bool GetColumn(Call &c, Stmt *s, SQLUSMALLINT col, Column *out) {
  // Columns count from 1, so the vector is read at col - 1. Number 0 is valid only while bookmarks
  // are switched on; otherwise it fails like a number past the last column.
  std::vector<Column> cols = Columns(s);
  if (col == 0 && s->AttrNum(SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF) != SQL_UB_OFF) {
    *out = BookmarkColumn(s);
    return true;
  }
  if (col == 0 || col > cols.size()) {
    c.Error("07009", kBadIndex);
    return false;
  }
  *out = cols[col - 1];
  return true;
}

template <class C>
static SQLRETURN DescribeColT(const char *entry, SQLHSTMT hstmt, SQLUSMALLINT col, C *name, SQLSMALLINT buflen,
                              SQLSMALLINT *namelen, SQLSMALLINT *type, SQLULEN *size, SQLSMALLINT *digits,
                              SQLSMALLINT *nullable) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ColumnNumber", col).Pointer("ColumnName", name).Num("BufferLength", buflen);
  c.Pointer("NameLengthPtr", namelen).Pointer("DataTypePtr", type).Pointer("ColumnSizePtr", size);
  c.Pointer("DecimalDigitsPtr", digits).Pointer("NullablePtr", nullable);
  // The arguments are logged before this point because Start commits the log line. It also returns
  // false for a handle that is not live, so `s` must not be used above it: StmtArg gives NULL in
  // that case. The other entries follow the same order.
  if (!c.Start(s)) return c.Finish();
  if (!s->executed && !s->prepared) return c.End(c.Error("HY010", kSequence));
  if (buflen < 0) return c.End(c.Error("HY090", "[vtd] Invalid string or buffer length"));
  Column column;
  // GetColumn has posted the record already; SQL_ERROR is filed without adding another.
  if (!GetColumn(c, s, col, &column)) return c.End(SQL_ERROR);
  if (type != nullptr) *type = column.type;
  if (size != nullptr) *size = column.size;
  if (digits != nullptr) *digits = column.digits;
  if (nullable != nullptr) *nullable = column.nullable;
  // The name is written last because it alone can change the outcome: when it is cut, 01004 is
  // posted, yet the type, size and other outputs are already filled in. The length is in
  // characters, also for the W entry.
  return c.End(PutResult(c, column.name, name, buflen, namelen, false));
}

// The answer for one column or descriptor field: is_text decides which of the two members counts.
// A number is held at full width here and narrowed to the size of the field when it is written
// out.
struct AttrAnswer {
  bool is_text = false;
  std::string text;
  SQLLEN num = 0;
};

static bool IsNumericType(SQLSMALLINT t) {
  switch (t) {
    case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT:
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL:
      return true;
    default:
      return false;
  }
}

static bool IsCharType(SQLSMALLINT t) {
  return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || IsWideType(t);
}

// One attribute of a column, for SQLColAttribute(s) and the IRD.  Both the
// ODBC 3 identifiers and the ODBC 2 ones (0 to 18) are known.  False for
// an unknown identifier.
static bool ColumnAttr(const Column &col, int field, AttrAnswer *a) {
  auto text = [a](const std::string &t) {
    a->is_text = true;
    a->text = t;
  };
  SQLSMALLINT t = col.type;
  bool datetime = t == SQL_TYPE_DATE || t == SQL_TYPE_TIME || t == SQL_TYPE_TIMESTAMP || t == SQL_DATE ||
                  t == SQL_TIME || t == SQL_TIMESTAMP;
  // The column size counts characters, so a wide column of size 10 takes 40 octets with the 4-byte
  // SQLWCHAR. Other types report their size unchanged.
  SQLLEN octets = static_cast<SQLLEN>(col.size) * (IsWideType(t) ? static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 1);
  switch (field) {
    case SQL_COLUMN_NAME: case SQL_DESC_NAME: case SQL_DESC_LABEL: case SQL_DESC_BASE_COLUMN_NAME:
      text(col.name); break;
    case SQL_DESC_TYPE_NAME: case SQL_DESC_LOCAL_TYPE_NAME: text(SqlTypeName(t)); break;
    case SQL_DESC_TABLE_NAME: case SQL_DESC_SCHEMA_NAME: case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
      text(""); break;
    case SQL_DESC_LITERAL_PREFIX: case SQL_DESC_LITERAL_SUFFIX:
      text(IsCharType(t) ? "'" : IsBinaryType(t) ? "0x" : ""); break;
    case SQL_DESC_CONCISE_TYPE: a->num = t; break;
    // ODBC 3 splits a date or time type into the general SQL_DATETIME and a subcode, which is why
    // the concise type above keeps the exact code and the next case gives the part that tells a
    // date from a time or a timestamp.
    case SQL_DESC_TYPE: a->num = datetime ? SQL_DATETIME : t; break;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      a->num = !datetime ? 0
               : t == SQL_TYPE_DATE || t == SQL_DATE ? SQL_CODE_DATE
               : t == SQL_TYPE_TIME || t == SQL_TIME ? SQL_CODE_TIME
                                                     : SQL_CODE_TIMESTAMP;
      break;
    case SQL_COLUMN_LENGTH: case SQL_DESC_OCTET_LENGTH: a->num = octets; break;
    case SQL_DESC_LENGTH: case SQL_COLUMN_PRECISION: case SQL_DESC_PRECISION:
      a->num = static_cast<SQLLEN>(col.size); break;
    case SQL_COLUMN_SCALE: case SQL_DESC_SCALE: a->num = col.digits; break;
    // A numeric column shows one character more than its size, so an integer of size 10 reports
    // 11.
    case SQL_DESC_DISPLAY_SIZE: a->num = static_cast<SQLLEN>(col.size) + (IsNumericType(t) ? 1 : 0); break;
    case SQL_COLUMN_NULLABLE: case SQL_DESC_NULLABLE: a->num = col.nullable; break;
    // ODBC reports a type that is not numeric as unsigned, hence SQL_TRUE for texts and dates.
    case SQL_DESC_UNSIGNED: a->num = IsNumericType(t) ? SQL_FALSE : SQL_TRUE; break;
    case SQL_DESC_FIXED_PREC_SCALE: case SQL_DESC_AUTO_UNIQUE_VALUE: a->num = SQL_FALSE; break;
    case SQL_DESC_UPDATABLE: a->num = SQL_ATTR_READWRITE_UNKNOWN; break;
    case SQL_DESC_CASE_SENSITIVE: a->num = IsCharType(t) ? SQL_TRUE : SQL_FALSE; break;
    case SQL_DESC_SEARCHABLE: a->num = SQL_PRED_SEARCHABLE; break;
    case SQL_DESC_UNNAMED: a->num = col.name.empty() ? SQL_UNNAMED : SQL_NAMED; break;
    case SQL_DESC_NUM_PREC_RADIX: a->num = IsNumericType(t) ? 10 : 0; break;
    case SQL_DESC_DATETIME_INTERVAL_PRECISION: a->num = 0; break;
    default: return false;
  }
  return true;
}

// SQLColAttribute and SQLColAttributes: buffer length and text length in
// bytes, also for the W entries.
template <class C>
static SQLRETURN ColAttributeT(const char *entry, SQLHSTMT hstmt, SQLUSMALLINT col, SQLUSMALLINT field,
                               SQLPOINTER chars, SQLSMALLINT buflen, SQLSMALLINT *textlen, SQLLEN *num) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ColumnNumber", col).Num("FieldIdentifier", field).Pointer("CharacterAttributePtr", chars);
  c.Num("BufferLength", buflen).Pointer("StringLengthPtr", textlen).Pointer("NumericAttributePtr", num);
  if (!c.Start(s)) return c.Finish();
  if (!s->executed && !s->prepared) return c.End(c.Error("HY010", kSequence));
  AttrAnswer a;
  // The column count concerns the whole result, so it is answered before the column number is
  // looked at; a number that would fail with 07009 is accepted here.
  if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
    a.num = static_cast<SQLLEN>(Columns(s).size());
  } else {
    Column column;
    if (!GetColumn(c, s, col, &column)) return c.End(SQL_ERROR);
    if (!ColumnAttr(column, field, &a)) {
      return c.End(c.Error("HY091", "[vtd] Invalid descriptor field identifier"));
    }
  }
  if (!a.is_text) {
    // A numeric answer leaves the character buffer and the text length untouched, and a text
    // answer leaves the numeric output untouched.
    if (num != nullptr) *num = a.num;
    return c.End(SQL_SUCCESS);
  }
  // Lengths are bytes here, unlike in DescribeColT. For the W entry a buffer of 20 bytes holds 5
  // units, that is 4 characters and the terminator, and the text "NAME" reports a length of 16.
  return c.End(PutResult(c, a.text, static_cast<C *>(chars), buflen, textlen, true));
}

// Bindings live in the application row descriptor in use, as the
// standard has it: SQLBindCol sets the record's fields, and a record whose
// fields the application set itself (SQLSetDescField, SQLSetDescRec,
// SQLCopyDesc) is bound as well.
static Desc *RowDesc(Stmt *s) { return s->app_row != nullptr ? s->app_row : s->implicit[0]; }

// A missing field reads as 0, the same as one set to 0. Callers rely on this: a null pointer, or
// no type at all, counts as not set.
static SQLULEN RecField(const Desc *d, int rec, SQLSMALLINT field) {
  auto it = d->fields.find(std::make_pair(rec, static_cast<int>(field)));
  return it != d->fields.end() ? it->second.num : 0;
}

static const SQLSMALLINT kPointerFields[] = {SQL_DESC_DATA_PTR, SQL_DESC_INDICATOR_PTR, SQL_DESC_OCTET_LENGTH_PTR};

// The columns bound in the row descriptor in use: a record with a data,
// indicator or length pointer, its C type (the concise type, else the
// type, else SQL_C_DEFAULT) and its octet length.
static std::map<SQLUSMALLINT, Binding> Bindings(Stmt *s) {
  const Desc *d = RowDesc(s);
  std::map<SQLUSMALLINT, Binding> out;
  for (auto &kv : d->fields) {
    int rec = kv.first.first;
    // A record can have up to three pointer fields, and the first non-null one met builds the
    // binding from the whole record; the count check then skips the others. Record 0 is let
    // through because it is the bookmark column.
    if (rec < 0 || kv.second.num == 0 || out.count(static_cast<SQLUSMALLINT>(rec)) != 0) continue;
    bool pointer = false;
    for (SQLSMALLINT f : kPointerFields) pointer = pointer || kv.first.second == f;
    if (!pointer) continue;
    Binding b;
    SQLULEN type = RecField(d, rec, SQL_DESC_CONCISE_TYPE);
    // The concise type comes first since it is the more exact one. Casting to the signed 16-bit
    // type restores negative codes, whether they were stored zero-extended by SQLBindCol or
    // sign-extended by SQLSetDescRec.
    if (type == 0) type = RecField(d, rec, SQL_DESC_TYPE);
    b.ctype = type != 0 ? static_cast<SQLSMALLINT>(type) : SQL_C_DEFAULT;
    b.ptr = reinterpret_cast<SQLPOINTER>(RecField(d, rec, SQL_DESC_DATA_PTR));
    b.buflen = static_cast<SQLLEN>(RecField(d, rec, SQL_DESC_OCTET_LENGTH));
    SQLULEN ind = RecField(d, rec, SQL_DESC_INDICATOR_PTR);
    // An application may set just the length pointer in the descriptor; it then also serves as the
    // place where null and length are reported.
    if (ind == 0) ind = RecField(d, rec, SQL_DESC_OCTET_LENGTH_PTR);
    b.ind = reinterpret_cast<SQLLEN *>(ind);
    out[static_cast<SQLUSMALLINT>(rec)] = b;
  }
  return out;
}

static void SetRecField(Desc *d, int rec, SQLSMALLINT field, SQLULEN v) {
  Attr a;
  a.num = v;
  d->fields[std::make_pair(rec, static_cast<int>(field))] = a;
}

static SQLRETURN BindCol(Call &c, Stmt *s, SQLUSMALLINT col, const Binding &b) {
  if (b.buflen < 0) return c.Error("HY090", "[vtd] Invalid string or buffer length");
  Desc *d = RowDesc(s);
  // A column is unbound only when both pointers are null; with an indicator alone it stays bound
  // and gets the length without the data. Removing the pointer fields is enough, as Bindings
  // ignores a record without them, so the type and length may stay behind.
  if (b.ptr == nullptr && b.ind == nullptr) {
    for (SQLSMALLINT f : kPointerFields) d->fields.erase(std::make_pair(static_cast<int>(col), static_cast<int>(f)));
    return SQL_SUCCESS;
  }
  // Type and concise type are set together. Bindings prefers the concise type, so leaving an older
  // one in the record would make the fetch convert to the wrong C type.
  SetRecField(d, col, SQL_DESC_CONCISE_TYPE, static_cast<SQLULEN>(static_cast<SQLUSMALLINT>(b.ctype)));
  SetRecField(d, col, SQL_DESC_TYPE, static_cast<SQLULEN>(static_cast<SQLUSMALLINT>(b.ctype)));
  SetRecField(d, col, SQL_DESC_OCTET_LENGTH, static_cast<SQLULEN>(b.buflen));
  SetRecField(d, col, SQL_DESC_DATA_PTR, reinterpret_cast<SQLULEN>(b.ptr));
  SetRecField(d, col, SQL_DESC_INDICATOR_PTR, reinterpret_cast<SQLULEN>(b.ind));
  SetRecField(d, col, SQL_DESC_OCTET_LENGTH_PTR, reinterpret_cast<SQLULEN>(b.ind));
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Fetching.

// Writes row `row` of the result into element `index` of every bound
// column.  SQL_SUCCESS_WITH_INFO when a value was cut.
static SQLRETURN FillRow(Call &c, Stmt *s, const ResultSet &rs, SQLLEN row, SQLULEN index) {
  // The bind type, the bind offset and the bindings are read for each row filled, so what the
  // application changed since the last fetch applies without further steps.
  SQLULEN bind_type = s->AttrNum(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
  SQLLEN offset = BindOffset(s, SQL_ATTR_ROW_BIND_OFFSET_PTR);
  SQLRETURN rc = SQL_SUCCESS;
  for (auto &kv : Bindings(s)) {
    const Binding &b = kv.second;
    SQLLEN element = FixedCSize(b.ctype) != 0 ? FixedCSize(b.ctype) : b.buflen;
    char *ptr = Element(b.ptr, bind_type, element, offset, index);
    SQLLEN *ind = reinterpret_cast<SQLLEN *>(Element(b.ind, bind_type, sizeof(SQLLEN), offset, index));
    SQLRETURN put;
    // The bookmark is the row number counted from 1, so row index 4 gives 5. SQL_FETCH_BOOKMARK
    // takes the 1 off again; the two must stay in step.
    if (kv.first == 0) {  // the bookmark: the row number
      SQLUINTEGER mark = static_cast<SQLUINTEGER>(row + 1);
      if (ptr != nullptr) memcpy(ptr, &mark, sizeof mark);
      if (ind != nullptr) *ind = sizeof mark;
      continue;
    }
    // An application may keep more columns bound than the current result has. Those buffers are
    // left as they are, which is no error.
    if (kv.first > rs.cols.size()) continue;
    put = PutValue(c, rs.cols[kv.first - 1], rs.rows[row][kv.first - 1], b.ctype, ptr, b.buflen, ind, nullptr);
    // An error ends this row, and the columns after it are not written. A cut value goes on and
    // makes the row SQL_SUCCESS_WITH_INFO.
    if (put == SQL_ERROR) return SQL_ERROR;
    if (put == SQL_SUCCESS_WITH_INFO) rc = put;
  }
  return rc;
}

// Moves the cursor by the orientation and fills a rowset of `size` rows.
static SQLRETURN FetchRowset(Call &c, Stmt *s, SQLSMALLINT orientation, SQLLEN offset, SQLULEN size,
                             SQLULEN *fetched, SQLUSMALLINT *status) {
  if (!s->executed || s->need_data) return c.Error("HY010", kSequence);
  if (!s->cursor_open) return c.Error("24000", kCursorState);
  const ResultSet &rs = *s->Current();
  SQLLEN n = static_cast<SQLLEN>(rs.rows.size());
  // A rowset size of 0 is treated as 1, so the cursor moves on and the loop below runs at least
  // once.
  SQLLEN step = static_cast<SQLLEN>(size == 0 ? 1 : size);
  SQLLEN start;
  switch (orientation) {
    // s->row is the first row of the current rowset, -1 before the data and n after it. The next
    // rowset starts a full step further on, even if the current one was short. With 10 rows and a
    // step of 4 the starts are 0, 4, 8 and then 12, which ends as SQL_NO_DATA.
    case SQL_FETCH_NEXT: start = s->row < 0 ? 0 : s->row >= n ? n : s->row + step; break;
    case SQL_FETCH_FIRST: start = 0; break;
    // The last full rowset: 10 rows with a step of 4 start at row index 6. If the result is
    // shorter than the rowset, it starts at 0.
    case SQL_FETCH_LAST: start = n > step ? n - step : 0; break;
    case SQL_FETCH_PRIOR:
      start = s->row < 0 ? -1 : s->row >= n ? (n > step ? n - step : 0) : s->row - step;
      // A step back that would pass the beginning is moved to the first row if the cursor was
      // beyond it: from row 2 with a step of 5, -3 becomes 0. From row 0 the start stays negative
      // and the fetch ends before the data.
      if (start < 0 && s->row > 0) start = 0;
      break;
    // Positive positions count from 1, so 3 means index 2; negative ones count from the end, so -1
    // means the last row. Position 0 lies before the first row and gives SQL_NO_DATA.
    case SQL_FETCH_ABSOLUTE: start = offset > 0 ? offset - 1 : offset < 0 ? n + offset : -1; break;
    case SQL_FETCH_RELATIVE: start = (s->row < 0 ? -1 : s->row) + offset; break;
    case SQL_FETCH_BOOKMARK: {
      SQLINTEGER *mark = reinterpret_cast<SQLINTEGER *>(s->AttrNum(SQL_ATTR_FETCH_BOOKMARK_PTR, 0));
      if (mark == nullptr) return c.Error("HY111", "[vtd] Invalid bookmark value");
      // The bookmark is the four-byte row number that FillRow writes; bookmark 5 with offset 0
      // gives index 4. The offset moves the start of the rowset relative to the marked row.
      start = *mark - 1 + offset;
      break;
    }
    default: return c.Error("HY106", "[vtd] Fetch type out of range");
  }
  // Reached only with a valid orientation, so a rejected call leaves the old row and its
  // SQLGetData progress in place. From here on the old position is gone, also when no row is
  // found.
  ResetGetData(s);
  s->position = 0;
  if (start < 0 || start >= n || n == 0) {
    // The side on which the cursor left the data is remembered: after the end, SQL_FETCH_PRIOR
    // gives the last rowset, and before the start, SQL_FETCH_NEXT gives the first. rowset_rows is
    // 0, so SQLSetPos cannot name a row.
    s->row = start < 0 ? -1 : n;
    s->rowset_rows = 0;
    if (fetched != nullptr) *fetched = 0;
    return SQL_NO_DATA;
  }
  // The last rowset may be short: with 10 rows, start 8 and a step of 4 there are 2 rows.
  SQLLEN count = n - start < step ? n - start : step;
  s->row = start;
  s->rowset_rows = count;
  SQLRETURN rc = SQL_SUCCESS;
  // The loop covers the full step and not just the rows found, so that unused status entries read
  // SQL_ROW_NOROW instead of keeping values from the previous fetch. The status array must have
  // room for `step` entries.
  for (SQLLEN i = 0; i < step; i++) {
    SQLUSMALLINT row_status = SQL_ROW_NOROW;
    if (i < count) {
      SQLRETURN put = FillRow(c, s, rs, start + i, static_cast<SQLULEN>(i));
      // A failed conversion fails the whole call only if the rowset is a single row. In a larger
      // rowset the row is marked SQL_ROW_ERROR, the others are still filled and the call returns
      // SQL_SUCCESS_WITH_INFO.
      if (put == SQL_ERROR && step == 1) return SQL_ERROR;
      row_status = put == SQL_SUCCESS ? SQL_ROW_SUCCESS : put == SQL_ERROR ? SQL_ROW_ERROR : SQL_ROW_SUCCESS_WITH_INFO;
      if (put != SQL_SUCCESS) rc = SQL_SUCCESS_WITH_INFO;
    }
    if (status != nullptr) status[i] = row_status;
  }
  if (fetched != nullptr) *fetched = static_cast<SQLULEN>(count);
  return rc;
}

// SQLFetch and SQLFetchScroll use the ODBC 3 row array size and the
// statement's row status and rows fetched pointers.
static SQLRETURN FetchScroll(Call &c, Stmt *s, SQLSMALLINT orientation, SQLLEN offset) {
  return FetchRowset(c, s, orientation, offset, s->AttrNum(SQL_ATTR_ROW_ARRAY_SIZE, 1),
                     reinterpret_cast<SQLULEN *>(s->AttrNum(SQL_ATTR_ROWS_FETCHED_PTR, 0)),
                     reinterpret_cast<SQLUSMALLINT *>(s->AttrNum(SQL_ATTR_ROW_STATUS_PTR, 0)));
}

static SQLRETURN GetData(Call &c, Stmt *s, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER buf, SQLLEN buflen,
                         SQLLEN *ind) {
  if (!s->executed || s->need_data) return c.Error("HY010", kSequence);
  const ResultSet &rs = *s->Current();
  // SQLGetData reads the row SQLSetPos chose within the rowset: with a rowset starting at index 4
  // and position 2 it reads index 6. After a fetch the position is 0, the first row of the rowset.
  SQLLEN row = s->row + s->position;
  // Refuses a statement without a cursor, before the first fetch and after the end, where s->row
  // equals the number of rows.
  if (!s->cursor_open || s->row < 0 || row >= static_cast<SQLLEN>(rs.rows.size())) {
    return c.Error("24000", kCursorState);
  }
  if (buflen < 0) return c.Error("HY090", "[vtd] Invalid string or buffer length");
  if (col == 0 || col > rs.cols.size()) return c.Error("07009", kBadIndex);
  // SQL_ARD_TYPE: the type the row descriptor holds for the column.
  if (ctype == SQL_ARD_TYPE) {
    std::map<SQLUSMALLINT, Binding> bound = Bindings(s);
    auto it = bound.find(col);
    if (it != bound.end()) ctype = it->second.ctype;
  }
  // Progress is kept for one column only. Reading another column and then coming back starts the
  // first one from its beginning again.
  if (static_cast<int>(col) != s->gd_col) {
    s->gd_col = col;
    s->gd_offset = 0;
    s->gd_done = false;
  }
  // SQL_NO_DATA tells an application that loops over a long value to stop. The flag is set after
  // PutValue returns SQL_SUCCESS; a cut piece returns SQL_SUCCESS_WITH_INFO, leaves it clear and
  // advances gd_offset, so the next call continues there.
  if (s->gd_done) return SQL_NO_DATA;
  SQLRETURN rc = PutValue(c, rs.cols[col - 1], rs.rows[row][col - 1], ctype, buf, buflen, ind, &s->gd_offset);
  if (rc == SQL_SUCCESS) s->gd_done = true;
  return rc;
}

static SQLRETURN SetPos(Call &c, Stmt *s, SQLSETPOSIROW row, SQLUSMALLINT op) {
  if (!s->cursor_open || s->row < 0) return c.Error("24000", kCursorState);
  // Rows are counted from 1 within the rowset, and 0 stands for the whole rowset. The bound is the
  // number of rows actually fetched, so a short last rowset accepts fewer.
  if (row > static_cast<SQLSETPOSIROW>(s->rowset_rows)) return c.Error("HY107", "[vtd] Row value out of range");
  // Row 0 names no single row, so positioning to it changes nothing. A real move clears the
  // SQLGetData progress, which belonged to the row left behind.
  if (op == SQL_POSITION && row > 0) {
    s->position = static_cast<SQLLEN>(row) - 1;
    ResetGetData(s);
  }
  // A refresh writes the rows of the rowset (or the one named) into the
  // bound buffers again.
  if (op == SQL_REFRESH) {
    const ResultSet &rs = *s->Current();
    // The range is half open. In a rowset of 3 rows, row 0 gives 0 to 3 and row 2 gives 1 to 2, so
    // the named row is written into its own element of the bound arrays and its neighbours are
    // left alone.
    SQLULEN from = row == 0 ? 0 : row - 1, to = row == 0 ? static_cast<SQLULEN>(s->rowset_rows) : row;
    SQLRETURN rc = SQL_SUCCESS;
    for (SQLULEN i = from; i < to; i++) {
      SQLRETURN put = FillRow(c, s, rs, s->row + static_cast<SQLLEN>(i), i);
      if (put == SQL_ERROR) return put;
      if (put == SQL_SUCCESS_WITH_INFO) rc = put;
    }
    return rc;
  }
  // Other operations and the lock type are accepted without effect; they show in the log.
  return SQL_SUCCESS;
}

static SQLRETURN MoreResults(Stmt *s) {
  if (!s->executed) return SQL_NO_DATA;
  if (s->result + 1 < s->script.results.size()) {
    // The next result comes from the same script and starts before its first row. Whether a cursor
    // is open is decided afresh, since results with and without columns can be mixed in one
    // script.
    s->result++;
    s->cursor_open = !s->script.results[s->result].cols.empty();
    s->row = -1;
    s->rowset_rows = 0;
    s->position = 0;
    ResetGetData(s);
    return SQL_SUCCESS;
  }
  // Past the last result the statement is no longer executed, so another call also gets
  // SQL_NO_DATA, and a prepared statement may be executed again without closing it first.
  CloseCursor(s);
  return SQL_NO_DATA;
}

static SQLRETURN FreeStmt(Call &c, Stmt *s, SQLUSMALLINT option) {
  switch (option) {
    // Closing succeeds even if no cursor is open, unlike SQLCloseCursor, which answers 24000 in
    // that case.
    case SQL_CLOSE: CloseCursor(s); return SQL_SUCCESS;
    // The statement must not be used after this line. The caller finishes through the Call alone,
    // whose handle becomes NULL once it is freed.
    case SQL_DROP: DropStmt(s); return SQL_SUCCESS;
    case SQL_UNBIND: {
      // Every record of the row descriptor in use unbound.
      Desc *d = RowDesc(s);
      for (auto it = d->fields.begin(); it != d->fields.end();) {
        bool pointer = false;
        for (SQLSMALLINT f : kPointerFields) pointer = pointer || it->first.second == f;
        // erase returns the iterator after the removed field; advancing an erased one would be
        // undefined. The bookmark record 0 is unbound along with the others.
        it = pointer ? d->fields.erase(it) : std::next(it);
      }
      return SQL_SUCCESS;
    }
    // The descriptor keeps its records, but SyncParams goes through s->params, so they have no
    // effect until the same number is bound again, which overwrites the five fields.
    case SQL_RESET_PARAMS: s->params.clear(); return SQL_SUCCESS;
    default: return c.Error("HY092", "[vtd] Invalid attribute/option identifier");
  }
}

// A cancel ends a call held at the gate on this statement (it then fails
// with HY008) and leaves data at execution.
static SQLRETURN Cancel(Stmt *s) {
  State &st = S();
  // The waiting call has let go of the mutex, which is how this one can run. Both flags are set
  // before the notification: gate_open ends the wait and gate_cancelled makes the call fail
  // instead of going on.
  if (st.gate_waiting && st.gate_handle == s) {
    st.gate_cancelled = true;
    st.gate_open = true;
    st.cv.notify_all();
  }
  if (s->need_data) {
    // The statement leaves the waiting state without having run. Its text stays prepared, and the
    // next SQLExecute builds the list of parameters at execution anew.
    s->need_data = false;
    s->dae_current = -1;
    s->dae_logged.clear();
  }
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Catalog functions: the arguments are logged, the scripted result
// "@<function>" is opened; unscripted, one VARCHAR column and no rows.
static SQLRETURN Catalog(Call &c, Stmt *s, const char *func) {
  if (s->need_data) return c.Error("HY010", kSequence);
  if (s->cursor_open) return c.Error("24000", kCursorState);
  Script script = LookupScript(std::string("@") + func, false);
  // LookupScript gives the same empty result for a missing script as a script could contain, so
  // the table is asked directly whether one exists. Only then is the default column added; without
  // a column no cursor would open and a fetch would fail.
  if (S().results.count(std::string("@") + func) == 0) {
    Column col;
    col.name = "NAME";
    col.size = 128;
    script.results[0].cols.push_back(col);
    script.results[0].rowcount = -1;
  }
  // The result of a catalog function replaces the prepared text. Without this, the old text's
  // columns would be described once the catalog cursor is closed, and SQLExecute would run it; now
  // it gets HY010.
  s->prepared = false;
  s->sql.clear();
  Load(s, script);
  return SQL_SUCCESS;
}

// ---------------------------------------------------------------------
// Cursor names.

template <class C>
static SQLRETURN GetCursorNameT(const char *entry, SQLHSTMT hstmt, C *name, SQLSMALLINT buflen, SQLSMALLINT *len) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Pointer("CursorName", name).Num("BufferLength", buflen).Pointer("NameLengthPtr", len);
  if (!c.Start(s)) return c.Finish();
  if (buflen < 0) return c.End(c.Error("HY090", "[vtd] Invalid string or buffer length"));
  const std::string *scripted = ScriptedOutput("SQLGetCursorName");
  // A name set by the application comes first, then the scripted one, then one made from the
  // handle's name: statement S1 gives "SQL_CURS1". Handle names are distinct, so the made-up names
  // are too.
  std::string text = !s->cursor_name.empty() ? s->cursor_name : scripted ? *scripted : "SQL_CUR" + s->name;
  return c.End(PutResult(c, text, name, buflen, len, false));
}

template <class C>
static SQLRETURN SetCursorNameT(const char *entry, SQLHSTMT hstmt, C *name, SQLSMALLINT len) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  std::string text = c.Text("CursorName", name, len);
  c.Num("NameLength", len);
  if (!c.Start(s)) return c.Finish();
  // Text has logged the missing pointer as NULL and returned an empty text, so the pointer itself
  // is tested here. Storing the empty text would silently undo a name set earlier.
  if (name == nullptr) return c.End(c.Error("HY009", "[vtd] Invalid use of null pointer"));
  if (s->cursor_open) return c.End(c.Error("24000", kCursorState));
  s->cursor_name = text;
  return c.End(SQL_SUCCESS);
}

// ---------------------------------------------------------------------
// Statement attributes and options.

static bool IsDescAttr(SQLINTEGER attr) {
  return attr == SQL_ATTR_APP_ROW_DESC || attr == SQL_ATTR_APP_PARAM_DESC || attr == SQL_ATTR_IMP_ROW_DESC ||
         attr == SQL_ATTR_IMP_PARAM_DESC;
}

// For an application descriptor, the explicit one put in its place comes before the statement's
// own. The default case stands for the implementation parameter descriptor, so callers check
// IsDescAttr first.
static Desc *CurrentDesc(Stmt *s, SQLINTEGER attr) {
  switch (attr) {
    case SQL_ATTR_APP_ROW_DESC: return s->app_row != nullptr ? s->app_row : s->implicit[0];
    case SQL_ATTR_APP_PARAM_DESC: return s->app_param != nullptr ? s->app_param : s->implicit[1];
    case SQL_ATTR_IMP_ROW_DESC: return s->implicit[2];
    default: return s->implicit[3];
  }
}

static SQLRETURN SetStmtAttr(Call &c, Stmt *s, SQLINTEGER attr, SQLPOINTER value) {
  SQLULEN v = reinterpret_cast<SQLULEN>(value);
  if (attr == SQL_ATTR_IMP_ROW_DESC || attr == SQL_ATTR_IMP_PARAM_DESC) {
    return c.Error("HY017", "[vtd] Invalid use of an automatically allocated descriptor handle");
  }
  if (attr == SQL_ATTR_APP_ROW_DESC || attr == SQL_ATTR_APP_PARAM_DESC) {
    Desc **slot = attr == SQL_ATTR_APP_ROW_DESC ? &s->app_row : &s->app_param;
    // The value comes from the application and is looked up among the live handles before it is
    // read, so a freed or made-up pointer ends in HY024.
    Desc *d = FindAs<Desc>(value, SQL_HANDLE_DESC);
    // NULL or one of the statement's own descriptors takes the explicit one out again, and the
    // implicit one, whose fields were kept all along, comes back into use. An explicit descriptor
    // is accepted only from the same connection.
    if (value == nullptr || (d != nullptr && d->owner == s)) {
      *slot = nullptr;
    } else if (d != nullptr && d->owner == nullptr && d->dbc == s->dbc) {
      *slot = d;
    } else {
      return c.Error("HY024", "[vtd] Invalid attribute value");
    }
    return SQL_SUCCESS;
  }
  // A size of 0 would mean no rows at all, so it is refused and the previous value stays.
  if ((attr == SQL_ATTR_ROW_ARRAY_SIZE || attr == SQL_ROWSET_SIZE || attr == SQL_ATTR_PARAMSET_SIZE) && v == 0) {
    return c.Error("HY024", "[vtd] Invalid attribute value");
  }
  // Other attributes are kept as plain numbers, known to the driver or not, and pointers are kept
  // as addresses. GetStmtAttr looks here before its table of defaults, so whatever was set can be
  // read back.
  s->attrs[attr].num = v;
  return SQL_SUCCESS;
}

// The values reported while the application has set nothing. They must agree with the fallbacks
// passed to AttrNum in this file, such as 1 for the row array size; otherwise the driver would
// report one value and work with another.
static bool DefaultStmtAttr(SQLINTEGER attr, SQLULEN *v) {
  struct Default { SQLINTEGER attr; SQLULEN value; };
  static const Default defaults[] = {
      {SQL_ATTR_QUERY_TIMEOUT, 0}, {SQL_ATTR_MAX_ROWS, 0}, {SQL_ATTR_NOSCAN, SQL_NOSCAN_OFF},
      {SQL_ATTR_MAX_LENGTH, 0}, {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
      {SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN}, {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY},
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY}, {SQL_ATTR_KEYSET_SIZE, 0}, {SQL_ROWSET_SIZE, 1},
      {SQL_ATTR_SIMULATE_CURSOR, SQL_SC_NON_UNIQUE}, {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON},
      {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF}, {SQL_ATTR_ENABLE_AUTO_IPD, SQL_FALSE},
      {SQL_ATTR_FETCH_BOOKMARK_PTR, 0}, {SQL_ATTR_PARAM_BIND_OFFSET_PTR, 0},
      {SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN}, {SQL_ATTR_PARAM_OPERATION_PTR, 0},
      {SQL_ATTR_PARAM_STATUS_PTR, 0}, {SQL_ATTR_PARAMS_PROCESSED_PTR, 0}, {SQL_ATTR_PARAMSET_SIZE, 1},
      {SQL_ATTR_ROW_BIND_OFFSET_PTR, 0}, {SQL_ATTR_ROW_OPERATION_PTR, 0}, {SQL_ATTR_ROW_STATUS_PTR, 0},
      {SQL_ATTR_ROWS_FETCHED_PTR, 0}, {SQL_ATTR_ROW_ARRAY_SIZE, 1}, {SQL_ATTR_METADATA_ID, SQL_FALSE},
      {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE}, {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED},
  };
  for (const Default &d : defaults) {
    if (d.attr == attr) {
      *v = d.value;
      return true;
    }
  }
  return false;
}

// Values are written as SQLULEN (descriptors as handles, of the same size).
static SQLRETURN GetStmtAttr(Call &c, Stmt *s, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER *len) {
  SQLULEN v;
  if (IsDescAttr(attr)) {
    SQLHDESC d = CurrentDesc(s, attr);
    // The handle given to the application is the address of the descriptor object, so the pointer
    // itself is copied out, not the object.
    if (value != nullptr) memcpy(value, &d, sizeof d);
    if (len != nullptr) *len = sizeof d;
    return SQL_SUCCESS;
  }
  if (attr == SQL_ATTR_ROW_NUMBER) {
    // The row number counts from 1 over the whole result: a rowset starting at index 4 with
    // position 2 gives 7. Without a cursor or before the first fetch it is 0. It is worked out
    // here and not taken from the stored attributes.
    v = s->cursor_open && s->row >= 0 ? static_cast<SQLULEN>(s->row + s->position + 1) : 0;
  } else if (s->attrs.count(attr)) {
    v = s->attrs[attr].num;
  } else if (!DefaultStmtAttr(attr, &v)) {
    return c.Error("HY092", "[vtd] Invalid attribute/option identifier");
  }
  if (value != nullptr) memcpy(value, &v, sizeof v);
  if (len != nullptr) *len = sizeof v;
  return SQL_SUCCESS;
}

// Logs an attribute value: a descriptor by name, anything else as a number.
static void LogStmtValue(Call &c, SQLINTEGER attr, SQLPOINTER value) {
  if (IsDescAttr(attr) && value != nullptr) {
    // Logging by name keeps the log the same from run to run, where an address would differ.
    c.Hnd("Value", value, SQL_HANDLE_DESC);
  } else {
    c.UNum("Value", reinterpret_cast<SQLULEN>(value));
  }
}

// The character type plays no part in the body, because statement attributes are handled as
// numbers. It is there since VTD_ENTRIES instantiates each body with one.
template <class C>
static SQLRETURN SetStmtAttrT(const char *entry, SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Attribute", attr);
  LogStmtValue(c, attr, value);
  c.Num("StringLength", len);
  if (!c.Start(s)) return c.Finish();
  return c.End(SetStmtAttr(c, s, attr, value));
}

template <class C>
static SQLRETURN GetStmtAttrT(const char *entry, SQLHSTMT hstmt, SQLINTEGER attr, SQLPOINTER value,
                              SQLINTEGER buflen, SQLINTEGER *len) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Attribute", attr).Pointer("Value", value).Num("BufferLength", buflen).Pointer("StringLength", len);
  if (!c.Start(s)) return c.Finish();
  return c.End(GetStmtAttr(c, s, attr, value, len));
}

static SQLRETURN SetStmtOptionEntry(const char *entry, SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Option", option).UNum("Param", value);
  if (!c.Start(s)) return c.Finish();
  // ODBC 2 options have the same numbers as the ODBC 3 attributes that replaced them, so both
  // generations of calls share one store: a timeout set here is seen by SQLGetStmtAttr.
  return c.End(SetStmtAttr(c, s, option, reinterpret_cast<SQLPOINTER>(value)));
}

static SQLRETURN GetStmtOptionEntry(const char *entry, SQLHSTMT hstmt, SQLUSMALLINT option, SQLPOINTER value) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Option", option).Pointer("Param", value);
  if (!c.Start(s)) return c.Finish();
  // An ODBC 2 option is answered in 32 bits, as ODBC 2 drivers do.
  SQLULEN v = 0;
  // The answer goes to a local first, because GetStmtAttr writes a full SQLULEN and would run past
  // the end of a caller's 32-bit variable.
  SQLRETURN rc = GetStmtAttr(c, s, option, &v, nullptr);
  if (SQL_SUCCEEDED(rc) && value != nullptr) {
    SQLUINTEGER n = static_cast<SQLUINTEGER>(v);
    memcpy(value, &n, sizeof n);
  }
  return c.End(rc);
}

// ---------------------------------------------------------------------
// Descriptors: every field is kept as set; the implementation row
// descriptor answers from the statement's columns.

// Size of a descriptor field's value: 0 for text, 2, 4 or 8 bytes, -1 for
// a field the driver does not know.
static int DescFieldSize(SQLSMALLINT field) {
  struct Field { SQLSMALLINT id; int size; };
  // The size steers three things: how SetDescFieldT reads and logs the value (0 means text), how
  // many bytes GetDescFieldT writes, and whether a field is refused with HY091. A field added here
  // needs the size ODBC gives it.
  static const Field fields[] = {
      {SQL_DESC_ALLOC_TYPE, 2}, {SQL_DESC_ARRAY_SIZE, 8}, {SQL_DESC_ARRAY_STATUS_PTR, 8},
      {SQL_DESC_BIND_OFFSET_PTR, 8}, {SQL_DESC_BIND_TYPE, 4}, {SQL_DESC_COUNT, 2},
      {SQL_DESC_ROWS_PROCESSED_PTR, 8}, {SQL_DESC_AUTO_UNIQUE_VALUE, 4}, {SQL_DESC_BASE_COLUMN_NAME, 0},
      {SQL_DESC_BASE_TABLE_NAME, 0}, {SQL_DESC_CASE_SENSITIVE, 4}, {SQL_DESC_CATALOG_NAME, 0},
      {SQL_DESC_CONCISE_TYPE, 2}, {SQL_DESC_DATA_PTR, 8}, {SQL_DESC_DATETIME_INTERVAL_CODE, 2},
      {SQL_DESC_DATETIME_INTERVAL_PRECISION, 4}, {SQL_DESC_DISPLAY_SIZE, 8}, {SQL_DESC_FIXED_PREC_SCALE, 2},
      {SQL_DESC_INDICATOR_PTR, 8}, {SQL_DESC_LABEL, 0}, {SQL_DESC_LENGTH, 8}, {SQL_DESC_LITERAL_PREFIX, 0},
      {SQL_DESC_LITERAL_SUFFIX, 0}, {SQL_DESC_LOCAL_TYPE_NAME, 0}, {SQL_DESC_NAME, 0},
      {SQL_DESC_NULLABLE, 2}, {SQL_DESC_NUM_PREC_RADIX, 4}, {SQL_DESC_OCTET_LENGTH, 8},
      {SQL_DESC_OCTET_LENGTH_PTR, 8}, {SQL_DESC_PARAMETER_TYPE, 2}, {SQL_DESC_PRECISION, 2},
      {SQL_DESC_ROWVER, 2}, {SQL_DESC_SCALE, 2}, {SQL_DESC_SCHEMA_NAME, 0}, {SQL_DESC_SEARCHABLE, 2},
      {SQL_DESC_TABLE_NAME, 0}, {SQL_DESC_TYPE, 2}, {SQL_DESC_TYPE_NAME, 0}, {SQL_DESC_UNNAMED, 2},
      {SQL_DESC_UNSIGNED, 2}, {SQL_DESC_UPDATABLE, 2},
  };
  for (const Field &f : fields) {
    if (f.id == field) return f.size;
  }
  return -1;
}

// The value of a field: from the columns for an IRD, else as kept (unset
// fields read as 0 or the empty text).
static bool DescValue(const Desc *d, SQLSMALLINT rec, SQLSMALLINT field, AttrAnswer *a) {
  int size = DescFieldSize(field);
  if (size < 0) return false;
  a->is_text = size == 0;
  // Role 2 is the implementation row descriptor. It stores no columns of its own; they are worked
  // out from the statement at each question, so they follow a new prepare, execution or result.
  if (d->role == 2 && d->owner != nullptr) {
    // The rows-processed field is the statement's rows-fetched attribute.
    if (field == SQL_DESC_ROWS_PROCESSED_PTR) {
      a->num = static_cast<SQLLEN>(d->owner->AttrNum(SQL_ATTR_ROWS_FETCHED_PTR, 0));
      return true;
    }
    std::vector<Column> cols = Columns(d->owner);
    if (field == SQL_DESC_COUNT) {
      a->num = static_cast<SQLLEN>(cols.size());
      return true;
    }
    // A field ColumnAttr does not know, or a record outside the columns, is not an error: it goes
    // on to the general rules below and reads as 0 or empty if nothing is stored.
    if (rec >= 1 && static_cast<size_t>(rec) <= cols.size() && ColumnAttr(cols[rec - 1], field, a)) return true;
  }
  if (field == SQL_DESC_COUNT) {
    int top = 0;
    // The count is the highest record number in use and not the number of records: fields in
    // records 1 and 3 give 3. Header fields sit in record 0 and do not raise it.
    for (auto &kv : d->fields) top = kv.first.first > top ? kv.first.first : top;
    a->num = top;
    return true;
  }
  if (field == SQL_DESC_ALLOC_TYPE) {
    a->num = d->role < 0 ? SQL_DESC_ALLOC_USER : SQL_DESC_ALLOC_AUTO;
    return true;
  }
  auto it = d->fields.find(std::make_pair(static_cast<int>(rec), static_cast<int>(field)));
  if (it != d->fields.end()) {
    a->text = it->second.text;
    a->num = static_cast<SQLLEN>(it->second.num);
  }
  return true;
}

template <class C>
static SQLRETURN GetDescFieldT(const char *entry, SQLHDESC hdesc, SQLSMALLINT rec, SQLSMALLINT field,
                               SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *len) {
  Call c(entry);
  Desc *d = c.DescArg("DescriptorHandle", hdesc);
  c.Num("RecNumber", rec).Num("FieldIdentifier", field).Pointer("Value", value).Num("BufferLength", buflen);
  c.Pointer("StringLength", len);
  if (!c.Start(d)) return c.Finish();
  AttrAnswer a;
  if (!DescValue(d, rec, field, &a)) return c.End(c.Error("HY091", "[vtd] Invalid descriptor field identifier"));
  // Descriptor texts are measured in bytes, so `len` is four times the number of characters for
  // the W entry.
  if (a.is_text) return c.End(PutResult(c, a.text, static_cast<C *>(value), buflen, len, true));
  int size = DescFieldSize(field);
  if (value != nullptr) {
    // Exactly as many bytes as the field has are written. Applications pass the address of a
    // variable of that width, and a full eight bytes would overwrite what lies next to a 2-byte
    // one.
    if (size == 2) {
      SQLSMALLINT v = static_cast<SQLSMALLINT>(a.num);
      memcpy(value, &v, 2);
    } else if (size == 4) {
      SQLINTEGER v = static_cast<SQLINTEGER>(a.num);
      memcpy(value, &v, 4);
    } else {
      memcpy(value, &a.num, 8);
    }
  }
  if (len != nullptr) *len = size;
  return c.End(SQL_SUCCESS);
}

template <class C>
static SQLRETURN SetDescFieldT(const char *entry, SQLHDESC hdesc, SQLSMALLINT rec, SQLSMALLINT field,
                               SQLPOINTER value, SQLINTEGER buflen) {
  Call c(entry);
  Desc *d = c.DescArg("DescriptorHandle", hdesc);
  c.Num("RecNumber", rec).Num("FieldIdentifier", field);
  Attr a;
  // The kind of value must be known before Start, since the log line is committed there: a text is
  // read through the pointer, anything else is the pointer's own value. An unknown field is logged
  // as a number and refused further down.
  if (DescFieldSize(field) == 0) {
    a.is_text = true;
    // The length comes in bytes and Text wants characters, so 16 bytes are 4 wide characters. A
    // negative length goes through undivided, so that SQL_NTS is still recognised and other
    // negative values are caught by Text.
    SQLLEN chars = buflen >= 0 ? buflen / static_cast<SQLINTEGER>(sizeof(C)) : buflen;
    a.text = c.Text("Value", static_cast<const C *>(value), chars);
  } else {
    a.num = reinterpret_cast<SQLULEN>(value);
    c.UNum("Value", a.num);
  }
  c.Num("BufferLength", buflen);
  if (!c.Start(d)) return c.Finish();
  if (d->role == 2) return c.End(c.Error("HY016", "[vtd] Cannot modify an implementation row descriptor"));
  if (DescFieldSize(field) < 0) return c.End(c.Error("HY091", "[vtd] Invalid descriptor field identifier"));
  // In an application descriptor this is already a binding: a data pointer set here is used by the
  // next fetch through Bindings, or by the next execution through SyncParams if the parameter is
  // bound.
  d->fields[std::make_pair(static_cast<int>(rec), static_cast<int>(field))] = a;
  // The type and the concise type go together (no date and time codes
  // here).
  if (field == SQL_DESC_TYPE || field == SQL_DESC_CONCISE_TYPE) {
    int other = field == SQL_DESC_TYPE ? SQL_DESC_CONCISE_TYPE : SQL_DESC_TYPE;
    d->fields[std::make_pair(static_cast<int>(rec), other)] = a;
  }
  return c.End(SQL_SUCCESS);
}

template <class C>
static SQLRETURN GetDescRecT(const char *entry, SQLHDESC hdesc, SQLSMALLINT rec, C *name, SQLSMALLINT buflen,
                             SQLSMALLINT *namelen, SQLSMALLINT *type, SQLSMALLINT *subtype, SQLLEN *length,
                             SQLSMALLINT *precision, SQLSMALLINT *scale, SQLSMALLINT *nullable) {
  Call c(entry);
  Desc *d = c.DescArg("DescriptorHandle", hdesc);
  c.Num("RecNumber", rec).Pointer("Name", name).Num("BufferLength", buflen).Pointer("StringLengthPtr", namelen);
  if (!c.Start(d)) return c.Finish();
  AttrAnswer count;
  DescValue(d, 0, SQL_DESC_COUNT, &count);
  // Records count from 1. Beyond the last one SQL_NO_DATA is returned, which lets an application
  // walk through the records without asking for the count first.
  if (rec < 1 || rec > count.num) return c.End(SQL_NO_DATA);
  auto num = [&](SQLSMALLINT field) {
    AttrAnswer a;
    // The result can be ignored: the fields asked for below are in the table of DescFieldSize, and
    // for those DescValue succeeds. A field that was not set reads as 0.
    DescValue(d, rec, field, &a);
    return a.num;
  };
  AttrAnswer n;
  DescValue(d, rec, SQL_DESC_NAME, &n);
  if (type != nullptr) *type = static_cast<SQLSMALLINT>(num(SQL_DESC_TYPE));
  if (subtype != nullptr) *subtype = static_cast<SQLSMALLINT>(num(SQL_DESC_DATETIME_INTERVAL_CODE));
  if (length != nullptr) *length = num(SQL_DESC_OCTET_LENGTH);
  if (precision != nullptr) *precision = static_cast<SQLSMALLINT>(num(SQL_DESC_PRECISION));
  if (scale != nullptr) *scale = static_cast<SQLSMALLINT>(num(SQL_DESC_SCALE));
  if (nullable != nullptr) *nullable = static_cast<SQLSMALLINT>(num(SQL_DESC_NULLABLE));
  // The name length is in characters here, unlike in SQLGetDescField, which counts bytes. As in
  // DescribeColT the text goes last, since cutting it changes the return code.
  return c.End(PutResult(c, n.text, name, buflen, namelen, false));
}

// ---------------------------------------------------------------------
// Entry helpers shared by the catalog functions.

// Logs the text arguments (each with its NameLength<n> argument) and the
// numeric ones, then opens the function's scripted result.
template <class C>
static SQLRETURN CatalogT(const char *entry, SQLHSTMT hstmt,
                          std::initializer_list<std::pair<const C *, SQLSMALLINT>> texts,
                          std::initializer_list<const char *> names, std::initializer_list<SQLUSMALLINT> numbers,
                          std::initializer_list<const char *> number_names) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  // The names are taken in step with the texts and numbers and their lists are not checked for
  // length, so a caller must give one name for each argument.
  auto name = names.begin();
  int i = 0;
  for (auto &t : texts) {
    c.Text(*name++, t.first, t.second);
    // The lengths are numbered from 1 in the order of the texts, giving NameLength1, NameLength2
    // and so on.
    c.Num(("NameLength" + std::to_string(++i)).c_str(), t.second);
  }
  auto nn = number_names.begin();
  for (SQLUSMALLINT v : numbers) c.Num(*nn++, v);
  if (!c.Start(s)) return c.Finish();
  // The base name makes the variants share one script: SQLTables, SQLTablesA and SQLTablesW all
  // open the result registered as "@SQLTables". The log still shows the entry that was called.
  return c.End(Catalog(c, s, BaseName(entry).c_str()));
}

}  // namespace vtd

// ---------------------------------------------------------------------
// The entries.

using namespace vtd;

namespace vtd {

// SQLPrepare and SQLExecDirect: the same arguments; ExecDirect runs the
// text at once.
template <class C, bool kExecute>
static SQLRETURN PrepareOrRun(const char *entry, SQLHSTMT hstmt, C *text, SQLINTEGER len) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  std::string sql = c.Text("StatementText", text, len);
  c.Num("TextLength", len);
  if (!c.Start(s)) return c.Finish();
  // Checked after Start, so the call appears in the log with NULL as its text and scripted return
  // codes still apply.
  if (text == nullptr) return c.End(c.Error("HY009", "[vtd] Invalid use of null pointer"));
  SQLRETURN rc = Prepare(c, s, sql);
  // Direct execution is a prepare followed at once by an execute, so it can also return
  // SQL_NEED_DATA. The text stays prepared afterwards, and a later SQLExecute runs it again.
  return c.End(rc == SQL_SUCCESS && kExecute ? Execute(c, s) : rc);
}

// VTD_ENTRIES passes a single template argument, the character type, so this wrapper and the next
// one fix the execute flag of PrepareOrRun.
template <class C>
static SQLRETURN PrepareT(const char *entry, SQLHSTMT hstmt, C *text, SQLINTEGER len) {
  return PrepareOrRun<C, false>(entry, hstmt, text, len);
}

template <class C>
static SQLRETURN ExecDirectT(const char *entry, SQLHSTMT hstmt, C *text, SQLINTEGER len) {
  return PrepareOrRun<C, true>(entry, hstmt, text, len);
}

template <class C>
static SQLRETURN GetTypeInfoT(const char *entry, SQLHSTMT hstmt, SQLSMALLINT type) {
  Call c(entry);
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("DataType", type);
  if (!c.Start(s)) return c.Finish();
  // The requested type is logged but does not filter the rows: whatever the script
  // "@SQLGetTypeInfo" holds is returned.
  return c.End(Catalog(c, s, "SQLGetTypeInfo"));
}

// Parameter lists shared by the catalog functions with four and with three texts. VTD_ENTRIES
// passes the arguments on by name, so a parameter renamed here has to be renamed in the entries as
// well.
#define CATALOG4(CH) \
  (SQLHSTMT h, CH *t1, SQLSMALLINT n1, CH *t2, SQLSMALLINT n2, CH *t3, SQLSMALLINT n3, CH *t4, SQLSMALLINT n4)
#define CATALOG3(CH) (SQLHSTMT h, CH *t1, SQLSMALLINT n1, CH *t2, SQLSMALLINT n2, CH *t3, SQLSMALLINT n3)

// The names of the text arguments of each catalog function.
static const char *const kTablesArgs[] = {"CatalogName", "SchemaName", "TableName", "TableType"};
static const char *const kColumnsArgs[] = {"CatalogName", "SchemaName", "TableName", "ColumnName"};
static const char *const kProcColumnsArgs[] = {"CatalogName", "SchemaName", "ProcName", "ColumnName"};
static const char *const kProceduresArgs[] = {"CatalogName", "SchemaName", "ProcName"};

// The catalog functions of four and of three text arguments.
template <class C>
static SQLRETURN Catalog4T(const char *e, const char *const *names, SQLHSTMT h, C *t1, SQLSMALLINT n1, C *t2,
                           SQLSMALLINT n2, C *t3, SQLSMALLINT n3, C *t4, SQLSMALLINT n4) {
  return CatalogT<C>(e, h, {{t1, n1}, {t2, n2}, {t3, n3}, {t4, n4}}, {names[0], names[1], names[2], names[3]},
                     {}, {});
}

template <class C>
static SQLRETURN Catalog3T(const char *e, const char *const *names, SQLHSTMT h, C *t1, SQLSMALLINT n1, C *t2,
                           SQLSMALLINT n2, C *t3, SQLSMALLINT n3) {
  // Only the first three names are read, so the four-name kTablesArgs also serves functions that
  // end at the table name, such as SQLPrimaryKeys.
  return CatalogT<C>(e, h, {{t1, n1}, {t2, n2}, {t3, n3}}, {names[0], names[1], names[2]}, {}, {});
}

template <class C>
static SQLRETURN StatisticsT(const char *e, SQLHSTMT h, C *t1, SQLSMALLINT n1, C *t2, SQLSMALLINT n2, C *t3,
                             SQLSMALLINT n3, SQLUSMALLINT unique, SQLUSMALLINT reserved) {
  return CatalogT<C>(e, h, {{t1, n1}, {t2, n2}, {t3, n3}}, {"CatalogName", "SchemaName", "TableName"},
                     {unique, reserved}, {"Unique", "Reserved"});
}

template <class C>
static SQLRETURN SpecialColumnsT(const char *e, SQLHSTMT h, SQLUSMALLINT id, C *t1, SQLSMALLINT n1, C *t2,
                                 SQLSMALLINT n2, C *t3, SQLSMALLINT n3, SQLUSMALLINT scope, SQLUSMALLINT nullable) {
  return CatalogT<C>(e, h, {{t1, n1}, {t2, n2}, {t3, n3}}, {"CatalogName", "SchemaName", "TableName"},
                     {id, scope, nullable}, {"IdentifierType", "Scope", "Nullable"});
}

template <class C>
static SQLRETURN ForeignKeysT(const char *e, SQLHSTMT h, C *t1, SQLSMALLINT n1, C *t2, SQLSMALLINT n2, C *t3,
                              SQLSMALLINT n3, C *t4, SQLSMALLINT n4, C *t5, SQLSMALLINT n5, C *t6, SQLSMALLINT n6) {
  return CatalogT<C>(e, h, {{t1, n1}, {t2, n2}, {t3, n3}, {t4, n4}, {t5, n5}, {t6, n6}},
                     {"PKCatalogName", "PKSchemaName", "PKTableName", "FKCatalogName", "FKSchemaName", "FKTableName"},
                     {}, {});
}

}  // namespace vtd

// The lists for VTD_ENTRIES, where CH becomes SQLCHAR for the plain and A entries and SQLWCHAR for
// the W entry. Some lists do not use CH, because the function has no typed text pointer; its three
// entries then have the same signature.
#define PREPARE_PARAMS(CH) (SQLHSTMT h, CH *text, SQLINTEGER len)
#define GETTYPEINFO_PARAMS(CH) (SQLHSTMT h, SQLSMALLINT type)
#define DESCRIBECOL_PARAMS(CH)                                                                              \
  (SQLHSTMT h, SQLUSMALLINT col, CH *name, SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type, \
   SQLULEN *size, SQLSMALLINT *digits, SQLSMALLINT *nullable)
#define COLATTRIBUTE_PARAMS(CH)                                                                      \
  (SQLHSTMT h, SQLUSMALLINT col, SQLUSMALLINT field, SQLPOINTER chars, SQLSMALLINT buflen, \
   SQLSMALLINT *textlen, SQLLEN *num)
#define GETCURSORNAME_PARAMS(CH) (SQLHSTMT h, CH *name, SQLSMALLINT buflen, SQLSMALLINT *len)
#define SETCURSORNAME_PARAMS(CH) (SQLHSTMT h, CH *name, SQLSMALLINT len)
#define SETSTMTATTR_PARAMS(CH) (SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER len)
#define GETSTMTATTR_PARAMS(CH) \
  (SQLHSTMT h, SQLINTEGER attr, SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *len)
#define GETDESCFIELD_PARAMS(CH) \
  (SQLHDESC h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER buflen, SQLINTEGER *len)
#define SETDESCFIELD_PARAMS(CH) \
  (SQLHDESC h, SQLSMALLINT rec, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER buflen)
#define GETDESCREC_PARAMS(CH)                                                                       \
  (SQLHDESC h, SQLSMALLINT rec, CH *name, SQLSMALLINT buflen, SQLSMALLINT *namelen, SQLSMALLINT *type, \
   SQLSMALLINT *subtype, SQLLEN *length, SQLSMALLINT *precision, SQLSMALLINT *scale, SQLSMALLINT *nullable)
#define STATISTICS_PARAMS(CH)                                                                            \
  (SQLHSTMT h, CH *t1, SQLSMALLINT n1, CH *t2, SQLSMALLINT n2, CH *t3, SQLSMALLINT n3, SQLUSMALLINT unique, \
   SQLUSMALLINT reserved)
#define SPECIALCOLUMNS_PARAMS(CH)                                                                         \
  (SQLHSTMT h, SQLUSMALLINT id, CH *t1, SQLSMALLINT n1, CH *t2, SQLSMALLINT n2, CH *t3, SQLSMALLINT n3, \
   SQLUSMALLINT scope, SQLUSMALLINT nullable)
#define FOREIGNKEYS_PARAMS(CH)                                                                         \
  (SQLHSTMT h, CH *t1, SQLSMALLINT n1, CH *t2, SQLSMALLINT n2, CH *t3, SQLSMALLINT n3, CH *t4, \
   SQLSMALLINT n4, CH *t5, SQLSMALLINT n5, CH *t6, SQLSMALLINT n6)

extern "C" {

// Each of these invocations defines three functions, here SQLPrepare, SQLPrepareA and SQLPrepareW.
// C linkage keeps the names plain, so that a driver manager can look them up in the library.
VTD_ENTRIES(SQLPrepare, PrepareT, PREPARE_PARAMS, (h, text, len))
VTD_ENTRIES(SQLExecDirect, ExecDirectT, PREPARE_PARAMS, (h, text, len))
VTD_ENTRIES(SQLGetTypeInfo, GetTypeInfoT, GETTYPEINFO_PARAMS, (h, type))
VTD_ENTRIES(SQLDescribeCol, DescribeColT, DESCRIBECOL_PARAMS,
            (h, col, name, buflen, namelen, type, size, digits, nullable))
VTD_ENTRIES(SQLColAttribute, ColAttributeT, COLATTRIBUTE_PARAMS, (h, col, field, chars, buflen, textlen, num))
VTD_ENTRIES(SQLColAttributes, ColAttributeT, COLATTRIBUTE_PARAMS, (h, col, field, chars, buflen, textlen, num))
VTD_ENTRIES(SQLGetCursorName, GetCursorNameT, GETCURSORNAME_PARAMS, (h, name, buflen, len))
VTD_ENTRIES(SQLSetCursorName, SetCursorNameT, SETCURSORNAME_PARAMS, (h, name, len))
VTD_ENTRIES(SQLSetStmtAttr, SetStmtAttrT, SETSTMTATTR_PARAMS, (h, attr, value, len))
VTD_ENTRIES(SQLGetStmtAttr, GetStmtAttrT, GETSTMTATTR_PARAMS, (h, attr, value, buflen, len))
VTD_ENTRIES(SQLGetDescField, GetDescFieldT, GETDESCFIELD_PARAMS, (h, rec, field, value, buflen, len))
VTD_ENTRIES(SQLSetDescField, SetDescFieldT, SETDESCFIELD_PARAMS, (h, rec, field, value, buflen))
VTD_ENTRIES(SQLGetDescRec, GetDescRecT, GETDESCREC_PARAMS,
            (h, rec, name, buflen, namelen, type, subtype, length, precision, scale, nullable))
VTD_ENTRIES(SQLTables, Catalog4T, CATALOG4, (kTablesArgs, h, t1, n1, t2, n2, t3, n3, t4, n4))
VTD_ENTRIES(SQLColumns, Catalog4T, CATALOG4, (kColumnsArgs, h, t1, n1, t2, n2, t3, n3, t4, n4))
VTD_ENTRIES(SQLColumnPrivileges, Catalog4T, CATALOG4, (kColumnsArgs, h, t1, n1, t2, n2, t3, n3, t4, n4))
VTD_ENTRIES(SQLProcedureColumns, Catalog4T, CATALOG4, (kProcColumnsArgs, h, t1, n1, t2, n2, t3, n3, t4, n4))
VTD_ENTRIES(SQLPrimaryKeys, Catalog3T, CATALOG3, (kTablesArgs, h, t1, n1, t2, n2, t3, n3))
VTD_ENTRIES(SQLProcedures, Catalog3T, CATALOG3, (kProceduresArgs, h, t1, n1, t2, n2, t3, n3))
VTD_ENTRIES(SQLTablePrivileges, Catalog3T, CATALOG3, (kTablesArgs, h, t1, n1, t2, n2, t3, n3))
VTD_ENTRIES(SQLStatistics, StatisticsT, STATISTICS_PARAMS, (h, t1, n1, t2, n2, t3, n3, unique, reserved))
VTD_ENTRIES(SQLSpecialColumns, SpecialColumnsT, SPECIALCOLUMNS_PARAMS,
            (h, id, t1, n1, t2, n2, t3, n3, scope, nullable))
VTD_ENTRIES(SQLForeignKeys, ForeignKeysT, FOREIGNKEYS_PARAMS,
            (h, t1, n1, t2, n2, t3, n3, t4, n4, t5, n5, t6, n6))

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT h, SQLUSMALLINT option, SQLULEN value) {
  return SetStmtOptionEntry("SQLSetStmtOption", h, option, value);
}
SQLRETURN SQL_API SQLSetStmtOptionA(SQLHSTMT h, SQLUSMALLINT option, SQLULEN value) {
  return SetStmtOptionEntry("SQLSetStmtOptionA", h, option, value);
}
SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT h, SQLUSMALLINT option, SQLPOINTER value) {
  return GetStmtOptionEntry("SQLGetStmtOption", h, option, value);
}
SQLRETURN SQL_API SQLGetStmtOptionA(SQLHSTMT h, SQLUSMALLINT option, SQLPOINTER value) {
  return GetStmtOptionEntry("SQLGetStmtOptionA", h, option, value);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) {
  Call c("SQLExecute");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  if (!c.Start(s)) return c.Finish();
  return c.End(Execute(c, s));
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT *count) {
  Call c("SQLNumParams");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Pointer("ParameterCountPtr", count);
  if (!c.Start(s)) return c.Finish();
  return c.End(NumParams(c, s, count));
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT num, SQLSMALLINT *type, SQLULEN *size,
                                   SQLSMALLINT *digits, SQLSMALLINT *nullable) {
  Call c("SQLDescribeParam");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ParameterNumber", num);
  if (!c.Start(s)) return c.Finish();
  return c.End(DescribeParam(c, s, num, type, size, digits, nullable));
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT num, SQLSMALLINT io, SQLSMALLINT ctype,
                                   SQLSMALLINT sqltype, SQLULEN size, SQLSMALLINT digits, SQLPOINTER ptr,
                                   SQLLEN buflen, SQLLEN *ind) {
  Call c("SQLBindParameter");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ParameterNumber", num).Num("InputOutputType", io).Num("ValueType", ctype).Num("ParameterType", sqltype);
  c.UNum("ColumnSize", size).Num("DecimalDigits", digits).Pointer("ParameterValuePtr", ptr);
  c.Num("BufferLength", buflen).Pointer("StrLen_or_IndPtr", ind);
  if (!c.Start(s)) return c.Finish();
  Param p;
  p.io = io, p.ctype = ctype, p.sqltype = sqltype, p.size = size, p.digits = digits;
  p.ptr = ptr, p.buflen = buflen, p.ind = ind;
  return c.End(BindParameter(c, s, num, p));
}

SQLRETURN SQL_API SQLBindParam(SQLHSTMT hstmt, SQLUSMALLINT num, SQLSMALLINT ctype, SQLSMALLINT sqltype,
                               SQLULEN size, SQLSMALLINT digits, SQLPOINTER ptr, SQLLEN *ind) {
  Call c("SQLBindParam");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ParameterNumber", num).Num("ValueType", ctype).Num("ParameterType", sqltype).UNum("ColumnSize", size);
  c.Num("DecimalDigits", digits).Pointer("ParameterValuePtr", ptr).Pointer("StrLen_or_IndPtr", ind);
  if (!c.Start(s)) return c.Finish();
  Param p;
  // This older form has no direction and no buffer length, so the parameter is taken as input with
  // a length of 0. After that it is treated like one bound with SQLBindParameter.
  p.io = SQL_PARAM_INPUT, p.ctype = ctype, p.sqltype = sqltype, p.size = size, p.digits = digits;
  p.ptr = ptr, p.buflen = 0, p.ind = ind;
  return c.End(BindParameter(c, s, num, p));
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER *value) {
  Call c("SQLParamData");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Pointer("ValuePtrPtr", value);
  if (!c.Start(s)) return c.Finish();
  return c.End(ParamData(c, s, value));
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER data, SQLLEN len) {
  Call c("SQLPutData");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  // The data is logged in the C type of the parameter it is sent for.
  bool is_null = false;
  std::string text;
  // The C type must be known before Start, where the log line is committed. Looking at the
  // statement this early is allowed because the Call already holds the mutex, but `s` may still be
  // NULL, so it is tested first. If no parameter is waiting, the bare pointer is logged.
  if (s != nullptr && s->need_data && s->dae_current >= 0) {
    const Param &p = s->params[static_cast<SQLUSMALLINT>(s->dae_current)];
    text = PutDataText(p, data, len, &is_null);
    Value v;
    v.null = is_null;
    v.data = text;
    c.Raw("Data", SentValue(p, v));
  } else {
    c.Pointer("Data", data);
  }
  c.Num("StrLen_or_Ind", len);
  if (!c.Start(s)) return c.Finish();
  // PutData tests the sequence again and posts HY010. The data is added only here, so a call that
  // Start turns away is logged but leaves the collected value unchanged.
  return c.End(PutData(c, s, text, is_null));
}

SQLRETURN SQL_API SQLParamOptions(SQLHSTMT hstmt, SQLULEN rows, SQLULEN *processed) {
  Call c("SQLParamOptions");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.UNum("crow", rows).Pointer("pirow", processed);
  if (!c.Start(s)) return c.Finish();
  // The ODBC 2 call sets the same two attributes that ODBC 3 applications set one by one, so
  // LogParams and Run need not know which way was used.
  s->attrs[SQL_ATTR_PARAMSET_SIZE].num = rows;
  s->attrs[SQL_ATTR_PARAMS_PROCESSED_PTR].num = reinterpret_cast<SQLULEN>(processed);
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLSetScrollOptions(SQLHSTMT hstmt, SQLUSMALLINT concurrency, SQLLEN keyset, SQLUSMALLINT rowset) {
  Call c("SQLSetScrollOptions");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("fConcurrency", concurrency).Num("crowKeyset", keyset).Num("crowRowset", rowset);
  if (!c.Start(s)) return c.Finish();
  s->attrs[SQL_ATTR_CONCURRENCY].num = concurrency;
  // The keyset argument is either one of the special codes or a size. A size such as 100 matches
  // none of the codes and gives a keyset-driven cursor.
  s->attrs[SQL_ATTR_CURSOR_TYPE].num = keyset == SQL_SCROLL_FORWARD_ONLY ? SQL_CURSOR_FORWARD_ONLY
                                       : keyset == SQL_SCROLL_STATIC     ? SQL_CURSOR_STATIC
                                       : keyset == SQL_SCROLL_DYNAMIC    ? SQL_CURSOR_DYNAMIC
                                                                         : SQL_CURSOR_KEYSET_DRIVEN;
  // Stored only when positive: the other values are codes or 0, and as an unsigned size a negative
  // code would become a huge number.
  if (keyset > 0) s->attrs[SQL_ATTR_KEYSET_SIZE].num = static_cast<SQLULEN>(keyset);
  // This is the rowset size SQLExtendedFetch uses; the one for SQLFetch and SQLFetchScroll is a
  // separate attribute and stays as it was.
  s->attrs[SQL_ROWSET_SIZE].num = rowset;
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT *count) {
  Call c("SQLNumResultCols");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Pointer("ColumnCountPtr", count);
  if (!c.Start(s)) return c.Finish();
  return c.End(NumResultCols(c, s, count));
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN *count) {
  Call c("SQLRowCount");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Pointer("RowCountPtr", count);
  if (!c.Start(s)) return c.Finish();
  return c.End(RowCount(c, s, count));
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER ptr, SQLLEN buflen,
                             SQLLEN *ind) {
  Call c("SQLBindCol");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("ColumnNumber", col).Num("TargetType", ctype).Pointer("TargetValuePtr", ptr).Num("BufferLength", buflen);
  c.Pointer("StrLen_or_IndPtr", ind);
  if (!c.Start(s)) return c.Finish();
  Binding b;
  b.ctype = ctype, b.ptr = ptr, b.buflen = buflen, b.ind = ind;
  return c.End(BindCol(c, s, col, b));
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) {
  Call c("SQLFetch");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  if (!c.Start(s)) return c.Finish();
  return c.End(FetchScroll(c, s, SQL_FETCH_NEXT, 0));
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT hstmt, SQLSMALLINT orientation, SQLLEN offset) {
  Call c("SQLFetchScroll");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("FetchOrientation", orientation).Num("FetchOffset", offset);
  if (!c.Start(s)) return c.Finish();
  return c.End(FetchScroll(c, s, orientation, offset));
}

SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT hstmt, SQLUSMALLINT type, SQLLEN row, SQLULEN *fetched,
                                   SQLUSMALLINT *status) {
  Call c("SQLExtendedFetch");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("FetchOrientation", type).Num("FetchOffset", row).Pointer("RowCountPtr", fetched);
  c.Pointer("RowStatusArray", status);
  if (!c.Start(s)) return c.Finish();
  // The older fetch takes its size from SQL_ROWSET_SIZE and reports through its own arguments. The
  // row array size and the status and row count pointers set as statement attributes belong to
  // SQLFetchScroll and are not used here.
  return c.End(FetchRowset(c, s, static_cast<SQLSMALLINT>(type), row, s->AttrNum(SQL_ROWSET_SIZE, 1), fetched,
                           status));
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT col, SQLSMALLINT ctype, SQLPOINTER buf, SQLLEN buflen,
                             SQLLEN *ind) {
  Call c("SQLGetData");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Col_or_Param_Num", col).Num("TargetType", ctype).Pointer("TargetValuePtr", buf);
  c.Num("BufferLength", buflen).Pointer("StrLen_or_IndPtr", ind);
  if (!c.Start(s)) return c.Finish();
  return c.End(GetData(c, s, col, ctype, buf, buflen, ind));
}

SQLRETURN SQL_API SQLSetPos(SQLHSTMT hstmt, SQLSETPOSIROW row, SQLUSMALLINT op, SQLUSMALLINT lock) {
  Call c("SQLSetPos");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.UNum("RowNumber", row).Num("Operation", op).Num("LockType", lock);
  if (!c.Start(s)) return c.Finish();
  return c.End(SetPos(c, s, row, op));
}

SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT hstmt, SQLSMALLINT op) {
  Call c("SQLBulkOperations");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Operation", op);
  if (!c.Start(s)) return c.Finish();
  // The operation is logged and reported as done; the scripted rows and the bound buffers are not
  // touched.
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
  Call c("SQLMoreResults");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  if (!c.Start(s)) return c.Finish();
  return c.End(MoreResults(s));
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT hstmt) {
  Call c("SQLCloseCursor");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  if (!c.Start(s)) return c.Finish();
  // Unlike SQLFreeStmt with SQL_CLOSE, this call treats a missing cursor as an error.
  if (!s->cursor_open) return c.End(c.Error("24000", kCursorState));
  CloseCursor(s);
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
  Call c("SQLFreeStmt");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  c.Num("Option", option);
  if (!c.Start(s)) return c.Finish();
  return c.End(FreeStmt(c, s, option));
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT hstmt) {
  Call c("SQLCancel");
  Stmt *s = c.StmtArg("StatementHandle", hstmt);
  // A cancel must not clear the records of the call it cancels.
  if (!c.Start(s, Call::kKeepDiags)) return c.Finish();
  return c.End(Cancel(s));
}

SQLRETURN SQL_API SQLSetDescRec(SQLHDESC hdesc, SQLSMALLINT rec, SQLSMALLINT type, SQLSMALLINT subtype,
                                SQLLEN length, SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data,
                                SQLLEN *strlen_ptr, SQLLEN *ind) {
  Call c("SQLSetDescRec");
  Desc *d = c.DescArg("DescriptorHandle", hdesc);
  c.Num("RecNumber", rec).Num("Type", type).Num("SubType", subtype).Num("Length", length);
  c.Num("Precision", precision).Num("Scale", scale).Pointer("DataPtr", data);
  c.Pointer("StringLengthPtr", strlen_ptr).Pointer("IndicatorPtr", ind);
  if (!c.Start(d)) return c.Finish();
  if (d->role == 2) return c.End(c.Error("HY016", "[vtd] Cannot modify an implementation row descriptor"));
  if (rec < 1) return c.End(c.Error("07009", kBadIndex));
  // The fields are written one at a time, so others in the record, such as its name, stay. The
  // type goes into both type fields, and the length and indicator pointers are kept apart;
  // Bindings prefers the indicator when both are set.
  auto set = [&](SQLSMALLINT field, SQLULEN v) {
    Attr a;
    a.num = v;
    d->fields[std::make_pair(static_cast<int>(rec), static_cast<int>(field))] = a;
  };
  set(SQL_DESC_TYPE, static_cast<SQLULEN>(type));
  set(SQL_DESC_CONCISE_TYPE, static_cast<SQLULEN>(type));
  set(SQL_DESC_DATETIME_INTERVAL_CODE, static_cast<SQLULEN>(subtype));
  set(SQL_DESC_OCTET_LENGTH, static_cast<SQLULEN>(length));
  set(SQL_DESC_PRECISION, static_cast<SQLULEN>(precision));
  set(SQL_DESC_SCALE, static_cast<SQLULEN>(scale));
  set(SQL_DESC_DATA_PTR, reinterpret_cast<SQLULEN>(data));
  set(SQL_DESC_OCTET_LENGTH_PTR, reinterpret_cast<SQLULEN>(strlen_ptr));
  set(SQL_DESC_INDICATOR_PTR, reinterpret_cast<SQLULEN>(ind));
  return c.End(SQL_SUCCESS);
}

SQLRETURN SQL_API SQLCopyDesc(SQLHDESC source, SQLHDESC target) {
  Call c("SQLCopyDesc");
  Desc *from = c.DescArg("SourceDescHandle", source);
  Desc *to = c.DescArg("TargetDescHandle", target);
  // Both handles must be live; passing NULL when either is not makes Start refuse the call.
  // Diagnostics and the return code are filed on the source descriptor.
  if (!c.Start(from != nullptr && to != nullptr ? from : nullptr)) return c.Finish();
  if (to->role == 2) return c.End(c.Error("HY016", "[vtd] Cannot modify an implementation row descriptor"));
  // The target's fields are replaced as a whole, so a record the source lacks disappears. Since
  // the pointers are copied too, the columns bound in the source become bound in a target that is
  // in use as a row descriptor. Role, owner and connection of the target do not change.
  to->fields = from->fields;
  return c.End(SQL_SUCCESS);
}

}  // extern "C"
