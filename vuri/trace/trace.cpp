/*
 * trace.cpp - the trace file and its call records.
 *
 * This module owns everything tracing keeps for the whole process: the
 * shared trace flag the entries test, the trace stream, the file-name
 * template and its expansion, the application name and the time tracing
 * started.  On top of that it offers the record header every tracer writes
 * first (with the size limit and roll-over of the file) and the low-level
 * writers all argument formatting rests on: formatted output, single
 * characters, the 40-column text box and the hex dump.
 *
 * There is no lock here: every function is called with duzavo_global_lock
 * held, which guards the state below like every other process-wide list.
 *
 * The trace file is opened so that a trace name in a shared folder such as
 * /tmp cannot be turned against the user: symbolic links are not followed,
 * the file must be a regular file of the effective user, new files are
 * created private (0600) and, running as root, only a file that does not
 * exist yet is used.  Restarting on the file already being written keeps
 * it, and a roll-over onto the same name moves the full file aside to
 * "name.1", "name.2", ... instead of truncating it.
 */
#include "trace.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "vuri.h"

#ifndef VURI_BUILD_NUMBER
#define VURI_BUILD_NUMBER "0"
#endif

/* Switched only under duzavo_global_lock; the entries test it without
 * the lock, so it is stored (and read there) as a relaxed atomic. */
int ODBCSharedTraceFlag = 0;

/* Name used when no template was ever given. */
static const char kDefaultTraceFile[] = "/tmp/odbc.log";
/* A file whose write position passes this many bytes rolls over. */
static const off_t kTraceFileLimit = 1000000000;
/* Text boxes show at most this many bytes, dumps this many. */
static const SQLLEN kMaxTextBytes = 40000;
static const SQLLEN kMaxBinaryBytes = 10000;
/* Columns of a box line, and bytes of a dump line. */
enum { kBoxColumns = 40, kDumpBytes = 10 };
/* Every replacement of a template pair is cut at this many characters. */
static const size_t kPieceMax = 254;
/* The two version figures before the build number in the header. */
enum { kVersionMajor = 3, kVersionMinor = 52 };

/* The process-wide trace state, all zero or absent at start. */
static char *trace_appname;        /* NULL: "Application" */
static char *trace_fname_template; /* template as last given */
static char *trace_fname;          /* expanded name trace_start opens */
static char *trace_open_fname;     /* name of the file trace_fp is on */
static int trace_sequence;         /* number behind the last $S */
static struct timeval starttime;   /* time of the last trace_start */
static FILE *trace_fp;             /* the open trace stream, or NULL */
static int trace_fp_close;         /* trace_fp is a file we must close */

/*
 * Writes the current local time in the strftime format fmt into buf, a
 * buffer of size bytes, and returns buf.  The time zone is read afresh on
 * every call, so a changed TZ shows at once.
 */
static char *trace_strftime_now(char *buf, size_t size, const char *fmt) {
  time_t now = time(NULL);
  struct tm tm;
  tzset();
  if (size == 0) return buf;
  if (localtime_r(&now, &tm) == NULL || strftime(buf, size, fmt, &tm) == 0) {
    buf[0] = '\0';
  }
  return buf;
}

/* Replaces *slot by a malloc'd copy of text (NULL clears it).  Returns 0
** when the copy could not be made. */
static int replace_text(char **slot, const char *text) {
  char *copy = NULL;
  if (text != NULL && (copy = strdup(text)) == NULL) {
    free(*slot);
    *slot = NULL;
    return 0;
  }
  free(*slot);
  *slot = copy;
  return 1;
}

/* ---------------------------------------------------------------------
** File-name expansion
*/

/* The real user's password-database entry, read into buf.  NULL when the
** user has none. */
static struct passwd *real_user(struct passwd *pw, std::vector<char> &buf) {
  struct passwd *found = NULL;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  buf.resize(size > 0 ? (size_t)size : 16384);
  for (;;) {
    int rc = getpwuid_r(getuid(), pw, buf.data(), buf.size(), &found);
    if (rc != ERANGE || buf.size() >= (1u << 20)) break;
    buf.resize(buf.size() * 2);
  }
  return found;
}

/* The text that replaces the pair "$c" of a template (c in either case);
** the empty text for a pair the template language does not know. */
static std::string expand_pair(char c) {
  char num[32];
  struct passwd pw;
  std::vector<char> pwbuf;
  switch (tolower((unsigned char)c)) {
    case '$':
      return "$";
    case 'h': {
      const char *home = getenv("HOME");
      if (home != NULL && home[0] != '\0') return home;
      struct passwd *p = real_user(&pw, pwbuf);
      return p != NULL && p->pw_dir != NULL ? p->pw_dir : "";
    }
    case 'p':
      snprintf(num, sizeof num, "%ld", (long)getpid());
      return num;
    case 's':
      snprintf(num, sizeof num, "%d", ++trace_sequence);
      return num;
    case 't':
      return trace_strftime_now(num, sizeof num, "%Y%m%d-%H%M%S");
    case 'u': {
      struct passwd *p = real_user(&pw, pwbuf);
      return p != NULL && p->pw_name != NULL ? p->pw_name : "";
    }
    default:
      return "";
  }
}

/* Expands a template into a new malloc'd name, or NULL without memory. */
static char *expand_template(const char *templ) {
  try {
    std::string out;
    for (const char *p = templ; *p != '\0'; p++) {
      if (*p != '$') {
        out += *p;
        continue;
      }
      if (p[1] == '\0') break; /* a "$" that ends the template is dropped */
      p++;
      out += expand_pair(*p).substr(0, kPieceMax);
    }
    return strdup(out.c_str());
  } catch (const std::bad_alloc &) {
    return NULL;
  }
}

/* ---------------------------------------------------------------------
** The switches
*/

void trace_set_appname(const char *name) {
  replace_text(&trace_appname, name);
}

void trace_set_filename(const char *templ) {
  int have_template = 1;
  if (templ != NULL) have_template = replace_text(&trace_fname_template, templ);
  free(trace_fname);
  trace_fname = NULL;
  if (!have_template) return; /* no memory for the copy: no name */
  /* Without a template (never set) the default name is expanded, so a
  ** roll-over of a trace started without a name stays on that name. */
  trace_fname = expand_template(trace_fname_template != NULL
                                    ? trace_fname_template
                                    : kDefaultTraceFile);
}

char *trace_get_filename(void) {
  return strdup(trace_fname != NULL ? trace_fname : kDefaultTraceFile);
}

static int is_stderr_name(const char *name) {
  return strcasecmp(name, "stderr") == 0;
}

/*
 * Opens the trace file name for writing, truncated, as a line-buffered
 * stream.  Refused (NULL) when the name is a symbolic link, not a regular
 * file, a file with another name as well (a hard link: writing would
 * truncate that other file), or a file that belongs to another user; as
 * root the file must not exist yet.  The file is truncated only after those checks, so a file
 * that is refused keeps its contents.  O_NONBLOCK keeps a planted FIFO
 * from holding the open until a reader comes.
 */
static FILE *open_trace_file(const char *name) {
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (geteuid() == 0) flags |= O_EXCL;
  int fd = open(name, flags, 0600);
  if (fd < 0) return NULL;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      st.st_uid != geteuid() ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      ftruncate(fd, 0) != 0) {
    close(fd);
    return NULL;
  }
  FILE *fp = fdopen(fd, "w");
  if (fp == NULL) {
    close(fd);
    return NULL;
  }
  setvbuf(fp, NULL, _IOLBF, BUFSIZ);
  return fp;
}

/* True when a running trace already writes where trace_fname points. */
static int trace_is_on_current_name(void) {
  if (trace_fp == NULL || trace_fname == NULL) return 0;
  if (is_stderr_name(trace_fname)) return !trace_fp_close;
  return trace_open_fname != NULL && strcmp(trace_open_fname, trace_fname) == 0;
}

static int open_trace_stream(void);
static void trace_header(void);

/* Writes the footer of the running trace. */
static void write_footer(void) {
  char when[200];
  fprintf(trace_fp, "\n%s\n",
          trace_strftime_now(when, sizeof when,
                             "** Trace finished on %a %b %d %H:%M:%S %Y"));
}

/*
 * Starts tracing into trace_fname: any running trace is stopped first,
 * and the file is truncated and begins with a new header.  A restart on
 * the very file that is open (SQL_OPT_TRACE=1 again, a connect to a data
 * source with Trace=on) truncates that open file in place (its footer
 * would go with the truncation) rather than opening the name again: the
 * file is known to be the
 * one this module checked and opened, and root, who never reuses an
 * existing trace file, keeps tracing.
 */
void trace_start(void) {
  if (trace_is_on_current_name() && trace_fp_close) {
    gettimeofday(&starttime, NULL);
    if (fflush(trace_fp) != 0 || ftruncate(fileno(trace_fp), 0) != 0 ||
        fseeko(trace_fp, 0, SEEK_SET) != 0) {
      trace_stop(); /* tracing stays off, as after a failed open */
      return;
    }
  } else {
    trace_stop();
    gettimeofday(&starttime, NULL);
    if (trace_fname == NULL && (trace_fname = strdup(kDefaultTraceFile)) == NULL) return;
    if (!open_trace_stream()) return; /* tracing stays off, nothing is reported */
  }
  trace_header();
}

/* Opens the stream trace_fname names (standard error for "stderr"); 0
 * when it cannot be had. */
static int open_trace_stream(void) {
  if (is_stderr_name(trace_fname)) {
    trace_fp = stderr;
    trace_fp_close = 0;
  } else {
    FILE *fp = open_trace_file(trace_fname);
    if (fp == NULL) return 0;
    trace_fp = fp;
    trace_fp_close = 1;
    /* Without memory for the name the trace still runs; only the same-name
    ** tests below and in trace_start see it as another file. */
    trace_open_fname = strdup(trace_fname);
  }
  return 1;
}

/* The header of a trace file; tracing is on from here. */
static void trace_header(void) {
  char when[200];
  char version[64];
  long build = atol(VURI_BUILD_NUMBER);
  trace_emit("** Vuri Trace file\n");
  trace_emit("%s\n", trace_strftime_now(when, sizeof when,
                                        "** Trace started on %a %b %d %H:%M:%S %Y"));
  snprintf(version, sizeof version, "%02d.%02d.%04ld.%04ld", kVersionMajor,
           kVersionMinor, build / 10000, build % 10000);
  trace_emit("** Driver Manager: %s\n\n", version);
  __atomic_store_n(&ODBCSharedTraceFlag, 1, __ATOMIC_RELAXED);
}

void trace_stop(void) {
  if (trace_fp != NULL) {
    write_footer();
    if (trace_fp_close) {
      fclose(trace_fp);
    } else {
      fflush(trace_fp); /* standard error is never closed */
    }
  }
  __atomic_store_n(&ODBCSharedTraceFlag, 0, __ATOMIC_RELAXED);
  trace_fp = NULL;
  trace_fp_close = 0;
  free(trace_open_fname);
  trace_open_fname = NULL;
}

/* ---------------------------------------------------------------------
** Low-level writers
*/

/* Every writer starts here: with no stream open nothing can be written,
** and the shared flag goes off so the entries stop calling tracers. */
static int trace_have_stream(void) {
  if (trace_fp != NULL) return 1;
  __atomic_store_n(&ODBCSharedTraceFlag, 0, __ATOMIC_RELAXED);
  return 0;
}

void trace_emit(const char *fmt, ...) {
  if (!trace_have_stream()) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(trace_fp, fmt, ap);
  va_end(ap);
}

void trace_emitc(char c) {
  if (!trace_have_stream()) return;
  fputc((unsigned char)c, trace_fp);
}

/* Writes one box line: the frame around exactly kBoxColumns columns held
** in text (columns may take more than one byte in UTF-8 mode). */
static void emit_box_line(const std::string &text) {
  fputs("\t\t\t\t  | ", trace_fp);
  fwrite(text.data(), 1, text.size(), trace_fp);
  fputs(" |\n", trace_fp);
}

static void emit_truncated_line(void) {
  trace_emit("\t\t\t\t  | %-40.40s |\n", "(truncated)");
}

/* Bytes of the UTF-8 character that starts with byte b; 0 when b cannot
** begin a character (a continuation byte, 0xFE or 0xFF). */
static int utf8_char_bytes(unsigned char b) {
  static const struct { unsigned char mask, lead; int n; } kLeads[] = {
      {0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3},
      {0xF8, 0xF0, 4}, {0xFC, 0xF8, 5}, {0xFE, 0xFC, 6},
  };
  for (const auto &l : kLeads) {
    if ((b & l.mask) == l.lead) return l.n;
  }
  return 0;
}

static int is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

/*
 * Shows text in box lines of 40 columns.  len is the byte count, or SQL_NTS
 * for the text up to its zero byte; a zero byte ends the text in any case,
 * and at most 40000 bytes are shown, followed by a "(truncated)" line when
 * the text went on.  In UTF-8 mode a character's bytes fill one column
 * together; a byte that cannot begin a character, with the continuation
 * bytes after it, and a last character cut short by the end of the text,
 * each show as one "#".
 */
void trace_emit_string(const SQLCHAR *text, SQLLEN len, int is_utf8) {
  if (text == NULL) return;
  const char *s = (const char *)text;
  SQLLEN n = len == SQL_NTS ? (SQLLEN)strnlen(s, kMaxTextBytes + 1) : len;
  if (n <= 0 || s[0] == '\0') return;
  if (!trace_have_stream()) return;

  const SQLLEN limit = n > kMaxTextBytes ? kMaxTextBytes : n;
  std::string line;
  int cols = 0;
  SQLLEN i = 0;
  try {
    while (i < limit && s[i] != '\0') {
      int width = is_utf8 ? utf8_char_bytes((unsigned char)s[i]) : 1;
      if (width == 0) {
        /* Not a character: skip it and the continuation bytes after it. */
        for (i++; i < limit && is_continuation((unsigned char)s[i]); i++) {
        }
        line += '#';
      } else {
        SQLLEN k = 1;
        while (k < width && i + k < limit && s[i + k] != '\0') k++;
        if (k < width) {
          line += '#'; /* the text ends inside this character */
        } else {
          line.append(s + i, (size_t)width);
        }
        i += k;
      }
      if (++cols == kBoxColumns) {
        emit_box_line(line);
        line.clear();
        cols = 0;
      }
    }
    if (cols > 0) {
      line.append((size_t)(kBoxColumns - cols), ' ');
      emit_box_line(line);
    }
  } catch (const std::bad_alloc &) {
    return;
  }
  if (n > kMaxTextBytes && i >= limit) emit_truncated_line();
}

/*
 * Shows bytes as a hex dump, ten to a box line: the two hex digits of byte
 * j in columns 3j and 3j+1, the byte itself (or "." when the locale does
 * not count it printable) in column 30+j.  At most 10000 bytes are shown.
 */
void trace_emit_binary(const unsigned char *bytes, SQLLEN len) {
  static const char kHex[] = "0123456789ABCDEF";
  if (bytes == NULL || len <= 0) return;
  const SQLLEN limit = len > kMaxBinaryBytes ? kMaxBinaryBytes : len;
  for (SQLLEN at = 0; at < limit; at += kDumpBytes) {
    char line[kBoxColumns + 1];
    memset(line, ' ', kBoxColumns);
    line[kBoxColumns] = '\0';
    for (int j = 0; j < kDumpBytes && at + j < limit; j++) {
      unsigned char b = bytes[at + j];
      line[3 * j] = kHex[b >> 4];
      line[3 * j + 1] = kHex[b & 0x0F];
      line[3 * kDumpBytes + j] = isprint(b) ? (char)b : '.';
    }
    trace_emit_string((const SQLCHAR *)line, kBoxColumns, 0);
  }
  if (len > kMaxBinaryBytes) emit_truncated_line();
}

/* ---------------------------------------------------------------------
** The record header
*/

/* Name of an SQLRETURN for the EXIT line. */
static const char *retcode_name(int rc) {
  static const struct { int code; const char *name; } kCodes[] = {
      {0, "SQL_SUCCESS"},         {1, "SQL_SUCCESS_WITH_INFO"},
      {2, "SQL_STILL_EXECUTING"}, {99, "SQL_NEED_DATA"},
      {100, "SQL_NO_DATA_FOUND"}, {-1, "SQL_ERROR"},
      {-2, "SQL_INVALID_HANDLE"},
  };
  for (const auto &c : kCodes) {
    if (c.code == rc) return c.name;
  }
  return "invalid retcode";
}

/*
 * Moves the file path, about to be reopened under the same name, aside to
 * the first free "path.N" so that the roll-over does not truncate it.
 * Returns 0 when it cannot be kept.
 */
static int keep_full_file(const char *path) {
  try {
    for (long n = 1; n < 1000000; n++) {
      std::string aside = std::string(path) + "." + std::to_string(n);
      struct stat st;
      if (lstat(aside.c_str(), &st) == 0) continue;
      if (errno != ENOENT) return 0;
      return rename(path, aside.c_str()) == 0;
    }
  } catch (const std::bad_alloc &) {
  }
  return 0;
}

/*
 * Closes a file that passed the size limit with the limit line and its
 * footer and goes on in the file the template names now.  When the
 * template names the same file again, the full one is kept as "name.N".
 */
static void trace_roll_over(void) {
  trace_emit("\n*** TRACEFILE LIMIT REACHED ***\n");
  char *full = trace_open_fname; /* taken over before trace_stop frees it */
  trace_open_fname = NULL;
  trace_stop();
  trace_set_filename(NULL);
  int keep = full == NULL || trace_fname == NULL ||
             strcmp(full, trace_fname) != 0 || keep_full_file(full);
  free(full);
  if (!keep) return; /* tracing stays off rather than lose the old file */
  trace_start();
  if (trace_fp != NULL) trace_emit("\n*** TRACEFILE CONTINUED ***\n\n");
}

void _trace_print_function(int fn_index, int leave, int retcode) {
  /* Only files this module opened roll over, never standard error. */
  if (trace_fp != NULL && trace_fp_close) {
    off_t pos = ftello(trace_fp);
    if (pos > kTraceFileLimit) {
      trace_roll_over();
      return; /* the record goes on with the tracer's argument lines */
    }
  }

  struct timeval now;
  gettimeofday(&now, NULL);
  long sec = (long)(now.tv_sec - starttime.tv_sec);
  long usec = (long)(now.tv_usec - starttime.tv_usec);
  if (usec < 0) {
    sec--;
    usec += 1000000;
  }
  trace_emit("\n[%06ld.%06ld]\n", sec, usec);

  const char *app = trace_appname != NULL ? trace_appname : "Application";
  unsigned long tid = (unsigned long)pthread_self();
  if (fn_index < 1 || fn_index >= DM_FN_COUNT) fn_index = DM_FN_UNKNOWN;
  const char *fn = odbcapi_symtab[fn_index];
  if (leave == 1) {
    trace_emit("%-15.15s %08lX EXIT  %s with return code %d (%s)\n", app, tid,
               fn, retcode, retcode_name(retcode));
  } else {
    trace_emit("%-15.15s %08lX ENTER %s\n", app, tid, fn);
  }
}
