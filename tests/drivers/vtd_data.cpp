// vtd_data.cpp - scripted result sets and the conversion of values between
// the script and application buffers.
#include "vtd_internal.h"

#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <limits>

namespace vtd {

// ---------------------------------------------------------------------
// SQL types by name.

struct SqlTypeInfo {
  // Kept without the "SQL_" prefix and in upper case, the form SqlTypeFromName() brings its input
  // to before comparing.
  const char *name;
  SQLSMALLINT type;
  SQLULEN size;  // default column size
};

static const SqlTypeInfo kSqlTypes[] = {
    {"CHAR", SQL_CHAR, 1},
    {"VARCHAR", SQL_VARCHAR, 255},
    {"LONGVARCHAR", SQL_LONGVARCHAR, 65535},
    {"WCHAR", SQL_WCHAR, 1},
    {"WVARCHAR", SQL_WVARCHAR, 255},
    {"WLONGVARCHAR", SQL_WLONGVARCHAR, 65535},
    {"BINARY", SQL_BINARY, 1},
    {"VARBINARY", SQL_VARBINARY, 255},
    {"LONGVARBINARY", SQL_LONGVARBINARY, 65535},
    {"BIT", SQL_BIT, 1},
    {"TINYINT", SQL_TINYINT, 3},
    {"SMALLINT", SQL_SMALLINT, 5},
    {"INTEGER", SQL_INTEGER, 10},
    {"BIGINT", SQL_BIGINT, 19},
    {"REAL", SQL_REAL, 7},
    {"FLOAT", SQL_FLOAT, 15},
    {"DOUBLE", SQL_DOUBLE, 15},
    {"NUMERIC", SQL_NUMERIC, 18},
    {"DECIMAL", SQL_DECIMAL, 18},
    {"DATE", SQL_DATE, 10},
    {"TIME", SQL_TIME, 8},
    {"TIMESTAMP", SQL_TIMESTAMP, 26},
    {"TYPE_DATE", SQL_TYPE_DATE, 10},
    {"TYPE_TIME", SQL_TYPE_TIME, 8},
    {"TYPE_TIMESTAMP", SQL_TYPE_TIMESTAMP, 26},
    {"GUID", SQL_GUID, 36},
};

// Accepts a name in any case, with or without "SQL_", or a plain number: "varchar", "SQL_VARCHAR"
// and "12" all give SQL_VARCHAR. The output is left alone when the name is unknown.
bool SqlTypeFromName(const std::string &name, SQLSMALLINT *type) {
  std::string up;
  for (char c : name) up.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
  if (up.compare(0, 4, "SQL_") == 0) up = up.substr(4);
  for (const SqlTypeInfo &t : kSqlTypes) {
    if (up == t.name) {
      *type = t.type;
      return true;
    }
  }
  char *end = nullptr;
  long v = strtol(name.c_str(), &end, 10);
  // The number must fill the whole text and fit SQLSMALLINT, so "12x" and "40000" are refused. An
  // empty name needs its own test, because strtol() also stops at the terminator there. Types
  // missing from the table can be scripted this way.
  if (!name.empty() && *end == 0 && v >= -32768 && v <= 32767) {
    *type = static_cast<SQLSMALLINT>(v);
    return true;
  }
  return false;
}

const char *SqlTypeName(SQLSMALLINT sql_type) {
  for (const SqlTypeInfo &t : kSqlTypes) {
    if (t.type == sql_type) return t.name;
  }
  return "UNKNOWN";
}

SQLULEN DefaultColumnSize(SQLSMALLINT sql_type) {
  for (const SqlTypeInfo &t : kSqlTypes) {
    if (t.type == sql_type) return t.size;
  }
  // Types given by number may not be in the table; they get the same size as VARCHAR.
  return 255;
}

bool IsBinaryType(SQLSMALLINT t) {
  return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

bool IsWideType(SQLSMALLINT t) {
  return t == SQL_WCHAR || t == SQL_WVARCHAR || t == SQL_WLONGVARCHAR;
}

// ---------------------------------------------------------------------
// The result script.

static std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) b++;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) e--;
  // For a text of blanks only, b has reached e and the result is empty.
  return s.substr(b, e - b);
}

// "0x0AFF" and "0AFF" both give the two bytes 0A FF. An odd number of digits is refused. On a bad
// digit the output may already hold the earlier bytes, so use it only on success.
static bool HexDecode(const std::string &in, std::string *out) {
  std::string s = in;
  if (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0) s = s.substr(2);
  if (s.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    // Both characters are checked first because strtol() would also accept a blank or a sign, as
    // in "+1".
    if (!isxdigit(static_cast<unsigned char>(s[i])) || !isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      return false;
    }
    out->push_back(static_cast<char>(strtol(s.substr(i, 2).c_str(), nullptr, 16)));
  }
  return true;
}

// Splits a row line into its values: '|' separates, NULL (bare) is a null,
// "..." is quoted text with C escapes, anything else is taken trimmed.
static bool SplitValues(const std::string &text, std::vector<Value> *out, std::string *err) {
  size_t i = 0, n = text.size();
  out->clear();
  // Each pass reads one value, so even empty text yields one, and "a|" yields two, the second
  // empty. A new Value counts as null until a branch below fills it.
  while (true) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) i++;
    Value v;
    // Inside quotes, '|', outer blanks and the word NULL are ordinary text, so "NULL" in quotes is
    // a four-letter string and not a null.
    if (i < n && text[i] == '"') {
      i++;
      std::string s;
      while (i < n && text[i] != '"') {
        char c = text[i++];
        if (c == '\\' && i < n) {
          char e = text[i++];
          switch (e) {
            case 'n': s.push_back('\n'); break;
            case 't': s.push_back('\t'); break;
            case 'r': s.push_back('\r'); break;
            case '0': s.push_back('\0'); break;
            case 'x':
              // Takes exactly two characters after the x: \x41 gives 'A'. With fewer left in the
              // text, nothing is added.
              if (i + 2 <= n) {
                s.push_back(static_cast<char>(strtol(text.substr(i, 2).c_str(), nullptr, 16)));
                i += 2;
              }
              break;
            default: s.push_back(e);
          }
        } else {
          s.push_back(c);
        }
      }
      // The loop ended without a closing quote. When the check passes, i stands on that quote and
      // the next step moves past it.
      if (i >= n) {
        *err = "unterminated quoted value";
        return false;
      }
      i++;
      v.null = false;
      v.data = s;
      while (i < n && (text[i] == ' ' || text[i] == '\t')) i++;
      if (i < n && text[i] != '|') {
        *err = "text after a quoted value";
        return false;
      }
    } else {
      // A bare value runs to the next '|' or to the end, and a quote in the middle of it has no
      // special meaning.
      size_t bar = text.find('|', i);
      std::string raw = Trim(text.substr(i, bar == std::string::npos ? std::string::npos : bar - i));
      i = bar == std::string::npos ? n : bar;
      if (raw != "NULL") {
        v.null = false;
        v.data = raw;
      }
    }
    out->push_back(v);
    // Tested before the separator is skipped, so a '|' at the very end still starts one more,
    // empty value.
    if (i >= n) break;
    i++;  // the '|'
  }
  return true;
}

// Reads the script line by line into a local copy and hands it over only at the end, so the
// caller's script is unchanged on failure and err names the line.
bool ParseScript(const std::string &script_text, Script *out, std::string *err) {
  Script script;
  // There is a current result from the start, so a script needs "next" only from its second result
  // on.
  script.results.emplace_back();
  size_t pos = 0;
  int lineno = 0;
  while (pos <= script_text.size()) {
    size_t nl = script_text.find('\n', pos);
    std::string line = Trim(script_text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    // One past the size is the end mark. Together with the <= in the loop condition, it lets a
    // last line without a newline be read exactly once.
    pos = nl == std::string::npos ? script_text.size() + 1 : nl + 1;
    lineno++;
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find_first_of(" \t");
    std::string word = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp));
    // Fetched anew for each line, because "next" grows the vector and can move its elements.
    ResultSet &rs = script.results.back();
    std::string where = "line " + std::to_string(lineno) + ": ";
    if (word == "col") {
      std::vector<std::string> f;
      size_t i = 0;
      while (i < rest.size()) {
        size_t e = rest.find_first_of(" \t", i);
        if (e == std::string::npos) e = rest.size();
        // A run of blanks produces empty pieces, which are dropped here, so columns can be lined
        // up freely.
        if (e > i) f.push_back(rest.substr(i, e - i));
        i = e + 1;
      }
      if (f.size() < 2) {
        *err = where + "col needs a name and a type";
        return false;
      }
      // Each row is checked against the columns known at that point; a later column would leave
      // the earlier rows too short.
      if (!rs.rows.empty()) {
        *err = where + "col after row";
        return false;
      }
      Column c;
      // Fields are split at blanks, so a column without a name is written as a pair of quotes.
      c.name = f[0] == "\"\"" ? "" : f[0];
      if (!SqlTypeFromName(f[1], &c.type)) {
        *err = where + "unknown type " + f[1];
        return false;
      }
      c.size = DefaultColumnSize(c.type);
      size_t k = 2;
      // Size and digits are told apart by position and must come before the words. "col price
      // DECIMAL 10 2 notnull" gives size 10, 2 digits and no nulls; without numbers the type's
      // default size stays.
      if (k < f.size() && isdigit(static_cast<unsigned char>(f[k][0]))) c.size = strtoul(f[k++].c_str(), nullptr, 10);
      if (k < f.size() && isdigit(static_cast<unsigned char>(f[k][0]))) {
        c.digits = static_cast<SQLSMALLINT>(atoi(f[k++].c_str()));
      }
      for (; k < f.size(); k++) {
        if (f[k] == "notnull") {
          c.nullable = SQL_NO_NULLS;
        } else if (f[k] == "null") {
          c.nullable = SQL_NULLABLE;
        } else if (f[k] == "nototal") {
          c.no_total = true;
        } else {
          *err = where + "unknown column word " + f[k];
          return false;
        }
      }
      rs.cols.push_back(c);
    } else if (word == "row") {
      std::vector<Value> row;
      // SplitValues() leaves its message in err, and the line number is put in front of it
      // afterwards.
      if (!SplitValues(rest, &row, err)) {
        *err = where + *err;
        return false;
      }
      if (row.size() != rs.cols.size()) {
        *err = where + "row has " + std::to_string(row.size()) + " values for " +
               std::to_string(rs.cols.size()) + " columns";
        return false;
      }
      for (size_t k = 0; k < row.size(); k++) {
        // Binary values are written in hexadecimal but kept as raw bytes, the form PutValue()
        // expects. Nulls have no text to decode.
        if (!row[k].null && IsBinaryType(rs.cols[k].type)) {
          std::string bytes;
          if (!HexDecode(row[k].data, &bytes)) {
            *err = where + "binary value is not hexadecimal: " + row[k].data;
            return false;
          }
          row[k].data = bytes;
        }
      }
      rs.rows.push_back(row);
    } else if (word == "rowcount") {
      rs.rowcount = strtol(rest.c_str(), nullptr, 10);
    } else if (word == "params") {
      script.params = atoi(rest.c_str());
    } else if (word == "out") {
      size_t e = rest.find_first_of(" \t");
      int num = atoi(rest.substr(0, e).c_str());
      std::vector<Value> v;
      // Testing e before the split matters, since substr() throws when given a position past the
      // end. An unquoted '|' would make two values and is refused, as is a bare NULL. Example: out
      // 2 "abc" stores abc for parameter 2.
      if (num < 1 || e == std::string::npos || !SplitValues(rest.substr(e), &v, err) || v.size() != 1 ||
          v[0].null) {
        *err = where + "out needs a parameter number and a value";
        return false;
      }
      script.outputs[num] = v[0].data;
    } else if (word == "next") {
      script.results.emplace_back();
    } else {
      *err = where + "unknown word " + word;
      return false;
    }
  }
  // A result without a row count line: -1 for a result set, 0 otherwise.
  for (ResultSet &rs : script.results) {
    // A result without columns stands for a statement that returns no rows, so its count becomes 0
    // unless the script set another.
    if (rs.rowcount == -1 && rs.cols.empty()) rs.rowcount = 0;
  }
  *out = script;
  return true;
}

// ---------------------------------------------------------------------
// C types.

SQLSMALLINT DefaultCType(SQLSMALLINT t) {
  // The C type used when the application asks for SQL_C_DEFAULT. Types without a case of their
  // own, among them the character types, NUMERIC, DECIMAL and GUID, are passed as text.
  switch (t) {
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return SQL_C_WCHAR;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return SQL_C_BINARY;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_TINYINT: return SQL_C_STINYINT;
    case SQL_SMALLINT: return SQL_C_SSHORT;
    case SQL_INTEGER: return SQL_C_SLONG;
    case SQL_BIGINT: return SQL_C_SBIGINT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT: case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_DATE: case SQL_TYPE_DATE: return SQL_C_TYPE_DATE;
    case SQL_TIME: case SQL_TYPE_TIME: return SQL_C_TYPE_TIME;
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: return SQL_C_TYPE_TIMESTAMP;
    default: return SQL_C_CHAR;
  }
}

// The integer and floating C types: size, signedness and range.
struct NumType {
  SQLSMALLINT ctype;
  int size;
  bool is_float;
  // The lower bound is signed and the upper one unsigned, so the same two fields can describe both
  // 64-bit types. The floating types leave them at 0 and skip the range check. ReadParam() treats
  // a type as signed when min is below zero.
  long long min;
  unsigned long long max;
};

static const NumType kNumTypes[] = {
    {SQL_C_LONG, 4, false, -2147483648LL, 2147483647ULL},
    {SQL_C_SLONG, 4, false, -2147483648LL, 2147483647ULL},
    {SQL_C_ULONG, 4, false, 0, 4294967295ULL},
    {SQL_C_SHORT, 2, false, -32768, 32767},
    {SQL_C_SSHORT, 2, false, -32768, 32767},
    {SQL_C_USHORT, 2, false, 0, 65535},
    {SQL_C_TINYINT, 1, false, -128, 127},
    {SQL_C_STINYINT, 1, false, -128, 127},
    {SQL_C_UTINYINT, 1, false, 0, 255},
    {SQL_C_BIT, 1, false, 0, 1},
    {SQL_C_SBIGINT, 8, false, std::numeric_limits<long long>::min(), 9223372036854775807ULL},
    {SQL_C_UBIGINT, 8, false, 0, std::numeric_limits<unsigned long long>::max()},
    {SQL_C_FLOAT, 4, true, 0, 0},
    {SQL_C_DOUBLE, 8, true, 0, 0},
};

// A null result means "not a number type"; callers use it to move on to the date and time types.
static const NumType *FindNum(SQLSMALLINT ctype) {
  for (const NumType &t : kNumTypes) {
    if (t.ctype == ctype) return &t;
  }
  return nullptr;
}

static bool IsDateType(SQLSMALLINT c) { return c == SQL_C_DATE || c == SQL_C_TYPE_DATE; }
static bool IsTimeType(SQLSMALLINT c) { return c == SQL_C_TIME || c == SQL_C_TYPE_TIME; }
static bool IsStampType(SQLSMALLINT c) { return c == SQL_C_TIMESTAMP || c == SQL_C_TYPE_TIMESTAMP; }

// The size of one fixed-length C value, or 0 when the type is variable in length or unknown, where
// the buffer length has to decide.
SQLLEN FixedCSize(SQLSMALLINT ctype) {
  if (const NumType *t = FindNum(ctype)) return t->size;
  if (IsDateType(ctype)) return sizeof(SQL_DATE_STRUCT);
  if (IsTimeType(ctype)) return sizeof(SQL_TIME_STRUCT);
  if (IsStampType(ctype)) return sizeof(SQL_TIMESTAMP_STRUCT);
  return 0;
}

// Parses "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS[.fraction]".
static bool ParseStamp(const std::string &s, SQL_TIMESTAMP_STRUCT *ts, bool want_date, bool want_time) {
  memset(ts, 0, sizeof *ts);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, used = 0;
  const char *p = s.c_str();
  if (want_date) {
    // %n stores how many characters were read and isn't counted by sscanf(), so 3 means a complete
    // match.
    if (sscanf(p, "%d-%d-%d%n", &y, &mo, &d, &used) != 3) return false;
    p += used;
    while (*p == ' ' || *p == 'T') p++;
  }
  // The time may be left out after a date: "2024-01-05" for a timestamp gives midnight, as the
  // structure was zeroed first.
  if (want_time && *p) {
    if (sscanf(p, "%d:%d:%d%n", &h, &mi, &se, &used) != 3) return false;
    p += used;
    if (*p == '.') {
      std::string frac(p + 1);
      // The fraction is in billionths of a second, so it is padded to nine digits: ".5" becomes
      // 500000000 and not 5. Further digits are cut off.
      frac = (frac + "000000000").substr(0, 9);
      ts->fraction = static_cast<SQLUINTEGER>(strtoul(frac.c_str(), nullptr, 10));
    }
  }
  ts->year = static_cast<SQLSMALLINT>(y);
  ts->month = static_cast<SQLUSMALLINT>(mo);
  ts->day = static_cast<SQLUSMALLINT>(d);
  ts->hour = static_cast<SQLUSMALLINT>(h);
  ts->minute = static_cast<SQLUSMALLINT>(mi);
  ts->second = static_cast<SQLUSMALLINT>(se);
  return true;
}

// Writes a number of the given C type.  Returns false when the text is
// not a number (22018) or out of the type's range (22003).
static bool PutNumber(const NumType &t, const std::string &text, void *buf, const char **state) {
  std::string s = Trim(text);
  char *end = nullptr;
  if (t.is_float) {
    double d = strtod(s.c_str(), &end);
    if (s.empty() || *end != 0) {
      *state = "22018";
      return false;
    }
    if (buf != nullptr) {
      // The float types differ only in width. memcpy() is used for storing because the
      // application's buffer need not be aligned.
      if (t.size == 4) {
        float f = static_cast<float>(d);
        memcpy(buf, &f, 4);
      } else {
        memcpy(buf, &d, 8);
      }
    }
    return true;
  }
  // The strto functions set errno only on failure, so an old value would look like an overflow.
  errno = 0;
  // The sign is handled apart because strtoull() accepts a minus and wraps it around; -1 would
  // turn into a huge positive number.
  bool negative = !s.empty() && s[0] == '-';
  long long sv = 0;
  unsigned long long uv = 0;
  if (negative) {
    sv = strtoll(s.c_str(), &end, 10);
  } else {
    uv = strtoull(s.c_str(), &end, 10);
  }
  if (s.empty() || *end != 0) {
    // "1.5" or "1e3": take the number and drop its fraction, as the
    // standard's numeric conversions do (with 01S07, not reported here).
    double d = strtod(s.c_str(), &end);
    if (s.empty() || *end != 0 || !std::isfinite(d)) {
      *state = "22018";
      return false;
    }
    // Here "1.5" gives 1 and "1e3" gives 1000. The sign is taken again from the parsed number.
    negative = d < 0;
    if (negative) {
      if (d < -9.2e18) errno = ERANGE;
      sv = static_cast<long long>(d);
    } else {
      if (d > 1.8e19) errno = ERANGE;
      uv = static_cast<unsigned long long>(d);
    }
  }
  // One check for both signs: 300 for SQL_C_UTINYINT exceeds 255, and -1 for an unsigned type lies
  // below its minimum of 0. It also runs without a buffer, so errors don't depend on one being
  // given.
  if (errno == ERANGE || (negative && sv < t.min) || (!negative && uv > t.max)) {
    *state = "22003";
    return false;
  }
  // In two's complement the low bytes are the same for signed and unsigned, so -2 cut to one byte
  // is 0xFE, and one switch on the size serves all integer types.
  unsigned long long bits = negative ? static_cast<unsigned long long>(sv) : uv;
  if (buf != nullptr) {
    switch (t.size) {
      case 1: { unsigned char v = static_cast<unsigned char>(bits); memcpy(buf, &v, 1); break; }
      case 2: { unsigned short v = static_cast<unsigned short>(bits); memcpy(buf, &v, 2); break; }
      case 4: { unsigned int v = static_cast<unsigned int>(bits); memcpy(buf, &v, 4); break; }
      default: memcpy(buf, &bits, 8);
    }
  }
  return true;
}

static const char *StateMessage(const char *state) {
  if (strcmp(state, "22018") == 0) return "[vtd] Invalid character value for cast specification";
  if (strcmp(state, "22003") == 0) return "[vtd] Numeric value out of range";
  if (strcmp(state, "22007") == 0) return "[vtd] Invalid datetime format";
  if (strcmp(state, "07006") == 0) return "[vtd] Restricted data type attribute violation";
  return "[vtd] Error";
}

// Stores one value in an application buffer and reports problems through the call's diagnostics.
// offset carries the progress of a value read in pieces: bytes for SQL_C_CHAR and SQL_C_BINARY,
// characters for SQL_C_WCHAR. With a null offset the value is taken from its start.
SQLRETURN PutValue(Call &c, const Column &col, const Value &v, SQLSMALLINT ctype, SQLPOINTER buf,
                   SQLLEN buflen, SQLLEN *ind, size_t *offset) {
  if (ctype == SQL_C_DEFAULT) ctype = DefaultCType(col.type);
  if (v.null) {
    // The buffer has no way to show a null, so without an indicator the call must fail.
    if (ind == nullptr) return c.Error("22002", "[vtd] Indicator variable required but not supplied");
    *ind = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  size_t done = offset != nullptr ? *offset : 0;
  bool binary_col = IsBinaryType(col.type);

  if (ctype == SQL_C_CHAR || ctype == SQL_C_BINARY) {
    // Character data of a binary column is its hexadecimal form; binary
    // data of any other column is its text's bytes.
    std::string bytes = ctype == SQL_C_CHAR && binary_col ? Hex(v.data).substr(2) : v.data;
    // Once everything has been delivered this is 0 and the call succeeds with an indicator of 0;
    // the end of the data isn't signalled here.
    size_t rest = done < bytes.size() ? bytes.size() - done : 0;
    // Character data gives up one byte for the terminator, binary data uses the whole buffer.
    SQLLEN room = ctype == SQL_C_CHAR ? (buflen > 0 ? buflen - 1 : 0) : (buflen > 0 ? buflen : 0);
    size_t n = rest < static_cast<size_t>(room) ? rest : static_cast<size_t>(room);
    if (buf != nullptr && buflen > 0) {
      memcpy(buf, bytes.data() + done, n);
      if (ctype == SQL_C_CHAR) static_cast<char *>(buf)[n] = 0;
    }
    // Reports what was left before this piece, not the size of the piece. Ten bytes of text into a
    // buffer of 4 store three and report 10; the next call reports 7. A nototal column hides the
    // number while data is cut.
    if (ind != nullptr) *ind = col.no_total && n < rest ? SQL_NO_TOTAL : static_cast<SQLLEN>(rest);
    // Moved on before the truncation warning, so the next call continues right after this piece.
    if (offset != nullptr) *offset = done + n;
    if (n < rest) return c.Warn("01004", "[vtd] String data, right truncated");
    return SQL_SUCCESS;
  }

  if (ctype == SQL_C_WCHAR) {
    // The text is decoded again for each piece, and the offset indexes the decoded characters, so
    // a piece can't start inside a UTF-8 sequence.
    std::u32string w = Utf8ToUcs4(binary_col ? Hex(v.data).substr(2) : v.data);
    size_t rest = done < w.size() ? w.size() - done : 0;
    // buflen is in bytes. With a two-byte SQLWCHAR, 8 bytes make 4 units: three characters and the
    // terminator. An odd byte at the end is left unused.
    SQLLEN cap = buflen / static_cast<SQLLEN>(sizeof(SQLWCHAR));
    size_t room = cap > 0 ? static_cast<size_t>(cap - 1) : 0;
    size_t n = rest < room ? rest : room;
    if (buf != nullptr && cap > 0) {
      SQLWCHAR *out = static_cast<SQLWCHAR *>(buf);
      for (size_t i = 0; i < n; i++) out[i] = static_cast<SQLWCHAR>(w[done + i]);
      out[n] = 0;
    }
    // The indicator is in bytes although rest and the offset count characters.
    if (ind != nullptr) *ind = col.no_total && n < rest ? SQL_NO_TOTAL : static_cast<SQLLEN>(rest * sizeof(SQLWCHAR));
    if (offset != nullptr) *offset = done + n;
    if (n < rest) return c.Warn("01004", "[vtd] String data, right truncated");
    return SQL_SUCCESS;
  }

  const NumType *num = FindNum(ctype);
  bool is_date = IsDateType(ctype), is_time = IsTimeType(ctype), is_stamp = IsStampType(ctype);
  if (num == nullptr && !is_date && !is_time && !is_stamp) {
    return c.Error("HYC00", "[vtd] Optional feature not implemented");
  }
  // Raw bytes have no number or date form here, so a binary column goes only to the character and
  // binary C types.
  if (binary_col) return c.Error("07006", StateMessage("07006"));
  if (offset != nullptr) *offset = 1;  // fixed-length data comes in one piece
  if (num != nullptr) {
    const char *state = nullptr;
    if (!PutNumber(*num, v.data, buf, &state)) return c.Error(state, StateMessage(state));
    if (ind != nullptr) *ind = num->size;
    return SQL_SUCCESS;
  }
  SQL_TIMESTAMP_STRUCT ts;
  // The column's type, not the requested one, tells which parts the text holds. A DATE column read
  // as a timestamp gets midnight; a TIME column gets a zero date.
  bool has_date = col.type != SQL_TIME && col.type != SQL_TYPE_TIME;
  bool has_time = col.type != SQL_DATE && col.type != SQL_TYPE_DATE;
  if (!ParseStamp(v.data, &ts, has_date, has_time)) return c.Error("22007", StateMessage("22007"));
  if (is_date) {
    SQL_DATE_STRUCT d = {ts.year, ts.month, ts.day};
    if (buf != nullptr) memcpy(buf, &d, sizeof d);
    if (ind != nullptr) *ind = sizeof d;
  } else if (is_time) {
    SQL_TIME_STRUCT t = {ts.hour, ts.minute, ts.second};
    if (buf != nullptr) memcpy(buf, &t, sizeof t);
    if (ind != nullptr) *ind = sizeof t;
  } else {
    if (buf != nullptr) memcpy(buf, &ts, sizeof ts);
    if (ind != nullptr) *ind = sizeof ts;
  }
  return SQL_SUCCESS;
}

// Turns a bound parameter into text for display. For data sent later it only sets the flag and
// returns a marker.
std::string ReadParam(const Param &p, SQLPOINTER ptr, SQLLEN *ind, bool *dae) {
  *dae = false;
  // Without an indicator the value counts as present and, for text, as ended by a terminator.
  SQLLEN n = ind != nullptr ? *ind : SQL_NTS;
  if (ind != nullptr && n == SQL_NULL_DATA) return "NULL";
  // Must come before the pointer is looked at: for data sent later the application may pass any
  // token there, not an address. The length macro subtracts from the offset of -100, so an
  // announced length of 20 arrives as -120.
  if (ind != nullptr && (n == SQL_DATA_AT_EXEC || n <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
    *dae = true;
    return "DATA_AT_EXEC";
  }
  if (ptr == nullptr) return "NULL";
  SQLSMALLINT ctype = p.ctype == SQL_C_DEFAULT ? DefaultCType(p.sqltype) : p.ctype;
  char num[64];
  if (ctype == SQL_C_CHAR) {
    const char *s = static_cast<const char *>(ptr);
    size_t len;
    if (n == SQL_NTS) {
      // A known buffer length limits the search for the terminator, so a full buffer without one
      // isn't overrun.
      len = p.buflen > 0 ? strnlen(s, static_cast<size_t>(p.buflen)) : strlen(s);
    } else {
      len = n > 0 ? static_cast<size_t>(n) : 0;
    }
    return Quote(std::string(s, len), false);
  }
  if (ctype == SQL_C_WCHAR) {
    const SQLWCHAR *w = static_cast<const SQLWCHAR *>(ptr);
    if (n == SQL_NTS) {
      // -1 means no limit is known, and the search then relies on the terminator alone.
      SQLLEN cap = p.buflen > 0 ? p.buflen / static_cast<SQLLEN>(sizeof(SQLWCHAR)) : -1;
      SQLLEN len = 0;
      while ((cap < 0 || len < cap) && w[len] != 0) len++;
      return Quote(FromWide(w, len), true);
    }
    // The indicator is in bytes, while FromWide() counts units.
    return Quote(FromWide(w, n > 0 ? n / static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 0), true);
  }
  if (ctype == SQL_C_BINARY) {
    // Binary data has no terminator, so without a positive length nothing is read and the result
    // is "0x".
    return Hex(std::string(static_cast<const char *>(ptr), n > 0 ? static_cast<size_t>(n) : 0));
  }
  if (const NumType *t = FindNum(ctype)) {
    if (t->is_float) {
      double d;
      if (t->size == 4) {
        float f;
        memcpy(&f, ptr, 4);
        d = f;
      } else {
        memcpy(&d, ptr, 8);
      }
      // Seventeen digits are enough to tell any two doubles apart, so the text identifies the
      // exact value; 0.1 shows as 0.10000000000000001.
      snprintf(num, sizeof num, "%.17g", d);
      return num;
    }
    unsigned long long u = 0;
    long long s = 0;
    bool is_signed = t->min < 0;
    switch (t->size) {
      // Both readings are taken and the type's sign picks one at the end: the byte 0xFF is -1 as
      // SQL_C_STINYINT and 255 as SQL_C_UTINYINT.
      case 1: { signed char v; memcpy(&v, ptr, 1); s = v; u = static_cast<unsigned char>(v); break; }
      case 2: { short v; memcpy(&v, ptr, 2); s = v; u = static_cast<unsigned short>(v); break; }
      case 4: { int v; memcpy(&v, ptr, 4); s = v; u = static_cast<unsigned int>(v); break; }
      default: { long long v; memcpy(&v, ptr, 8); s = v; u = static_cast<unsigned long long>(v); }
    }
    return is_signed ? std::to_string(s) : std::to_string(u);
  }
  if (IsDateType(ctype)) {
    SQL_DATE_STRUCT d;
    memcpy(&d, ptr, sizeof d);
    snprintf(num, sizeof num, "%04d-%02u-%02u", d.year, d.month, d.day);
    return num;
  }
  if (IsTimeType(ctype)) {
    SQL_TIME_STRUCT t;
    memcpy(&t, ptr, sizeof t);
    snprintf(num, sizeof num, "%02u:%02u:%02u", t.hour, t.minute, t.second);
    return num;
  }
  if (IsStampType(ctype)) {
    SQL_TIMESTAMP_STRUCT t;
    memcpy(&t, ptr, sizeof t);
    // The fraction is padded to nine digits, the width ParseStamp() reads, so half a second shows
    // as .500000000.
    snprintf(num, sizeof num, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year, t.month, t.day, t.hour,
             t.minute, t.second, t.fraction);
    return num;
  }
  // An unknown type is shown by its number, and the data isn't touched because its size isn't
  // known.
  snprintf(num, sizeof num, "<C type %d>", ctype);
  return num;
}

}  // namespace vtd
