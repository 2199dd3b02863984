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
  X(SQLExecDirectW) X(SQLPrepareW) X(SQLDescribeColW) X(SQLColAttributeW) X(SQLGetDiagRecW)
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
};

inline const char *const kNames[] = {"Zo\xC3\xAB", "plain", "\xE6\x97\xA5\xE6\x9C\xAC", "", "\xF0\x9F\x98\x80!",
                        "Gr\xC3\xBC\xC3\x9F" "e, and a longer text than one piece"};
inline const size_t kElemChars = 48;

struct Step {
  const char *name;
  std::function<void(Ctx &)> run;
};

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
