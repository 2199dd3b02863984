// inicache.cpp - the shared images of configuration files (see inicache.h).
#include "inicache.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Bounds of the table: a process reads odbc.ini and odbcinst.ini of both
// scopes and a few file data sources; an odbc.ini of 100,000 data sources
// takes about 20 MB parsed.
const size_t kMaxFiles = 32;
const size_t kMaxBytes = 256u << 20;

struct Entry {
  std::string path;
  std::shared_ptr<const cfg_t> image;
  size_t bytes;
  uint64_t used;  // tick of the last use
};

struct Table {
  std::mutex mu;
  std::vector<Entry> entries;  // guarded by mu, like the two below
  size_t bytes = 0;
  uint64_t tick = 0;
};

// Never destroyed: a reader may still ask while the process exits.
Table &table() {
  static Table *t = new Table;
  return *t;
}

// What an image holds in memory, roughly: its text and entry array and
// its section table.
size_t bytes_of(const cfg_t *cfg) {
  return cfg->text_size + cfg->entry_capacity * sizeof(cfg_entry_t) + cfg->entry_count * 16;
}

// Images taken out of the table under its lock, freed after it is let go
// (a large image takes a while to free).
using Dropped = std::vector<std::shared_ptr<const cfg_t>>;

// Takes entry i out of the table; t.mu is held.
void erase_at(Table &t, size_t i, Dropped *dropped) {
  dropped->push_back(std::move(t.entries[i].image));
  t.bytes -= t.entries[i].bytes;
  t.entries.erase(t.entries.begin() + (long)i);
}

// Takes the entry of path out; t.mu is held.
void erase_path(Table &t, const char *path, Dropped *dropped) {
  for (size_t i = 0; i < t.entries.size(); i++) {
    if (t.entries[i].path == path) {
      erase_at(t, i, dropped);
      return;
    }
  }
}

// Keeps the image of path in place of any other; t.mu is held.  Images
// used longest ago go while the table is over its bounds; one that alone
// is over them is not kept.
void keep(Table &t, const char *path, const std::shared_ptr<const cfg_t> &image,
          Dropped *dropped) {
  erase_path(t, path, dropped);
  size_t bytes = bytes_of(image.get());
  if (bytes > kMaxBytes) return;
  t.entries.push_back(Entry{path, image, bytes, ++t.tick});
  t.bytes += bytes;
  while (t.entries.size() > kMaxFiles || t.bytes > kMaxBytes) {
    size_t oldest = 0;
    for (size_t i = 1; i < t.entries.size(); i++)
      if (t.entries[i].used < t.entries[oldest].used) oldest = i;
    erase_at(t, oldest, dropped);
  }
}

void drop_image(cfg_t *cfg) { _duzavo_cfg_done(cfg); }

// A new image of the file at path; NULL on failure.  One that will be
// kept gets its section table now (one read alone walks the sections).
std::shared_ptr<const cfg_t> load(const char *path) {
  cfg_t *cfg = static_cast<cfg_t *>(calloc(1, sizeof(cfg_t)));
  if (cfg == nullptr) return nullptr;
  cfg->path = strdup(path);
  if (cfg->path == nullptr || _duzavo_cfg_refresh(cfg) < 0) {
    _duzavo_cfg_done(cfg);
    return nullptr;
  }
  if (cfg->stamp.trusted) _duzavo_cfg_index(cfg);
  try {
    return std::shared_ptr<const cfg_t>(cfg, drop_image);
  } catch (const std::bad_alloc &) {
    _duzavo_cfg_done(cfg);  // the shared_ptr frees nothing when it throws
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<const cfg_t> _duzavo_cfg_shared(const char *path) {
  if (path == nullptr) return nullptr;
  Table &t = table();
  try {
    Dropped dropped;  // freed after the lock, when this function returns
    struct stat st;
    bool regular = stat(path, &st) == 0 && S_ISREG(st.st_mode);
    {
      std::lock_guard<std::mutex> hold(t.mu);
      for (Entry &e : t.entries) {
        if (e.path != path) continue;
        if (regular && _duzavo_cfg_unchanged(e.image.get(), &st)) {
          e.used = ++t.tick;
          return e.image;
        }
        break;
      }
      if (!regular) {
        erase_path(t, path, &dropped);
        return nullptr;
      }
    }
    // Read and parsed without the table's lock: other readers of this and
    // other files go on meanwhile.  Two threads that miss at once both
    // read; the later image stays.
    std::shared_ptr<const cfg_t> image = load(path);
    std::lock_guard<std::mutex> hold(t.mu);
    if (image == nullptr || !image->stamp.trusted)
      erase_path(t, path, &dropped);
    else
      keep(t, path, image, &dropped);
    return image;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void _duzavo_cfg_forget(const char *path, const struct stat *old) {
  Table &t = table();
  Dropped dropped;
  try {
    std::lock_guard<std::mutex> hold(t.mu);
    dropped.reserve(t.entries.size());
    for (size_t i = t.entries.size(); i-- > 0;) {
      const cfg_t *cfg = t.entries[i].image.get();
      bool same_file = old != nullptr && cfg->stamp.dev == old->st_dev &&
                       cfg->stamp.ino == old->st_ino;
      if (same_file || (path != nullptr && t.entries[i].path == path))
        erase_at(t, i, &dropped);
    }
  } catch (const std::bad_alloc &) {
    // Only a reserve of at most kMaxFiles pointers can throw, before
    // anything is taken out; the kept images still show the old file's
    // state, which its replacement does not have.
  }
}
