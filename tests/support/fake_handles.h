// fake_handles.h - a connection and a statement record registered by hand,
// for unit tests of the discipline and the diagnostics before (or without)
// a driver.  Header only: it reaches internals that libvuri.so hides.
#ifndef VURI_TESTS_FAKE_HANDLES_H
#define VURI_TESTS_FAKE_HANDLES_H

#include <gtest/gtest.h>

#include "vuri.h"

namespace vuri_test {

// An ODBC 3 environment, a connection on it with no driver loaded, and a
// statement on the connection, in cells of the registry.  The two records
// are on no list, so nothing but the test reaches them.
struct FakeHandles {
  SQLHENV env = SQL_NULL_HENV;
  dm_hdbc_t *dbc = nullptr;
  dm_hstmt_t *stmt = nullptr;

  void Make() {
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &env));
    DM_LOCK();
    dbc = dm_handle_new<dm_hdbc_t>();
    dbc->type = SQL_HANDLE_DBC;
    dbc->henv = static_cast<dm_henv_t *>(env);
    stmt = dm_handle_new<dm_hstmt_t>();
    stmt->type = SQL_HANDLE_STMT;
    stmt->hdbc = dbc;
    EXPECT_EQ(0, _duzavo_handle_register(dbc, SQL_HANDLE_DBC));
    EXPECT_EQ(0, _duzavo_handle_register(stmt, SQL_HANDLE_STMT));
    DM_UNLOCK();
  }

  void Drop() {
    DM_LOCK();
    if (stmt != nullptr) {
      _duzavo_handle_unregister(stmt);
      _duzavo_clear_diag(stmt);
      dm_handle_delete(stmt);
    }
    if (dbc != nullptr) {
      _duzavo_handle_unregister(dbc);
      _duzavo_clear_diag(dbc);
      dm_handle_delete(dbc);
    }
    DM_UNLOCK();
    stmt = nullptr;
    dbc = nullptr;
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

}  // namespace vuri_test

#endif  // VURI_TESTS_FAKE_HANDLES_H
