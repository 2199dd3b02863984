// fuzz_support.h - what the fuzz targets share: a private configuration
// world, the input format, property checks, and oracles written apart from
// the code they check.
//
// Every target keeps its files in one temporary folder of its own, made
// once per process; HOME, ODBCINI, ODBCINSTINI, SYSODBCINI, SYSODBCINSTINI
// and FILEDSNPATH point into it, so a fuzz run never reads or writes the
// real configuration.
//
// Inputs are text, so that the seed files read as what they stand for:
// the part before a line "%%" is the file or string under test, each line
// after it one request of fields separated by '|'.  In a field "\n", "\r",
// "\z" (0x1A), "\t", "\|" and "\\" stand for their characters; a field
// ends at a zero byte, as the C API reads it; a field that is missing is
// NULL.
#ifndef VURI_FUZZ_SUPPORT_H
#define VURI_FUZZ_SUPPORT_H

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include <sqltypes.h>

namespace vuri_fuzz {

// The private folder and the files in it.
struct World {
  std::string root;
  std::string user_ini() const { return root + "/home/.odbc.ini"; }
  std::string dsndir() const { return root + "/dsn"; }
  std::string file(const std::string &name) const { return root + "/" + name; }
};
const World &TheWorld();

bool WriteFile(const std::string &path, const std::string &bytes);
std::string ReadFile(const std::string &path);
// Names in a folder (without "." and "..").
std::vector<std::string> ListDir(const std::string &dir);

// A failed property: prints what and the detail, then aborts, so that
// libFuzzer keeps the input as a crash.  With VURI_FUZZ_SURVEY set it
// throws Broken instead, which the target's entry catches (RunSurveyed),
// and fuzzing goes on.
struct Broken {};
[[noreturn]] void Fail(const char *property, const std::string &detail);
template <class F>
int RunSurveyed(F f) {
  try {
    f();
  } catch (const Broken &) {
  }
  return 0;
}
#define FUZZ_CHECK(cond, property, detail) \
  do {                                     \
    if (!(cond)) ::vuri_fuzz::Fail(property, detail); \
  } while (0)

// Text with its unprintable bytes shown as \xNN, for messages.
std::string Show(const std::string &s);

// The input split at its first line "%%".
struct Input {
  std::string subject;
  std::string rest;  // the text after the "%%" line, as it stands
  bool has_rest = false;
  std::vector<std::vector<std::optional<std::string>>> requests;
};
Input ParseInput(const uint8_t *data, size_t size);

// Wide text from UTF-8; false when the bytes are not UTF-8.
bool Utf8ToWide(const std::string &utf8, std::vector<SQLWCHAR> *out);
// Wide text from any bytes as a wide caller must get text read from a
// file: UTF-8 decoded, each ill-formed part one U+FFFD, an ill-formed part
// being the longest start of a well-formed sequence that the bytes do not
// go on with, or else one byte (the Unicode standard's "maximal subpart").
std::vector<SQLWCHAR> Utf8ToWideReplacing(const std::string &bytes);
// UTF-8 from wide text.
std::string WideToUtf8(const SQLWCHAR *w, size_t n);

// ---- Oracles for passwords in connect strings ----

// Whether a connect-string key is read as a password key by some reader:
// the key without the white space and quotes around it, compared without
// case, is PWD or PASSWORD.
bool IsPasswordKey(const std::string &key);

// One item of a connect string: where its key and value stand.
struct Item {
  size_t key_begin, key_end;      // the key: text before the first '='
  size_t value_begin, value_end;  // the value as the driver manager reads it
  // The value's end as the ODBC standard reads a braced value ("}}" is a
  // '}' inside it): past the closing brace; value_end when the value is
  // not braced or the standard's reading is not longer.
  size_t standard_end;
  bool has_eq;
};
// The items of a narrow connect string: ';' divides outside a run from
// '{' to the next '}' (an unclosed '{' runs to the end).
std::vector<Item> SplitConnectString(const std::string &s);

}  // namespace vuri_fuzz

#endif  // VURI_FUZZ_SUPPORT_H
