// unit_info.cpp - SQL_DRIVER_HDESC: a descriptor handle of the
// application is answered with the driver's descriptor behind it, as a
// statement handle is with SQL_DRIVER_HSTMT.  The implicit descriptors
// are read from the statement record.
#include <sql.h>
#include <sqlext.h>

#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "vuri.h"

namespace {

class DriverHdescTest : public vuri_test::DriverFixture {};

TEST_F(DriverHdescTest, ImplicitDescriptorsMapToTheDriversOwn) {
  AddDataSource("vtd", "narrow3");
  vuri_test::TestDriver &drv = Driver("narrow3");
  vuri_test::StmtWorld w("vtd");
  SQLHSTMT hstmt = w.Stmt();
  dm_hstmt_t *stmt = static_cast<dm_hstmt_t *>(hstmt);
  drv.ClearLog();
  for (dm_hdesc_t *d : stmt->imp_desc) {
    ASSERT_NE(nullptr, d);
    SQLHANDLE h = d;
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(w.dbc(), SQL_DRIVER_HDESC, &h, sizeof h, &len));
    EXPECT_EQ(d->dhdesc, h);
    EXPECT_EQ("X", drv.HandleName(h).substr(0, 1));
    EXPECT_EQ((SQLSMALLINT)sizeof(SQLHANDLE), len);
  }
  // A statement handle is not a descriptor.
  SQLHANDLE h = hstmt;
  EXPECT_EQ(SQL_ERROR, SQLGetInfo(w.dbc(), SQL_DRIVER_HDESC, &h, sizeof h, nullptr));
  EXPECT_EQ(std::vector<std::string>{"HY009"}, vuri_test::DiagStates(SQL_HANDLE_DBC, w.dbc()));
  EXPECT_EQ(0, drv.Count("SQLGetInfo"));
}

}  // namespace
