/*
 * misc.cpp - the process-wide lock, start-up, the live-handle registry and
 * the function index.
 *
 * The registry is what makes a handle check safe: the check asks whether
 * the pointer the application passed is a handle the driver manager handed
 * out and has not freed, without reading the memory behind it.  It is an
 * open-addressing hash table of pointers with their handle types, probed
 * linearly, and guarded by duzavo_global_lock like every other
 * process-wide list.  A probe touches one or two cache lines; the table
 * only allocates when it grows.
 */
#include <stdlib.h>
#include <string.h>

#include "vuri.h"

pthread_mutex_t duzavo_global_lock = PTHREAD_MUTEX_INITIALIZER;
int _duzavo_initialized = 0;

void Init_Vuri(void) {
  DM_LOCK();
  if (_duzavo_initialized == 0) _duzavo_initialized = 1;
  DM_UNLOCK();
}

void Done_Vuri(void) {}

const char *const odbcapi_symtab[DM_FN_COUNT] = {
    "UNKNOWN FUNCTION",
#define DM_FN_NAME(name) #name,
    DM_FUNCTIONS(DM_FN_NAME)
#undef DM_FN_NAME
};

/* ------------------------------------------------------------------------
 * The registry.  A slot holds 0 (empty), kTombstone (a removed handle,
 * passed over by probes and reused by inserts) or a live pointer.
 * --------------------------------------------------------------------- */
namespace {

const uintptr_t kTombstone = 1;

struct Slot {
  uintptr_t key;
  int type;
};

struct Registry {
  Slot *slots = nullptr;
  size_t mask = 0;   /* capacity - 1; capacity is a power of two */
  size_t live = 0;   /* live handles */
  size_t used = 0;   /* live handles and tombstones */
};

Registry reg;

inline size_t slot_of(uintptr_t key, size_t mask) {
  /* Records are aligned, so the low bits carry nothing: multiply to mix. */
  return (size_t)((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

/* Rebuilds the table with the given capacity; -1 without memory. */
int rehash(size_t capacity) {
  Slot *fresh = (Slot *)calloc(capacity, sizeof(Slot));
  if (fresh == nullptr) return -1;
  size_t mask = capacity - 1;
  for (size_t i = 0; reg.slots != nullptr && i <= reg.mask; i++) {
    uintptr_t key = reg.slots[i].key;
    if (key == 0 || key == kTombstone) continue;
    size_t j = slot_of(key, mask);
    while (fresh[j].key != 0) j = (j + 1) & mask;
    fresh[j] = reg.slots[i];
  }
  free(reg.slots);
  reg.slots = fresh;
  reg.mask = mask;
  reg.used = reg.live;
  return 0;
}

}  // namespace

int _duzavo_handle_register(void *h, int type) {
  uintptr_t key = (uintptr_t)h;
  if (key == 0 || key == kTombstone) return -1;
  /* Keep at least half the slots empty, so that probes stay short and
   * every probe ends at an empty slot. */
  if (reg.slots == nullptr || (reg.used + 1) * 2 > reg.mask + 1) {
    size_t capacity = reg.slots == nullptr ? 64 : reg.mask + 1;
    while ((reg.live + 1) * 4 > capacity) capacity *= 2;
    if (rehash(capacity) != 0) return -1;
  }
  size_t i = slot_of(key, reg.mask);
  Slot *reuse = nullptr;
  for (;; i = (i + 1) & reg.mask) {
    Slot *s = &reg.slots[i];
    if (s->key == key) {
      s->type = type;
      return 0;
    }
    if (s->key == kTombstone && reuse == nullptr) reuse = s;
    if (s->key == 0) break;
  }
  if (reuse == nullptr) {
    reuse = &reg.slots[i];
    reg.used++;
  }
  reuse->key = key;
  reuse->type = type;
  reg.live++;
  return 0;
}

void _duzavo_handle_unregister(void *h) {
  uintptr_t key = (uintptr_t)h;
  if (reg.slots == nullptr || key == 0 || key == kTombstone) return;
  for (size_t i = slot_of(key, reg.mask);; i = (i + 1) & reg.mask) {
    Slot *s = &reg.slots[i];
    if (s->key == 0) return;
    if (s->key == key) {
      s->key = kTombstone;
      s->type = 0;
      reg.live--;
      return;
    }
  }
}

int _duzavo_handle_type(const void *h) {
  uintptr_t key = (uintptr_t)h;
  if (reg.slots == nullptr || key == 0 || key == kTombstone) return 0;
  for (size_t i = slot_of(key, reg.mask);; i = (i + 1) & reg.mask) {
    const Slot *s = &reg.slots[i];
    if (s->key == key) return s->type;
    if (s->key == 0) return 0;
  }
}

dm_handle_t *dm_check_any(int type, const void *p) {
  switch (type) {
    case SQL_HANDLE_ENV:
      return dm_check<dm_henv_t>(p);
    case SQL_HANDLE_DBC:
      return dm_check<dm_hdbc_t>(p);
    case SQL_HANDLE_STMT:
      return dm_check<dm_hstmt_t>(p);
    case SQL_HANDLE_DESC:
      return dm_check<dm_hdesc_t>(p);
    default:
      return nullptr;
  }
}
