// fuzz_ini_image.cpp - the initialisation-file image under any bytes.
//
// Input: the file's bytes; after a line "%%", edits "section|key|value"
// (no value: delete the key; no key: delete the section).
//
// Properties:
//  1. Any bytes parse, and the image's lists fit their buffers.
//  2. A rewrite of the parsed image (commit) either fails, leaving the
//     file's bytes as they were, or writes a file that parses into the
//     same entries, kind by kind and text by text.
//  3. Edits of the image with texts the installer accepts (the checks of
//     inifile.h that SQLWritePrivateProfileString makes), then a commit:
//     when the commit succeeds, the file read again finds the value
//     written (or, after a delete, what the entries before it said comes
//     next), and every other section reads as before; when it fails, the
//     file is as it was.
//  4. Any edit through SQLWritePrivateProfileString: TRUE means that
//     SQLGetPrivateProfileString gives the value back exactly; FALSE
//     leaves the file as it was.
//  5. No temporary file stays beside the file.

#include <string.h>

#include <string>
#include <vector>

#include <odbcinst.h>

#include "fuzz_support.h"
#include "inifile.h"
#include "misc.h"

using vuri_fuzz::Fail;
using vuri_fuzz::Show;

namespace {

struct Ent {
  int kind;  // 1 header, 2 key line, 3 continuation, 4 comment line
  std::string section, key, value, comment;
  bool has_comment;
  bool operator==(const Ent &o) const {
    return kind == o.kind && section == o.section && key == o.key && value == o.value &&
           has_comment == o.has_comment && comment == o.comment;
  }
};

std::string Str(const char *s) { return s != nullptr ? s : ""; }

std::vector<Ent> Entries(const cfg_t *cfg) {
  std::vector<Ent> out;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    Ent x;
    x.kind = e.section ? 1 : e.key ? 2 : e.value ? 3 : 4;
    x.section = Str(e.section);
    x.key = Str(e.key);
    x.value = Str(e.value);
    x.has_comment = e.comment != nullptr;
    x.comment = Str(e.comment);
    out.push_back(x);
  }
  return out;
}

// The entries as a rewrite gives them back: comment lines aside, since
// attached comments move with what follows them.
std::vector<Ent> Canon(const std::vector<Ent> &v) {
  std::vector<Ent> out;
  for (const Ent &e : v)
    if (e.kind != 4) out.push_back(e);
  return out;
}

std::string Describe(const std::vector<Ent> &v) {
  std::string out;
  for (const Ent &e : v) {
    static const char *const kinds[] = {"", "header", "key", "cont", "comment"};
    out += std::string("  ") + kinds[e.kind] + " s=" + Show(e.section) + " k=" + Show(e.key) +
           " v=" + Show(e.value) + (e.has_comment ? " c=" + Show(e.comment) : "") + "\n";
  }
  return out;
}

// The entries of a file, or none when it does not load.
bool Load(const std::string &path, std::vector<Ent> *out) {
  cfg_t *cfg = nullptr;
  if (_duzavo_cfg_init(&cfg, path.c_str(), 0) != 0) return false;
  *out = Entries(cfg);
  _duzavo_cfg_done(cfg);
  return true;
}

// Entries outside the first section named section (ASCII case-insensitive):
// what an edit of that section must leave alone.
std::vector<Ent> Outside(const std::vector<Ent> &v, const std::string &section) {
  std::vector<Ent> out;
  bool seen = false, inside = false;
  for (const Ent &e : v) {
    if (e.kind == 1) {
      inside = !seen && _duzavo_ascii_caseeq(e.section.c_str(), section.c_str());
      seen = seen || inside;
    }
    if (!inside) out.push_back(e);
  }
  return out;
}

// The values of the keys of the first section named section that match
// key as the engine matches keys, in order.
std::vector<std::string> Matches(const std::vector<Ent> &v, const std::string &section,
                                 const std::string &key) {
  std::vector<std::string> out;
  bool seen = false, inside = false;
  for (const Ent &e : v) {
    if (e.kind == 1) {
      inside = !seen && _duzavo_ascii_caseeq(e.section.c_str(), section.c_str());
      seen = seen || inside;
    } else if (inside && e.kind == 2 && _duzavo_key_matches(e.key.c_str(), key.c_str())) {
      out.push_back(e.value);
    }
  }
  return out;
}

int Headers(const std::vector<Ent> &v, const std::string &section) {
  int n = 0;
  for (const Ent &e : v)
    if (e.kind == 1 && _duzavo_ascii_caseeq(e.section.c_str(), section.c_str())) n++;
  return n;
}

void CheckNoTemporaries(const std::string &name) {
  for (const std::string &f : vuri_fuzz::ListDir(vuri_fuzz::TheWorld().root)) {
    if (f != name && f.compare(0, name.size(), name) == 0)
      Fail("no temporary file stays beside the file", f);
  }
}

void CheckLists(cfg_t *cfg) {
  for (int size : {1, 2, 7, 64, 4096}) {
    std::vector<char> buf((size_t)size + 2, '#');
    int n = _duzavo_list_sections(cfg, buf.data(), size);
    FUZZ_CHECK(n >= 0 && n < size && buf[size] == '#' && buf[size + 1] == '#',
               "the section list fits its buffer", std::to_string(size));
  }
}

void Run(const uint8_t *data, size_t size) {
  const vuri_fuzz::World &w = vuri_fuzz::TheWorld();
  vuri_fuzz::Input in = vuri_fuzz::ParseInput(data, size);
  const std::string name = "image.ini";
  const std::string path = w.file(name);
  if (!vuri_fuzz::WriteFile(path, in.subject)) return;

  // 1 and 2: parse, rewrite, parse again.
  cfg_t *cfg = nullptr;
  FUZZ_CHECK(_duzavo_cfg_init(&cfg, path.c_str(), 0) == 0, "any bytes parse", Show(in.subject));
  CheckLists(cfg);
  std::vector<Ent> before = Entries(cfg);
  cfg->modified = 1;
  int rc = _duzavo_cfg_commit(cfg);
  _duzavo_cfg_done(cfg);
  std::vector<Ent> now;
  if (rc == 0) {
    FUZZ_CHECK(Load(path, &now), "a rewritten file parses", Show(vuri_fuzz::ReadFile(path)));
    if (!(Canon(now) == Canon(before))) {
      Fail("a rewrite reads back as the same entries",
           "file " + Show(in.subject) + "\nrewritten " + Show(vuri_fuzz::ReadFile(path)) +
               "\nbefore:\n" + Describe(before) + "after:\n" + Describe(now));
    }
  } else {
    FUZZ_CHECK(vuri_fuzz::ReadFile(path) == in.subject, "a refused rewrite leaves the file",
               Show(in.subject));
  }
  CheckNoTemporaries(name);

  // 3: edits on the image.
  for (const auto &req : in.requests) {
    if (req.empty() || !req[0]) continue;
    const std::string &section = *req[0];
    const char *key = req.size() > 1 && req[1] ? req[1]->c_str() : nullptr;
    const char *value = req.size() > 2 && req[2] ? req[2]->c_str() : nullptr;
    // What the installer's checks let through.
    if (!_duzavo_cfg_section_ok(section.c_str()) ||
        (key != nullptr && !_duzavo_cfg_key_ok(key)) ||
        (key != nullptr && value != nullptr &&
         (!_duzavo_cfg_key_reads_back(key) || !_duzavo_cfg_value_reads_back(value))))
      continue;
    std::string old_bytes = vuri_fuzz::ReadFile(path);
    std::vector<Ent> old;
    if (!Load(path, &old)) continue;
    cfg = nullptr;
    if (_duzavo_cfg_init(&cfg, path.c_str(), 0) != 0) continue;
    int wrc = _duzavo_cfg_write(cfg, section.c_str(), key, value);
    int crc = wrc == 0 ? _duzavo_cfg_commit(cfg) : -1;
    _duzavo_cfg_done(cfg);
    std::string what = "edit " + Show(section) + " " + (key ? Show(key) : "NULL") + " " +
                       (value ? Show(value) : "NULL") + " on " + Show(old_bytes);
    if (crc != 0) {
      FUZZ_CHECK(vuri_fuzz::ReadFile(path) == old_bytes, "a refused edit leaves the file", what);
      continue;
    }
    std::vector<Ent> after;
    FUZZ_CHECK(Load(path, &after), "an edited file parses", what);
    // A deleted section's place is taken by the next of its name.
    std::vector<Ent> rest = key == nullptr ? after : Outside(after, section);
    FUZZ_CHECK(Canon(rest) == Canon(Outside(old, section)), "an edit leaves the other sections",
               what + "\nafter:\n" + Describe(after));
    if (key == nullptr) {
      FUZZ_CHECK(Headers(after, section) == std::max(0, Headers(old, section) - 1),
                 "a deleted section is gone", what);
      continue;
    }
    std::vector<std::string> was = Matches(old, section, key);
    std::vector<std::string> is = Matches(after, section, key);
    if (value == nullptr) {
      if (!was.empty()) was.erase(was.begin());
      FUZZ_CHECK(is == was, "a deleted key is gone, the next of its name stays", what);
    } else {
      FUZZ_CHECK(!is.empty() && is[0] == value,
                 "a value written is read back",
                 what + "\nread " + (is.empty() ? "nothing" : Show(is[0])) + " from " +
                     Show(vuri_fuzz::ReadFile(path)));
    }
  }
  CheckNoTemporaries(name);

  // 4: the same through the installer API.
  if (!vuri_fuzz::WriteFile(path, in.subject)) return;
  for (const auto &req : in.requests) {
    if (req.size() < 3 || !req[0] || !req[1] || !req[2]) continue;
    std::string old_bytes = vuri_fuzz::ReadFile(path);
    const std::string &section = *req[0], &key = *req[1], &value = *req[2];
    std::string what = "write " + Show(section) + " " + Show(key) + " " + Show(value) + " on " +
                       Show(old_bytes);
    if (!SQLWritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), path.c_str())) {
      FUZZ_CHECK(vuri_fuzz::ReadFile(path) == old_bytes, "a refused write leaves the file", what);
      continue;
    }
    std::vector<char> buf(value.size() + 64);
    int n = SQLGetPrivateProfileString(section.c_str(), key.c_str(), "", buf.data(),
                                       (int)buf.size(), path.c_str());
    FUZZ_CHECK(n >= 0 && std::string(buf.data(), (size_t)n) == value,
               "SQLWritePrivateProfileString's value reads back",
               what + "\nread " + Show(std::string(buf.data(), n > 0 ? (size_t)n : 0)) +
                   " from " + Show(vuri_fuzz::ReadFile(path)));
  }
  CheckNoTemporaries(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vuri_fuzz::RunSurveyed([&] { Run(data, size); });
}
