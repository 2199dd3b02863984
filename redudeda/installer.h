/*
 * installer.h - helpers shared by the installer functions.
 */
#ifndef VURI_REDUDEDA_INSTALLER_H
#define VURI_REDUDEDA_INSTALLER_H

#include <stdlib.h>

#include "sql.h"
#include "unicode.h"

/* A UTF-8 copy of one wide argument, freed with the holder.  A NULL
 * argument stays NULL; set() fails only when a conversion runs out of
 * memory. */
class Utf8Arg {
 public:
  Utf8Arg() = default;
  Utf8Arg(const Utf8Arg &) = delete;
  Utf8Arg &operator=(const Utf8Arg &) = delete;
  ~Utf8Arg() { free(text_); }
  bool set(const SQLWCHAR *wide) {
    if (wide == nullptr) return true;
    text_ = dm_SQL_WtoU8(wide, SQL_NTS);
    return text_ != nullptr;
  }
  const char *get() const { return text_; }

 private:
  char *text_ = nullptr;
};

/* A narrow result buffer for a wide call, freed with the holder. */
class NarrowBuffer {
 public:
  NarrowBuffer() = default;
  NarrowBuffer(const NarrowBuffer &) = delete;
  NarrowBuffer &operator=(const NarrowBuffer &) = delete;
  ~NarrowBuffer() { free(data_); }
  /* size bytes for the narrow call and one spare, holding "". */
  bool make(size_t size) {
    data_ = static_cast<char *>(malloc(size + 1));
    if (data_ != nullptr) data_[0] = '\0';
    return data_ != nullptr;
  }
  char *get() const { return data_; }

 private:
  char *data_ = nullptr;
};

#endif  // VURI_REDUDEDA_INSTALLER_H
