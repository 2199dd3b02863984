// unit_tracefmt_tracers.cpp - the table of function tracers: every tracer
// names its own function and writes one line per argument, in the
// function's order, with the argument's label; the W twin the same with
// wide text.
//
// Each tracer is called at exit after SQL_ERROR with null pointers and
// zero values, so nothing is read and only the argument lines' labels
// tell what was written.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/trace_capture.h"
#include "tracefmt.h"
#include "tracer_sigs.h"

namespace {

using vuri_test::TraceCapture;

// Calls a tracer at exit after SQL_ERROR with every argument zero.
template <class... P>
std::function<void()> Zeros(void (*tracer)(int, int, P...)) {
  // Nothing is traced here: the returned closure keeps the function pointer by value and calls it
  // when invoked. P is deduced from the tracer's signature after its two leading ints, so P{}...
  // yields one null or zero for each remaining argument, however many there are.
  return [tracer] { tracer(1, SQL_ERROR, P{}...); };
}

// The function named in the record's EXIT line, and the labels of its
// argument lines (box lines, which begin with four tabs, are skipped).
struct Shape {
  // Stays empty when the record has no EXIT line, so a comparison with a real function name then
  // fails.
  std::string fn;
  // Joined by single spaces in the order the lines were written, the same form as the expected
  // strings in the table.
  std::string labels;
};

// Reads the record line by line and sorts each line into one of three kinds: the EXIT line gives
// the name, an argument line adds a label, and the rest is ignored. Labels accumulate over the
// whole string, so it must hold the record of a single call.
Shape ShapeOf(const std::string &record) {
  Shape s;
  std::istringstream in(record);
  std::string line;
  while (std::getline(in, line)) {
    size_t exit = line.find(" EXIT  ");
    if (exit != std::string::npos) {
      // The marker is seven characters long, counting its leading blank and its two trailing ones,
      // so this is the first character of the function name.
      size_t from = exit + 7;
      // If the return code text is missing, the count becomes huge and substr stops at the end of
      // the line; the name then carries the rest of the line and the comparison fails.
      s.fn = line.substr(from, line.find(" with return code") - from);
    } else if (line.size() > 17 && line.compare(0, 2, "\t\t") == 0 && line[2] != '\t') {
      // The label sits in a column of 15 characters after the two tabs. The size test above
      // requires at least one more character behind that column, so a line with a label and no
      // value is not counted.
      std::string label = line.substr(2, 15);
      // Removes the column's padding: for SQLHENV the last non-blank is at 6, so erasing starts at
      // 7. In a column of blanks the search gives npos, npos + 1 wraps to 0 and the label becomes
      // empty.
      label.erase(label.find_last_not_of(' ') + 1);
      s.labels += (s.labels.empty() ? "" : " ") + label;
    }
  }
  return s;
}

// Derives a W twin's expected labels from the plain ones, working on its own copy. Only the
// character type changes; lengths and other arguments keep their labels.
std::string Widen(std::string labels) {
  // The step of 8 is the length of the replacement, so the search resumes just behind it. In
  // "SQLCHAR SQLSMALLINT SQLCHAR" the first match is at 0, and the next search starts at 8 and
  // finds the second at 21.
  for (size_t at = labels.find("SQLCHAR"); at != std::string::npos;
       at = labels.find("SQLCHAR", at + 8))
    labels.replace(at, 7, "SQLWCHAR");
  return labels;
}

// One expected result, used for the plain tracer as it stands and for the W twin after adaptation.
struct Row {
  // Without the W suffix, which the test appends for the twin.
  const char *fn;
  std::function<void()> plain;
  std::function<void()> wide;  // empty without a W twin
  const char *labels;
};

// The name and the tracer come from the same token, so a row cannot pair one function's name with
// another's tracer. Operands of # and ## are not macro-expanded, so N is used exactly as written.
#define PLAIN(N, LABELS) {#N, Zeros(trace_##N), nullptr, LABELS}
#define TWINS(N, LABELS) {#N, Zeros(trace_##N), Zeros(trace_##N##W), LABELS}
// Text and length pairs, built up by joining adjacent literals. The longer forms start their
// addition with a blank, but no form begins or ends with one, so a row must supply the blanks
// around it.
#define NAME2 "SQLCHAR SQLSMALLINT SQLCHAR SQLSMALLINT"
#define NAME3 NAME2 " SQLCHAR SQLSMALLINT"
#define NAME4 NAME3 " SQLCHAR SQLSMALLINT"

TEST(TraceTracers, EveryTracerWritesItsArgumentsInOrder) {
  // Labels are compared as whole strings, so order, count and single blanks all matter. The loop
  // below visits only these rows: a new tracer is not tested until it has one.
  const Row rows[] = {
      PLAIN(SQLAllocEnv, "SQLHENV"),
      PLAIN(SQLAllocConnect, "SQLHENV SQLHDBC"),
      PLAIN(SQLAllocStmt, "SQLHDBC SQLHSTMT"),
      PLAIN(SQLAllocHandle, "SQLSMALLINT SQLHANDLE SQLHANDLE"),
      PLAIN(SQLFreeEnv, "SQLHENV"),
      PLAIN(SQLFreeConnect, "SQLHDBC"),
      PLAIN(SQLFreeStmt, "SQLHSTMT SQLUSMALLINT"),
      PLAIN(SQLFreeHandle, "SQLSMALLINT SQLHANDLE"),
      PLAIN(SQLDisconnect, "SQLHDBC"),
      PLAIN(SQLGetFunctions, "SQLHDBC SQLUSMALLINT SQLUSMALLINT"),
      PLAIN(SQLTransact, "SQLHENV SQLHDBC SQLSMALLINT"),
      PLAIN(SQLEndTran, "SQLSMALLINT SQLHANDLE SQLSMALLINT"),
      PLAIN(SQLSetStmtOption, "SQLHSTMT SQLUSMALLINT SQLUINTEGER"),
      PLAIN(SQLGetStmtOption, "SQLHSTMT SQLUSMALLINT SQLPOINTER"),
      PLAIN(SQLSetEnvAttr, "SQLHENV SQLINTEGER SQLPOINTER SQLINTEGER"),
      PLAIN(SQLGetEnvAttr, "SQLHENV SQLINTEGER SQLPOINTER SQLINTEGER SQLINTEGER"),
      PLAIN(SQLExecute, "SQLHSTMT"),
      PLAIN(SQLBindParameter,
            "SQLHSTMT SQLSMALLINT SQLSMALLINT SQLSMALLINT SQLSMALLINT SQLUINTEGER "
            "SQLSMALLINT SQLPOINTER SQLLEN SQLLEN"),
      PLAIN(SQLParamOptions, "SQLHSTMT SQLLEN SQLULEN"),
      PLAIN(SQLDescribeParam,
            "SQLHSTMT SQLUSMALLINT SQLSMALLINT SQLULEN SQLSMALLINT SQLSMALLINT"),
      PLAIN(SQLNumParams, "SQLHSTMT SQLSMALLINT"),
      PLAIN(SQLParamData, "SQLHSTMT SQLPOINTER"),
      PLAIN(SQLPutData, "SQLHSTMT SQLPOINTER SQLLEN"),
      PLAIN(SQLSetScrollOptions, "SQLHSTMT SQLUSMALLINT SQLINTEGER SQLUSMALLINT"),
      PLAIN(SQLCancel, "SQLHSTMT"),
      PLAIN(SQLRowCount, "SQLHSTMT SQLLEN"),
      PLAIN(SQLNumResultCols, "SQLHSTMT SQLSMALLINT"),
      PLAIN(SQLBindCol, "SQLHSTMT SQLUSMALLINT SQLSMALLINT SQLPOINTER SQLLEN SQLLEN"),
      PLAIN(SQLGetData, "SQLHSTMT SQLUSMALLINT SQLSMALLINT SQLPOINTER SQLLEN SQLLEN"),
      PLAIN(SQLFetch, "SQLHSTMT"),
      PLAIN(SQLExtendedFetch, "SQLHSTMT SQLUSMALLINT SQLLEN SQLULEN SQLUSMALLINT"),
      PLAIN(SQLFetchScroll, "SQLHSTMT SQLUSMALLINT SQLLEN"),
      PLAIN(SQLSetPos, "SQLHSTMT SQLSETPOSIROW SQLUSMALLINT SQLUSMALLINT"),
      PLAIN(SQLBulkOperations, "SQLHSTMT SQLUSMALLINT"),
      PLAIN(SQLMoreResults, "SQLHSTMT"),
      PLAIN(SQLCloseCursor, "SQLHSTMT"),
      PLAIN(SQLCopyDesc, "SQLDESC SQLDESC"),
      PLAIN(SQLSetDescRec,
            "SQLDESC SQLSMALLINT SQLSMALLINT SQLSMALLINT SQLLEN SQLSMALLINT SQLSMALLINT "
            "SQLPOINTER SQLLEN SQLLEN"),
      TWINS(SQLConnect, "SQLHDBC " NAME3),
      TWINS(SQLDriverConnect,
            "SQLHDBC SQLPOINTER SQLCHAR SQLSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT "
            "SQLUSMALLINT"),
      TWINS(SQLBrowseConnect, "SQLHDBC SQLCHAR SQLSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT"),
      TWINS(SQLDataSources,
            "SQLHENV SQLUSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT SQLCHAR SQLSMALLINT "
            "SQLSMALLINT"),
      TWINS(SQLDrivers,
            "SQLHENV SQLUSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT SQLCHAR SQLSMALLINT "
            "SQLSMALLINT"),
      TWINS(SQLGetInfo, "SQLHDBC SQLUSMALLINT SQLPOINTER SQLSMALLINT SQLSMALLINT"),
      TWINS(SQLNativeSql,
            "SQLHDBC SQLCHAR SQLINTEGER SQLCHAR SQLINTEGER SQLINTEGER"),
      TWINS(SQLSetConnectOption, "SQLHDBC SQLUSMALLINT SQLLEN"),
      TWINS(SQLGetConnectOption, "SQLHDBC SQLUSMALLINT SQLPOINTER"),
      TWINS(SQLSetConnectAttr, "SQLHDBC SQLINTEGER SQLPOINTER SQLINTEGER"),
      TWINS(SQLGetConnectAttr, "SQLHDBC SQLINTEGER SQLPOINTER SQLINTEGER SQLINTEGER"),
      TWINS(SQLSetStmtAttr, "SQLHSTMT SQLINTEGER SQLPOINTER SQLINTEGER"),
      TWINS(SQLGetStmtAttr, "SQLHSTMT SQLINTEGER SQLPOINTER SQLINTEGER SQLINTEGER"),
      TWINS(SQLPrepare, "SQLHSTMT SQLCHAR SQLINTEGER"),
      TWINS(SQLExecDirect, "SQLHSTMT SQLCHAR SQLINTEGER"),
      TWINS(SQLGetCursorName, "SQLHSTMT SQLCHAR SQLSMALLINT SQLSMALLINT"),
      TWINS(SQLSetCursorName, "SQLHSTMT SQLCHAR SQLSMALLINT"),
      TWINS(SQLDescribeCol,
            "SQLHSTMT SQLUSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT SQLSMALLINT SQLULEN "
            "SQLSMALLINT SQLSMALLINT"),
      TWINS(SQLColAttributes,
            "SQLHSTMT SQLUSMALLINT SQLUSMALLINT SQLPOINTER SQLSMALLINT SQLSMALLINT SQLLEN"),
      TWINS(SQLColAttribute,
            "SQLHSTMT SQLUSMALLINT SQLUSMALLINT SQLPOINTER SQLINTEGER SQLSMALLINT SQLLEN"),
      TWINS(SQLTables, "SQLHSTMT " NAME4),
      TWINS(SQLColumns, "SQLHSTMT " NAME4),
      TWINS(SQLColumnPrivileges, "SQLHSTMT " NAME4),
      TWINS(SQLProcedureColumns, "SQLHSTMT " NAME4),
      TWINS(SQLPrimaryKeys, "SQLHSTMT " NAME3),
      TWINS(SQLProcedures, "SQLHSTMT " NAME3),
      TWINS(SQLTablePrivileges, "SQLHSTMT " NAME3),
      TWINS(SQLForeignKeys, "SQLHSTMT " NAME3 " " NAME3),
      TWINS(SQLSpecialColumns, "SQLHSTMT SQLUSMALLINT " NAME3 " SQLUSMALLINT SQLUSMALLINT"),
      TWINS(SQLStatistics, "SQLHSTMT " NAME3 " SQLUSMALLINT SQLUSMALLINT"),
      TWINS(SQLGetTypeInfo, "SQLHSTMT SQLSMALLINT"),
      TWINS(SQLError,
            "SQLHENV SQLHDBC SQLHSTMT SQLCHAR SQLINTEGER SQLCHAR SQLSMALLINT SQLSMALLINT"),
      TWINS(SQLGetDiagRec,
            "SQLSMALLINT SQLHANDLE SQLSMALLINT SQLCHAR SQLINTEGER SQLCHAR SQLSMALLINT "
            "SQLSMALLINT"),
      TWINS(SQLGetDiagField,
            "SQLSMALLINT SQLHANDLE SQLSMALLINT SQLUSMALLINT SQLPOINTER SQLINTEGER "
            "SQLSMALLINT"),
      TWINS(SQLGetDescField,
            "SQLDESC SQLSMALLINT SQLUSMALLINT SQLPOINTER SQLINTEGER SQLINTEGER"),
      TWINS(SQLSetDescField, "SQLDESC SQLSMALLINT SQLUSMALLINT SQLPOINTER SQLINTEGER"),
      TWINS(SQLGetDescRec,
            "SQLDESC SQLSMALLINT SQLCHAR SQLSMALLINT SQLSMALLINT SQLSMALLINT SQLSMALLINT "
            "SQLLEN SQLSMALLINT SQLSMALLINT SQLSMALLINT"),
  };
  // Shared by all rows; each call has to return just its own record, or ShapeOf would add up
  // labels from earlier calls.
  TraceCapture capture;
  for (const Row &r : rows) {
    // Adds the function's name to a failure message. The checks are EXPECT, so one wrong row does
    // not keep the later ones from running.
    SCOPED_TRACE(r.fn);
    Shape plain = ShapeOf(capture(r.plain));
    EXPECT_EQ(r.fn, plain.fn);
    EXPECT_EQ(r.labels, plain.labels);
    // An empty std::function tests false, and invoking it would throw.
    if (!r.wide) continue;
    Shape wide = ShapeOf(capture(r.wide));
    EXPECT_EQ(std::string(r.fn) + "W", wide.fn);
    EXPECT_EQ(Widen(r.labels), wide.labels);
  }
}

}  // namespace
