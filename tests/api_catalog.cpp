// api_catalog.cpp - the eleven catalog functions through the public API
// against the test drivers: which entry each kind of driver gets and with
// what names, the length and option checks and their order, the state
// changes, IM001, and an asynchronous call.
#include <string.h>

#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/stmt_helpers.h"
#include "support/test_driver.h"

namespace {

using vuri_test::DiagStates;
using vuri_test::DriverCall;
using vuri_test::StmtWorld;
using vuri_test::TestDriver;

typedef std::vector<std::string> States;

// The name arguments of one call, narrow and wide; a NULL name has
// null set.
struct Texts {
  std::vector<std::string> s;
  std::vector<bool> null;
  std::vector<SQLSMALLINT> len;
  std::vector<std::vector<SQLWCHAR>> w;

  void Add(const char *text, SQLSMALLINT l) {
    s.push_back(text ? text : "");
    null.push_back(text == nullptr);
    len.push_back(l);
    w.push_back(vuri_test::WideZ(s.back()));
  }
  SQLCHAR *A(int i) { return null[i] ? nullptr : (SQLCHAR *)s[i].c_str(); }
  SQLWCHAR *W(int i) { return null[i] ? nullptr : w[i].data(); }
  SQLSMALLINT L(int i) const { return len[i]; }
};

#define N3(t, F) t.F(0), t.L(0), t.F(1), t.L(1), t.F(2), t.L(2)
#define N4(t, F) N3(t, F), t.F(3), t.L(3)
#define N6(t, F) N4(t, F), t.F(4), t.L(4), t.F(5), t.L(5)

typedef SQLRETURN (*CatCall)(SQLHSTMT, char, Texts &, const SQLUSMALLINT *);

// One catalog function: its plain name, the driver log's keys of its
// names, its call by mode ('A' plain entry, 'a' A entry, 'W'), and
// options it accepts.
struct CatFn {
  const char *name;
  std::vector<const char *> keys;
  CatCall call;
  std::vector<SQLUSMALLINT> opts;
};

const std::vector<CatFn> &Functions() {
  static const std::vector<CatFn> fns = {
      {"SQLTables", {"CatalogName", "SchemaName", "TableName", "TableType"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W' ? SQLTablesW(h, N4(t, W)) : m == 'a' ? SQLTablesA(h, N4(t, A)) : SQLTables(h, N4(t, A));
       },
       {}},
      {"SQLColumns", {"CatalogName", "SchemaName", "TableName", "ColumnName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W' ? SQLColumnsW(h, N4(t, W)) : m == 'a' ? SQLColumnsA(h, N4(t, A)) : SQLColumns(h, N4(t, A));
       },
       {}},
      {"SQLColumnPrivileges", {"CatalogName", "SchemaName", "TableName", "ColumnName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLColumnPrivilegesW(h, N4(t, W))
                : m == 'a' ? SQLColumnPrivilegesA(h, N4(t, A))
                           : SQLColumnPrivileges(h, N4(t, A));
       },
       {}},
      {"SQLProcedureColumns", {"CatalogName", "SchemaName", "ProcName", "ColumnName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLProcedureColumnsW(h, N4(t, W))
                : m == 'a' ? SQLProcedureColumnsA(h, N4(t, A))
                           : SQLProcedureColumns(h, N4(t, A));
       },
       {}},
      {"SQLForeignKeys",
       {"PKCatalogName", "PKSchemaName", "PKTableName", "FKCatalogName", "FKSchemaName", "FKTableName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLForeignKeysW(h, N6(t, W))
                : m == 'a' ? SQLForeignKeysA(h, N6(t, A))
                           : SQLForeignKeys(h, N6(t, A));
       },
       {}},
      {"SQLPrimaryKeys", {"CatalogName", "SchemaName", "TableName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLPrimaryKeysW(h, N3(t, W))
                : m == 'a' ? SQLPrimaryKeysA(h, N3(t, A))
                           : SQLPrimaryKeys(h, N3(t, A));
       },
       {}},
      {"SQLProcedures", {"CatalogName", "SchemaName", "ProcName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLProceduresW(h, N3(t, W))
                : m == 'a' ? SQLProceduresA(h, N3(t, A))
                           : SQLProcedures(h, N3(t, A));
       },
       {}},
      {"SQLTablePrivileges", {"CatalogName", "SchemaName", "TableName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *) {
         return m == 'W'   ? SQLTablePrivilegesW(h, N3(t, W))
                : m == 'a' ? SQLTablePrivilegesA(h, N3(t, A))
                           : SQLTablePrivileges(h, N3(t, A));
       },
       {}},
      {"SQLSpecialColumns", {"CatalogName", "SchemaName", "TableName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *o) {
         return m == 'W'   ? SQLSpecialColumnsW(h, o[0], N3(t, W), o[1], o[2])
                : m == 'a' ? SQLSpecialColumnsA(h, o[0], N3(t, A), o[1], o[2])
                           : SQLSpecialColumns(h, o[0], N3(t, A), o[1], o[2]);
       },
       {SQL_ROWVER, SQL_SCOPE_SESSION, SQL_NULLABLE}},
      {"SQLStatistics", {"CatalogName", "SchemaName", "TableName"},
       [](SQLHSTMT h, char m, Texts &t, const SQLUSMALLINT *o) {
         return m == 'W'   ? SQLStatisticsW(h, N3(t, W), o[0], o[1])
                : m == 'a' ? SQLStatisticsA(h, N3(t, A), o[0], o[1])
                           : SQLStatistics(h, N3(t, A), o[0], o[1]);
       },
       {SQL_INDEX_ALL, SQL_ENSURE}},
      {"SQLGetTypeInfo", {},
       [](SQLHSTMT h, char m, Texts &, const SQLUSMALLINT *o) {
         SQLSMALLINT type = (SQLSMALLINT)o[0];
         return m == 'W' ? SQLGetTypeInfoW(h, type) : m == 'a' ? SQLGetTypeInfoA(h, type) : SQLGetTypeInfo(h, type);
       },
       {(SQLUSMALLINT)-12345}},
  };
  return fns;
}

const CatFn &Fn(const std::string &name) {
  for (const CatFn &f : Functions()) {
    if (name == f.name) return f;
  }
  ADD_FAILURE() << name;
  return Functions()[0];
}

// Names "n0", "n1", ... with SQL_NTS.
Texts Plain(size_t count) {
  Texts t;
  for (size_t i = 0; i < count; i++) t.Add(("n" + std::to_string(i)).c_str(), SQL_NTS);
  return t;
}

SQLRETURN Call(const CatFn &f, SQLHSTMT h, char mode, Texts t, std::vector<SQLUSMALLINT> opts = {}) {
  if (opts.empty()) opts = f.opts;
  return f.call(h, mode, t, opts.data());
}

class CatalogTest : public vuri_test::DriverFixture {
 protected:
  // A world connected to a data source of the variant, its driver's log
  // cleared.
  StmtWorld *World(const std::string &variant) {
    std::string dsn = "DS_" + variant;
    AddDataSource(dsn, variant);
    Driver(variant).Reset();
    worlds_.emplace_back(new StmtWorld(dsn));
    Driver(variant).ClearLog();
    return worlds_.back().get();
  }
  // A statement waiting for data at execution.
  SQLHSTMT NeedData(StmtWorld *w) {
    SQLHSTMT h = w->Stmt();
    EXPECT_EQ(SQL_SUCCESS, SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, (SQLPOINTER)1,
                                            0, &dae_));
    EXPECT_EQ(SQL_NEED_DATA, SQLExecDirect(h, (SQLCHAR *)"insert ?", SQL_NTS));
    return h;
  }
  std::vector<std::unique_ptr<StmtWorld>> worlds_;
  SQLLEN dae_ = SQL_DATA_AT_EXEC;
};

// Every function in every caller width on every kind of driver: the
// entry of the driver's width is called; names of the caller's width
// pass untouched, with their lengths; names of the other width arrive as
// converted copies with SQL_NTS, a NULL name as NULL.  The statement then
// has an open cursor.
TEST_F(CatalogTest, NamesReachDriverByWidth) {
  struct Variant {
    const char *name;
    const char *suffix;  // of the entry the driver gets
    bool wide;
  };
  for (const Variant &v : {Variant{"narrow3", "", false}, Variant{"unicode3", "W", true},
                           Variant{"aonly", "A", false}, Variant{"narrow2", "", false}}) {
    StmtWorld *w = World(v.name);
    TestDriver &drv = Driver(v.name);
    SQLHSTMT h = w->Stmt();
    for (const CatFn &f : Functions()) {
      for (char mode : {'A', 'a', 'W'}) {
        SCOPED_TRACE(std::string(v.name) + " " + f.name + " " + mode);
        // The first name is cut by its length, the second is NULL.
        Texts t;
        for (size_t i = 0; i < f.keys.size(); i++) {
          if (i == 0) t.Add("abcdef", 3);
          else if (i == 1) t.Add(nullptr, 0);
          else t.Add(("name" + std::to_string(i)).c_str(), SQL_NTS);
        }
        drv.ClearLog();
        ASSERT_EQ(SQL_SUCCESS, Call(f, h, mode, t));
        std::vector<DriverCall> calls = drv.Calls(f.name);
        ASSERT_EQ(1u, calls.size());
        const DriverCall &c = calls[0];
        EXPECT_EQ(std::string(f.name) + v.suffix, c.func);
        bool same = (mode == 'W') == v.wide;
        for (size_t i = 0; i < f.keys.size(); i++) {
          SCOPED_TRACE(f.keys[i]);
          std::string len = "NameLength" + std::to_string(i + 1);
          if (i == 1) {
            EXPECT_EQ("NULL", c.Raw(f.keys[i]));
          } else {
            EXPECT_EQ(i == 0 ? "abc" : t.s[i], c.Text(f.keys[i]));
            EXPECT_EQ(v.wide, c.Wide(f.keys[i]));
          }
          EXPECT_EQ(same ? t.L(i) : SQL_NTS, c.Num(len));
        }
        if (f.keys.empty()) {
          EXPECT_EQ(-12345, c.Num("DataType"));
        }
        if (std::string(f.name) == "SQLSpecialColumns") {
          EXPECT_EQ(SQL_ROWVER, c.Num("IdentifierType"));
          EXPECT_EQ(SQL_SCOPE_SESSION, c.Num("Scope"));
          EXPECT_EQ(SQL_NULLABLE, c.Num("Nullable"));
        }
        if (std::string(f.name) == "SQLStatistics") {
          EXPECT_EQ(SQL_INDEX_ALL, c.Num("Unique"));
          EXPECT_EQ(SQL_ENSURE, c.Num("Reserved"));
        }
        // A cursor is open: the driver gets the next catalog call and
        // refuses it; closing lets the next one through.
        EXPECT_EQ(SQL_ERROR, Call(f, h, mode, Plain(f.keys.size())));
        EXPECT_EQ(States{"24000"}, DiagStates(SQL_HANDLE_STMT, h));
        EXPECT_EQ(2, drv.Count(f.name));
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
      }
    }
  }
}

// The length and option checks, each before the state check, in the
// order lengths, then options in argument order; nothing reaches the
// driver.
TEST_F(CatalogTest, LengthAndOptionChecks) {
  StmtWorld *w = World("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHSTMT h = w->Stmt();
  SQLHSTMT waiting = NeedData(w);
  struct Case {
    const char *fn;
    int bad_name;      // -1: none
    SQLSMALLINT len;   // of that name
    std::vector<SQLUSMALLINT> opts;
    const char *state;  // nullptr: accepted
  };
  const Case cases[] = {
      {"SQLTables", 0, SQL_NULL_DATA, {}, "S1090"},
      {"SQLTables", 3, -4, {}, "S1090"},
      {"SQLForeignKeys", 5, -32768, {}, "S1090"},
      {"SQLColumns", 2, 0, {}, nullptr},
      {"SQLSpecialColumns", -1, 0, {0, 0, 0}, "S1097"},
      {"SQLSpecialColumns", -1, 0, {3, 0, 0}, "S1097"},
      {"SQLSpecialColumns", -1, 0, {1, 3, 0}, "S1098"},
      {"SQLSpecialColumns", -1, 0, {2, 2, 2}, "S1099"},
      {"SQLSpecialColumns", -1, 0, {3, 3, 2}, "S1097"},
      {"SQLSpecialColumns", -1, 0, {1, 0, 0}, nullptr},
      {"SQLSpecialColumns", 2, -1, {3, 3, 2}, "S1090"},
      {"SQLStatistics", -1, 0, {2, 0}, "S1100"},
      {"SQLStatistics", -1, 0, {0, 2}, "S1101"},
      {"SQLStatistics", -1, 0, {7, 7}, "S1100"},
      {"SQLStatistics", -1, 0, {0, 0}, nullptr},
      {"SQLStatistics", 0, -5, {7, 0}, "S1090"},
  };
  for (const Case &c : cases) {
    const CatFn &f = Fn(c.fn);
    for (char mode : {'A', 'W'}) {
      SCOPED_TRACE(std::string(c.fn) + " " + mode + " " + (c.state ? c.state : "ok"));
      Texts t;
      for (size_t i = 0; i < f.keys.size(); i++) {
        bool bad = (int)i == c.bad_name;
        t.Add(bad && c.len == 0 ? nullptr : "x", bad ? c.len : SQL_NTS);
      }
      drv.ClearLog();
      if (c.state == nullptr) {
        EXPECT_EQ(SQL_SUCCESS, Call(f, h, mode, t, c.opts));
        EXPECT_EQ(1, drv.Count(c.fn));
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
        // On a statement waiting for data the state check refuses it.
        EXPECT_EQ(SQL_ERROR, Call(f, waiting, mode, t, c.opts));
        EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_STMT, waiting));
      } else {
        for (SQLHSTMT s : {h, waiting}) {
          EXPECT_EQ(SQL_ERROR, Call(f, s, mode, t, c.opts));
          EXPECT_EQ(States{c.state}, DiagStates(SQL_HANDLE_STMT, s));
        }
      }
      EXPECT_EQ(c.state ? 0 : 1, drv.Count(c.fn));
    }
  }
}

// A catalog call that succeeds on a prepared statement opens a cursor
// and leaves it prepared; one that fails leaves it unprepared, so that
// SQLExecute is refused until it is prepared again.  SQLGetTypeInfo
// follows the same rules.
TEST_F(CatalogTest, PreparedStatementAfterSuccessAndFailure) {
  StmtWorld *w = World("narrow3");
  TestDriver &drv = Driver("narrow3");
  for (const char *name : {"SQLColumns", "SQLGetTypeInfo"}) {
    SCOPED_TRACE(name);
    const CatFn &f = Fn(name);
    SQLHSTMT h = w->Stmt();
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"update t", SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, Call(f, h, 'A', Plain(f.keys.size())));
    ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
    // Still prepared: SQLExecute reaches the driver (which answers as it
    // likes: its own statement has the catalog result now).
    drv.ClearLog();
    SQLExecute(h);
    EXPECT_EQ(1, drv.Count("SQLExecute"));

    drv.ScriptRc(name, SQL_ERROR);
    EXPECT_EQ(SQL_ERROR, Call(f, h, 'W', Plain(f.keys.size())));
    drv.ClearLog();
    EXPECT_EQ(SQL_ERROR, SQLExecute(h));
    EXPECT_EQ("S1010", DiagStates(SQL_HANDLE_STMT, h).at(0));
    EXPECT_EQ(0, drv.Count("SQLExecute"));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(h, (SQLCHAR *)"update t", SQL_NTS));
    EXPECT_EQ(SQL_SUCCESS, SQLExecute(h));
    // A warning opens the cursor as a success does.
    drv.ScriptRc(name, SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, Call(f, h, 'A', Plain(f.keys.size())));
    EXPECT_EQ(SQL_ERROR, Call(f, h, 'A', Plain(f.keys.size())));
    EXPECT_EQ(States{"24000"}, DiagStates(SQL_HANDLE_STMT, h));
  }
}

// A Unicode driver is called through the W entry alone: one that lacks
// SQLTablesW gets IM001 for every SQLTables call, and the statement
// stays as it was.
TEST_F(CatalogTest, MissingEntryIsIM001) {
  StmtWorld *w = World("unicode3_partial");
  TestDriver &drv = Driver("unicode3_partial");
  SQLHSTMT h = w->Stmt();
  for (char mode : {'A', 'a', 'W'}) {
    EXPECT_EQ(SQL_ERROR, Call(Fn("SQLTables"), h, mode, Plain(4)));
    EXPECT_EQ(States{"IM001"}, DiagStates(SQL_HANDLE_STMT, h));
    EXPECT_EQ(SQL_SUCCESS, Call(Fn("SQLColumns"), h, mode, Plain(4)));
    EXPECT_EQ("SQLColumnsW", drv.Last("SQLColumns").func);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
  }
  EXPECT_EQ(0, drv.Count("SQLTables"));
}

// SQL_STILL_EXECUTING from SQLColumns: every other catalog function is
// refused with S1010 (also one with a bad length, which reports the
// length) until SQLColumns is called again and completes.
TEST_F(CatalogTest, AsynchronousCallBlocksOthersUntilDone) {
  StmtWorld *w = World("narrow3");
  TestDriver &drv = Driver("narrow3");
  SQLHSTMT h = w->Stmt();
  drv.ScriptRc("SQLColumns", SQL_STILL_EXECUTING, 2);
  Texts names = Plain(4);
  ASSERT_EQ(SQL_STILL_EXECUTING, Call(Fn("SQLColumns"), h, 'W', names));
  for (const CatFn &f : Functions()) {
    if (std::string(f.name) == "SQLColumns") continue;
    SCOPED_TRACE(f.name);
    EXPECT_EQ(SQL_ERROR, Call(f, h, 'A', Plain(f.keys.size())));
    EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_STMT, h));
  }
  Texts bad = Plain(4);
  bad.len[0] = -1;
  EXPECT_EQ(SQL_ERROR, Call(Fn("SQLTables"), h, 'W', bad));
  EXPECT_EQ(States{"S1090"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLPrepare(h, (SQLCHAR *)"select 1", SQL_NTS));

  ASSERT_EQ(SQL_STILL_EXECUTING, Call(Fn("SQLColumns"), h, 'W', names));
  ASSERT_EQ(SQL_SUCCESS, Call(Fn("SQLColumns"), h, 'W', names));
  std::vector<DriverCall> calls = drv.Calls("SQLColumns");
  ASSERT_EQ(3u, calls.size());
  for (const DriverCall &c : calls) EXPECT_EQ("n2", c.Text("TableName"));
  EXPECT_EQ(0, drv.Count("SQLTables") + drv.Count("SQLGetTypeInfo"));
  // Done: the cursor is open, and after closing the others run again.
  ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(h, SQL_CLOSE));
  EXPECT_EQ(SQL_SUCCESS, Call(Fn("SQLTables"), h, 'A', Plain(4)));
}

// An asynchronous call that ends in an error completes too: the marker
// goes, the statement is back to allocated and other calls run.
TEST_F(CatalogTest, AsynchronousCallEndingInError) {
  StmtWorld *w = World("unicode3");
  TestDriver &drv = Driver("unicode3");
  SQLHSTMT h = w->Stmt();
  drv.ScriptRc("SQLGetTypeInfo", SQL_STILL_EXECUTING);
  drv.ScriptRc("SQLGetTypeInfo", SQL_ERROR);
  ASSERT_EQ(SQL_STILL_EXECUTING, SQLGetTypeInfo(h, SQL_ALL_TYPES));
  EXPECT_EQ(SQL_ERROR, Call(Fn("SQLTables"), h, 'A', Plain(4)));
  EXPECT_EQ(States{"S1010"}, DiagStates(SQL_HANDLE_STMT, h));
  EXPECT_EQ(SQL_ERROR, SQLGetTypeInfo(h, SQL_ALL_TYPES));
  EXPECT_EQ(SQL_SUCCESS, Call(Fn("SQLTables"), h, 'A', Plain(4)));
  EXPECT_EQ("SQLTablesW", drv.Last("SQLTables").func);
}

}  // namespace
