/*
 * wipe.cpp - memory that may hold a password (wipe.h).
 */
#include "wipe.h"

#include <stdlib.h>
#include <string.h>

namespace {

size_t wide_chars(const SQLWCHAR *s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

}  // namespace

void _duzavo_free_wiped(void *p, size_t bytes) {
  if (p == nullptr) return;
  // The compiler may drop a plain memset just before free as a dead store; explicit_bzero is kept.
  explicit_bzero(p, bytes);
  free(p);
}

void _duzavo_free_wiped_text(char *s) {
  if (s != nullptr) _duzavo_free_wiped(s, strlen(s));
}

void _duzavo_free_wiped_wtext(SQLWCHAR *s) {
  if (s != nullptr) _duzavo_free_wiped(s, wide_chars(s) * sizeof(SQLWCHAR));
}

void _duzavo_wipe_string(std::string *s) {
  // Capacity rather than size, so the tail of an earlier, longer value is wiped too.
  explicit_bzero(s->data(), s->capacity());
  s->clear();
}

void dm_wiped_block::reset_text(char *s) {
  reset(s, s != nullptr ? strlen(s) + 1 : 0);
}

void dm_wiped_block::reset_wtext(SQLWCHAR *s) {
  // Counts bytes, terminator included: three characters of a 2-byte SQLWCHAR give (3 + 1) * 2 = 8.
  reset(s, s != nullptr ? (wide_chars(s) + 1) * sizeof(SQLWCHAR) : 0);
}
