// api_fetch_roads.cpp - SQLFetch and SQLGetData decide at each call whether
// the short road serves (an ODBC 3 driver, no wide binding recorded or
// waiting, a cursor open, no call pending, a C type that needs neither
// mapping nor widening, nothing held in pieces) or the whole road must
// run.  The tests read rows on the short road and then change, between two
// calls, what that decision rests on: a column bound wide, a record of the
// row descriptor typed wide, the row array size, pieces of a value held.
// The next call must do exactly what it does when the change came first.
// A Unicode driver, which converts itself, must give the same values.
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/guarded.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::Guarded;
using vuri_test::Utf8;
using vuri_test::WideZ;

// Text of one, two, three and four bytes a character, and a number.
const char *kScript =
    "col a VARCHAR 20\n"
    "col b INTEGER\n"
    "row abc | 1\n"
    "row \"Zo\\xC3\\xAB\" | 2\n"
    "row \"\\xE6\\x97\\xA5\\xE6\\x9C\\xAC\" | 3\n"
    "row \"\\xF0\\x9F\\x98\\x80x\" | 4\n"
    "row last | 5\n";
const char *kText[] = {"abc", "Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80x", "last"};
const SQLLEN kElem = 16 * sizeof(SQLWCHAR);

SQLLEN WideLen(const char *utf8) { return (SQLLEN)((WideZ(utf8).size() - 1) * sizeof(SQLWCHAR)); }

std::string WideText(const unsigned char *p, size_t bytes) {
  return Utf8(reinterpret_cast<const SQLWCHAR *>(p), bytes / sizeof(SQLWCHAR));
}

class FetchRoadsTest : public vuri_test::ResultFixture {
 protected:
  SQLHSTMT Executed(const char *variant) {
    SQLHSTMT h = World(variant, kScript).Stmt();
    EXPECT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    return h;
  }
  // The next row fetched with nothing bound, and its number read.
  void PlainRow(SQLHSTMT h, SQLINTEGER want) {
    ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
    SQLINTEGER v = 0;
    SQLLEN ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_SLONG, &v, 0, &ind));
    EXPECT_EQ(want, v);
    EXPECT_EQ((SQLLEN)sizeof(SQLINTEGER), ind);
  }
};

SQLHDESC Ard(SQLHSTMT h) {
  SQLHDESC d = nullptr;
  EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_APP_ROW_DESC, &d, 0, nullptr));
  return d;
}

// Column 1 made wide between two fetches, three ways: the fetch after the
// change widens it, and so does the next.
TEST_F(FetchRoadsTest, WideBindingAfterPlainFetches) {
  using Bind = std::function<void(SQLHSTMT, Guarded &, SQLLEN *)>;
  struct Row {
    const char *what;
    Bind bind;
  };
  const Row rows[] = {
      {"SQLBindCol",
       [](SQLHSTMT h, Guarded &buf, SQLLEN *ind) {
         ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, buf.data(), kElem, ind));
       }},
      {"the row descriptor, field by field",
       [](SQLHSTMT h, Guarded &buf, SQLLEN *ind) {
         SQLHDESC d = Ard(h);
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_CONCISE_TYPE, (SQLPOINTER)SQL_C_WCHAR, 0));
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_OCTET_LENGTH, (SQLPOINTER)kElem, 0));
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_INDICATOR_PTR, ind, 0));
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_OCTET_LENGTH_PTR, ind, 0));
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_DATA_PTR, buf.data(), 0));
       }},
      {"the row descriptor, SQLSetDescRec",
       [](SQLHSTMT h, Guarded &buf, SQLLEN *ind) {
         ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(Ard(h), 1, SQL_C_WCHAR, 0, kElem, 0, 0, buf.data(), ind, ind));
       }},
  };
  for (const char *variant : {"narrow3", "unicode3"})
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(variant) + ", " + r.what);
      SQLHSTMT h = Executed(variant);
      PlainRow(h, 1);
      PlainRow(h, 2);
      Guarded buf(kElem);
      SQLLEN ind = -5;
      r.bind(h, buf, &ind);
      if (HasFatalFailure()) return;
      for (int row = 2; row < 4; row++) {
        SCOPED_TRACE(row);
        SQLRETURN rc = SQLFetch(h);
        ASSERT_EQ(SQL_SUCCESS, rc) << testing::PrintToString(DiagStates(SQL_HANDLE_STMT, h));
        EXPECT_EQ(kText[row], WideText(buf.data(), buf.size()));
        EXPECT_EQ(WideLen(kText[row]), ind);
        EXPECT_TRUE(buf.GuardIntact());
      }
    }
}

// The rows of a rowset fetched with nothing bound are the rows a refresh
// widens once a column is bound wide: the rowset the last fetch fetched,
// as SQL_ATTR_ROW_ARRAY_SIZE stood at that fetch, and no more than the
// rows that fetch wrote when the result ran out before the array was full
// (the elements after them are the application's, and keep their bytes),
// with or without a rows-fetched pointer of the application's.
TEST_F(FetchRoadsTest, RowsetOfAPlainFetchFollowsTheArraySize) {
  struct Row {
    SQLULEN sizes[2];  // the row array size at the two fetches
    bool count;        // the application keeps a rows-fetched pointer
  };
  const Row rows[] = {{{2, 1}, false}, {{1, 2}, false}, {{2, 2}, false},
                      {{3, 3}, false}, {{3, 3}, true},  {{2, 3}, false}};
  for (const char *variant : {"narrow3", "unicode3"})
    for (const Row &r : rows) {
      SCOPED_TRACE(std::string(variant) + ", " + std::to_string(r.sizes[0]) + " then " +
                   std::to_string(r.sizes[1]) + (r.count ? ", rows-fetched pointer" : ""));
      SQLHSTMT h = Executed(variant);
      SQLULEN fetched = 0;
      if (r.count)
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)r.sizes[0], 0));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)r.sizes[1], 0));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      // Where the driver put the rowset: the number of its first row; the
      // result has five.
      SQLINTEGER first = 0;
      ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_SLONG, &first, 0, nullptr));
      ASSERT_GE(first, 1);
      ASSERT_LE(first, 5);
      SQLULEN got = std::min(r.sizes[1], (SQLULEN)(5 - (first - 1)));
      if (r.count) EXPECT_EQ(got, fetched);
      // Whatever the driver manager keeps for itself, the application's
      // pointer reads back as it set it.
      SQLPOINTER ptr = (SQLPOINTER)1;
      ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &ptr, 0, nullptr));
      EXPECT_EQ(r.count ? (SQLPOINTER)&fetched : nullptr, ptr);
      // So does the field of the row descriptor the attribute is (the
      // driver answers it from the attribute it was given).
      SQLHDESC ird = SQL_NULL_HDESC;
      ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
      ptr = (SQLPOINTER)1;
      ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(ird, 0, SQL_DESC_ROWS_PROCESSED_PTR, &ptr, 0, nullptr));
      EXPECT_EQ(r.count ? (SQLPOINTER)&fetched : nullptr, ptr);
      // Room for three rows; those beyond the rowset keep the fill.
      Guarded values(3 * kElem), inds(3 * sizeof(SQLLEN));
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, values.data(), kElem, inds.as<SQLLEN>()));
      SQLRETURN rc = SQLSetPos(h, 0, SQL_REFRESH, SQL_LOCK_NO_CHANGE);
      ASSERT_TRUE(SQL_SUCCEEDED(rc)) << testing::PrintToString(DiagStates(SQL_HANDLE_STMT, h));
      for (SQLULEN k = 0; k < got; k++) {
        SCOPED_TRACE(k);
        const char *want = kText[first - 1 + k];
        EXPECT_EQ(want, WideText(values.data() + k * kElem, kElem));
        EXPECT_EQ(WideLen(want), inds.as<SQLLEN>()[k]);
      }
      EXPECT_TRUE(values.Untouched(got * kElem));
      EXPECT_TRUE(values.GuardIntact());
      EXPECT_TRUE(inds.GuardIntact());
    }
}

// A wide value of a narrow driver read in pieces holds the statement off
// the short road of SQLGetData until the pieces are forgotten: a number
// of another column between two pieces leaves them; the column read in
// another type forgets them (the driver answers the next wide read); so
// does the next fetch.
TEST_F(FetchRoadsTest, PiecesHeldBetweenPlainReads) {
  SQLHSTMT h = Executed("narrow3");
  PlainRow(h, 1);
  PlainRow(h, 2);
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));  // row 3: two characters, six bytes
  // One character and the terminator a piece.
  SQLWCHAR w[2] = {};
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  EXPECT_EQ(WideZ("\xE6\x97\xA5")[0], w[0]);
  EXPECT_EQ(WideLen(kText[2]), ind);
  SQLINTEGER v = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 2, SQL_C_SLONG, &v, 0, &ind));
  EXPECT_EQ(3, v);
  drv_->ClearLog();
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  EXPECT_EQ(WideZ("\xE6\x9C\xAC")[0], w[0]);
  EXPECT_EQ((SQLLEN)sizeof(SQLWCHAR), ind);
  EXPECT_EQ(0, drv_->Count("SQLGetData"));  // from what is held

  // Row 4: a piece, then the next fetch forgets it: row 5 is read whole,
  // from the driver.
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  drv_->ClearLog();
  SQLWCHAR whole[8] = {};
  ASSERT_EQ(SQL_SUCCESS, SQLGetData(h, 1, SQL_C_WCHAR, whole, sizeof whole, &ind));
  EXPECT_EQ("last", Utf8(whole));
  EXPECT_EQ(WideLen("last"), ind);
  EXPECT_EQ(1, drv_->Count("SQLGetData"));

  // Row 5 again in pieces, then as narrow text, which forgets what is
  // held: the next wide read is the driver's.
  ASSERT_EQ(SQL_SUCCESS, SQLSetPos(h, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  char narrow[16] = {};
  SQLGetData(h, 1, SQL_C_CHAR, narrow, sizeof narrow, &ind);
  drv_->ClearLog();
  SQLGetData(h, 1, SQL_C_WCHAR, w, sizeof w, &ind);
  EXPECT_EQ(1, drv_->Count("SQLGetData"));
}

}  // namespace
