// api_setpos_sqlite.cpp - positioned updates and bulk adds with a column
// bound as SQL_C_WCHAR on the real SQLite driver (a narrow driver):
// SQLSetPos SQL_UPDATE of one row and of the whole rowset, and
// SQLBulkOperations SQL_ADD, rowsets of one and three rows, column-wise
// and row-wise, lengths and SQL_NTS, with values that fill the wide
// buffer.  The database, read with SQLite itself, holds exactly the text
// sent; the application's buffers read as before each call; nothing is
// written past them.  A value longer than the wide buffer comes back cut
// at a whole character, with 01004 and its whole length.
#include <string.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/diag_check.h"
#include "support/guarded.h"
#include "support/sqlite_fixture.h"
#include "support/stmt_helpers.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::Guarded;
using vuri_test::StmtWorld;
using vuri_test::Utf8;
using vuri_test::WideZ;

class SqliteSetPosTest : public vuri_test::SqliteFixture {
 protected:
  void Exec(SQLHSTMT h, const char *sql) {
    ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)sql, SQL_NTS)) << DiagStates(SQL_HANDLE_STMT, h)[0];
  }
  // The table t (id, name) with the rows of the VALUES list, and the
  // statement set for a static cursor with locking and rowsets of rows.
  void UpdatableRowsets(SQLHSTMT h, const char *values, SQLULEN rows) {
    Exec(h, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
    Exec(h, (std::string("INSERT INTO t VALUES ") + values).c_str());
    ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_CONCURRENCY, (SQLPOINTER)SQL_CONCUR_LOCK, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)rows, 0));
  }
};

// Three characters at most: the wide buffer of four characters holds them
// and a terminator, and nothing more.
const char *kNew[] = {"Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80"};
const size_t kElem = 4 * sizeof(SQLWCHAR);

TEST_F(SqliteSetPosTest, WideColumnUpdatesAndAdds) {
  enum Op { kUpdateOne, kUpdateAll, kBulkAdd };
  for (Op op : {kUpdateOne, kUpdateAll, kBulkAdd})
    for (SQLULEN rows : {(SQLULEN)1, (SQLULEN)3})
      for (bool row_wise : {false, true})
        for (bool nts : {false, true}) {
          SCOPED_TRACE(std::string(op == kUpdateOne ? "update one" : op == kUpdateAll ? "update all" : "bulk add") +
                       ", rows " + std::to_string(rows) + (row_wise ? ", row-wise" : ", column-wise") +
                       (nts ? ", SQL_NTS" : ", length"));
          unlink(db().c_str());
          StmtWorld w(kDsn);
          ASSERT_TRUE(w.connected());
          SQLHSTMT h = w.Stmt();
          UpdatableRowsets(h, "(1, 'one'), (2, 'two'), (3, 'six')", rows);
          if (HasFatalFailure()) return;

          // Row-wise: one structure a row; column-wise: exact arrays.
          struct Row {
            SQLINTEGER id;
            SQLLEN id_ind;
            SQLWCHAR name[4];
            SQLLEN name_ind;
          };
          Guarded rowbuf(rows * sizeof(Row));
          Guarded ids(rows * sizeof(SQLINTEGER)), id_inds(rows * sizeof(SQLLEN));
          Guarded names(rows * kElem), name_inds(rows * sizeof(SQLLEN));
          Row *r = rowbuf.as<Row>();
          auto id_at = [&](SQLULEN i) { return row_wise ? &r[i].id : ids.as<SQLINTEGER>() + i; };
          auto name_at = [&](SQLULEN i) { return row_wise ? r[i].name : names.as<SQLWCHAR>() + 4 * i; };
          auto ind_at = [&](SQLULEN i) { return row_wise ? &r[i].name_ind : name_inds.as<SQLLEN>() + i; };
          if (row_wise) {
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)sizeof(Row), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_SLONG, &r[0].id, 0, &r[0].id_ind));
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 2, SQL_C_WCHAR, r[0].name, kElem, &r[0].name_ind));
          } else {
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_SLONG, ids.data(), 0, id_inds.as<SQLLEN>()));
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 2, SQL_C_WCHAR, names.data(), kElem, name_inds.as<SQLLEN>()));
          }
          Exec(h, "SELECT id, name FROM t ORDER BY id");
          ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(h, SQL_FETCH_NEXT, 0)));
          const char *fetched[] = {"one", "two", "six"};
          for (SQLULEN i = 0; i < rows; i++) EXPECT_EQ(fetched[i], Utf8(name_at(i), 4));

          // The new values, in the application's buffers.
          auto put = [&](SQLULEN i, const char *utf8) {
            std::vector<SQLWCHAR> wv = WideZ(utf8);
            memcpy(name_at(i), wv.data(), wv.size() * sizeof(SQLWCHAR));
            *ind_at(i) = nts ? SQL_NTS : (SQLLEN)((wv.size() - 1) * sizeof(SQLWCHAR));
          };
          std::vector<std::string> want = {"1|one", "2|two", "3|six"};
          auto snapshot = [&] {
            std::vector<unsigned char> b(rowbuf.data(), rowbuf.data() + rowbuf.size());
            b.insert(b.end(), names.data(), names.data() + names.size());
            b.insert(b.end(), name_inds.data(), name_inds.data() + name_inds.size());
            return b;
          };
          SQLRETURN rc = SQL_SUCCESS;
          if (op == kUpdateOne) {
            // Each row of the rowset on its own, by its number.
            for (SQLULEN i = 0; i < rows; i++) {
              put(i, kNew[i]);
              std::vector<unsigned char> before = snapshot();
              rc = SQLSetPos(h, (SQLSETPOSIROW)(i + 1), SQL_UPDATE, SQL_LOCK_NO_CHANGE);
              ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
              EXPECT_EQ(before, snapshot());
              want[i] = std::to_string(i + 1) + "|" + kNew[i];
            }
          } else if (op == kUpdateAll) {
            for (SQLULEN i = 0; i < rows; i++) put(i, kNew[i]);
            std::vector<unsigned char> before = snapshot();
            rc = SQLSetPos(h, 0, SQL_UPDATE, SQL_LOCK_NO_CHANGE);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
            EXPECT_EQ(before, snapshot());
            for (SQLULEN i = 0; i < rows; i++) want[i] = std::to_string(i + 1) + "|" + kNew[i];
          } else {
            for (SQLULEN i = 0; i < rows; i++) {
              *id_at(i) = (SQLINTEGER)(10 + i);
              put(i, kNew[i]);
            }
            std::vector<unsigned char> before = snapshot();
            rc = SQLBulkOperations(h, SQL_ADD);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
            EXPECT_EQ(before, snapshot());
            for (SQLULEN i = 0; i < rows; i++) want.push_back(std::to_string(10 + i) + "|" + kNew[i]);
          }
          if (op != kBulkAdd) {
            // A refresh fills the buffers again, widened as by a fetch
            // (this driver's static cursor gives the rows as fetched).
            for (SQLULEN i = 0; i < rows; i++) put(i, "?");
            rc = SQLSetPos(h, 0, SQL_REFRESH, SQL_LOCK_NO_CHANGE);
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
            for (SQLULEN i = 0; i < rows; i++) {
              EXPECT_EQ(fetched[i], Utf8(name_at(i), 4));
              EXPECT_EQ((SQLLEN)(3 * sizeof(SQLWCHAR)), *ind_at(i));
            }
          }
          EXPECT_TRUE(rowbuf.GuardIntact());
          EXPECT_TRUE(ids.GuardIntact());
          EXPECT_TRUE(id_inds.GuardIntact());
          EXPECT_TRUE(names.GuardIntact());
          EXPECT_TRUE(name_inds.GuardIntact());
          EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));
          EXPECT_EQ(want, FileRows("SELECT id, name FROM t ORDER BY id"));
        }
}

// Fetching into a wide buffer that cannot hold the whole value: cut at a
// whole character, 01004, the whole value's length; a value that fits is
// never cut, whatever its narrow length.
TEST_F(SqliteSetPosTest, FetchCutsAtAWholeCharacter) {
  StmtWorld w(kDsn);
  ASSERT_TRUE(w.connected());
  SQLHSTMT h = w.Stmt();
  Exec(h, "CREATE TABLE t (id INTEGER, name TEXT)");
  Exec(h, "INSERT INTO t VALUES (1, '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E'), (2, 'Zo\xC3\xAB Zo\xC3\xAB'), (3, 'abc')");
  Guarded name(kElem);
  SQLLEN ind = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, name.data(), kElem, &ind));
  Exec(h, "SELECT name FROM t ORDER BY id");
  struct Want {
    SQLRETURN rc;
    const char *text;
    SQLLEN ind;
  };
  const Want wants[] = {{SQL_SUCCESS, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 12},
                        {SQL_SUCCESS_WITH_INFO, "Zo\xC3\xAB", 28},
                        {SQL_SUCCESS, "abc", 12}};
  for (const Want &wnt : wants) {
    SCOPED_TRACE(wnt.text);
    EXPECT_EQ(wnt.rc, SQLFetch(h));
    if (wnt.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ("01004", DiagStates(SQL_HANDLE_STMT, h).at(0));
    }
    EXPECT_EQ(wnt.text, Utf8(name.as<SQLWCHAR>(), 4));
    EXPECT_EQ(wnt.ind, ind);
    EXPECT_TRUE(name.GuardIntact());
  }
}

// A row number beyond the rowset's arrays is the driver's to refuse, and
// the driver manager reads and writes nothing for it (it narrowed the
// wide values of row 9 of a three-row array in place, past the array).
TEST_F(SqliteSetPosTest, RowsBeyondTheArrays) {
  StmtWorld w(kDsn);
  ASSERT_TRUE(w.connected());
  SQLHSTMT h = w.Stmt();
  UpdatableRowsets(h, "(1, 'one'), (2, 'two'), (3, 'six'), (4, 'Zo\xC3\xAB'), (5, '\xE6\x97\xA5')", 3);
  if (HasFatalFailure()) return;
  Guarded names(3 * kElem), inds(3 * sizeof(SQLLEN));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(h, 1, SQL_C_WCHAR, names.data(), kElem, inds.as<SQLLEN>()));
  Exec(h, "SELECT name FROM t ORDER BY id");
  ASSERT_TRUE(SQL_SUCCEEDED(SQLFetchScroll(h, SQL_FETCH_NEXT, 0)));
  std::vector<unsigned char> before(names.data(), names.data() + names.size());
  for (SQLUSMALLINT op : {(SQLUSMALLINT)SQL_UPDATE, (SQLUSMALLINT)SQL_REFRESH}) {
    SCOPED_TRACE(op);
    for (SQLSETPOSIROW row : {(SQLSETPOSIROW)4, (SQLSETPOSIROW)9, (SQLSETPOSIROW)1000}) {
      EXPECT_EQ(SQL_ERROR, SQLSetPos(h, row, op, SQL_LOCK_NO_CHANGE));
      EXPECT_EQ(before, std::vector<unsigned char>(names.data(), names.data() + names.size()));
    }
  }
  EXPECT_TRUE(names.GuardIntact());
  EXPECT_TRUE(inds.GuardIntact());
  EXPECT_EQ((std::vector<std::string>{"1|one", "2|two", "3|six", "4|Zo\xC3\xAB", "5|\xE6\x97\xA5"}),
            FileRows("SELECT id, name FROM t ORDER BY id"));
}

}  // namespace
