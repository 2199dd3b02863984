// api_exec_sqlite.cpp - the real SQLite ODBC driver (a narrow driver)
// through a data source, from a narrow and from a wide caller: a table is
// made, rows go in through bound parameters (bound once, executed with new
// values each time: text narrow and wide with non-ASCII characters,
// integers, NULL), a syntax error is read with SQLGetDiagRecW, and every
// value is read back both straight from the database file and through
// SQLFetch and SQLGetData.
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/fixture.h"
#include "support/stmt_helpers.h"

namespace {

using vuri_test::StmtWorld;
using vuri_test::Utf8;
using vuri_test::WideZ;
using vuri_test::WriteFile;

struct Value {
  int id;
  std::string name;  // "" with null_name for NULL
  bool null_name;
  std::string note;
};

const Value kValues[] = {
    {1, "plain", false, "ascii only"},
    {2, "na\xC3\xAFve caf\xC3\xA9", false, "\xE2\x82\xAC 5 \xE2\x80\x94 \xF0\x9F\x98\x80"},
    {3, "", true, "name is NULL"},
    {-40, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", false, ""},
};

class SqliteExecTest : public vuri_test::ConfigFixture {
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

  // The rows as the database file holds them, read with SQLite itself.
  std::vector<Value> ReadFileRows() {
    std::vector<Value> rows;
    sqlite3 *conn = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(db().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn, "SELECT id, name, note FROM t ORDER BY rowid", -1, &st, nullptr));
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      Value v;
      v.id = sqlite3_column_int(st, 0);
      v.null_name = sqlite3_column_type(st, 1) == SQLITE_NULL;
      const unsigned char *n = sqlite3_column_text(st, 1);
      v.name = n != nullptr ? (const char *)n : "";
      const unsigned char *t = sqlite3_column_text(st, 2);
      v.note = t != nullptr ? (const char *)t : "";
      rows.push_back(v);
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return rows;
  }

  std::string old_locale_;
};

void ExpectRows(const std::vector<Value> &got) {
  ASSERT_EQ(sizeof kValues / sizeof kValues[0], got.size());
  for (size_t i = 0; i < got.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kValues[i].id, got[i].id);
    EXPECT_EQ(kValues[i].null_name, got[i].null_name);
    EXPECT_EQ(kValues[i].name, got[i].name);
    EXPECT_EQ(kValues[i].note, got[i].note);
  }
}

// Text columns read through SQLGetData in the caller's width.
std::string GetText(SQLHSTMT h, SQLUSMALLINT col, char mode, bool *null) {
  SQLLEN ind = 0;
  if (mode == 'W') {
    SQLWCHAR buf[128];
    SQLRETURN rc = SQLGetData(h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
    EXPECT_EQ(SQL_SUCCESS, rc);
    *null = ind == SQL_NULL_DATA;
    return *null ? "" : Utf8(buf);
  }
  char buf[256];
  EXPECT_EQ(SQL_SUCCESS, SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind));
  *null = ind == SQL_NULL_DATA;
  return *null ? "" : std::string(buf);
}

TEST_F(SqliteExecTest, InsertWithBoundParametersAndReadBack) {
  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    unlink(db().c_str());
    StmtWorld w("LITE", SQL_OV_ODBC3, mode);
    ASSERT_TRUE(w.connected());
    SQLHSTMT h = w.Stmt();
    ASSERT_EQ(SQL_SUCCESS, vuri_test::CallText(vuri_test::TextCall::kExecDirect, h, mode,
                                               "CREATE TABLE t (id INTEGER, name TEXT, note TEXT)"));
    ASSERT_EQ(SQL_SUCCESS, vuri_test::CallText(vuri_test::TextCall::kPrepare, h, mode,
                                               "INSERT INTO t (id, name, note) VALUES (?, ?, ?)"));
    // Bound once: the wide caller binds its text as SQL_C_WCHAR, the
    // narrow caller the name as SQL_C_CHAR; the note is wide for both.
    SQLINTEGER id = 0;
    SQLLEN id_ind = 0, name_ind = 0, note_ind = 0;
    std::vector<unsigned char> name(256), note(256);
    SQLSMALLINT name_type = mode == 'W' ? SQL_C_WCHAR : SQL_C_CHAR;
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &id_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, name_type, SQL_VARCHAR, 60, 0, name.data(),
                                            (SQLLEN)name.size(), &name_ind));
    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 60, 0, note.data(),
                                            (SQLLEN)note.size(), &note_ind));
    for (const Value &v : kValues) {
      id = v.id;
      if (v.null_name) {
        name_ind = SQL_NULL_DATA;
      } else if (mode == 'W') {
        std::vector<SQLWCHAR> wn = WideZ(v.name);
        memcpy(name.data(), wn.data(), wn.size() * sizeof(SQLWCHAR));
        name_ind = (SQLLEN)((wn.size() - 1) * sizeof(SQLWCHAR));
      } else {
        memcpy(name.data(), v.name.c_str(), v.name.size() + 1);
        name_ind = SQL_NTS;
      }
      std::vector<SQLWCHAR> wt = WideZ(v.note);
      memcpy(note.data(), wt.data(), wt.size() * sizeof(SQLWCHAR));
      note_ind = SQL_NTS;
      ASSERT_EQ(SQL_SUCCESS, SQLExecute(h)) << v.id;
      // The caller's values are as it wrote them.
      EXPECT_EQ(v.note, Utf8(reinterpret_cast<SQLWCHAR *>(note.data())));
    }
    ExpectRows(ReadFileRows());

    // A syntax error, read through SQLGetDiagRecW.
    SQLHSTMT bad = w.Stmt();
    std::vector<SQLWCHAR> sql = WideZ("SELEC nothing FROM t");
    EXPECT_EQ(SQL_ERROR, SQLExecDirectW(bad, sql.data(), SQL_NTS));
    SQLWCHAR state[6] = {0}, msg[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_STMT, bad, 1, state, &native, msg, 512, &len));
    EXPECT_EQ(5u, Utf8(state).size());
    EXPECT_NE(std::string::npos, Utf8(msg).find("syntax error")) << Utf8(msg);
    EXPECT_EQ((SQLSMALLINT)Utf8(msg).size(), len);

    // Read back through the driver manager.
    SQLHSTMT q = w.Stmt();
    ASSERT_EQ(SQL_SUCCESS, vuri_test::CallText(vuri_test::TextCall::kExecDirect, q, mode,
                                               "SELECT id, name, note FROM t ORDER BY rowid"));
    std::vector<Value> got;
    while (SQLFetch(q) == SQL_SUCCESS) {
      Value v;
      SQLINTEGER n = 0;
      EXPECT_EQ(SQL_SUCCESS, SQLGetData(q, 1, SQL_C_SLONG, &n, 0, nullptr));
      v.id = n;
      v.name = GetText(q, 2, mode, &v.null_name);
      bool null_note = false;
      v.note = GetText(q, 3, mode, &null_note);
      got.push_back(v);
    }
    ExpectRows(got);
  }
}

}  // namespace
