// api_trace.cpp - the trace file as an application switches it: the
// "Trace" and "TraceFile" keys of [ODBC] at the first environment and of a
// data source at connect, SQL_OPT_TRACE and SQL_OPT_TRACEFILE, standard
// error, and the safe open seen through the switches.
//
// Trace files are compared as goldens after normalising what changes from
// run to run: the dates, the time stamps, the thread ids and the build
// number.  Argument lines (they begin with a tab) are left out, so that the
// goldens show the file's frame: header, ENTER and EXIT lines with their
// names and return codes, footer.
#include <fcntl.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/test_driver.h"

extern "C" void trace_set_appname(const char *name);

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverFixture;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

// The frame of a trace: every line but the argument lines, with dates,
// time stamps, thread ids and the version replaced by fixed words.
std::string Frame(const std::string &trace) {
  static const std::regex kDate("(Trace (started|finished) on) .*");
  static const std::regex kStamp("^\\[[0-9]{6}\\.[0-9]{6}\\]$");
  static const std::regex kThread("^(.{15}) [0-9A-F]{8,16} (ENTER|EXIT )");
  static const std::regex kVersion("(Driver Manager:) [0-9.]+");
  std::istringstream in(trace);
  std::string line, out;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '\t') continue;
    line = std::regex_replace(line, kDate, "$1 DATE");
    line = std::regex_replace(line, kStamp, "[TIME]");
    line = std::regex_replace(line, kThread, "$1 TID $2");
    line = std::regex_replace(line, kVersion, "$1 VERSION");
    out += line + "\n";
  }
  return out;
}

size_t CountOf(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The two lines of one record as the frame shows them.
std::string Enter(const std::string &fn) {
  return "\n[TIME]\nApplication     TID ENTER " + fn + "\n";
}
std::string Exit(const std::string &fn, int rc, const std::string &name) {
  return "\n[TIME]\nApplication     TID EXIT  " + fn + " with return code " +
         std::to_string(rc) + " (" + name + ")\n";
}
std::string Call(const std::string &fn, int rc, const std::string &name) {
  return Enter(fn) + Exit(fn, rc, name);
}
std::string Ok(const std::string &fn) { return Call(fn, 0, "SQL_SUCCESS"); }
const char kHeader[] =
    "** Vuri Trace file\n** Trace started on DATE\n** Driver Manager: VERSION\n\n";
const char kFooter[] = "\n** Trace finished on DATE\n";

class TraceTest : public DriverFixture {
 protected:
  void TearDown() override {
    if (dbc_ != SQL_NULL_HDBC) {
      SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    DriverFixture::TearDown();
  }

  std::string Log(const std::string &name) const { return root() + "/" + name; }

  // The user's odbc.ini with an [ODBC] section of these lines.
  void OdbcSection(const std::string &lines) {
    WriteFile(user_ini(), "[ODBC]\n" + lines);
  }

  // An ODBC 3 environment and a connection on it.
  void Open() {
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &env_));
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                         (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
  }
  void Close() {
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, dbc_));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, env_));
    dbc_ = SQL_NULL_HDBC;
    env_ = SQL_NULL_HENV;
  }

  SQLUINTEGER TraceOn() {
    SQLUINTEGER on = 99;
    EXPECT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc_, SQL_OPT_TRACE, &on));
    return on;
  }
  std::string TraceFile() {
    char name[300] = "";
    EXPECT_EQ(SQL_SUCCESS, SQLGetConnectOption(dbc_, SQL_OPT_TRACEFILE, name));
    return name;
  }
  SQLRETURN SetTraceFile(const std::string &name) {
    return SQLSetConnectOption(dbc_, SQL_OPT_TRACEFILE, (SQLULEN)name.c_str());
  }
  std::vector<std::string> States() { return DiagStates(SQL_HANDLE_DBC, dbc_); }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// [ODBC] Trace=Yes: the first environment's own allocation is the first
// record, every call follows with its name and return code, and freeing
// the last environment writes the footer.
TEST_F(TraceTest, OdbcSectionTracesFromTheFirstEnvironmentToTheLast) {
  OdbcSection("Trace = Yes\nTraceFile = " + Log("odbc.trace") + "\n");
  Open();
  EXPECT_EQ(1u, TraceOn());
  SQLUINTEGER level = 0;
  EXPECT_EQ(SQL_ERROR, SQLGetConnectOption(dbc_, SQL_TXN_ISOLATION, &level));
  Close();

  EXPECT_EQ(std::string(kHeader) + Ok("SQLAllocHandle") + Ok("SQLSetEnvAttr") +
                Ok("SQLAllocHandle") + Ok("SQLGetConnectOption") +
                Call("SQLGetConnectOption", -1, "SQL_ERROR") +
                Ok("SQLFreeHandle") + Ok("SQLFreeHandle") + kFooter,
            Frame(ReadFile(Log("odbc.trace"))));
}

// Keys are looked up in both files and "on", "yes" and "1" count in any
// case; other values, and an absent key, start nothing.
TEST_F(TraceTest, OnlyOnYesAndOneStartTracing) {
  struct Row {
    const char *value;
    bool on;
  } rows[] = {{"on", true}, {"ON", true}, {"yEs", true}, {"1", true},
              {"off", false}, {"true", false}, {"", false}, {nullptr, false}};
  int i = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(absent)");
    std::string file = Log("t" + std::to_string(i++));
    // The system file, so the user file's absence is seen to be no matter.
    WriteFile(sys_ini(), "[ODBC]\nTraceFile=" + file + "\n" +
                             (r.value ? std::string("Trace=") + r.value + "\n" : ""));
    Open();
    EXPECT_EQ(r.on ? 1u : 0u, TraceOn());
    EXPECT_EQ(file, TraceFile());
    Close();
    EXPECT_EQ(r.on, vuri_test::FileExists(file));
  }
}

// Without a TraceFile key, or with an empty one, the name is the default;
// reading it opens nothing.
TEST_F(TraceTest, MissingTraceFileGivesTheDefaultName) {
  for (const char *section : {"", "TraceFile=\n"}) {
    OdbcSection(section);
    Open();
    EXPECT_EQ("/tmp/odbc.log", TraceFile());
    EXPECT_EQ(0u, TraceOn());
    Close();
  }
}

// A second environment reads nothing; the trace outlives the first
// environment's free and ends with the last one's.
TEST_F(TraceTest, OnlyTheFirstEnvironmentReadsAndOnlyTheLastStops) {
  OdbcSection("Trace=1\nTraceFile=" + Log("first.trace") + "\n");
  SQLHENV first = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &first));
  OdbcSection("Trace=1\nTraceFile=" + Log("second.trace") + "\n");
  Open();
  EXPECT_EQ(Log("first.trace"), TraceFile());
  ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, first));
  EXPECT_EQ(1u, TraceOn());
  Close();
  std::string frame = Frame(ReadFile(Log("first.trace")));
  ASSERT_GT(frame.size(), strlen(kFooter));
  EXPECT_EQ(kFooter, frame.substr(frame.size() - strlen(kFooter)));
  EXPECT_EQ(1u, CountOf(frame, "Trace started"));
  EXPECT_FALSE(vuri_test::FileExists(Log("second.trace")));

  // The next first environment reads the section again.
  Open();
  EXPECT_EQ(1u, TraceOn());
  EXPECT_EQ(Log("second.trace"), TraceFile());
}

// SQL_OPT_TRACE and SQL_OPT_TRACEFILE: the name cannot change under a
// running trace, switching off closes the file with its footer, and the
// next start writes to the new name.  Setting SQL_OPT_TRACE to 1 again
// while tracing starts the trace again: the file is truncated and has a
// new header, and that call's exit is its first record.
TEST_F(TraceTest, OptionsSwitchTracingAndNameTheFile) {
  Open();
  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("a.trace")));
  EXPECT_EQ(0u, TraceOn());
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
  EXPECT_EQ(SQL_ERROR, SetTraceFile(Log("b.trace")));
  EXPECT_EQ(Log("a.trace"), TraceFile());
  EXPECT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
  EXPECT_EQ(SQL_ERROR, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, 2));
  EXPECT_EQ(1u, TraceOn());
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_OFF));

  // Switched on inside the call: its exit is the first record; switched
  // off inside the call: its entry is the last.
  EXPECT_EQ(std::string(kHeader) + Exit("SQLSetConnectOption", 0, "SQL_SUCCESS") +
                Call("SQLSetConnectOption", -1, "SQL_ERROR") +
                Ok("SQLGetConnectOption") + Enter("SQLSetConnectOption") + kFooter,
            Frame(ReadFile(Log("a.trace"))));

  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("b.trace")));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE,
                                           (SQLPOINTER)SQL_OPT_TRACE_ON, 0));
  Close();
  EXPECT_EQ(std::string(kHeader) + Exit("SQLSetConnectAttr", 0, "SQL_SUCCESS") +
                Ok("SQLFreeHandle") + Ok("SQLFreeHandle") + kFooter,
            Frame(ReadFile(Log("b.trace"))));
}

// The option errors: a new name under a running trace is IM013 and leaves
// the name; SQL_OPT_TRACE takes 0 and 1 only (HY024).
TEST_F(TraceTest, OptionErrorsLeaveTheTraceAsItWas) {
  Open();
  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("on.trace")));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
  EXPECT_EQ(SQL_ERROR, SetTraceFile(Log("other.trace")));
  EXPECT_EQ((std::vector<std::string>{"IM013"}), States());
  EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(dbc_, SQL_ATTR_TRACE, (SQLPOINTER)2, 0));
  EXPECT_EQ((std::vector<std::string>{"HY024"}), States());
  EXPECT_EQ(1u, TraceOn());
  EXPECT_EQ(Log("on.trace"), TraceFile());
}

// An empty or missing name is refused (S1009 shows as HY009) and the name
// stays.
TEST_F(TraceTest, EmptyTraceFileNameIsRefused) {
  Open();
  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("keep.trace")));
  EXPECT_EQ(SQL_ERROR, SetTraceFile(""));
  EXPECT_EQ((std::vector<std::string>{"HY009"}), States());
  EXPECT_EQ(SQL_ERROR, SQLSetConnectOption(dbc_, SQL_OPT_TRACEFILE, 0));
  SQLWCHAR empty[1] = {0};
  EXPECT_EQ(SQL_ERROR, SQLSetConnectOptionW(dbc_, SQL_OPT_TRACEFILE, (SQLULEN)empty));
  EXPECT_EQ(Log("keep.trace"), TraceFile());
}

// A name set through a W call reads back through a W call unchanged, also
// beyond ASCII, and a narrow reader sees its UTF-8 form.
TEST_F(TraceTest, WideTraceFileNameRoundTrips) {
  Open();
  std::u32string name = U"/tmp/tr\u00e4ce-\u4e2d.log";
  std::vector<SQLWCHAR> in(name.begin(), name.end());
  in.push_back(0);
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOptionW(dbc_, SQL_OPT_TRACEFILE, (SQLULEN)in.data()));
  SQLWCHAR out[256] = {0};
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectOptionW(dbc_, SQL_OPT_TRACEFILE, out));
  EXPECT_EQ(name, std::u32string(out, out + name.size()));
  EXPECT_EQ(0u, out[name.size()]);
  EXPECT_EQ("/tmp/tr\xc3\xa4" "ce-\xe4\xb8\xad.log", TraceFile());
  // A name whose bytes are not UTF-8 (set by a narrow caller, or read
  // from a configuration file) reads wide with U+FFFD for them, whole.
  ASSERT_EQ(SQL_SUCCESS, SetTraceFile("/tmp/caf\xe9.log"));
  SQLINTEGER len = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(dbc_, SQL_ATTR_TRACEFILE, out, sizeof out, &len));
  EXPECT_EQ(std::u32string(U"/tmp/caf\ufffd.log"), std::u32string(out, out + 13));
  EXPECT_EQ(0u, out[13]);
  EXPECT_EQ(13 * (SQLINTEGER)sizeof(SQLWCHAR), len);
}

// SQLGetConnectAttr honours the caller's buffer: the length is the whole
// name's (bytes; four per wide character), a short buffer gets a cut,
// terminated name and 01004.
TEST_F(TraceTest, TraceFileReadHonoursTheBufferLength) {
  Open();
  const std::string name = Log("long-name.trace");
  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(name));
  char buf[8];
  memset(buf, 'x', sizeof buf);
  SQLINTEGER len = 0;
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
            SQLGetConnectAttr(dbc_, SQL_ATTR_TRACEFILE, buf, sizeof buf, &len));
  EXPECT_EQ((SQLINTEGER)name.size(), len);
  EXPECT_EQ(name.substr(0, 7), std::string(buf));
  EXPECT_EQ((std::vector<std::string>{"01004"}), States());

  SQLWCHAR wbuf[300];
  EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(dbc_, SQL_ATTR_TRACEFILE, wbuf,
                                            sizeof wbuf, &len));
  EXPECT_EQ((SQLINTEGER)(name.size() * sizeof(SQLWCHAR)), len);
  SQLWCHAR wsmall[4];
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetConnectAttrW(dbc_, SQL_ATTR_TRACEFILE,
                                                      wsmall, sizeof wsmall, &len));
  EXPECT_EQ(std::u32string(name.begin(), name.begin() + 3),
            std::u32string(wsmall, wsmall + 3));
  EXPECT_EQ(0u, wsmall[3]);
  // No buffer: the length alone.
  EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttr(dbc_, SQL_ATTR_TRACEFILE, nullptr, 0, &len));
  EXPECT_EQ((SQLINTEGER)name.size(), len);
}

// A data source with Trace=On starts a trace in its TraceFile at the
// connect (the connect's exit is its first record), also when another
// trace was running; connecting again starts it again, truncated, with
// the second connect's exit as its first record.  A data source
// without the keys leaves the trace running and makes the default the
// name of the next start.
TEST_F(TraceTest, DataSourceKeysSwitchTracingAtConnect) {
  // The system file: the fixture writes the user's file for the sources.
  WriteFile(sys_ini(), "[ODBC]\nTrace=on\nTraceFile=" + Log("odbc.trace") + "\n");
  AddDataSource("traced", "narrow3", "Trace = On\nTraceFile = " + Log("dsn.trace") + "\n");
  AddDataSource("plain", "narrow3");
  Open();
  ASSERT_EQ(SQL_SUCCESS, SQLConnect(dbc_, (SQLCHAR *)"traced", SQL_NTS, nullptr, 0, nullptr, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  ASSERT_EQ(SQL_SUCCESS, SQLConnect(dbc_, (SQLCHAR *)"traced", SQL_NTS, nullptr, 0, nullptr, 0));
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  ASSERT_EQ(SQL_SUCCESS, SQLConnect(dbc_, (SQLCHAR *)"plain", SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_EQ(1u, TraceOn());
  EXPECT_EQ("/tmp/odbc.log", TraceFile());
  ASSERT_EQ(SQL_SUCCESS, SQLDisconnect(dbc_));
  Close();

  EXPECT_EQ(std::string(kHeader) + Ok("SQLAllocHandle") + Ok("SQLSetEnvAttr") +
                Ok("SQLAllocHandle") + Enter("SQLConnect") + kFooter,
            Frame(ReadFile(Log("odbc.trace"))));
  EXPECT_EQ(std::string(kHeader) + Exit("SQLConnect", 0, "SQL_SUCCESS") +
                Ok("SQLDisconnect") + Ok("SQLConnect") + Ok("SQLGetConnectOption") +
                Ok("SQLGetConnectOption") + Ok("SQLDisconnect") + Ok("SQLFreeHandle") +
                Ok("SQLFreeHandle") + kFooter,
            Frame(ReadFile(Log("dsn.trace"))));
}

// The keys are read before the driver is looked for: a data source
// without a Driver key fails with IM002 and has started its trace.
TEST_F(TraceTest, DataSourceTraceStartsBeforeTheDriverIsFound) {
  WriteFile(sys_ini(), "[nodriver]\nTrace=yes\nTraceFile=" + Log("nodriver.trace") + "\n");
  Open();
  SQLWCHAR dsn[] = {'n', 'o', 'd', 'r', 'i', 'v', 'e', 'r', 0};
  EXPECT_EQ(SQL_ERROR, SQLConnectW(dbc_, dsn, SQL_NTS, nullptr, 0, nullptr, 0));
  EXPECT_EQ((std::vector<std::string>{"IM002"}), States());
  EXPECT_EQ(1u, TraceOn());
  Close();
  std::string frame = Frame(ReadFile(Log("nodriver.trace")));
  EXPECT_EQ(0u, frame.find(std::string(kHeader) + Exit("SQLConnectW", -1, "SQL_ERROR")));
}

// Tracing switched on and off, and renamed, by one thread while others
// call on their own connections: every file gets its header, whole
// records and its footer (the switches take the process-wide lock that
// the records are written under).
TEST_F(TraceTest, ThreadsCallWhileTracingIsSwitched) {
  Open();
  std::atomic<bool> done{false};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; t++) {
    callers.emplace_back([this, &done] {
      SQLHDBC dbc = SQL_NULL_HDBC;
      ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc));
      char name[300];
      SQLINTEGER len;
      while (!done) {
        EXPECT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, 0));
        EXPECT_TRUE(SQL_SUCCEEDED(
            SQLGetConnectAttr(dbc, SQL_ATTR_TRACEFILE, name, sizeof name, &len)));
      }
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, dbc));
    });
  }
  const int kRounds = 20;
  for (int i = 0; i < kRounds; i++) {
    ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("round" + std::to_string(i))));
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
    usleep(1000);
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_OFF));
  }
  done = true;
  for (std::thread &t : callers) t.join();

  static const std::regex kRecord(
      "\\n\\[TIME\\]\\nApplication     TID "
      "(ENTER (SQLSetConnectOption|SQLGetConnectAttr|SQLAllocHandle|SQLFreeHandle)|"
      "EXIT  (SQLSetConnectOption|SQLGetConnectAttr|SQLAllocHandle|SQLFreeHandle) with return "
      "code 0 \\(SQL_SUCCESS\\))\\n");
  for (int i = 0; i < kRounds; i++) {
    SCOPED_TRACE(i);
    std::string frame = Frame(ReadFile(Log("round" + std::to_string(i))));
    ASSERT_EQ(0u, frame.find(kHeader));
    ASSERT_GT(frame.size(), strlen(kHeader) + strlen(kFooter));
    EXPECT_EQ(kFooter, frame.substr(frame.size() - strlen(kFooter)));
    std::string records = frame.substr(strlen(kHeader), frame.size() - strlen(kHeader) - strlen(kFooter));
    EXPECT_EQ("", std::regex_replace(records, kRecord, ""));
  }
}

// "stderr" in any case sends the trace to standard error, which the stop
// leaves open.
TEST_F(TraceTest, StderrNameWritesToStandardError) {
  const std::string capture = Log("stderr.txt");
  int saved = dup(2);
  int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  close(fd);
  OdbcSection("Trace=on\nTraceFile=StdErr\n");
  Open();
  Close();
  bool still_open = write(2, "after\n", 6) == 6;
  dup2(saved, 2);
  close(saved);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(std::string(kHeader) + Ok("SQLAllocHandle") + Ok("SQLSetEnvAttr") +
                Ok("SQLAllocHandle") + Ok("SQLFreeHandle") + Ok("SQLFreeHandle") +
                kFooter + "after\n",
            Frame(ReadFile(capture)));
}

// The switches open the trace file safely: a symbolic link is never
// followed, so its target keeps its contents and tracing stays off; a new
// trace file is private to its user.
TEST_F(TraceTest, SwitchesOpenTheFileSafely) {
  const std::string target = Log("victim.txt");
  const std::string link = Log("link.trace");
  WriteFile(target, "precious\n");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));

  OdbcSection("Trace=on\nTraceFile=" + link + "\n");
  Open();
  EXPECT_EQ(0u, TraceOn());
  // Asked for through the option, the failure is reported.
  EXPECT_EQ(SQL_ERROR, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
  EXPECT_EQ((std::vector<std::string>{"IM013"}), States());
  EXPECT_EQ(0u, TraceOn());
  EXPECT_EQ("precious\n", ReadFile(target));

  ASSERT_EQ(SQL_SUCCESS, SetTraceFile(Log("fresh.trace")));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectOption(dbc_, SQL_OPT_TRACE, SQL_OPT_TRACE_ON));
  struct stat st;
  ASSERT_EQ(0, stat(Log("fresh.trace").c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
}

// The application name shows in every ENTER and EXIT line, cut to 15
// characters.
TEST_F(TraceTest, ApplicationNameShowsInTheRecords) {
  trace_set_appname("an-application-name");
  OdbcSection("Trace=on\nTraceFile=" + Log("app.trace") + "\n");
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocEnv(&env));
  ASSERT_EQ(SQL_SUCCESS, SQLFreeEnv(env));
  trace_set_appname(nullptr);
  EXPECT_EQ(std::string(kHeader) +
                "\n[TIME]\nan-application- TID ENTER SQLAllocEnv\n"
                "\n[TIME]\nan-application- TID EXIT  SQLAllocEnv with return code 0 (SQL_SUCCESS)\n"
                "\n[TIME]\nan-application- TID ENTER SQLFreeEnv\n"
                "\n[TIME]\nan-application- TID EXIT  SQLFreeEnv with return code 0 (SQL_SUCCESS)\n" +
                kFooter,
            Frame(ReadFile(Log("app.trace"))));
}

}  // namespace
