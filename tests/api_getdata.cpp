// api_getdata.cpp - SQLGetData through the public API with the test
// drivers: what each kind of driver is asked for by a narrow or wide
// caller, the widening of narrow text in the caller's buffer (non-ASCII
// text in C.UTF-8, guard bytes after the buffer), long data in pieces,
// NULL values, the date and time C types, and the argument checks in
// their order.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::Utf8;

// Column 1 "Größe" (5 characters, 7 bytes), column 2 NULL, column 3 a
// text of 30 ASCII characters, column 4 a date.
const char *kScript =
    "col a VARCHAR 40\ncol b VARCHAR 10\ncol c VARCHAR 40\ncol d TYPE_DATE\n"
    "row \"Gr\\xC3\\xB6\\xC3\\x9F" "e\" | NULL | abcdefghijklmnopqrstuvwxyz0123 | 2024-02-29\n";
const char *kName = "Gr\xC3\xB6\xC3\x9F" "e";
const int kGuard = 16;

class GetDataTest : public vuri_test::ResultFixture {
 protected:
  // A statement on the variant with kScript executed and its row fetched.
  SQLHSTMT Fetched(const std::string &variant) { return Executed(variant, kScript, SQL_OV_ODBC3, true); }
};

// A buffer of n bytes followed by guard bytes no call may touch.
struct Guarded {
  explicit Guarded(SQLLEN n) : size(n), bytes(n + kGuard, 0x5A) {}
  SQLPOINTER ptr() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = size; i < bytes.size(); i++)
      if (bytes[i] != 0x5A) return false;
    return true;
  }
  bool Untouched() const {
    for (unsigned char b : bytes)
      if (b != 0x5A) return false;
    return true;
  }
  std::string Wide() const { return Utf8(reinterpret_cast<const SQLWCHAR *>(bytes.data()), size / 4); }
  std::string Narrow() const { return std::string((const char *)bytes.data(), strnlen((const char *)bytes.data(), size)); }
  SQLLEN size;
  std::vector<unsigned char> bytes;
};

// Caller's C type x driver kind x buffer length -> the type and length
// the driver is asked for, the text the caller gets, the indicator and
// the return code.
TEST_F(GetDataTest, WidthTable) {
  struct Row {
    const char *what;
    const char *variant;
    SQLUSMALLINT column;
    SQLSMALLINT ctype;
    SQLLEN buflen;
    long long driver_type, driver_len;
    SQLRETURN rc;
    const char *text;  // nullptr: the buffer is not looked at
    SQLLEN ind;
  };
  const Row rows[] = {
      {"wide from narrow", "narrow3", 1, SQL_C_WCHAR, 1024, SQL_C_CHAR, 256, SQL_SUCCESS, kName, 20},
      {"wide from narrow ODBC 2", "narrow2", 1, SQL_C_WCHAR, 1024, SQL_C_CHAR, 256, SQL_SUCCESS, kName, 20},
      {"wide from Unicode", "unicode3", 1, SQL_C_WCHAR, 1024, SQL_C_WCHAR, 1024, SQL_SUCCESS, kName, 20},
      {"narrow from narrow", "narrow3", 1, SQL_C_CHAR, 64, SQL_C_CHAR, 64, SQL_SUCCESS, kName, 7},
      {"narrow from Unicode", "unicode3", 1, SQL_C_CHAR, 64, SQL_C_CHAR, 64, SQL_SUCCESS, kName, 7},
      {"wide piece cut by the driver", "narrow3", 3, SQL_C_WCHAR, 40, SQL_C_CHAR, 10, SQL_SUCCESS_WITH_INFO,
       "abcdefghi", 120},
      // The value the driver cut is read whole: its exact wide length.
      {"wide buffer too small for any text", "narrow3", 1, SQL_C_WCHAR, 2, SQL_C_CHAR, 0, SQL_SUCCESS_WITH_INFO,
       nullptr, 20},
      {"wide NULL", "narrow3", 2, SQL_C_WCHAR, 64, SQL_C_CHAR, 16, SQL_SUCCESS, nullptr, SQL_NULL_DATA},
      {"date to an ODBC 3 driver", "narrow3", 4, SQL_C_DATE, 0, SQL_C_TYPE_DATE, 0, SQL_SUCCESS, nullptr, 6},
      {"date to an ODBC 2 driver", "narrow2", 4, SQL_C_TYPE_DATE, 0, SQL_C_DATE, 0, SQL_SUCCESS, nullptr, 6},
      {"the row descriptor's type", "narrow3", 1, SQL_ARD_TYPE, 16, SQL_ARD_TYPE, 16, SQL_ERROR, nullptr, -5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    SQLHSTMT h = Fetched(r.variant);
    Guarded buf(r.buflen > 0 ? r.buflen : 16);
    SQLLEN ind = -5;
    EXPECT_EQ(r.rc, SQLGetData(h, r.column, r.ctype, buf.ptr(), r.buflen, &ind));
    // The first call: a value the driver cut is then read to its end.
    std::vector<DriverCall> calls = drv_->Calls("SQLGetData");
    ASSERT_FALSE(calls.empty());
    const DriverCall &c = calls[0];
    EXPECT_EQ(r.driver_type, c.Num("TargetType"));
    EXPECT_EQ(r.driver_len, c.Num("BufferLength"));
    EXPECT_EQ(r.ind, ind);
    EXPECT_TRUE(buf.GuardIntact());
    if (r.text != nullptr) {
      EXPECT_EQ(r.text, r.ctype == SQL_C_WCHAR ? buf.Wide() : buf.Narrow());
    }
    if (r.ind == SQL_NULL_DATA || (r.driver_len == 0 && r.ctype == SQL_C_WCHAR)) {
      EXPECT_TRUE(buf.Untouched());
    }
  }
}

// Long wide text from a narrow driver comes in pieces, each widened and
// terminated, then SQL_NO_DATA, which converts nothing.
TEST_F(GetDataTest, WidePiecesFromNarrowDriver) {
  SQLHSTMT h = Fetched("narrow3");
  std::string got;
  SQLRETURN rc;
  int pieces = 0;
  for (;;) {
    Guarded buf(28);  // 7 wide characters: the driver gets 7 bytes, 6 of text
    SQLLEN ind = 0;
    rc = SQLGetData(h, 3, SQL_C_WCHAR, buf.ptr(), buf.size, &ind);
    if (rc == SQL_NO_DATA) {
      EXPECT_TRUE(buf.Untouched());
      break;
    }
    ASSERT_TRUE(SQL_SUCCEEDED(rc));
    EXPECT_TRUE(buf.GuardIntact());
    got += buf.Wide();
    pieces++;
    ASSERT_LT(pieces, 10);
  }
  EXPECT_EQ("abcdefghijklmnopqrstuvwxyz0123", got);
  EXPECT_EQ(5, pieces);
}

TEST_F(GetDataTest, ArgumentChecksInOrder) {
  SQLHSTMT h = Fetched("narrow3");
  char b[8];
  // NULL buffer first (S1009, shown as HY009), then the length, then the
  // type.
  EXPECT_EQ(SQL_ERROR, SQLGetData(h, 1, -9, nullptr, -1, nullptr));
  EXPECT_EQ("HY009", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(SQL_ERROR, SQLGetData(h, 1, -9, b, -1, nullptr));
  EXPECT_EQ("S1090", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(SQL_ERROR, SQLGetData(h, 1, -9, b, sizeof b, nullptr));
  EXPECT_EQ("S1003", DiagStates(SQL_HANDLE_STMT, h).at(0));
  EXPECT_EQ(0, drv_->Count("SQLGetData"));

  // Before any fetch: 24000, after the arguments.
  SQLHSTMT fresh = worlds_.back()->Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(fresh, (SQLCHAR *)kQuery, SQL_NTS));
  EXPECT_EQ(SQL_ERROR, SQLGetData(fresh, 1, SQL_C_CHAR, b, sizeof b, nullptr));
  EXPECT_EQ("24000", DiagStates(SQL_HANDLE_STMT, fresh).at(0));
  EXPECT_EQ(SQL_ERROR, SQLGetData(fresh, 1, SQL_C_CHAR, nullptr, sizeof b, nullptr));
  EXPECT_EQ("HY009", DiagStates(SQL_HANDLE_STMT, fresh).at(0));
}

}  // namespace
