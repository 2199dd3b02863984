// api_param_arrays_sqlite.cpp - parameter arrays on the real SQLite ODBC
// driver (a narrow ODBC 3 driver): paramset sizes 1, 3 and 100, for an
// ODBC 3 and an ODBC 2 application, bound column-wise and row-wise, as
// SQL_C_CHAR and SQL_C_WCHAR, with non-ASCII text, NULL and the empty
// text; every row is read back from the database file with SQLite itself
// and must be exactly what the application bound.
#include <stddef.h>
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
using vuri_test::WideZ;

class SqliteParamArrayTest : public vuri_test::SqliteFixture {};

const char *kNames[] = {"Zo\xC3\xAB", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "plain ascii",
                        "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80", "", "Gr\xC3\xBC\xC3\x9F" "e"};

// Row i of a test: its name, or nullptr for NULL (every seventh row).
const char *NameOf(size_t i) { return i % 7 == 6 ? nullptr : kNames[i % 6]; }

// Elements of the arrays: room for the longest name and its terminator.
const size_t kChars = 16;

struct Layout {
  size_t stride;      // bytes from one row's value to the next
  size_t ind_stride;  // ... and from one row's indicator to the next
  size_t value_at;    // where row 0's value lies in the memory
  size_t ind_at;      // ... and its indicator
  size_t bytes;       // the memory's size
};

// The memory for rows rows of one parameter of elem bytes, row-wise
// (one structure a row: the id, its indicator, the name, its indicator)
// or column-wise (the names, then the indicators).
Layout LayoutOf(size_t rows, size_t elem, bool row_wise) {
  if (row_wise) {
    size_t row = sizeof(SQLINTEGER) + sizeof(SQLLEN) + elem + sizeof(SQLLEN);
    row = (row + 7) / 8 * 8;
    return {row, row, sizeof(SQLINTEGER) + 4 + sizeof(SQLLEN), sizeof(SQLINTEGER) + 4 + sizeof(SQLLEN) + elem,
            rows * row};
  }
  return {elem, sizeof(SQLLEN), 0, rows * elem, rows * (elem + sizeof(SQLLEN))};
}

TEST_F(SqliteParamArrayTest, EveryRowReachesTheDatabase) {
  for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2})
    for (bool row_wise : {false, true})
      for (bool wide : {false, true})
        for (size_t rows : {(size_t)1, (size_t)3, (size_t)100}) {
          SCOPED_TRACE(std::string(app == SQL_OV_ODBC3 ? "ODBC 3" : "ODBC 2") +
                       (row_wise ? " row-wise" : " column-wise") + (wide ? " WCHAR " : " CHAR ") +
                       std::to_string(rows));
          unlink(db().c_str());
          StmtWorld w(kDsn, app);
          ASSERT_TRUE(w.connected());
          SQLHSTMT h = w.Stmt();
          ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"CREATE TABLE t (id INTEGER, name TEXT)", SQL_NTS));

          const size_t elem = wide ? kChars * sizeof(SQLWCHAR) : kChars;
          Layout l = LayoutOf(rows, elem, row_wise);
          Guarded mem(l.bytes);
          // Ids: their own exact array column-wise, in the rows row-wise.
          Guarded ids(rows * sizeof(SQLINTEGER)), id_inds(rows * sizeof(SQLLEN));
          for (size_t i = 0; i < rows; i++) {
            SQLINTEGER id = (SQLINTEGER)i + 1;
            SQLLEN zero = 0;
            if (row_wise) {
              memcpy(mem.data() + i * l.stride, &id, sizeof id);
              memcpy(mem.data() + i * l.stride + sizeof(SQLINTEGER) + 4, &zero, sizeof zero);
            } else {
              memcpy(ids.data() + i * sizeof id, &id, sizeof id);
              memcpy(id_inds.data() + i * sizeof zero, &zero, sizeof zero);
            }
            const char *name = NameOf(i);
            SQLLEN ind = SQL_NULL_DATA;
            unsigned char *v = mem.data() + l.value_at + i * l.stride;
            if (name != nullptr && wide) {
              std::vector<SQLWCHAR> w16 = WideZ(name);
              memcpy(v, w16.data(), w16.size() * sizeof(SQLWCHAR));
              ind = i % 2 ? SQL_NTS : (SQLLEN)((w16.size() - 1) * sizeof(SQLWCHAR));
            } else if (name != nullptr) {
              memcpy(v, name, strlen(name) + 1);
              ind = i % 2 ? SQL_NTS : (SQLLEN)strlen(name);
            }
            memcpy(mem.data() + l.ind_at + i * l.ind_stride, &ind, sizeof ind);
          }
          std::vector<unsigned char> before(mem.data(), mem.data() + mem.size());

          // The ODBC 3 attributes for both application versions: this
          // driver's own SQLParamOptions, which an ODBC 2 application's call
          // reaches, answers IM001.
          SQLULEN processed = 0;
          ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)rows, 0));
          ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
          if (row_wise) {
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)l.stride, 0));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, mem.data(),
                                                    0, (SQLLEN *)(mem.data() + sizeof(SQLINTEGER) + 4)));
          } else {
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids.data(),
                                                    0, id_inds.as<SQLLEN>()));
          }
          ASSERT_EQ(SQL_SUCCESS,
                    SQLBindParameter(h, 2, SQL_PARAM_INPUT, wide ? SQL_C_WCHAR : SQL_C_CHAR,
                                     wide ? SQL_WVARCHAR : SQL_VARCHAR, kChars - 1, 0, mem.data() + l.value_at,
                                     (SQLLEN)elem, (SQLLEN *)(mem.data() + l.ind_at)));
          SQLRETURN rc = SQLExecDirect(h, (SQLCHAR *)"INSERT INTO t VALUES (?, ?)", SQL_NTS);
          ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DiagStates(SQL_HANDLE_STMT, h)[0];
          EXPECT_EQ(rows, processed);
          // The application's arrays read as it wrote them.
          EXPECT_EQ(0, memcmp(before.data(), mem.data(), mem.size()));
          EXPECT_TRUE(mem.GuardIntact());
          EXPECT_TRUE(ids.GuardIntact());
          EXPECT_TRUE(id_inds.GuardIntact());
          EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, h));

          std::vector<std::string> want;
          for (size_t i = 0; i < rows; i++)
            want.push_back(std::to_string(i + 1) + "|" + (NameOf(i) != nullptr ? NameOf(i) : "NULL"));
          EXPECT_EQ(want, FileRows("SELECT id, name FROM t ORDER BY id"));
        }
}

}  // namespace
