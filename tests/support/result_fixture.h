// result_fixture.h - the fixture of the result, fetch and SQLGetData
// tests: the process locale set to C.UTF-8 (the driver manager converts
// narrow text by the locale, the test drivers speak UTF-8), and connected
// worlds on test-driver variants with one scripted result for kQuery.
#ifndef VURI_TESTS_RESULT_FIXTURE_H
#define VURI_TESTS_RESULT_FIXTURE_H

#include <locale.h>

#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace vuri_test {

class ResultFixture : public DriverFixture {
 protected:
  static constexpr const char *kQuery = "select a";

  void SetUp() override {
    DriverFixture::SetUp();
    old_locale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, setlocale(LC_ALL, "C.UTF-8"));
  }
  void TearDown() override {
    worlds_.clear();
    setlocale(LC_ALL, old_locale_.c_str());
    DriverFixture::TearDown();
  }

  // A world connected to the variant for an application of the version,
  // the variant's driver reset and scripted with script_text for kQuery; drv_
  // is that driver.
  StmtWorld &World(const std::string &variant, const std::string &script_text,
                   SQLINTEGER version = SQL_OV_ODBC3) {
    std::string dsn = "DS_" + variant;
    AddDataSource(dsn, variant);
    drv_ = &Driver(variant);
    drv_->Reset();
    drv_->SetResult(kQuery, script_text);
    worlds_.emplace_back(new StmtWorld(dsn, version));
    return *worlds_.back();
  }
  // A statement of such a world with kQuery executed (and its first row
  // fetched when fetch is set); the driver's log is cleared.
  SQLHSTMT Executed(const std::string &variant, const std::string &script_text,
                    SQLINTEGER version = SQL_OV_ODBC3, bool fetch = false) {
    SQLHSTMT h = World(variant, script_text, version).Stmt();
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    if (fetch) {
      EXPECT_EQ(SQL_SUCCESS, SQLFetch(h));
    }
    drv_->ClearLog();
    return h;
  }

  TestDriver *drv_ = nullptr;
  std::vector<std::unique_ptr<StmtWorld>> worlds_;

 private:
  std::string old_locale_;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_RESULT_FIXTURE_H
