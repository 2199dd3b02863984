// unit_core_diag.cpp - diagnostic retrieval on connection and statement
// records without a driver, records of every kind posted directly, and
// the environment destructor's refusal while connections remain.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/diag_check.h"
#include "support/fake_handles.h"
#include "support/fixture.h"
#include "vuri.h"

namespace {

using vuri_test::DiagNumber;
using vuri_test::DiagStates;
using vuri_test::GetDiagRec;

// An environment, a connection on it with no driver loaded, and a
// statement on the connection.
class RecordsTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    fake_.Make();
    env_ = fake_.env;
    env = static_cast<dm_henv_t *>(env_);
    dbc = fake_.dbc;
    stmt = fake_.stmt;
  }
  void TearDown() override {
    fake_.Drop();
    ConfigFixture::TearDown();
  }
  std::string FieldText(SQLSMALLINT type, SQLHANDLE h, SQLSMALLINT rec,
                        SQLSMALLINT field) {
    SQLCHAR buf[128] = {0};
    SQLSMALLINT len;
    SQLRETURN rc = SQLGetDiagField(type, h, rec, field, buf, sizeof buf, &len);
    return SQL_SUCCEEDED(rc) ? std::string((char *)buf) : "rc " + std::to_string(rc);
  }

  vuri_test::FakeHandles fake_;
  SQLHENV env_ = SQL_NULL_HENV;
  dm_henv_t *env = nullptr;
  dm_hdbc_t *dbc = nullptr;
  dm_hstmt_t *stmt = nullptr;
};

// A record posted as S1009 reads HY009 through all three functions, with
// the S1009 text.
TEST_F(RecordsTest, S1009ReadsAsHY009) {
  PUSHSQLERR(dbc, en_S1009);
  EXPECT_EQ("HY009", GetDiagRec(SQL_HANDLE_DBC, dbc, 1).state);
  EXPECT_EQ("[Vuri][Driver Manager]Invalid argument value",
            GetDiagRec(SQL_HANDLE_DBC, dbc, 1).message);
  EXPECT_EQ("HY009", FieldText(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_SQLSTATE));
  SQLCHAR state[6];
  ASSERT_EQ(SQL_SUCCESS, SQLError(nullptr, dbc, nullptr, state, nullptr,
                                  nullptr, 0, nullptr));
  EXPECT_STREQ("HY009", (char *)state);
}

TEST_F(RecordsTest, ClassOrigin) {
  struct {
    int code;
    const char *origin;
  } rows[] = {
      {en_IM002, "ODBC 3.0"}, {en_HY001, "ODBC 3.0"}, {en_IM014, "ODBC 3.0"},
      {en_08003, "ISO 9075"}, {en_IM015, "ISO 9075"}, {en_S1009, "ISO 9075"},
      {en_70100, "ISO 9075"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.code);
    DM_LOCK();
    _duzavo_clear_diag(stmt);
    DM_UNLOCK();
    PUSHSQLERR(stmt, r.code);
    EXPECT_EQ(r.origin,
              FieldText(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_CLASS_ORIGIN));
    EXPECT_EQ(r.origin,
              FieldText(SQL_HANDLE_STMT, stmt, 1, SQL_DIAG_SUBCLASS_ORIGIN));
  }
}

// The loader's own text: SQLSTATE 00000 and that text, prefixed only
// where the prefix belongs.
TEST_F(RecordsTest, OwnMessage) {
  _duzavo_post_error_msg(dbc, en_00000, "libx.so: cannot open shared object");
  PUSHSQLERR(dbc, en_IM003);
  vuri_test::DiagRec r = GetDiagRec(SQL_HANDLE_DBC, dbc, 1);
  EXPECT_EQ("00000", r.state);
  EXPECT_EQ("[Vuri][Driver Manager]libx.so: cannot open shared object",
            r.message);
  EXPECT_EQ("libx.so: cannot open shared object",
            FieldText(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_MESSAGE_TEXT));
  EXPECT_EQ("IM003", GetDiagRec(SQL_HANDLE_DBC, dbc, 2).state);
}

// The composed message is cut to 255 characters.
TEST_F(RecordsTest, ComposedMessageCut) {
  std::string longtext(400, 'x');
  _duzavo_post_error_msg(dbc, en_00000, longtext.c_str());
  vuri_test::DiagRec r = GetDiagRec(SQL_HANDLE_DBC, dbc, 1);
  EXPECT_EQ(SQL_SUCCESS, r.rc);
  EXPECT_EQ(255u, r.message.size());
  EXPECT_EQ(255, r.length);
  EXPECT_EQ(longtext.substr(0, 128 - 1),
            FieldText(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_MESSAGE_TEXT));
}

// Without a driver: the count is the driver manager's; records past it
// are absent; header and statement fields as for an idle statement.
TEST_F(RecordsTest, ConnectionWithoutDriver) {
  PUSHSQLERR(dbc, en_08003);
  PUSHSQLERR(dbc, en_IM002);
  dbc->rc = SQL_ERROR;
  EXPECT_EQ(2, DiagNumber(SQL_HANDLE_DBC, dbc));
  EXPECT_EQ(SQL_ERROR, GetDiagRec(SQL_HANDLE_DBC, dbc, 3).rc);
  SQLCHAR buf[16];
  SQLSMALLINT len;
  EXPECT_EQ(SQL_NO_DATA, SQLGetDiagField(SQL_HANDLE_DBC, dbc, 3,
                                         SQL_DIAG_SQLSTATE, buf, 16, &len));
  SQLRETURN last = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_DBC, dbc, 0,
                                         SQL_DIAG_RETURNCODE, &last, 0,
                                         nullptr));
  EXPECT_EQ(SQL_ERROR, last);
  // Not connected: no name, nothing posted.
  EXPECT_EQ("", FieldText(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_CONNECTION_NAME));
  EXPECT_EQ("", FieldText(SQL_HANDLE_DBC, dbc, 1, SQL_DIAG_SERVER_NAME));
  EXPECT_EQ((std::vector<std::string>{"08003", "IM002"}),
            DiagStates(SQL_HANDLE_DBC, dbc));
  // SQLError hands out both, then there is nothing more.
  SQLCHAR state[6];
  for (const char *want : {"IM002", "08003"}) {
    ASSERT_EQ(SQL_SUCCESS, SQLError(nullptr, dbc, nullptr, state, nullptr,
                                    nullptr, 0, nullptr));
    EXPECT_STREQ(want, (char *)state);
  }
  EXPECT_EQ(SQL_NO_DATA, SQLError(nullptr, dbc, nullptr, state, nullptr,
                                  nullptr, 0, nullptr));
}

TEST_F(RecordsTest, StatementFields) {
  PUSHSQLERR(stmt, en_24000);
  SQLLEN row = 0;
  SQLINTEGER col = 0;
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1,
                                         SQL_DIAG_ROW_NUMBER, &row, 0,
                                         nullptr));
  EXPECT_EQ(SQL_ROW_NUMBER_UNKNOWN, row);
  EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, stmt, 1,
                                         SQL_DIAG_COLUMN_NUMBER, &col, 0,
                                         nullptr));
  EXPECT_EQ(SQL_COLUMN_NUMBER_UNKNOWN, col);
  PUSHSQLERR(dbc, en_08003);
  EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_DBC, dbc, 1,
                                       SQL_DIAG_ROW_NUMBER, &row, 0, nullptr));
  // Row count only after execution; a prepared statement has none.
  stmt->state = STMT_PREPARED;
  SQLLEN count;
  EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0,
                                       SQL_DIAG_ROW_COUNT, &count, 0, nullptr));
}

// SQLError takes the statement when it is valid, else the connection,
// else the environment.
TEST_F(RecordsTest, SQLErrorChoosesTheNarrowestHandle) {
  PUSHSQLERR(env, en_HY024);
  PUSHSQLERR(dbc, en_08003);
  PUSHSQLERR(stmt, en_24000);
  SQLCHAR state[6];
  auto next = [&](SQLHENV e, SQLHDBC c, SQLHSTMT s) {
    SQLRETURN rc = SQLError(e, c, s, state, nullptr, nullptr, 0, nullptr);
    return rc == SQL_SUCCESS ? std::string((char *)state) : "none";
  };
  EXPECT_EQ("24000", next(env, dbc, stmt));
  EXPECT_EQ("none", next(env, dbc, stmt));  // the statement has no more
  EXPECT_EQ("08003", next(env, dbc, nullptr));
  EXPECT_EQ("HY024", next(env, (SQLHDBC)env, nullptr));
  EXPECT_EQ("none", next(nullptr, nullptr, (SQLHSTMT)dbc));
}

// A free refused while a connection remains leaves a usable environment;
// once the connection is gone the same free succeeds.
TEST_F(RecordsTest, FreeEnvRefusedWhileConnectionsRemain) {
  SQLHENV other = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandleStd(SQL_HANDLE_ENV, nullptr, &other));
  dm_henv_t *e = static_cast<dm_henv_t *>(other);
  dm_hdbc_t conn;
  DM_LOCK();
  e->hdbc = &conn;
  DM_UNLOCK();
  int count = _vuri_env_counter;
  EXPECT_EQ(SQL_ERROR, SQLFreeHandle(SQL_HANDLE_ENV, other));
  EXPECT_EQ(std::vector<std::string>{"S1010"},
            DiagStates(SQL_HANDLE_ENV, other));
  EXPECT_EQ(SQL_ERROR, SQLFreeEnv(other));
  EXPECT_EQ(count, _vuri_env_counter);
  SQLINTEGER v = 0;
  EXPECT_EQ(SQL_SUCCESS,
            SQLGetEnvAttr(other, SQL_ATTR_ODBC_VERSION, &v, 0, nullptr));
  EXPECT_EQ(SQL_OV_ODBC3, v);
  // The version cannot change while a connection exists.
  EXPECT_EQ(SQL_ERROR, SQLSetEnvAttr(other, SQL_ATTR_ODBC_VERSION,
                                     (SQLPOINTER)SQL_OV_ODBC2, 0));
  EXPECT_EQ(std::vector<std::string>{"HY010"},
            DiagStates(SQL_HANDLE_ENV, other));
  DM_LOCK();
  e->hdbc = nullptr;
  DM_UNLOCK();
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(other));
  EXPECT_EQ(count - 1, _vuri_env_counter);
}

// Pooling is copied into each environment when it is made.
TEST_F(RecordsTest, PoolingCopiedAtCreation) {
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING,
                                       (SQLPOINTER)SQL_CP_ONE_PER_HENV, 0));
  SQLHENV later = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&later));
  EXPECT_EQ(0, env->connection_pooling);
  EXPECT_EQ(2, static_cast<dm_henv_t *>(later)->connection_pooling);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(later));
  SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)0, 0);
}

}  // namespace
