// api_fetch_rowset.cpp - how many rows a fetch writes and widens, and
// where.  The two rowset sizes of ODBC stay apart: SQLFetch and
// SQLFetchScroll fetch SQL_ATTR_ROW_ARRAY_SIZE rows, SQLExtendedFetch
// SQL_ROWSET_SIZE rows, whichever was set (by attribute, by option, by
// SQLSetScrollOptions, in either order) and whatever the driver's version
// (an ODBC 2 driver has one size, SQL_ROWSET_SIZE, for both).  Every array
// is allocated to the rows the called function may fetch, with guard bytes
// behind it, so the driver writing more rows or the driver manager
// widening more rows is caught (under AddressSanitizer at the first byte).
// Bind offsets: struct-relative bindings (the bound addresses are offsets
// from SQL_ATTR_ROW_BIND_OFFSET_PTR) and an offset that moves each fetch
// into a later block.
#include <stddef.h>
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

using vuri_test::DiagStates;
using vuri_test::Guarded;
using vuri_test::StmtWorld;
using vuri_test::Utf8;

// Seven rows of one column: non-ASCII text of two, three and four bytes a
// character, ASCII, the empty text and NULL.
const char *kValues[] = {"Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "a",
                         "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80", "", "bb", nullptr};
const SQLULEN kRows = 7;
const char *kScript =
    "col a VARCHAR 20\n"
    "row \"Zo\\xC3\\xAB\"\n"
    "row \"\\xE6\\x97\\xA5\\xE6\\x9C\\xAC\\xE8\\xAA\\x9E\"\n"
    "row a\n"
    "row \"\\xF0\\x9F\\x98\\x80x\\xF0\\x9F\\x98\\x80\"\n"
    "row \"\"\n"
    "row bb\n"
    "row NULL\n";

// The indicator a value gets in the caller's C type.
SQLLEN ExpectedInd(const char *utf8, bool wide) {
  if (utf8 == nullptr) return SQL_NULL_DATA;
  return wide ? (SQLLEN)((vuri_test::WideZ(utf8).size() - 1) * sizeof(SQLWCHAR)) : (SQLLEN)strlen(utf8);
}

std::string ElementText(const unsigned char *p, size_t bytes, bool wide) {
  if (wide) return Utf8(reinterpret_cast<const SQLWCHAR *>(p), bytes / sizeof(SQLWCHAR));
  return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), bytes));
}

const SQLULEN kArraySize = 3, kRowsetSize = 5;

// How the application sizes its rowsets.
enum class Sizes {
  kArray,             // SQL_ATTR_ROW_ARRAY_SIZE 3
  kRowsetAttr,        // SQL_ROWSET_SIZE 5 through SQLSetStmtAttr
  kRowsetOption,      // SQL_ROWSET_SIZE 5 through SQLSetStmtOption
  kArrayThenRowset,   // both, the row array size first
  kRowsetThenArray,   // both, the rowset size first
  kScrollOptions,     // SQLSetScrollOptions with a rowset of 5
};
const char *Name(Sizes s) {
  switch (s) {
    case Sizes::kArray: return "array size";
    case Sizes::kRowsetAttr: return "rowset size by attribute";
    case Sizes::kRowsetOption: return "rowset size by option";
    case Sizes::kArrayThenRowset: return "array then rowset";
    case Sizes::kRowsetThenArray: return "rowset then array";
    case Sizes::kScrollOptions: return "SQLSetScrollOptions";
  }
  return "";
}
bool SetsArray(Sizes s) { return s == Sizes::kArray || s == Sizes::kArrayThenRowset || s == Sizes::kRowsetThenArray; }
bool SetsRowset(Sizes s) { return s != Sizes::kArray; }

void ApplySizes(SQLHSTMT h, Sizes s) {
  auto array = [&] { ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)kArraySize, 0)); };
  auto rowset = [&] { ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ROWSET_SIZE, (SQLPOINTER)kRowsetSize, 0)); };
  switch (s) {
    case Sizes::kArray: array(); break;
    case Sizes::kRowsetAttr: rowset(); break;
    case Sizes::kRowsetOption: ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_ROWSET_SIZE, kRowsetSize)); break;
    case Sizes::kArrayThenRowset: array(); rowset(); break;
    case Sizes::kRowsetThenArray: rowset(); array(); break;
    case Sizes::kScrollOptions:
      ASSERT_EQ(SQL_SUCCESS, SQLSetScrollOptions(h, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, kRowsetSize))
          << vuri_test::DiagStates(SQL_HANDLE_STMT, h)[0];
      break;
  }
}

enum class Fetch { kFetch, kFetchScroll, kExtendedFetch };
const char *Name(Fetch f) {
  return f == Fetch::kFetch ? "SQLFetch" : f == Fetch::kFetchScroll ? "SQLFetchScroll" : "SQLExtendedFetch";
}

class RowsetTest : public vuri_test::ResultFixture {};

// Rowset sizes x fetch function x rows-fetched pointer x driver version x
// application version x C type: two fetches, each must write and widen
// exactly the rows it fetched (the second rowset of five is short), leave
// the rest of the arrays as they were and never pass their ends.
TEST_F(RowsetTest, RowsWrittenAndWidenedTable) {
  struct Driver {
    const char *variant;
    bool odbc2;
  };
  const Driver drivers[] = {{"narrow3x", false}, {"narrow2", true}};
  const Sizes sizes[] = {Sizes::kArray,           Sizes::kRowsetAttr,       Sizes::kRowsetOption,
                         Sizes::kArrayThenRowset, Sizes::kRowsetThenArray, Sizes::kScrollOptions};
  int cases = 0;
  for (const Driver &d : drivers)
    for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2})
      for (Sizes sz : sizes)
        for (Fetch f : {Fetch::kFetch, Fetch::kFetchScroll, Fetch::kExtendedFetch})
          for (bool counted : {true, false})
            for (bool wide : {false, true}) {
              // An ODBC 2 application knows only the ODBC 2 calls.
              if (app == SQL_OV_ODBC2 &&
                  (f == Fetch::kFetchScroll || (sz != Sizes::kRowsetOption && sz != Sizes::kScrollOptions)))
                continue;
              // SQLFetch has no count of its own in ODBC 2.
              if (app == SQL_OV_ODBC2 && f == Fetch::kFetch && counted) continue;
              SCOPED_TRACE(std::string(d.variant) + (app == SQL_OV_ODBC2 ? " ODBC 2 app, " : ", ") + Name(sz) +
                           ", " + Name(f) + (counted ? ", counted" : ", no count") + (wide ? ", WCHAR" : ", CHAR"));
              cases++;
              SQLHSTMT h = World(d.variant, kScript, app).Stmt();
              ApplySizes(h, sz);
              if (HasFatalFailure()) return;
              // The rows the called function may fetch.
              SQLULEN array = SetsArray(sz) ? kArraySize : 1, rowset = SetsRowset(sz) ? kRowsetSize : 1;
              SQLULEN n = f == Fetch::kExtendedFetch ? rowset : array;
              // An ODBC 2 application's SQLFetch on an ODBC 2 driver is the
              // driver's own, one row at a time.
              if (app == SQL_OV_ODBC2 && f == Fetch::kFetch && d.odbc2) n = 1;

              const size_t elem = wide ? 40 : 20;
              Guarded values(n * elem), inds(n * sizeof(SQLLEN)), status(n * sizeof(SQLUSMALLINT));
              SQLULEN fetched = 99;
              if (counted && f != Fetch::kExtendedFetch) {
                ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
              }
              ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, wide ? SQL_C_WCHAR : SQL_C_CHAR, values.data(), (SQLLEN)elem,
                                                inds.as<SQLLEN>()));
              ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));

              SQLULEN start = 0;
              for (int round = 0; round < 2; round++) {
                SCOPED_TRACE("fetch " + std::to_string(round + 1));
                std::vector<unsigned char> before(values.data(), values.data() + values.size());
                std::vector<unsigned char> ind_before(inds.data(), inds.data() + inds.size());
                SQLRETURN rc;
                switch (f) {
                  case Fetch::kFetch: rc = SQLFetch(h); break;
                  case Fetch::kFetchScroll: rc = SQLFetchScroll(h, SQL_FETCH_NEXT, 0); break;
                  default:
                    rc = SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, counted ? &fetched : nullptr,
                                          status.as<SQLUSMALLINT>());
                    break;
                }
                ASSERT_TRUE(SQL_SUCCEEDED(rc)) << rc << " " << DiagStates(SQL_HANDLE_STMT, h)[0];
                SQLULEN got = kRows - start < n ? kRows - start : n;
                if (counted) {
                  EXPECT_EQ(got, fetched);
                }
                for (SQLULEN k = 0; k < n; k++) {
                  SCOPED_TRACE("row " + std::to_string(k));
                  const unsigned char *v = values.data() + k * elem;
                  SQLLEN ind = inds.as<SQLLEN>()[k];
                  if (k < got) {
                    const char *want = kValues[start + k];
                    EXPECT_EQ(ExpectedInd(want, wide), ind);
                    if (want != nullptr) {
                      EXPECT_EQ(want, ElementText(v, elem, wide));
                    }
                  } else {
                    // Not fetched: left as it was.
                    EXPECT_EQ(0, memcmp(before.data() + k * elem, v, elem));
                    EXPECT_EQ(0, memcmp(ind_before.data() + k * sizeof(SQLLEN), &ind, sizeof ind));
                  }
                }
                EXPECT_TRUE(values.GuardIntact());
                EXPECT_TRUE(inds.GuardIntact());
                EXPECT_TRUE(status.GuardIntact());
                start += got;
              }
            }
  EXPECT_EQ(168, cases);
}

// An ODBC 2 driver has one size: a fetch that needs the other sets it for
// the call, and what the application set is what it reads afterwards.
TEST_F(RowsetTest, Odbc2DriverRowsetPutBack) {
  SQLHSTMT h = World("narrow2", kScript).Stmt();
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtOption(h, SQL_ROWSET_SIZE, kRowsetSize));
  Guarded values(20), inds(sizeof(SQLLEN));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_CHAR, values.data(), 20, inds.as<SQLLEN>()));
  ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
  drv_->ClearLog();
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));  // one row: the row array size
  EXPECT_EQ(1, drv_->Last("SQLSetStmtOption").Num("Param")) << drv_->LogText();
  EXPECT_TRUE(values.GuardIntact());
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));  // the driver still holds 1: no call
  EXPECT_EQ(1, drv_->Count("SQLSetStmtOption"));
  SQLULEN size = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(h, SQL_ROWSET_SIZE, &size, 0, nullptr));
  EXPECT_EQ(kRowsetSize, size);
  ASSERT_EQ(SQL_SUCCESS, SQLGetStmtOption(h, SQL_ROWSET_SIZE, &size));
  EXPECT_EQ(kRowsetSize, size);
}

// Bound addresses that are offsets into a structure, found through
// SQL_ATTR_ROW_BIND_OFFSET_PTR; and an offset that moves each fetch into
// a later block of the same buffer, so the block at the bound address
// must not be rewritten.
TEST_F(RowsetTest, RowBindOffsets) {
  // Nothing at offset 0: a NULL address would unbind the column.
  struct Row {
    char pad[8];
    SQLWCHAR name[10];
    SQLLEN name_ind;
  };
  for (const char *variant : {"narrow3", "narrow2", "unicode3"}) {
    SCOPED_TRACE(variant);
    // Struct-relative, row-wise, three rows a fetch.
    {
      SQLHSTMT h = World(variant, kScript).Stmt();
      SQLRETURN rc = SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(Row), 0);
      ASSERT_EQ(SQL_SUCCESS, rc);
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)3, 0));
      Guarded block(3 * sizeof(Row));
      SQLLEN offset = (SQLLEN)(uintptr_t)block.data();
      rc = SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0);
      if (strcmp(variant, "narrow2") == 0) {
        // An ODBC 2 driver knows no bind offset: nothing is bound by it.
        EXPECT_EQ(SQL_ERROR, rc);
        EXPECT_EQ("IM001", DiagStates(SQL_HANDLE_STMT, h).at(0));
        continue;
      }
      ASSERT_EQ(SQL_SUCCESS, rc);
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, (SQLPOINTER)offsetof(Row, name), sizeof(Row::name),
                                        (SQLLEN *)offsetof(Row, name_ind)));
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
      const Row *rows = block.as<Row>();
      for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(kValues[k], Utf8(rows[k].name, 10));
        EXPECT_EQ(ExpectedInd(kValues[k], true), rows[k].name_ind);
      }
      EXPECT_TRUE(block.GuardIntact());
    }
    // Column-wise blocks: each fetch moves the offset one block on.
    {
      SQLHSTMT h = World(variant, kScript).Stmt();
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)2, 0));
      const size_t elem = 40;
      struct Block {
        unsigned char values[2 * elem];
        SQLLEN inds[2];
      };
      Guarded blocks(3 * sizeof(Block));
      SQLLEN offset = 0;
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0));
      Block *b = blocks.as<Block>();
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, b[0].values, elem, b[0].inds));
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      for (int blk = 0; blk < 3; blk++) {
        SCOPED_TRACE("block " + std::to_string(blk));
        offset = (SQLLEN)(blk * sizeof(Block));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(h));
        for (int k = 0; k < 2; k++) {
          const char *want = kValues[2 * blk + k];
          EXPECT_EQ(ExpectedInd(want, true), b[blk].inds[k]);
          if (want != nullptr) {
            EXPECT_EQ(want, ElementText(b[blk].values + k * elem, elem, true));
          }
        }
        // The blocks of earlier fetches keep what they got.
        for (int done = 0; done < blk; done++)
          EXPECT_EQ(kValues[2 * done], ElementText(b[done].values, elem, true));
        // Later blocks are untouched.
        EXPECT_TRUE(blocks.Untouched((blk + 1) * sizeof(Block)));
      }
      EXPECT_TRUE(blocks.GuardIntact());
    }
  }
}

}  // namespace

// SQLSetPos SQL_REFRESH of a short last rowset: the rows fetched are
// written and widened again, the rest of the arrays stay as the
// application had them, with or without a row status array.
TEST_F(RowsetTest, RefreshOfAShortRowset) {
  for (const char *variant : {"narrow3", "narrow2"})
    for (bool with_status : {false, true}) {
      SCOPED_TRACE(std::string(variant) + (with_status ? ", row status" : ", no row status"));
      SQLHSTMT h = World(variant, kScript).Stmt();
      const SQLULEN n = 4;
      const size_t elem = 40;
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)n, 0));
      Guarded values(n * elem), inds(n * sizeof(SQLLEN)), status(n * sizeof(SQLUSMALLINT));
      if (with_status) {
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0));
      }
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, values.data(), (SQLLEN)elem, inds.as<SQLLEN>()));
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)kQuery, SQL_NTS));
      ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(h, SQL_FETCH_NEXT, 0)));
      ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(h, SQL_FETCH_NEXT, 0)));  // rows 5 to 7 of 7
      // The fourth element: the application's own.
      std::vector<SQLWCHAR> mine = vuri_test::WideZ("mine");
      memcpy(values.data() + 3 * elem, mine.data(), mine.size() * sizeof(SQLWCHAR));
      inds.as<SQLLEN>()[3] = 16;
      std::vector<unsigned char> before(values.data() + 3 * elem, values.data() + 4 * elem);
      SQLRETURN rc = SQLSetPos(h, 0, SQL_REFRESH, SQL_LOCK_NO_CHANGE);
      ASSERT_TRUE(SQL_SUCCEEDED(rc)) << rc << " " << testing::PrintToString(DiagStates(SQL_HANDLE_STMT, h));
      for (SQLULEN k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const char *want = kValues[4 + k];
        EXPECT_EQ(ExpectedInd(want, true), inds.as<SQLLEN>()[k]);
        if (want != nullptr) {
          EXPECT_EQ(want, ElementText(values.data() + k * elem, elem, true));
        }
      }
      EXPECT_EQ(before, std::vector<unsigned char>(values.data() + 3 * elem, values.data() + 4 * elem));
      EXPECT_EQ(16, inds.as<SQLLEN>()[3]);
      EXPECT_TRUE(values.GuardIntact());
      EXPECT_TRUE(inds.GuardIntact());
    }
}
