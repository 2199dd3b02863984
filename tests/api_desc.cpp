// api_desc.cpp - descriptors through the public API: explicit descriptors
// allocated and freed on connections (refusals by connection state and
// driver version, release by the driver, the drop with the connection),
// the implicit descriptors of statements, invalid handles, text fields and
// records across caller and driver widths with guard characters,
// SQLCopyDesc between explicit and implicit descriptors, the shells of an
// ODBC 2 driver, and a busy descriptor refused from another thread.
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"
#include "support/watchdog.h"

namespace {

using vuri_test::AppHandles;
using vuri_test::Connect;
using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::TestDriver;
using States = std::vector<std::string>;

const SQLWCHAR kWGuard = 0x2A2A2A2A;
const char kGuard = '#';

class DescTest : public vuri_test::DriverFixture {
 protected:
  // A connection to a data source of its own for the variant, connected
  // through the narrow entry.
  SQLHDBC Connected(const std::string &variant, SQLINTEGER version = SQL_OV_ODBC3) {
    AddDataSource(variant, variant);
    Driver(variant).Reset();
    SQLHDBC dbc = app_.Dbc(app_.Env(version));
    EXPECT_EQ(SQL_SUCCESS, Connect(dbc, 'A', variant));
    return dbc;
  }
  SQLHDESC NewDesc(SQLHDBC dbc) {
    SQLHDESC d = SQL_NULL_HDESC;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, dbc, &d));
    return d;
  }
  SQLHSTMT NewStmt(SQLHDBC dbc) {
    SQLHSTMT s = SQL_NULL_HSTMT;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s));
    return s;
  }
  // The statement's current descriptor for a descriptor attribute.
  static SQLHDESC StmtDesc(SQLHSTMT s, SQLINTEGER attr) {
    SQLHDESC d = SQL_NULL_HDESC;
    EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(s, attr, &d, SQL_IS_POINTER, nullptr));
    return d;
  }
  // The driver's handle behind a descriptor, as the driver names it.
  std::string DriverName(TestDriver &drv, SQLHDBC dbc, SQLHDESC d) {
    SQLHANDLE h = d;
    EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(dbc, SQL_DRIVER_HDESC, &h, sizeof h, nullptr));
    return drv.HandleName(h);
  }

  // The driver's descriptor allocations.
  static int DescAllocs(TestDriver &drv) {
    int n = 0;
    for (const DriverCall &c : drv.Calls("SQLAllocHandle")) n += c.Num("HandleType") == SQL_HANDLE_DESC;
    return n;
  }

  AppHandles app_;
};

// ---------------------------------------------------------------------
// Allocation.

// The refusals, each posted on the connection, and nothing asked of a
// driver; a good allocation asks the driver for its descriptor.
TEST_F(DescTest, AllocRefusalsAndSuccess) {
  SQLHDBC never = app_.Dbc(app_.Env());
  SQLHDBC odbc2 = Connected("narrow2");
  SQLHDBC odbc3 = Connected("narrow3");
  struct Case {
    const char *name;
    SQLHDBC dbc;
    bool null_output;
    const char *state;
  };
  const Case cases[] = {
      {"never connected", never, false, "08003"},
      {"ODBC 2 driver", odbc2, false, "HYC00"},
      {"NULL output", odbc3, true, "HY009"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SQLHDESC d = (SQLHDESC)&d;
    EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_DESC, c.dbc, c.null_output ? nullptr : &d));
    EXPECT_EQ(States{c.state}, DiagStates(SQL_HANDLE_DBC, c.dbc));
  }
  EXPECT_EQ(0, DescAllocs(Driver("narrow2")));
  EXPECT_EQ(0, DescAllocs(Driver("narrow3")));

  // A driver that refuses: no handle, the driver's record on the
  // connection; the connection's old records were cleared first.
  TestDriver &drv = Driver("narrow3");
  drv.ScriptRc("SQLAllocHandle", SQL_ERROR);
  SQLHDESC d = SQL_NULL_HDESC;
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_DESC, odbc3, &d));
  EXPECT_TRUE(d == SQL_NULL_HDESC);
  EXPECT_EQ(States{"HY000"}, DiagStates(SQL_HANDLE_DBC, odbc3));

  d = NewDesc(odbc3);
  ASSERT_TRUE(d != SQL_NULL_HDESC);
  DriverCall call = drv.Last("SQLAllocHandle");
  EXPECT_EQ(SQL_HANDLE_DESC, call.Num("HandleType"));
  EXPECT_EQ("X", DriverName(drv, odbc3, d).substr(0, 1));
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DBC, odbc3).empty());
}

// While another thread disconnects the connection (inside the driver's
// disconnect, the lock let go), no descriptor is allocated on it: the
// allocation waits for the disconnect to end, and only then asks the
// driver, with records of its own.
TEST_F(DescTest, AllocThreadOnBusyConnection) {
  vuri_test::Watchdog dog;
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  drv.GateArm("SQLDisconnect");
  std::atomic<SQLRETURN> rc{SQL_INVALID_HANDLE};
  std::thread t([&] { rc = SQLDisconnect(dbc); });
  ASSERT_TRUE(drv.GateWaitEntered());
  SQLHDESC d = SQL_NULL_HDESC;
  std::atomic<bool> done{false};
  std::atomic<SQLRETURN> alloc_rc{SQL_INVALID_HANDLE};
  std::thread a([&] {
    alloc_rc = SQLAllocHandle(SQL_HANDLE_DESC, dbc, &d);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(0, DescAllocs(drv));
  drv.GateRelease();
  t.join();
  a.join();
  EXPECT_EQ(SQL_SUCCESS, rc.load());
  std::vector<DriverCall> calls = drv.Calls();
  size_t disconnect = calls.size(), alloc = calls.size();
  for (size_t i = 0; i < calls.size(); i++) {
    if (calls[i].func == "SQLDisconnect") disconnect = i;
    if (calls[i].func == "SQLAllocHandle" && calls[i].Num("HandleType") == SQL_HANDLE_DESC) alloc = i;
  }
  if (alloc < calls.size()) {
    EXPECT_LT(disconnect, alloc);
  }
  if (alloc_rc == SQL_SUCCESS) {
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, d));
  }
}

// ---------------------------------------------------------------------
// Lifetime.

// SQLFreeHandle releases the driver's descriptor and the handle goes;
// a failed driver release still frees it; a statement that used it as
// its ARD goes back to its implicit ARD; the connection's free drops the
// descriptors still allocated.
TEST_F(DescTest, ExplicitLifetime) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHDESC a = NewDesc(dbc), b = NewDesc(dbc), c = NewDesc(dbc);
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC ard = StmtDesc(s, SQL_ATTR_APP_ROW_DESC);
  ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, a, SQL_IS_POINTER));
  EXPECT_EQ(a, StmtDesc(s, SQL_ATTR_APP_ROW_DESC));

  std::string name_a = DriverName(drv, dbc, a);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, a));
  EXPECT_EQ(name_a, drv.Last("SQLFreeHandle").Raw("Handle"));
  EXPECT_EQ(ard, StmtDesc(s, SQL_ATTR_APP_ROW_DESC));
  SQLSMALLINT count = 0;
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetDescField(a, 0, SQL_DESC_COUNT, &count, 0, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_DESC, a));

  drv.ScriptRc("SQLFreeHandle", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, b));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetDescField(b, 0, SQL_DESC_COUNT, &count, 0, nullptr));

  // c outlives the disconnect and goes with the connection.
  EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(c, 0, SQL_DESC_COUNT, &count, 0, nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  EXPECT_EQ(SQL_SUCCESS, app_.FreeDbc(dbc));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_DESC, c));
}

// An implicit descriptor cannot be freed (HY017) and stays usable; a
// statement handle freed as a descriptor is an invalid handle and stays.
TEST_F(DescTest, ImplicitFreeRefused) {
  SQLHDBC dbc = Connected("narrow3");
  SQLHSTMT s = NewStmt(dbc);
  for (SQLINTEGER attr : {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC,
                          SQL_ATTR_IMP_PARAM_DESC}) {
    SCOPED_TRACE(attr);
    SQLHDESC d = StmtDesc(s, attr);
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, d));
    EXPECT_EQ(States{"HY017"}, DiagStates(SQL_HANDLE_DESC, d));
    SQLSMALLINT count = -1;
    EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, nullptr));
    EXPECT_EQ(0, count);
  }
  EXPECT_EQ(0, Driver("narrow3").Count("SQLFreeHandle"));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_DESC, s));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, s));
}

// Every descriptor entry with NULL, a statement and a freed descriptor;
// SQLCopyDesc also with a bad target.  No record appears anywhere.
TEST_F(DescTest, InvalidHandles) {
  SQLHDBC dbc = Connected("narrow3");
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC freed = NewDesc(dbc), good = NewDesc(dbc);
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, freed));
  SQLINTEGER x = 0;
  const std::vector<std::pair<const char *, std::function<SQLRETURN(SQLHDESC)>>> calls = {
      {"SQLGetDescField",
       [&](SQLHDESC h) { return SQLGetDescField(h, 0, SQL_DESC_COUNT, &x, 0, nullptr); }},
      {"SQLGetDescFieldW",
       [&](SQLHDESC h) { return SQLGetDescFieldW(h, 0, SQL_DESC_COUNT, &x, 0, nullptr); }},
      {"SQLSetDescFieldA",
       [](SQLHDESC h) { return SQLSetDescFieldA(h, 1, SQL_DESC_NAME, (SQLPOINTER) "n", SQL_NTS); }},
      {"SQLSetDescFieldW",
       [](SQLHDESC h) { return SQLSetDescFieldW(h, 1, SQL_DESC_NAME, (SQLPOINTER)L"n", SQL_NTS); }},
      {"SQLGetDescRec",
       [](SQLHDESC h) {
         return SQLGetDescRec(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
       }},
      {"SQLGetDescRecW",
       [](SQLHDESC h) {
         return SQLGetDescRecW(h, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
       }},
      {"SQLSetDescRec",
       [](SQLHDESC h) { return SQLSetDescRec(h, 1, SQL_INTEGER, 0, 4, 0, 0, nullptr, nullptr, nullptr); }},
      {"SQLFreeHandle", [](SQLHDESC h) { return SQLFreeHandle(SQL_HANDLE_DESC, h); }},
  };
  for (const auto &c : calls) {
    SCOPED_TRACE(c.first);
    for (SQLHANDLE h : {(SQLHANDLE) nullptr, (SQLHANDLE)s, (SQLHANDLE)dbc, (SQLHANDLE)freed})
      EXPECT_EQ(SQL_INVALID_HANDLE, c.second(h));
  }
  for (SQLHANDLE h : {(SQLHANDLE) nullptr, (SQLHANDLE)s, (SQLHANDLE)dbc, (SQLHANDLE)freed}) {
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLCopyDesc(h, good));
    EXPECT_EQ(SQL_INVALID_HANDLE, SQLCopyDesc(good, h));
  }
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DESC, good).empty());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_STMT, s).empty());
  EXPECT_TRUE(DiagStates(SQL_HANDLE_DBC, dbc).empty());
  EXPECT_EQ(0, Driver("narrow3").Count("SQLCopyDesc"));
}

// ---------------------------------------------------------------------
// Fields and records across widths.

// A name of five characters set and read back by narrow and wide callers
// on narrow and Unicode drivers: what the driver is given, what comes
// back, the lengths in the caller's units, and nothing written past the
// caller's buffer.
TEST_F(DescTest, TextFieldsAcrossWidths) {
  struct Case {
    const char *variant;
    char mode;
    SQLINTEGER set_len;       // caller's length for the set (-3: SQL_NTS)
    SQLINTEGER want_set_len;  // BufferLength the driver saw
    const char *want_set;     // text the driver stored
    SQLINTEGER get_size;      // caller's buffer, bytes
    SQLINTEGER want_get_len;  // BufferLength the driver saw
    SQLRETURN want_rc;
    const char *want_text;
    SQLINTEGER want_len;      // length returned, caller's bytes
  };
  const Case cases[] = {
      // Same widths: everything passes unchanged.
      {"narrow3", 'A', SQL_NTS, SQL_NTS, "alpha", 30, 30, SQL_SUCCESS, "alpha", 5},
      {"unicode3", 'W', 20, 20, "alpha", 80, 80, SQL_SUCCESS, "alpha", 20},
      // Wide caller, narrow driver: room for the whole of a short text
      // (at least 256 bytes).
      {"narrow3", 'W', 20, SQL_NTS, "alpha", 80, 256, SQL_SUCCESS, "alpha", 20},
      {"narrow3", 'W', 12, SQL_NTS, "alp", 80, 256, SQL_SUCCESS, "alp", 12},
      // A cut text: the whole length in the caller's units.
      {"narrow3", 'W', SQL_NTS, SQL_NTS, "alpha", 12, 256, SQL_SUCCESS_WITH_INFO, "al", 20},
      // Narrow caller, Unicode driver: at least 256 characters.
      {"unicode3", 'A', SQL_NTS, SQL_NTS, "alpha", 30, 1024, SQL_SUCCESS, "alpha", 5},
      {"unicode3", 'A', 3, SQL_NTS, "alp", 30, 1024, SQL_SUCCESS, "alp", 3},
      {"unicode3", 'A', SQL_NTS, SQL_NTS, "alpha", 4, 1024, SQL_SUCCESS_WITH_INFO, "alp", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.mode + " set " + std::to_string(c.set_len) +
                 " get " + std::to_string(c.get_size));
    SQLHDBC dbc = Connected(c.variant);
    TestDriver &drv = Driver(c.variant);
    SQLHDESC d = NewDesc(dbc);
    std::vector<SQLWCHAR> wide = vuri_test::WideZ("alpha");
    SQLPOINTER text = c.mode == 'W' ? (SQLPOINTER)wide.data() : (SQLPOINTER) "alpha";
    SQLRETURN rc = c.mode == 'W' ? SQLSetDescFieldW(d, 1, SQL_DESC_NAME, text, c.set_len)
                                 : SQLSetDescField(d, 1, SQL_DESC_NAME, text, c.set_len);
    ASSERT_EQ(SQL_SUCCESS, rc);
    DriverCall set = drv.Last("SQLSetDescField");
    EXPECT_EQ(c.want_set_len, set.Num("BufferLength"));
    EXPECT_EQ(c.want_set, set.Text("Value"));
    EXPECT_EQ(std::string(c.variant) == "unicode3", set.Wide("Value"));

    SQLINTEGER len = -99;
    std::string got;
    if (c.mode == 'W') {
      std::vector<SQLWCHAR> buf(c.get_size / 4 + 4, kWGuard);
      rc = SQLGetDescFieldW(d, 1, SQL_DESC_NAME, buf.data(), c.get_size, &len);
      got = vuri_test::Utf8(buf.data(), c.get_size / 4);
      for (size_t i = c.get_size / 4; i < buf.size(); i++) EXPECT_EQ(kWGuard, buf[i]) << i;
    } else {
      std::vector<char> buf(c.get_size + 16, kGuard);
      rc = SQLGetDescField(d, 1, SQL_DESC_NAME, buf.data(), c.get_size, &len);
      got.assign(buf.data(), strnlen(buf.data(), c.get_size));
      for (size_t i = c.get_size; i < buf.size(); i++) EXPECT_EQ(kGuard, buf[i]) << i;
    }
    EXPECT_EQ(c.want_rc, rc);
    EXPECT_EQ(c.want_text, got);
    EXPECT_EQ(c.want_len, len);
    EXPECT_EQ(c.want_get_len, drv.Last("SQLGetDescField").Num("BufferLength"));
  }
}

// Fields that are not text pass unconverted; the length alone of a text
// field comes in the caller's units.
TEST_F(DescTest, OtherFieldsAndLengthOnly) {
  for (const char *variant : {"narrow3", "unicode3"}) {
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(variant) + " " + mode);
      SQLHDBC dbc = Connected(variant);
      TestDriver &drv = Driver(variant);
      SQLHDESC d = NewDesc(dbc);
      ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 2, SQL_DESC_TYPE, (SQLPOINTER)SQL_INTEGER, 0));
      ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 2, SQL_DESC_NAME, (SQLPOINTER) "alpha", SQL_NTS));
      SQLSMALLINT count = -1;
      SQLINTEGER len = -1;
      SQLRETURN rc = mode == 'W' ? SQLGetDescFieldW(d, 0, SQL_DESC_COUNT, &count, 7, &len)
                                 : SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 7, &len);
      EXPECT_EQ(SQL_SUCCESS, rc);
      EXPECT_EQ(2, count);
      DriverCall call = drv.Last("SQLGetDescField");
      EXPECT_EQ(7, call.Num("BufferLength"));
      len = -1;
      rc = mode == 'W' ? SQLGetDescFieldW(d, 2, SQL_DESC_NAME, nullptr, 0, &len)
                       : SQLGetDescField(d, 2, SQL_DESC_NAME, nullptr, 0, &len);
      EXPECT_EQ(SQL_SUCCESS, rc);
      EXPECT_EQ(mode == 'W' ? 20 : 5, len);
      // A negative buffer length: whatever the driver answers, nothing
      // is written into the caller's buffer.
      std::vector<SQLWCHAR> guard(8, kWGuard);
      rc = mode == 'W' ? SQLGetDescFieldW(d, 2, SQL_DESC_NAME, guard.data(), -40000, &len)
                       : SQLGetDescField(d, 2, SQL_DESC_NAME, guard.data(), -40000, &len);
      EXPECT_EQ(std::vector<SQLWCHAR>(8, kWGuard), guard);
    }
  }
}

// SQLGetDescRec: the name converted with guard characters, the other
// outputs as the driver gave them (type codes unmapped).
TEST_F(DescTest, RecordsAcrossWidths) {
  struct Case {
    const char *variant;
    char mode;
    SQLSMALLINT size;  // characters
    SQLRETURN want_rc;
    const char *want;
  };
  const Case cases[] = {
      {"narrow3", 'A', 16, SQL_SUCCESS, "alpha"},
      {"narrow3", 'W', 16, SQL_SUCCESS, "alpha"},
      {"narrow3", 'W', 3, SQL_SUCCESS_WITH_INFO, "al"},
      {"unicode3", 'A', 16, SQL_SUCCESS, "alpha"},
      {"unicode3", 'A', 4, SQL_SUCCESS_WITH_INFO, "alp"},
      {"unicode3", 'W', 16, SQL_SUCCESS, "alpha"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " " + c.mode + " " + std::to_string(c.size));
    SQLHDBC dbc = Connected(c.variant);
    SQLHDESC d = NewDesc(dbc);
    SQLLEN ind = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(d, 1, SQL_TYPE_DATE, 0, 6, 0, 0, nullptr, nullptr, &ind));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(d, 1, SQL_DESC_NAME, (SQLPOINTER) "alpha", SQL_NTS));
    EXPECT_EQ(SQL_TYPE_DATE, Driver(c.variant).Last("SQLSetDescRec").Num("Type"));
    SQLSMALLINT namelen = -1, type = -1, sub = -1, prec = -1, scale = -1, nullable = -1;
    SQLLEN length = -1;
    std::string got;
    SQLRETURN rc;
    if (c.mode == 'W') {
      std::vector<SQLWCHAR> buf(c.size + 4, kWGuard);
      rc = SQLGetDescRecW(d, 1, buf.data(), c.size, &namelen, &type, &sub, &length, &prec, &scale,
                          &nullable);
      got = vuri_test::Utf8(buf.data(), c.size);
      for (size_t i = c.size; i < buf.size(); i++) EXPECT_EQ(kWGuard, buf[i]) << i;
    } else {
      std::vector<char> buf(c.size + 8, kGuard);
      rc = SQLGetDescRec(d, 1, (SQLCHAR *)buf.data(), c.size, &namelen, &type, &sub, &length,
                         &prec, &scale, &nullable);
      got.assign(buf.data(), strnlen(buf.data(), c.size));
      for (size_t i = c.size; i < buf.size(); i++) EXPECT_EQ(kGuard, buf[i]) << i;
    }
    EXPECT_EQ(c.want_rc, rc);
    EXPECT_EQ(c.want, got);
    EXPECT_EQ(5, namelen);
    EXPECT_EQ(SQL_TYPE_DATE, type);
    EXPECT_EQ(6, length);
    DriverCall call = Driver(c.variant).Last("SQLGetDescRec");
    // A driver of the other width has room for the whole name.
    bool other = (c.mode == 'W') != (std::string(c.variant) == "unicode3");
    EXPECT_EQ(other ? 256 : c.size, call.Num("BufferLength"));
    // Past the last record: the driver's SQL_NO_DATA, nothing written.
    namelen = -1;
    rc = c.mode == 'W'
             ? SQLGetDescRecW(d, 2, nullptr, 0, &namelen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
             : SQLGetDescRec(d, 2, nullptr, 0, &namelen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(SQL_NO_DATA, rc);
  }
}

// ---------------------------------------------------------------------
// SQLCopyDesc.

// Between an explicit descriptor and a statement's implicit ARD, both
// ways: the driver gets its own handles of source and target, and the
// fields arrive.  A target on another driver library cannot be copied
// into by the source's driver: IM001.
TEST_F(DescTest, CopyBetweenExplicitAndImplicit) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHDESC exp = NewDesc(dbc);
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC ard = StmtDesc(s, SQL_ATTR_APP_ROW_DESC);
  ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(exp, 1, SQL_DESC_NAME, (SQLPOINTER) "alpha", SQL_NTS));

  ASSERT_EQ(SQL_SUCCESS, SQLCopyDesc(exp, ard));
  DriverCall call = drv.Last("SQLCopyDesc");
  EXPECT_EQ(DriverName(drv, dbc, exp), call.Raw("SourceDescHandle"));
  EXPECT_EQ(DriverName(drv, dbc, ard), call.Raw("TargetDescHandle"));
  SQLCHAR name[16] = {0};
  EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(ard, 1, SQL_DESC_NAME, name, sizeof name, nullptr));
  EXPECT_STREQ("alpha", (const char *)name);

  ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 1, SQL_DESC_NAME, (SQLPOINTER) "beta", SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLCopyDesc(ard, exp));
  EXPECT_EQ(DriverName(drv, dbc, exp), drv.Last("SQLCopyDesc").Raw("TargetDescHandle"));
  EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(exp, 1, SQL_DESC_NAME, name, sizeof name, nullptr));
  EXPECT_STREQ("beta", (const char *)name);

  SQLHDESC foreign = NewDesc(Connected("unicode3"));
  int copies = drv.Count("SQLCopyDesc");
  EXPECT_EQ(SQL_ERROR, SQLCopyDesc(exp, foreign));
  EXPECT_EQ(States{"IM001"}, DiagStates(SQL_HANDLE_DESC, exp));
  EXPECT_EQ(copies, drv.Count("SQLCopyDesc"));

  // The driver's refusal (an IRD cannot be written) comes through.
  SQLHDESC ird = StmtDesc(s, SQL_ATTR_IMP_ROW_DESC);
  EXPECT_EQ(SQL_ERROR, SQLCopyDesc(exp, ird));
  EXPECT_EQ(States{"HY016"}, DiagStates(SQL_HANDLE_DESC, exp));
  EXPECT_EQ(0, Driver("unicode3").Count("SQLCopyDesc"));
}

// ---------------------------------------------------------------------
// ODBC 2 drivers.

// The implicit descriptors of an ODBC 2 driver's statement are shells:
// every descriptor call on them gives IM001 and reaches no driver, and
// they cannot be freed either.
TEST_F(DescTest, Odbc2DriverShells) {
  SQLHDBC dbc = Connected("narrow2");
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC ard = StmtDesc(s, SQL_ATTR_APP_ROW_DESC);
  SQLHDESC ipd = StmtDesc(s, SQL_ATTR_IMP_PARAM_DESC);
  ASSERT_TRUE(ard != SQL_NULL_HDESC);
  SQLINTEGER v = 0;
  SQLWCHAR wname[8];
  const std::vector<std::pair<const char *, std::function<SQLRETURN()>>> calls = {
      {"SQLGetDescField", [&] { return SQLGetDescField(ard, 0, SQL_DESC_COUNT, &v, 0, nullptr); }},
      {"SQLGetDescFieldW",
       [&] { return SQLGetDescFieldW(ard, 1, SQL_DESC_NAME, wname, sizeof wname, nullptr); }},
      {"SQLSetDescFieldW",
       [&] { return SQLSetDescFieldW(ard, 1, SQL_DESC_NAME, (SQLPOINTER)L"a", SQL_NTS); }},
      {"SQLGetDescRecW",
       [&] {
         return SQLGetDescRecW(ard, 1, wname, 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
       }},
      {"SQLSetDescRec",
       [&] { return SQLSetDescRec(ard, 1, SQL_INTEGER, 0, 4, 0, 0, nullptr, nullptr, nullptr); }},
      {"SQLCopyDesc", [&] { return SQLCopyDesc(ipd, ard); }},
  };
  for (const auto &c : calls) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(SQL_ERROR, c.second());
    SQLHDESC posted = std::string(c.first) == "SQLCopyDesc" ? ipd : ard;
    EXPECT_EQ(States{"IM001"}, DiagStates(SQL_HANDLE_DESC, posted));
  }
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, ard));
  EXPECT_EQ(States{"HY017"}, DiagStates(SQL_HANDLE_DESC, ard));
}

// ---------------------------------------------------------------------
// Threads.

// While one thread's SQLGetDescField waits inside the driver, the
// descriptor is busy: another call on it, its free, the free of the
// statement that owns it and the disconnect of its connection are
// refused (S1010),
// while a copy into it from another descriptor is not.  The first call
// then ends undisturbed, and the descriptor takes calls again.
TEST_F(DescTest, BusyThreadRefused) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC explicit_desc = NewDesc(dbc), other = NewDesc(dbc);
  SQLHDESC ard = StmtDesc(s, SQL_ATTR_APP_ROW_DESC);
  for (SQLHDESC h : {explicit_desc, other, ard})
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(h, 1, SQL_DESC_NAME, (SQLPOINTER) "alpha", SQL_NTS));

  for (SQLHDESC d : {explicit_desc, ard}) {
    SCOPED_TRACE(d == ard ? "implicit" : "explicit");
    drv.GateArm("SQLGetDescField");
    std::atomic<SQLRETURN> first{SQL_INVALID_HANDLE};
    SQLCHAR name[16] = {0};
    std::thread t([&] { first = SQLGetDescField(d, 1, SQL_DESC_NAME, name, sizeof name, nullptr); });
    ASSERT_TRUE(drv.GateWaitEntered());

    SQLSMALLINT count = 0;
    EXPECT_EQ(SQL_ERROR, SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, nullptr));
    EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, d));
    EXPECT_EQ(SQL_SUCCESS, SQLCopyDesc(other, d));
    if (d == ard) {
      EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_STMT, s));
      EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_STMT, s));
    }
    EXPECT_EQ(SQL_ERROR, SQLDisconnect(dbc));
    EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_DBC, dbc));
    drv.GateRelease();
    t.join();
    EXPECT_EQ(SQL_SUCCESS, first.load());
    EXPECT_STREQ("alpha", (const char *)name);
    // The refused calls' records; the first call cleared nothing after them.
    EXPECT_EQ(States({"S1010", "S1010"}), DiagStates(SQL_HANDLE_DESC, d));
    EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, nullptr));
    EXPECT_TRUE(DiagStates(SQL_HANDLE_DESC, d).empty());
  }
}

// A disconnect releases the driver's explicit descriptors: the records
// stay until freed, but no call on them reaches the driver any more, not
// even after the connection connects again.
TEST_F(DescTest, DisconnectReleasesDriverDescriptors) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHDESC kept = NewDesc(dbc), freed = NewDesc(dbc);
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  ASSERT_EQ(SQL_SUCCESS, Connect(dbc, 'A', "narrow3"));
  drv.ClearLog();
  SQLSMALLINT count = 0;
  EXPECT_EQ(SQL_ERROR, SQLGetDescField(kept, 0, SQL_DESC_COUNT, &count, 0, nullptr));
  EXPECT_EQ(States{"IM001"}, DiagStates(SQL_HANDLE_DESC, kept));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, freed));
  EXPECT_EQ(0, drv.Count("SQLGetDescField"));
  EXPECT_EQ(0, drv.Count("SQLFreeHandle"));
  // A descriptor allocated on the new connection works as ever.
  SQLHDESC fresh = NewDesc(dbc);
  EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(fresh, 0, SQL_DESC_COUNT, &count, 0, nullptr));
}

}  // namespace

namespace {

// While a statement attribute call is making an explicit descriptor the
// statement's row descriptor, the descriptor cannot be freed: the slot is
// filled only after the driver answered, and a free in between would
// leave it naming a freed record.
TEST_F(DescTest, SetAsRowDescriptorThreadPinsTheDescriptor) {
  SQLHDBC dbc = Connected("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHSTMT s = NewStmt(dbc);
  SQLHDESC d = NewDesc(dbc);
  SQLHDESC implicit_ard = StmtDesc(s, SQL_ATTR_APP_ROW_DESC);

  drv.GateArm("SQLSetStmtAttr");
  std::atomic<SQLRETURN> set{SQL_INVALID_HANDLE};
  std::thread t([&] { set = SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, d, 0); });
  ASSERT_TRUE(drv.GateWaitEntered());
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_DESC, d));
  EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_DESC, d));
  drv.GateRelease();
  t.join();
  EXPECT_EQ(SQL_SUCCESS, set.load());
  EXPECT_EQ(d, StmtDesc(s, SQL_ATTR_APP_ROW_DESC));

  // Once the call is over the free goes ahead and the statement is back
  // on its implicit descriptor.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, d));
  EXPECT_EQ(implicit_ard, StmtDesc(s, SQL_ATTR_APP_ROW_DESC));
}

}  // namespace
