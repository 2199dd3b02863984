/*
 * inifile.h - the in-memory image of one initialisation file.
 *
 * A cfg_t holds one file of [section] headers and key = value lines: the
 * whole text read at once, split in place into a list of cfg_entry_t in
 * file order, walked, searched and edited in memory, and written back in a
 * fixed layout.  Every reader and writer of odbc.ini, odbcinst.ini and file
 * data sources goes through it; the driver manager also builds images of
 * connect strings, which have no path.
 *
 * The records are plain C structures from malloc.  An image that comes from
 * no file is a zeroed cfg_t (calloc), filled with _duzavo_cfg_storeentry and
 * marked CFG_IMAGE_VALID by its builder; _duzavo_cfg_done frees it.
 *
 * No locks: an image is used by one caller at a time, or, unchanged, read
 * by several through the read-only look-ups below (inicache.h shares the
 * images of configuration files so).
 *
 * Syntax, as the parser reads it:
 *   - Lines end at "\n", "\r" or the byte 0x1A; empty lines give no entry.
 *     A line that a line end closes loses its trailing form feeds, tabs and
 *     spaces.
 *   - "[name]" is a header (blanks around the name dropped); after "]" a
 *     ';' or '#' starts the header's own comment.  No "]" or an empty name:
 *     the line is dropped.
 *   - A line whose first character is ';' or '#' is a comment line.
 *   - A line that begins with a form feed, tab or space (and is no header or
 *     comment) is a continuation line: its text is a value without a key.
 *   - Otherwise the key runs to the first '=' (no '=': the line is
 *     dropped), trimmed at its end; the value starts after '=' and blanks.
 *   - In a value, quotes (" or ') protect their text; outside quotes a ';'
 *     or '#' at the start of the value or after a blank starts the entry's
 *     comment.  Quotes stay in the value.
 *   - A zero byte inside the file ends the text of its line; the parse goes
 *     on with the next line.
 *
 * Attached comment lines (comment text empty or beginning with a form
 * feed, tab, space or ';') directly above a header or key belong to it.
 */
#ifndef VURI_REDUDEDA_INIFILE_H
#define VURI_REDUDEDA_INIFILE_H

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

/* cfg_t.flags */
#define CFG_IMAGE_VALID     0x8000 /* parsed: may be walked and edited */
#define CFG_AT_END          0x4000 /* the walk passed the last entry */
#define CFG_KIND_MASK       0x000F /* kind of the entry last stepped onto */
#define CFG_KIND_SECTION    1
#define CFG_KIND_KEY        2
#define CFG_KIND_VALUE_ONLY 3

/* cfg_entry_t.flags: the strings the entry owns and frees */
#define ENT_OWNS_SECTION 0x8000
#define ENT_OWNS_KEY     0x4000
#define ENT_OWNS_VALUE   0x2000
#define ENT_OWNS_COMMENT 0x1000

/* One line: a header has section (and maybe comment); a key line key and
 * value; a continuation line value only; a comment line comment only.
 * Entries of the parser point into cfg_t.text and own nothing. */
typedef struct cfg_entry_t {
  char *section;
  char *key;
  char *value;
  char *comment; /* text after the ';' or '#', the marker not kept */
  unsigned short flags;
} cfg_entry_t;

/* What tells one state of a file from another: the file itself (device
 * and inode), its size, and its modification and change times to the
 * nanosecond.  The change time moves with every write, rename, link or
 * permission change and cannot be set back by anyone, so a file that
 * shows all five unchanged was not changed since, provided its image was
 * read long enough after the last change that a later one cannot carry
 * the same time stamp: trusted says so (inifile.cpp, load_file). */
typedef struct cfg_file_stamp {
  dev_t dev;
  ino_t ino;
  off_t size;
  struct timespec mtime;
  struct timespec ctime;
  bool trusted;
} cfg_file_stamp;

typedef struct cfg_t {
  char *path;             /* owned copy; survives a drop and reload */
  int modified;           /* edited in memory and not yet written */
  char *text;             /* owned: the file and a zero byte, parsed in place */
  size_t text_size;       /* file size when read */
  struct timespec text_mtime; /* modification time when read, to the
                                nanosecond: two edits in one second differ */
  size_t entry_count;     /* entries in use */
  size_t entry_capacity;  /* entries allocated */
  cfg_entry_t *entries;   /* owned, in file order */
  size_t cursor;          /* next entry the walk visits */
  char *cur_section;      /* header last stepped onto (kept over its keys) */
  char *cur_key;          /* key of the entry last stepped onto, or NULL */
  char *cur_value;        /* value of the entry last stepped onto, or NULL */
  char *cur_comment;      /* never set by the engine */
  unsigned short flags;   /* CFG_IMAGE_VALID, CFG_AT_END, kind */
  void *section_index;    /* private: section look-up table, or NULL */
  unsigned finds;         /* private: finds since the last change */
  cfg_file_stamp stamp;   /* private: the file as it was read */
} cfg_t;

extern "C" {

/* All return 0 for success and -1 for failure unless said otherwise.  For
 * the walk, search, edit and commit, a NULL image or one without
 * CFG_IMAGE_VALID is a failure. */

/* New image of the file at path; with create, a missing file is first
 * created empty (0644 less the umask).  *out is NULL on failure. */
int _duzavo_cfg_init(cfg_t **out, const char *path, int create);

/* Drops and frees the image, its path and the record; NULL accepted. */
int _duzavo_cfg_done(cfg_t *cfg);

/* Frees the text, every owned string and the entries, and clears every
 * field but the path (the image is then neither valid nor modified). */
int _duzavo_cfg_freeimage(cfg_t *cfg);

/* Reloads the file when it changed or the image holds uncommitted edits,
 * which are lost: 0 unchanged, 1 reloaded, -1 failure (file gone or
 * unreadable, not a regular file, out of memory).  Changed means another
 * file at the path, another size, modification or change time, or an
 * image read too soon after the file's last change to tell a later change
 * by its time stamps (cfg_file_stamp).  The open never waits: a FIFO, a
 * device or a folder counts as no file. */
int _duzavo_cfg_refresh(cfg_t *cfg);

/* Appends one entry.  Without copy the strings are stored as they are and
 * must outlive the image (usually they point into cfg_t.text); the engine
 * never writes through them.  With copy each non-NULL string is duplicated
 * and owned.  -1 when out of memory. */
int _duzavo_cfg_storeentry(cfg_t *cfg, const char *section, const char *key,
                           const char *value, const char *comment, int copy);

/* Walk: rewind to the start; step to the next header, key line or
 * continuation line (comment lines are passed over), exposing it in
 * cur_section / cur_key / cur_value and the kind; -1 at the end. */
int _duzavo_cfg_rewind(cfg_t *cfg);
int _duzavo_cfg_nextentry(cfg_t *cfg);
int _duzavo_cfg_next_section(cfg_t *cfg);

/* Finds the first header named section (ASCII case-insensitive) and, with
 * a key, the first key line of that section only whose key is key by the
 * key rule (misc.h: white space and quotes around either do not count,
 * nor does case).  The walk stops there with
 * cur_key and cur_value set.  Cheap on an image already searched: headers
 * are found through a table built on the second find after a change. */
int _duzavo_cfg_find(cfg_t *cfg, const char *section, const char *key);

/* Edits in memory: key and value set key = value (the section is appended
 * when missing, a new key goes at the end of the section); value NULL
 * deletes the key and its attached comment lines; key NULL deletes the
 * section with the attached comment lines above it.  Keys are compared as
 * _duzavo_cfg_find compares them.  Nothing to delete: 0, unchanged. */
int _duzavo_cfg_write(cfg_t *cfg, const char *section, const char *key,
                      const char *value);

/* Writes a modified image to its path (an unmodified one is not written).
 * The file is replaced atomically: a temporary file in the same folder is
 * written, synced, given the old file's mode (and owner, where allowed) and
 * renamed over it; a symbolic link is followed to the file it names.  A
 * path that names anything but a regular file is not replaced.  The
 * temporaries that interrupted rewrites of processes no longer running
 * left beside the file are removed first.  An
 * entry whose text would not read back as the same entry (a line end in
 * any text, ']' in a section name, '=' in a key, a key that would begin a
 * header, comment or continuation) fails the commit.  On failure the old
 * file stays whole and the image stays modified: -1. */
int _duzavo_cfg_commit(cfg_t *cfg);

/* Opens an image by logical name: exactly "odbc.ini" or "ODBC.INI" (or
 * the same with a leading dot, ".odbc.ini") means the odbc.ini of the
 * current scope, "odbcinst.ini" or "ODBCINST.INI" (or ".odbcinst.ini") the
 * odbcinst.ini (_davovur_getinifile); any other name, and every name with
 * a '/', is a path, which without create must be readable.  So a file data
 * source path is never taken for a configuration file.  The user's own
 * files are created 0600. */
int _duzavo_cfg_search_init(cfg_t **out, const char *name, int create);

/* Lists into buf (size >= 1) the names of all headers, or the keys of one
 * section, each with its zero byte, and one more zero byte ending the
 * list.  The buffer always ends in two zero bytes (or one, when size is 1):
 * a name that does not fit is cut, and then the result is size-1.  Returns
 * the bytes used, the final zero byte not counted. */
int _duzavo_list_sections(const cfg_t *cfg, char *buf, int size);
int _duzavo_list_entries(cfg_t *cfg, const char *section, char *buf, int size);

/* ---- Driver and translator installation (inifile_install.cpp) ----
 *
 * Exported for setup programs and drivers.  They edit images the caller
 * opened (inst: odbcinst.ini, dsn: odbc.ini) and commit nothing; 1 on
 * success, 0 at the first failure, with what was written before it left
 * in the images.  Text that would not read back as the entry written (a
 * line end, a ']' in a name, a key that is empty, holds '=' or begins a
 * header, comment or continuation) fails the call rather than reaching
 * the image.  driver: 1 a driver ("ODBC Drivers", key "Driver"), 0 a
 * translator ("ODBC Translators", key "Translator"). */

/* Installs the component name from the setup file at setup_path: the name
 * must be listed in the setup file's "ODBC Drivers" or "ODBC Translators";
 * its section's quoted keys give the text between the first two commas of
 * their value ("1,/usr/lib/x.so,y" gives "/usr/lib/x.so", untrimmed); the
 * library path and "Setup" must have a non-empty one.  A driver's
 * "<name>-Keys" section is copied as it stands, except "CreateDSN", which
 * runs do_create_dsns.  The component's old section is deleted first. */
__attribute__((visibility("default"))) int install_from_ini(
    cfg_t *inst, cfg_t *dsn, const char *setup_path, const char *name, int driver);

/* Installs from terminated strings ended by an empty one: the component's
 * name, then key=value strings, each written into its section ("CreateDSN"
 * of a driver runs do_create_dsns with the library path named before it).
 * 0 unless the library path key was among them. */
__attribute__((visibility("default"))) int install_from_string(
    cfg_t *inst, cfg_t *dsn, const char *strings, int driver);

/* For each name of the comma-separated list (blanks and tabs around a
 * name dropped; empty items passed over): name = driver_name in "ODBC Data Sources", then, when the
 * name passes ValidDSN, a new section of that name holding only "Driver" =
 * driver_path.  Every data source gets its section, also one named like a
 * section of inst, so that it can be connected to. */
__attribute__((visibility("default"))) int do_create_dsns(
    cfg_t *dsn, cfg_t *inst, const char *driver_path, const char *names,
    const char *driver_name);

}  // extern "C"

/* ---- Read-only use of an image that several threads share ----
 *
 * An image that nobody edits may be read by several threads at once
 * through these, which change nothing in it (the walk and _duzavo_cfg_find
 * move its cursor).  _duzavo_cfg_index builds the section table at once,
 * before the image is shared, so that no look-up builds it later. */
void _duzavo_cfg_index(cfg_t *cfg);
/* The value of the first key line of the first section named section
 * that matches key, as _duzavo_cfg_find finds it; NULL when there is
 * none. */
const char *_duzavo_cfg_lookup(const cfg_t *cfg, const char *section, const char *key);
/* The key list of _duzavo_list_entries. */
int _duzavo_cfg_list_keys(const cfg_t *cfg, const char *section, char *buf, int size);

/* Whether the file whose status is st is the file the image was read
 * from, as it was then, and the image is trusted to tell (cfg_file_stamp):
 * a reload would read what the image holds. */
bool _duzavo_cfg_unchanged(const cfg_t *cfg, const struct stat *st);

/* The path that a logical name or path opens in the given scope
 * (DSN_SCOPE_USER or DSN_SCOPE_SYSTEM), as _duzavo_cfg_search_init takes
 * it: buf (size bytes) holds a resolved configuration file; NULL when no
 * file applies or a path without create is not readable.  *user_file,
 * when given, tells one of the user's own files. */
const char *_duzavo_cfg_resolve(const char *name, int create, unsigned short scope,
                                char *buf, int size, bool *user_file);
/* _duzavo_cfg_search_init in the given scope. */
int _duzavo_cfg_search_init_scope(cfg_t **out, const char *name, int create,
                                  unsigned short scope);

/* Test hooks: called with the path each time a file is read from disk
 * (not for an image reused), and the clock that says how old a file's
 * last change is (CLOCK_REALTIME when NULL). */
extern void (*_duzavo_cfg_load_hook)(const char *path);
extern void (*_duzavo_cfg_clock_hook)(struct timespec *now);

/* Whether text can be written as a section name, key or value and read
 * back the same (see _duzavo_cfg_commit); NULL is fine. */
bool _duzavo_cfg_section_ok(const char *text);
bool _duzavo_cfg_key_ok(const char *text);
bool _duzavo_cfg_value_ok(const char *text);

/* Whether a key or value that the installer API is asked to write reads
 * back exactly as given: the value through the file's reader (no comment
 * mark at its start or after a blank, no blanks at its ends, no line end),
 * the key also by the key rule (misc.h: no white space or quotes around
 * it, not empty).  What does not is refused rather than written, since
 * the file format has no way to quote it. */
bool _duzavo_cfg_key_reads_back(const char *key);
bool _duzavo_cfg_value_reads_back(const char *value);

#endif  // VURI_REDUDEDA_INIFILE_H
