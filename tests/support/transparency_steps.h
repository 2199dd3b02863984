// transparency_steps.h - the program of ordinary application steps that
// tests/api_transparency_sqlite.cpp runs through the driver manager and
// tests/support/transparency_direct.cpp runs against a driver's own
// entries, each writing what the application saw into transcripts.
//
// A step is one entry of kSteps: a name and a function of the run's
// context, which calls the API through ctx.api and records with ctx.Rec
// (any value, compared as it is) or ctx.Text (a text in the caller's
// width, compared as bytes between the narrow runs and as characters with
// the wide run).  To check another application pattern, add a step.
//
// The steps: create; inserts with a column-wise parameter array and with
// parameters bound once and executed again; bound rowsets (column-wise,
// and row-wise with a bind offset that moves each fetch into another
// block, scrolled to every orientation and past the end, the last rowset
// short; and column-wise without a count or row status, where only the
// rows fetched may be written); SQLExtendedFetch with its count and row
// status; bindings
// changed between fetches (rebound smaller, unbound, length only, no
// room); SQLSetPos positioning for SQLGetData, updating and refreshing,
// SQLBulkOperations adding; a row-wise parameter array with status and
// operation arrays; SQLGetData in pieces, of one column and of columns in
// turn; descriptions; row counts; errors.  Every buffer a step hands the
// driver is of its exact size with guard bytes (support/guarded.h), and
// rows a call should not write are checked to be as they were.
#ifndef VURI_TESTS_TRANSPARENCY_STEPS_H
#define VURI_TESTS_TRANSPARENCY_STEPS_H

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/guarded.h"
#include "support/stmt_helpers.h"

namespace vuri_test {
namespace transparency {

// The entries a run calls, from the driver manager or from the driver.
struct Api {
#define API_FN(name) decltype(&::name) name = nullptr;
#define API_FNS(X)                                                                                       \
  X(SQLAllocHandle) X(SQLSetEnvAttr) X(SQLDriverConnect) X(SQLDisconnect) X(SQLFreeHandle)              \
  X(SQLFreeStmt) X(SQLExecDirect) X(SQLPrepare) X(SQLExecute) X(SQLBindParameter) X(SQLSetStmtAttr)     \
  X(SQLBindCol) X(SQLFetch) X(SQLFetchScroll) X(SQLGetData) X(SQLNumResultCols) X(SQLDescribeCol)        \
  X(SQLColAttribute) X(SQLRowCount) X(SQLGetDiagRec) X(SQLMoreResults) X(SQLCloseCursor)                \
  X(SQLExecDirectW) X(SQLPrepareW) X(SQLDescribeColW) X(SQLColAttributeW) X(SQLGetDiagRecW)              \
  X(SQLExtendedFetch) X(SQLSetPos) X(SQLBulkOperations)
  API_FNS(API_FN)
};

inline Api DriverApi(void *lib) {
  Api a;
#define API_DRV(name) a.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));
  API_FNS(API_DRV)
  return a;
}

inline std::string Hex(const void *p, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", static_cast<const unsigned char *>(p)[i]);
    out += b;
  }
  return out;
}

inline size_t Utf8Chars(const std::string &s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// One run: its entries, its width, its handles and its transcripts.
struct Ctx {
  Api api;
  bool wide = false;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  std::vector<std::string> exact;  // compared byte for byte between the narrow runs
  std::vector<std::string> same;   // compared between all runs
  std::string step;

  // A value every run must see alike.
  void Rec(const std::string &what, long long v) {
    std::string line = step + " " + what + "=" + std::to_string(v);
    exact.push_back(line);
    same.push_back(line);
  }
  // A text in the caller's width with its length (or indicator) in the
  // caller's units: bytes of narrow text, bytes of wide text (len_bytes)
  // or characters of wide text.
  void Text(const std::string &what, const void *buf, SQLLEN len, bool len_bytes = true) {
    std::string text;
    SQLLEN chars = len;
    if (wide) {
      const SQLWCHAR *w = static_cast<const SQLWCHAR *>(buf);
      text = Utf8(w);
      if (len >= 0) chars = len_bytes ? len / (SQLLEN)sizeof(SQLWCHAR) : len;
      exact.push_back(step + " " + what + "=" + text + "/" + std::to_string(len));
    } else {
      text = static_cast<const char *>(buf);
      if (len >= 0) chars = (SQLLEN)Utf8Chars(text.size() == (size_t)len ? text : text.substr(0, len));
      exact.push_back(step + " " + what + "=" + Hex(buf, text.size()) + "/" + std::to_string(len));
    }
    same.push_back(step + " " + what + "=" + text + "/" + std::to_string(chars));
  }
  SQLSMALLINT CText() const { return wide ? SQL_C_WCHAR : SQL_C_CHAR; }
  size_t Unit() const { return wide ? sizeof(SQLWCHAR) : 1; }

  SQLRETURN Exec(const std::string &sql) {
    if (wide) {
      std::vector<SQLWCHAR> w = WideZ(sql);
      return api.SQLExecDirectW(stmt, w.data(), SQL_NTS);
    }
    return api.SQLExecDirect(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS);
  }
  SQLRETURN Prepare(const std::string &sql) {
    if (wide) {
      std::vector<SQLWCHAR> w = WideZ(sql);
      return api.SQLPrepareW(stmt, w.data(), SQL_NTS);
    }
    return api.SQLPrepare(stmt, (SQLCHAR *)sql.c_str(), SQL_NTS);
  }
  // The statement's first diagnostic record.
  void Diag() {
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (wide) {
      SQLWCHAR state[6] = {0}, msg[256] = {0};
      SQLRETURN rc = api.SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, msg, 256, &len);
      Rec("diag", rc);
      Text("state", state, 5, false);
      Text("message", msg, len, false);
    } else {
      SQLCHAR state[6] = {0}, msg[256] = {0};
      SQLRETURN rc = api.SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, msg, 256, &len);
      Rec("diag", rc);
      Text("state", state, 5);
      Text("message", msg, len);
    }
    Rec("native", native);
  }
  // The caller's text, in the caller's width, into buf (room for it).
  SQLLEN Put(void *buf, const char *utf8) {
    if (wide) {
      std::vector<SQLWCHAR> w = WideZ(utf8);
      memcpy(buf, w.data(), w.size() * sizeof(SQLWCHAR));
      return (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR));
    }
    memcpy(buf, utf8, strlen(utf8) + 1);
    return (SQLLEN)strlen(utf8);
  }
  void Close() { api.SQLFreeStmt(stmt, SQL_CLOSE); }

  // A bound element of elem bytes with its indicator: NULL, or its text
  // (read within the element) and length.
  void Value(const std::string &what, const void *p, size_t elem, SQLLEN ind) {
    if (ind == SQL_NULL_DATA) {
      Rec(what + " null", 1);
      return;
    }
    std::vector<unsigned char> z(elem + sizeof(SQLWCHAR), 0);
    memcpy(z.data(), p, elem);
    Text(what, z.data(), ind);
  }
  // A length given without its text (a length-only binding): counted in
  // characters, where every run agrees for ASCII text.
  void Length(const std::string &what, SQLLEN ind) {
    exact.push_back(step + " " + what + "=" + std::to_string(ind));
    same.push_back(step + " " + what + "=" + std::to_string(wide && ind > 0 ? ind / (SQLLEN)sizeof(SQLWCHAR) : ind));
  }
  // Whether the bytes [p, p + n) still read as the snapshot taken before
  // a call: rows a fetch did not fetch stay as they were.
  void Kept(const std::string &what, const std::vector<unsigned char> &before, const unsigned char *now,
            size_t from, size_t n) {
    Rec(what + " kept", memcmp(before.data() + from, now + from, n) == 0);
  }
  // The statement back to its defaults between steps.
  void Reset() {
    api.SQLFreeStmt(stmt, SQL_CLOSE);
    api.SQLFreeStmt(stmt, SQL_UNBIND);
    api.SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    const struct {
      SQLINTEGER attr;
      SQLULEN value;
    } defaults[] = {
        {SQL_ATTR_ROW_ARRAY_SIZE, 1},      {SQL_ROWSET_SIZE, 1},
        {SQL_ATTR_ROW_BIND_TYPE, 0},       {SQL_ATTR_ROW_BIND_OFFSET_PTR, 0},
        {SQL_ATTR_ROWS_FETCHED_PTR, 0},    {SQL_ATTR_ROW_STATUS_PTR, 0},
        {SQL_ATTR_PARAMSET_SIZE, 1},       {SQL_ATTR_PARAM_BIND_TYPE, 0},
        {SQL_ATTR_PARAM_BIND_OFFSET_PTR, 0}, {SQL_ATTR_PARAM_STATUS_PTR, 0},
        {SQL_ATTR_PARAM_OPERATION_PTR, 0}, {SQL_ATTR_PARAMS_PROCESSED_PTR, 0},
        {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY}, {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY},
    };
    for (const auto &d : defaults) api.SQLSetStmtAttr(stmt, d.attr, (SQLPOINTER)d.value, 0);
  }
};

// A row of a row-wise binding of (id, name): the name element holds
// kRowChars characters of the caller's width, room for every name whole
// in either width (a cut falls at other places in the two widths).
inline const size_t kRowChars = 48;
struct RowLayout {
  size_t id = 0, id_ind = 8, name = 16, name_ind, size;
  explicit RowLayout(size_t unit) : name_ind(16 + ((kRowChars * unit + 7) & ~(size_t)7)), size(name_ind + 8) {}
};

inline const char *const kNames[] = {"Zo\xC3\xAB", "plain", "\xE6\x97\xA5\xE6\x9C\xAC", "", "\xF0\x9F\x98\x80!",
                        "Gr\xC3\xBC\xC3\x9F" "e, and a longer text than one piece"};
inline const size_t kElemChars = 48;

struct Step {
  const char *name;
  std::function<void(Ctx &)> run;
};

// The rows of a query of (id, name), read with SQLGetData.
inline void ReadBack(Ctx &c, const char *sql) {
  c.Rec("select", c.Exec(sql));
  for (int n = 0; n < 20; n++) {
    SQLRETURN rc = c.api.SQLFetch(c.stmt);
    c.Rec("fetch", rc);
    if (rc != SQL_SUCCESS) break;
    SQLINTEGER id = 0;
    unsigned char name[kRowChars * sizeof(SQLWCHAR)] = {0};
    SQLLEN ind = 0;
    c.api.SQLGetData(c.stmt, 1, SQL_C_SLONG, &id, 0, nullptr);
    c.api.SQLGetData(c.stmt, 2, c.CText(), name, (SQLLEN)(kRowChars * c.Unit()), &ind);
    c.Rec("id", id);
    c.Value("name", name, kRowChars * c.Unit(), ind);
  }
  c.Reset();
}

inline const Step kSteps[] = {
    {"create",
     [](Ctx &c) {
       c.Rec("rc", c.Exec("CREATE TABLE t (id INTEGER, name TEXT, price REAL)"));
       c.Rec("rc", c.Exec("CREATE TABLE t (id INTEGER)"));  // exists already: an error
       c.Diag();
     }},
    {"insert array",
     [](Ctx &c) {
       // Six rows, column-wise, names in the caller's width, one NULL.
       const size_t rows = 6, elem = kElemChars * c.Unit();
       std::vector<SQLINTEGER> ids(rows);
       std::vector<unsigned char> names(rows * elem);
       std::vector<double> prices(rows);
       std::vector<SQLLEN> name_inds(rows), id_inds(rows, 0), price_inds(rows, 0);
       for (size_t i = 0; i < rows; i++) {
         ids[i] = (SQLINTEGER)i + 1;
         prices[i] = 1.5 * (double)i;
         name_inds[i] = c.Put(names.data() + i * elem, kNames[i]);
         if (i % 2) name_inds[i] = SQL_NTS;
       }
       name_inds[3] = SQL_NULL_DATA;
       SQLULEN processed = 0;
       c.Rec("size", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("processed", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
       c.Rec("bind1", c.api.SQLBindParameter(c.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                              ids.data(), 0, id_inds.data()));
       c.Rec("bind2", c.api.SQLBindParameter(c.stmt, 2, SQL_PARAM_INPUT, c.CText(),
                                              c.wide ? SQL_WVARCHAR : SQL_VARCHAR, kElemChars - 1, 0,
                                              names.data(), (SQLLEN)elem, name_inds.data()));
       c.Rec("bind3", c.api.SQLBindParameter(c.stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                              prices.data(), 0, price_inds.data()));
       c.Rec("rc", c.Exec("INSERT INTO t VALUES (?, ?, ?)"));
       c.Rec("processed", (long long)processed);
       SQLLEN count = -9;
       c.Rec("rowcount rc", c.api.SQLRowCount(c.stmt, &count));
       c.Rec("rowcount", count);
       // The arrays and the count go with this step.
       c.api.SQLFreeStmt(c.stmt, SQL_RESET_PARAMS);
       c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)1, 0);
       c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
     }},
    {"insert bound once",
     [](Ctx &c) {
       SQLINTEGER id = 0;
       std::vector<unsigned char> name(kElemChars * c.Unit());
       SQLLEN id_ind = 0, name_ind = 0;
       c.Rec("prepare", c.Prepare("INSERT INTO t (id, name) VALUES (?, ?)"));
       c.Rec("bind1", c.api.SQLBindParameter(c.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                                              &id_ind));
       c.Rec("bind2", c.api.SQLBindParameter(c.stmt, 2, SQL_PARAM_INPUT, c.CText(),
                                              c.wide ? SQL_WVARCHAR : SQL_VARCHAR, kElemChars - 1, 0,
                                              name.data(), (SQLLEN)name.size(), &name_ind));
       for (int k = 0; k < 3; k++) {
         id = 10 + k;
         name_ind = c.Put(name.data(), kNames[k + 2]);
         c.Rec("execute", c.api.SQLExecute(c.stmt));
         // The application's value reads as it wrote it.
         c.Text("after", name.data(), name_ind);
       }
       c.api.SQLFreeStmt(c.stmt, SQL_RESET_PARAMS);
     }},
    {"select rowsets",
     [](Ctx &c) {
       const size_t rows = 3, elem = 64 * c.Unit();
       std::vector<SQLINTEGER> ids(rows);
       std::vector<unsigned char> names(rows * elem);
       std::vector<double> prices(rows);
       std::vector<SQLLEN> id_inds(rows), name_inds(rows), price_inds(rows);
       std::vector<SQLUSMALLINT> status(rows);
       SQLULEN fetched = 0;
       c.Rec("array", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("fetched", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
       c.Rec("status", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
       c.Rec("select", c.Exec("SELECT id, name, price FROM t ORDER BY id"));
       c.api.SQLBindCol(c.stmt, 1, SQL_C_SLONG, ids.data(), 0, id_inds.data());
       c.api.SQLBindCol(c.stmt, 2, c.CText(), names.data(), (SQLLEN)elem, name_inds.data());
       c.api.SQLBindCol(c.stmt, 3, SQL_C_DOUBLE, prices.data(), 0, price_inds.data());
       for (int n = 0; n < 5; n++) {
         SQLRETURN rc = c.api.SQLFetchScroll(c.stmt, SQL_FETCH_NEXT, 0);
         c.Rec("fetch", rc);
         if (rc == SQL_NO_DATA) break;
         c.Rec("rows", (long long)fetched);
         for (SQLULEN i = 0; i < fetched; i++) {
           c.Rec("status", status[i]);
           c.Rec("id", ids[i]);
           c.Text("name", names.data() + i * elem, name_inds[i]);
           c.Rec("price", (long long)(prices[i] * 10));
         }
       }
       c.Close();
       c.api.SQLFreeStmt(c.stmt, SQL_UNBIND);
       c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)1, 0);
       c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
       c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
     }},
    {"getdata pieces",
     [](Ctx &c) {
       c.Rec("select", c.Exec("SELECT name FROM t WHERE id = 6"));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));
       std::string whole;
       SQLLEN first = 0;
       for (int n = 0; n < 40; n++) {
         unsigned char piece[8 * sizeof(SQLWCHAR)] = {0};
         const size_t size = 8 * c.Unit();
         SQLLEN ind = 0;
         SQLRETURN rc = c.api.SQLGetData(c.stmt, 1, c.CText(), piece, (SQLLEN)size, &ind);
         if (rc == SQL_NO_DATA) {
           c.Rec("end", n > 0);
           break;
         }
         // The narrow runs compare every piece; the wide run's pieces
         // hold characters, not bytes, so only the first length and the
         // whole value are compared with it.
         std::string text = c.wide ? Utf8(reinterpret_cast<SQLWCHAR *>(piece)) : std::string((char *)piece);
         c.exact.push_back(c.step + " piece rc=" + std::to_string(rc) + " " + Hex(piece, size) + "/" +
                           std::to_string(ind));
         if (n == 0) first = ind;
         whole += text;
       }
       // The first piece's length, in characters of the whole value.
       SQLLEN chars = c.wide ? first / (SQLLEN)sizeof(SQLWCHAR)
                             : (first == (SQLLEN)whole.size() ? (SQLLEN)Utf8Chars(whole) : -1);
       c.same.push_back(c.step + " whole=" + whole + "/" + std::to_string(chars));
       c.Close();
     }},
    {"scroll row-wise with a moving offset",
     [](Ctx &c) {
       // Rowsets of four, row-wise, each fetch written into the block the
       // bind offset names; the last rowset has one row, and the rows a
       // fetch did not fetch must stay as they were.
       const size_t rows = 4;
       RowLayout L(c.Unit());
       const size_t block = rows * L.size;
       Guarded mem(3 * block), status(rows * sizeof(SQLUSMALLINT));
       SQLLEN offset = 0;
       SQLULEN fetched = 0;
       c.Rec("static", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
       c.Rec("array", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("bind type", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)L.size, 0));
       c.Rec("offset", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0));
       c.Rec("fetched", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
       c.Rec("status", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
       c.Rec("select", c.Exec("SELECT id, name FROM t ORDER BY id"));
       unsigned char *m = mem.data();
       c.Rec("bind1", c.api.SQLBindCol(c.stmt, 1, SQL_C_SLONG, m + L.id, 0, (SQLLEN *)(m + L.id_ind)));
       c.Rec("bind2", c.api.SQLBindCol(c.stmt, 2, c.CText(), m + L.name, (SQLLEN)(kRowChars * c.Unit()),
                                        (SQLLEN *)(m + L.name_ind)));
       const struct {
         SQLSMALLINT orientation;
         SQLLEN offset;
         int block;
       } fetches[] = {{SQL_FETCH_NEXT, 0, 0},     {SQL_FETCH_NEXT, 0, 1},  {SQL_FETCH_NEXT, 0, 2},
                      {SQL_FETCH_NEXT, 0, 0},     {SQL_FETCH_ABSOLUTE, 100, 1}, {SQL_FETCH_ABSOLUTE, 8, 1},
                      {SQL_FETCH_PRIOR, 0, 2},   {SQL_FETCH_RELATIVE, -2, 0}, {SQL_FETCH_LAST, 0, 2}};
       for (const auto &f : fetches) {
         offset = (SQLLEN)(f.block * block);
         fetched = 99;
         std::vector<unsigned char> before(m, m + mem.size());
         SQLRETURN rc = c.api.SQLFetchScroll(c.stmt, f.orientation, f.offset);
         c.Rec("fetch", rc);
         c.Rec("rows", (long long)fetched);
         if (!SQL_SUCCEEDED(rc)) {
           c.Kept("all", before, m, 0, mem.size());
           continue;
         }
         for (SQLULEN i = 0; i < rows; i++) {
           const unsigned char *r = m + f.block * block + i * L.size;
           if (i >= fetched) {
             c.Kept("row", before, m, f.block * block + i * L.size, L.size);
             continue;
           }
           c.Rec("status", status.as<SQLUSMALLINT>()[i]);
           c.Rec("id", *(const SQLINTEGER *)(r + L.id));
           c.Value("name", r + L.name, kRowChars * c.Unit(), *(const SQLLEN *)(r + L.name_ind));
         }
         // The other blocks are not written.
         for (int b = 0; b < 3; b++)
           if (b != f.block) c.Kept("block", before, m, b * block, block);
       }
       c.Rec("guards", mem.GuardIntact() && status.GuardIntact());
       c.Reset();
     }},
    {"extended fetch",
     [](Ctx &c) {
       // SQLExtendedFetch fetches SQL_ROWSET_SIZE rows, with its own count
       // and row status array, column-wise; an absolute fetch without a
       // count tells the rows by their status.
       const size_t rows = 4, elem = kRowChars * c.Unit();
       Guarded names(rows * elem), inds(rows * sizeof(SQLLEN)), status(rows * sizeof(SQLUSMALLINT));
       c.Rec("static", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
       c.Rec("rowset", c.api.SQLSetStmtAttr(c.stmt, SQL_ROWSET_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("select", c.Exec("SELECT name FROM t ORDER BY id"));
       c.Rec("bind", c.api.SQLBindCol(c.stmt, 1, c.CText(), names.data(), (SQLLEN)elem, inds.as<SQLLEN>()));
       auto show = [&](SQLULEN n) {
         for (SQLULEN i = 0; i < n; i++) {
           SQLUSMALLINT st = status.as<SQLUSMALLINT>()[i];
           c.Rec("status", st);
           if (st == SQL_ROW_SUCCESS || st == SQL_ROW_SUCCESS_WITH_INFO)
             c.Value("name", names.data() + i * elem, elem, inds.as<SQLLEN>()[i]);
         }
       };
       for (int n = 0; n < 4; n++) {
         SQLULEN count = 99;
         std::vector<unsigned char> before(names.data(), names.data() + names.size());
         SQLRETURN rc = c.api.SQLExtendedFetch(c.stmt, SQL_FETCH_NEXT, 0, &count, status.as<SQLUSMALLINT>());
         c.Rec("fetch", rc);
         if (!SQL_SUCCEEDED(rc)) break;
         c.Rec("rows", (long long)count);
         show(count);
         if (count < rows) c.Kept("rest", before, names.data(), count * elem, (rows - count) * elem);
       }
       SQLRETURN rc = c.api.SQLExtendedFetch(c.stmt, SQL_FETCH_ABSOLUTE, 8, nullptr, status.as<SQLUSMALLINT>());
       c.Rec("absolute", rc);
       if (SQL_SUCCEEDED(rc)) show(rows);
       c.Rec("guards", names.GuardIntact() && inds.GuardIntact() && status.GuardIntact());
       c.Reset();
     }},
    {"bindings changed between fetches",
     [](Ctx &c) {
       // Bound, bound again elsewhere and smaller (an ASCII value cut
       // alike in both widths), unbound, length only, no room at all; each
       // fetch writes what is bound then and nothing else.
       const size_t big = 16 * c.Unit(), small = 4 * c.Unit();
       Guarded a(big), b(small), z(1);
       SQLLEN ind = 0;
       c.Rec("select", c.Exec("SELECT name FROM (SELECT 1 k, name FROM t WHERE id = 1 UNION ALL "
                              "SELECT 2, name FROM t WHERE id = 2 UNION ALL SELECT 3, name FROM t WHERE id = 3 "
                              "UNION ALL SELECT 4, name FROM t WHERE id = 2 UNION ALL "
                              "SELECT 5, name FROM t WHERE id = 5) ORDER BY k"));
       c.Rec("bind a", c.api.SQLBindCol(c.stmt, 1, c.CText(), a.data(), (SQLLEN)big, &ind));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));  // "Zoë"
       c.Value("a", a.data(), big, ind);
       std::vector<unsigned char> before(a.data(), a.data() + big);
       c.Rec("bind b", c.api.SQLBindCol(c.stmt, 1, c.CText(), b.data(), (SQLLEN)small, &ind));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));  // "plain", cut
       c.Value("b", b.data(), small, SQL_NTS);
       c.Length("b ind", ind);
       c.Kept("a", before, a.data(), 0, big);
       c.Rec("unbind", c.api.SQLFreeStmt(c.stmt, SQL_UNBIND));
       std::vector<unsigned char> b_before(b.data(), b.data() + small);
       c.Rec("fetch", c.api.SQLFetch(c.stmt));  // "日本"
       c.Kept("a", before, a.data(), 0, big);
       c.Kept("b", b_before, b.data(), 0, small);
       ind = -77;
       c.Rec("length only", c.api.SQLBindCol(c.stmt, 1, c.CText(), nullptr, 0, &ind));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));  // "plain"
       c.Length("ind", ind);
       c.Rec("no room", c.api.SQLBindCol(c.stmt, 1, c.CText(), z.data(), 0, &ind));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));  // "😀!"
       c.Rec("z kept", z.Untouched());
       c.Rec("guards", a.GuardIntact() && b.GuardIntact() && z.GuardIntact());
       c.Reset();
     }},
    {"positioned update, refresh, bulk add",
     [](Ctx &c) {
       // A static cursor with locking, row-wise with a bind offset:
       // SQLSetPos positions, SQLGetData reads the row positioned to,
       // SQLSetPos updates one row and refreshes the rowset,
       // SQLBulkOperations adds two rows.
       const size_t rows = 3;
       RowLayout L(c.Unit());
       Guarded mem((rows + 1) * L.size), status(rows * sizeof(SQLUSMALLINT));
       SQLLEN offset = (SQLLEN)L.size;  // the rows start one row into the buffer
       unsigned char *m = mem.data();
       unsigned char *r0 = m + L.size;
       c.Rec("static", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
       c.Rec("lock", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_CONCURRENCY, (SQLPOINTER)SQL_CONCUR_LOCK, 0));
       c.Rec("array", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("bind type", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)L.size, 0));
       c.Rec("offset", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0));
       c.Rec("status", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
       c.Rec("bind1", c.api.SQLBindCol(c.stmt, 1, SQL_C_SLONG, m + L.id, 0, (SQLLEN *)(m + L.id_ind)));
       c.Rec("bind2", c.api.SQLBindCol(c.stmt, 2, c.CText(), m + L.name, (SQLLEN)(kRowChars * c.Unit()),
                                        (SQLLEN *)(m + L.name_ind)));
       c.Rec("select", c.Exec("SELECT id, name, name FROM t WHERE id < 10 ORDER BY id"));
       auto show = [&] {
         for (size_t i = 0; i < rows; i++) {
           const unsigned char *r = r0 + i * L.size;
           c.Rec("status", status.as<SQLUSMALLINT>()[i]);
           c.Rec("id", *(const SQLINTEGER *)(r + L.id));
           c.Value("name", r + L.name, kRowChars * c.Unit(), *(const SQLLEN *)(r + L.name_ind));
         }
       };
       c.Rec("fetch", c.api.SQLFetchScroll(c.stmt, SQL_FETCH_NEXT, 0));
       show();
       c.Rec("untouched head", mem.Untouched(0, L.size));
       // Positioned to the third row: SQLGetData reads it.
       c.Rec("position", c.api.SQLSetPos(c.stmt, 3, SQL_POSITION, SQL_LOCK_NO_CHANGE));
       for (int n = 0; n < 2; n++) {
         Guarded got(kRowChars * c.Unit());
         SQLLEN ind = 0;
         SQLRETURN rc = c.api.SQLGetData(c.stmt, 3, c.CText(), got.data(), (SQLLEN)got.size(), &ind);
         c.Rec("getdata", rc);
         if (SQL_SUCCEEDED(rc)) c.Value("third", got.data(), got.size(), ind);
         c.Rec("guard", got.GuardIntact());
       }
       // A new value in the second row, sent by SQLSetPos.
       unsigned char *r1 = r0 + L.size;
       *(SQLLEN *)(r1 + L.name_ind) = c.Put(r1 + L.name, "\xC3\xA9t\xC3\xA9");
       std::vector<unsigned char> before(m, m + mem.size());
       c.Rec("update", c.api.SQLSetPos(c.stmt, 2, SQL_UPDATE, SQL_LOCK_NO_CHANGE));
       c.Kept("buffers", before, m, 0, mem.size());
       c.Rec("refresh", c.api.SQLSetPos(c.stmt, 0, SQL_REFRESH, SQL_LOCK_NO_CHANGE));
       show();
       // Two rows added from the row array's first two rows.
       c.Rec("array 2", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)2, 0));
       for (size_t i = 0; i < 2; i++) {
         unsigned char *r = r0 + i * L.size;
         *(SQLINTEGER *)(r + L.id) = (SQLINTEGER)(30 + i);
         *(SQLLEN *)(r + L.id_ind) = 0;
         *(SQLLEN *)(r + L.name_ind) = c.Put(r + L.name, i == 0 ? "\xE2\x82\xAC" "uro" : "x\xF0\x9F\x98\x80");
         if (i == 1) *(SQLLEN *)(r + L.name_ind) = SQL_NTS;
       }
       before.assign(m, m + mem.size());
       c.Rec("add", c.api.SQLBulkOperations(c.stmt, SQL_ADD));
       c.Kept("buffers", before, m, 0, mem.size());
       c.Rec("guards", mem.GuardIntact() && status.GuardIntact());
       c.Reset();
       // Read back.
       ReadBack(c, "SELECT id, name FROM t WHERE id IN (2, 30, 31) ORDER BY id");
     }},
    {"parameter array with status and operations",
     [](Ctx &c) {
       // Four rows, row-wise, one marked to be ignored; the status array,
       // the rows processed; the values read back.  (This driver applies
       // no parameter bind offset, and executes ignored rows all the same
       // without writing the status array: the driver manager must leave
       // that to it.)
       const size_t rows = 4;
       RowLayout L(c.Unit());
       Guarded mem(rows * L.size), status(rows * sizeof(SQLUSMALLINT)), ops(rows * sizeof(SQLUSMALLINT));
       unsigned char *m = mem.data();
       const char *names[] = {"un", "d\xC3\xA9ux", "\xE4\xB8\x89", "\xF0\x9F\x98\x80"};
       for (size_t i = 0; i < rows; i++) {
         unsigned char *r = m + i * L.size;
         *(SQLINTEGER *)(r + L.id) = (SQLINTEGER)(40 + i);
         *(SQLLEN *)(r + L.id_ind) = 0;
         *(SQLLEN *)(r + L.name_ind) = c.Put(r + L.name, names[i]);
         if (i == 2) *(SQLLEN *)(r + L.name_ind) = SQL_NTS;
         ops.as<SQLUSMALLINT>()[i] = i == 1 ? SQL_PARAM_IGNORE : SQL_PARAM_PROCEED;
       }
       SQLULEN processed = 99;
       c.Rec("size", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("bind type", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)L.size, 0));
       c.Rec("status", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0));
       c.Rec("ops", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAM_OPERATION_PTR, ops.data(), 0));
       c.Rec("processed", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
       c.Rec("bind1", c.api.SQLBindParameter(c.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, m + L.id, 0,
                                              (SQLLEN *)(m + L.id_ind)));
       c.Rec("bind2", c.api.SQLBindParameter(c.stmt, 2, SQL_PARAM_INPUT, c.CText(),
                                              c.wide ? SQL_WVARCHAR : SQL_VARCHAR, kRowChars - 1, 0, m + L.name,
                                              (SQLLEN)(kRowChars * c.Unit()), (SQLLEN *)(m + L.name_ind)));
       std::vector<unsigned char> before(m, m + mem.size());
       c.Rec("insert", c.Exec("INSERT INTO t (id, name) VALUES (?, ?)"));
       c.Rec("processed", (long long)processed);
       for (size_t i = 0; i < rows; i++) c.Rec("status", status.as<SQLUSMALLINT>()[i]);
       c.Kept("values", before, m, 0, mem.size());
       c.Rec("guards", mem.GuardIntact() && status.GuardIntact() && ops.GuardIntact());
       c.Reset();
       ReadBack(c, "SELECT id, name FROM t WHERE id >= 40 ORDER BY id");
     }},
    {"rowsets without counts",
     [](Ctx &c) {
       // Column-wise rowsets with neither a rows-fetched pointer nor a row
       // status array: the rows of a short last rowset and of a fetch
       // past the end are the only ones written.
       SQLINTEGER total = 0;
       c.Rec("count", c.Exec("SELECT COUNT(*) FROM t"));
       c.api.SQLFetch(c.stmt);
       c.api.SQLGetData(c.stmt, 1, SQL_C_SLONG, &total, 0, nullptr);
       c.Rec("total", total);
       c.Close();
       const size_t rows = 4, elem = kRowChars * c.Unit();
       Guarded names(rows * elem), inds(rows * sizeof(SQLLEN));
       c.Rec("static", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
       c.Rec("array", c.api.SQLSetStmtAttr(c.stmt, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0));
       c.Rec("select", c.Exec("SELECT name FROM t ORDER BY id"));
       c.Rec("bind", c.api.SQLBindCol(c.stmt, 1, c.CText(), names.data(), (SQLLEN)elem, inds.as<SQLLEN>()));
       size_t start = 0;
       for (int n = 0; n < 8; n++) {
         std::vector<unsigned char> before(names.data(), names.data() + names.size());
         SQLRETURN rc = c.api.SQLFetchScroll(c.stmt, SQL_FETCH_NEXT, 0);
         c.Rec("fetch", rc);
         if (!SQL_SUCCEEDED(rc)) {
           c.Kept("all", before, names.data(), 0, names.size());
           break;
         }
         size_t got = (size_t)total - start < rows ? (size_t)total - start : rows;
         for (size_t i = 0; i < rows; i++) {
           if (i < got)
             c.Value("name", names.data() + i * elem, elem, inds.as<SQLLEN>()[i]);
           else
             c.Kept("row", before, names.data(), i * elem, elem);
         }
         start += got;
       }
       std::vector<unsigned char> before(names.data(), names.data() + names.size());
       c.Rec("past the end", c.api.SQLFetchScroll(c.stmt, SQL_FETCH_ABSOLUTE, total + 5));
       c.Kept("all", before, names.data(), 0, names.size());
       c.Rec("guards", names.GuardIntact() && inds.GuardIntact());
       c.Reset();
     }},
    {"getdata across columns",
     [](Ctx &c) {
       // Pieces of two columns in turn, and a column read again after
       // another: ASCII text, cut at the same places in both widths.
       c.Rec("select", c.Exec("SELECT 'abcdefghijklmnopq', id, 'ABCDEFGHIJKLMNOPQ' FROM t WHERE id = 6"));
       c.Rec("fetch", c.api.SQLFetch(c.stmt));
       const SQLUSMALLINT cols[] = {1, 3, 1, 3, 2, 3, 1, 1, 1, 1};
       for (SQLUSMALLINT col : cols) {
         Guarded piece(6 * c.Unit());
         SQLLEN ind = 0;
         SQLRETURN rc = col == 2 ? c.api.SQLGetData(c.stmt, col, SQL_C_SLONG, piece.data(), 0, &ind)
                                 : c.api.SQLGetData(c.stmt, col, c.CText(), piece.data(), (SQLLEN)piece.size(), &ind);
         c.Rec("col", col);
         c.Rec("getdata", rc);
         if (SQL_SUCCEEDED(rc) && col != 2) {
           c.Value("piece", piece.data(), piece.size(), SQL_NTS);
           c.Length("ind", ind);
         }
         c.Rec("guard", piece.GuardIntact());
       }
       c.Reset();
     }},
    {"describe",
     [](Ctx &c) {
       c.Rec("select", c.Exec("SELECT id AS \"n\xC3\xBAmero\", name, price FROM t"));
       SQLSMALLINT cols = 0;
       c.Rec("numcols", c.api.SQLNumResultCols(c.stmt, &cols));
       c.Rec("cols", cols);
       for (SQLUSMALLINT i = 1; i <= (SQLUSMALLINT)cols; i++) {
         unsigned char name[64 * sizeof(SQLWCHAR)] = {0};
         SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
         SQLULEN size = 0;
         SQLRETURN rc = c.wide ? c.api.SQLDescribeColW(c.stmt, i, (SQLWCHAR *)name, 64, &len, &type, &size,
                                                       &digits, &nullable)
                               : c.api.SQLDescribeCol(c.stmt, i, name, 64, &len, &type, &size, &digits, &nullable);
         c.Rec("describe", rc);
         c.Text("name", name, len, false);
         c.Rec("type", type);
         c.Rec("size", (long long)size);
         c.Rec("digits", digits);
         c.Rec("nullable", nullable);
         unsigned char label[64 * sizeof(SQLWCHAR)] = {0};
         SQLSMALLINT label_len = 0;
         SQLLEN num = 0;
         rc = c.wide ? c.api.SQLColAttributeW(c.stmt, i, SQL_DESC_LABEL, label, sizeof label, &label_len, &num)
                     : c.api.SQLColAttribute(c.stmt, i, SQL_DESC_LABEL, label, 64, &label_len, &num);
         c.Rec("label rc", rc);
         c.Text("label", label, label_len);
         rc = c.api.SQLColAttribute(c.stmt, i, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &num);
         c.Rec("concise", num);
       }
       c.Close();
     }},
    {"update and row count",
     [](Ctx &c) {
       c.Rec("update", c.Exec("UPDATE t SET price = 9 WHERE id > 3"));
       SQLLEN count = -9;
       c.Rec("rowcount rc", c.api.SQLRowCount(c.stmt, &count));
       c.Rec("rowcount", count);
       c.Rec("delete", c.Exec("DELETE FROM t WHERE id = 999"));
       c.Rec("rowcount rc", c.api.SQLRowCount(c.stmt, &count));
       c.Rec("rowcount", count);
     }},
    {"errors",
     [](Ctx &c) {
       c.Rec("syntax", c.Exec("SELEC nothing"));
       c.Diag();
       c.Rec("no table", c.Exec("SELECT * FROM missing"));
       c.Diag();
       // (A fetch now is refused by the driver manager's own sequence
       // check, HY010, where this driver answers SQL_NO_DATA: no step
       // for it.)
     }},
};

// Runs every step, connected with the connect string; false when the
// connection failed.
inline bool RunAll(Ctx &c, const std::string &connect) {
  SQLHENV env = SQL_NULL_HENV;
  if (c.api.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
  c.api.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  c.api.SQLAllocHandle(SQL_HANDLE_DBC, env, &c.dbc);
  SQLRETURN rc = c.api.SQLDriverConnect(c.dbc, nullptr, (SQLCHAR *)connect.c_str(), SQL_NTS, nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) return false;
  c.api.SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &c.stmt);
  for (const Step &s : kSteps) {
    c.step = s.name;
    s.run(c);
  }
  c.api.SQLFreeHandle(SQL_HANDLE_STMT, c.stmt);
  c.api.SQLDisconnect(c.dbc);
  c.api.SQLFreeHandle(SQL_HANDLE_DBC, c.dbc);
  c.api.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return true;
}

}  // namespace transparency
}  // namespace vuri_test

#endif  // VURI_TESTS_TRANSPARENCY_STEPS_H
