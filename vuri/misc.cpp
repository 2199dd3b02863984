/*
 * misc.cpp - the process-wide lock, start-up, the live-handle registry and
 * the function index.
 *
 * The registry is what makes a handle check safe and cheap: the check asks
 * whether the pointer the application passed is a handle the driver
 * manager handed out and has not freed, without reading memory that is not
 * ours and without a lock.  Records are kept in cells of chunks that are
 * never given back (vuri.h); the chunk table answers whether a pointer
 * starts a cell and of which type, and the cell's busy word whether a
 * live handle is in it.  The table is an open-addressing hash table of
 * chunk numbers, probed linearly, that only grows: slots are written once
 * (info before the chunk number, with release order), and a grown table is
 * published whole while the one it replaces stays readable (tables are
 * small: one slot per 64 KiB of records).
 */
#include <errno.h>
#include <sched.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#endif

#include <new>

#include "vuri.h"

#if defined(__SANITIZE_ADDRESS__)
#define VURI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VURI_ASAN 1
#endif
#endif
#ifdef VURI_ASAN
#include <sanitizer/asan_interface.h>
#endif

pthread_mutex_t duzavo_global_lock = PTHREAD_MUTEX_INITIALIZER;
int _duzavo_initialized = 0;

void Init_Vuri(void) {
  DM_LOCK();
  if (_duzavo_initialized == 0) _duzavo_initialized = 1;
  DM_UNLOCK();
}

void Done_Vuri(void) {}

void _duzavo_backoff(unsigned round) {
  if (round < 16) {
    sched_yield();
    return;
  }
  unsigned shift = round - 16 < 10 ? round - 16 : 10;
  struct timespec ts = {0, (long)(1000u << shift)};
  nanosleep(&ts, nullptr);
}

const char *const odbcapi_symtab[DM_FN_COUNT] = {
    "UNKNOWN FUNCTION",
#define DM_FN_NAME(name) #name,
    DM_FUNCTIONS(DM_FN_NAME)
#undef DM_FN_NAME
};

/* ------------------------------------------------------------------------
 * The registry.  The readers are in vuri.h; everything here that changes
 * the chunk table or the shared free lists runs under registry_lock,
 * which nothing else takes and which is held only for list work.
 * --------------------------------------------------------------------- */
namespace {

pthread_mutex_t registry_lock = PTHREAD_MUTEX_INITIALIZER;

/* The first table: empty, so that a reader never meets NULL. */
dm_chunk_slot initial_slots[1];
const dm_chunk_table initial_table = {0, initial_slots, nullptr};
size_t chunks_used = 0;

/* Cells by type: the log2 of the cell size, the shared free list, and the
 * constructor that makes a cell's first record, when its chunk is made. */
struct cell_kind {
  unsigned shift;
  dm_handle_t *free_list;
  dm_handle_t *(*construct)(void *);
};

template <class H>
dm_handle_t *construct_cell(void *p) {
  return new (p) H; /* free: dm_busy_word */
}

cell_kind kinds[5] = {
    {0, nullptr, nullptr},
    {dm_cell_shift<dm_henv_t>(), nullptr, construct_cell<dm_henv_t>},
    {dm_cell_shift<dm_hdbc_t>(), nullptr, construct_cell<dm_hdbc_t>},
    {dm_cell_shift<dm_hstmt_t>(), nullptr, construct_cell<dm_hstmt_t>},
    {dm_cell_shift<dm_hdesc_t>(), nullptr, construct_cell<dm_hdesc_t>},
};
static_assert(alignof(dm_hstmt_t) <= 64 && alignof(dm_hdbc_t) <= 64,
              "records fit their cells' alignment");
static_assert(dm_first_cell(dm_type_shift(SQL_HANDLE_ENV)) <= kDmChunkBytes / 4 &&
                  dm_first_cell(dm_type_shift(SQL_HANDLE_DESC)) <= kDmChunkBytes / 4,
              "the pin words of the smallest cells take a quarter of a chunk at most");

/*
 * Under AddressSanitizer a free cell is poisoned but for its busy word,
 * free-list link and owner word (the only fields read while it holds no
 * record), so that a record used after its handle was freed is reported as it would be had
 * its memory been given back.  The pin words, outside the cells, are never
 * poisoned.
 */
static_assert(offsetof(dm_handle_t, busy) % 8 == 0 &&
                  offsetof(dm_handle_t, cell_next) ==
                      offsetof(dm_handle_t, busy) + 8 &&
                  offsetof(dm_handle_t, owner) ==
                      offsetof(dm_handle_t, cell_next) + 8,
              "the fields a free cell keeps lie side by side");
void poison_cell(dm_handle_t *h, size_t size, bool on) {
#ifdef VURI_ASAN
  char *cell = reinterpret_cast<char *>(h);
  size_t keep = offsetof(dm_handle_t, busy);
  size_t after = offsetof(dm_handle_t, owner) + sizeof(h->owner);
  if (on) {
    ASAN_POISON_MEMORY_REGION(cell, keep);
    ASAN_POISON_MEMORY_REGION(cell + after, size - after);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(cell, size);
  }
#else
  (void)h;
  (void)size;
  (void)on;
#endif
}

/* Puts a chunk number into a table that has room. */
void put_slot(dm_chunk_slot *slots, uintptr_t mask, uintptr_t chunk,
              uint32_t info) {
  uintptr_t i = dm_chunk_hash(chunk) & mask;
  while (slots[i].chunk.load(std::memory_order_relaxed) != 0)
    i = (i + 1) & mask;
  slots[i].info.store(info, std::memory_order_relaxed);
  slots[i].chunk.store(chunk, std::memory_order_release);
}

/* Records a new chunk, growing the table first when it is half full;
 * -1 without memory.  registry_lock held. */
int add_chunk(uintptr_t chunk, uint32_t info) {
  const dm_chunk_table *t = _duzavo_chunks.load(std::memory_order_relaxed);
  if ((chunks_used + 1) * 2 > t->mask + 1) {
    uintptr_t size = (t->mask + 1) * 4;
    if (size < 64) size = 64;
    dm_chunk_table *grown = new (std::nothrow) dm_chunk_table;
    dm_chunk_slot *slots = new (std::nothrow) dm_chunk_slot[size];
    if (grown == nullptr || slots == nullptr) {
      delete grown;
      delete[] slots;
      return -1;
    }
    grown->mask = size - 1;
    grown->slots = slots;
    grown->older = t;
    for (uintptr_t i = 0; i <= t->mask; i++) {
      uintptr_t c = t->slots[i].chunk.load(std::memory_order_relaxed);
      if (c != 0)
        put_slot(slots, grown->mask, c,
                 t->slots[i].info.load(std::memory_order_relaxed));
    }
    /* The old table stays (linked from the new one): a reader may still
     * be probing it, and it still answers rightly for every chunk it
     * holds. */
    _duzavo_chunks.store(grown, std::memory_order_release);
    t = grown;
  }
  put_slot(t->slots, t->mask, chunk, info);
  chunks_used++;
  return 0;
}

/* A new chunk of cells of the type, its pin words zero and all its cells
 * on the shared free list; -1 without memory.  registry_lock held. */
int grow_kind(int type) {
  cell_kind &k = kinds[type];
  char *mem = static_cast<char *>(aligned_alloc(kDmChunkBytes, kDmChunkBytes));
  if (mem == nullptr) return -1;
  size_t cell = size_t{1} << k.shift;
  size_t first = dm_first_cell(k.shift);
  for (size_t i = 0; i < (kDmChunkBytes >> k.shift); i++)
    new (mem + i * kDmPinStride) std::atomic<uint32_t>(0);
  uintptr_t chunk = reinterpret_cast<uintptr_t>(mem) >> kDmChunkShift;
  if (add_chunk(chunk, (uint32_t)type | (k.shift << 8)) != 0) {
    free(mem);
    return -1;
  }
  for (size_t off = kDmChunkBytes; off >= first + cell; off -= cell) {
    dm_handle_t *h = k.construct(mem + off - cell);
    h->cell_next = k.free_list;
    k.free_list = h;
    poison_cell(h, cell, true);
  }
  return 0;
}

/*
 * Each thread keeps up to kCacheMost free cells of each type, taken from
 * and given back to the shared lists kCacheBatch at a time, so that a
 * thread that makes and frees handles (a statement for each query) meets
 * no other thread.  The cache is plain thread-local data (no constructor
 * or destructor runs for it, so reaching it costs no guard); a thread
 * that ends gives its cells back through a thread-local guard made at its
 * first use, after which its calls use the shared lists.  The guard is a
 * C++ thread-local object rather than a pthread key: the C++ runtime
 * keeps this library loaded until every thread's destructors have run, so
 * an application that unloads the driver manager while a thread that
 * used it lives on does not call into unloaded code when that thread
 * ends.
 */
constexpr unsigned kCacheBatch = 8;
constexpr unsigned kCacheMost = 2 * kCacheBatch;

struct cell_cache {
  dm_handle_t *head[5];
  unsigned count[5];
  bool guarded; /* the guard will empty it */
  bool ended;   /* emptied at the thread's end: use the shared lists */
};
thread_local cell_cache tl_cells;

/* Moves up to n cells of the type from the cache to the shared list.
 * registry_lock held. */
void drain(cell_cache *c, int type, unsigned n) {
  while (n-- > 0 && c->head[type] != nullptr) {
    dm_handle_t *h = c->head[type];
    c->head[type] = h->cell_next;
    c->count[type]--;
    h->cell_next = kinds[type].free_list;
    kinds[type].free_list = h;
  }
}

struct cache_guard {
  ~cache_guard() {
    cell_cache *c = &tl_cells;
    pthread_mutex_lock(&registry_lock);
    for (int type = SQL_HANDLE_ENV; type <= SQL_HANDLE_DESC; type++)
      drain(c, type, kCacheMost + 1);
    pthread_mutex_unlock(&registry_lock);
    c->ended = true;
  }
};

/* The calling thread's cache, or NULL once its thread has ended. */
cell_cache *my_cache() {
  cell_cache *c = &tl_cells;
  if (c->ended) return nullptr;
  if (!c->guarded) {
    static thread_local cache_guard guard;
    (void)guard;
    c->guarded = true;
  }
  return c;
}

}  // namespace

std::atomic<const dm_chunk_table *> _duzavo_chunks{&initial_table};
__thread dm_chunk_seen _duzavo_chunk_seen __attribute__((tls_model("initial-exec"))) = {0, 0};

dm_handle_t *_duzavo_cell_take(int type) {
  if (type < SQL_HANDLE_ENV || type > SQL_HANDLE_DESC) return nullptr;
  cell_kind &k = kinds[type];
  cell_cache *c = my_cache();
  dm_handle_t *h = nullptr;
  if (c != nullptr && c->head[type] != nullptr) {
    h = c->head[type];
    c->head[type] = h->cell_next;
    c->count[type]--;
  } else {
    pthread_mutex_lock(&registry_lock);
    if (k.free_list == nullptr && grow_kind(type) != 0) {
      pthread_mutex_unlock(&registry_lock);
      return nullptr;
    }
    h = k.free_list;
    k.free_list = h->cell_next;
    /* Some more for this thread's next records. */
    for (unsigned i = 0; c != nullptr && i < kCacheBatch && k.free_list; i++) {
      dm_handle_t *more = k.free_list;
      k.free_list = more->cell_next;
      more->cell_next = c->head[type];
      c->head[type] = more;
      c->count[type]++;
    }
    pthread_mutex_unlock(&registry_lock);
  }
  h->cell_next = nullptr;
  poison_cell(h, size_t{1} << k.shift, false);
  return h;
}

void _duzavo_cell_give(dm_handle_t *h) {
  int type = dm_cell_type(h);
  if (type == 0) return;
  poison_cell(h, size_t{1} << kinds[type].shift, true);
  cell_cache *c = my_cache();
  if (c == nullptr) {
    pthread_mutex_lock(&registry_lock);
    h->cell_next = kinds[type].free_list;
    kinds[type].free_list = h;
    pthread_mutex_unlock(&registry_lock);
    return;
  }
  h->cell_next = c->head[type];
  c->head[type] = h;
  if (++c->count[type] > kCacheMost) {
    pthread_mutex_lock(&registry_lock);
    drain(c, type, kCacheBatch);
    pthread_mutex_unlock(&registry_lock);
  }
}

int _duzavo_handle_register(void *h, int type) {
  if (h == nullptr || dm_cell_type(h) != type) return -1;
  static_cast<dm_handle_t *>(h)->busy.store(DM_BUSY_IDLE,
                                            std::memory_order_release);
  return 0;
}

void _duzavo_handle_unregister(void *h) {
  if (h == nullptr || dm_cell_type(h) == 0) return;
  dm_handle_t *head = static_cast<dm_handle_t *>(h);
  dm_claim_harden(head);
  head->busy.store(DM_BUSY_FREE, std::memory_order_seq_cst);
}

/*
 * The process-wide barrier that revokes a bias: every running thread of
 * the process executes a full memory barrier before it returns (the
 * others pass one when they are next scheduled).  The process registers
 * for it once; where the kernel refuses, biases are never given.
 */
static bool barrier_registered() {
#if defined(__linux__) && defined(__NR_membarrier)
  static const bool ok = [] {
    long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    long need = MEMBARRIER_CMD_GLOBAL | MEMBARRIER_CMD_PRIVATE_EXPEDITED;
    return cmds >= 0 && (cmds & need) == need &&
           syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  }();
  return ok;
#else
  return false;
#endif
}

static void process_barrier() {
#if defined(__linux__) && defined(__NR_membarrier)
  /* The process registered before it gave any bias.  A child made by
   * fork is not registered (the kernel forgets it) and registers now;
   * should that fail, the global barrier, slower but needing nothing,
   * serves. */
  for (;;) {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
    if (errno == EINTR) continue;
    if (errno == EPERM &&
        syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0)
      continue;
    break;
  }
  while (syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0) != 0 && errno == EINTR) {
  }
#endif
}

/*
 * The inside slots.  A slot is never given back to the allocator, since
 * an owner word names it for as long as the handle lives; a thread that
 * ends puts its slot on the pool, where the next thread that needs one
 * takes it.  The pool's lock orders the ended thread's writes before
 * those of the thread that takes its slot up.
 */
__thread dm_inside_slot *_duzavo_slot __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {
pthread_mutex_t slot_lock = PTHREAD_MUTEX_INITIALIZER;
dm_inside_slot *slot_pool = nullptr;
/* Set when the thread's slot was given back: a claim made by its later
 * exit work (another library's thread-exit code calling in) takes none. */
thread_local bool slot_given_back = false;

/* Gives the thread's slot back at its end (a thread_local's destructor,
 * like the cell cache's guard, which also keeps this library loaded while
 * a thread that has one lives). */
struct slot_guard {
  ~slot_guard() {
    dm_inside_slot *slot = _duzavo_slot;
    _duzavo_slot = nullptr;
    slot_given_back = true;
    /* A thread that ends inside a handle leaves it busy for good, as a
     * claimed busy word would; its slot stays with it. */
    if (slot == nullptr || slot->in.load(std::memory_order_relaxed) != nullptr) return;
    pthread_mutex_lock(&slot_lock);
    slot->next_free = slot_pool;
    slot_pool = slot;
    pthread_mutex_unlock(&slot_lock);
  }
};

/* The calling thread's slot, taken now if it has none; NULL without
 * memory, in a thread's exit work, or where no bias is ever given. */
dm_inside_slot *my_slot() {
  if (_duzavo_slot != nullptr) return _duzavo_slot;
  if (slot_given_back || !barrier_registered()) return nullptr;
  pthread_mutex_lock(&slot_lock);
  dm_inside_slot *slot = slot_pool;
  if (slot != nullptr) slot_pool = slot->next_free;
  pthread_mutex_unlock(&slot_lock);
  if (slot == nullptr) slot = new (std::nothrow) dm_inside_slot;
  if (slot == nullptr) return nullptr;
  static thread_local slot_guard guard;
  (void)guard;
  _duzavo_slot = slot;
  return slot;
}
}  // namespace

/* The run of claims by one thread that biases a revoked handle to it: 64
 * after the first revocation, doubled by each one after, at most 2^20. */
static const uint32_t kFirstRun = 64;
static const uint32_t kLongestRun = uint32_t{1} << 20;

/*
 * The claimer holds h's busy word (DM_BUSY_HELD) and owner is not its own
 * slot: gives a first bias, revokes another thread's, and counts the run
 * that biases a revoked handle to this thread.  False when the thread
 * whose slot owner names is inside h.
 */
static bool settle_claim(dm_handle_t *h, uintptr_t owner) {
  dm_inside_slot *me = my_slot();
  uintptr_t mine = reinterpret_cast<uintptr_t>(me);
  if (owner == DM_OWNER_NONE) {
    /* A first claim: no thread has had a bias, so none is inside by one. */
    if (me != nullptr)
      h->owner.store(mine, std::memory_order_relaxed);
    else if (!barrier_registered())
      h->owner.store(DM_OWNER_SHARED, std::memory_order_relaxed);
    return true;
  }
  if (owner == DM_OWNER_SHARED) return true;
  dm_inside_slot *slot = dm_owner_slot(owner);
  if ((owner & DM_OWNER_REVOKED) == 0 && slot != me) {
    /* Another thread's bias (or one whose thread has ended): revoked
     * before its slot is read, see vuri.h. */
    h->owner.store(owner | DM_OWNER_REVOKED, std::memory_order_seq_cst);
    process_barrier();
    h->run_slot = 0;
    h->run_claims = 0;
    h->run_needed = h->run_needed == 0 ? kFirstRun
                    : h->run_needed < kLongestRun ? 2 * h->run_needed
                                                  : kLongestRun;
  }
  if (slot->in.load(std::memory_order_acquire) == h) return false;
  if (me == nullptr || (owner & DM_OWNER_REVOKED) == 0) return true;
  /* A claim on a revoked handle, whose old owner is not inside and cannot
   * come in by its bias again: it counts towards the run. */
  if (h->run_slot != mine) {
    h->run_slot = mine;
    h->run_claims = 1;
  } else if (++h->run_claims >= h->run_needed) {
    h->owner.store(mine, std::memory_order_relaxed);
  }
  return true;
}

bool _duzavo_claim_word(dm_handle_t *h, int32_t as) {
  int32_t idle = DM_BUSY_IDLE;
  if (!h->busy.compare_exchange_strong(idle, DM_BUSY_HELD,
                                       std::memory_order_acquire,
                                       std::memory_order_relaxed))
    return false;
  uintptr_t owner = h->owner.load(std::memory_order_relaxed);
  dm_inside_slot *me = _duzavo_slot;
  bool ok = me != nullptr && owner == reinterpret_cast<uintptr_t>(me)
                /* Biased to this thread, which is inside h only if it
                 * calls in again from inside. */
                ? me->in.load(std::memory_order_relaxed) != h
                : settle_claim(h, owner);
  if (!ok) {
    h->busy.store(DM_BUSY_IDLE, std::memory_order_release);
    return false;
  }
  if (as != DM_BUSY_HELD) h->busy.store(as, std::memory_order_relaxed);
  return true;
}

/* A claimer settling holds the busy word only until it has read the slot,
 * which it finds holding h: it is waited out.  A busy word already free
 * (the handle unregistered) is left so. */
void _duzavo_claim_harden(dm_handle_t *h) {
  for (unsigned round = 0;; round++) {
    int32_t seen = DM_BUSY_IDLE;
    if (h->busy.compare_exchange_weak(seen, DM_BUSY_CALL,
                                      std::memory_order_acquire,
                                      std::memory_order_relaxed) ||
        seen == DM_BUSY_FREE)
      break;
    _duzavo_backoff(round);
  }
  _duzavo_slot->in.store(nullptr, std::memory_order_release);
}

void _duzavo_wait_unpinned(dm_handle_t *h, int type, int unlock) {
  std::atomic<uint32_t> *w = dm_pin_word(h, dm_type_shift(type));
  w->fetch_add(kDmPinWaiter, std::memory_order_seq_cst);
  for (unsigned round = 0; w->load(std::memory_order_seq_cst) % kDmPinWaiter != 0; round++) {
    if (unlock) DM_UNLOCK();
    _duzavo_backoff(round);
    if (unlock) DM_LOCK();
  }
  w->fetch_sub(kDmPinWaiter, std::memory_order_release);
}

/* The pinner's step back: its pin taken out again while a waiter is
 * there, for about as long as the waiter's own longest sleep a few times
 * over, then pinned whatever the word says. */
void _duzavo_pin_defer(std::atomic<uint32_t> *w) {
  for (unsigned round = 0; round < 30; round++) {
    w->fetch_sub(1, std::memory_order_release);
    _duzavo_backoff(round);
    if (w->fetch_add(1, std::memory_order_seq_cst) < kDmPinWaiter) return;
  }
}

int _duzavo_claim_after_hold(dm_handle_t *h) {
  for (unsigned round = 0;; round++) {
    if (dm_try_claim(h)) return 1;
    int32_t b = dm_busy_seen(h);
    if (b != DM_BUSY_HELD && b != DM_BUSY_IDLE) return 0;
    _duzavo_backoff(round);
  }
}

/*
 * The slow road of a claim.  The cell is pinned while it is looked at, so
 * that a handle found live here can take the S1010 of a refused call even
 * when its free is running: the record stays until the pin goes, and the
 * running call's own pushes meet it under the handle's diagnostic guard.
 * A handle whose free is inside (closing for the free) is not refused but
 * waited out, unpinned: the free waits for the pins to go, and calls that
 * kept coming in and pinning the cell to take their S1010 would keep it
 * waiting for ever.  The free then ends (the handle is gone) or is refused
 * (the call goes on as on any handle).
 */
int _duzavo_claim_slow(dm_handle_t *h, int type) {
  if (dm_cell_type(h) != type) return -1;
  for (unsigned round = 0;; round++) {
    if (!dm_pin(h, type)) return -1;
    int got = -2;
    int32_t b = DM_BUSY_IDLE;
    if (dm_try_claim(h)) {
      got = 0;
    } else {
      b = dm_busy_seen(h);
      if (b == DM_BUSY_FREE) {
        got = -1;
      } else if (b == DM_BUSY_CALL && dm_closing(h) != DM_CLOSING_FREE) {
        _duzavo_post_error(h, en_S1010);
        got = 1;
      }
    }
    dm_unpin(h, type);
    if (got != -2) return got;
    /* Held for the driver manager's own work, which ends soon and which
     * no call is refused for, or a free inside; or released between the
     * two looks, and tried again at once. */
    if (b != DM_BUSY_IDLE) _duzavo_backoff(round);
  }
}

dm_handle_t *dm_pin_any(int type, const void *p) {
  if (type < SQL_HANDLE_ENV || type > SQL_HANDLE_DESC || dm_cell_type(p) != type)
    return nullptr;
  dm_handle_t *h = static_cast<dm_handle_t *>(const_cast<void *>(p));
  if (!dm_pin(h, type)) return nullptr;
  if (dm_check_any(type, p) == h) return h;
  dm_unpin(h, type);
  return nullptr;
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
