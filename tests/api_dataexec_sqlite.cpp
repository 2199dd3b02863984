// api_dataexec_sqlite.cpp - data at execution on the real SQLite ODBC
// driver (a narrow driver): a narrow value sent in pieces, a NULL sent at
// execution, and a value the application holds as SQL_C_WCHAR sent in wide
// pieces with non-ASCII characters; the rows are read back from the
// database file with SQLite itself.
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/stmt_helpers.h"

namespace {

using vuri_test::StmtWorld;
using vuri_test::WideZ;
using vuri_test::WriteFile;

class SqliteDataExecTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver (run scripts/fetch-drivers <build>/third_party)";
    old_locale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    WriteFile(user_inst(), "[ODBC Drivers]\nSQLite3 = Installed\n\n[SQLite3]\nDriver = " VURI_SQLITE_DRIVER "\n");
    WriteFile(user_ini(), "[ODBC Data Sources]\nLITE = SQLite3\n\n[LITE]\nDriver = SQLite3\nDatabase = " +
                              db() + "\n");
  }
  void TearDown() override {
    if (!old_locale_.empty()) setlocale(LC_ALL, old_locale_.c_str());
    ConfigFixture::TearDown();
  }
  std::string db() const { return root() + "/test.db"; }

  // "id|name" of every row, NULL names as "NULL", read with SQLite itself.
  std::vector<std::string> FileRows() {
    std::vector<std::string> rows;
    sqlite3 *conn = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(db().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn, "SELECT id, name FROM t ORDER BY id", -1, &st, nullptr));
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char *n = sqlite3_column_text(st, 1);
      rows.push_back(std::to_string(sqlite3_column_int(st, 0)) + "|" + (n != nullptr ? (const char *)n : "NULL"));
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return rows;
  }

  std::string old_locale_;
};

// Sends the value of the one deferred parameter in pieces and finishes
// the execution; each piece is narrow text, wide text or NULL.
struct Piece {
  const char *utf8;  // NULL: SQL_NULL_DATA
  bool wide;
};

std::string Diag(SQLHSTMT h) {
  SQLCHAR state[6] = {0}, msg[256] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, state, &native, msg, sizeof msg, &len);
  return std::string((char *)state) + " " + (char *)msg;
}

void SendDeferred(SQLHSTMT h, SQLPOINTER want_token, const std::vector<Piece> &pieces) {
  ASSERT_EQ(SQL_NEED_DATA, SQLExecute(h)) << vuri_test::DiagStates(SQL_HANDLE_STMT, h)[0];
  SQLPOINTER token = nullptr;
  ASSERT_EQ(SQL_NEED_DATA, SQLParamData(h, &token));
  EXPECT_EQ(want_token, token);
  for (const Piece &p : pieces) {
    if (p.utf8 == nullptr) {
      ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, nullptr, SQL_NULL_DATA));
    } else if (p.wide) {
      std::vector<SQLWCHAR> w = WideZ(p.utf8);
      ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, w.data(), (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR))));
    } else {
      ASSERT_EQ(SQL_SUCCESS, SQLPutData(h, (SQLPOINTER)p.utf8, (SQLLEN)strlen(p.utf8))) << Diag(h);
    }
  }
  SQLRETURN rc = SQLParamData(h, &token);
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << rc;
}

// For an application of either version: the driver keeps a deferred
// value within the buffer length of its binding, which reaches it through
// its SQLBindParameter.
TEST_F(SqliteDataExecTest, PiecesReachTheDatabase) {
  for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2}) {
    SCOPED_TRACE(app);
    unlink(db().c_str());
    StmtWorld w("LITE", app);
    ASSERT_TRUE(w.connected());
    SQLHSTMT h = w.Stmt();
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"CREATE TABLE t (id INTEGER, name TEXT)", SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"INSERT INTO t VALUES (?, ?)", SQL_NTS));
    SQLINTEGER id = 0;
    SQLLEN id_ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &id_ind));

    // Narrow pieces.  This driver reads a deferred text up to the length
    // given with SQL_LEN_DATA_AT_EXEC as if it were terminated there, so
    // each value announces its exact length in the driver's bytes.
    char narrow[64];
    SQLLEN ind = SQL_LEN_DATA_AT_EXEC(13);
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0, narrow, sizeof narrow, &ind));
    id = 1;
    SendDeferred(h, narrow, {{"caf\xC3\xA9 ", false}, {"au lait", false}});
    id = 2;
    SendDeferred(h, narrow, {{nullptr, false}});

    // A value held wide, bound while its indicator held a length: the
    // driver reads it as narrow text, and gets the wide pieces narrowed.
    SQLWCHAR wide[32] = {0};
    ind = 0;
    ASSERT_EQ(SQL_SUCCESS,
              SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 31, 0, wide, sizeof wide, &ind));
    ind = SQL_LEN_DATA_AT_EXEC(12);
    id = 3;
    SendDeferred(h, wide, {{"na\xC3\xAFve ", true}, {"\xE2\x82\xAC 5", true}});

    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
    EXPECT_EQ((std::vector<std::string>{"1|caf\xC3\xA9 au lait", "2|NULL", "3|na\xC3\xAFve \xE2\x82\xAC 5"}),
              FileRows());
  }
}

}  // namespace
