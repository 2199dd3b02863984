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

}  // namespace
