// instlib_check.cpp - see instlib_check.h.
#include "support/instlib_check.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/test_driver.h"

namespace vuri_test {

void *LoadADriverAndGetTheInstaller() {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  std::string in = "DRIVER=" + TestDriverPath("narrow3") + ";UID=u";
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
  EXPECT_TRUE(SQL_SUCCEEDED(rc));
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NOLOAD);
}

std::string RealPath(const std::string &path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) != nullptr ? real : "";
}

std::string LibraryPath(void *lib) {
  struct link_map *map = nullptr;
  if (lib == nullptr || dlinfo(lib, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return "";
  return RealPath(map->l_name);
}

void ExpectTheDriversInstallerIsTheApplications(void *lib, const std::string &user_ini) {
  ASSERT_NE(nullptr, lib);
  auto get_mode = reinterpret_cast<BOOL (*)(UWORD *)>(dlsym(lib, "SQLGetConfigMode"));
  auto set_mode = reinterpret_cast<BOOL (*)(UWORD)>(dlsym(lib, "SQLSetConfigMode"));
  auto get_string = reinterpret_cast<int (*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR)>(
      dlsym(lib, "SQLGetPrivateProfileString"));
  ASSERT_TRUE(get_mode && set_mode && get_string);
  // Not the application's own functions under another name: a library of
  // its own that only forwards.
  EXPECT_NE(reinterpret_cast<void *>(get_mode), dlsym(RTLD_DEFAULT, "SQLGetConfigMode"));

  // One configuration mode, set on either side.
  UWORD mode = 99;
  ASSERT_TRUE(set_mode(ODBC_SYSTEM_DSN));
  EXPECT_TRUE(SQLGetConfigMode(&mode));
  EXPECT_EQ(ODBC_SYSTEM_DSN, mode);
  ASSERT_TRUE(SQLSetConfigMode(ODBC_USER_DSN));
  mode = 99;
  EXPECT_TRUE(get_mode(&mode));
  EXPECT_EQ(ODBC_USER_DSN, mode);
  ASSERT_TRUE(SQLSetConfigMode(ODBC_BOTH_DSN));

  // One error stack: the driver's failed call is on the stack that the
  // exported variables show.
  auto *numerrors = static_cast<short *>(dlsym(RTLD_DEFAULT, "numerrors"));
  auto *ierror = static_cast<int *>(dlsym(RTLD_DEFAULT, "ierror"));
  ASSERT_TRUE(numerrors && ierror);
  EXPECT_FALSE(set_mode(3));
  EXPECT_EQ(0, *numerrors);
  EXPECT_EQ(ODBC_ERROR_INVALID_PARAM_SEQUENCE, ierror[0]);

  // The same files: a key the application writes is the driver's to read.
  ASSERT_TRUE(SQLWritePrivateProfileString("shared", "Key", "value", "odbc.ini"));
  char buf[32] = {0};
  EXPECT_EQ(5, get_string("shared", "Key", "", buf, sizeof(buf), "odbc.ini"));
  EXPECT_STREQ("value", buf);
  EXPECT_NE(std::string::npos, ReadFile(user_ini).find("value"));
}

}  // namespace vuri_test
