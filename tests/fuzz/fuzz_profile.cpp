// fuzz_profile.cpp - the profile-string API on a file the fuzzer writes,
// narrow and wide, at every small buffer size.
//
// Input: the file's bytes; after a line "%%", reads "section|key|default"
// (a missing field is NULL).  Besides those, the target reads the section
// list and the first sections' key lists and keys: six reads an input.
//
// Each read is made once with a large buffer, then with buffers of every
// size from 0 to a little past what the large read needed (and around that
// size for long texts).  Every buffer is allocated to exactly its size, so
// AddressSanitizer's red zone is the guard: a write past it fails.
//
// Properties, for SQLGetPrivateProfileString, SQLGetPrivateProfileStringW,
// SQLReadFileDSN and SQLReadFileDSNW:
//  1. Nothing is written past the buffer, and nothing at all into a
//     buffer of size 0.
//  2. The result and the returned length are in range: at most size - 1
//     units of text in the buffer, never negative, never more than the
//     large read gave.
//  3. The buffer is terminated, and what it holds is a prefix of what the
//     large read gave (a value cut at the buffer's end; a list whose last
//     name may be cut and terminated).
//  4. A wide read gives the narrow read's bytes decoded as UTF-8, each
//     ill-formed part one U+FFFD (files may hold any bytes), and a wide
//     value that fits its buffer is as long as the length reported.
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include <odbcinst.h>

#include "fuzz_support.h"
#include "inifile.h"

using vuri_fuzz::Fail;
using vuri_fuzz::Show;

namespace {

constexpr int kLarge = 8192;  // inputs are at most 2048 bytes (scripts/fuzz)
constexpr int kSmallSizes = 24;
// Reads made of each input.
constexpr size_t kQueries = 6;

struct Query {
  std::optional<std::string> section, key, def;
  std::string Describe() const {
    auto s = [](const std::optional<std::string> &v) { return v ? Show(*v) : std::string("NULL"); };
    return "section " + s(section) + " key " + s(key) + " default " + s(def);
  }
};

const char *C(const std::optional<std::string> &s) { return s ? s->c_str() : nullptr; }

bool ListMode(const Query &q) { return !q.section || q.section->empty() || !q.key || q.key->empty(); }

// The sizes to try for a text whose large read needed n units: every
// size up to n + 2 for short texts; for long ones the small sizes, a few
// between, and those around n.
std::vector<int> Sizes(int n) {
  std::vector<int> out;
  for (int s = 0; s <= kSmallSizes && s <= n + 2; s++) out.push_back(s);
  for (int k = 1; k <= 3 && n - 2 > kSmallSizes; k++) out.push_back(kSmallSizes + (n - kSmallSizes) * k / 4);
  for (int s = n - 2; s <= n + 2; s++)
    if (s > kSmallSizes) out.push_back(s);
  return out;
}

// A buffer of exactly size units (a one-unit allocation stands for size
// 0, so that the pointer is not NULL; the call may not touch it).
template <class T>
struct Exact {
  explicit Exact(int size) : n(size), p(static_cast<T *>(malloc(sizeof(T) * (size > 0 ? size : 1)))) {
    if (size == 0) p[0] = (T)0x7f;
  }
  ~Exact() { free(p); }
  int n;
  T *p;
};

// A cut list: every unit as in the full list, but the last one, which may
// be the terminator of a cut name.
template <class T>
bool ListPrefix(const T *buf, int r, const std::vector<T> &full) {
  if (r < 0 || (size_t)r > full.size()) return false;
  for (int i = 0; i + 1 < r; i++)
    if (buf[i] != full[i]) return false;
  return r == 0 || buf[r - 1] == full[r - 1] || buf[r - 1] == 0;
}

void CheckNarrow(const std::string &file, const Query &q) {
  std::vector<char> big(kLarge);
  int full = SQLGetPrivateProfileString(C(q.section), C(q.key), C(q.def), big.data(), kLarge, file.c_str());
  FUZZ_CHECK(full >= 0 && full < kLarge, "the result is in range", q.Describe());
  std::vector<char> text(big.begin(), big.begin() + full + 1);
  bool list = ListMode(q);
  for (int size : Sizes(full)) {
    Exact<char> buf(size);
    int r = SQLGetPrivateProfileString(C(q.section), C(q.key), C(q.def), buf.p, size, file.c_str());
    std::string what = q.Describe() + " size " + std::to_string(size);
    if (size == 0) {
      FUZZ_CHECK(r == 0 && buf.p[0] == 0x7f, "a buffer of size 0 is not written", what);
      continue;
    }
    FUZZ_CHECK(r >= 0 && r <= size - 1 && r <= full, "the result is in range",
               what + " gave " + std::to_string(r));
    if (list) {
      FUZZ_CHECK(buf.p[r] == '\0' && ListPrefix(buf.p, r, text), "a cut list is a prefix", what);
    } else {
      FUZZ_CHECK(memchr(buf.p, '\0', (size_t)size) != nullptr && (int)strlen(buf.p) == r &&
                     memcmp(buf.p, text.data(), (size_t)r) == 0,
                 "a cut value is a terminated prefix", what);
    }
  }
}

bool Widen(const std::optional<std::string> &s, std::optional<std::vector<SQLWCHAR>> *out) {
  if (!s) return true;
  std::vector<SQLWCHAR> w;
  if (!vuri_fuzz::Utf8ToWide(*s, &w)) return false;
  w.push_back(0);
  *out = w;
  return true;
}
const SQLWCHAR *W(const std::optional<std::vector<SQLWCHAR>> &w) { return w ? w->data() : nullptr; }

void CheckWide(const std::string &file, const Query &q) {
  std::optional<std::vector<SQLWCHAR>> s, k, d, f;
  if (!Widen(q.section, &s) || !Widen(q.key, &k) || !Widen(q.def, &d) || !Widen(file, &f)) return;
  std::vector<SQLWCHAR> big(kLarge / 4);
  int full = SQLGetPrivateProfileStringW(W(s), W(k), W(d), big.data(), (int)big.size(), W(f));
  FUZZ_CHECK(full >= 0 && full < (int)big.size(), "the wide result is in range", q.Describe());
  bool list = ListMode(q);
  std::vector<char> narrow(kLarge);
  int nn = SQLGetPrivateProfileString(C(q.section), C(q.key), C(q.def), narrow.data(), kLarge,
                                      file.c_str());
  FUZZ_CHECK(nn >= 0 && nn < kLarge - 1, "the narrow result is in range", q.Describe());
  // A list's result does not count the names' terminators: the units it
  // used are found by walking it.
  size_t used = 0;
  if (list) {
    while (used < big.size() && !(big[used] == 0 && (used == 0 || big[used - 1] == 0))) used++;
    if (full == 0) used = 0;
  } else {
    while (used < big.size() && big[used] != 0) used++;
  }
  std::vector<SQLWCHAR> text(big.begin(), big.begin() + (long)std::min(used + 1, big.size()));
  // 4: the narrow read decoded, name by name for a list.
  std::vector<SQLWCHAR> want;
  bool empty_name = false;
  if (list && nn > 0) {
    for (size_t at = 0; at < (size_t)nn;) {
      std::string name(narrow.data() + at);
      empty_name = empty_name || name.empty();
      std::vector<SQLWCHAR> w = vuri_fuzz::Utf8ToWideReplacing(name);
      want.insert(want.end(), w.begin(), w.end());
      want.push_back(0);
      at += name.size() + 1;
    }
    want.push_back(0);
  } else {
    want = vuri_fuzz::Utf8ToWideReplacing(std::string(narrow.data(), (size_t)nn));
    want.push_back(0);
  }
  // (A list with an empty name, an empty key, ends at it for a walk.)
  if (!empty_name && want.size() <= big.size())
    FUZZ_CHECK(std::vector<SQLWCHAR>(big.begin(), big.begin() + (long)want.size()) == want,
               "a wide read is the narrow read decoded", q.Describe());
  for (int size : Sizes((int)used)) {
    Exact<SQLWCHAR> buf(size);
    int r = SQLGetPrivateProfileStringW(W(s), W(k), W(d), buf.p, size, W(f));
    std::string what = q.Describe() + " wide size " + std::to_string(size);
    if (size == 0) {
      FUZZ_CHECK(buf.p[0] == 0x7f, "a wide buffer of size 0 is not written", what);
      continue;
    }
    FUZZ_CHECK(r >= 0 && r <= full, "the wide result is in range", what + " gave " + std::to_string(r));
    size_t n = 0;
    while (n < (size_t)size && buf.p[n] != 0) n++;
    FUZZ_CHECK(n < (size_t)size, "a wide buffer is terminated", what);
    if (list) {
      // The names copied, each terminated, then the list's final zero.
      size_t u = 0;
      while (u + 1 < (size_t)size && !(buf.p[u] == 0 && (u == 0 || buf.p[u - 1] == 0))) u++;
      FUZZ_CHECK(ListPrefix(buf.p, (int)u, text), "a cut wide list is a prefix", what);
    } else {
      FUZZ_CHECK(n <= used && memcmp(buf.p, text.data(), n * sizeof(SQLWCHAR)) == 0,
                 "a cut wide value is a prefix", what);
      FUZZ_CHECK(n < used || r == (int)n, "a wide value that fits gives its length", what);
    }
  }
}

void CheckFileDsn(const Query &q) {
  if (!q.section && q.key) return;  // refused by the call itself
  std::vector<char> big(kLarge);
  WORD full = 0;
  SQLReadFileDSN("fuzz", C(q.section), C(q.key), big.data(), kLarge, &full);
  FUZZ_CHECK(full < kLarge, "the file data source length is in range", q.Describe());
  std::vector<char> text(big.begin(), big.begin() + full + 1);
  for (int size : Sizes(full)) {
    Exact<char> buf(size);
    WORD len = 0xFFFF;
    BOOL ok = SQLReadFileDSN("fuzz", C(q.section), C(q.key), buf.p, (WORD)size, &len);
    std::string what = q.Describe() + " file data source size " + std::to_string(size);
    if (size == 0) {
      FUZZ_CHECK(!ok && buf.p[0] == 0x7f, "a buffer of size 0 is not written", what);
      continue;
    }
    FUZZ_CHECK(len <= size - 1 && len <= full, "the file data source length is in range",
               what + " gave " + std::to_string(len));
    FUZZ_CHECK(memchr(buf.p, '\0', (size_t)size) != nullptr, "a file data source read is terminated", what);
    FUZZ_CHECK(len == 0 || memcmp(buf.p, text.data(), (size_t)len - 1) == 0,
               "a cut file data source read is a prefix", what);
  }
  std::optional<std::vector<SQLWCHAR>> s, k;
  if (!Widen(q.section, &s) || !Widen(q.key, &k)) return;
  static const SQLWCHAR kName[] = {'f', 'u', 'z', 'z', 0};
  std::vector<SQLWCHAR> want = vuri_fuzz::Utf8ToWideReplacing(std::string(text.data(), full));
  for (int size : Sizes(kSmallSizes)) {
    Exact<SQLWCHAR> buf(size);
    WORD len = 0xFFFF;
    BOOL ok = SQLReadFileDSNW(kName, W(s), W(k), buf.p, (WORD)size, &len);
    std::string what = q.Describe() + " wide file data source size " + std::to_string(size);
    if (size == 0) {
      FUZZ_CHECK(buf.p[0] == 0x7f, "a wide buffer of size 0 is not written", what);
      continue;
    }
    if (ok) {
      FUZZ_CHECK(len <= size - 1, "the wide file data source length is in range",
                 what + " gave " + std::to_string(len));
      size_t n = 0;
      while (n < (size_t)size && buf.p[n] != 0) n++;
      FUZZ_CHECK(n < (size_t)size, "a wide file data source read is terminated", what);
      FUZZ_CHECK(n == len, "a wide file data source read stores its length", what);
      FUZZ_CHECK(std::vector<SQLWCHAR>(buf.p, buf.p + n) == want,
                 "a wide file data source read is the narrow read decoded", what);
    }
  }
}

void Run(const uint8_t *data, size_t size) {
  const vuri_fuzz::World &w = vuri_fuzz::TheWorld();
  if (size > 16384) return;
  vuri_fuzz::Input in = vuri_fuzz::ParseInput(data, size);
  const std::string file = w.file("profile.ini");
  if (!vuri_fuzz::WriteFile(file, in.subject) ||
      !vuri_fuzz::WriteFile(w.dsndir() + "/fuzz.dsn", in.subject))
    return;

  // The section list, the reads the input asks for, then the first
  // section's key list and its keys, up to kQueries reads in all.
  std::vector<Query> queries;
  queries.push_back({std::nullopt, std::nullopt, std::string("")});
  for (const auto &req : in.requests) {
    if (queries.size() >= kQueries) break;
    Query q;
    if (req.size() > 0) q.section = req[0];
    if (req.size() > 1) q.key = req[1];
    q.def = req.size() > 2 ? req[2] : std::optional<std::string>(std::string(""));
    queries.push_back(q);
  }
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init(&cfg, file.c_str(), 0) == 0) {
    std::string current;
    for (size_t i = 0; i < cfg->entry_count && queries.size() < kQueries; i++) {
      const cfg_entry_t &e = cfg->entries[i];
      if (e.section != nullptr) {
        current = e.section;
        queries.push_back({current, std::nullopt, std::string("")});
      } else if (e.key != nullptr && !current.empty()) {
        queries.push_back({current, std::string(e.key), std::string("default")});
      }
    }
    _duzavo_cfg_done(cfg);
  }
  for (size_t i = 0; i < queries.size(); i++) {
    CheckNarrow(file, queries[i]);
    CheckWide(file, queries[i]);
    // SQLReadFileDSN reads through the same reader: a few reads serve.
    if (i < 3) CheckFileDsn(queries[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vuri_fuzz::RunSurveyed([&] { Run(data, size); });
}
