/*
 * davovur.cpp - the connect dialog on the controlling terminal.
 *
 * SQLDriverConnect calls duzavo_drvconn_dialbox (narrow callers) or
 * duzavo_drvconn_dialboxw (wide callers) when it must prompt.  The dialog
 * reads the connect string it is given the way the driver manager reads
 * it, asks on /dev/tty for what is missing of
 *
 *   the data source   unless DSN, DRIVER or FILEDSN has a value,
 *   the user          unless UID has a value,
 *   the password      unless PWD has a value, typed without echo,
 *
 * and appends the answers to the string as DSN=, UID= and PWD= items.
 * Without a controlling terminal, or when the user ends input (Ctrl-D) at
 * a prompt, the dialog is cancelled (SQL_NO_DATA).  A string that lacks
 * nothing is confirmed as it stands, terminal or not.
 *
 * An answer becomes one item of the connect string and nothing more: a
 * value holding ';' or '{' is wrapped in braces, and one that would then
 * also hold '}' (which would end the braces early) is refused and asked
 * again.  The password is held only in buffers that are wiped before the
 * call returns, and it is never written to the terminal.
 */
#include "davovur.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <new>
#include <vector>

#include <sql.h>

#include "herr.h"

namespace {

/* Bytes of one typed answer, with its terminator. */
enum { kAnswerMax = 1024 };

/* The keys the dialog looks at, by their position in this table. */
enum { kDSN, kUID, kPWD, kDRIVER, kFILEDSN, kKeyCount };
const char *const kKeys[kKeyCount] = {"DSN", "UID", "PWD", "DRIVER", "FILEDSN"};

/* What the dialog may ask for, in the order it asks. */
const struct Field {
  int key;
  const char *prompt;
  bool secret;
} kFields[] = {
    {kDSN, "Data source: ", false},
    {kUID, "User: ", false},
    {kPWD, "Password: ", true},
};
enum { kFieldCount = sizeof kFields / sizeof kFields[0] };

/* A buffer that is wiped when it goes, as it may hold a password. */
template <typename T>
struct Wiped {
  T text[kAnswerMax];
  size_t len = 0;
  ~Wiped() { explicit_bzero(text, sizeof text); }
};

/* ---------------------------------------------------------------------
** Reading the connect string
*/

template <typename Ch>
bool key_is(const Ch *key, size_t n, const char *name) {
  size_t i = 0;
  for (; i < n && name[i] != '\0'; i++) {
    Ch c = key[i];
    if (c >= 'a' && c <= 'z') c = (Ch)(c - 'a' + 'A');
    if (c != (Ch)(unsigned char)name[i]) return false;
  }
  return i == n && name[i] == '\0';
}

/* Where the first item with a key stands in the connect string. */
struct KeyItem {
  bool found = false;
  bool has_value = false;
  size_t at = 0, end = 0; /* the item, without its ';' */
};

/*
 * Finds the first item of each key of kKeys in the string, as the driver
 * manager's look-ups find it.  Items are divided at ';' outside a run from
 * '{' to the next '}'; the key is the text before the first '=', and a
 * first item without '=' is the data source.
 */
template <typename Ch>
void find_keys(const Ch *cs, size_t n, KeyItem items[kKeyCount]) {
  for (size_t at = 0, item = 0; at < n; item++) {
    size_t end = at;
    for (bool run = false; end < n && (run || cs[end] != ';'); end++) {
      if (cs[end] == '{') run = true;
      if (cs[end] == '}') run = false;
    }
    size_t eq = at;
    while (eq < end && cs[eq] != '=') eq++;
    for (int k = 0; k < kKeyCount; k++) {
      bool match = eq < end ? key_is(cs + at, eq - at, kKeys[k]) : item == 0 && k == kDSN;
      if (!match || items[k].found) continue;
      items[k].found = true;
      items[k].has_value = eq < end ? end > eq + 1 : end > at;
      items[k].at = at;
      items[k].end = end;
    }
    at = end + 1;
  }
}

/* True when the value needs braces to stay one item. */
bool needs_braces(const char *value, size_t n) {
  return memchr(value, ';', n) != nullptr || memchr(value, '{', n) != nullptr;
}

/* True when the value can be written as one item at all. */
bool representable(const char *value, size_t n) {
  return !needs_braces(value, n) || memchr(value, '}', n) == nullptr;
}

/* ---------------------------------------------------------------------
** The terminal
*/

enum AskResult { kAnswered, kEnded, kTooLong, kBroken };

class Terminal {
 public:
  Terminal() : fd_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  bool ok() const { return fd_ >= 0; }

  void say(const char *text) {
    for (size_t n = strlen(text); n > 0;) {
      ssize_t w = write(fd_, text, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return;
      text += w;
      n -= (size_t)w;
    }
  }

  /*
   * Shows the prompt and reads one line into answer, without its newline.
   * A secret answer is read with echo off (the newline still echoes);
   * when echo cannot be switched off nothing is read.
   */
  AskResult ask(const char *prompt, bool secret, Wiped<char> &answer) {
    struct termios saved, quiet;
    if (secret) {
      if (tcgetattr(fd_, &saved) != 0) return kBroken;
      quiet = saved;
      quiet.c_lflag &= ~(tcflag_t)ECHO;
      quiet.c_lflag |= ECHONL;
      /* TCSAFLUSH drops what was typed ahead, and so echoed, before. */
      if (tcsetattr(fd_, TCSAFLUSH, &quiet) != 0) return kBroken;
    }
    say(prompt);
    AskResult r = read_line(answer);
    if (secret) tcsetattr(fd_, TCSANOW, &saved);
    if (r == kEnded) say("\n");
    return r;
  }

 private:
  AskResult read_line(Wiped<char> &answer) {
    bool too_long = false;
    char c = 0;
    answer.len = 0;
    for (;;) {
      ssize_t r = read(fd_, &c, 1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return kBroken;
      if (r == 0) {
        if (answer.len == 0 && !too_long) return kEnded;
        break;
      }
      if (c == '\n') break;
      if (answer.len + 1 < sizeof answer.text) {
        answer.text[answer.len++] = c;
      } else {
        too_long = true;
      }
    }
    if (answer.len > 0 && answer.text[answer.len - 1] == '\r') answer.len--;
    answer.text[answer.len] = '\0';
    explicit_bzero(&c, sizeof c);
    return too_long ? kTooLong : kAnswered;
  }

  int fd_;
};

/* ---------------------------------------------------------------------
** Answers in the caller's width
*/

size_t to_width(const char *src, size_t n, SQLCHAR *dst) {
  memcpy(dst, src, n);
  return n;
}

/* Decodes typed bytes by the process locale; a byte that does not decode
** stands for the character of its value. */
size_t to_width(const char *src, size_t n, SQLWCHAR *dst) {
  mbstate_t st;
  memset(&st, 0, sizeof st);
  size_t out = 0;
  for (size_t at = 0; at < n; out++) {
    wchar_t wc;
    size_t used = mbrtowc(&wc, src + at, n - at, &st);
    if (used == (size_t)-1 || used == (size_t)-2 || used == 0) {
      wc = (wchar_t)(unsigned char)src[at];
      used = 1;
      memset(&st, 0, sizeof st);
    }
    dst[out] = wc;
    at += used;
  }
  explicit_bzero(&st, sizeof st);
  return out;
}

int fail(int *err, int code) {
  if (err != nullptr) *err = code;
  return SQL_ERROR;
}

/*
 * The new connect string, built in a buffer of the caller's size that is
 * wiped when it goes.  Writing past the end is counted but not done, so
 * fits() tells afterwards whether the whole string and its terminator fit.
 */
template <typename Ch>
class Builder {
 public:
  explicit Builder(size_t size) : buf_(size) {}
  ~Builder() { explicit_bzero(buf_.data(), buf_.size() * sizeof(Ch)); }
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  void put(Ch c) {
    if (len_ < buf_.size()) buf_[len_] = c;
    len_++;
  }
  void put(const Ch *s, size_t n) {
    for (size_t i = 0; i < n; i++) put(s[i]);
  }
  void put_ascii(const char *s) {
    for (; *s != '\0'; s++) put((Ch)*s);
  }
  /* Writes one item "KEY=value", the value in braces when it needs them. */
  void put_item(const char *key, const Wiped<Ch> &value, bool braces) {
    put_ascii(key);
    put('=');
    if (braces) put('{');
    put(value.text, value.len);
    if (braces) put('}');
  }
  /* A ';' unless the string is empty or already ends with one. */
  void separate() {
    if (len_ > 0 && len_ <= buf_.size() && buf_[len_ - 1] != ';') put(';');
  }
  bool fits() const { return len_ < buf_.size(); }
  /* Copies the string, terminated, into dst (which has the same size). */
  void copy_to(Ch *dst) const {
    for (size_t i = 0; i < len_; i++) dst[i] = buf_[i];
    dst[len_] = 0;
  }

 private:
  std::vector<Ch> buf_;
  size_t len_ = 0;
};

/*
 * The dialog for either width: buf holds the connect string on entry and
 * the completed one after a confirmation; it is left alone otherwise.  An
 * answer takes the place of the key's first item when the string has one
 * with an empty value (the driver manager reads only the first), and is
 * appended otherwise.
 */
template <typename Ch>
int dialbox(Ch *buf, int size, int *err) {
  if (buf == nullptr || size <= 0) return fail(err, en_IM008);
  size_t len = 0;
  while (len < (size_t)size && buf[len] != 0) len++;
  if (len == (size_t)size) return fail(err, en_IM008); /* not terminated */

  KeyItem items[kKeyCount];
  find_keys(buf, len, items);
  bool asked[kFieldCount];
  bool any = false;
  for (int f = 0; f < kFieldCount; f++) {
    int k = kFields[f].key;
    asked[f] = !items[k].has_value &&
               !(k == kDSN && (items[kDRIVER].has_value || items[kFILEDSN].has_value));
    any = any || asked[f];
  }
  if (!any) return 0;

  Terminal tty;
  if (!tty.ok()) return SQL_NO_DATA;
  tty.say("Connect to a data source (Ctrl-D cancels).\n");

  Wiped<char> typed[kFieldCount];
  for (int f = 0; f < kFieldCount; f++) {
    if (!asked[f]) continue;
    for (;;) {
      AskResult r = tty.ask(kFields[f].prompt, kFields[f].secret, typed[f]);
      if (r == kEnded) return SQL_NO_DATA;
      if (r == kBroken) return fail(err, en_IM008);
      if (r == kTooLong) {
        tty.say("That is too long.\n");
      } else if (!representable(typed[f].text, typed[f].len)) {
        tty.say("A value with ';' or '{' cannot also hold '}'.\n");
      } else {
        break;
      }
    }
  }

  try {
    Wiped<Ch> value[kFieldCount];
    bool braces[kFieldCount];
    for (int f = 0; f < kFieldCount; f++) {
      if (!asked[f]) continue;
      value[f].len = to_width(typed[f].text, typed[f].len, value[f].text);
      braces[f] = needs_braces(typed[f].text, typed[f].len);
    }
    Builder<Ch> out((size_t)size);
    /* The string with the answers in place of empty items, in order. */
    bool placed[kFieldCount] = {};
    size_t from = 0;
    for (;;) {
      int next = -1;
      for (int f = 0; f < kFieldCount; f++) {
        const KeyItem &it = items[kFields[f].key];
        if (!asked[f] || !it.found || placed[f]) continue;
        if (next < 0 || it.at < items[kFields[next].key].at) next = f;
      }
      if (next < 0) break;
      const KeyItem &it = items[kFields[next].key];
      out.put(buf + from, it.at - from);
      out.put_item(kKeys[kFields[next].key], value[next], braces[next]);
      placed[next] = true;
      from = it.end;
    }
    out.put(buf + from, len - from);
    /* Then the answers for keys the string does not have. */
    for (int f = 0; f < kFieldCount; f++) {
      if (!asked[f] || items[kFields[f].key].found) continue;
      out.separate();
      out.put_item(kKeys[kFields[f].key], value[f], braces[f]);
    }
    if (!out.fits()) return fail(err, en_IM008);
    out.copy_to(buf);
    return 0;
  } catch (const std::bad_alloc &) {
    return fail(err, en_HY001);
  }
}

}  // namespace

int duzavo_drvconn_dialbox(SQLHWND, SQLCHAR *buf, int size, int *err,
                           SQLUSMALLINT, UWORD *) {
  return dialbox(buf, size, err);
}

int duzavo_drvconn_dialboxw(SQLHWND, SQLWCHAR *buf, int size, int *err,
                            SQLUSMALLINT, UWORD *) {
  return dialbox(buf, size, err);
}
