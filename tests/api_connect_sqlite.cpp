// api_connect_sqlite.cpp - the real SQLite ODBC driver, registered in the
// fixture's odbcinst.ini and named by data sources whose "Database" it
// reads through our installer (the driver loads libodbcinst.so.2, which is
// the driver manager's private library): connect, SQLNativeSql, disconnect and reconnect from
// narrow and wide callers, and a database that cannot be opened, whose
// record comes from the driver itself.
#include <unistd.h>

#include <string>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::NativeSql;
using vuri_test::Narrow;

class SqliteConnectTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver at " VURI_SQLITE_DRIVER " (scripts/fetch-drivers)";
    vuri_test::WriteFile(user_inst(), std::string("[SQLite3]\nDriver = ") + VURI_SQLITE_DRIVER + "\n");
    vuri_test::WriteFile(user_ini(), "[ODBC Data Sources]\nlite = SQLite3\nbad = SQLite3\n\n"
                                     "[lite]\nDriver = SQLite3\nDatabase = " +
                                         root() + "/lite.db\n\n"
                                         "[bad]\nDriver = SQLite3\n"
                                         "Database = /nonexistent/folder/lite.db\n");
  }
};

TEST_F(SqliteConnectTest, ConnectNativeSqlDisconnectReconnect) {
  for (char mode : {'A', 'W'}) {
    SCOPED_TRACE(mode);
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    for (int round = 0; round < 2; round++) {
      ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, mode, "lite", "", "")))
          << vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1).message;
      std::string out;
      SQLINTEGER len = -1;
      EXPECT_TRUE(SQL_SUCCEEDED(NativeSql(dbc, mode, "select 42", SQL_NTS, &out, 64, &len)));
      EXPECT_EQ("select 42", out);
      EXPECT_EQ(9, len);
      EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
    }
    EXPECT_EQ(SQL_SUCCESS, app.FreeDbc(dbc));
  }
  // The driver created the database where the data source said.
  EXPECT_TRUE(vuri_test::FileExists(root() + "/lite.db"));
}

// The driver's own record, read wide after a record of ours: the failed
// connect leaves the driver's record on its handle, and SQLNativeSql on
// the unconnected connection adds 08003 in front of it.  (This driver
// hands each of its records out once.)
TEST_F(SqliteConnectTest, UnopenableDatabaseReportsTheDriversRecord) {
  AppHandles app;
  SQLHDBC dbc = app.Dbc(app.Env());
  ASSERT_EQ(SQL_ERROR, Connect(dbc, 'W', "bad", "", ""));
  SQLWCHAR out[16];
  SQLINTEGER olen;
  EXPECT_EQ(SQL_ERROR, SQLNativeSqlW(dbc, (SQLWCHAR *)L"select 1", SQL_NTS, out, 16, &olen));

  SQLWCHAR state[6] = {0}, msg[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, 1, state, &native, msg, 512, &len));
  EXPECT_EQ("08003", Narrow(state));
  EXPECT_EQ("[Vuri][Driver Manager]Connect not open", Narrow(msg));
  ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_DBC, dbc, 2, state, &native, msg, 512, &len));
  std::string driver_msg = Narrow(msg);
  EXPECT_EQ("HY000", Narrow(state));
  EXPECT_NE(std::string::npos, driver_msg.find("connect failed")) << driver_msg;
  EXPECT_EQ((SQLSMALLINT)driver_msg.size(), len);
  EXPECT_NE(0, native);
}

}  // namespace
