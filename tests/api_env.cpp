// api_env.cpp - environments through the public API: allocation entries,
// the ODBC version they give, the environment attributes, freeing.
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::ConfigFixture;
using vuri_test::DiagStates;
using vuri_test::GetDiagRec;

// Drives environment handles through allocating, setting, reading and freeing, and compares each
// return code and, where an environment is there to hold them, the SQLSTATEs that DiagStates reads
// from it. Tests get their environments from NewEnv, which hands ownership to envs_, or allocate
// them directly when the allocation or the free is itself under test. The pooling attribute can be
// set without any environment and is then seen through every one, so a test that turns it on must
// set it back to 0.
class EnvTest : public ConfigFixture {
 protected:
  void TearDown() override {
    for (SQLHENV env : envs_) SQLFreeHandle(SQL_HANDLE_ENV, env);
    ConfigFixture::TearDown();
  }
  // An environment from SQLAllocHandleStd (ODBC 3), freed at the end.
  SQLHENV NewEnv() {
    SQLHENV env = SQL_NULL_HENV;
    // This is EXPECT because gtest's ASSERT macros can only be used in functions returning void.
    // After a failed allocation the null handle is still stored and returned.
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &env));
    envs_.push_back(env);
    return env;
  }
  SQLINTEGER Version(SQLHENV env) {
    // No version is -1, so a getter that succeeds without writing shows up as a mismatch, even
    // where the expected version is 0.
    SQLINTEGER v = -1;
    EXPECT_EQ(SQL_SUCCESS,
              SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr));
    return v;
  }
  std::vector<SQLHENV> envs_;
};

TEST_F(EnvTest, EachAllocationEntryGivesItsVersion) {
  SQLHENV a = SQL_NULL_HENV, b = SQL_NULL_HENV, c = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&a));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &b));
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &c));
  EXPECT_EQ(SQL_OV_ODBC2, Version(a));
  // Plain SQLAllocHandle leaves the version unset, which reads as 0; ConnectionNeedsVersion relies
  // on the same state.
  EXPECT_EQ(0, Version(b));
  EXPECT_EQ(SQL_OV_ODBC3, Version(c));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(a));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, b));
  // The free entry need not match the allocation entry: SQLFreeEnv also takes an environment from
  // SQLAllocHandleStd.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(c));
}

TEST_F(EnvTest, AllocationWithoutOutputPointerFails) {
  EXPECT_EQ(SQL_ERROR, SQLAllocEnv(nullptr));
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, nullptr));
  EXPECT_EQ(SQL_ERROR, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, nullptr));
}

// One row: set attribute to value on a fresh ODBC 3 environment (or on
// NULL), expect the result and the SQLSTATE left on the environment.
struct AttrCase {
  const char *what;
  bool on_null;
  SQLINTEGER attr;
  // Held as wide as a pointer, because SQLSetEnvAttr takes integer values cast to SQLPOINTER.
  SQLULEN value;
  SQLRETURN rc;
  const char *state;  // "" when no record is expected
};

// The "version high bits" row is 0x100000003 where SQLULEN has 64 bits: its low 32 bits are a
// valid 3, so a check made after truncation would wrongly accept it. Rows on NULL expect no state
// even when they fail, since the call was given no environment to hold a record.
const AttrCase kSetCases[] = {
    {"version 2", false, SQL_ATTR_ODBC_VERSION, 2, SQL_SUCCESS, ""},
    {"version 3", false, SQL_ATTR_ODBC_VERSION, 3, SQL_SUCCESS, ""},
    {"version 4", false, SQL_ATTR_ODBC_VERSION, 4, SQL_ERROR, "HY024"},
    {"version high bits", false, SQL_ATTR_ODBC_VERSION, (SQLULEN)1 << 32 | 3,
     SQL_ERROR, "HY024"},
    {"pooling 2", false, SQL_ATTR_CONNECTION_POOLING, 2, SQL_SUCCESS, ""},
    {"pooling 3", false, SQL_ATTR_CONNECTION_POOLING, 3, SQL_ERROR, "HY024"},
    {"pooling -1", false, SQL_ATTR_CONNECTION_POOLING, (SQLULEN)-1, SQL_ERROR,
     "HY024"},
    {"pooling on NULL", true, SQL_ATTR_CONNECTION_POOLING, 1, SQL_SUCCESS, ""},
    {"bad pooling on NULL", true, SQL_ATTR_CONNECTION_POOLING, 3, SQL_ERROR,
     ""},
    {"cp match 1", false, SQL_ATTR_CP_MATCH, 1, SQL_SUCCESS, ""},
    {"cp match 2", false, SQL_ATTR_CP_MATCH, 2, SQL_ERROR, "HY024"},
    {"output nts 1", false, SQL_ATTR_OUTPUT_NTS, 1, SQL_SUCCESS, ""},
    {"output nts 0", false, SQL_ATTR_OUTPUT_NTS, 0, SQL_ERROR, "HYC00"},
    {"output nts 2", false, SQL_ATTR_OUTPUT_NTS, 2, SQL_ERROR, "HY024"},
    {"attribute 1056", false, 1056, 4, SQL_ERROR, "HY092"},
    {"unknown attribute", false, 12345, 0, SQL_ERROR, "HY092"},
    {"version on NULL", true, SQL_ATTR_ODBC_VERSION, 3, SQL_INVALID_HANDLE,
     ""},
};

TEST_F(EnvTest, SetEnvAttrTable) {
  for (const AttrCase &c : kSetCases) {
    SCOPED_TRACE(c.what);
    // A fresh environment for each row keeps records and attributes from carrying over. Rows on
    // NULL get one too, to show that the call left nothing on it.
    SQLHENV env = NewEnv();
    SQLRETURN rc = SQLSetEnvAttr(c.on_null ? SQL_NULL_HENV : env, c.attr,
                                 (SQLPOINTER)c.value, 0);
    EXPECT_EQ(c.rc, rc);
    std::vector<std::string> want;
    // The whole list is compared, so an empty state demands no records at all and a surplus record
    // fails the row.
    if (*c.state) want.push_back(c.state);
    EXPECT_EQ(want, DiagStates(SQL_HANDLE_ENV, env));
    // Pooling may be 1 or 2 after a row; this puts it back before the next row or test.
    SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)0, 0);
  }
}

TEST_F(EnvTest, GetEnvAttrTable) {
  SQLHENV env = NewEnv();
  ASSERT_EQ(SQL_SUCCESS,
            SQLSetEnvAttr(env, SQL_ATTR_CP_MATCH, (SQLPOINTER)1, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING,
                                       (SQLPOINTER)1, 0));
  // Pooling was set through NULL, yet reads 1 through env as well. Attribute 1056 reads 4,
  // although kSetCases expects setting that same 4 to fail with HY092.
  struct {
    SQLHENV handle;
    SQLINTEGER attr;
    SQLINTEGER want;
  } rows[] = {
      {env, SQL_ATTR_ODBC_VERSION, 3},    {env, SQL_ATTR_CONNECTION_POOLING, 1},
      {nullptr, SQL_ATTR_CONNECTION_POOLING, 1},
      {env, SQL_ATTR_CP_MATCH, 1},        {env, SQL_ATTR_OUTPUT_NTS, 1},
      {env, 1056, 4},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.attr);
    // A start value that no row expects, so an output left unwritten is noticed.
    SQLINTEGER v = -7;
    EXPECT_EQ(SQL_SUCCESS, SQLGetEnvAttr(row.handle, row.attr, &v, 0, nullptr));
    EXPECT_EQ(row.want, v);
  }
  // A NULL value pointer writes nothing and succeeds; an unknown
  // attribute is HY092.
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, nullptr, 0, nullptr));
  SQLINTEGER v = 0;
  EXPECT_EQ(SQL_ERROR, SQLGetEnvAttr(env, 4711, &v, 0, nullptr));
  EXPECT_EQ(std::vector<std::string>{"HY092"},
            DiagStates(SQL_HANDLE_ENV, env));
  // Without an environment only the pooling attribute can be read.
  EXPECT_EQ(SQL_INVALID_HANDLE,
            SQLGetEnvAttr(nullptr, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr));
  SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)0, 0);
}

// Every entry but the pooling attribute's clears the environment's
// records; the pooling attribute leaves them.
TEST_F(EnvTest, PoolingAttributeLeavesRecords) {
  SQLHENV env = NewEnv();
  SQLINTEGER v;
  // The unknown attribute is there to leave one HY092 record, whose survival the following calls
  // test.
  ASSERT_EQ(SQL_ERROR, SQLGetEnvAttr(env, 4711, &v, 0, nullptr));
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetEnvAttr(env, SQL_ATTR_CONNECTION_POOLING, &v, 0, nullptr));
  EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_CONNECTION_POOLING,
                                       (SQLPOINTER)0, 0));
  EXPECT_EQ(std::vector<std::string>{"HY092"},
            DiagStates(SQL_HANDLE_ENV, env));
  // Reading the version succeeds and so adds no record, but it clears the old one.
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr));
  EXPECT_TRUE(DiagStates(SQL_HANDLE_ENV, env).empty());
}

// The pooling attribute takes NULL, but any other handle it is given must
// be a live environment: it is never written to otherwise.
TEST_F(EnvTest, PoolingAttributeRefusesDeadHandle) {
  SQLHENV dead = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &dead));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, dead));
  char not_a_handle[64] = {0};
  // Setting 3 on NULL gives SQL_ERROR in kSetCases, so SQL_INVALID_HANDLE here shows that the
  // handle is checked before the value.
  for (SQLHANDLE h : {(SQLHANDLE)dead, (SQLHANDLE)not_a_handle}) {
    EXPECT_EQ(SQL_INVALID_HANDLE,
              SQLSetEnvAttr(h, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)3, 0));
    SQLINTEGER v;
    EXPECT_EQ(SQL_INVALID_HANDLE,
              SQLGetEnvAttr(h, SQL_ATTR_CONNECTION_POOLING, &v, 0, nullptr));
  }
  // The block started as zeros, so any write through the false handle would show.
  for (char c : not_a_handle) ASSERT_EQ(0, c);
}

TEST_F(EnvTest, ConnectionNeedsVersion) {
  SQLHENV env = SQL_NULL_HENV;
  // NewEnv would not do, as its environments already have version 3. The handle is added to envs_
  // by hand so that TearDown frees it.
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env));
  envs_.push_back(env);
  SQLHDBC dbc = (SQLHDBC)0x1;
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  // No connection came into being, so the record is on the parent environment.
  EXPECT_EQ(std::vector<std::string>{"HY010"},
            DiagStates(SQL_HANDLE_ENV, env));
}

TEST_F(EnvTest, HandleTypeOutOfRange) {
  SQLHENV env = NewEnv();
  SQLHANDLE out = nullptr;
  EXPECT_EQ(SQL_ERROR, SQLAllocHandle(7, env, &out));
  // The records already there stay.
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(7, env));
  // One HY092 comes from the allocation and one from the free; finding both proves that the second
  // call did not clear the first one's record.
  EXPECT_EQ((std::vector<std::string>{"HY092", "HY092"}),
            DiagStates(SQL_HANDLE_ENV, env));
  // Without a handle to carry a record, the same bad type gives SQL_INVALID_HANDLE instead of
  // SQL_ERROR.
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLAllocHandle(7, nullptr, &out));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(0, nullptr));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(-1, nullptr));
}

TEST_F(EnvTest, FreedEnvironmentIsInvalid) {
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&env));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeEnv(env));
  // Both free entries must recognise the stale handle, and NULL gives the same result.
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeEnv(env));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_ENV, env));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeEnv(nullptr));
}

}  // namespace
