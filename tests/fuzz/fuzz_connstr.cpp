// fuzz_connstr.cpp - connect strings: the parser, the serialiser, the
// merge of a file data source, SAVEFILE and the trace's password masking.
//
// Input: the connect string (to its first zero byte; one final newline
// dropped); after a line "%%", the lines of a file data source that the
// string is merged with.
//
// Properties:
//  1. parse(serialise(parse(x))) == parse(x), key by key and value by
//     value, whenever the serialiser accepts the image.
//  2. The serialiser never writes past its buffer and always terminates
//     it, for every buffer size; it succeeds exactly when the text fits.
//  3. A wide parse (whole, and of a prefix given by a length) gives the
//     keys of the narrow parse of the same UTF-8 text.
//  4. The merged string begins with its one DRIVER key and holds no DSN
//     and no FILEDSN key; narrow and wide merges agree (the wide one has
//     U+FFFD for each ill-formed part of a file that is not UTF-8).
//  5. SAVEFILE writes no key that a reader takes as a password, DSN,
//     FILEDSN or SAVEFILE, and no password value of the string.
//  6. The trace's masker turns every byte of every password value into
//     '*', to the end of the value by the driver manager's reading or by
//     the ODBC standard's (a "}}" inside braces), whichever is longer; it
//     changes bytes into '*' only.
#include <string.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <odbcinst.h>
#include <sqlucode.h>

#include "connstr.h"
#include "fuzz_support.h"
#include "inifile.h"
#include "misc.h"
#include "tracefmt.h"

using vuri_fuzz::Fail;
using vuri_fuzz::Show;

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

Keys KeysOf(cfg_t *cfg) {
  Keys out;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (e.section == nullptr && e.key != nullptr)
      out.emplace_back(e.key, e.value != nullptr ? e.value : "");
  }
  return out;
}

std::string Describe(const Keys &k) {
  std::string out;
  for (const auto &kv : k) out += "  " + Show(kv.first) + " = " + Show(kv.second) + "\n";
  return out;
}

bool Parse(const void *s, SQLSMALLINT len, int wide, Keys *out) {
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init_str(&cfg, s, len, wide) != 0) return false;
  *out = KeysOf(cfg);
  _duzavo_cfg_done(cfg);
  return true;
}

// Serialises into a buffer of exactly size bytes followed by guard bytes.
int Serialise(cfg_t *cfg, size_t size, std::string *out) {
  std::vector<char> buf(size + 8, '\x7f');
  int rc = _duzavo_cfg_to_string(cfg, "ODBC", size > 0 ? buf.data() : nullptr, size);
  for (size_t i = size; i < size + 8; i++)
    FUZZ_CHECK(buf[i] == '\x7f', "the serialiser stays inside its buffer", std::to_string(size));
  if (size > 0) {
    FUZZ_CHECK(memchr(buf.data(), '\0', size) != nullptr, "the serialiser terminates its buffer",
               std::to_string(size));
    *out = buf.data();
  }
  return rc;
}

void CheckRoundTrip(const std::string &x, const Keys &keys) {
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init_str(&cfg, x.c_str(), SQL_NTS, 0) != 0) return;
  std::string s;
  int rc = Serialise(cfg, 65536, &s);
  if (rc == 0) {
    Keys again;
    FUZZ_CHECK(Parse(s.c_str(), SQL_NTS, 0, &again), "a serialised string parses", Show(s));
    if (again != keys)
      Fail("parse(serialise(parse(x))) == parse(x)", "x " + Show(x) + "\nserialised " + Show(s) +
                                                         "\nkeys:\n" + Describe(keys) +
                                                         "again:\n" + Describe(again));
    // 2: every size up to the text and two past it.
    for (size_t size = 0; size <= s.size() + 2; size++) {
      std::string cut;
      int r = Serialise(cfg, size, &cut);
      bool fits = size > s.size();
      FUZZ_CHECK((r == 0) == fits, "the serialiser succeeds exactly when the text fits",
                 Show(x) + " size " + std::to_string(size));
      if (fits) FUZZ_CHECK(cut == s, "the serialiser's text is the same in every buffer", Show(x));
    }
  }
  _duzavo_cfg_done(cfg);
}

void CheckWide(const std::string &x, const Keys &keys) {
  std::vector<SQLWCHAR> w;
  if (!vuri_fuzz::Utf8ToWide(x, &w) || w.size() > 30000) return;
  w.push_back(0);
  Keys wk;
  FUZZ_CHECK(Parse(w.data(), SQL_NTS, 1, &wk) && wk == keys, "wide and narrow parses agree",
             Show(x) + "\nwide:\n" + Describe(wk) + "narrow:\n" + Describe(keys));
  // A length cuts the string.
  size_t n = (w.size() - 1) / 2;
  Keys wn, nn;
  std::string prefix = vuri_fuzz::WideToUtf8(w.data(), n);
  FUZZ_CHECK(Parse(w.data(), (SQLSMALLINT)n, 1, &wn) && Parse(prefix.c_str(), SQL_NTS, 0, &nn) &&
                 wn == nn,
             "a wide parse with a length agrees with the narrow parse of the prefix", Show(x));
}

// The keys of a merged connect string.
void CheckMerged(const std::string &x, const std::string &merged) {
  Keys keys;
  FUZZ_CHECK(Parse(merged.c_str(), SQL_NTS, 0, &keys), "a merged string parses", Show(merged));
  FUZZ_CHECK(merged.compare(0, 7, "DRIVER=") == 0 && !keys.empty() && keys[0].first == "DRIVER",
             "a merged string begins with DRIVER", Show(x) + " gave " + Show(merged));
  for (size_t i = 0; i < keys.size(); i++) {
    FUZZ_CHECK(i == 0 || !_duzavo_key_matches(keys[i].first.c_str(), "DRIVER"),
               "a merged string has one DRIVER", Show(x) + " gave " + Show(merged));
    FUZZ_CHECK(!_duzavo_key_matches(keys[i].first.c_str(), "DSN") &&
                   !_duzavo_key_matches(keys[i].first.c_str(), "FILEDSN"),
               "a merged string has no DSN and no FILEDSN", Show(x) + " gave " + Show(merged));
  }
}

void CheckMerge(const std::string &x, const std::string &file) {
  const vuri_fuzz::World &w = vuri_fuzz::TheWorld();
  if (!vuri_fuzz::WriteFile(w.dsndir() + "/merge.dsn", file)) return;
  std::string results[2];
  for (int wide = 0; wide <= 1; wide++) {
    cfg_t *cfg = nullptr;
    if (_duzavo_cfg_init_str(&cfg, x.c_str(), SQL_NTS, 0) != 0) return;
    std::vector<char> buf(8192 + 8, '\x7f');
    int rc = _duzavo_cfg_merge_filedsn(cfg, "merge", buf.data(), 8192, wide);
    for (size_t i = 8192; i < buf.size(); i++)
      FUZZ_CHECK(buf[i] == '\x7f', "the merge stays inside its buffer", Show(x));
    if (rc == 0) {
      if (wide) {
        const SQLWCHAR *wb = reinterpret_cast<const SQLWCHAR *>(buf.data());
        size_t n = 0;
        while (n < 2048 && wb[n] != 0) n++;
        FUZZ_CHECK(n < 2048, "a wide merge is terminated", Show(x));
        results[1] = vuri_fuzz::WideToUtf8(wb, n);
      } else {
        FUZZ_CHECK(memchr(buf.data(), '\0', 8192) != nullptr, "a merge is terminated", Show(x));
        results[0] = buf.data();
      }
      CheckMerged(x, results[wide]);
    } else {
      results[wide] = "(failed)";
    }
    _duzavo_cfg_done(cfg);
  }
  // A narrow result that does not fit the wide buffer may fail wide only.
  // The wide result is the narrow one decoded, with U+FFFD for each
  // ill-formed part of a file data source in another encoding.
  std::string want = results[0];
  if (want != "(failed)") {
    std::vector<SQLWCHAR> w = vuri_fuzz::Utf8ToWideReplacing(want);
    want = vuri_fuzz::WideToUtf8(w.data(), w.size());
  }
  if (results[1] != "(failed)" || results[0].size() * 4 + 4 <= 8192)
    FUZZ_CHECK(want == results[1], "narrow and wide merges agree",
               Show(x) + "\nnarrow " + Show(results[0]) + "\nwide " + Show(results[1]));
}

// The password values of the string with where they stand.
struct Secret {
  std::string value;
  size_t begin, end;  // the longer of the two readings
};
std::vector<Secret> Secrets(const std::string &x) {
  std::vector<Secret> out;
  for (const vuri_fuzz::Item &it : vuri_fuzz::SplitConnectString(x)) {
    if (!it.has_eq || !vuri_fuzz::IsPasswordKey(x.substr(it.key_begin, it.key_end - it.key_begin)))
      continue;
    size_t end = std::max(it.value_end, it.standard_end);
    out.push_back({x.substr(it.value_begin, end - it.value_begin), it.value_begin, end});
  }
  return out;
}

void CheckMasker(const std::string &x, const std::vector<Secret> &secrets) {
  std::vector<char> copy(x.begin(), x.end());
  copy.push_back('\0');
  _trace_connstr_hidepwd(copy.data());
  std::string masked(copy.data(), x.size());
  std::vector<bool> secret(x.size(), false);
  for (const Secret &s : secrets)
    for (size_t i = s.begin; i < s.end; i++) secret[i] = true;
  // Masking more than the passwords (the value of a key ending in PWD,
  // say) hides nothing that must be seen; changing a byte into anything
  // but '*' would.
  for (size_t i = 0; i < x.size(); i++) {
    if (secret[i] && masked[i] != '*')
      Fail("the masker hides every byte of every password", Show(x) + " masked " + Show(masked));
    if (masked[i] != x[i] && masked[i] != '*')
      Fail("the masker only puts '*' in place of bytes", Show(x) + " masked " + Show(masked));
  }
  FUZZ_CHECK(strlen(copy.data()) == x.size(), "the masker keeps the length", Show(x));
}

void CheckSavefile(const std::string &x, const std::vector<Secret> &secrets) {
  const vuri_fuzz::World &w = vuri_fuzz::TheWorld();
  std::string path = w.dsndir() + "/saved.dsn";
  unlink(path.c_str());
  if (_duzavo_cfg_savefile("saved", x.c_str(), 0, "The Driver") != 0) return;
  std::string bytes = vuri_fuzz::ReadFile(path);
  cfg_t *cfg = nullptr;
  FUZZ_CHECK(_duzavo_cfg_init(&cfg, path.c_str(), 0) == 0, "a saved file parses", Show(bytes));
  // The texts the file holds, line by line: what a later read can give.
  std::vector<std::string> texts;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    for (const char *t : {e.key, e.value, e.comment})
      if (t != nullptr) texts.push_back(t);
    const char *k = e.key;
    if (k == nullptr) continue;
    FUZZ_CHECK(!vuri_fuzz::IsPasswordKey(k) && !_duzavo_key_matches(k, "PWD") &&
                   !_duzavo_key_matches(k, "PASSWORD"),
               "SAVEFILE writes no password key", Show(x) + " saved " + Show(bytes));
    for (const char *steer : {"DSN", "FILEDSN", "SAVEFILE"})
      FUZZ_CHECK(!_duzavo_key_matches(k, steer), "SAVEFILE writes no DSN, FILEDSN or SAVEFILE",
                 Show(x) + " saved " + Show(bytes));
  }
  _duzavo_cfg_done(cfg);
  // No password value of four bytes or more in any key, value or comment
  // of the file, unless the same text stands in the string outside every
  // password too, or in what SAVEFILE adds itself: the DRIVER key and the
  // driver's name (a password "DRIVE" is in the key's name, not leaked).
  std::string open = x + '\0' + "DRIVER" + '\0' + "The Driver";
  for (const Secret &s : secrets)
    for (size_t i = s.begin; i < s.end; i++) open[i] = '\0';
  for (const Secret &s : secrets) {
    std::string v = s.value;
    if (v.size() >= 2 && v.front() == '{' && v.back() == '}') v = v.substr(1, v.size() - 2);
    if (v.size() < 4 || open.find(v) != std::string::npos) continue;
    for (const std::string &t : texts)
      FUZZ_CHECK(t.find(v) == std::string::npos, "SAVEFILE writes no password",
                 Show(x) + " saved " + Show(bytes));
  }
}

void Run(const uint8_t *data, size_t size) {
  vuri_fuzz::TheWorld();
  vuri_fuzz::Input in = vuri_fuzz::ParseInput(data, size);
  std::string x = in.subject.substr(0, strnlen(in.subject.c_str(), in.subject.size()));
  if (!x.empty() && x.back() == '\n') x.pop_back();
  if (x.size() > 4000) return;  // connect strings are short; keep runs fast

  Keys keys;
  FUZZ_CHECK(Parse(x.c_str(), SQL_NTS, 0, &keys), "any string parses", Show(x));
  CheckRoundTrip(x, keys);
  CheckWide(x, keys);
  std::vector<Secret> secrets = Secrets(x);
  CheckMasker(x, secrets);
  CheckSavefile(x, secrets);
  if (in.has_rest) CheckMerge(x, in.rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vuri_fuzz::RunSurveyed([&] { Run(data, size); });
}
