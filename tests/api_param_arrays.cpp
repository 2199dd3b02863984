// api_param_arrays.cpp - parameter arrays as applications bind them: with
// SQL_ATTR_PARAM_BIND_OFFSET_PTR (struct-relative bindings, whose bound
// addresses are only offsets until the statement executes, and an offset
// that moves each execution to another block), row-wise and column-wise,
// narrow and wide, for both application versions.  Every row must reach
// the driver as the application wrote it, and the application's buffers
// must read as before afterwards.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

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
using vuri_test::DriverCall;
using vuri_test::Guarded;
using vuri_test::WideZ;

class ParamArrayTest : public vuri_test::ResultFixture {};

// Writes UTF-8 text as wide characters and a terminator into dst (room
// for the whole text); returns its length in bytes.
SQLLEN PutWide(SQLWCHAR *dst, const char *utf8) {
  std::vector<SQLWCHAR> w = WideZ(utf8);
  memcpy(dst, w.data(), w.size() * sizeof(SQLWCHAR));
  return (SQLLEN)((w.size() - 1) * sizeof(SQLWCHAR));
}

// Struct-relative bindings: the bound addresses are offsets into a row
// structure and SQL_ATTR_PARAM_BIND_OFFSET_PTR holds where the rows are.
// Nothing may be read at those addresses when the parameters are bound;
// each execution reads the block the offset names then.
TEST_F(ParamArrayTest, StructRelativeBindingsAndMovingBlocks) {
  // Nothing at offset 0: a NULL address would mean "no buffer".
  struct Row {
    char pad[8];
    SQLINTEGER id;
    SQLLEN id_ind;
    SQLWCHAR name[12];
    SQLLEN name_ind;
  };
  struct Value {
    SQLINTEGER id;
    const char *name;  // nullptr: NULL
    bool nts;
  };
  const Value blocks[2][3] = {
      {{1, "Zo\xC3\xAB", false}, {2, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true}, {3, nullptr, false}},
      {{4, "a", true}, {5, "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80", false}, {6, "", false}},
  };
  for (const char *variant : {"narrow3", "unicode3"}) {
    for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2}) {
      SCOPED_TRACE(std::string(variant) + (app == SQL_OV_ODBC2 ? " ODBC 2 app" : ""));
      SQLHSTMT h = World(variant, "", app).Stmt();
      Guarded mem(6 * sizeof(Row));
      Row *rows = mem.as<Row>();
      for (int b = 0; b < 2; b++)
        for (int r = 0; r < 3; r++) {
          Row &row = rows[3 * b + r];
          const Value &v = blocks[b][r];
          row.id = v.id;
          row.id_ind = 0;
          if (v.name == nullptr) {
            row.name_ind = SQL_NULL_DATA;
          } else {
            SQLLEN len = PutWide(row.name, v.name);
            row.name_ind = v.nts ? SQL_NTS : len;
          }
        }
      std::vector<unsigned char> before(mem.data(), mem.data() + mem.size());

      SQLLEN offset = 0;
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)sizeof(Row), 0));
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)3, 0));
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset, 0));
      ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                              (SQLPOINTER)offsetof(Row, id), 0, (SQLLEN *)offsetof(Row, id_ind)));
      ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 11, 0,
                                              (SQLPOINTER)offsetof(Row, name), sizeof(Row::name),
                                              (SQLLEN *)offsetof(Row, name_ind)));
      ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"insert into t values (?, ?)", SQL_NTS));
      for (int b = 0; b < 2; b++) {
        SCOPED_TRACE("block " + std::to_string(b));
        offset = (SQLLEN)(uintptr_t)(rows + 3 * b);
        drv_->ClearLog();
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(h)) << DiagStates(SQL_HANDLE_STMT, h)[0];
        std::vector<DriverCall> params = drv_->Calls("@PARAM");
        ASSERT_EQ(6u, params.size()) << drv_->LogText();
        for (int r = 0; r < 3; r++) {
          SCOPED_TRACE(r);
          const Value &v = blocks[b][r];
          EXPECT_EQ(std::to_string(v.id), params[r].Raw("Value"));
          const DriverCall &name = params[3 + r];
          if (v.name == nullptr) {
            EXPECT_EQ("NULL", name.Raw("Value"));
          } else {
            EXPECT_EQ(v.name, name.Text("Value")) << name.line;
          }
        }
        // The application's rows read as it wrote them.
        EXPECT_EQ(0, memcmp(before.data(), mem.data(), mem.size()));
      }
      EXPECT_TRUE(mem.GuardIntact());
    }
  }
}

// Arrays of three rows of an id and a name, for both application versions,
// column-wise and row-wise, as SQL_C_CHAR and SQL_C_WCHAR, on narrow and
// Unicode ODBC 3 drivers and an ODBC 2 driver (which knows no row-wise
// parameters, and learns the paramset size through SQLParamOptions): the
// driver reads every row as the application wrote it, and the
// application's arrays read as before afterwards.
TEST_F(ParamArrayTest, ArraysReachTheDriverWhole) {
  const char *names[3] = {"Zo\xC3\xAB", nullptr, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
  const size_t kChars = 12;
  for (const char *variant : {"narrow3", "unicode3", "narrow2"})
    for (SQLINTEGER app : {SQL_OV_ODBC3, SQL_OV_ODBC2})
      for (bool row_wise : {false, true})
        for (bool wide : {false, true}) {
          bool odbc2 = strcmp(variant, "narrow2") == 0;
          if (odbc2 && row_wise) continue;
          SCOPED_TRACE(std::string(variant) + (app == SQL_OV_ODBC2 ? " ODBC 2 app" : "") +
                       (row_wise ? " row-wise" : " column-wise") + (wide ? " WCHAR" : " CHAR"));
          SQLHSTMT h = World(variant, "", app).Stmt();
          const size_t elem = wide ? kChars * sizeof(SQLWCHAR) : kChars;
          // Row-wise: id, id indicator, name indicator, name in one row,
          // whole rows of SQLLEN alignment.
          const size_t row = (sizeof(SQLLEN) * 3 + elem + 7) / 8 * 8;
          Guarded ids(row_wise ? 3 * row : 3 * sizeof(SQLINTEGER)), id_inds(3 * sizeof(SQLLEN));
          Guarded values(3 * elem), inds(3 * sizeof(SQLLEN));
          auto id_at = [&](int r) { return row_wise ? ids.data() + r * row : ids.data() + r * sizeof(SQLINTEGER); };
          auto id_ind_at = [&](int r) {
            return row_wise ? ids.data() + r * row + sizeof(SQLLEN) : id_inds.data() + r * sizeof(SQLLEN);
          };
          auto value_at = [&](int r) {
            return row_wise ? ids.data() + r * row + 3 * sizeof(SQLLEN) : values.data() + r * elem;
          };
          auto ind_at = [&](int r) {
            return row_wise ? ids.data() + r * row + 2 * sizeof(SQLLEN) : inds.data() + r * sizeof(SQLLEN);
          };
          for (int r = 0; r < 3; r++) {
            SQLINTEGER id = 10 + r;
            SQLLEN zero = 0, ind = SQL_NULL_DATA;
            memcpy(id_at(r), &id, sizeof id);
            memcpy(id_ind_at(r), &zero, sizeof zero);
            if (names[r] != nullptr && wide) {
              ind = PutWide(reinterpret_cast<SQLWCHAR *>(value_at(r)), names[r]);
            } else if (names[r] != nullptr) {
              memcpy(value_at(r), names[r], strlen(names[r]) + 1);
              ind = r == 2 ? SQL_NTS : (SQLLEN)strlen(names[r]);
            }
            memcpy(ind_at(r), &ind, sizeof ind);
          }
          std::vector<unsigned char> before(ids.data(), ids.data() + ids.size());
          std::vector<unsigned char> before_values(values.data(), values.data() + values.size());

          SQLULEN processed = 0;
          if (app == SQL_OV_ODBC2) {
            ASSERT_EQ(SQL_SUCCESS, SQLParamOptions(h, 3, &processed));
          } else {
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, (SQLPOINTER)3, 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
          }
          if (row_wise) {
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, (SQLPOINTER)row, 0));
          }
          ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, id_at(0), 0,
                                                  (SQLLEN *)id_ind_at(0)));
          ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(h, 2, SQL_PARAM_INPUT, wide ? SQL_C_WCHAR : SQL_C_CHAR,
                                                  SQL_VARCHAR, kChars - 1, 0, value_at(0), (SQLLEN)elem,
                                                  (SQLLEN *)ind_at(0)));
          drv_->ClearLog();
          ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(h, (SQLCHAR *)"insert into t values (?, ?)", SQL_NTS))
              << DiagStates(SQL_HANDLE_STMT, h)[0];
          std::vector<DriverCall> params = drv_->Calls("@PARAM");
          ASSERT_EQ(6u, params.size()) << drv_->LogText();
          for (int r = 0; r < 3; r++) {
            SCOPED_TRACE(r);
            EXPECT_EQ(std::to_string(10 + r), params[r].Raw("Value"));
            if (names[r] == nullptr) {
              EXPECT_EQ("NULL", params[3 + r].Raw("Value"));
            } else {
              EXPECT_EQ(names[r], params[3 + r].Text("Value")) << params[3 + r].line;
            }
          }
          EXPECT_EQ(3u, processed);
          EXPECT_EQ(0, memcmp(before.data(), ids.data(), ids.size()));
          EXPECT_EQ(0, memcmp(before_values.data(), values.data(), values.size()));
          EXPECT_TRUE(ids.GuardIntact());
          EXPECT_TRUE(id_inds.GuardIntact());
          EXPECT_TRUE(values.GuardIntact());
          EXPECT_TRUE(inds.GuardIntact());
        }
}

}  // namespace
