// api_getdata_pieces.cpp - SQLGetData in pieces: buffers of 4 to 32 bytes
// x values of two-, three- and four-byte characters, ASCII, the empty
// text and NULL x SQL_C_WCHAR and SQL_C_CHAR, from a narrow test driver
// that tells the remaining length, one that answers SQL_NO_TOTAL, and the
// real SQLite driver.  The concatenated pieces must be the value; every
// piece but the last says SQL_SUCCESS_WITH_INFO with 01004, the last
// SQL_SUCCESS, then SQL_NO_DATA; each piece's length is what remains from
// its start (in bytes of the caller's text), or SQL_NO_TOTAL where the
// driver cannot tell; no call writes past the buffer.
#include <stdio.h>
#include <string.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/guarded.h"
#include "support/result_fixture.h"
#include "support/sqlite_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::Guarded;
using vuri_test::StmtWorld;
using vuri_test::Utf8;
using vuri_test::WideZ;

struct Value {
  const char *what;
  const char *utf8;  // nullptr: NULL
};
const Value kValues[] = {
    {"two-byte", "Zo\xC3\xAB"},
    {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"four-byte", "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80"},
    {"ASCII", "a plain text of forty-one ASCII characters"},
    {"empty", ""},
    {"NULL", nullptr},
};

// The length of text in the caller's C type: bytes of wide text, or
// bytes.
SQLLEN LengthOf(const std::string &utf8, bool wide) {
  return wide ? (SQLLEN)((WideZ(utf8).size() - 1) * sizeof(SQLWCHAR)) : (SQLLEN)utf8.size();
}

// Reads column 1 of the statement's current row in pieces into buffers
// of buflen bytes and checks every piece against the value.
void ReadInPieces(SQLHSTMT h, const Value &v, SQLLEN buflen, bool wide, bool total_known) {
  SQLSMALLINT ctype = wide ? SQL_C_WCHAR : SQL_C_CHAR;
  if (v.utf8 == nullptr) {
    Guarded buf(buflen);
    SQLLEN ind = 0;
    EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, 1, ctype, buf.data(), buflen, &ind));
    EXPECT_EQ(SQL_NULL_DATA, ind);
    EXPECT_TRUE(buf.GuardIntact());
    return;
  }
  const std::string value = v.utf8;
  // A wide buffer of fewer than two characters holds only a terminator:
  // no piece can make progress, but the length is told.
  bool progress = wide ? buflen >= 8 : buflen >= 2;
  std::string got;
  for (int call = 0;; call++) {
    SCOPED_TRACE("piece " + std::to_string(call));
    ASSERT_LT(call, 64) << "no end";
    Guarded buf(buflen);
    SQLLEN ind = -77;
    SQLRETURN rc = SQLGetData(h, 1, ctype, buf.data(), buflen, &ind);
    EXPECT_TRUE(buf.GuardIntact());
    if (rc == SQL_NO_DATA) {
      EXPECT_TRUE(call > 0);
      break;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
    std::string rest = value.substr(got.size());
    std::string piece = wide ? Utf8(buf.as<SQLWCHAR>(), buflen / sizeof(SQLWCHAR))
                             : std::string((const char *)buf.data(), strnlen((const char *)buf.data(), buflen));
    bool last = piece.size() == rest.size();
    EXPECT_EQ(last ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO, rc);
    if (!last) {
      EXPECT_EQ("01004", DiagStates(SQL_HANDLE_STMT, h).at(0));
    }
    // What remains from this piece's start.
    if (total_known || last) {
      EXPECT_EQ(LengthOf(rest, wide), ind);
    } else {
      EXPECT_EQ(SQL_NO_TOTAL, ind);
    }
    EXPECT_EQ(rest.substr(0, piece.size()), piece);
    got += piece;
    if (!progress) return;
  }
  EXPECT_EQ(value, got);
}

// A result-script value: quoted, every byte beyond ASCII escaped.
std::string Quoted(const char *utf8) {
  std::string out = "\"";
  for (const char *p = utf8; *p != 0; p++) {
    unsigned char c = (unsigned char)*p;
    char hex[8];
    snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c < 0x80 && c != '"' && c != '\\' ? std::string(1, (char)c) : std::string(hex);
  }
  return out + "\"";
}

class PiecesTest : public vuri_test::ResultFixture {};

TEST_F(PiecesTest, TestDrivers) {
  struct Driver {
    const char *what;
    const char *variant;
    const char *column;
    bool total_known;
  };
  const Driver drivers[] = {
      {"narrow", "narrow3", "col v VARCHAR 64\n", true},
      {"narrow, no total", "narrow3", "col v VARCHAR 64 nototal\n", false},
      {"Unicode", "unicode3", "col v VARCHAR 64\n", true},
  };
  for (const Driver &d : drivers) {
    // One query a value.
    StmtWorld &w = World(d.variant, "");
    for (size_t k = 0; k < sizeof kValues / sizeof kValues[0]; k++) {
      const Value &v = kValues[k];
      drv_->SetResult("select " + std::to_string(k),
                      std::string(d.column) + "row " + (v.utf8 == nullptr ? std::string("NULL") : Quoted(v.utf8)) +
                          "\n");
    }
    for (size_t k = 0; k < sizeof kValues / sizeof kValues[0]; k++)
      for (bool wide : {true, false})
        for (SQLLEN buflen = 4; buflen <= 32; buflen++) {
          const Value &v = kValues[k];
          SCOPED_TRACE(std::string(d.what) + ", " + v.what + (wide ? ", WCHAR " : ", CHAR ") +
                       std::to_string(buflen));
          SQLHSTMT h = w.Stmt();
          std::string sql = "select " + std::to_string(k);
          ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)sql.c_str(), SQL_NTS));
          ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
          ReadInPieces(h, v, buflen, wide, d.total_known);
          if (HasFatalFailure()) return;
          EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
        }
  }
}

class SqlitePiecesTest : public vuri_test::SqliteFixture {};

TEST_F(SqlitePiecesTest, RealDriver) {
  sqlite3 *conn = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db().c_str(), &conn));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(conn, "CREATE TABLE t (id INTEGER, v TEXT)", nullptr, nullptr, nullptr));
  int id = 0;
  for (const Value &v : kValues) {
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn, "INSERT INTO t VALUES (?, ?)", -1, &st, nullptr));
    sqlite3_bind_int(st, 1, id++);
    if (v.utf8 != nullptr) sqlite3_bind_text(st, 2, v.utf8, -1, SQLITE_STATIC);
    ASSERT_EQ(SQLITE_DONE, sqlite3_step(st));
    sqlite3_finalize(st);
  }
  sqlite3_close(conn);

  StmtWorld w(kDsn);
  ASSERT_TRUE(w.connected());
  id = 0;
  for (const Value &v : kValues) {
    int row = id++;
    for (bool wide : {true, false})
      for (SQLLEN buflen = 4; buflen <= 32; buflen++) {
        SCOPED_TRACE(std::string(v.what) + (wide ? ", WCHAR " : ", CHAR ") + std::to_string(buflen));
        SQLHSTMT h = w.Stmt();
        std::string sql = "SELECT v FROM t WHERE id = " + std::to_string(row);
        ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)sql.c_str(), SQL_NTS));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
        ReadInPieces(h, v, buflen, wide, true);
        if (HasFatalFailure()) return;
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
      }
  }
}

}  // namespace

// Two columns read in pieces in turn (this driver keeps its place in
// each): every column's pieces still make its whole value, wide and
// narrow, and a column mixed with one read whole in another type.
TEST_F(SqlitePiecesTest, ColumnsInTurn) {
  StmtWorld w(kDsn);
  ASSERT_TRUE(w.connected());
  SQLHSTMT h = w.Stmt();
  const std::string a = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80x\xF0\x9F\x98\x80 caf\xC3\xA9";
  const std::string b = "\xC3\xA9t\xC3\xA9 plain \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC tail";
  for (bool wide : {true, false})
    for (SQLLEN buflen : {(SQLLEN)8, (SQLLEN)13, (SQLLEN)24, (SQLLEN)40}) {
      SCOPED_TRACE(std::string(wide ? "WCHAR " : "CHAR ") + std::to_string(buflen));
      std::string sql = "SELECT '" + a + "', 7, '" + b + "'";
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)sql.c_str(), SQL_NTS));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      std::string got[2];
      bool done[2] = {false, false};
      for (int n = 0; n < 200 && !(done[0] && done[1]); n++) {
        int k = n % 2;
        if (done[k]) continue;
        if (n % 5 == 4) {
          SQLINTEGER seven = 0;
          ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_SLONG, &seven, 0, nullptr));
          EXPECT_EQ(7, seven);
        }
        Guarded piece((size_t)buflen);
        SQLLEN ind = 0;
        SQLRETURN rc = SQLGetData(h, k == 0 ? 1 : 3, wide ? SQL_C_WCHAR : SQL_C_CHAR, piece.data(), buflen, &ind);
        ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc << " " << DiagStates(SQL_HANDLE_STMT, h)[0];
        ASSERT_TRUE(piece.GuardIntact());
        got[k] += wide ? Utf8(piece.as<SQLWCHAR>(), (size_t)buflen / sizeof(SQLWCHAR))
                       : std::string((char *)piece.data(), strnlen((char *)piece.data(), (size_t)buflen));
        done[k] = rc == SQL_SUCCESS;
      }
      EXPECT_EQ(a, got[0]);
      EXPECT_EQ(b, got[1]);
      ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
    }
}
