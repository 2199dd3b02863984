// unit_tracefmt_info.cpp - the value displays of SQLGetInfo (information
// types by class) and SQLGetData (fetched data by C type).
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

// A value buffer big enough for any answer, aligned for all of them.
union Value {
  // The member for 16-bit answers. The writer receives only the union's address and total size, so
  // it has to derive the width of the answer from the information type.
  SQLSMALLINT s;
  SQLINTEGER i;
  SQLUINTEGER u;
  SQLCHAR text[64];
  // With a four-byte SQLWCHAR this takes 64 bytes, the same as the narrow text.
  SQLWCHAR wide[16];
  // Forces the alignment of the widest integer, and also carries the driver handles, which need
  // more than 32 bits.
  long long align;
};

// The first line of an information display, which gives the type's number and name. Types without
// a name pass "unknown or driver specific" here.
std::string TypeLine(int type, const std::string &name) {
  return ArgLine("SQLUSMALLINT", "   " + std::to_string(type) + " (" + name + ")");
}
// The second line, with the address of the answer. The caller supplies the blank and parentheses
// around a number, or an empty string where no number is shown.
std::string ValueLine(const void *p, const std::string &value) {
  return ArgLine("SQLPOINTER", "   " + Ptr(p) + value);
}

// A successful narrow SQLGetInfo whose answer is the 32-bit value v (or,
// for the 16-bit types, its low half).
std::string Info(TraceCapture &capture, SQLUSMALLINT type, Value &v) {
  // The size passed is that of the whole union, 64 bytes with a four-byte SQLWCHAR, and no
  // returned length is given, so neither tells the writer how wide a number is. The final
  // arguments allow the value to be read and select the narrow form.
  return capture([&] { _trace_getinfo(type, &v, sizeof v, nullptr, 1, 'A'); });
}

// Three classes of numeric answer. Plain numbers are signed decimals, so 65535 in 16 bits shows as
// -1. Masks are hexadecimal with one box line per set bit: 0x300 gives the names of bits 8 and 9.
// Enumerations are decimal with a single name, so 3 for SQL_SQL_CONFORMANCE is UNKNOWN and not a
// combination of 1 and 2. An unnamed mask bit may also give UNKNOWN, but type 147 shows its top
// bit without a name line.
TEST(TraceInfo, NumbersMasksAndEnumerations) {
  TraceCapture capture;
  Value v;
  struct Row {
    SQLUSMALLINT type;
    const char *name;
    bool wide_value;  // a 32-bit answer, else 16-bit
    SQLUINTEGER value;
    std::string shown;               // after the pointer
    std::vector<std::string> names;  // the name lines
  } rows[] = {
      {30, "SQL_MAX_COLUMN_NAME_LEN", false, 30, " (30)", {}},
      {30, "SQL_MAX_COLUMN_NAME_LEN", false, 65535, " (-1)", {}},
      {105, "SQL_MAX_STATEMENT_LEN", true, 0xFFFFFFFFu, " (-1)", {}},
      {26, "SQL_DEFAULT_TXN_ISOLATION", true, 2, " (0x2)", {"SQL_TXN_READ_COMMITTED"}},
      {26, "SQL_DEFAULT_TXN_ISOLATION", true, 0, " (0x0)", {"SQL_TXN_UNKNOWN"}},
      {169, "SQL_AGGREGATE_FUNCTIONS", true, 0x7F, " (0x7F)",
       {"SQL_AF_AVG", "SQL_AF_COUNT", "SQL_AF_MAX", "SQL_AF_MIN", "SQL_AF_SUM",
        "SQL_AF_DISTINCT", "SQL_AF_ALL"}},
      {169, "SQL_AGGREGATE_FUNCTIONS", true, 0x80, " (0x80)", {"UNKNOWN"}},
      {56, "SQL_CONVERT_CHAR", true, 0x300, " (0x300)",
       {"SQL_CVT_VARCHAR", "SQL_CVT_LONGVARCHAR"}},
      {56, "SQL_CONVERT_CHAR", true, 1u << 23, " (0x800000)", {"SQL_CVT_WVARCHAR"}},
      {56, "SQL_CONVERT_CHAR", true, 1u << 24, " (0x1000000)", {"UNKNOWN"}},
      {119, "SQL_DATETIME_LITERALS", true, 1, " (0x1)", {"SQL_DL_SQL92_DATE"}},
      {119, "SQL_DATETIME_LITERALS", true, 1u << 15, " (0x8000)",
       {"SQL_DL_SQL92_INTERVAL_MINUTE_TO_SECOND"}},
      {147, "SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2", true, 0x80000000u, " (0x80000000)", {}},
      // A name longer than the box is cut to 40 columns.
      {117, "SQL_ALTER_DOMAIN", true, 1u << 6, " (0x40)",
       {"SQL_AD_ADD_CONSTRAINT_INITIALLY_IMMEDIAT"}},
      {46, "SQL_TXN_CAPABLE", false, 2, " (2)", {"SQL_TC_ALL"}},
      {46, "SQL_TXN_CAPABLE", false, 5, " (5)", {"UNKNOWN"}},
      {46, "SQL_TXN_CAPABLE", false, 65535, " (-1)", {"UNKNOWN"}},
      {85, "SQL_NULL_COLLATION", false, 4, " (4)", {"SQL_NC_END"}},
      {10021, "SQL_ASYNC_MODE", true, 2, " (2)", {"SQL_AM_STATEMENT"}},
      {10001, "SQL_CURSOR_SENSITIVITY", true, 1, " (1)", {"SQL_INSENSITIVE"}},
      {118, "SQL_SQL_CONFORMANCE", true, 4, " (4)", {"SQL_SC_SQL92_INTERMEDIATE"}},
      {118, "SQL_SQL_CONFORMANCE", true, 8, " (8)", {"SQL_SC_SQL92_FULL"}},
      {118, "SQL_SQL_CONFORMANCE", true, 3, " (3)", {"UNKNOWN"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + r.shown);
    // Clears what the previous row left, so the bytes above a 16-bit answer are zero and a writer
    // that read too many of them would not see leftovers.
    memset(&v, 0, sizeof v);
    // The value is stored at the width the driver would use. For a 16-bit answer the cast turns
    // 65535 into -1, as the display expects.
    if (r.wide_value)
      v.u = r.value;
    else
      v.s = (SQLSMALLINT)r.value;
    std::string want = TypeLine(r.type, r.name) + ValueLine(&v, r.shown);
    // Names follow in ascending bit order, so the table must list them from the lowest bit up.
    for (const std::string &n : r.names) want += BoxLine(n);
    EXPECT_EQ(want, Info(capture, r.type, v));
  }
}

// The driver's handles are shown at their full width, as the driver
// manager answers them (SQLLEN), never cut to 32 bits.
TEST(TraceInfo, DriverHandlesAtFullWidth) {
  TraceCapture capture;
  Value v;
  // Needs 47 bits. A display limited to 32 bits would keep only 0x34567890 and print a different
  // number.
  const long long handle = 0x7f1234567890LL;
  for (const auto &t : {std::make_pair(3, "SQL_DRIVER_HDBC"), std::make_pair(4, "SQL_DRIVER_HENV"),
                        std::make_pair(5, "SQL_DRIVER_HSTMT"), std::make_pair(76, "SQL_DRIVER_HLIB")}) {
    SCOPED_TRACE(t.second);
    // Stored through the 64-bit member so that all bytes of the handle are set; the expected line
    // prints it in decimal.
    v.align = handle;
    EXPECT_EQ(TypeLine(t.first, t.second) + ValueLine(&v, " (" + std::to_string(handle) + ")"),
              Info(capture, (SQLUSMALLINT)t.first, v));
  }
}

TEST(TraceInfo, TextsAndWhatIsNotShown) {
  TraceCapture capture;
  Value v;
  // Ten characters and the terminator, which the cases without a returned length depend on.
  memcpy(v.text, "vtd driver", 11);
  Value w;
  wcscpy(w.wide, L"SQLite");
  // The narrow length counts characters, which are bytes here. The wide one is in bytes, and 200
  // is far beyond either buffer.
  SQLSMALLINT len = 10, wlen = 6 * sizeof(SQLWCHAR), long_len = 200;
  // The text appears only when the value may be read and the pointer is not null. A type the
  // writer does not know, such as 135, shows its address but neither number nor text, since its
  // format cannot be told.
  std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { _trace_getinfo(SQL_DRIVER_NAME, &v, sizeof v, &len, 1, 'A'); },
       TypeLine(6, "SQL_DRIVER_NAME") + ValueLine(&v, "") + BoxLine("vtd driver")},
      {[&] { _trace_getinfo(SQL_DRIVER_NAME, &v, sizeof v, nullptr, 1, 'A'); },
       TypeLine(6, "SQL_DRIVER_NAME") + ValueLine(&v, "") + BoxLine("vtd driver")},
      // A returned length beyond the buffer: the buffer's text and no more.
      {[&] { _trace_getinfo(SQL_DRIVER_NAME, &v, 4, &long_len, 1, 'A'); },
       TypeLine(6, "SQL_DRIVER_NAME") + ValueLine(&v, "") + BoxLine("vtd")},
      {[&] { _trace_getinfo(SQL_DRIVER_NAME, &v, sizeof v, &len, 0, 'A'); },
       TypeLine(6, "SQL_DRIVER_NAME") + ValueLine(&v, "")},
      {[&] { _trace_getinfo(SQL_DRIVER_NAME, nullptr, 0, &len, 1, 'A'); },
       TypeLine(6, "SQL_DRIVER_NAME") + ArgLine("SQLPOINTER", "   0x0")},
      // The wide answer's length counts bytes.
      {[&] { _trace_getinfo(SQL_DBMS_NAME, &w, sizeof w, &wlen, 1, 'W'); },
       TypeLine(17, "SQL_DBMS_NAME") + ValueLine(&w, "") + BoxLine("SQLite")},
      {[&] { _trace_getinfo(SQL_DBMS_NAME, &w, sizeof w, nullptr, 1, 'W'); },
       TypeLine(17, "SQL_DBMS_NAME") + ValueLine(&w, "") + BoxLine("SQLite")},
      {[&] { _trace_getinfo(135, &v, sizeof v, &len, 1, 'A'); },
       TypeLine(135, "unknown or driver specific") + ValueLine(&v, "")},
  };
  int i = 0;
  for (const auto &c : cases) {
    // The pairs have no names, so a failure is identified by its position in the list, counted
    // from 0.
    SCOPED_TRACE(i++);
    EXPECT_EQ(c.second, capture(c.first));
  }
}

// SQLGetData's buffer after a successful call, by C type.
TEST(TraceData, FixedSizeValues) {
  TraceCapture capture;
  struct Row {
    SQLSMALLINT ctype;
    std::vector<unsigned char> bytes;
    std::string shown;
  };
  // Copies the memory of a value byte by byte, so the table holds it in the byte order of the
  // machine that runs the test.
  auto bytes_of = [](const auto &value) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&value);
    return std::vector<unsigned char>(p, p + sizeof value);
  };
  // This value also serves the SQL_C_INTERVAL_HOUR row. Its own type says day to second, yet "2
  // hours" is expected there, because the C type passed to the writer picks the fields and not the
  // type stored in the structure.
  SQL_INTERVAL_STRUCT dts = {};
  dts.interval_type = SQL_IS_DAY_TO_SECOND;
  dts.interval_sign = SQL_TRUE;
  dts.intval.day_second = {1, 2, 3, 4, 999};
  // The interval type stays zero here, and both year and month rows still print.
  SQL_INTERVAL_STRUCT ym = {};
  ym.intval.year_month = {3, 11};
  SQLGUID guid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The patterns of 0xFF bytes separate signed from unsigned readings: -1 for SQL_C_TINYINT, 255
  // for SQL_C_UTINYINT. Year -5 prints as "-005" because the sign takes one of the four places.
  // SQL_C_NUMERIC and SQL_C_DEFAULT have no text form, so their expected text is empty.
  std::vector<Row> rows = {
      {SQL_C_BIT, {0}, "0"},
      {SQL_C_BIT, {1}, "1"},
      {SQL_C_BIT, {2}, "1"},
      {SQL_C_BIT, {127}, "1"},
      {SQL_C_BIT, {128}, "0"},
      {SQL_C_TINYINT, {0xFF}, "-1"},
      {SQL_C_UTINYINT, {0xFF}, "255"},
      {SQL_C_SSHORT, bytes_of((SQLSMALLINT)-300), "-300"},
      {SQL_C_USHORT, {0xFF, 0xFF}, "65535"},
      {SQL_C_LONG, bytes_of((SQLINTEGER)-70000), "-70000"},
      {SQL_C_ULONG, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {SQL_C_SBIGINT, bytes_of((long long)-5000000000LL), "-5000000000"},
      {SQL_C_UBIGINT, std::vector<unsigned char>(8, 0xFF), "18446744073709551615"},
      {SQL_C_FLOAT, bytes_of(1.5f), "1.500000"},
      {SQL_C_DOUBLE, bytes_of(-2.25), "-2.250000"},
      {SQL_C_TYPE_DATE, bytes_of(DATE_STRUCT{2024, 2, 29}), "2024-02-29"},
      {SQL_C_DATE, bytes_of(DATE_STRUCT{-5, 1, 2}), "-005-01-02"},
      {SQL_C_TYPE_TIME, bytes_of(TIME_STRUCT{7, 5, 9}), "07:05:09"},
      {SQL_C_TYPE_TIMESTAMP, bytes_of(TIMESTAMP_STRUCT{2024, 12, 31, 23, 59, 58, 123456}),
       "2024-12-31 23:59:58.123456"},
      {SQL_C_GUID, bytes_of(guid), "12345678-9ABC-DEF0-0102-030405060708"},
      {SQL_C_INTERVAL_DAY_TO_SECOND, bytes_of(dts), "1 days 2 hours 3 minutes 4 seconds"},
      {SQL_C_INTERVAL_HOUR, bytes_of(dts), "2 hours"},
      {SQL_C_INTERVAL_YEAR_TO_MONTH, bytes_of(ym), "3 years 11 months"},
      {SQL_C_INTERVAL_MONTH, bytes_of(ym), "11 months"},
      {SQL_C_NUMERIC, std::vector<unsigned char>(19, 1), ""},
      {SQL_C_DEFAULT, {1, 2, 3, 4}, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.ctype) + " " + r.shown);
    // A fresh copy with exactly the bytes of the value. The expected line contains its address, so
    // the copy has to exist before that line is built.
    std::vector<unsigned char> buf = r.bytes;
    SQLLEN ind = SQL_NULL_DATA;  // not consulted for fixed-size types
    std::string want = ArgLine("SQLPOINTER", "   " + Ptr(buf.data()));
    if (!r.shown.empty()) want += BoxLine(r.shown);
    EXPECT_EQ(want, capture([&] {
                _trace_data(r.ctype, buf.data(), (SQLLEN)buf.size(), &ind, 1);
              }));
  }
}

// Data of variable length is limited by both the buffer size and the indicator, whichever ends
// first; SQL_NULL_DATA leaves just the pointer line.
TEST(TraceData, TextBinaryAndWideData) {
  TraceCapture capture;
  char text[8] = "abcdefg";
  // One byte more than the ten that fit on a dump line, so a second line is needed. The values
  // 0x7F and 0xC3 are not printable ASCII and appear as "." in the character column.
  unsigned char bin[11] = {0x00, 'A', 'B', 0x7F, 4, 5, 6, 7, 8, 9, 0xC3};
  SQLWCHAR wide[4] = {L'x', L'y', L'z', L'w'};  // no terminator
  SQLLEN five = 5, forty = 40, null_data = SQL_NULL_DATA, eleven = 11;
  // The dump's second line: the hex digits of 0xC3, and "." for it.
  std::string second_dump_line(40, ' ');
  second_dump_line.replace(0, 2, "C3");
  // Ten bytes at three columns each, two digits and a blank, put the character column at offset
  // 30.
  second_dump_line[30] = '.';
  std::string tp = ArgLine("SQLPOINTER", "   " + Ptr(text));
  std::string bp = ArgLine("SQLPOINTER", "   " + Ptr(bin));
  std::string wp = ArgLine("SQLPOINTER", "   " + Ptr(wide));
  // Sizes are in bytes for wide data too: three times sizeof(SQLWCHAR) shows "xyz" and not the
  // fourth character.
  std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { _trace_data(SQL_C_CHAR, text, sizeof text, &five, 1); }, tp + BoxLine("abcde")},
      // Cut by the driver: the buffer up to its terminating zero.
      {[&] { _trace_data(SQL_C_CHAR, text, sizeof text, &forty, 1); }, tp + BoxLine("abcdefg")},
      {[&] { _trace_data(SQL_C_CHAR, text, sizeof text, &null_data, 1); }, tp},
      {[&] { _trace_data(SQL_C_CHAR, text, sizeof text, &five, 0); }, tp},
      {[&] { _trace_data(SQL_C_CHAR, nullptr, 0, &five, 1); }, ArgLine("SQLPOINTER", "   0x0")},
      {[&] { _trace_data(SQL_C_BINARY, bin, sizeof bin, &eleven, 1); },
       bp + BoxLine("00 41 42 7F 04 05 06 07 08 09 .AB.......") + BoxLine(second_dump_line)},
      // Without an indicator the wide text is read up to the buffer's end.
      {[&] { _trace_data(SQL_C_WCHAR, wide, sizeof wide, nullptr, 1); }, wp + BoxLine("xyzw")},
      {[&] { _trace_data(SQL_C_WCHAR, wide, 3 * sizeof(SQLWCHAR), nullptr, 1); },
       wp + BoxLine("xyz")},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(c.second, capture(c.first));
  }
}

}  // namespace
