// SQLDriverConnect and SQLBrowseConnect through the test drivers: the
// completion values, file data sources, SAVEFILE, the output string, the
// prompt through each stand-in dialog library (each in a child process of
// its own, since the library list lives as long as the process) and
// browsing in steps.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "../vuri/herr.h"
#include "support/diag_check.h"
#include "support/instlib_check.h"
#include "support/test_driver.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

std::wstring Widen(const std::string &s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const SQLWCHAR *s) {
  std::string out;
  for (; *s != 0; s++) out += (char)*s;  // the tests use ASCII only
  return out;
}

// What one connect call gave back.
struct Result {
  SQLRETURN rc = SQL_ERROR;
  std::string out;        // the output buffer as text (ASCII)
  SQLSMALLINT len = -99;  // the output length
  std::vector<std::string> states;
};

class DrvConnTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("nar", "narrow3");
    AddDataSource("uni", "unicode3");
    narrow_ = &Driver("narrow3");
    unicode_ = &Driver("unicode3");
    env_ = NewEnv();
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    DriverFixture::TearDown();
  }
  static SQLHENV NewEnv() {
    SQLHENV env = nullptr;
    EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    return env;
  }

  // SQLDriverConnect (narrow) with an output buffer of size bytes, or none
  // for size -1; len -1 for SQL_NTS.
  Result Connect(const std::string &in, SQLUSMALLINT completion, SQLSMALLINT size = 512,
                 SQLSMALLINT len = SQL_NTS) {
    std::vector<SQLCHAR> buf(size > 0 ? size : 1, 'z');
    Result r;
    r.rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR *)in.c_str(), len,
                            size >= 0 ? buf.data() : nullptr, size >= 0 ? size : 0, &r.len,
                            completion);
    if (size > 0) r.out.assign((char *)buf.data(), strnlen((char *)buf.data(), size));
    r.states = DiagStates(SQL_HANDLE_DBC, dbc_);
    return r;
  }
  Result ConnectW(const std::string &in, SQLUSMALLINT completion, SQLSMALLINT size = 512) {
    std::wstring win = Widen(in);
    std::vector<SQLWCHAR> buf(size > 0 ? size : 1, L'z');
    Result r;
    r.rc = SQLDriverConnectW(dbc_, nullptr, (SQLWCHAR *)win.c_str(), SQL_NTS,
                             size >= 0 ? buf.data() : nullptr, size >= 0 ? size : 0, &r.len,
                             completion);
    if (size > 0) {
      buf.push_back(0);
      r.out = Narrow(buf.data());
    }
    r.states = DiagStates(SQL_HANDLE_DBC, dbc_);
    return r;
  }
  Result ConnectAs(bool wide, const std::string &in, SQLUSMALLINT completion,
                   SQLSMALLINT size = 512) {
    return wide ? ConnectW(in, completion, size) : Connect(in, completion, size);
  }
  void Disconnect() { SQLDisconnect(dbc_); }
  // The connect string the narrow driver got last.
  std::string DriverInput() {
    return narrow_->Last("SQLDriverConnect").Text("InConnectionString");
  }
  std::string Dsn(const std::string &name) { return ReadFile(dsndir() + "/" + name + ".dsn"); }

  vuri_test::TestDriver *narrow_ = nullptr;
  vuri_test::TestDriver *unicode_ = nullptr;
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
};

// ---- Completion values that do not prompt ----
//
// (Prompting without a dialog library, which no process of this binary
// lacks, is tested in unit_dialog.cpp.)

TEST_F(DrvConnTest, CompletionValuesThatDoNotPrompt) {
  const std::string dsn32(32, 'd'), dsn33(33, 'd');
  AddDataSource(dsn32, "narrow3");
  struct Row {
    std::string in;
    SQLUSMALLINT completion;
    SQLRETURN rc;
    const char *state;      // the driver manager's record, or ""
    int driver_completion;  // as the driver got it, -1: not called
  } const rows[] = {
      {"DSN=nar", SQL_DRIVER_NOPROMPT, SQL_SUCCESS, "", 0},
      {"DSN=nar", SQL_DRIVER_COMPLETE, SQL_SUCCESS, "", 1},
      {"DSN=nar", SQL_DRIVER_COMPLETE_REQUIRED, SQL_SUCCESS, "", 3},
      {"nar", SQL_DRIVER_NOPROMPT, SQL_SUCCESS, "", 0},
      // A driver and no data source: "default" for the look-ups, no prompt.
      {"DRIVER={vtd_narrow3};UID=u", SQL_DRIVER_COMPLETE, SQL_SUCCESS, "", 1},
      {"UID=u", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM007", -1},
      {"DSN=", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      // An empty or blank name, however written, names no data source.
      {"DSN=;", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DSN=;UID=u", SQL_DRIVER_COMPLETE, SQL_ERROR, "IM002", -1},
      {"DSN={}", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DSN=  ;", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DSN={  }", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DRIVER={};UID=u", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DRIVER=;DSN=", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DSN=nar", 4, SQL_ERROR, "S1110", -1},
      {"UID=u", 99, SQL_ERROR, "S1110", -1},
      {"DSN=nosuch", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM002", -1},
      {"DSN=" + dsn32, SQL_DRIVER_NOPROMPT, SQL_SUCCESS, "", 0},
      // A longer name is refused, not cut into another data source's.
      {"DSN=" + dsn33, SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM010", -1},
      {"FILEDSN=missing", SQL_DRIVER_NOPROMPT, SQL_ERROR, "IM015", -1},
  };
  for (const Row &row : rows) {
    narrow_->ClearLog();
    Result r = Connect(row.in, row.completion);
    EXPECT_EQ(row.rc, r.rc) << row.in << " " << row.completion;
    std::vector<std::string> want;
    if (*row.state) want.push_back(row.state);
    EXPECT_EQ(want, r.states) << row.in;
    vuri_test::DriverCall call = narrow_->Last("SQLDriverConnect");
    if (row.driver_completion < 0) {
      EXPECT_EQ("", call.func) << row.in;
    } else {
      EXPECT_EQ(row.driver_completion, call.Num("DriverCompletion")) << row.in;
      EXPECT_EQ(row.in, call.Text("InConnectionString"));
    }
    Disconnect();
  }
}

TEST_F(DrvConnTest, ConnectedConnectionIsInUse) {
  ASSERT_EQ(SQL_SUCCESS, Connect("DSN=nar", SQL_DRIVER_NOPROMPT).rc);
  Result again = Connect("DSN=nar", SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(SQL_ERROR, again.rc);
  EXPECT_EQ(std::vector<std::string>{"08002"}, again.states);
  Result bad = Connect("DSN=nar", SQL_DRIVER_NOPROMPT, 512, -5);
  EXPECT_EQ(std::vector<std::string>{"S1090"}, bad.states);
}

TEST_F(DrvConnTest, BadLengthsAndSizes) {
  EXPECT_EQ(std::vector<std::string>{"S1090"}, Connect("DSN=nar", 0, 512, -2).states);
  SQLSMALLINT len = 0;
  SQLCHAR out[8];
  EXPECT_EQ(SQL_ERROR, SQLDriverConnect(dbc_, nullptr, (SQLCHAR *)"DSN=nar", SQL_NTS, out, -1,
                                        &len, SQL_DRIVER_NOPROMPT));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_DBC, dbc_));
  EXPECT_EQ(SQL_INVALID_HANDLE, SQLDriverConnect(nullptr, nullptr, (SQLCHAR *)"DSN=nar", SQL_NTS,
                                                 out, 8, &len, SQL_DRIVER_NOPROMPT));
  // A NULL string is an empty one: nothing names a data source.
  EXPECT_EQ(SQL_ERROR,
            SQLDriverConnect(dbc_, nullptr, nullptr, SQL_NTS, out, 8, &len, SQL_DRIVER_NOPROMPT));
  EXPECT_EQ(std::vector<std::string>{"IM007"}, DiagStates(SQL_HANDLE_DBC, dbc_));
  EXPECT_EQ(SQL_ERROR, SQLDriverConnectW(dbc_, nullptr, nullptr, 4, nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT));
  EXPECT_EQ(std::vector<std::string>{"IM007"}, DiagStates(SQL_HANDLE_DBC, dbc_));
}

// ---- The output string ----

TEST_F(DrvConnTest, OutputStringInTheCallersWidth) {
  const std::string completed = "DSN=x;UID=scripted";  // 18 characters
  narrow_->SetOutput("SQLDriverConnect", completed);
  unicode_->SetOutput("SQLDriverConnect", completed);
  for (const char *dsn : {"nar", "uni"}) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(std::string(dsn) + (wide ? " wide" : " narrow"));
      Result r = ConnectAs(wide, std::string("DSN=") + dsn, SQL_DRIVER_NOPROMPT);
      EXPECT_EQ(SQL_SUCCESS, r.rc);
      EXPECT_EQ(completed, r.out);
      EXPECT_EQ(18, r.len);
      Disconnect();

      // Cut by the driver to the caller's size, the length says what the
      // buffer holds.
      r = ConnectAs(wide, std::string("DSN=") + dsn, SQL_DRIVER_NOPROMPT, 10);
      EXPECT_EQ(SQL_SUCCESS_WITH_INFO, r.rc);
      EXPECT_EQ("DSN=x;UID", r.out);
      EXPECT_EQ(9, r.len);
      Disconnect();

      // Without a buffer the driver writes into one of the driver
      // manager's and its count comes back.
      (std::string(dsn) == "nar" ? narrow_ : unicode_)->ClearLog();
      r = ConnectAs(wide, std::string("DSN=") + dsn, SQL_DRIVER_NOPROMPT, -1);
      EXPECT_EQ(SQL_SUCCESS, r.rc);
      EXPECT_EQ(18, r.len);
      vuri_test::DriverCall call =
          (std::string(dsn) == "nar" ? narrow_ : unicode_)->Last("SQLDriverConnect");
      EXPECT_EQ(std::string(dsn) == "nar" ? 8192 : 2048, call.Num("BufferLength"));
      Disconnect();
    }
  }
}

TEST_F(DrvConnTest, FailedConnectLeavesTheOutputAlone) {
  WriteFile(dsndir() + "/f.dsn", "[ODBC]\nDRIVER=vtd_narrow3\n");
  narrow_->ScriptRc("SQLDriverConnect", SQL_ERROR);
  Result r = Connect("FILEDSN=f", SQL_DRIVER_NOPROMPT, 64);
  EXPECT_EQ(SQL_ERROR, r.rc);
  EXPECT_EQ(std::string(64, 'z'), r.out);
  EXPECT_EQ(-99, r.len);
  // The connection is free for the next attempt.
  EXPECT_EQ(SQL_SUCCESS, Connect("FILEDSN=f", SQL_DRIVER_NOPROMPT).rc);
}

TEST_F(DrvConnTest, NarrowInputLengthIsHonoured) {
  // Only "DSN=nar" / "DSN=uni" are the string; the driver manager looks up
  // that data source and the driver gets no more.
  for (const char *text : {"DSN=narXYZ", "DSN=uniXYZ"}) {
    Result r = Connect(text, SQL_DRIVER_NOPROMPT, 512, 7);
    EXPECT_EQ(SQL_SUCCESS, r.rc) << text;
    EXPECT_EQ(std::string(text, 7), r.out);
    Disconnect();
  }
  vuri_test::DriverCall call = unicode_->Last("SQLDriverConnectW");
  EXPECT_EQ("DSN=uni", call.Text("InConnectionString"));
  EXPECT_EQ(SQL_NTS, call.Num("StringLength1"));
}

// ---- File data sources ----

TEST_F(DrvConnTest, FileDataSourceIsMergedAndNamedInTheOutput) {
  WriteFile(dsndir() + "/f.dsn", "[ODBC]\nDRIVER=vtd_narrow3\nUID=fu\n");
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    narrow_->ClearLog();
    Result r = ConnectAs(wide, "FILEDSN=f;UID=su", SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(SQL_SUCCESS, r.rc);
    EXPECT_EQ("DRIVER=vtd_narrow3;UID=fu", DriverInput());
    EXPECT_EQ("DRIVER=vtd_narrow3;UID=fu;FILEDSN=f", r.out);
    EXPECT_EQ((SQLSMALLINT)r.out.size(), r.len);
    Disconnect();
  }
  // DSN first: the file is not read and not named.
  Result r = Connect("DSN=nar;FILEDSN=f", SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(SQL_SUCCESS, r.rc);
  EXPECT_EQ("DSN=nar;FILEDSN=f", r.out);
  Disconnect();
  // The appended name is cut to the buffer like the rest.
  r = Connect("FILEDSN=f", SQL_DRIVER_NOPROMPT, 30);
  EXPECT_EQ(SQL_SUCCESS, r.rc);
  EXPECT_EQ("DRIVER=vtd_narrow3;UID=fu;FIL", r.out);
  EXPECT_EQ(29, r.len);
}

TEST_F(DrvConnTest, SaveFileNeverHoldsThePasswordAndServesAsFileDsn) {
  narrow_->SetOutput("SQLDriverConnect", "DRIVER=vtd_narrow3;UID=u;PWD=secret;Pwd =again");
  Result r = Connect("DSN=nar;UID=u;PWD=secret;SAVEFILE=s", SQL_DRIVER_COMPLETE);
  EXPECT_EQ(SQL_SUCCESS, r.rc);
  EXPECT_EQ("DRIVER=vtd_narrow3;UID=u;PWD=secret;Pwd =again;SAVEFILE=s", r.out);
  std::string file = Dsn("s");
  EXPECT_NE(std::string::npos, file.find("UID")) << file;
  EXPECT_EQ(std::string::npos, file.find("secret")) << file;
  EXPECT_EQ(std::string::npos, file.find("again")) << file;
  Disconnect();

  narrow_->SetOutput("SQLDriverConnect", "");
  narrow_->ClearLog();
  r = Connect("FILEDSN=s", SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(SQL_SUCCESS, r.rc);
  EXPECT_EQ("DRIVER=vtd_narrow3;UID=u", DriverInput());
}

// A completed string that names no DRIVER (a driver that completes from
// a data source, or SQLite's, never does) is saved with the driver the
// connection loaded, first: the string's DRIVER, or the data source's
// "Driver".  The file then serves as FILEDSN.
TEST_F(DrvConnTest, SaveFileNamesTheDriverTheConnectionLoaded) {
  struct Case {
    bool wide;
    const char *in;         // SAVEFILE=<name> is added
    const char *completed;  // what the driver returns
    const char *file_driver;
    const char *reconnect;  // what the driver gets through FILEDSN
  };
  const Case cases[] = {
      {false, "DSN=nar;UID=u", "DSN=nar;UID=u;Database=x", "vtd_narrow3",
       "DRIVER=vtd_narrow3;UID=u;Database=x"},
      {true, "DSN=uni;UID=u", "DSN=uni;UID=u;Database=x", "vtd_unicode3",
       "DRIVER=vtd_unicode3;UID=u;Database=x"},
      {false, "DRIVER={vtd_narrow3};UID=u", "UID=u;Database=y", "{vtd_narrow3}",
       "DRIVER={vtd_narrow3};UID=u;Database=y"},
      {true, "DRIVER=vtd_unicode3", "Database=z", "vtd_unicode3", "DRIVER=vtd_unicode3;Database=z"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    vuri_test::TestDriver *drv = c.wide ? unicode_ : narrow_;
    std::string name = "saved" + std::to_string(n++);
    drv->SetOutput("SQLDriverConnect", c.completed);
    Result r = ConnectAs(c.wide, std::string(c.in) + ";SAVEFILE=" + name, SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(SQL_SUCCESS, r.rc) << ::testing::PrintToString(r.states);
    Disconnect();
    char keys[256] = "", value[256] = "";
    EXPECT_TRUE(SQLReadFileDSN(name.c_str(), "ODBC", nullptr, keys, sizeof keys, nullptr));
    EXPECT_EQ(0, strncmp(keys, "DRIVER;", 7)) << keys;
    EXPECT_TRUE(SQLReadFileDSN(name.c_str(), "ODBC", "DRIVER", value, sizeof value, nullptr));
    EXPECT_STREQ(c.file_driver, value);

    drv->SetOutput("SQLDriverConnect", "");
    drv->ClearLog();
    r = ConnectAs(c.wide, "FILEDSN=" + name, SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(SQL_SUCCESS, r.rc) << ::testing::PrintToString(r.states);
    EXPECT_EQ(c.reconnect, drv->Last("SQLDriverConnect").Text("InConnectionString"));
    Disconnect();
  }
}

// SAVEFILE with an empty name saves nothing (it would name the file
// ".dsn"): the connection is made and 01S08 says the file was not saved.
TEST_F(DrvConnTest, EmptySaveFileNameWritesNothing) {
  for (const char *in : {"DSN=nar;SAVEFILE=", "SAVEFILE=;DSN=nar"}) {
    SCOPED_TRACE(in);
    Result r = Connect(in, SQL_DRIVER_NOPROMPT);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, r.rc);
    EXPECT_EQ(std::vector<std::string>{"01S08"}, r.states);
    EXPECT_FALSE(vuri_test::FileExists(dsndir() + "/.dsn"));
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  }
}

TEST_F(DrvConnTest, SaveFileIsWholeWhenTheCallersBufferIsShort) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    unicode_->SetOutput("SQLDriverConnect", "DRIVER=vtd_unicode3;UID=long_user_name");
    Result r = ConnectAs(wide, "DSN=uni;SAVEFILE=w", SQL_DRIVER_NOPROMPT, 12);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, r.rc);
    EXPECT_EQ(std::vector<std::string>{"01004"}, r.states);
    EXPECT_EQ("DRIVER=vtd_", r.out);
    EXPECT_EQ(11, r.len);
    EXPECT_NE(std::string::npos, Dsn("w").find("long_user_name")) << Dsn("w");
    Disconnect();
  }
}

TEST_F(DrvConnTest, SaveFileThatCannotBeWrittenWarns) {
  Result r = Connect("DSN=nar;UID=u;SAVEFILE=" + root() + "/no/such/dir/x", SQL_DRIVER_NOPROMPT);
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, r.rc);
  EXPECT_EQ(std::vector<std::string>{"01S08"}, r.states);
  // Connected all the same.
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
}

// ---- Pooling ----

TEST_F(DrvConnTest, PoolingAsksForNoPromptUnlessSaveFile) {
  ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING,
                                       (SQLPOINTER)SQL_CP_ONE_PER_DRIVER, 0));
  SQLHENV env = NewEnv();
  SQLHDBC dbc = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc));
  std::swap(dbc, dbc_);
  Result r = Connect("DSN=nar", SQL_DRIVER_COMPLETE);
  EXPECT_EQ(SQL_ERROR, r.rc);
  EXPECT_EQ(std::vector<std::string>{"HY110"}, r.states);
  EXPECT_EQ(SQL_SUCCESS, Connect("DSN=nar;SAVEFILE=p", SQL_DRIVER_COMPLETE).rc);
  Disconnect();
  EXPECT_EQ(SQL_SUCCESS, Connect("DSN=nar", SQL_DRIVER_NOPROMPT).rc);
  Disconnect();
  std::swap(dbc, dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  SQLSetEnvAttr(nullptr, SQL_ATTR_CONNECTION_POOLING, (SQLPOINTER)SQL_CP_OFF, 0);
}

// ---- Browsing ----

TEST_F(DrvConnTest, BrowseConnectInSteps) {
  for (const char *dsn : {"nar", "uni"}) {
    for (bool wide : {false, true}) {
      SCOPED_TRACE(std::string(dsn) + (wide ? " wide" : " narrow"));
      AddDataSource(dsn, std::string(dsn) == "nar" ? "narrow3" : "unicode3");
      auto browse = [&](const std::string &in, std::string *out) {
        SQLSMALLINT len = 0;
        SQLRETURN rc;
        if (wide) {
          std::wstring win = Widen(in);
          SQLWCHAR buf[128] = {0};
          rc = SQLBrowseConnectW(dbc_, (SQLWCHAR *)win.c_str(), SQL_NTS, buf, 128, &len);
          *out = Narrow(buf);
        } else {
          SQLCHAR buf[128] = {0};
          rc = SQLBrowseConnect(dbc_, (SQLCHAR *)in.c_str(), SQL_NTS, buf, 128, &len);
          *out = (char *)buf;
        }
        return rc;
      };
      std::string out;
      ASSERT_EQ(SQL_NEED_DATA, browse(std::string("DSN=") + dsn, &out));
      EXPECT_EQ("UID:Login ID=?;PWD:Password=?", out);
      // The later steps read no configuration: the data source may go.
      WriteFile(user_ini(), "");
      ASSERT_EQ(SQL_NEED_DATA, browse("UID=u", &out));
      ASSERT_EQ(SQL_SUCCESS, browse("PWD=p", &out));
      EXPECT_EQ(std::vector<std::string>{"08002"},
                (browse("UID=u", &out), DiagStates(SQL_HANDLE_DBC, dbc_)));
      EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
    }
  }
}

TEST_F(DrvConnTest, BrowseFailuresAndDisconnectFromNeedData) {
  SQLCHAR out[64];
  SQLSMALLINT len = 0;
  for (const char *in : {"DSN=nosuch", "DSN=;UID=u", "DSN={}", "DRIVER={}"}) {
    EXPECT_EQ(SQL_ERROR, SQLBrowseConnect(dbc_, (SQLCHAR *)in, SQL_NTS, out, 64, &len)) << in;
    EXPECT_EQ(std::vector<std::string>{"IM002"}, DiagStates(SQL_HANDLE_DBC, dbc_)) << in;
  }
  EXPECT_EQ(SQL_ERROR, SQLBrowseConnect(dbc_, (SQLCHAR *)"DSN=nar", -5, out, 64, &len));
  EXPECT_EQ(std::vector<std::string>{"S1090"}, DiagStates(SQL_HANDLE_DBC, dbc_));

  ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnect(dbc_, (SQLCHAR *)"DSN=nar", SQL_NTS, out, 64, &len));
  narrow_->ScriptRc("SQLBrowseConnect", SQL_ERROR);
  EXPECT_EQ(SQL_ERROR, SQLBrowseConnect(dbc_, (SQLCHAR *)"UID=u", SQL_NTS, out, 64, &len));
  // Back at the start: the next call loads and browses from scratch.
  ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnect(dbc_, (SQLCHAR *)"DSN=nar", SQL_NTS, out, 64, &len));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  EXPECT_EQ(SQL_SUCCESS, Connect("DSN=nar", SQL_DRIVER_NOPROMPT).rc);
}

// ---- The prompt, through the stand-in dialog libraries ----

std::string DialogVariant(const std::string &variant) {
  return VURI_BUILD_DIR "/tests/dialogs/" + variant + "/libdavovur.so.2";
}

class DrvConnDialogTest : public DrvConnTest {
 protected:
  // Runs body in a child process in which the variant is the dialog
  // library: it is loaded first, and the driver manager takes a
  // "libdavovur.so.2" that the process has loaded already.  With the
  // variant "", the child loads none, and the driver manager finds its
  // own.  The child's failures show in its output and in its exit status.
  void InDialogChild(const std::string &variant, const std::function<void()> &body) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 3;
      if (!variant.empty() &&
          dlopen(DialogVariant(variant).c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
      } else {
        body();
        code = ::testing::Test::HasFailure() ? 1 : 0;
      }
      fflush(stdout);
      fflush(stderr);
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << variant << ": child status " << status;
  }
  void SetUp() override {
    DrvConnTest::SetUp();
    SetEnv("VURI_TEST_DIALOG_LOG", (root() + "/dialog.log").c_str());
  }
  std::string DialogLog() { return ReadFile(root() + "/dialog.log"); }
};

TEST_F(DrvConnDialogTest, ConfirmedPromptReplacesTheString) {
  const std::string dsn40(40, 'q');
  AddDataSource(dsn40, "narrow3");
  InDialogChild("confirm", [&] {
    SetEnv("VURI_TEST_DIALOG_CONNSTR", "DSN=nar;UID=fromdialog");
    for (bool wide : {false, true}) {
      SCOPED_TRACE(wide ? "wide" : "narrow");
      narrow_->ClearLog();
      Result r = ConnectAs(wide, "UID=u", SQL_DRIVER_COMPLETE);
      EXPECT_EQ(SQL_SUCCESS, r.rc);
      vuri_test::DriverCall call = narrow_->Last("SQLDriverConnect");
      EXPECT_EQ("DSN=nar;UID=fromdialog", call.Text("InConnectionString"));
      EXPECT_EQ(SQL_DRIVER_NOPROMPT, call.Num("DriverCompletion"));
      EXPECT_EQ("DSN=nar;UID=fromdialog", r.out);
      Disconnect();
    }
    for (const char *line : {"A completion=1 mode=0 size=8192 hwnd=(nil) in=UID=u\n",
                             "W completion=1 mode=0 size=2048 hwnd=(nil) in=UID=u\n"})
      EXPECT_NE(std::string::npos, DialogLog().find(line)) << DialogLog();

    // SQL_DRIVER_PROMPT asks whatever the string holds; a data source
    // name the dialog gives is taken whole.
    SetEnv("VURI_TEST_DIALOG_CONNSTR", ("DSN=" + dsn40).c_str());
    Result r = Connect("DSN=nar", SQL_DRIVER_PROMPT);
    EXPECT_EQ(SQL_SUCCESS, r.rc);
    EXPECT_EQ("DSN=" + dsn40, r.out);
    Disconnect();

    // Completion asks only without data source and driver.
    SetEnv("VURI_TEST_DIALOG_CONNSTR", "DSN=nosuch");
    for (SQLUSMALLINT c : {SQL_DRIVER_COMPLETE, SQL_DRIVER_COMPLETE_REQUIRED}) {
      EXPECT_EQ(SQL_SUCCESS, Connect("DSN=nar", c).rc);
      Disconnect();
    }
  });
}

TEST_F(DrvConnDialogTest, CancelledPromptReturnsNoData) {
  InDialogChild("cancel", [&] {
    for (bool wide : {false, true}) {
      Result r = ConnectAs(wide, "UID=u", SQL_DRIVER_COMPLETE);
      EXPECT_EQ(SQL_NO_DATA, r.rc);
      EXPECT_TRUE(r.states.empty());
      EXPECT_EQ("", narrow_->Last("SQLDriverConnect").func);
    }
    EXPECT_EQ(SQL_SUCCESS, Connect("DSN=nar", SQL_DRIVER_NOPROMPT).rc);
  });
}

TEST_F(DrvConnDialogTest, FailedPromptPostsItsIndexWithinTheTable) {
  InDialogChild("fail", [&] {
    struct {
      std::string index;
      const char *state;
    } const rows[] = {
        {std::to_string(en_08001), "08001"},
        {std::to_string(en_IM008), "IM008"},
        {"9999", "IM008"},
        {"-4", "IM008"},
        {std::to_string(en_sqlstate_end), "IM008"},
    };
    for (const auto &row : rows) {
      SetEnv("VURI_TEST_DIALOG_ERROR", row.index.c_str());
      Result r = Connect("DSN=nar", SQL_DRIVER_PROMPT);
      EXPECT_EQ(SQL_ERROR, r.rc) << row.index;
      EXPECT_EQ(std::vector<std::string>{row.state}, r.states) << row.index;
    }
  });
}

// With no dialog loaded, the driver manager opens the one in its private
// folder beside libvuri.so by full path, though no loader path leads
// there: the terminal dialog, which cancels in a session without a
// terminal.
TEST_F(DrvConnDialogTest, TheDialogBesideTheDriverManagerIsOpened) {
  InDialogChild("", [&] {
    ASSERT_NE(-1, setsid());  // no controlling terminal from here on
    for (bool wide : {false, true}) {
      Result r = ConnectAs(wide, "UID=u", SQL_DRIVER_COMPLETE);
      EXPECT_EQ(SQL_NO_DATA, r.rc) << wide;
      EXPECT_TRUE(r.states.empty());
      EXPECT_EQ("", narrow_->Last("SQLDriverConnect").func);
    }
    void *lib = dlopen("libdavovur.so.2", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(vuri_test::RealPath(VURI_BUILD_DIR "/vuri/libdavovur.so.2"),
              vuri_test::LibraryPath(lib));
  });
}

TEST_F(DrvConnDialogTest, DialogWithoutTheCallersWidth) {
  for (const char *variant : {"narrow", "wide"}) {
    InDialogChild(variant, [&] {
      bool has_wide = std::string(variant) == "wide";
      for (bool wide : {false, true}) {
        Result r = ConnectAs(wide, "DSN=nar", SQL_DRIVER_PROMPT);
        if (wide == has_wide) {
          EXPECT_EQ(SQL_SUCCESS, r.rc) << variant << wide;
        } else {
          EXPECT_EQ(SQL_ERROR, r.rc) << variant << wide;
          EXPECT_EQ(std::vector<std::string>{"IM008"}, r.states);
        }
        Disconnect();
      }
    });
  }
}

}  // namespace
