// api_fetch_bind.cpp - bound columns across widths: a narrow or wide
// caller on a narrow or Unicode driver, single rows and rowsets of three,
// column-wise and row-wise, with guard bytes after every bound element
// (and the arrays allocated to their exact size, for AddressSanitizer),
// non-ASCII text in C.UTF-8.  Wide columns on a narrow driver are widened
// in place after each fetch, for the rows fetched only; rebinding or
// unbinding a column ends its widening.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/guarded.h"
#include "support/result_fixture.h"

namespace {

using vuri_test::StmtWorld;
using vuri_test::TestDriver;
using vuri_test::Utf8;

const char *kName = "Gr\xC3\xB6\xC3\x9F" "e";  // 5 characters, 7 bytes
// Three rows: a non-ASCII text, a text too long for the elements below
// (17 characters), NULL; then a fourth row for the next rowset.
const char *kScript =
    "col a VARCHAR 40\n"
    "row \"Gr\\xC3\\xB6\\xC3\\x9F" "e\"\nrow abcdefghijklmnopq\nrow NULL\nrow last\n";
const unsigned char kFill = 0x5A;

class BindTest : public vuri_test::ResultFixture {
 protected:
  SQLHSTMT Stmt(const std::string &variant, const char *script_text = kScript) { return World(variant, script_text).Stmt(); }
};

// The text of one element: wide (UTF-8 of its characters) or narrow.
std::string ElementText(const unsigned char *p, SQLLEN bytes, bool wide) {
  if (wide) return Utf8(reinterpret_cast<const SQLWCHAR *>(p), bytes / sizeof(SQLWCHAR));
  return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), bytes));
}

struct Expect {
  const char *text;  // nullptr: the element is not looked at
  SQLLEN ind;
};

// Single rows: caller width x driver kind, with guard bytes after the
// element and after the indicator.
TEST_F(BindTest, SingleRowWidthTable) {
  struct Row {
    const char *variant;
    bool wide;
    Expect first, second;
  };
  const Row rows[] = {
      {"narrow3", true, {kName, 20}, {"abcdefghi", 68}},
      {"unicode3", true, {kName, 20}, {"abcdefghi", 68}},
      {"narrow3", false, {kName, 7}, {"abcdefghijklmnopq", 17}},
      {"unicode3", false, {kName, 7}, {"abcdefghijklmnopq", 17}},
  };
  const SQLLEN kBytes = 40;
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.variant) + (r.wide ? " wide" : " narrow"));
    SQLHSTMT h = Stmt(r.variant);
    struct {
      unsigned char value[kBytes];
      unsigned char guard[8];
      SQLLEN ind;
      unsigned char guard2[8];
    } b;
    memset(&b, kFill, sizeof b);
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, r.wide ? SQL_C_WCHAR : SQL_C_CHAR, b.value, kBytes, &b.ind));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    for (const Expect &e : {r.first, r.second}) {
      SQLRETURN rc = SQLFetch(h);
      EXPECT_TRUE(SQL_SUCCEEDED(rc));
      EXPECT_EQ(e.text, ElementText(b.value, kBytes, r.wide));
      EXPECT_EQ(e.ind, b.ind);
      for (unsigned char g : b.guard) EXPECT_EQ(kFill, g);
      for (unsigned char g : b.guard2) EXPECT_EQ(kFill, g);
    }
  }
}

// Rowsets of three through an ODBC 2 driver (SQLFetch runs as
// SQLExtendedFetch): column-wise arrays of exact size and row-wise rows
// with a guard after each element.  The driver fills two rows of the
// second rowset; the third element keeps what it held.
TEST_F(BindTest, RowsetWidthTable) {
  const SQLLEN kBytes = 40;
  const Expect first[3] = {{kName, 20}, {"abcdefghi", 68}, {nullptr, SQL_NULL_DATA}};
  for (bool row_wise : {false, true}) {
    SCOPED_TRACE(row_wise ? "row-wise" : "column-wise");
    SQLHSTMT h = Stmt("narrow2");
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)3, 0));
    struct RowBuf {
      unsigned char value[kBytes];
      unsigned char guard[8];
      SQLLEN ind;
    };
    // Column-wise: one exact array of values and one of indicators.
    std::unique_ptr<unsigned char[]> values(new unsigned char[3 * kBytes]);
    std::unique_ptr<SQLLEN[]> inds(new SQLLEN[3]);
    std::unique_ptr<RowBuf[]> rows(new RowBuf[3]);
    memset(values.get(), kFill, 3 * kBytes);
    memset(rows.get(), kFill, 3 * sizeof(RowBuf));
    for (int i = 0; i < 3; i++) inds[i] = -9;
    if (row_wise) {
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_BIND_TYPE, sizeof(RowBuf)));
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, rows[0].value, kBytes, &rows[0].ind));
    } else {
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, values.get(), kBytes, inds.get()));
    }
    auto value = [&](int i) { return row_wise ? rows[i].value : values.get() + i * kBytes; };
    auto ind = [&](int i) { return row_wise ? rows[i].ind : inds[i]; };
    auto guards_intact = [&] {
      if (!row_wise) return true;
      for (int i = 0; i < 3; i++)
        for (unsigned char g : rows[i].guard)
          if (g != kFill) return false;
      return true;
    };

    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLFetch(h));
    for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(i);
      if (first[i].text != nullptr) {
        EXPECT_EQ(first[i].text, ElementText(value(i), kBytes, true));
      }
      EXPECT_EQ(first[i].ind, ind(i));
    }
    EXPECT_TRUE(guards_intact());
    std::vector<unsigned char> third(value(2), value(2) + kBytes);

    EXPECT_EQ(SQL_SUCCESS, SQLFetch(h));
    EXPECT_EQ("last", ElementText(value(0), kBytes, true));
    EXPECT_EQ(16, ind(0));
    // Rows 2 and 3 of this rowset were not fetched: left alone.
    EXPECT_EQ("abcdefghi", ElementText(value(1), kBytes, true));
    EXPECT_EQ(0, memcmp(third.data(), value(2), kBytes));
    EXPECT_TRUE(guards_intact());
    EXPECT_EQ(SQL_NO_DATA, SQLFetch(h));
    EXPECT_EQ("last", ElementText(value(0), kBytes, true));
  }
}

// The application's own SQLExtendedFetch with no rows-fetched pointer:
// the count the driver reports still limits the widening.
TEST_F(BindTest, ExtendedFetchWithoutRowCountPointer) {
  SQLHSTMT h = Stmt("narrow3x", "col a VARCHAR 10\nrow one\nrow two\n");
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_ROWSET_SIZE, 3));
  const SQLLEN kBytes = 24;
  std::unique_ptr<unsigned char[]> values(new unsigned char[3 * kBytes]);
  memset(values.get(), kFill, 3 * kBytes);
  SQLLEN inds[3] = {-9, -9, -9};
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, values.get(), kBytes, inds));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  SQLUSMALLINT status[3];
  EXPECT_EQ(SQL_SUCCESS, SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, nullptr, status));
  EXPECT_EQ("one", ElementText(values.get(), kBytes, true));
  EXPECT_EQ("two", ElementText(values.get() + kBytes, kBytes, true));
  EXPECT_EQ(12, inds[1]);
  EXPECT_EQ(-9, inds[2]);
  for (SQLLEN i = 2 * kBytes; i < 3 * kBytes; i++) EXPECT_EQ(kFill, values[i]);
}

// Rebinding a wide column with another type, or unbinding it, ends its
// widening: the buffer then holds what the driver (or nobody) wrote.
TEST_F(BindTest, RebindAndUnbindEndWidening) {
  SQLHSTMT h = Stmt("narrow3", "col a VARCHAR 10\nrow one\nrow two\nrow six\nrow ten\n");
  SQLWCHAR w[10];
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_EQ("one", Utf8(w, 10));
  EXPECT_EQ(12, ind);

  char *n = reinterpret_cast<char *>(w);
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_CHAR, n, sizeof w, &ind));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_STREQ("two", n);
  EXPECT_EQ(3, ind);

  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, w, sizeof w, &ind));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_EQ("six", Utf8(w, 10));

  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, nullptr, 0, nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
  EXPECT_EQ("six", Utf8(w, 10));
  EXPECT_EQ(12, ind);
}

// Through SQL_ATTR_ROW_ARRAY_SIZE: an ODBC 3 driver keeps the rows-fetched
// pointer itself, and the driver manager asks it how many rows to widen;
// an ODBC 2 driver's count goes to the pointer the driver manager keeps.
TEST_F(BindTest, RowArraySizeWideningByDriverKind) {
  for (const char *variant : {"narrow3", "narrow2"}) {
    SCOPED_TRACE(variant);
    SQLHSTMT h = Stmt(variant, "col a VARCHAR 10\nrow one\nrow two\n");
    SQLULEN fetched = 99;
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    const SQLLEN kBytes = 24;
    std::unique_ptr<unsigned char[]> values(new unsigned char[3 * kBytes]);
    memset(values.get(), kFill, 3 * kBytes);
    SQLLEN inds[3] = {-9, -9, -9};
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, values.get(), kBytes, inds));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS, SQLFetchScroll(h, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(2u, fetched);
    EXPECT_EQ("one", ElementText(values.get(), kBytes, true));
    EXPECT_EQ("two", ElementText(values.get() + kBytes, kBytes, true));
    EXPECT_EQ(12, inds[1]);
    EXPECT_EQ(-9, inds[2]);
    for (SQLLEN i = 2 * kBytes; i < 3 * kBytes; i++) EXPECT_EQ(kFill, values[i]);
  }
}

}  // namespace

namespace {

// One rule for the length of a bound wide value from a narrow driver,
// whatever the buffer's size, 0 to 3 bytes (no room even for a
// terminator) included: the bytes of the whole value as wide text (26
// characters: 104), and SQL_NO_TOTAL kept where the driver cannot tell.
// SQLGetData follows the same rule.
TEST_F(BindTest, IndicatorsAgreeForEverySize) {
  const char *kAlphabet = "abcdefghijklmnopqrstuvwxyz";
  for (const char *column : {"col a VARCHAR 40\n", "col a VARCHAR 40 nototal\n"}) {
    bool no_total = strstr(column, "nototal") != nullptr;
    for (SQLLEN size = 0; size <= 16; size++) {
      SCOPED_TRACE(std::string(no_total ? "no total, " : "") + "size " + std::to_string(size));
      StmtWorld &w = World("narrow3", std::string(column) + "row " + kAlphabet + "\n");
      // Bound.
      SQLHSTMT h = w.Stmt();
      vuri_test::Guarded buf(size > 0 ? size : 1);
      SQLLEN ind = 0;
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, buf.data(), size, &ind));
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(h)));
      EXPECT_EQ(no_total ? SQL_NO_TOTAL : 104, ind);
      EXPECT_TRUE(buf.GuardIntact());
      // Read with SQLGetData.
      SQLHSTMT g = w.Stmt();
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(g, (SQLCHAR *)kQuery, SQL_NTS));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(g));
      vuri_test::Guarded piece(size > 0 ? size : 1);
      ind = 0;
      EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetData(g, 1, SQL_C_WCHAR, piece.data(), size, &ind));
      EXPECT_EQ(no_total ? SQL_NO_TOTAL : 104, ind);
      EXPECT_TRUE(piece.GuardIntact());
      worlds_.clear();
    }
  }
}

}  // namespace

// A length-only binding (no buffer, an indicator array) of SQL_C_WCHAR:
// the lengths come in bytes of wide text whatever the driver's width, for
// every row fetched (from a narrow driver four bytes a narrow byte, exact
// for ASCII and never short); NULL stays NULL; rows not fetched and the
// bytes after the array are not written.
TEST_F(BindTest, LengthOnlyWideBinding) {
  const char *script =
      "col a VARCHAR 40\nrow abcdefghijklmnopqrstuvwxyz\nrow NULL\nrow \"Zo\\xC3\\xAB\"\nrow last\n";
  for (const char *variant : {"narrow3", "unicode3", "narrow2"}) {
    SCOPED_TRACE(variant);
    const bool unicode = strcmp(variant, "unicode3") == 0;
    SQLHSTMT h = World(variant, script).Stmt();
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)3, 0));
    vuri_test::Guarded inds(3 * sizeof(SQLLEN));
    ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, nullptr, 0, inds.as<SQLLEN>()));
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(h)));
    EXPECT_EQ(104, inds.as<SQLLEN>()[0]);
    EXPECT_EQ(SQL_NULL_DATA, inds.as<SQLLEN>()[1]);
    EXPECT_EQ(unicode ? 12 : 16, inds.as<SQLLEN>()[2]);
    // The last rowset has one row: the other two keep their lengths.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLFetch(h)));
    EXPECT_EQ(16, inds.as<SQLLEN>()[0]);
    EXPECT_EQ(SQL_NULL_DATA, inds.as<SQLLEN>()[1]);
    EXPECT_EQ(unicode ? 12 : 16, inds.as<SQLLEN>()[2]);
    EXPECT_TRUE(inds.GuardIntact());
  }
}
