// conn_helpers.h - environments and connections for connection tests.
//
// AppHandles allocates handles the way an application does and, when it
// goes, disconnects and frees whatever is still allocated, connections
// first.  Connect and NativeSql call the narrow or the wide entry by a
// mode character, converting the test's narrow text for the wide one.
#ifndef VURI_TESTS_CONN_HELPERS_H
#define VURI_TESTS_CONN_HELPERS_H

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vuri_test {

// ASCII text widened one character per byte.
inline std::wstring Wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }
inline std::string Narrow(const std::wstring &s) {
  std::string out;
  for (wchar_t c : s) out += static_cast<char>(c);
  return out;
}

class AppHandles {
 public:
  AppHandles() = default;
  AppHandles(const AppHandles &) = delete;
  AppHandles &operator=(const AppHandles &) = delete;
  // A handle that cannot be freed here outlives the test and changes what
  // later tests in the same process see (an environment left behind keeps
  // tracing and the first-environment reads from happening again): the
  // test that left it fails.
  ~AppHandles() {
    for (SQLHDBC d : dbcs_) {
      SQLDisconnect(d);
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, d)) << "a connection is left behind";
    }
    for (SQLHENV e : envs_)
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, e)) << "an environment is left behind";
  }

  // An environment of the ODBC version (0: SQLAllocEnv, which is ODBC 2).
  SQLHENV Env(SQLINTEGER version = SQL_OV_ODBC3) {
    SQLHENV env = SQL_NULL_HENV;
    if (version == 0) {
      EXPECT_EQ(SQL_SUCCESS, SQLAllocEnv(&env));
    } else {
      EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
      EXPECT_EQ(SQL_SUCCESS,
                SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)(SQLLEN)version, 0));
    }
    envs_.push_back(env);
    return env;
  }
  SQLHDBC Dbc(SQLHENV env) {
    SQLHDBC dbc = SQL_NULL_HDBC;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
    dbcs_.push_back(dbc);
    return dbc;
  }
  // Frees a connection now (it is no longer freed at the end).
  SQLRETURN FreeDbc(SQLHDBC dbc) {
    SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (rc == SQL_SUCCESS) Forget(&dbcs_, dbc);
    return rc;
  }
  SQLRETURN FreeEnv(SQLHENV env) {
    SQLRETURN rc = SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (rc == SQL_SUCCESS) Forget(&envs_, env);
    return rc;
  }

 private:
  template <class H>
  static void Forget(std::vector<H> *v, H h) {
    for (auto it = v->begin(); it != v->end(); ++it) {
      if (*it == h) {
        v->erase(it);
        return;
      }
    }
  }
  std::vector<SQLHENV> envs_;
  std::vector<SQLHDBC> dbcs_;
};

// SQLConnect ('A') or SQLConnectW ('W') with the data source's length
// given explicitly (-1: SQL_NTS).
inline SQLRETURN Connect(SQLHDBC dbc, char mode, const std::string &dsn, const std::string &uid = "u",
                         const std::string &pwd = "p", int dsn_len = -1) {
  SQLSMALLINT dl = dsn_len < 0 ? SQL_NTS : (SQLSMALLINT)dsn_len;
  if (mode == 'W') {
    std::wstring d = Wide(dsn), u = Wide(uid), p = Wide(pwd);
    return SQLConnectW(dbc, (SQLWCHAR *)d.c_str(), dl, (SQLWCHAR *)u.c_str(), SQL_NTS,
                       (SQLWCHAR *)p.c_str(), SQL_NTS);
  }
  return SQLConnect(dbc, (SQLCHAR *)dsn.c_str(), dl, (SQLCHAR *)uid.c_str(), SQL_NTS,
                    (SQLCHAR *)pwd.c_str(), SQL_NTS);
}

// SQLNativeSql or SQLNativeSqlW into a buffer of size characters; the
// text comes back narrowed, the length as returned.
inline SQLRETURN NativeSql(SQLHDBC dbc, char mode, const std::string &in, SQLINTEGER in_len,
                           std::string *out, SQLINTEGER size, SQLINTEGER *len) {
  if (mode == 'W') {
    std::wstring w = Wide(in);
    std::vector<SQLWCHAR> buf(size > 0 ? size : 1, L'#');
    SQLRETURN rc = SQLNativeSqlW(dbc, (SQLWCHAR *)w.c_str(), in_len, buf.data(), size, len);
    if (out != nullptr && SQL_SUCCEEDED(rc)) *out = Narrow(buf.data());
    return rc;
  }
  std::vector<SQLCHAR> buf(size > 0 ? size : 1, '#');
  SQLRETURN rc = SQLNativeSql(dbc, (SQLCHAR *)in.c_str(), in_len, buf.data(), size, len);
  if (out != nullptr && SQL_SUCCEEDED(rc)) *out = (const char *)buf.data();
  return rc;
}

}  // namespace vuri_test

#endif  // VURI_TESTS_CONN_HELPERS_H
