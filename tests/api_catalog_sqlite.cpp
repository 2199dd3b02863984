// api_catalog_sqlite.cpp - the lists, the information and the catalog
// functions against the real SQLite ODBC driver, from a narrow and from a
// wide caller: the driver reads "Database" through our installer, the
// catalog shows the table the test made, and the lists show the
// fixture's data sources and driver.
#include <string.h>
#include <unistd.h>

#include <algorithm>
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

// Runs one set of ODBC checks twice, once through the narrow entry points and once through the W
// ones, against a live SQLite connection. SetUp writes the driver and data source files first and
// only then connects, since the connect looks LITE up in them. The helpers pick the entry point
// from the test parameter and hand text back as std::string, so one expected value serves both
// widths. A catalog call opens a result on the statement, and Column reads it to the end and
// closes it, leaving the handle ready for the next call.
class SqliteCatalogTest : public vuri_test::ConfigFixture, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // The skip returns from SetUp before anything connects, so world_ stays null and the test body
    // does not run.
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver (run scripts/fetch-drivers <build>/third_party)";
    WriteFile(user_inst(), "[ODBC Drivers]\nSQLite3 = Installed\n\n[SQLite3]\nDriver = " VURI_SQLITE_DRIVER "\n");
    WriteFile(user_ini(), "[ODBC Data Sources]\nLITE = SQLite3\nOther = the second one\n\n[LITE]\nDriver = "
                          "SQLite3\nDatabase = " + root() + "/catalog.db\n\n[Other]\nDriver = SQLite3\n");
    world_.reset(new StmtWorld("LITE", SQL_OV_ODBC3, mode()));
    ASSERT_TRUE(world_->connected());
  }
  void TearDown() override {
    // Left to the destructor, the world would outlive the base fixture's teardown.
    world_.reset();
    ConfigFixture::TearDown();
  }
  char mode() const { return GetParam(); }

  std::string Info(SQLUSMALLINT type) {
    // Starting at -1 exposes a call that succeeds without storing a length.
    SQLSMALLINT len = -1;
    if (mode() == 'W') {
      SQLWCHAR buf[128] = {0};
      EXPECT_EQ(SQL_SUCCESS, SQLGetInfoW(world_->dbc(), type, buf, sizeof buf, &len));
      std::string s = Utf8(buf);
      // The length is in bytes, so "SQLite" must give 6 * sizeof(SQLWCHAR). Counting the UTF-8
      // string works only while the text is ASCII.
      EXPECT_EQ((SQLSMALLINT)(s.size() * sizeof(SQLWCHAR)), len);
      return s;
    }
    SQLCHAR buf[128] = {0};
    EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(world_->dbc(), type, buf, sizeof buf, &len));
    EXPECT_EQ((SQLSMALLINT)strlen((char *)buf), len);
    return (char *)buf;
  }

  // Column col of every row of the statement's result, as text of the
  // caller's width.
  std::vector<std::string> Column(SQLHSTMT h, SQLUSMALLINT col) {
    std::vector<std::string> out;
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      SQLLEN ind = 0;
      if (mode() == 'W') {
        SQLWCHAR buf[256] = {0};
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(h, col, SQL_C_WCHAR, buf, sizeof buf, &ind)));
        // A NULL is told by the indicator alone; the zeroed buffer would otherwise read as an
        // empty string.
        out.push_back(ind == SQL_NULL_DATA ? "<null>" : Utf8(buf));
      } else {
        SQLCHAR buf[256] = {0};
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(h, col, SQL_C_CHAR, buf, sizeof buf, &ind)));
        out.push_back(ind == SQL_NULL_DATA ? "<null>" : (char *)buf);
      }
    }
    // Tells the normal end of the rows from a fetch that failed.
    EXPECT_EQ(SQL_NO_DATA, rc);
    // SQLCloseCursor fails when no cursor is open, so this helper may only follow a call that
    // produced a result.
    EXPECT_EQ(SQL_SUCCESS, SQLCloseCursor(h));
    return out;
  }

  // The name is a search pattern: % matches any run of characters and the underscore in cat_t any
  // single one. The null catalog and schema leave those unrestricted.
  SQLRETURN Tables(SQLHSTMT h, const char *table) {
    if (mode() == 'W') {
      std::vector<SQLWCHAR> t = WideZ(table);
      return SQLTablesW(h, nullptr, 0, nullptr, 0, t.data(), SQL_NTS, nullptr, 0);
    }
    return SQLTables(h, nullptr, 0, nullptr, 0, (SQLCHAR *)table, SQL_NTS, nullptr, 0);
  }
  SQLRETURN Columns(SQLHSTMT h, const char *table) {
    if (mode() == 'W') {
      std::vector<SQLWCHAR> t = WideZ(table);
      return SQLColumnsW(h, nullptr, 0, nullptr, 0, t.data(), SQL_NTS, nullptr, 0);
    }
    return SQLColumns(h, nullptr, 0, nullptr, 0, (SQLCHAR *)table, SQL_NTS, nullptr, 0);
  }

  std::unique_ptr<StmtWorld> world_;
};

TEST_P(SqliteCatalogTest, InformationFromTheDriver) {
  EXPECT_EQ("SQLite", Info(SQL_DBMS_NAME));
  std::string name = Info(SQL_DRIVER_NAME);
  EXPECT_NE(std::string::npos, name.find("sqlite3odbc")) << name;
  EXPECT_EQ("03.52.0000", Info(SQL_ODBC_VER));
  SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
  ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(world_->dbc(), SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
  // The bitmap holds one bit per function id, 16 to a word: SQLTables is id 54, so this tests bit
  // 6 of word 3.
  EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLTABLES));
}

TEST_P(SqliteCatalogTest, TablesColumnsAndTypes) {
  SQLHSTMT h = world_->Stmt();
  ASSERT_EQ(SQL_SUCCESS, vuri_test::CallText(vuri_test::TextCall::kExecDirect, h, mode(),
                                             "CREATE TABLE cat_t (id INTEGER, name VARCHAR(20))"));
  // Unlike SQLCloseCursor, SQL_CLOSE succeeds without an open cursor, as after this CREATE TABLE.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));

  ASSERT_EQ(SQL_SUCCESS, Tables(h, "cat_t"));
  EXPECT_EQ(std::vector<std::string>{"cat_t"}, Column(h, 3));
  ASSERT_EQ(SQL_SUCCESS, Tables(h, "%"));
  std::vector<std::string> all = Column(h, 3);
  EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "cat_t"));

  ASSERT_EQ(SQL_SUCCESS, Columns(h, "cat_t"));
  EXPECT_EQ((std::vector<std::string>{"id", "name"}), Column(h, 4));
  // Column consumed the first result, so reading another column, here the type name, takes a
  // second call.
  ASSERT_EQ(SQL_SUCCESS, Columns(h, "cat_t"));
  std::vector<std::string> types = Column(h, 6);
  ASSERT_EQ(2u, types.size());
  EXPECT_EQ("INTEGER", types[0]);

  ASSERT_EQ(SQL_SUCCESS, mode() == 'W' ? SQLGetTypeInfoW(h, SQL_ALL_TYPES) : SQLGetTypeInfo(h, SQL_ALL_TYPES));
  EXPECT_LT(3u, Column(h, 1).size());
}

TEST_P(SqliteCatalogTest, ListsShowTheFixture) {
  std::vector<std::string> names, values, drivers;
  SQLHENV env = world_->env();
  for (SQLUSMALLINT dir = SQL_FETCH_FIRST;; dir = SQL_FETCH_NEXT) {
    SQLRETURN rc;
    if (mode() == 'W') {
      // The list functions take buffer sizes in characters, hence 64, whereas SQLGetInfoW takes
      // bytes.
      SQLWCHAR n[64], v[64];
      rc = SQLDataSourcesW(env, dir, n, 64, nullptr, v, 64, nullptr);
      if (rc == SQL_SUCCESS) {
        names.push_back(Utf8(n));
        values.push_back(Utf8(v));
      }
    } else {
      SQLCHAR n[64], v[64];
      rc = SQLDataSources(env, dir, n, 64, nullptr, v, 64, nullptr);
      if (rc == SQL_SUCCESS) {
        names.push_back((char *)n);
        values.push_back((char *)v);
      }
    }
    // A truncated entry, SQL_SUCCESS_WITH_INFO, also ends the loop here and fails the check.
    if (rc != SQL_SUCCESS) {
      EXPECT_EQ(SQL_NO_DATA, rc);
      break;
    }
  }
  EXPECT_EQ((std::vector<std::string>{"LITE", "Other"}), names);
  // The descriptions are the values under [ODBC Data Sources], not the Driver keys: Other also
  // uses SQLite3 but lists its own text.
  EXPECT_EQ((std::vector<std::string>{"SQLite3", "the second one"}), values);

  SQLCHAR d[64], a[64];
  SQLWCHAR dw[64], aw[64];
  SQLRETURN rc = mode() == 'W' ? SQLDriversW(env, SQL_FETCH_FIRST, dw, 64, nullptr, aw, 64, nullptr)
                               : SQLDrivers(env, SQL_FETCH_FIRST, d, 64, nullptr, a, 64, nullptr);
  ASSERT_EQ(SQL_SUCCESS, rc);
  EXPECT_EQ("SQLite3", mode() == 'W' ? Utf8(dw) : std::string((char *)d));
  EXPECT_EQ("Installed", mode() == 'W' ? Utf8(aw) : std::string((char *)a));
  // The list position belongs to the environment, so this narrow call continues the wide one too;
  // no more data proves there is just one driver.
  EXPECT_EQ(SQL_NO_DATA, SQLDrivers(env, SQL_FETCH_NEXT, d, 64, nullptr, a, 64, nullptr));
}

INSTANTIATE_TEST_SUITE_P(Widths, SqliteCatalogTest, ::testing::Values('A', 'W'),
                         [](const ::testing::TestParamInfo<char> &i) {
                           return std::string(i.param == 'W' ? "Wide" : "Narrow");
                         });

}  // namespace
