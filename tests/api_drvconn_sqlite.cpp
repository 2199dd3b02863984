// SQLDriverConnect to the real SQLite ODBC driver: by data source, by
// driver name (from our odbcinst.ini) with the database in the string, and
// through a file data source written by SAVEFILE, narrow and wide.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

// Each test runs in its own configuration, in which both the data source "lite" and the driver
// name "SQLite3" lead to the real driver library. One connection handle serves a whole test:
// Connect disconnects before it returns, so the narrow and wide passes can share dbc_.
class DrvConnSqliteTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // GTEST_SKIP leaves SetUp at once and the test body does not run, but TearDown still does,
    // with both handles null.
    if (!FileExists(VURI_SQLITE_DRIVER))
      GTEST_SKIP() << "no SQLite driver at " VURI_SQLITE_DRIVER " (scripts/fetch-drivers)";
    db_ = root() + "/lite.db";
    WriteFile(user_inst(), "[ODBC Drivers]\nSQLite3 = Installed\n\n[SQLite3]\nDriver = " +
                               std::string(VURI_SQLITE_DRIVER) + "\n");
    WriteFile(user_ini(), "[ODBC Data Sources]\nlite = SQLite3\n\n[lite]\nDriver = SQLite3\n"
                          "Database = " + db_ + "\n");
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
    // The version has to be set before a connection handle can be allocated on the environment.
    ASSERT_EQ(SQL_SUCCESS,
              SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
  }
  void TearDown() override {
    // The connection goes first, since an environment that still has connections cannot be freed.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    ConfigFixture::TearDown();
  }

  // Connects, checks the call succeeded, disconnects; returns the output
  // string (ASCII) and its length.
  std::string Connect(bool wide, const std::string &in, SQLSMALLINT *len) {
    SQLRETURN rc;
    std::string out;
    if (wide) {
      std::wstring win(in.begin(), in.end());
      SQLWCHAR buf[1024] = {0};
      // The wide call takes the buffer size in characters, hence 1024 and not sizeof, which would
      // count bytes. The zeroed buffer ends the copy loop below even if nothing is written.
      rc = SQLDriverConnectW(dbc_, nullptr, (SQLWCHAR *)win.c_str(), SQL_NTS, buf, 1024, len,
                             SQL_DRIVER_NOPROMPT);
      for (SQLWCHAR *p = buf; *p; p++) out += (char)*p;
    } else {
      SQLCHAR buf[1024] = {0};
      rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, buf, sizeof(buf),
                            len, SQL_DRIVER_NOPROMPT);
      out = (char *)buf;
    }
    // The diagnostics are read before SQLDisconnect, because the next call on the handle clears
    // them.
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << in << ": " << rc << " "
                                   << ::testing::PrintToString(DiagStates(SQL_HANDLE_DBC, dbc_));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
    return out;
  }

  std::string db_;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
};

TEST_F(DrvConnSqliteTest, ByDataSourceAndByDriverName) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    SQLSMALLINT len = 0;
    std::string out = Connect(wide, "DSN=lite", &len);
    EXPECT_NE(std::string::npos, out.find(db_)) << out;
    EXPECT_EQ((SQLSMALLINT)out.size(), len);

    // No data source is named here, so the database path can come only from the string.
    out = Connect(wide, "DRIVER={SQLite3};Database=" + db_, &len);
    EXPECT_NE(std::string::npos, out.find(db_)) << out;
    EXPECT_EQ((SQLSMALLINT)out.size(), len);
  }
}

TEST_F(DrvConnSqliteTest, SaveFileThenFileDsn) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    // A name for each width keeps the wide pass from reading the file the narrow pass saved.
    const std::string name = wide ? "savedw" : "saved";
    // The SQLite driver's completed string names no DRIVER: the file
    // gets the one the connection loaded.
    SQLSMALLINT len = 0;
    std::string out =
        Connect(wide, "DRIVER={SQLite3};Database=" + db_ + ";PWD=secret;SAVEFILE=" + name, &len);
    // ";SAVEFILE=" has 10 characters, so for "saved" the last 15 are compared.
    EXPECT_EQ(";SAVEFILE=" + name, out.substr(out.size() - 10 - name.size())) << out;
    std::string file = ReadFile(dsndir() + "/" + name + ".dsn");
    EXPECT_NE(std::string::npos, file.find(db_)) << file;
    EXPECT_NE(std::string::npos, file.find("SQLite3")) << file;
    EXPECT_EQ(std::string::npos, file.find("secret")) << file;

    // The input holds only the file's name, so a database path in the output must have come from
    // the saved file.
    out = Connect(wide, "FILEDSN=" + name, &len);
    EXPECT_EQ(";FILEDSN=" + name, out.substr(out.size() - 9 - name.size())) << out;
    EXPECT_NE(std::string::npos, out.find(db_)) << out;
  }
}

}  // namespace
