// api_velktest.cpp - the interactive test program, as a user runs it.
//
// Each scenario runs velktest and velktestw as child processes on pipes
// with a private configuration world, types its input and compares
// standard output and standard error, each on its own, and the exit status
// with the expected texts.  Scenarios with a driver script run against the
// narrow and the Unicode test driver, scripted through velktest_vtd (see
// tests/support/velktest_vtd.c); the driver's call log is checked too.
//
// Expected texts use these marks:
//   {BANNER}  the build's first line     {CONNECT}  its connect label
//   {ROOT}    the fixture's folder       {W}        "W" for the Unicode
//   {DMVER}, {DRIVER}  see NormaliseOutput()        test driver, else "";
//                                                   the driver log marks
//                                                   wide text with W"..."
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/velktest_run.h"

#ifndef VURI_VELKTEST_VTD_DIR
#define VURI_VELKTEST_VTD_DIR VURI_BUILD_DIR "/tests/drivers"
#endif

namespace vuri_test {
namespace {

// Pieces of the dialogue.
const char kHead[] = "{BANNER}This program shows an interactive SQL processor\n";
const char kDmLine[] = "Driver Manager: {DMVER}\n";
const char kDriverLine[] = "Driver: {DRIVER}\n";
const char kPrompt[] = "\nEnter ODBC connect string (? shows list): ";
const char kSql[] = "\nSQL>";
const char kBye[] = "\nHave a nice day.";
const char kUsage[] = "\nUsage:\n  velktest [\"DSN=xxxx;UID=xxxx;PWD=xxxx\"]\n";
const char kListHead[] =
    "\nDSN                              | Driver                                  \n"
    "------------------------------------------------------------------------------\n";

std::string Cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto &p : parts) s += p;
  return s;
}

// The whole standard output of a session connected from the command line:
// `body` holds each command's prompt and output, the final quit follows.
std::string Connected(const std::string &body) {
  return Cat({kHead, kDmLine, kDriverLine, body, kSql, kBye});
}

// "\n result set N returned M rows.\n\n"
std::string Summary(int set, int rows) {
  return "\n result set " + std::to_string(set) + " returned " + std::to_string(rows) +
         " rows.\n\n";
}

// Every script starts with the driver's version and name, so that the
// "Driver:" line is there.
const char kInfo[] = "info 7 01.00.0000\ninfo 6 vtd\n";

// The default result: one column, one row.
const char kOneRow[] = "result *\ncol X VARCHAR 2\nrow \"ok\"\nend\n";
const char kOneRowOut[] = "\nX \n--\nok\n";

struct Scenario {
  const char *name;
  std::string script;           // test-driver script; empty: no test driver
  std::string odbc_ini;         // the user's odbc.ini when there is no script
  std::vector<std::string> args;
  std::string input;
  std::string out;              // expected standard output (normalised)
  std::string err;              // expected standard error
  int status;
  std::vector<std::string> log_has;    // lines of the driver's log hold these
  std::vector<std::string> log_lacks;  // and none holds these
};

// Scenarios that need no test driver.
std::vector<Scenario> PlainScenarios() {
  const std::string two_sources =
      "[ODBC Data Sources]\n"
      "Beta = second source\n"
      "alpha = first source\n";
  const std::string listed =
      "alpha                            | first source                            \n"
      "Beta                             | second source                           \n";
  const std::string broken =
      "[ODBC Data Sources]\nBroken = missing driver\n\n"
      "[Broken]\nDriver = {ROOT}/missing/libnone.so\n";
  const std::string im002 =
      "[Vuri][Driver Manager]Data source name not found and no default driver specified. "
      "Driver could not be loaded (0) SQLSTATE=IM002\n";
  return {
      {"UsageTwoArguments", "", "", {"DSN=a", "DSN=b"}, "", kHead, kUsage, 0, {}, {}},
      {"UsageDashArgument", "", "", {"-h"}, "", kHead, kUsage, 0, {}, {}},
      {"EndOfInputAtConnectPrompt", "", "", {}, "", Cat({kHead, kDmLine, kPrompt, kBye}),
       "", 0, {}, {}},
      // An empty line and "?" both list the data sources, sorted by name
      // without regard to case; the last line, "quit", has no newline.
      {"DataSourceList", "", two_sources, {}, "\n?\nquit",
       Cat({kHead, kDmLine, kPrompt, kPrompt, kPrompt, kBye}),
       Cat({kListHead, listed, kListHead, listed}), 0, {}, {}},
      // A line longer than the buffer is refused whole, not split in two.
      {"OverlongConnectLine", "", "", {}, std::string(1500, 'x') + "\nexit\n",
       Cat({kHead, kDmLine, kPrompt, kPrompt, kBye}),
       "Input line longer than 1023 bytes ignored.\n", 0, {}, {}},
      // A failed connect prints its records twice: they stay on the handles.
      {"ConnectFailsTwice", "", "", {"DSN=Nowhere"}, "", Cat({kHead, kDmLine, kBye}),
       Cat({"1: {CONNECT} = ", im002, "1: ODBC_Connect = ", im002}), 0, {}, {}},
      // A driver that cannot be loaded ends the program at the first
      // printout, without the farewell, with status -1.
      {"UnloadableDriverExits255", "", broken, {"DSN=Broken"}, "", Cat({kHead, kDmLine}),
       "1: {CONNECT} = [Vuri][Driver Manager]{ROOT}/missing/libnone.so: cannot open shared "
       "object file: No such file or directory (0) SQLSTATE=00000\n"
       "2: {CONNECT} = [Vuri][Driver Manager]Specified driver could not be loaded (0) "
       "SQLSTATE=IM003\n",
       255, {}, {}},
  };
}

// Scenarios against the test driver, connected with "DSN=Test".
std::vector<Scenario> DriverScenarios() {
  const std::vector<std::string> dsn = {"DSN=Test"};
  std::string forty_cols, forty_row, forty_head, forty_dash, forty_vals;
  for (int i = 1; i <= 40; i++) {
    std::string n = std::to_string(i);
    forty_cols += "col C" + n + " INTEGER 2\n";
    forty_row += (i > 1 ? " | " : "row ") + n;
    if (i > 32) continue;
    std::string sep = i < 32 ? "|" : "";
    forty_head += ("C" + n + "   ").substr(0, 3) + sep;
    forty_dash += std::string("---") + (i < 32 ? "+" : "");
    forty_vals += (n + "   ").substr(0, 3) + sep;
  }
  // Column description, name and the width it is shown with.
  const struct {
    const char *col;
    size_t width;
  } widths[] = {
      {"N NUMERIC 5 2", 7},          {"S SMALLINT 5", 6},
      {"F DOUBLE 15", 17},           {"D TYPE_DATE 10", 10},
      {"T TYPE_TIME 8", 8},          {"TS3 TYPE_TIMESTAMP 23 3", 23},
      {"TS0 TYPE_TIMESTAMP 19 0", 19}, {"L LONGVARCHAR 100000", 30},
      {"B BIT 1", 1},                {"BIN BINARY 2", 4},
      {"G GUID 36", 36},             {"WIDE_NAME WVARCHAR 4", 9},
      {"EMPTY VARCHAR 0", 5},
  };
  std::string width_cols, width_row, width_head, width_dash, width_stars;
  for (const auto &w : widths) {
    std::string name = std::string(w.col).substr(0, std::string(w.col).find(' '));
    bool last = &w == &widths[sizeof(widths) / sizeof(widths[0]) - 1];
    width_cols += std::string("col ") + w.col + "\n";
    width_row += width_row.empty() ? "row NULL" : " | NULL";
    width_head += name + std::string(w.width - name.size(), ' ') + (last ? "" : "|");
    width_dash += std::string(w.width, '-') + (last ? "" : "+");
    width_stars += std::string(w.width, '*') + (last ? "" : "|");
  }
  const std::string tables_result =
      "col TABLE_CAT VARCHAR 4\ncol TABLE_SCHEM VARCHAR 4\ncol TABLE_NAME VARCHAR 10\n"
      "col TABLE_TYPE VARCHAR 5\ncol REMARKS VARCHAR 7\n"
      "row NULL | NULL | \"t1\" | \"TABLE\" | NULL\n";
  const std::string tables_out =
      "\nTABLE_CAT|TABLE_SCHEM|TABLE_NAME|TABLE_TYPE|REMARKS\n"
      "---------+-----------+----------+----------+-------\n"
      "*********|***********|t1        |TABLE     |*******\n" +
      Summary(1, 1);
  const std::string scripted_error = "[vtd] scripted SQL_ERROR from ";
  return {
      // A VARBINARY column has width 0: no name and no '|' in the header,
      // but its '+' in the dash line and its '|' in the rows.
      {"VarbinaryColumnHidden",
       "result select * from blobs\ncol ID INTEGER 10\ncol DATA VARBINARY 8\n"
       "col NAME VARCHAR 6\nrow 1 | 0102 | \"abc\"\nend\n",
       "", dsn, "select * from blobs\nquit\n",
       Connected(Cat({kSql, "\nID         |NAME  \n-----------++------\n1          ||abc   \n",
                      Summary(1, 1)})),
       "", 0, {"select * from blobs"}, {}},
      // CHAR(3) named DESCRIPTION is widened to its name and the value cut
      // to that; a NULL in a column of width 5 shows five '*'.
      {"NameWidensAndNullStars",
       "result select d, c from t\ncol DESCRIPTION CHAR 3\ncol CODE CHAR 5\n"
       "row \"a very long text\" | NULL\nrow \"abc\" | \"12345\"\nend\n",
       "", dsn, "select d, c from t\nquit\n",
       Connected(Cat({kSql, "\nDESCRIPTION|CODE \n-----------+-----\na very long|*****\n"
                            "abc        |12345\n",
                      Summary(1, 2)})),
       "", 0, {}, {}},
      // Non-ASCII text is measured and cut by the columns its characters
      // take (two for CJK and emoji), never inside a character: "aéé日" in
      // 4 columns is "aéé" and a blank.  A name widens its column by its
      // characters too: ÉTÉ to 3, 都市 to 4.
      {"NonAsciiByColumns",
       "result select names\ncol ÉTÉ CHAR 1\ncol NAME VARCHAR 4\ncol 都市 VARCHAR 2\n"
       "row \"x\" | \"aéé日\" | \"日本語\"\nrow \"é\" | \"é\" | \"😀x\"\n"
       "row NULL | \"日本語\" | \"Zoë\"\nend\n",
       "", dsn, "select names\nquit\n",
       Connected(Cat({kSql, "\nÉTÉ|NAME|都市\n---+----+----\nx  |aéé |日本\n"
                            "é  |é   |😀x \n***|日本|Zoë \n",
                      Summary(1, 3)})),
       "", 0, {}, {}},
      // The display width of each SQL type.
      {"WidthByType", "result select types\n" + width_cols + width_row + "\nend\n", "",
       dsn, "select types\nquit\n",
       Connected(Cat({kSql, "\n", width_head, "\n", width_dash, "\n", width_stars, "\n",
                      Summary(1, 1)})),
       "", 0, {}, {}},
      // 40 columns: the first 32 are shown, with a note.
      {"FortyColumnsShowThirtyTwo",
       "result select forty\n" + forty_cols + forty_row + "\nend\n", "", dsn,
       "select forty\nquit\n",
       Connected(Cat({kSql, "\n", forty_head, "\n", forty_dash, "\n", forty_vals, "\n",
                      Summary(1, 1)})),
       "NOTE: Resultset truncated to 32 columns.\n", 0, {}, {}},
      {"TwoResultSets",
       "result select 1; select 2\ncol A INTEGER 1\nrow 1\nnext\ncol B VARCHAR 3\n"
       "row \"xyz\"\nrow \"uvw\"\nend\n",
       "", dsn, "select 1; select 2\nquit\n",
       Connected(Cat({kSql, "\nA \n--\n1 \n", Summary(1, 1), "\nB  \n---\nxyz\nuvw\n",
                      Summary(2, 2)})),
       "", 0, {"SQLMoreResults"}, {}},
      // A row count of -1 shows as 0.
      {"RowCountMinusOne", "result update nothing\nrowcount -1\nend\n", "", dsn,
       "update nothing\nquit\n",
       Connected(Cat({kSql, "Statement executed. 0 rows affected.\n"})), "", 0, {}, {}},
      // SQL_SUCCESS_WITH_INFO from SQLExecute: the diagnostics, then the
      // row count.
      {"UpdateWithInfo",
       "result update t set a = 1\nrowcount 3\nend\nrc SQLExecute 1 1\n"
       "diag 01000 7 Rows were skipped\n",
       "", dsn, "update t set a = 1\nquit\n",
       Connected(Cat({kSql, "Statement executed. 3 rows affected.\n"})),
       "1: SQLExec = Rows were skipped (7) SQLSTATE=01000\n", 0, {}, {}},
      // SQL_NO_DATA from SQLExecute: only the (here empty) diagnostics; the
      // next statement runs.
      {"UpdateNoData",
       Cat({"result update t set a = 2\nrowcount 0\nend\nrc SQLExecute 100 1\n", kOneRow}), "",
       dsn, "update t set a = 2\nselect 1\nquit\n",
       Connected(Cat({kSql, kSql, kOneRowOut, Summary(1, 1)})), "", 0, {}, {}},
      // SQL_SUCCESS_WITH_INFO from the first fetch ends the rows; the
      // summary still follows.
      {"FetchWithInfo",
       "result select r\ncol R VARCHAR 3\nrow \"one\"\nrow \"two\"\nend\n"
       "rc SQLFetchScroll 1 1\ndiag 01S01 0 Error in row\n",
       "", dsn, "select r\nquit\n", Connected(Cat({kSql, "\nR  \n---\n", Summary(1, 0)})),
       "1: Fetch = Error in row (0) SQLSTATE=01S01\n", 0, {}, {}},
      // "tables " is not the command: it is prepared as SQL.
      {"TablesWithBlankIsSql", kOneRow, "", dsn, "tables \nquit\n",
       Connected(Cat({kSql, kOneRowOut, Summary(1, 1)})), "", 0, {"\"tables \""}, {"SQLTables"}},
      // The catalog commands and the pattern each passes.
      {"CatalogCommands",
       Cat({"result @SQLTables\n", tables_result, "end\n"}), "", dsn,
       "tables\nqualifiers\nowners\ntypes\nquit\n",
       Connected(Cat({kSql, tables_out, kSql, tables_out, kSql, tables_out, kSql, tables_out})),
       "", 0,
       {"CatalogName=NULL", "SchemaName=NULL", "TableName=NULL", "TableType=NULL",
        "CatalogName={W}\"%\"", "SchemaName={W}\"%\"", "TableType={W}\"%\""},
       {}},
      {"Datatypes",
       "result @SQLGetTypeInfo\ncol TYPE_NAME VARCHAR 9\ncol DATA_TYPE SMALLINT 5\n"
       "row \"VARCHAR\" | 12\nrow \"INTEGER\" | 4\nend\n",
       "", dsn, "datatypes\nquit\n",
       Connected(Cat({kSql, "\nTYPE_NAME|DATA_TYPE\n---------+---------\nVARCHAR  |12       \n"
                            "INTEGER  |4        \n",
                      Summary(1, 2)})),
       "", 0, {"SQLGetTypeInfo"}, {}},
      // A catalog call that returns SQL_SUCCESS_WITH_INFO prints its
      // diagnostics; its cursor is closed, so the next statement runs.
      {"CatalogWithInfoClosesCursor",
       Cat({"result @SQLTables\n", tables_result, "end\nrc SQLTables 1 1\n",
            "diag 01000 0 Partial list\n", kOneRow}),
       "", dsn, "tables\nselect 1\nquit\n",
       Connected(Cat({kSql, kSql, kOneRowOut, Summary(1, 1)})),
       "1: SQLTables(tables) = Partial list (0) SQLSTATE=01000\n", 0, {}, {}},
      // SQL_NEED_DATA from SQLExecute is cancelled: the next statement runs.
      {"NeedDataIsCancelled", Cat({"rc SQLExecute 99 1\n", kOneRow}), "", dsn,
       "insert into t values (?)\nselect 1\nquit\n",
       Connected(Cat({kSql, kSql, kOneRowOut, Summary(1, 1)})), "", 0, {"SQLCancel"}, {}},
      // A failing SQLGetData abandons the result set.
      {"GetDataFails", Cat({kOneRow, "rc SQLGetData -1 1\n"}), "", dsn,
       "select 1\nselect 1\nquit\n",
       Connected(Cat({kSql, "\nX \n--\n", kSql, kOneRowOut, Summary(1, 1)})),
       "1: SQLGetData = " + scripted_error + "SQLGetData (0) SQLSTATE=HY000\n", 0, {}, {}},
      // SQL_SUCCESS_WITH_INFO from SQLPrepare: diagnostics, no execute.
      {"PrepareWithInfoIsNotRun",
       Cat({kOneRow, "rc SQLPrepare 1 1\ndiag 01000 0 Prepared with notes\n"}), "", dsn,
       "select 1\nquit\n", Connected(kSql),
       "1: SQLPrepare = Prepared with notes (0) SQLSTATE=01000\n", 0, {}, {"SQLExecute"}},
      // A statement longer than the buffer is refused, not run in pieces.
      {"OverlongSqlLine", kOneRow, "", dsn,
       "delete from t" + std::string(4100, ' ') + "where id = 1\nquit\n", Connected(kSql),
       "Input line longer than 4095 bytes ignored.\n", 0, {}, {"delete"}},
      // Reconnect: statement freed, disconnected, connected again without
      // prompting; the next statement runs.  The last line has no newline.
      {"ReconnectGood", kOneRow, "", dsn, "reconnect\nselect 1\nquit",
       Connected(Cat({kSql, kSql, kOneRowOut, Summary(1, 1)})), "", 0,
       {"SQLDisconnect", "DriverCompletion=0"}, {"\"qui\""}},
      // A failed reconnect ends the loop: its records are printed twice.
      {"ReconnectFails",
       Cat({kOneRow, "rc SQLDriverConnect 0 1\nrc SQLDriverConnect -1 1\n"}), "", dsn,
       "reconnect\nselect 1\nquit\n", Cat({kHead, kDmLine, kDriverLine, kSql, kBye}),
       "1: DriverConnect (reconnect) = " + scripted_error +
           "SQLDriverConnect{W} (0) SQLSTATE=HY000\n"
           "1: ODBC_Test = " + scripted_error + "SQLDriverConnect{W} (0) SQLSTATE=HY000\n",
       0, {}, {"select 1"}},
      // A connect string typed at the prompt (with a password) connects and
      // is never shown.
      {"TypedConnectString", kOneRow, "", {}, "DSN=Test;PWD=secret\nselect 1\nquit\n",
       Cat({kHead, kDmLine, kPrompt, kDriverLine, kSql, kOneRowOut, Summary(1, 1), kSql, kBye}),
       "", 0, {}, {}},
      // A driver that refuses the connect: the records twice, then the end.
      {"DriverConnectFails", "rc SQLDriverConnect -1 1\n", "", dsn, "",
       Cat({kHead, kDmLine, kBye}),
       "1: {CONNECT} = " + scripted_error + "SQLDriverConnect{W} (0) SQLSTATE=HY000\n"
       "1: ODBC_Connect = " + scripted_error + "SQLDriverConnect{W} (0) SQLSTATE=HY000\n",
       0, {}, {}},
  };
}

struct Case {
  const VelktestBuild *build;
  const char *driver;   // test driver variant, or "" for none
  Scenario scenario;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const auto &b : VelktestBuilds()) {
    for (const auto &s : PlainScenarios()) cases.push_back({&b, "", s});
    for (const char *variant : {"narrow3", "unicode3"})
      for (const auto &s : DriverScenarios()) cases.push_back({&b, variant, s});
  }
  return cases;
}

// One run of one case.  The cases are registered one by one, so that each
// test is named by its build, driver and scenario.
class VelktestCase : public ConfigFixture {
 public:
  explicit VelktestCase(Case c) : case_(std::move(c)) {}
  void TestBody() override;

 private:
  std::string Expand(const std::string &text) {
    std::string s = ExpandExpected(text, *case_.build);
    auto replace = [&s](const std::string &mark, const std::string &with) {
      for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + with.size()))
        s.replace(at, mark.size(), with);
    };
    replace("{ROOT}", root());
    replace("{W}", std::string(case_.driver) == "unicode3" ? "W" : "");
    return s;
  }

  Case case_;
};

void VelktestCase::TestBody() {
  const Scenario &sc = case_.scenario;
  std::vector<std::string> env;
  std::string log = root() + "/driver.log";
  if (!sc.script.empty()) {
    WriteFile(root() + "/driver.script", std::string(kInfo) + sc.script);
    WriteFile(user_ini(), std::string("[ODBC Data Sources]\nTest = test driver\n\n[Test]\n") +
                              "Driver = " VURI_VELKTEST_VTD_DIR "/libvelktest_vtd_" +
                              case_.driver + ".so\n");
    env = {"VELKTEST_VTD_SCRIPT=" + root() + "/driver.script", "VELKTEST_VTD_LOG=" + log};
  } else if (!sc.odbc_ini.empty()) {
    WriteFile(user_ini(), Expand(sc.odbc_ini));
  }

  ProgramResult r = RunProgram(case_.build->path, sc.args, sc.input, env);
  ASSERT_FALSE(r.timed_out) << r.out << r.err;
  EXPECT_EQ(Expand(sc.out), NormaliseOutput(r.out));
  EXPECT_EQ(Expand(sc.err), r.err);
  EXPECT_EQ(sc.status, r.status);

  std::string calls = ReadFile(log);
  for (const auto &text : sc.log_has)
    EXPECT_NE(std::string::npos, calls.find(Expand(text)))
        << Expand(text) << " not in the driver log:\n" << calls;
  for (const auto &text : sc.log_lacks)
    EXPECT_EQ(std::string::npos, calls.find(Expand(text)))
        << Expand(text) << " in the driver log:\n" << calls;
}

const bool registered = [] {
  for (const Case &c : Cases()) {
    std::string name = std::string(c.build->name) + "_" +
                       (c.driver[0] ? std::string(c.driver) + "_" : "") + c.scenario.name;
    ::testing::RegisterTest("Velktest", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                            [c]() -> ConfigFixture * { return new VelktestCase(c); });
  }
  return true;
}();

// --- Dialogues ------------------------------------------------------------

// Writes the user's odbc.ini with the scripted test driver as "Test"
// (besides `more`) and returns the child environment that scripts it.
class VelktestDialogue : public ConfigFixture {
 protected:
  std::vector<std::string> TestDriver(const std::string &script, const std::string &more = "") {
    WriteFile(root() + "/driver.script", std::string(kInfo) + script);
    WriteFile(user_ini(), "[ODBC Data Sources]\nTest = test driver\n" + more +
                              "\n[Test]\nDriver = " VURI_VELKTEST_VTD_DIR
                              "/libvelktest_vtd_narrow3.so\n");
    return {"VELKTEST_VTD_SCRIPT=" + root() + "/driver.script"};
  }
};

// Each prompt shows on a pipe before the program waits for input: the
// next line is typed only once the prompt is there.
TEST_F(VelktestDialogue, PromptsShowBeforeEachRead) {
  std::vector<std::string> env = TestDriver(kOneRow);
  for (const auto &build : VelktestBuilds()) {
    SCOPED_TRACE(build.name);
    Child child(build.path, {}, env);
    ASSERT_TRUE(child.WaitFor(kPrompt)) << child.out();
    child.Send("?\n");
    ASSERT_TRUE(child.WaitFor(kPrompt)) << child.out();
    child.Send("DSN=Test\n");
    ASSERT_TRUE(child.WaitFor(kSql)) << child.out();
    child.Send("select 1\n");
    ASSERT_TRUE(child.WaitFor(std::string(kOneRowOut) + Summary(1, 1) + kSql)) << child.out();
    child.Send("quit\n");
    ProgramResult r = child.Finish();
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(r.out.size() - strlen(kBye), r.out.rfind(kBye));
  }
}

// "environment" lists the process environment on standard error, one
// "%03d: [%s]" line each, numbered from 0.
TEST_F(VelktestDialogue, EnvironmentCommand) {
  std::vector<std::string> env = TestDriver(kOneRow);
  env.push_back("VELKTEST_MARK=on");
  for (const auto &build : VelktestBuilds()) {
    SCOPED_TRACE(build.name);
    ProgramResult r = RunProgram(build.path, {"DSN=Test"}, "environment\nquit\n", env);
    EXPECT_EQ(0, r.status);
    std::istringstream lines(r.err);
    std::string line;
    int n = 0;
    bool marked = false;
    while (std::getline(lines, line)) {
      char index[8];
      snprintf(index, sizeof(index), "%03d: [", n++);
      EXPECT_EQ(0u, line.find(index)) << line;
      EXPECT_EQ(']', line.back()) << line;
      marked |= line.substr(strlen(index)) == "VELKTEST_MARK=on]";
    }
    EXPECT_TRUE(marked) << r.err;
    EXPECT_GT(n, 3);
  }
}

// A data source name longer than the 33-character buffer is listed cut,
// bounded by the buffer, with nothing after it but the padding.
TEST_F(VelktestDialogue, LongDataSourceNameIsBounded) {
  const std::string name = "A_data_source_with_a_name_of_40_bytes_xx";
  ASSERT_EQ(40u, name.size());
  TestDriver("", name + " = long one\n");
  for (const auto &build : VelktestBuilds()) {
    SCOPED_TRACE(build.name);
    ProgramResult r = RunProgram(build.path, {}, "?\nquit\n");
    EXPECT_EQ(0, r.status);
    size_t at = r.err.find("\nA_data");
    ASSERT_NE(std::string::npos, at) << r.err;
    std::string line = r.err.substr(at + 1, r.err.find('\n', at + 1) - at - 1);
    // 32 characters (a terminated copy) or all 33 of the buffer, and the
    // description right after them: nothing read beyond the buffer.
    size_t shown = line.find(' ');
    ASSERT_TRUE(shown == 32 || shown == 33) << line;
    EXPECT_EQ(name.substr(0, shown), line.substr(0, shown));
    EXPECT_EQ(shown, line.find(" | long one")) << line;
  }
}

// The data source list pads names and descriptions by the columns their
// characters take, as the result tables do.
TEST_F(VelktestDialogue, DataSourceListPadsByColumns) {
  TestDriver("", "Zoë = 日本語 data\n");
  for (const auto &build : VelktestBuilds()) {
    SCOPED_TRACE(build.name);
    ProgramResult r = RunProgram(build.path, {}, "?\nquit\n");
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos,
              r.err.find("\nZoë" + std::string(29, ' ') + " | 日本語 data" +
                         std::string(29, ' ') + "\n"))
        << r.err;
  }
}

// A character that the locale cannot show is written as '?' by the wide
// build, in one column, and the rest of the table stays in place.
TEST_F(VelktestDialogue, WideBuildShowsQuestionMarkOutsideTheLocale) {
  WriteFile(root() + "/driver.script",
            std::string(kInfo) + "result *\ncol X VARCHAR 3\nrow \"é\"\nend\n");
  WriteFile(user_ini(), "[Test]\nDriver = " VURI_VELKTEST_VTD_DIR "/libvelktest_vtd_unicode3.so\n");
  ProgramResult r =
      RunProgram(VelktestBuilds()[1].path, {"DSN=Test"}, "select 1\nquit\n",
                 {"VELKTEST_VTD_SCRIPT=" + root() + "/driver.script", "LC_ALL=C"});
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("\nX  \n---\n?  \n")) << r.out;
}

}  // namespace
}  // namespace vuri_test
