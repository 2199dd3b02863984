/*
 * wipe.h - memory that may hold a password.
 *
 * A connect string may hold a password, and so may every copy the driver
 * manager makes of one: its conversions to the other width or to UTF-8,
 * its parsed image, the string merged with a file data source, the
 * dialog's answer, the driver's completed or browse string and the pool's
 * match keys; so may a password given to SQLConnect, and the pool's probe
 * statement.  Each such copy is wiped before its memory goes back, so that
 * no password lingers in freed memory, where a later allocation, a core
 * file or swap could show it.
 */
#ifndef VURI_WIPE_H
#define VURI_WIPE_H

#include <stddef.h>

#include <string>

#include <sqltypes.h>

/* Wipes the first bytes of a block from malloc and frees it; NULL is no
 * block. */
void _duzavo_free_wiped(void *p, size_t bytes);
/* Frees narrow or wide text wiped up to its terminator; NULL is none. */
void _duzavo_free_wiped_text(char *s);
void _duzavo_free_wiped_wtext(SQLWCHAR *s);
/* Wipes a string's whole buffer (its capacity, the short-string buffer
 * inside the object too) and empties it. */
void _duzavo_wipe_string(std::string *s);

/* A block from malloc that may hold a password, owned: wiped over the
 * size it was taken with, and freed, when it is replaced or goes. */
class dm_wiped_block {
 public:
  dm_wiped_block() = default;
  ~dm_wiped_block() { reset(); }
  dm_wiped_block(const dm_wiped_block &) = delete;
  dm_wiped_block &operator=(const dm_wiped_block &) = delete;

  /* Takes p, of the given size in bytes (NULL: none). */
  void reset(void *p = nullptr, size_t bytes = 0) {
    _duzavo_free_wiped(p_, bytes_);
    p_ = p;
    bytes_ = p != nullptr ? bytes : 0;
  }
  /* Takes narrow or wide text, to be wiped up to its terminator. */
  void reset_text(char *s);
  void reset_wtext(SQLWCHAR *s);
  void *get() const { return p_; }
  /* Gives the block to the caller, who wipes and frees it. */
  void *release() {
    void *p = p_;
    p_ = nullptr;
    bytes_ = 0;
    return p;
  }

 private:
  void *p_ = nullptr;
  size_t bytes_ = 0;
};

/* A std::string that may hold a password: wiped when it goes.  Build
 * it without growing it (reserve first), since a string that grows gives
 * its old buffer back unwiped. */
struct dm_wiped_string {
  std::string s;
  dm_wiped_string() = default;
  dm_wiped_string(const dm_wiped_string &) = delete;
  dm_wiped_string &operator=(const dm_wiped_string &) = delete;
  ~dm_wiped_string() { _duzavo_wipe_string(&s); }
};

#endif /* VURI_WIPE_H */
