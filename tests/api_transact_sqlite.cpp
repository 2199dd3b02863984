// api_transact_sqlite.cpp - transactions on the real SQLite ODBC driver
// with autocommit off: a rolled-back insert is gone, a committed one stays
// and is seen by a new connection, through the connection's SQLEndTran,
// the environment's and the ODBC 2 SQLTransact.
#include <unistd.h>

#include <string>

#include <sql.h>
#include <sqlext.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;

class SqliteTransactTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver at " VURI_SQLITE_DRIVER " (scripts/fetch-drivers)";
    vuri_test::WriteFile(user_inst(), std::string("[SQLite3]\nDriver = ") + VURI_SQLITE_DRIVER + "\n");
    vuri_test::WriteFile(user_ini(), "[ODBC Data Sources]\nlite = SQLite3\n\n"
                                     "[lite]\nDriver = SQLite3\nDatabase = " +
                                         root() + "/txn.db\n");
  }
};

SQLRETURN Exec(SQLHDBC dbc, const char *sql) {
  SQLHSTMT s = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
  SQLRETURN rc = SQLExecDirect(s, (SQLCHAR *)sql, SQL_NTS);
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << sql << ": " << vuri_test::GetDiagRec(SQL_HANDLE_STMT, s, 1).message;
  SQLFreeHandle(SQL_HANDLE_STMT, s);
  return rc;
}

// The number of rows of t, or -1.
long Count(SQLHDBC dbc) {
  SQLHSTMT s = SQL_NULL_HSTMT;
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
  SQLINTEGER n = -1;
  SQLLEN ind = 0;
  EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(s, (SQLCHAR *)"select count(*) from t", SQL_NTS)));
  EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
  EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(s, 1, SQL_C_SLONG, &n, sizeof n, &ind)));
  SQLFreeHandle(SQL_HANDLE_STMT, s);
  return n;
}

TEST_F(SqliteTransactTest, RollbackForgetsCommitKeeps) {
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbc = app.Dbc(env);
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, 'A', "lite", "", "")))
      << vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1).message;
  Exec(dbc, "create table t (a integer)");
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0));

  Exec(dbc, "insert into t values (1)");
  EXPECT_EQ(1, Count(dbc));
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK));
  EXPECT_EQ(0, Count(dbc));

  Exec(dbc, "insert into t values (2)");
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  EXPECT_EQ(1, Count(dbc));

  // Through the environment and through the ODBC 2 call.
  Exec(dbc, "insert into t values (3)");
  ASSERT_EQ(SQL_SUCCESS, SQLTransact(SQL_NULL_HENV, dbc, SQL_ROLLBACK));
  Exec(dbc, "insert into t values (4)");
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT));
  EXPECT_EQ(2, Count(dbc));
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));

  // A new connection sees what was committed.
  SQLHDBC other = app.Dbc(env);
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(other, 'A', "lite", "", "")));
  EXPECT_EQ(2, Count(other));
}

// Autocommit switched off before connecting and on again while
// connected stays on after a reconnect: the insert made then is there
// for a new connection.
TEST_F(SqliteTransactTest, AutocommitSetWhileConnectedSurvivesAReconnect) {
  AppHandles app;
  SQLHENV env = app.Env();
  SQLHDBC dbc = app.Dbc(env);
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_OFF, 0));
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, 'A', "lite", "", "")))
      << vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1).message;
  Exec(dbc, "create table t (a integer)");
  ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));

  ASSERT_TRUE(SQL_SUCCEEDED(Connect(dbc, 'A', "lite", "", "")));
  SQLUINTEGER on = 99;
  EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &on, 0, nullptr));
  EXPECT_EQ(SQL_AUTOCOMMIT_ON, on);
  Exec(dbc, "insert into t values (1)");
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));

  SQLHDBC other = app.Dbc(env);
  ASSERT_TRUE(SQL_SUCCEEDED(Connect(other, 'A', "lite", "", "")));
  EXPECT_EQ(1, Count(other));
}

}  // namespace
