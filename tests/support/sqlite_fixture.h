// sqlite_fixture.h - a configuration world with the real SQLite ODBC
// driver: the data source "lite" on a database file of the test's own,
// the process locale C.UTF-8 (the driver speaks UTF-8, and the driver
// manager converts narrow text by the locale), and the database read back
// with SQLite itself, beside the driver.  The tests are skipped when the
// driver has not been fetched (scripts/fetch-drivers).
#ifndef VURI_TESTS_SQLITE_FIXTURE_H
#define VURI_TESTS_SQLITE_FIXTURE_H

#include <locale.h>
#include <unistd.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"

namespace vuri_test {

class SqliteFixture : public ConfigFixture {
 protected:
  static constexpr const char *kDsn = "lite";

  void SetUp() override {
    ConfigFixture::SetUp();
    if (access(VURI_SQLITE_DRIVER, R_OK) != 0)
      GTEST_SKIP() << "no SQLite driver at " VURI_SQLITE_DRIVER " (scripts/fetch-drivers)";
    old_locale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
    WriteFile(user_inst(), std::string("[SQLite3]\nDriver = ") + VURI_SQLITE_DRIVER + "\n");
    WriteFile(user_ini(),
              "[ODBC Data Sources]\nlite = SQLite3\n\n[lite]\nDriver = SQLite3\nSyncPragma = off\nDatabase = " + db() + "\n");
  }
  void TearDown() override {
    if (!old_locale_.empty()) setlocale(LC_ALL, old_locale_.c_str());
    ConfigFixture::TearDown();
  }
  std::string db() const { return root() + "/test.db"; }

  // The rows of a query, each as its columns' text joined by '|', NULL
  // as "NULL", read with SQLite itself.
  std::vector<std::string> FileRows(const std::string &sql) {
    std::vector<std::string> rows;
    sqlite3 *conn = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(db().c_str(), &conn, SQLITE_OPEN_READONLY, nullptr));
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr)) << sqlite3_errmsg(conn);
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); i++) {
        const unsigned char *t = sqlite3_column_text(st, i);
        if (i > 0) row += "|";
        row += t != nullptr ? std::string((const char *)t, sqlite3_column_bytes(st, i)) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(conn);
    return rows;
  }

 private:
  std::string old_locale_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_SQLITE_FIXTURE_H
