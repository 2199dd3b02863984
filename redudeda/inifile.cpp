// inifile.cpp - the initialisation-file image: load, parse in place, walk,
// search, edit and write back (see inifile.h).
#include "inifile.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "inicache.h"
#include "misc.h"
#include "vuri_error.h"

void (*_duzavo_cfg_load_hook)(const char *path) = nullptr;
void (*_duzavo_cfg_clock_hook)(struct timespec *now) = nullptr;

namespace {

// ---- Character classes ----

inline bool is_blank(char c) { return c == '\f' || c == '\t' || c == ' '; }
inline bool is_eol(char c) { return c == '\n' || c == '\r' || c == '\x1a'; }
inline bool is_comment_mark(char c) { return c == ';' || c == '#'; }

char *__duzavo_cfg_skipwhite(char *s) {
  while (is_blank(*s)) s++;
  return s;
}

// Removes trailing white space (isspace) from the n bytes at s, which end
// the string; returns the last character kept, or NULL when the string is
// or becomes empty.
char *rtrim_n(char *s, size_t n) {
  while (n > 0 && isspace((unsigned char)s[n - 1])) s[--n] = '\0';
  return n > 0 ? s + n - 1 : nullptr;
}

// ---- Entry kinds ----

inline bool is_header(const cfg_entry_t &e) { return e.section != nullptr; }
inline bool is_keyline(const cfg_entry_t &e) { return !e.section && e.key; }
inline bool is_contline(const cfg_entry_t &e) {
  return !e.section && !e.key && e.value;
}
inline bool is_commentline(const cfg_entry_t &e) {
  return !e.section && !e.key && !e.value;
}
bool is_attached_comment(const cfg_entry_t &e) {
  if (!is_commentline(e)) return false;
  char c = e.comment != nullptr ? e.comment[0] : '\0';
  return c == '\0' || is_blank(c) || c == ';';
}

inline bool valid(const cfg_t *cfg) {
  return cfg != nullptr && (cfg->flags & CFG_IMAGE_VALID) != 0;
}

// ---- Section look-up table ----
//
// The walk finds a section by comparing every header from the start.  An
// image that is searched again (the driver manager keeps one and reads key
// after key) gets a table from the lower-cased name to the first header of
// that name, built on the second find after a change and dropped by every
// change of the entries.  A single find on a fresh image walks, which is
// cheaper than building the table.

struct SectionIndex {
  std::unordered_map<std::string, size_t> first;
  size_t last_header = SIZE_MAX;
};

std::string ascii_lower(const char *s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return out;
}

void drop_index(cfg_t *cfg) {
  delete static_cast<SectionIndex *>(cfg->section_index);
  cfg->section_index = nullptr;
  cfg->finds = 0;
}

SectionIndex *build_index(cfg_t *cfg) {
  try {
    auto *index = new SectionIndex;
    index->first.reserve(cfg->entry_count / 4 + 1);
    for (size_t i = 0; i < cfg->entry_count; i++) {
      if (!is_header(cfg->entries[i])) continue;
      index->first.emplace(ascii_lower(cfg->entries[i].section), i);
      index->last_header = i;
    }
    cfg->section_index = index;
    return index;
  } catch (const std::bad_alloc &) {
    return nullptr;  // the caller walks instead
  }
}

// Finds the first header of that name.  *last receives the index of the
// last header of the image (SIZE_MAX when there is none), which is where a
// walk that found nothing has left cur_section.  Changes nothing: the
// table is used when the image has one.
bool find_header_ro(const cfg_t *cfg, const char *section, size_t *at, size_t *last) {
  auto *index = static_cast<const SectionIndex *>(cfg->section_index);
  if (index != nullptr) {
    try {
      *last = index->last_header;
      auto it = index->first.find(ascii_lower(section));
      if (it == index->first.end()) return false;
      *at = it->second;
      return true;
    } catch (const std::bad_alloc &) {
      // fall through to the walk
    }
  }
  *last = SIZE_MAX;
  for (size_t i = 0; i < cfg->entry_count; i++) {
    if (!is_header(cfg->entries[i])) continue;
    if (_duzavo_ascii_caseeq(cfg->entries[i].section, section)) {
      *at = i;
      return true;
    }
    *last = i;
  }
  return false;
}

// The same, building the table on the second find after a change.
bool find_header(cfg_t *cfg, const char *section, size_t *at, size_t *last) {
  if (cfg->section_index == nullptr && cfg->finds++ > 0) build_index(cfg);
  return find_header_ro(cfg, section, at, last);
}

// The header after the one at h, or entry_count.
size_t next_header(const cfg_t *cfg, size_t h) {
  size_t i = h + 1;
  while (i < cfg->entry_count && !is_header(cfg->entries[i])) i++;
  return i;
}

// First key line of the section whose header is at h that matches key;
// SIZE_MAX when there is none.
size_t find_key(const cfg_t *cfg, size_t h, const char *key) {
  for (size_t i = h + 1; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (is_header(e)) break;
    if (is_keyline(e) && _duzavo_key_matches(e.key, key)) return i;
  }
  return SIZE_MAX;
}

// ---- Entry store ----

// Grows the array so that n more entries fit: n + 204 entries the first
// time, n + capacity + capacity/2 afterwards.
int __duzavo_cfg_poolalloc(cfg_t *cfg, size_t n) {
  if (cfg->entry_count + n <= cfg->entry_capacity) return 0;
  size_t cap = cfg->entry_capacity;
  size_t want = cap == 0 ? n + 204 : n + cap + cap / 2;
  if (want < cap || want > SIZE_MAX / sizeof(cfg_entry_t)) return -1;
  void *grown = realloc(cfg->entries, want * sizeof(cfg_entry_t));
  if (grown == nullptr) return -1;
  cfg->entries = static_cast<cfg_entry_t *>(grown);
  cfg->entry_capacity = want;
  return 0;
}

// Frees one owned string; a walk pointer that showed it is cleared.
void free_owned(cfg_t *cfg, char *s, unsigned short owned, unsigned short flag) {
  if (s == nullptr || (owned & flag) == 0) return;
  if (cfg->cur_section == s) cfg->cur_section = nullptr;
  if (cfg->cur_key == s) cfg->cur_key = nullptr;
  if (cfg->cur_value == s) cfg->cur_value = nullptr;
  free(s);
}

void free_entry(cfg_t *cfg, cfg_entry_t *e) {
  free_owned(cfg, e->section, e->flags, ENT_OWNS_SECTION);
  free_owned(cfg, e->key, e->flags, ENT_OWNS_KEY);
  free_owned(cfg, e->value, e->flags, ENT_OWNS_VALUE);
  free_owned(cfg, e->comment, e->flags, ENT_OWNS_COMMENT);
}

// Builds an entry owning copies of the given strings.
bool make_owned_entry(cfg_entry_t *e, const char *section, const char *key,
                      const char *value, const char *comment) {
  const char *src[4] = {section, key, value, comment};
  char *dup[4] = {nullptr, nullptr, nullptr, nullptr};
  const unsigned short own[4] = {ENT_OWNS_SECTION, ENT_OWNS_KEY, ENT_OWNS_VALUE,
                                 ENT_OWNS_COMMENT};
  e->flags = 0;
  for (int i = 0; i < 4; i++) {
    if (src[i] == nullptr) continue;
    dup[i] = strdup(src[i]);
    if (dup[i] == nullptr) {
      for (int j = 0; j < i; j++) free(dup[j]);
      return false;
    }
    e->flags |= own[i];
  }
  e->section = dup[0];
  e->key = dup[1];
  e->value = dup[2];
  e->comment = dup[3];
  return true;
}

// Inserts an owned entry at position at (entry_count appends).
int insert_entry(cfg_t *cfg, size_t at, const char *section, const char *key,
                 const char *value) {
  cfg_entry_t e;
  if (!make_owned_entry(&e, section, key, value, nullptr)) return -1;
  if (__duzavo_cfg_poolalloc(cfg, 1) != 0) {
    cfg_t scratch = {};
    free_entry(&scratch, &e);
    return -1;
  }
  memmove(&cfg->entries[at + 1], &cfg->entries[at],
          (cfg->entry_count - at) * sizeof(cfg_entry_t));
  cfg->entries[at] = e;
  cfg->entry_count++;
  drop_index(cfg);
  return 0;
}

// Deletes the entries [from, to) in one move.
void delete_entries(cfg_t *cfg, size_t from, size_t to) {
  for (size_t i = from; i < to; i++) free_entry(cfg, &cfg->entries[i]);
  memmove(&cfg->entries[from], &cfg->entries[to],
          (cfg->entry_count - to) * sizeof(cfg_entry_t));
  cfg->entry_count -= to - from;
  if (cfg->cursor > cfg->entry_count) cfg->cursor = cfg->entry_count;
  drop_index(cfg);
}

// ---- Parser ----

// Finds the next non-empty line from *pos, ends it with a zero byte and
// trims it; returns its start and its length in *len, or NULL when the
// text is used up.  A zero byte inside the file ends the line's text; the
// rest of that line is passed over.
char *__duzavo_cfg_getline(cfg_t *cfg, size_t *pos, size_t *len) {
  char *text = cfg->text;
  size_t end = cfg->text_size;
  for (;;) {
    size_t p = *pos;
    while (p < end && is_eol(text[p])) p++;
    if (p >= end) {
      *pos = end;
      return nullptr;
    }
    size_t start = p, stop = SIZE_MAX;  // stop: the first zero byte
    for (; p < end && !is_eol(text[p]); p++)
      if (text[p] == '\0' && stop == SIZE_MAX) stop = p;
    size_t n = (stop == SIZE_MAX ? p : stop) - start;
    if (p < end) {
      text[p] = '\0';
      *pos = p + 1;
    } else {
      *pos = end;  // the last line: the zero byte after the text ends it
    }
    // Every line loses its trailing blanks, the last one too: the writer
    // ends every line, so a last line read untrimmed would read back
    // otherwise after a rewrite.
    while (n > 0 && is_blank(text[start + n - 1])) text[start + --n] = '\0';
    if (n > 0) {
      *len = n;
      return text + start;
    }
  }
}

// Scans a value for its comment: quotes protect, a ';' or '#' at the start
// or after a blank ends the value.  Returns the comment or NULL.
char *split_value_comment(char *value) {
  char quote = 0;
  for (char *p = value; *p != '\0'; p++) {
    if (quote != 0) {
      if (*p == quote) quote = 0;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (is_comment_mark(*p) && (p == value || is_blank(p[-1]))) {
      *p = '\0';
      rtrim_n(value, (size_t)(p - value));
      return p + 1;
    }
  }
  return nullptr;
}

int __duzavo_cfg_parse(cfg_t *cfg) {
  if (cfg->flags & CFG_IMAGE_VALID) return 0;
  size_t pos = 0, len = 0;
  while (char *s = __duzavo_cfg_getline(cfg, &pos, &len)) {
    bool continuation = is_blank(*s);
    s = __duzavo_cfg_skipwhite(s);
    char *section = nullptr, *key = nullptr, *value = nullptr, *comment = nullptr;
    if (*s == '[') {
      section = __duzavo_cfg_skipwhite(s + 1);
      char *close = strchr(section, ']');
      if (close == nullptr) continue;
      *close = '\0';
      if (rtrim_n(section, (size_t)(close - section)) == nullptr) continue;
      char *after = __duzavo_cfg_skipwhite(close + 1);
      if (is_comment_mark(*after)) comment = after + 1;
    } else if (is_comment_mark(*s)) {
      comment = s + 1;
    } else {
      if (continuation) {
        value = s;
      } else {
        char *eq = strchr(s, '=');
        if (eq == nullptr) continue;
        *eq = '\0';
        key = s;
        rtrim_n(key, (size_t)(eq - s));
        value = __duzavo_cfg_skipwhite(eq + 1);
      }
      comment = split_value_comment(value);
    }
    if (_duzavo_cfg_storeentry(cfg, section, key, value, comment, 0) != 0)
      return -1;
  }
  cfg->flags |= CFG_IMAGE_VALID;
  return 0;
}

// ---- Writer ----

void append_comment(std::string &out, const char *comment) {
  if (comment != nullptr) {
    out += "\t;";
    out += comment;
  }
}

// A key line: "key = value" with the key padded to width; an empty key
// gets no padding, since a line that began with a blank would read back
// as a continuation line.
void append_keyline(std::string &out, const char *key, size_t width, const char *value,
                    const char *comment) {
  size_t len = strlen(key);
  if (len == 0) {
    out += "= ";
  } else {
    out += key;
    if (width > len) out.append(width - len, ' ');
    out += " = ";
  }
  if (value != nullptr) out += value;
  append_comment(out, comment);
}

// The layout: headers as "[name]" with a blank line before every header
// but the first; keys as "key = value" aligned to the section's longest
// key; continuation lines indented by two spaces; comments with ';'.  An
// attached comment run above a header takes the header's blank line.
void __duzavo_cfg_outputformatted(const cfg_t *cfg, std::string &out) {
  size_t n = cfg->entry_count;
  const cfg_entry_t *ent = cfg->entries;
  // before_header[i]: the next entry after i that is not a comment line is
  // a header.  Computed backwards once, so the writer stays linear.
  std::vector<bool> before_header(n, false);
  for (size_t i = n; i-- > 1;) {
    before_header[i - 1] = is_header(ent[i]) || (is_commentline(ent[i]) && before_header[i]);
  }
  bool header_written = false, blank_written = false;
  size_t width = 0;
  for (size_t i = 0; i < n; i++) {
    const cfg_entry_t &e = ent[i];
    if (is_header(e)) {
      if (header_written && !blank_written) out += '\n';
      header_written = true;
      blank_written = false;
      out += '[';
      out += e.section;
      out += ']';
      append_comment(out, e.comment);
      width = 0;
      for (size_t j = i + 1; j < n && !is_header(ent[j]); j++)
        if (is_keyline(ent[j])) width = std::max(width, strlen(ent[j].key));
    } else if (is_keyline(e)) {
      append_keyline(out, e.key, width, e.value, e.comment);
    } else if (is_contline(e)) {
      out += "  ";
      out += e.value;
      append_comment(out, e.comment);
    } else {
      if (is_attached_comment(e) && header_written && before_header[i] && !blank_written) {
        out += '\n';
        blank_written = true;
      }
      out += ';';
      if (e.comment != nullptr) out += e.comment;
    }
    out += '\n';
  }
}

bool has_line_end(const char *s) {
  return s != nullptr && strpbrk(s, "\n\r\x1a") != nullptr;
}

// Every entry reads back as itself: checked before anything is written.
bool image_writable(const cfg_t *cfg) {
  for (size_t i = 0; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (is_header(e) && !_duzavo_cfg_section_ok(e.section)) return false;
    if (is_keyline(e) && !_duzavo_cfg_key_ok(e.key)) return false;
    if (has_line_end(e.value) || has_line_end(e.comment)) return false;
  }
  return true;
}

bool write_all(int fd, const char *data, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, data, len);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    len -= (size_t)w;
  }
  return true;
}

// A temporary file of a rewrite is named after its target: the target's
// name, ".tmp", the writer's process id, "." and a counter.
const char kTempMark[] = ".tmp";

// The process id in the name of a temporary file of target (a name in the
// same folder), or 0 when the name is not one.
long temp_owner(const char *name, const std::string &base) {
  if (strncmp(name, base.c_str(), base.size()) != 0) return 0;
  const char *p = name + base.size();
  if (strncmp(p, kTempMark, sizeof kTempMark - 1) != 0) return 0;
  p += sizeof kTempMark - 1;
  char *end = nullptr;
  long pid = strtol(p, &end, 10);
  if (end == p || pid <= 0 || *end != '.') return 0;
  const char *count = end + 1;
  strtoul(count, &end, 10);
  return end != count && *end == '\0' ? pid : 0;
}

// Removes the temporary files that rewrites of target in processes that
// no longer run left behind (killed, or stopped by SIGXFSZ, between the
// temporary's creation and the rename).  Those of running processes, this
// one included, may be in use and stay; so after any number of interrupted
// rewrites at most the last one's temporary is left.
void remove_stale_temps(const std::string &target) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return;
  int fd = dirfd(d);
  while (struct dirent *e = readdir(d)) {
    long pid = temp_owner(e->d_name, base);
    if (pid == 0 || pid == (long)getpid()) continue;
    if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;  // it runs, or may
    struct stat st;
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(fd, e->d_name, 0);
  }
  closedir(d);
}

// Creates a new temporary file beside target (O_EXCL, so nothing that
// exists is ever opened); returns its descriptor and name.
int create_temp_beside(const std::string &target, mode_t mode, std::string *name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; attempt++) {
    char suffix[64];
    snprintf(suffix, sizeof(suffix), "%s%ld.%u", kTempMark, (long)getpid(),
             counter.fetch_add(1));
    *name = target + suffix;
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void sync_folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Replaces the file at path by data: temp file, fsync, old mode and owner,
// rename.  A symbolic link is kept and the file it names replaced.
int replace_file(const char *path, const std::string &data) {
  std::string target = path;
  struct stat old;
  bool exists = stat(path, &old) == 0;
  // Only a regular file is replaced: never a device, a FIFO or a folder
  // that a configuration variable names.
  if (exists && !S_ISREG(old.st_mode)) return -1;
  struct stat link;
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
    char *real = realpath(path, nullptr);
    if (real == nullptr) return -1;
    target = real;
    free(real);
  }
  remove_stale_temps(target);
  std::string temp;
  int fd = create_temp_beside(target, exists ? (old.st_mode & 07777) : 0644, &temp);
  if (fd < 0) return -1;
  bool ok = write_all(fd, data.data(), data.size());
  if (ok && exists) {
    ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && (old.st_uid != geteuid() || old.st_gid != getegid())) {
      // Only root can give the file back to its owner; any other writer
      // becomes the owner of the new file, as with every replace by
      // rename.
      int unused = fchown(fd, old.st_uid, old.st_gid);
      (void)unused;
    }
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return -1;
  }
  sync_folder_of(target);
  return 0;
}

// ---- Lists ----

// Writes names into a list buffer: each name and its zero byte while they
// fit in size-1 bytes (one byte stays for the list's final zero); a name
// that does not fit is cut and terminated, and the list ends there.
class ListWriter {
 public:
  ListWriter(char *buf, int size) : buf_(buf), cap_((size_t)size - 1) { buf_[0] = '\0'; }
  bool add(const char *name) {
    size_t len = strlen(name);
    if (used_ + len + 1 <= cap_) {
      memcpy(buf_ + used_, name, len + 1);
      used_ += len + 1;
      return true;
    }
    size_t room = cap_ - used_;
    if (room > 0) {
      memcpy(buf_ + used_, name, room - 1);
      buf_[used_ + room - 1] = '\0';
      used_ = cap_;
    }
    return false;
  }
  int finish() {
    buf_[used_] = '\0';
    return (int)used_;
  }

 private:
  char *buf_;
  size_t cap_;
  size_t used_ = 0;
};

// ---- Reading a file ----

bool same_time(const timespec &a, const timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How long after a file's last change an image of it may be trusted to
// tell every later change by the file's time stamps.  A later change gets
// a time stamp at least as late as the clock when it is made, less the
// file system's granularity: a change time with nanoseconds comes from a
// file system that keeps them, stamped from a clock that advances at least
// every scheduler tick (10 ms); a change time in whole seconds from one
// that keeps seconds, or two (FAT).  Images read sooner are used for their
// own read but read again by the next.
const long long kTrustAfterFineNs = 100LL * 1000 * 1000;
const long long kTrustAfterCoarseNs = 3LL * 1000 * 1000 * 1000;

void clock_now(timespec *now) {
  if (_duzavo_cfg_clock_hook != nullptr)
    _duzavo_cfg_clock_hook(now);
  else
    clock_gettime(CLOCK_REALTIME, now);
}

bool old_enough(const timespec &changed, const timespec &now) {
  long long age = (long long)(now.tv_sec - changed.tv_sec) * 1000000000LL +
                  (now.tv_nsec - changed.tv_nsec);
  return age >= (changed.tv_nsec != 0 ? kTrustAfterFineNs : kTrustAfterCoarseNs);
}

cfg_file_stamp stamp_of(const struct stat &st) {
  cfg_file_stamp s;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  s.trusted = false;
  return s;
}

bool same_state(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         same_time(a.st_mtim, b.st_mtim) && same_time(a.st_ctim, b.st_ctim);
}

// Reads the whole regular file at path into a new buffer with a zero byte
// after it (*text, *size) and tells the state it was read in.  The file's
// status is taken before and after the read: a file changed meanwhile (by
// another process writing it in place) is read again, twice at most, and
// an image of a file that would not stand still is not trusted.  0, or -1
// when the file cannot be opened or read, is no regular file, or memory
// runs out.
int load_file(const char *path, char **text, size_t *size, cfg_file_stamp *stamp) {
  for (int attempt = 0;; attempt++) {
    timespec now;
    clock_now(&now);
    if (_duzavo_cfg_load_hook != nullptr) _duzavo_cfg_load_hook(path);
    // O_NONBLOCK: should a FIFO have taken the file's place since the
    // caller's stat, the open does not wait for a writer; the fstat then
    // refuses it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat before, after;
    if (fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size < 0 ||
        (uintmax_t)before.st_size >= SIZE_MAX) {
      close(fd);
      return -1;
    }
    size_t want = (size_t)before.st_size;
    char *buf = static_cast<char *>(malloc(want + 1));
    size_t got = 0;
    bool failed = buf == nullptr;
    while (!failed && got < want) {
      ssize_t r = read(fd, buf + got, want - got);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) failed = true;
      if (r <= 0) break;
      got += (size_t)r;
    }
    bool still = fstat(fd, &after) == 0 && same_state(before, after);
    close(fd);
    if (failed || (got != want && (still || attempt >= 2))) {
      free(buf);
      return -1;
    }
    if (!still && attempt < 2) {
      free(buf);
      continue;
    }
    buf[want] = '\0';
    *text = buf;
    *size = want;
    *stamp = stamp_of(before);
    stamp->trusted = still && old_enough(before.st_ctim, now);
    return 0;
  }
}

// Lists the keys of the section whose header is at h, up to the next
// header; continuation lines are passed over.
int list_keys_from(const cfg_t *cfg, size_t h, char *buf, int size) {
  ListWriter list(buf, size);
  for (size_t i = h + 1; i < cfg->entry_count; i++) {
    const cfg_entry_t &e = cfg->entries[i];
    if (is_header(e)) break;
    if (is_keyline(e) && !list.add(e.key)) break;
  }
  return list.finish();
}

int cfg_init_mode(cfg_t **out, const char *path, int create, mode_t mode) {
  if (out == nullptr) return -1;
  *out = nullptr;
  if (path == nullptr) return -1;
  cfg_t *cfg = static_cast<cfg_t *>(calloc(1, sizeof(cfg_t)));
  if (cfg == nullptr) return -1;
  cfg->path = strdup(path);
  if (cfg->path == nullptr) {
    free(cfg);
    return -1;
  }
  if (create) {
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) close(fd);
  }
  if (_duzavo_cfg_refresh(cfg) < 0) {
    _duzavo_cfg_done(cfg);
    return -1;
  }
  *out = cfg;
  return 0;
}

// A bare logical name: the file name alone, all lower or all upper case,
// with or without the leading dot of the user's hidden file (drivers ask
// for ".odbc.ini").  Anything with a folder in it is a path.
bool is_name(const char *name, const char *lower, const char *upper) {
  if (name[0] == '.') name++;
  return strcmp(name, lower) == 0 || strcmp(name, upper) == 0;
}

}  // namespace

bool _duzavo_cfg_section_ok(const char *text) {
  if (text == nullptr) return true;
  if (has_line_end(text) || strchr(text, ']') != nullptr) return false;
  // The reader takes the blanks after '[' and the white space before ']'
  // off a header's name (and drops a header whose name is left empty):
  // a name with them would read back as another, never found again.
  size_t len = strlen(text);
  return len > 0 && !is_blank(text[0]) && !isspace((unsigned char)text[len - 1]);
}

bool _duzavo_cfg_key_ok(const char *text) {
  if (text == nullptr) return true;
  if (has_line_end(text) || strchr(text, '=') != nullptr) return false;
  return !(text[0] == '[' || is_comment_mark(text[0]) || is_blank(text[0]));
}

bool _duzavo_cfg_value_ok(const char *text) { return !has_line_end(text); }

namespace {

// Whether the key line the writer makes of key, value and comment (NULL:
// none) reads back, through the parser itself, as that same entry.
bool entry_reads_back(const char *key, const char *value, const char *comment) {
  if (key == nullptr || value == nullptr || has_line_end(key) || has_line_end(value) ||
      has_line_end(comment))
    return false;
  try {
    std::string line = "[s]\n";
    append_keyline(line, key, 0, value, comment);
    line += '\n';
    cfg_t img = {};
    img.text = &line[0];
    img.text_size = line.size();
    bool same = __duzavo_cfg_parse(&img) == 0 && img.entry_count == 2 &&
                is_keyline(img.entries[1]) && strcmp(img.entries[1].key, key) == 0 &&
                img.entries[1].value != nullptr && strcmp(img.entries[1].value, value) == 0 &&
                (comment == nullptr ? img.entries[1].comment == nullptr
                                    : img.entries[1].comment != nullptr &&
                                          strcmp(img.entries[1].comment, comment) == 0);
    free(img.entries);
    return same;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace

bool _duzavo_cfg_key_reads_back(const char *key) {
  if (key == nullptr) return false;
  size_t len = strlen(key), start = 0;
  // An empty key is never matched; and the key rule would read another
  // key (or none) than the one written.
  if (len == 0 || _duzavo_key_trim(key, len, &start) != len) return false;
  return entry_reads_back(key, "v", nullptr);
}

bool _duzavo_cfg_value_reads_back(const char *value) {
  return value != nullptr && entry_reads_back("k", value, nullptr);
}

extern "C" {

int _duzavo_cfg_init(cfg_t **out, const char *path, int create) {
  return cfg_init_mode(out, path, create, 0644);
}

int _duzavo_cfg_done(cfg_t *cfg) {
  if (cfg == nullptr) return 0;
  _duzavo_cfg_freeimage(cfg);
  free(cfg->path);
  free(cfg);
  return 0;
}

int _duzavo_cfg_freeimage(cfg_t *cfg) {
  if (cfg == nullptr) return 0;
  for (size_t i = 0; i < cfg->entry_count; i++) free_entry(cfg, &cfg->entries[i]);
  free(cfg->entries);
  free(cfg->text);
  drop_index(cfg);
  char *path = cfg->path;
  *cfg = cfg_t{};
  cfg->path = path;
  return 0;
}

int _duzavo_cfg_refresh(cfg_t *cfg) {
  if (cfg == nullptr || cfg->path == nullptr) return -1;
  // Only a regular file is a configuration file: anything else counts as
  // missing.
  struct stat st;
  if (stat(cfg->path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (cfg->modified) _duzavo_cfg_freeimage(cfg);
  if (cfg->text != nullptr && _duzavo_cfg_unchanged(cfg, &st)) return 0;

  char *text = nullptr;
  size_t size = 0;
  cfg_file_stamp stamp;
  if (load_file(cfg->path, &text, &size, &stamp) != 0) return -1;
  _duzavo_cfg_freeimage(cfg);
  cfg->text = text;
  cfg->text_size = size;
  cfg->text_mtime = stamp.mtime;
  cfg->stamp = stamp;
  if (__duzavo_cfg_parse(cfg) != 0) {
    _duzavo_cfg_freeimage(cfg);
    return -1;
  }
  return 1;
}

int _duzavo_cfg_storeentry(cfg_t *cfg, const char *section, const char *key,
                           const char *value, const char *comment, int copy) {
  if (cfg == nullptr) return -1;
  // Borrowed strings are only read: the entry types are not const because
  // the parser's entries point into the text it writes zero bytes into.
  cfg_entry_t e = {const_cast<char *>(section), const_cast<char *>(key),
                   const_cast<char *>(value), const_cast<char *>(comment), 0};
  if (copy && !make_owned_entry(&e, section, key, value, comment)) return -1;
  if (__duzavo_cfg_poolalloc(cfg, 1) != 0) {
    if (copy) free_entry(cfg, &e);
    return -1;
  }
  cfg->entries[cfg->entry_count++] = e;
  drop_index(cfg);
  return 0;
}

int _duzavo_cfg_rewind(cfg_t *cfg) {
  if (!valid(cfg)) return -1;
  cfg->cursor = 0;
  cfg->flags = CFG_IMAGE_VALID;
  return 0;
}

int _duzavo_cfg_nextentry(cfg_t *cfg) {
  if (!valid(cfg) || (cfg->flags & CFG_AT_END)) return -1;
  cfg->cur_key = nullptr;
  cfg->cur_value = nullptr;
  cfg->flags &= (unsigned short)~CFG_KIND_MASK;
  while (cfg->cursor < cfg->entry_count) {
    const cfg_entry_t &e = cfg->entries[cfg->cursor++];
    if (is_header(e)) {
      cfg->cur_section = e.section;
      cfg->flags |= CFG_KIND_SECTION;
      return 0;
    }
    if (is_keyline(e)) {
      cfg->cur_key = e.key;
      cfg->cur_value = e.value;
      cfg->flags |= CFG_KIND_KEY;
      return 0;
    }
    if (is_contline(e)) {
      cfg->cur_value = e.value;
      cfg->flags |= CFG_KIND_VALUE_ONLY;
      return 0;
    }
  }
  cfg->flags |= CFG_AT_END;
  return -1;
}

int _duzavo_cfg_next_section(cfg_t *cfg) {
  while (_duzavo_cfg_nextentry(cfg) == 0) {
    if ((cfg->flags & CFG_KIND_MASK) == CFG_KIND_SECTION) return 0;
  }
  return -1;
}

int _duzavo_cfg_find(cfg_t *cfg, const char *section, const char *key) {
  if (!valid(cfg) || section == nullptr) return -1;
  size_t h, last;
  if (!find_header(cfg, section, &h, &last)) {
    // Where a walk through the whole image would have stopped.
    cfg->cursor = cfg->entry_count;
    cfg->flags = CFG_IMAGE_VALID | CFG_AT_END;
    cfg->cur_key = nullptr;
    cfg->cur_value = nullptr;
    if (last != SIZE_MAX) cfg->cur_section = cfg->entries[last].section;
    return -1;
  }
  cfg->cursor = h + 1;
  cfg->flags = CFG_IMAGE_VALID | CFG_KIND_SECTION;
  cfg->cur_section = cfg->entries[h].section;
  cfg->cur_key = nullptr;
  cfg->cur_value = nullptr;
  if (key == nullptr) return 0;
  while (_duzavo_cfg_nextentry(cfg) == 0) {
    unsigned kind = cfg->flags & CFG_KIND_MASK;
    if (kind == CFG_KIND_SECTION) return -1;
    if (kind == CFG_KIND_KEY && _duzavo_key_matches(cfg->cur_key, key)) return 0;
  }
  return -1;
}

int _duzavo_cfg_write(cfg_t *cfg, const char *section, const char *key,
                      const char *value) {
  if (!valid(cfg) || section == nullptr) return -1;
  size_t h, last;
  bool have = find_header(cfg, section, &h, &last);

  if (key == nullptr) {  // delete the section
    if (!have) return 0;
    size_t end = next_header(cfg, h);
    while (end - 1 > h && is_attached_comment(cfg->entries[end - 1])) end--;
    size_t start = h;
    while (start > 0 && is_attached_comment(cfg->entries[start - 1])) start--;
    delete_entries(cfg, start, end);
    cfg->modified = 1;
    return 0;
  }

  size_t k = have ? find_key(cfg, h, key) : SIZE_MAX;
  if (value == nullptr) {  // delete the key and its attached comments
    if (k == SIZE_MAX) return 0;
    size_t start = k;
    while (start - 1 > h && is_attached_comment(cfg->entries[start - 1])) start--;
    delete_entries(cfg, start, k + 1);
    cfg->modified = 1;
    return 0;
  }

  if (!have) {  // a new section at the end
    size_t at = cfg->entry_count;
    if (insert_entry(cfg, at, section, nullptr, nullptr) != 0) return -1;
    if (insert_entry(cfg, at + 1, nullptr, key, value) != 0) {
      delete_entries(cfg, at, at + 1);
      return -1;
    }
  } else if (k != SIZE_MAX) {  // a new value for the key
    char *copy = strdup(value);
    if (copy == nullptr) return -1;
    cfg_entry_t &e = cfg->entries[k];
    bool shown = cfg->cur_value == e.value;
    free_owned(cfg, e.value, e.flags, ENT_OWNS_VALUE);
    e.value = copy;
    e.flags |= ENT_OWNS_VALUE;
    if (shown) cfg->cur_value = copy;
    // The line's comment stays, unless the new value would take it in
    // (an unclosed quote protects the rest of the line).
    if (e.comment != nullptr && !entry_reads_back(e.key, copy, e.comment)) {
      free_owned(cfg, e.comment, e.flags, ENT_OWNS_COMMENT);
      e.comment = nullptr;
      e.flags &= (unsigned short)~ENT_OWNS_COMMENT;
    }
  } else {  // a new key before the next header
    if (insert_entry(cfg, next_header(cfg, h), nullptr, key, value) != 0) return -1;
  }
  cfg->modified = 1;
  return 0;
}

int _duzavo_cfg_commit(cfg_t *cfg) {
  if (!valid(cfg)) return -1;
  if (!cfg->modified) return 0;
  if (cfg->path == nullptr || !image_writable(cfg)) return -1;
  try {
    std::string out;
    out.reserve(cfg->text_size + 64);
    __duzavo_cfg_outputformatted(cfg, out);
    struct stat old;
    bool existed = stat(cfg->path, &old) == 0;
    if (replace_file(cfg->path, out) != 0) return -1;
    // The shared images of the file as it was go at once, whatever path
    // they were read by.
    _duzavo_cfg_forget(cfg->path, existed ? &old : nullptr);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  cfg->modified = 0;
  return 0;
}

int _duzavo_cfg_search_init(cfg_t **out, const char *name, int create) {
  return _duzavo_cfg_search_init_scope(out, name, create, wSystemDSN.load());
}

int _duzavo_list_sections(const cfg_t *cfg, char *buf, int size) {
  if (buf == nullptr || size < 1) return 0;
  ListWriter list(buf, size);
  if (valid(cfg)) {
    for (size_t i = 0; i < cfg->entry_count; i++) {
      if (is_header(cfg->entries[i]) && !list.add(cfg->entries[i].section)) break;
    }
  }
  return list.finish();
}

int _duzavo_list_entries(cfg_t *cfg, const char *section, char *buf, int size) {
  if (buf == nullptr || size < 1) return 0;
  if (_duzavo_cfg_find(cfg, section, nullptr) != 0) {
    buf[0] = '\0';
    return 0;
  }
  return list_keys_from(cfg, cfg->cursor - 1, buf, size);
}

}  // extern "C"

void _duzavo_cfg_index(cfg_t *cfg) {
  if (valid(cfg) && cfg->section_index == nullptr) build_index(cfg);
}

const char *_duzavo_cfg_lookup(const cfg_t *cfg, const char *section, const char *key) {
  size_t h, last;
  if (!valid(cfg) || section == nullptr || key == nullptr ||
      !find_header_ro(cfg, section, &h, &last))
    return nullptr;
  size_t k = find_key(cfg, h, key);
  if (k == SIZE_MAX) return nullptr;
  return cfg->entries[k].value != nullptr ? cfg->entries[k].value : "";
}

int _duzavo_cfg_list_keys(const cfg_t *cfg, const char *section, char *buf, int size) {
  if (buf == nullptr || size < 1) return 0;
  size_t h, last;
  if (!valid(cfg) || section == nullptr || !find_header_ro(cfg, section, &h, &last)) {
    buf[0] = '\0';
    return 0;
  }
  return list_keys_from(cfg, h, buf, size);
}

bool _duzavo_cfg_unchanged(const cfg_t *cfg, const struct stat *st) {
  const cfg_file_stamp &s = cfg->stamp;
  return s.trusted && s.dev == st->st_dev && s.ino == st->st_ino && s.size == st->st_size &&
         same_time(s.mtime, st->st_mtim) && same_time(s.ctime, st->st_ctim);
}

const char *_duzavo_cfg_resolve(const char *name, int create, unsigned short scope,
                                char *buf, int size, bool *user_file) {
  if (user_file != nullptr) *user_file = false;
  if (name == nullptr) return nullptr;
  if (is_name(name, "odbc.ini", "ODBC.INI"))
    return _duzavo_getinifile_ex(buf, size, ODBC_INI_FILE, create, scope, user_file);
  if (is_name(name, "odbcinst.ini", "ODBCINST.INI"))
    return _duzavo_getinifile_ex(buf, size, ODBCINST_INI_FILE, create, scope, user_file);
  if (!create && !_duzavo_readable_file(name)) return nullptr;
  return name;
}

int _duzavo_cfg_search_init_scope(cfg_t **out, const char *name, int create,
                                  unsigned short scope) {
  if (out == nullptr) return -1;
  *out = nullptr;
  char buf[1024];
  bool user_file = false;
  const char *path = _duzavo_cfg_resolve(name, create, scope, buf, sizeof(buf), &user_file);
  if (path == nullptr) return -1;
  return cfg_init_mode(out, path, create, user_file ? 0600 : 0644);
}
