// unit_sqlite_smoke.cpp - one query through the real SQLite ODBC driver's
// own entries, compiled against our headers: the types, constants and
// structures in them must agree with what a real driver does.
//
// The driver (Debian's libsqlite3odbc.so, unpacked by scripts/fetch-drivers)
// is loaded on its own with dlopen; the driver manager is not involved.  It
// calls its own entries directly, so this binary's exported driver manager
// cannot step in between.  With "Database=" in the connect string it needs
// no settings, so it runs whether or not it finds an installer library
// (libodbcinst.so.2 is loaded only once the driver manager loads a driver).
#include <dlfcn.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

#include <gtest/gtest.h>

#include "support/fixture.h"

namespace vuri_test {
namespace {

#define SQLITE_FN(name) decltype(&::name) name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name))

class SqliteSmoke : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0) {
      GTEST_SKIP() << "no SQLite ODBC driver at " << VURI_SQLITE_DRIVER << " (run scripts/fetch-drivers)";
    }
    lib = dlopen(VURI_SQLITE_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, lib) << dlerror();
  }
  void TearDown() override {
    if (lib != nullptr) dlclose(lib);
    ConfigFixture::TearDown();
  }
  // The first diagnostic record of a handle, "SQLSTATE message".
  std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLITE_FN(SQLGetDiagRec);
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = "", msg[SQL_MAX_MESSAGE_LENGTH] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len);
    return std::string((char *)state) + " " + (char *)msg;
  }

  void *lib = nullptr;
};

TEST_F(SqliteSmoke, RunsOneQueryThroughTheDriversOwnEntries) {
  SQLITE_FN(SQLAllocHandle);
  SQLITE_FN(SQLSetEnvAttr);
  SQLITE_FN(SQLDriverConnect);
  SQLITE_FN(SQLGetInfo);
  SQLITE_FN(SQLGetFunctions);
  SQLITE_FN(SQLExecDirect);
  SQLITE_FN(SQLRowCount);
  SQLITE_FN(SQLNumResultCols);
  SQLITE_FN(SQLDescribeCol);
  SQLITE_FN(SQLFetch);
  SQLITE_FN(SQLGetData);
  SQLITE_FN(SQLFreeStmt);
  SQLITE_FN(SQLDisconnect);
  SQLITE_FN(SQLFreeHandle);
  ASSERT_TRUE(SQLAllocHandle && SQLSetEnvAttr && SQLDriverConnect && SQLGetInfo && SQLGetFunctions &&
              SQLExecDirect && SQLRowCount && SQLNumResultCols && SQLDescribeCol && SQLFetch && SQLGetData &&
              SQLFreeStmt && SQLDisconnect && SQLFreeHandle);

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  std::string in = "Database=" + root() + "/smoke.db";
  SQLCHAR out[1024];
  SQLSMALLINT outlen = 0;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, out, sizeof out, &outlen,
                                  SQL_DRIVER_NOPROMPT);
  ASSERT_TRUE(SQL_SUCCEEDED(rc)) << Diag(SQL_HANDLE_DBC, dbc);
  EXPECT_NE(std::string::npos, std::string((char *)out, outlen).find("smoke.db"));

  SQLCHAR ver[16] = "";
  SQLSMALLINT verlen = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, ver, sizeof ver, &verlen));
  EXPECT_EQ('0', ver[0]);
  EXPECT_EQ(5, verlen);
  SQLUSMALLINT commit = 99;
  ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &commit, sizeof commit, nullptr));
  EXPECT_LE(commit, SQL_CB_PRESERVE);
  SQLUSMALLINT funcs[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {0};
  ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(dbc, SQL_API_ODBC3_ALL_FUNCTIONS, funcs));
  EXPECT_TRUE(SQL_FUNC_EXISTS(funcs, SQL_API_SQLEXECDIRECT));
  EXPECT_TRUE(SQL_FUNC_EXISTS(funcs, SQL_API_SQLFETCHSCROLL));
  EXPECT_TRUE(SQL_FUNC_EXISTS(funcs, SQL_API_SQLALLOCHANDLE));
  EXPECT_TRUE(SQL_FUNC_EXISTS(funcs, SQL_API_SQLBINDCOL));

  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
  const char *setup[] = {
      "create table t(id integer, name varchar(20), price double)",
      "insert into t values(1, 'abc', 2.5)",
      "insert into t values(2, NULL, -1)",
  };
  for (const char *sql : setup) {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)sql, SQL_NTS))) << sql << ": "
                                                                             << Diag(SQL_HANDLE_STMT, stmt);
  }
  SQLLEN rows = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLRowCount(stmt, &rows));
  EXPECT_EQ(1, rows);
  SQLFreeStmt(stmt, SQL_CLOSE);

  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(stmt, (SQLCHAR *)"select id, name, price from t order by id", SQL_NTS));
  SQLSMALLINT cols = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(stmt, &cols));
  EXPECT_EQ(3, cols);
  SQLCHAR name[32];
  SQLSMALLINT namelen = 0, type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(stmt, 2, name, sizeof name, &namelen, &type, &size, &digits, &nullable));
  EXPECT_STREQ("name", (char *)name);
  EXPECT_EQ(4, namelen);
  EXPECT_EQ(SQL_VARCHAR, type);
  EXPECT_EQ(20u, size);

  ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
  SQLINTEGER id = 0;
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_LONG, &id, 0, &ind));
  EXPECT_EQ(1, id);
  SQLCHAR text[16];
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof text, &ind));
  EXPECT_STREQ("abc", (char *)text);
  EXPECT_EQ(3, ind);
  double price = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 3, SQL_C_DOUBLE, &price, 0, &ind));
  EXPECT_DOUBLE_EQ(2.5, price);
  SQLBIGINT big = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(stmt));
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 1, SQL_C_SBIGINT, &big, 0, &ind));
  EXPECT_EQ(2, big);
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof text, &ind));
  EXPECT_EQ(SQL_NULL_DATA, ind);
  EXPECT_EQ(SQL_NO_DATA, SQLFetch(stmt));

  // A failing statement leaves a five-character SQLSTATE.
  EXPECT_EQ(SQL_ERROR, SQLExecDirect(stmt, (SQLCHAR *)"select * from no_such_table", SQL_NTS));
  EXPECT_EQ(6u, Diag(SQL_HANDLE_STMT, stmt).find(' ') + 1);

  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env));
}

}  // namespace
}  // namespace vuri_test
