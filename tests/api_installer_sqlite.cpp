// A real driver reads its data source through this installer: the SQLite
// ODBC driver, loaded on its own, finds "Database" in our odbc.ini files
// (it loads libodbcinst.so.2, which is the driver manager's private
// library once the driver manager has loaded a driver), and the row it
// writes lands in that database file.
#include <dlfcn.h>
#include <sqlite3.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "sqlext.h"
#include "support/fixture.h"
#include "support/instlib_check.h"

namespace {

using vuri_test::WriteFile;

// The driver's own entry points.
struct SqliteDriver {
  void *lib = nullptr;
  SQLRETURN (*AllocHandle)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
  SQLRETURN (*SetEnvAttr)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
  SQLRETURN (*Connect)(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *,
                       SQLSMALLINT);
  SQLRETURN (*ExecDirect)(SQLHSTMT, SQLCHAR *, SQLINTEGER);
  SQLRETURN (*Fetch)(SQLHSTMT);
  SQLRETURN (*GetData)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *);
  SQLRETURN (*Disconnect)(SQLHDBC);
  SQLRETURN (*FreeHandle)(SQLSMALLINT, SQLHANDLE);
  SQLRETURN (*GetDiagRec)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *, SQLINTEGER *,
                          SQLCHAR *, SQLSMALLINT, SQLSMALLINT *);

  template <typename F>
  bool Sym(const char *name, F *fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
  }
  bool Load(const char *path) {
    // The driver calls its own entries directly (it has no relocations
    // against them), so the driver manager this binary links with cannot
    // step in between.
    lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return lib && Sym("SQLAllocHandle", &AllocHandle) && Sym("SQLSetEnvAttr", &SetEnvAttr) &&
           Sym("SQLConnect", &Connect) && Sym("SQLExecDirect", &ExecDirect) &&
           Sym("SQLFetch", &Fetch) && Sym("SQLGetData", &GetData) &&
           Sym("SQLDisconnect", &Disconnect) && Sym("SQLFreeHandle", &FreeHandle) &&
           Sym("SQLGetDiagRec", &GetDiagRec);
  }
  std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[6] = {0}, msg[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    GetDiagRec(type, h, 1, state, &native, msg, sizeof(msg), &len);
    return std::string((char *)state) + " " + (char *)msg;
  }
  ~SqliteDriver() {
    if (lib) dlclose(lib);
  }
};

// Counts the rows of t holding text in the database file, read with the
// sqlite3 library directly.
int CountRows(const std::string &db, const char *text) {
  sqlite3 *conn = nullptr;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(conn);
    return -1;
  }
  sqlite3_stmt *st = nullptr;
  int count = -1;
  if (sqlite3_prepare_v2(conn, "SELECT count(*) FROM t WHERE x = ?", -1, &st, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(conn);
  return count;
}

class SqliteDriverTest : public vuri_test::ConfigFixture {};

TEST_F(SqliteDriverTest, ConnectsByDataSourceNameFromOurFiles) {
  if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
    GTEST_SKIP() << "no SQLite driver (run scripts/fetch-drivers <build>/third_party)";
  // The driver manager loads its installer library before its first
  // driver; a driver loaded on its own afterwards gets it by name too.
  ASSERT_NE(nullptr, vuri_test::LoadADriverAndGetTheInstaller());
  SqliteDriver drv;
  ASSERT_TRUE(drv.Load(VURI_SQLITE_DRIVER)) << dlerror();

  // One data source in the user's file, one only in the system's.
  struct {
    const char *dsn;
    std::string db;
  } cases[] = {{"vuri_user", root() + "/user.db"}, {"vuri_system", root() + "/system.db"}};
  WriteFile(user_ini(), "[ODBC Data Sources]\nvuri_user = SQLite3\n\n[vuri_user]\n"
                        "Driver = " VURI_SQLITE_DRIVER "\nDatabase = " + cases[0].db + "\n");
  WriteFile(sys_ini(), "[vuri_system]\nDriver=" VURI_SQLITE_DRIVER "\nDatabase=" +
                           cases[1].db + "\n");

  for (auto &c : cases) {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    ASSERT_TRUE(SQL_SUCCEEDED(drv.AllocHandle(SQL_HANDLE_ENV, nullptr, &env)));
    drv.SetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    ASSERT_TRUE(SQL_SUCCEEDED(drv.AllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    SQLRETURN rc = drv.Connect(dbc, (SQLCHAR *)c.dsn, SQL_NTS, (SQLCHAR *)"", 0,
                               (SQLCHAR *)"", 0);
    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << c.dsn << ": " << drv.Diag(SQL_HANDLE_DBC, dbc);
    ASSERT_TRUE(SQL_SUCCEEDED(drv.AllocHandle(SQL_HANDLE_STMT, dbc, &stmt)));
    for (const char *sql : {"CREATE TABLE t (x TEXT)", "INSERT INTO t VALUES ('hello')"}) {
      rc = drv.ExecDirect(stmt, (SQLCHAR *)sql, SQL_NTS);
      ASSERT_TRUE(SQL_SUCCEEDED(rc)) << sql << ": " << drv.Diag(SQL_HANDLE_STMT, stmt);
    }
    ASSERT_TRUE(SQL_SUCCEEDED(drv.ExecDirect(stmt, (SQLCHAR *)"SELECT x FROM t", SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(drv.Fetch(stmt)));
    char text[32] = {0};
    SQLLEN ind = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(drv.GetData(stmt, 1, SQL_C_CHAR, text, sizeof(text), &ind)));
    EXPECT_STREQ(text, "hello");
    drv.FreeHandle(SQL_HANDLE_STMT, stmt);
    drv.Disconnect(dbc);
    drv.FreeHandle(SQL_HANDLE_DBC, dbc);
    drv.FreeHandle(SQL_HANDLE_ENV, env);

    EXPECT_EQ(CountRows(c.db, "hello"), 1) << c.db;
  }
}

// The PostgreSQL ANSI driver has libodbcinst.so.2 as a NEEDED entry: the
// driver manager of an application linked with libvuri.so loads it
// without LD_LIBRARY_PATH (no IM003), and the driver reads its data
// source's keys through our installer: the connect fails for the server
// and port named in our odbc.ini, where nothing listens.
TEST_F(SqliteDriverTest, PostgresDriverReadsItsDataSourceThroughOurInstaller) {
  if (access(VURI_PSQL_DRIVER, R_OK) != 0)
    GTEST_SKIP() << "no PostgreSQL driver (run scripts/fetch-drivers <build>/third_party)";
  ASSERT_EQ(nullptr, getenv("LD_LIBRARY_PATH"));
  WriteFile(user_inst(), "[PostgreSQL ANSI]\nDriver = " VURI_PSQL_DRIVER "\n");
  WriteFile(user_ini(), "[ODBC Data Sources]\nPg = PostgreSQL ANSI\n\n[Pg]\n"
                        "Driver = PostgreSQL ANSI\nServername = 127.0.0.1\nPort = 1\n");
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  EXPECT_EQ(SQL_ERROR, SQLConnect(dbc, (SQLCHAR *)"Pg", SQL_NTS, (SQLCHAR *)"u", SQL_NTS,
                                  (SQLCHAR *)"", 0));
  std::string diags;
  SQLCHAR state[6], msg[1024];
  SQLINTEGER native;
  SQLSMALLINT len;
  for (SQLSMALLINT i = 1; SQLGetDiagRec(SQL_HANDLE_DBC, dbc, i, state, &native, msg,
                                        sizeof(msg), &len) == SQL_SUCCESS;
       i++)
    diags += std::string((char *)state) + " " + (char *)msg + "\n";
  EXPECT_EQ(std::string::npos, diags.find("IM003")) << diags;
  EXPECT_NE(std::string::npos, diags.find("127.0.0.1")) << diags;
  EXPECT_NE(std::string::npos, diags.find("port 1")) << diags;
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
