// fuzz_support.cpp - the shared part of the fuzz targets (fuzz_support.h).
#include "fuzz_support.h"

#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace vuri_fuzz {

// Gives fuzz targets a private directory tree, a parser for their input, and helpers that convert,
// print and report. A target takes its paths from TheWorld, splits the fuzz bytes with ParseInput,
// stores the subject with WriteFile, calls the API under test and hands any broken property to
// Fail. The tree is built once per process, and the same first call points the ODBC environment
// variables into it, so TheWorld has to run before anything reads those variables.
const World &TheWorld() {
  static const World world = [] {
    World w;
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vuri-fuzz-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp fills in the X's in place, hence the writable, zero-terminated copy; the root is
    // then read back from it.
    if (mkdtemp(buf.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    w.root = buf.data();
    for (const char *sub : {"/home", "/etc", "/dsn"}) mkdir((w.root + sub).c_str(), 0700);
    // The 1 overwrites inherited values, which keeps the user's own ODBC files out of the run.
    // w.root must be set by now, since these paths are built on it.
    setenv("HOME", (w.root + "/home").c_str(), 1);
    setenv("ODBCINI", w.user_ini().c_str(), 1);
    setenv("ODBCINSTINI", (w.root + "/home/.odbcinst.ini").c_str(), 1);
    setenv("SYSODBCINI", (w.root + "/etc/odbc.ini").c_str(), 1);
    setenv("SYSODBCINSTINI", (w.root + "/etc/odbcinst.ini").c_str(), 1);
    setenv("FILEDSNPATH", w.dsndir().c_str(), 1);
    return w;
  }();
  return world;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    // A short write continues from done. Zero or an error ends the loop, and the size comparison
    // below turns that into false, with a partial file left behind.
    if (w <= 0) break;
    done += (size_t)w;
  }
  close(fd);
  return done == bytes.size();
}

// A file that cannot be opened gives the same empty string as an empty file.
std::string ReadFile(const std::string &path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  for (ssize_t r; (r = read(fd, buf, sizeof buf)) > 0;) out.append(buf, (size_t)r);
  close(fd);
  return out;
}

std::vector<std::string> ListDir(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    }
    closedir(d);
  }
  return out;
}

// Never returns: it aborts, or throws Broken in survey mode, so callers need no path for after a
// failure.
void Fail(const char *property, const std::string &detail) {
  // VURI_FUZZ_SURVEY=1 reports the first three breaks of each property and
  // goes on, to see every class of fault a target finds in one run.
  static const bool survey = getenv("VURI_FUZZ_SURVEY") != nullptr;
  static std::map<std::string, int> seen;
  if (survey && ++seen[property] > 3) throw Broken();
  fprintf(stderr, "\n*** property broken: %s\n%s\n", property, detail.c_str());
  fflush(stderr);
  if (survey) throw Broken();
  abort();
}

std::string Show(const std::string &s) {
  std::string out = "\"";
  // Unsigned, because a negative char would be sign-extended and print as more than two hex
  // digits.
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += (char)c;
    } else if (c >= 0x20 && c < 0x7F) {
      out += (char)c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

namespace {

// A field as the C API sees it: up to its first zero byte.
std::optional<std::string> Unescape(const std::string &raw) {
  std::string field = raw.substr(0, raw.find('\0'));
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    char c = field[i];
    // A lone backslash at the end stands for itself, and an unknown escape such as \q keeps both
    // characters.
    if (c != '\\' || i + 1 == field.size()) {
      out += c;
      continue;
    }
    switch (field[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'z': out += '\x1a'; break;
      case 't': out += '\t'; break;
      case '|': out += '|'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += field[i]; break;
    }
  }
  return out;
}

}  // namespace

Input ParseInput(const uint8_t *data, size_t size) {
  Input in;
  std::string all(reinterpret_cast<const char *>(data), size);
  size_t mark = std::string::npos;
  // A mark at the very start has no newline before it, so the search below would miss it.
  if (all.compare(0, 3, "%%\n") == 0) {
    mark = 0;
  } else {
    size_t at = all.find("\n%%\n");
    // The newline before the mark stays in the subject: "a\n%%\nb" has at = 1 and mark = 2, giving
    // subject "a\n" and rest "b".
    if (at != std::string::npos) mark = at + 1;
  }
  if (mark == std::string::npos) {
    in.subject = all;
    return in;
  }
  in.subject = all.substr(0, mark);
  std::string rest = all.substr(mark + 3);
  in.rest = rest;
  in.has_rest = true;
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t nl = rest.find('\n', pos);
    std::string line = rest.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? rest.size() : nl + 1;
    std::vector<std::optional<std::string>> fields;
    std::string field;
    for (size_t i = 0; i < line.size(); i++) {
      // Escape pairs are copied undecoded, so an escaped bar does not split: a\|b|c gives the
      // fields "a|b" and "c".
      if (line[i] == '\\' && i + 1 < line.size()) {
        field += line[i];
        field += line[++i];
      } else if (line[i] == '|') {
        fields.push_back(Unescape(field));
        field.clear();
      } else {
        field += line[i];
      }
    }
    // Pushed even when empty: "s|k|" has three fields, "s|k" two. A missing field therefore shows
    // in the vector's size, not as an empty optional.
    fields.push_back(Unescape(field));
    in.requests.push_back(std::move(fields));
  }
  return in;
}

// Strict decoder: the first ill-formed sequence returns false, with the units decoded so far left
// in out.
bool Utf8ToWide(const std::string &s, std::vector<SQLWCHAR> *out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t w = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; k++) {
      unsigned char d = (unsigned char)s[i + k];
      if ((d & 0xC0) != 0x80) return false;
      w = (w << 6) | (d & 0x3F);
    }
    // Shortest forms only, no surrogates, nothing past U+10FFFF.
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example C0 80 decodes to 0, below the two-byte minimum 0x80, and is refused.
    if (w < kMin[n] || w > 0x10FFFF || (w >= 0xD800 && w <= 0xDFFF)) return false;
    out->push_back((SQLWCHAR)w);
    i += n;
  }
  return true;
}

std::vector<SQLWCHAR> Utf8ToWideReplacing(const std::string &s) {
  // The Unicode standard's table of well-formed byte sequences: for each
  // lead byte, the sequence's length and the range of its second byte
  // (every later byte is 80..BF).
  struct Row {
    unsigned char lead_lo, lead_hi;
    int len;
    unsigned char second_lo, second_hi;
  };
  static const Row kTable[] = {
      {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
      {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
      {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
  };
  std::vector<SQLWCHAR> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = (unsigned char)s[i];
    const Row *row = nullptr;
    for (const Row &r : kTable)
      if (c >= r.lead_lo && c <= r.lead_hi) row = &r;
    // No row covers 80..C1 or F5..FF, so such a byte is replaced alone.
    if (row == nullptr) {
      out.push_back(0xFFFD);
      i++;
      continue;
    }
    int k = 1;
    // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
    uint32_t w = row->len == 1 ? c : (uint32_t)(c & (0x7F >> row->len));
    for (; k < row->len && i + k < s.size(); k++) {
      unsigned char d = (unsigned char)s[i + k];
      unsigned char lo = k == 1 ? row->second_lo : 0x80, hi = k == 1 ? row->second_hi : 0xBF;
      if (d < lo || d > hi) break;
      w = (w << 6) | (d & 0x3F);
    }
    out.push_back(k == row->len ? (SQLWCHAR)w : (SQLWCHAR)0xFFFD);
    // Skips only the bytes that fitted; the one that broke the sequence is read again as a lead.
    // E2 82 41 gives one U+FFFD and then "A", while E0 80 gives two U+FFFD.
    i += (size_t)k;
  }
  return out;
}

// Takes its length from n, so zero units are encoded too. 0x20AC becomes E2 82 AC.
std::string WideToUtf8(const SQLWCHAR *w, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    uint32_t c = w[i];
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Compares without case after stripping spaces and quotes from both ends: ' "pwd" ' matches,
// "PWD2" does not.
bool IsPasswordKey(const std::string &key) {
  size_t b = 0, e = key.size();
  auto strip = [](unsigned char c) { return isspace(c) || c == '"' || c == '\''; };
  while (b < e && strip((unsigned char)key[b])) b++;
  while (e > b && strip((unsigned char)key[e - 1])) e--;
  std::string k;
  for (size_t i = b; i < e; i++) k += (char)toupper((unsigned char)key[i]);
  return k == "PWD" || k == "PASSWORD";
}

// Items hold offsets into s, not copies. Each has two ends: value_end by a plain brace scan,
// standard_end by reading a doubled closing brace as an escaped one.
std::vector<Item> SplitConnectString(const std::string &s) {
  std::vector<Item> items;
  size_t n = s.size(), pos = 0;
  while (pos < n) {
    size_t p = pos;
    while (p < n && s[p] != ';') {
      if (s[p] == '{') {
        p++;
        while (p < n && s[p] != '}') p++;
        // An unclosed brace takes the rest of the string into this item.
        if (p >= n) break;
      }
      p++;
    }
    Item it{};
    it.key_begin = pos;
    size_t eq = s.find('=', pos);
    // The search runs to the end of s, so an equals sign at or past p belongs to a later item.
    it.has_eq = eq != std::string::npos && eq < p;
    it.key_end = it.has_eq ? eq : p;
    it.value_begin = it.has_eq ? eq + 1 : p;
    it.value_end = p;
    it.standard_end = p;
    if (it.has_eq && it.value_begin < n && s[it.value_begin] == '{') {
      size_t q = it.value_begin + 1;
      while (q < n) {
        if (s[q] == '}') {
          // In "A={x}};y};B=1" the plain scan stops at offset 6, while this one steps over the
          // pair and ends at 9.
          if (q + 1 < n && s[q + 1] == '}') {
            q += 2;
            continue;
          }
          q++;
          break;
        }
        q++;
      }
      // Only ever extends: in "A={x}y" the brace closes at 5, but the item still ends at 6.
      if (q > it.standard_end) it.standard_end = q;
    }
    items.push_back(it);
    // Splitting follows the plain end, so a standard_end further on can overlap the next items.
    pos = p + 1;
  }
  return items;
}

}  // namespace vuri_fuzz
