// unit_tracefmt.cpp - the argument lines of trace records: handles,
// numbers, pointers, texts and coded values, the code decoders, and the
// displays of function lists, column attributes and connect strings.
//
// Each case calls a writer as a tracer does and compares the exact lines
// it wrote into a private trace file.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/trace_capture.h"
#include "tracefmt.h"

namespace {

using vuri_test::ArgLine;
using vuri_test::BoxLine;
using vuri_test::Ptr;
using vuri_test::TraceCapture;

// One writer call and the exact text it must leave in the trace. The field what names the case in
// a failure message. The field lines holds the expected lines joined into one string, so a
// surplus, absent or reordered line fails the case; an empty string means the call must write
// nothing, as for the ODBC 3 bitmap at entry. Many of the calls are lambdas that capture a test's
// locals by reference, so they have to run while those locals are still in scope.
struct Case {
  const char *what;
  std::function<void()> call;
  std::string lines;
};

// Runs the cases in order through a single capture, which performs a call and hands back the text
// that this call wrote. EXPECT_EQ, unlike ASSERT_EQ, lets the later cases run after a mismatch, so
// one run reports every case that differs.
void ExpectCases(const std::vector<Case> &cases) {
  TraceCapture capture;
  for (const Case &c : cases) {
    // The trace message lives until the end of the loop body, so a failure carries the name of its
    // own case and not those of earlier ones.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.lines, capture(c.call));
  }
}

// A pointer that must never be read: nothing lives there.
template <class T>
T *Unreadable() {
  // The lowest page is left unmapped on common systems, so a writer that follows this pointer
  // crashes the test instead of passing by luck. The address is a constant, so the expected lines
  // can spell it out as 0x10.
  return reinterpret_cast<T *>(static_cast<uintptr_t>(0x10));
}

// Two layouts run through these cases: an argument passed by value is printed after three blanks,
// one passed by pointer after " * ". For the pointer writers the last argument says whether the
// value behind the pointer may be read. With 1 it follows the address in parentheses; with 0 only
// the address appears, which is what the Unreadable cases prove. A null pointer prints 0x0 even
// when the value is asked for.
TEST(TraceFormat, HandlesNumbersAndPointers) {
  // Only the address of this variable matters: it gives the handle and pointer cases a real,
  // non-null value to print.
  int object = 0;
  void *h = &object;
  SQLSMALLINT s = -7;
  // The largest 16-bit value; a writer that took it as signed would print -1.
  SQLUSMALLINT us = 65535;
  SQLINTEGER i = -100000;
  // Above 2147483647, so a writer that took it as signed 32-bit would print -294967296.
  SQLUINTEGER ui = 4000000000u;
  SQLLEN l = -12;
  // All bits set tells the two SQLULEN writers apart. The by-value writer prints these bits as -1
  // under the label SQLLEN, while the pointer writer keeps the label SQLULEN and prints the large
  // unsigned number. The expected text for the latter comes from std::to_string, so it follows the
  // width of SQLULEN on the platform.
  SQLULEN ul = ~(SQLULEN)0;
  // Holds h so that the output handle line has two different addresses to show: where the handle
  // is stored, and in parentheses the handle itself.
  SQLHANDLE out = h;
  // Handle types without a name of their own, 9 and 0 here, fall back to the label SQLHANDLE. A
  // null handle and a null pointer to a handle both get the note SQL_NULL_HANDLE, whereas a null
  // number pointer is a bare 0x0. The length writer takes its label from the caller, and adds a
  // name only for -3, which is SQL_NTS; 40000 stays a plain number.
  std::vector<Case> cases = {
      {"null statement handle", [&] { _trace_handle(SQL_HANDLE_STMT, nullptr); },
       ArgLine("SQLHSTMT", "   0x0 (SQL_NULL_HANDLE)")},
      {"descriptor handle", [&] { _trace_handle(SQL_HANDLE_DESC, h); },
       ArgLine("SQLDESC", "   " + Ptr(h))},
      {"handle of a type out of range", [&] { _trace_handle(9, h); },
       ArgLine("SQLHANDLE", "   " + Ptr(h))},
      {"null output handle pointer", [&] { _trace_handle_p(SQL_HANDLE_ENV, nullptr, 1); },
       ArgLine("SQLHENV", " * 0x0 (SQL_NULL_HANDLE)")},
      {"output handle shown", [&] { _trace_handle_p(SQL_HANDLE_DBC, &out, 1); },
       ArgLine("SQLHDBC", " * " + Ptr(&out) + " (" + Ptr(h) + ")")},
      {"output handle not read", [&] { _trace_handle_p(0, Unreadable<SQLHANDLE>(), 0); },
       ArgLine("SQLHANDLE", " * 0x10")},
      {"handle type", [&] { _trace_handletype(SQL_HANDLE_SENV); },
       ArgLine("SQLSMALLINT", "   5 (SQL_HANDLE_SENV)")},
      {"bad handle type", [&] { _trace_handletype(0); },
       ArgLine("SQLSMALLINT", "   0 (invalid handle type)")},
      {"smallint", [&] { _trace_smallint(-7); }, ArgLine("SQLSMALLINT", "   -7")},
      {"usmallint", [&] { _trace_usmallint(65535); }, ArgLine("SQLUSMALLINT", "   65535")},
      {"integer", [&] { _trace_integer(-100000); }, ArgLine("SQLINTEGER", "   -100000")},
      {"uinteger", [&] { _trace_uinteger(4000000000u); },
       ArgLine("SQLUINTEGER", "   4000000000")},
      {"len", [&] { _trace_len(-1); }, ArgLine("SQLLEN", "   -1")},
      {"ulen is shown signed as SQLLEN", [&] { _trace_ulen(~(SQLULEN)0); },
       ArgLine("SQLLEN", "   -1")},
      {"null pointer", [&] { _trace_pointer(nullptr); }, ArgLine("SQLPOINTER", "   0x0")},
      {"pointer", [&] { _trace_pointer(h); }, ArgLine("SQLPOINTER", "   " + Ptr(h))},
      {"SQL_NTS length", [&] { _trace_stringlen("SQLSMALLINT", SQL_NTS); },
       ArgLine("SQLSMALLINT", "   -3 (SQL_NTS)")},
      {"length", [&] { _trace_stringlen("SQLINTEGER", 40000); },
       ArgLine("SQLINTEGER", "   40000")},
      {"smallint pointer not read", [&] { _trace_smallint_p(Unreadable<SQLSMALLINT>(), 0); },
       ArgLine("SQLSMALLINT", " * 0x10")},
      {"null smallint pointer", [&] { _trace_smallint_p(nullptr, 1); },
       ArgLine("SQLSMALLINT", " * 0x0")},
      {"smallint pointer", [&] { _trace_smallint_p(&s, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&s) + " (-7)")},
      {"usmallint pointer", [&] { _trace_usmallint_p(&us, 1); },
       ArgLine("SQLUSMALLINT", " * " + Ptr(&us) + " (65535)")},
      {"integer pointer", [&] { _trace_integer_p(&i, 1); },
       ArgLine("SQLINTEGER", " * " + Ptr(&i) + " (-100000)")},
      {"uinteger pointer", [&] { _trace_uinteger_p(&ui, 1); },
       ArgLine("SQLUINTEGER", " * " + Ptr(&ui) + " (4000000000)")},
      {"len pointer", [&] { _trace_len_p(&l, 1); },
       ArgLine("SQLLEN", " * " + Ptr(&l) + " (-12)")},
      {"ulen pointer", [&] { _trace_ulen_p(&ul, 1); },
       ArgLine("SQLULEN", " * " + Ptr(&ul) + " (" + std::to_string(ul) + ")")},
  };
  ExpectCases(cases);
}

// Values that stand for a named constant. A by-value code is printed as number and name, for
// example "93 (SQL_TYPE_TIMESTAMP)"; a type behind a pointer is printed as address and name
// without the number. Codes that have no name get a fallback text, or for sub-types and buffer
// lengths just the number.
TEST(TraceFormat, CodedValues) {
  // These are variables rather than literals because the writers take pointers, and the expected
  // lines contain the addresses.
  SQLSMALLINT type = SQL_WVARCHAR, datetime = SQL_DATETIME, interval = SQL_INTERVAL,
              chr = SQL_CHAR;
  // The meaning of a sub-type code depends on the type passed with it. Under SQL_DATETIME code 2
  // is SQL_CODE_TIME, and under SQL_INTERVAL code 13 is SQL_CODE_MINUTE_TO_SECOND. Code 4 has no
  // name under SQL_DATETIME and SQL_CHAR has no sub-types, so both of those cases show the plain
  // number.
  SQLSMALLINT code2 = 2, code4 = 4, code13 = 13, code1 = 1;
  // The sub-type writer needs the type to decode the code, so with a null type it prints 0x0 even
  // though the code pointer is valid. With its last argument 0 it prints the code's address and
  // decodes nothing. Buffer lengths from -100 downwards encode a binary length as -100 minus the
  // length, so -105 reads as SQL_LEN_BINARY_ATTR(5). The value -9 lies between the last named
  // length, -8, and that range, and stays a bare number.
  std::vector<Case> cases = {
      {"C type", [] { _trace_c_type(SQL_C_WCHAR); },
       ArgLine("SQLSMALLINT", "   -8 (SQL_C_WCHAR)")},
      {"C type -18", [] { _trace_c_type(-18); }, ArgLine("SQLSMALLINT", "   -18 (SQL_C_ULONG)")},
      {"C type -2", [] { _trace_c_type(-2); }, ArgLine("SQLSMALLINT", "   -2 (SQL_C_BINARY)")},
      {"unknown C type", [] { _trace_c_type(3); },
       ArgLine("SQLSMALLINT", "   3 (unknown C type)")},
      {"direction", [] { _trace_inouttype(4); },
       ArgLine("SQLSMALLINT", "   4 (SQL_PARAM_OUTPUT)")},
      {"unknown direction", [] { _trace_inouttype(3); },
       ArgLine("SQLSMALLINT", "   3 (unknown Input/Output type)")},
      {"SQL type", [] { _trace_sql_type(SQL_TYPE_TIMESTAMP); },
       ArgLine("SQLSMALLINT", "   93 (SQL_TYPE_TIMESTAMP)")},
      {"unknown SQL type", [] { _trace_sql_type(13); },
       ArgLine("SQLSMALLINT", "   13 (unknown SQL type)")},
      {"SQL type behind a pointer", [&] { _trace_sql_type_p(&type, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&type) + " (SQL_WVARCHAR)")},
      {"SQL type not read", [&] { _trace_sql_type_p(Unreadable<SQLSMALLINT>(), 0); },
       ArgLine("SQLSMALLINT", " * 0x10")},
      {"date sub-type", [&] { _trace_sql_subtype(&datetime, &code2, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&code2) + " (SQL_CODE_TIME)")},
      {"interval sub-type", [&] { _trace_sql_subtype(&interval, &code13, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&code13) + " (SQL_CODE_MINUTE_TO_SECOND)")},
      {"datetime code 4", [&] { _trace_sql_subtype(&datetime, &code4, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&code4) + " (4)")},
      {"sub-type of SQL_CHAR", [&] { _trace_sql_subtype(&chr, &code1, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&code1) + " (1)")},
      {"sub-type without type", [&] { _trace_sql_subtype(nullptr, &code1, 1); },
       ArgLine("SQLSMALLINT", " * 0x0")},
      {"sub-type not shown", [&] { _trace_sql_subtype(&chr, &code1, 0); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&code1))},
      {"buffer length SQL_NTS", [] { _trace_bufferlen(SQL_NTS); },
       ArgLine("SQLINTEGER", " * -3 (SQL_NTS)")},
      {"buffer length SQL_IS_SMALLINT", [] { _trace_bufferlen(-8); },
       ArgLine("SQLINTEGER", " * -8 (SQL_IS_SMALLINT)")},
      {"binary attribute 0", [] { _trace_bufferlen(-100); },
       ArgLine("SQLINTEGER", " * -100 (SQL_LEN_BINARY_ATTR(0))")},
      {"binary attribute 5", [] { _trace_bufferlen(-105); },
       ArgLine("SQLINTEGER", " * -105 (SQL_LEN_BINARY_ATTR(5))")},
      {"plain buffer length", [] { _trace_bufferlen(-9); }, ArgLine("SQLINTEGER", " * -9")},
      {"positive buffer length", [] { _trace_bufferlen(100); },
       ArgLine("SQLINTEGER", " * 100")},
  };
  ExpectCases(cases);
}

// The arguments after the text are a length, an optional pointer to a returned length, and the
// flag that allows the text to be read. Without the pointer the length describes the text itself,
// and SQL_NTS means up to the terminator. With the pointer the first length is the size of the
// buffer and the returned one says how much was meant to be there. The text goes on a box line
// below the argument line, and a zero length shows "(empty string)".
TEST(TraceFormat, TextsAndTheirLengths) {
  const SQLCHAR abc[] = "abc";
  const SQLCHAR empty[] = "";
  // Longer than the returned length 5 used with it, so showing "abcde" proves that the length
  // pointer is what ends the text and not the terminator.
  const SQLCHAR long_text[] = "abcdefgh";
  // Initialised from an L"" literal, which compiles only where SQLWCHAR is wchar_t.
  const SQLWCHAR wabc[] = L"abc";
  // An output buffer of 4 bytes whose driver returned the full length 8.
  const SQLCHAR cut[4] = {'a', 'b', 'c', 0};
  // Bytes without a terminator.
  SQLCHAR unterminated[8];
  // With no zero byte in the array, a writer that ignored its length would run off the end or show
  // too many characters. That makes the array the probe for lengths whose upper bits are dropped:
  // as signed 16-bit values 40000 becomes -25536, 65533 becomes -3 and 65538 becomes 2, and only
  // the last of these shows text, "xx".
  memset(unterminated, 'x', sizeof unterminated);
  // Returned lengths as a driver would store them. Each is an upper limit, not an exact count:
  // five used with the three-character wide text still shows "abc", because the terminator comes
  // first. A returned length of three with a buffer size of 0 shows no text, since there is no
  // buffer to read from.
  SQLSMALLINT five = 5, eight = 8, three = 3, nts = SQL_NTS;
  // The argument text shared by the cases that pass abc, whose address stays the same throughout
  // the test.
  std::string p = " * " + Ptr(abc);
  std::vector<Case> cases = {
      {"null text", [] { _trace_string(nullptr, SQL_NTS, nullptr, 1); },
       ArgLine("SQLCHAR", " * 0x0")},
      {"not shown", [&] { _trace_string(abc, SQL_NTS, nullptr, 0); }, ArgLine("SQLCHAR", p)},
      {"SQL_NTS", [&] { _trace_string(abc, SQL_NTS, nullptr, 1); },
       ArgLine("SQLCHAR", p) + BoxLine("abc")},
      {"length 2", [&] { _trace_string(abc, 2, nullptr, 1); },
       ArgLine("SQLCHAR", p) + BoxLine("ab")},
      {"length 0", [&] { _trace_string(abc, 0, nullptr, 1); },
       ArgLine("SQLCHAR", p) + BoxLine("(empty string)")},
      {"empty text", [&] { _trace_string(empty, SQL_NTS, nullptr, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(empty)) + BoxLine("(empty string)")},
      {"length -1", [&] { _trace_string(abc, -1, nullptr, 1); }, ArgLine("SQLCHAR", p)},
      {"length pointer wins", [&] { _trace_string(long_text, 100, &five, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(long_text)) + BoxLine("abcde")},
      {"returned length beyond the buffer", [&] { _trace_string(cut, 4, &eight, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(cut)) + BoxLine("abc")},
      {"returned SQL_NTS within the buffer", [&] { _trace_string(cut, 4, &nts, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(cut)) + BoxLine("abc")},
      {"no buffer at all", [&] { _trace_string(unterminated, 0, &three, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(unterminated))},
      // A 32-bit length whose low 16 bits read negative shows no text; one
      // whose low 16 bits read -3 is not SQL_NTS (the text is not
      // terminated), and shows no text either.
      {"length 40000", [&] { _trace_string(unterminated, 40000, nullptr, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(unterminated))},
      {"length 65533", [&] { _trace_string(unterminated, 65533, nullptr, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(unterminated))},
      {"length 65538 shows its low 16 bits", [&] { _trace_string(unterminated, 65538, nullptr, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(unterminated)) + BoxLine("xx")},
      {"wide SQL_NTS", [&] { _trace_string_w(wabc, SQL_NTS, nullptr, 1); },
       ArgLine("SQLWCHAR", " * " + Ptr(wabc)) + BoxLine("abc")},
      {"wide length 0", [&] { _trace_string_w(wabc, 0, nullptr, 1); },
       ArgLine("SQLWCHAR", " * " + Ptr(wabc)) + BoxLine("(empty string)")},
      {"wide length pointer", [&] { _trace_string_w(wabc, 10, &five, 1); },
       ArgLine("SQLWCHAR", " * " + Ptr(wabc)) + BoxLine("abc")},
      {"null wide text", [] { _trace_string_w(nullptr, SQL_NTS, nullptr, 1); },
       ArgLine("SQLWCHAR", " * 0x0")},
  };
  ExpectCases(cases);
}

// Each decoder: a known code with its name, codes around it with the
// decoder's fallback, at the decoder's width and label.
TEST(TraceDecoders, CodesAndFallbacks) {
  // The decoders share one signature, so a plain function pointer can hold each of them. Every
  // code arrives as a 32-bit SQLINTEGER, and the decoder itself reduces it to the width of the
  // argument it stands for: 65536 + 102 must come out as 102 (SQL_AUTOCOMMIT).
  struct Row {
    void (*decoder)(SQLINTEGER);
    SQLINTEGER code;
    // The label does not settle how the number is printed. The diagnostic identifiers are labelled
    // SQLUSMALLINT but shown signed, because their codes include negative ones such as -1249;
    // 65535 is therefore expected as -1.
    const char *label;
    const char *value;  // the code as shown and its name
  } rows[] = {
      {_trace_freestmt_option, 1, "SQLUSMALLINT", "1 (SQL_DROP)"},
      {_trace_freestmt_option, 4, "SQLUSMALLINT", "4 (invalid option)"},
      {_trace_connattr_type, 104, "SQLINTEGER", "104 (SQL_ATTR_TRACE)"},
      {_trace_connattr_type, 115, "SQLINTEGER", "115 (unknown connection attribute)"},
      {_trace_connattr_type, -5, "SQLINTEGER", "-5 (unknown connection attribute)"},
      {_trace_connattr_type, 10014, "SQLINTEGER", "10014 (SQL_ATTR_METADATA_ID)"},
      {_trace_connopt_type, 105, "SQLUSMALLINT", "105 (SQL_OPT_TRACEFILE)"},
      {_trace_connopt_type, 12, "SQLUSMALLINT", "12 (SQL_USE_BOOKMARKS)"},
      {_trace_connopt_type, 65536 + 102, "SQLUSMALLINT", "102 (SQL_AUTOCOMMIT)"},
      {_trace_connopt_type, 113, "SQLUSMALLINT", "113 (unknown connection attribute)"},
      {_trace_envattr_type, 10001, "SQLINTEGER", "10001 (SQL_ATTR_OUTPUT_NTS)"},
      {_trace_envattr_type, 203, "SQLINTEGER", "203 (unknown environment attribute)"},
      {_trace_stmtattr_type, -1, "SQLINTEGER", "-1 (SQL_ATTR_CURSOR_SCROLLABLE)"},
      {_trace_stmtattr_type, -2, "SQLINTEGER", "-2 (SQL_ATTR_CURSOR_SENSITIVITY)"},
      {_trace_stmtattr_type, 9, "SQLINTEGER", "9 (unknown statement attribute)"},
      {_trace_stmtattr_type, 10013, "SQLINTEGER", "10013 (SQL_ATTR_IMP_PARAM_DESC)"},
      {_trace_stmtopt_type, 9, "SQLUSMALLINT", "9 (SQL_ROWSET_SIZE)"},
      {_trace_stmtopt_type, 13, "SQLUSMALLINT", "13 (unknown statement option)"},
      {_trace_descfield_type, 1099, "SQLUSMALLINT", "1099 (SQL_DESC_ALLOC_TYPE)"},
      {_trace_descfield_type, 19, "SQLUSMALLINT", "19 (unknown field identifier)"},
      {_trace_colattr3_type, 1013, "SQLUSMALLINT", "1013 (SQL_DESC_OCTET_LENGTH)"},
      {_trace_colattr3_type, 20, "SQLUSMALLINT", "20 (unknown option)"},
      {_trace_colattr2_type, 0, "SQLUSMALLINT", "0 (SQL_COLUMN_COUNT)"},
      {_trace_colattr2_type, 19, "SQLUSMALLINT", "19 (unknown option)"},
      {_trace_diag_type, -1249, "SQLUSMALLINT", "-1249 (SQL_DIAG_CURSOR_ROW_COUNT)"},
      {_trace_diag_type, 65535, "SQLUSMALLINT", "-1 (unknown diag identifier)"},
      {_trace_typeinfo, 0, "SQLSMALLINT", "0 (SQL_ALL_TYPES)"},
      {_trace_typeinfo, -11, "SQLSMALLINT", "-11 (SQL_GUID)"},
      {_trace_typeinfo, 94, "SQLSMALLINT", "94 (unknown type)"},
      {_trace_fetchtype, 8, "SQLUSMALLINT", "8 (SQL_FETCH_BOOKMARK)"},
      {_trace_fetchtype, 7, "SQLUSMALLINT", "7 (unknown fetch type)"},
      {_trace_direction, 32, "SQLUSMALLINT", "32 (SQL_FETCH_FIRST_SYSTEM)"},
      {_trace_direction, 3, "SQLUSMALLINT", "3 (unknown direction)"},
      {_trace_tran_completion, 1, "SQLSMALLINT", "1 (SQL_ROLLBACK)"},
      {_trace_tran_completion, -1, "SQLSMALLINT", "-1 (invalid completion type)"},
      {_trace_drvcn_completion, 3, "SQLUSMALLINT", "3 (SQL_DRIVER_COMPLETE_REQUIRED)"},
      {_trace_drvcn_completion, 4, "SQLUSMALLINT", "4 (invalid completion value)"},
      {_trace_setpos_oper, 7, "SQLUSMALLINT", "7 (SQL_FETCH_BY_BOOKMARK)"},
      {_trace_setpos_oper, 8, "SQLUSMALLINT", "8 (unknown operation)"},
      {_trace_setpos_lock, 2, "SQLUSMALLINT", "2 (SQL_LOCK_UNLOCK)"},
      {_trace_setpos_lock, 3, "SQLUSMALLINT", "3 (unknown lock type)"},
      {_trace_scrollopt_type, 4, "SQLUSMALLINT", "4 (SQL_CONCUR_VALUES)"},
      {_trace_scrollopt_type, 0, "SQLUSMALLINT", "0 (unknown scroll option)"},
      {_trace_stats_unique, 1, "SQLUSMALLINT", "1 (SQL_INDEX_ALL)"},
      {_trace_stats_accuracy, 1, "SQLUSMALLINT", "1 (SQL_ENSURE)"},
      {_trace_stats_accuracy, 2, "SQLUSMALLINT", "2 (unknown option)"},
      {_trace_spcols_type, 2, "SQLUSMALLINT", "2 (SQL_ROWVER)"},
      {_trace_spcols_type, 3, "SQLUSMALLINT", "3 (unknown column type)"},
      {_trace_spcols_scope, 2, "SQLUSMALLINT", "2 (SQL_SCOPE_SESSION)"},
      {_trace_spcols_scope, 3, "SQLUSMALLINT", "3 (unknown scope)"},
      {_trace_spcols_null, 0, "SQLUSMALLINT", "0 (SQL_NO_NULLS)"},
      {_trace_spcols_null, 2, "SQLUSMALLINT", "2 (unknown option)"},
  };
  TraceCapture capture;
  for (const Row &r : rows) {
    // The expected value identifies the row in a failure message, since the rows have no names of
    // their own.
    SCOPED_TRACE(r.value);
    // The three blanks of a by-value argument are added here, which keeps the table to the number
    // and name alone.
    EXPECT_EQ(ArgLine(r.label, std::string("   ") + r.value),
              capture([&] { r.decoder(r.code); }));
  }
}

// SQLGetFunctions answers in three shapes: one value for one function, an array with an element
// per function number, or a bitmap with a bit per function number. The result writer picks the
// shape from the function number it is given, and for the two lists prints one box line for each
// function marked as supported, in ascending order.
TEST(TraceDecoders, FunctionListsAndSmallDisplays) {
  SQLUSMALLINT all[100] = {};
  // Elements 0, 1, 2 and 99 are set but only three names are expected, because element 0 produces
  // no line. Element 99 is the last one, so its "unknown function" line shows both that the walk
  // reaches the end of the array and that a number without a name is still reported.
  all[0] = all[1] = all[2] = all[99] = 1;
  SQLUSMALLINT bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
  // Sixteen functions share a word: the quotient picks the word and the remainder the bit.
  // Function 1 is bit 1 of word 0.
  bits[1 / 16] |= 1 << (1 % 16);
  // 1021 / 16 is 63 with remainder 13, so SQLFetchScroll is bit 13 of word 63. A bit this far into
  // the array shows that the walk goes beyond the first words.
  bits[1021 / 16] |= 1 << (1021 % 16);
  SQLUSMALLINT one = SQL_TRUE;
  // The value 7 is none of the three nullable codes 0, 1 and 2, so it draws the fallback text.
  SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN, odd = 7;
  // The last argument of the name writer chooses between an argument line and a box line, and the
  // list display uses the box form. At entry the result is not filled in yet: the array form then
  // prints its argument line alone, while the bitmap form prints nothing at all. In the SQLSetPos
  // case 70000 & 0xFFFF is 4464.
  std::vector<Case> cases = {
      {"function argument", [] { _trace_func_name(SQL_API_SQLFETCHSCROLL, 1); },
       ArgLine("SQLUSMALLINT", "   1021 (SQL_API_SQLFETCHSCROLL)")},
      {"unknown function", [] { _trace_func_name(1013, 1); },
       ArgLine("SQLUSMALLINT", "   1013 (unknown function)")},
      {"function in box form", [] { _trace_func_name(SQL_API_SQLALLOCHANDLESTD, 0); },
       BoxLine("SQL_API_SQLALLOCHANDLESTD")},
      {"all functions", [&] { _trace_func_result(SQL_API_ALL_FUNCTIONS, all, 1); },
       ArgLine("SQLUSMALLINT", " * " + Ptr(all)) + BoxLine("SQL_API_SQLALLOCCONNECT") +
           BoxLine("SQL_API_SQLALLOCENV") + BoxLine("unknown function")},
      {"all functions at entry", [&] { _trace_func_result(SQL_API_ALL_FUNCTIONS, all, 0); },
       ArgLine("SQLUSMALLINT", " * " + Ptr(all))},
      {"ODBC 3 bitmap", [&] { _trace_func_result(SQL_API_ODBC3_ALL_FUNCTIONS, bits, 1); },
       ArgLine("SQLUSMALLINT", " * " + Ptr(bits)) + BoxLine("SQL_API_SQLALLOCCONNECT") +
           BoxLine("SQL_API_SQLFETCHSCROLL")},
      {"ODBC 3 bitmap at entry", [&] { _trace_func_result(SQL_API_ODBC3_ALL_FUNCTIONS, bits, 0); },
       ""},
      {"one function", [&] { _trace_func_result(SQL_API_SQLGETINFO, &one, 1); },
       ArgLine("SQLUSMALLINT", " * " + Ptr(&one) + " (1)")},
      {"SQLSetPos row", [] { _trace_setpos_irow(70000 & 0xFFFF); },
       ArgLine("SQLSETPOSIROW", "   4464")},
      {"nullable", [&] { _trace_desc_null(&nullable, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&nullable) + " (SQL_NULLABLE_UNKNOWN)")},
      {"odd nullable", [&] { _trace_desc_null(&odd, 1); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&odd) + " (unknown nullable type)")},
      {"nullable not shown", [&] { _trace_desc_null(&odd, 0); },
       ArgLine("SQLSMALLINT", " * " + Ptr(&odd))},
      {"no nullable", [] { _trace_desc_null(nullptr, 1); }, ArgLine("SQLSMALLINT", " * 0x0")},
  };
  ExpectCases(cases);
}

// The four output arguments of SQLColAttribute, by the field's class.
TEST(TraceDecoders, ColumnAttributeValues) {
  SQLCHAR name[16] = "price";
  SQLWCHAR wname[16] = L"price";
  // The returned wide length is in bytes, so it is scaled by the character size.
  SQLSMALLINT len = 5, wlen = 5 * sizeof(SQLWCHAR);
  // Each number feeds one kind of display: 1 is a valid nullable code and 7 is not, 5 checks that
  // a nonzero value other than 1 still reads as SQL_TRUE, and 42 is printed as it is.
  SQLLEN one = 1, seven = 7, five = 5, size = 42;
  // Builds the four expected lines for the cases where the text buffer is not shown as text. The
  // two value arguments carry their own leading blank and parentheses, and are empty where only
  // the address is expected. Text fields are spelled out in the table because their first line has
  // another label and layout and is followed by a box line.
  auto lines = [](const void *text, SQLSMALLINT buflen, const SQLSMALLINT *plen,
                  const std::string &plen_value, const SQLLEN *num,
                  const std::string &num_value) {
    return ArgLine("SQLPOINTER", "   " + Ptr(text)) +
           ArgLine("SQLINTEGER", " * " + std::to_string(buflen)) +
           ArgLine("SQLSMALLINT", " * " + Ptr(plen) + plen_value) +
           ArgLine("SQLLEN", " * " + Ptr(num) + num_value);
  };
  std::vector<Case> cases = {
      {"nullable", [&] { _trace_colattr3_data(SQL_DESC_NULLABLE, name, 16, &len, &one, 0, 1); },
       lines(name, 16, &len, "", &one, " (SQL_NULLABLE)")},
      {"odd nullable", [&] { _trace_colattr3_data(SQL_DESC_NULLABLE, name, 16, &len, &seven, 0, 1); },
       lines(name, 16, &len, "", &seven, " (unknown nullable type)")},
      {"no numeric pointer", [&] { _trace_colattr3_data(SQL_DESC_NULLABLE, name, 16, &len, nullptr, 0, 1); },
       ArgLine("SQLPOINTER", "   " + Ptr(name)) + ArgLine("SQLINTEGER", " * 16") +
           ArgLine("SQLSMALLINT", " * " + Ptr(&len)) + ArgLine("SQLLEN", " * 0x0")},
      {"true", [&] { _trace_colattr3_data(SQL_DESC_CASE_SENSITIVE, name, 16, &len, &five, 0, 1); },
       lines(name, 16, &len, "", &five, " (SQL_TRUE)")},
      {"number", [&] { _trace_colattr3_data(SQL_DESC_DISPLAY_SIZE, name, 16, &len, &size, 0, 1); },
       lines(name, 16, &len, "", &size, " (42)")},
      {"no class", [&] { _trace_colattr3_data(1099, name, 16, &len, &size, 0, 1); },
       lines(name, 16, &len, " (5)", &size, " (42)")},
      {"not shown", [&] { _trace_colattr3_data(SQL_DESC_NAME, name, 16, &len, &size, 0, 0); },
       lines(name, 16, &len, "", &size, "")},
      {"text", [&] { _trace_colattr3_data(SQL_DESC_NAME, name, 16, &len, &size, 0, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(name)) + BoxLine("price") +
           ArgLine("SQLINTEGER", " * 16") + ArgLine("SQLSMALLINT", " * " + Ptr(&len) + " (5)") +
           ArgLine("SQLLEN", " * " + Ptr(&size))},
      // The wide form counts bytes: 20 bytes are five characters.
      {"wide text", [&] {
         // The expected 64 and 20 both rest on a four-byte SQLWCHAR: sixteen elements make 64
         // bytes, and five characters make 20. Where SQLWCHAR has two bytes these literals would
         // have to change.
         _trace_colattr3_data(SQL_DESC_NAME, wname, sizeof wname, &wlen, &size, 1, 1);
       },
       ArgLine("SQLWCHAR", " * " + Ptr(wname)) + BoxLine("price") +
           ArgLine("SQLINTEGER", " * 64") + ArgLine("SQLSMALLINT", " * " + Ptr(&wlen) + " (20)") +
           ArgLine("SQLLEN", " * " + Ptr(&size))},
  };
  ExpectCases(cases);
}

// Password masking: every character of a PWD value becomes "*", and
// nothing else changes.
TEST(TraceConnectStrings, PasswordsAreMasked) {
  // Both strings of a row have the same length, because the mask overwrites characters in place.
  // Blanks and braces that belong to the value are masked as well: " secret" gives seven stars and
  // "{se;cr}et" nine. A key that merely begins with PWD, such as PWDX, is left alone, and so is
  // PWD= inside a braced value when no ';' comes before it.
  struct Row {
    const char *in;
    const char *out;
  } rows[] = {
      {"DSN=a;UID=bob;PWD=secret;X=y", "DSN=a;UID=bob;PWD=******;X=y"},
      {"dsn=a;pwd=secret", "dsn=a;pwd=******"},
      {"DSN=a;Pwd=secret", "DSN=a;Pwd=******"},
      {"PWD=secret", "PWD=******"},
      {"DSN=a;PWD={se;cr}et;UID=b", "DSN=a;PWD=*********;UID=b"},
      {"DSN=a;UID=o'brien;PWD=secret", "DSN=a;UID=o'brien;PWD=******"},
      {"DSN=a;X={PWD=notone};PWD=x", "DSN=a;X={PWD=notone};PWD=*"},
      {"DSN=a;PWD = secret", "DSN=a;PWD =*******"},
      {"DSN=a;PWD=", "DSN=a;PWD="},
      {"DSN=a;PWDX=1;UID=p", "DSN=a;PWDX=1;UID=p"},
      {"DSN=a;PWD=a;PWD=b", "DSN=a;PWD=*;PWD=*"},
      // Every spelling the key rule reads as a password key, and the
      // PASSWORD keyword of other drivers.
      {"DSN=a;Password=secret", "DSN=a;Password=******"},
      {"\"PWD\"=secret;UID=u", "\"PWD\"=******;UID=u"},
      {"'PWD'=secret", "'PWD'=******"},
      {"PWD'=secret", "PWD'=******"},
      {"PWD\f=secret;\vpwd\t=x", "PWD\f=******;\vpwd\t=*"},
      {"' password '=se;UID=u", "' password '=**;UID=u"},
      // To the end of the value by the reading that ends it last: the
      // standard's "}}" escape, and the plain split at every ';'.
      {"PWD={a}}b;c};UID=x", "PWD=********;UID=x"},
      {"PWD={a}}};UID=x", "PWD=*****;UID=x"},
      {"X={a;PWD=b};UID=c", "X={a;PWD=**;UID=c"},
      {"PWD=a}b{c", "PWD=*****"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.in);
    // The function writes into its argument, so the literal is copied to a writable,
    // zero-terminated buffer first.
    std::string text = r.in;
    _trace_connstr_hidepwd(&text[0]);
    // The std::string keeps its original size whatever the call writes, so a mask that ended the
    // text early with a zero byte would also fail this comparison.
    EXPECT_EQ(r.out, text);
  }
}

// Connection strings follow the length rules of ordinary texts, except that a length of 0, given
// or returned, prints the argument line alone and no "(empty string)" box.
TEST(TraceConnectStrings, DisplayShowsOnlyTheMaskedCopy) {
  // Declared const and compared again at the end, because the masking has to work on a copy and
  // not on the caller's memory.
  const SQLCHAR in[] = "DSN=a;PWD=secret";
  const SQLWCHAR win[] = L"DSN=a;PWD=secret";
  // An output buffer of 12 bytes that the driver cut, reporting 16.
  SQLCHAR out[12];
  // Eleven characters and the terminator fill the buffer exactly.
  memcpy(out, "DSN=a;PWD=s", 12);
  // The returned 16 is the length of the whole "DSN=a;PWD=secret". The display must stop at the 12
  // bytes that exist, and the single password character left in them is still masked, giving
  // "PWD=*".
  SQLSMALLINT out_len = 16, zero = 0;
  std::vector<Case> cases = {
      {"narrow", [&] { _trace_connstr(in, SQL_NTS, nullptr, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(in)) + BoxLine("DSN=a;PWD=******")},
      {"wide", [&] { _trace_connstr_w(win, SQL_NTS, nullptr, 1); },
       ArgLine("SQLWCHAR", " * " + Ptr(win)) + BoxLine("DSN=a;PWD=******")},
      {"cut to the buffer", [&] { _trace_connstr(out, sizeof out, &out_len, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(out)) + BoxLine("DSN=a;PWD=*")},
      {"length 0", [&] { _trace_connstr(in, 0, nullptr, 1); }, ArgLine("SQLCHAR", " * " + Ptr(in))},
      {"returned length 0", [&] { _trace_connstr(out, sizeof out, &zero, 1); },
       ArgLine("SQLCHAR", " * " + Ptr(out))},
      {"not shown", [&] { _trace_connstr(in, SQL_NTS, nullptr, 0); },
       ArgLine("SQLCHAR", " * " + Ptr(in))},
      {"null", [] { _trace_connstr_w(nullptr, SQL_NTS, nullptr, 1); },
       ArgLine("SQLWCHAR", " * 0x0")},
  };
  ExpectCases(cases);
  // The application's string is left as it was.
  EXPECT_STREQ("DSN=a;PWD=secret", reinterpret_cast<const char *>(in));
}

}  // namespace
