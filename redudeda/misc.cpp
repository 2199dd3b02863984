// misc.cpp - the search for the initialisation files and file data
// sources, and the string helpers shared with the driver manager.
#include "misc.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "profile.h"
#include "vuri_error.h"

namespace {

bool readable(const char *path) { return _duzavo_readable_file(path); }

// Copies text into buf when it fits whole with its terminator.
bool copy_whole(char *buf, int size, const char *text) {
  return _duzavo_strlcpy(buf, text, (size_t)size) < (size_t)size;
}

// Creates a missing file with the given permission bits (less the umask)
// and closes it at once; an existing file is opened and left as it is.
// Only a regular file will do: O_NONBLOCK keeps a FIFO from holding the
// open until a reader comes.
bool create_file(const char *path, mode_t mode) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd < 0) return false;
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

// The file named by an environment variable: returned when readable, or,
// with create, when it could be created.
char *file_from_env(const char *var, char *buf, int size, int create,
                    mode_t mode) {
  const char *value = getenv(var);
  if (value == nullptr || !copy_whole(buf, size, value)) return nullptr;
  if (readable(buf)) return buf;
  if (create && create_file(buf, mode)) return buf;
  return nullptr;
}

// The user's home folder: HOME, else the password database entry of the
// real user id.
bool home_folder(std::string *home) {
  const char *env = getenv("HOME");
  if (env != nullptr) {
    *home = env;
    return true;
  }
  long room = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(room > 0 ? (size_t)room : 16384);
  struct passwd pw, *found = nullptr;
  if (getpwuid_r(getuid(), &pw, scratch.data(), scratch.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr)
    return false;
  *home = found->pw_dir;
  return true;
}

inline char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

}  // namespace

bool _duzavo_ascii_caseeq(const char *a, const char *b) {
  for (; *a != '\0' && ascii_lower(*a) == ascii_lower(*b); a++, b++) {
  }
  return ascii_lower(*a) == ascii_lower(*b);
}

// What the key rule takes off both ends of a key: white space of the C
// locale and the two quote characters.
inline bool key_trim_char(char c) {
  switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case '"': case '\'':
      return true;
    default:
      return false;
  }
}

size_t _duzavo_key_trim(const char *key, size_t len, size_t *start) {
  size_t b = 0, e = key != nullptr ? len : 0;
  while (b < e && key_trim_char(key[b])) b++;
  while (e > b && key_trim_char(key[e - 1])) e--;
  if (start != nullptr) *start = b;
  return e - b;
}

namespace {

// Whether two keys of the given lengths are one key by the rule.
bool keys_equal(const char *a, size_t alen, const char *b, size_t blen) {
  if (a == nullptr || b == nullptr) return false;
  size_t as, an = _duzavo_key_trim(a, alen, &as);
  size_t bs, bn = _duzavo_key_trim(b, blen, &bs);
  if (an == 0 || an != bn) return false;
  for (size_t i = 0; i < an; i++)
    if (ascii_lower(a[as + i]) != ascii_lower(b[bs + i])) return false;
  return true;
}

}  // namespace

bool _duzavo_key_is(const char *key, size_t len, const char *word) {
  return word != nullptr && keys_equal(key, len, word, strlen(word));
}

bool _duzavo_key_matches(const char *stored, const char *key) {
  return stored != nullptr && key != nullptr &&
         keys_equal(stored, strlen(stored), key, strlen(key));
}

bool _duzavo_key_is_password(const char *key, size_t len) {
  return _duzavo_key_is(key, len, "PWD") || _duzavo_key_is(key, len, "PASSWORD");
}

char *_duzavo_getinifile_ex(char *buf, int size, int which, int create,
                            unsigned short scope, bool *user_file) {
  bool inst = which == ODBCINST_INI_FILE;
  if (user_file != nullptr) *user_file = false;
  if (buf == nullptr || size < (inst ? 14 : 10)) return nullptr;

  if (scope == DSN_SCOPE_USER) {
    // The user's own files may hold passwords: they are made 0600.
    if (file_from_env(inst ? "ODBCINSTINI" : "ODBCINI", buf, size, create, 0600)) {
      if (user_file != nullptr) *user_file = true;
      return buf;
    }
    std::string home;
    if (home_folder(&home)) {
      std::string path = home + (inst ? "/.odbcinst.ini" : "/.odbc.ini");
      if (copy_whole(buf, size, path.c_str()) && (create || readable(buf))) {
        if (user_file != nullptr) *user_file = true;
        return buf;
      }
    }
    if (!inst) return nullptr;
  }

  if (file_from_env(inst ? "SYSODBCINSTINI" : "SYSODBCINI", buf, size, create, 0666))
    return buf;
  if (!copy_whole(buf, size, inst ? SYSTEM_ODBCINST_INI : SYSTEM_ODBC_INI))
    return nullptr;
  return buf;
}

bool _duzavo_readable_file(const char *path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
         access(path, R_OK) == 0;
}

extern "C" {

char *_davovur_getinifile(char *buf, int size, int which, int create) {
  return _duzavo_getinifile_ex(buf, size, which, create, wSystemDSN.load(), nullptr);
}

void _duzavo_getdsnfile(const char *name, char *buf, size_t size) {
  if (buf == nullptr || size == 0) return;
  buf[0] = '\0';
  if (name == nullptr) return;
  std::string path;
  if (strchr(name, '/') != nullptr) {
    path = name;
  } else {
    const char *env = getenv("FILEDSNPATH");
    if (env != nullptr) {
      path = env;
    } else {
      // Read in both scopes, without taking or changing the mode another
      // thread may have set for its next profile call.
      char dir[1024];
      if (_duzavo_config_read(ODBC_BOTH_DSN, "ODBC", "FileDSNPath", dir, sizeof(dir),
                              "odbcinst.ini") > 0)
        path = dir;
      else
        path = DEFAULT_FILEDSN_PATH;
    }
    path += "/";
    path += name;
  }
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || !_duzavo_ascii_caseeq(path.c_str() + dot, ".dsn"))
    path += ".dsn";
  // A cut path would name another file: leave the buffer empty instead.
  if (path.size() < size) memcpy(buf, path.c_str(), path.size() + 1);
}

char *_duzavo_remove_quotes(const char *s) {
  if (s == nullptr) return nullptr;
  while (*s == '"' || *s == '\'') s++;
  if (*s == '\0') return nullptr;
  size_t n = strcspn(s, "\"'");
  char *copy = (char *)malloc(n + 1);
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

char *_duzavo_check_for_string(const char *list, const char *s, int contains) {
  if (list == nullptr || s == nullptr) return nullptr;
  for (const char *item = list; *item != '\0'; item += strlen(item) + 1) {
    if (strcmp(item, s) == 0 || (contains && strstr(item, s) != nullptr))
      return (char *)item;
  }
  return nullptr;
}

size_t _duzavo_strlcpy(char *dst, const char *src, size_t size) {
  size_t len = strlen(src);
  if (size != 0) {
    size_t n = len < size - 1 ? len : size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
  }
  return len;
}

size_t _duzavo_strlcat(char *dst, const char *src, size_t size) {
  size_t len = strlen(src);
  const char *end = (const char *)memchr(dst, '\0', size);
  if (end == nullptr) return size + len;
  size_t have = (size_t)(end - dst);
  size_t n = len < size - have - 1 ? len : size - have - 1;
  memcpy(dst + have, src, n);
  dst[have + n] = '\0';
  return have + len;
}

}  // extern "C"
