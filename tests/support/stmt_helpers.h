// stmt_helpers.h - statements for statement tests: a connected world of
// one environment and one connection, and the text calls of statements
// (SQLPrepare, SQLExecDirect, SQLSetCursorName) by mode character, with
// the test's UTF-8 text widened for the wide entries.
#ifndef VURI_TESTS_STMT_HELPERS_H
#define VURI_TESTS_STMT_HELPERS_H

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/conn_helpers.h"

namespace vuri_test {

// UTF-8 text as wide characters (the tests' non-ASCII literals are UTF-8
// whatever the locale), and back.
inline std::vector<SQLWCHAR> WideZ(const std::string &utf8) {
  std::vector<SQLWCHAR> out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = (unsigned char)utf8[i];
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    SQLWCHAR w = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < utf8.size(); k++) w = (w << 6) | ((unsigned char)utf8[i + k] & 0x3F);
    out.push_back(w);
    i += n;
  }
  out.push_back(0);
  return out;
}

inline std::string Utf8(const SQLWCHAR *w, size_t n = (size_t)-1) {
  std::string out;
  for (size_t i = 0; i < n && w[i] != 0; i++) {
    SQLWCHAR c = w[i];
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// One environment of an ODBC version and one connection to a data
// source; statements come from Stmt().  Everything goes with the world:
// the statements first (a statement left waiting for data is cancelled),
// since a driver may refuse to disconnect while it has statements.
class StmtWorld {
 public:
  explicit StmtWorld(const std::string &dsn, SQLINTEGER version = SQL_OV_ODBC3, char mode = 'A') {
    env_ = app_.Env(version);
    dbc_ = app_.Dbc(env_);
    connected_ = Connect(dbc_, mode, dsn) == SQL_SUCCESS;
    EXPECT_TRUE(connected_) << "connect to " << dsn;
  }
  StmtWorld(const StmtWorld &) = delete;
  StmtWorld &operator=(const StmtWorld &) = delete;
  ~StmtWorld() {
    // A statement the test freed itself answers SQL_INVALID_HANDLE here.
    for (SQLHSTMT s : stmts_) {
      SQLCancel(s);
      SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
  bool connected() const { return connected_; }
  SQLHENV env() const { return env_; }
  SQLHDBC dbc() const { return dbc_; }
  SQLHSTMT Stmt() {
    SQLHSTMT s = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s));
    if (s != SQL_NULL_HSTMT) stmts_.push_back(s);
    return s;
  }

 private:
  AppHandles app_;
  std::vector<SQLHSTMT> stmts_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

// The text calls by mode ('A' plain entry, 'W' wide entry), the length in
// characters of the caller's width or SQL_NTS.
enum class TextCall { kPrepare, kExecDirect, kSetCursorName };

inline SQLRETURN CallText(TextCall which, SQLHSTMT h, char mode, const std::string &utf8,
                          SQLINTEGER len = SQL_NTS) {
  if (mode == 'W') {
    std::vector<SQLWCHAR> w = WideZ(utf8);
    switch (which) {
      case TextCall::kPrepare: return SQLPrepareW(h, w.data(), len);
      case TextCall::kExecDirect: return SQLExecDirectW(h, w.data(), len);
      case TextCall::kSetCursorName: return SQLSetCursorNameW(h, w.data(), (SQLSMALLINT)len);
    }
  }
  SQLCHAR *t = (SQLCHAR *)utf8.c_str();
  switch (which) {
    case TextCall::kPrepare: return SQLPrepare(h, t, len);
    case TextCall::kExecDirect: return SQLExecDirect(h, t, len);
    case TextCall::kSetCursorName: return SQLSetCursorName(h, t, (SQLSMALLINT)len);
  }
  return SQL_ERROR;
}

}  // namespace vuri_test

#endif  // VURI_TESTS_STMT_HELPERS_H
