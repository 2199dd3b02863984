/*
 * vuri.h - the driver manager's handle records, the process-wide lock,
 * the function index and the helpers every body shares.
 *
 * The four handle records (environment, connection, statement, descriptor)
 * begin with one head, dm_handle_t: the type tag, the newest diagnostic
 * record and the last return code, followed by the diagnostic cursor and
 * the bookkeeping the call discipline needs.  Code that only needs the head
 * treats any handle alike.
 *
 * Rules every module follows:
 *
 *  - Handle records live in the registry's cells (below): a constructor
 *    takes one with dm_handle_new, fills it and registers it with
 *    _duzavo_handle_register before handing it out (implicit descriptors
 *    too, since an application reaches them through SQLGetStmtAttr); a
 *    destructor calls _duzavo_handle_unregister, sets the tag to 0 and
 *    gives the cell back with dm_handle_delete, which first waits until no
 *    thread has the cell pinned.  A handle is valid exactly while it is
 *    registered, and a check never reads memory that is not one of our
 *    cells.
 *  - A call is inside a connection, statement or descriptor only while it
 *    holds the handle's claim (dm_try_claim ... dm_release: its busy word,
 *    or its thread's inside slot for a handle biased to it).  The
 *    claim is what makes the handle's own fields the call's: everything a
 *    record holds that no other thread reads is written only by the
 *    thread that holds its claim.  The few fields another thread may read
 *    meanwhile (the last return code, a connection's and a statement's
 *    state, a statement's marker) are relaxed atomics; the records are
 *    under the handle's diagnostic guard.
 *  - A thread that works on a handle without claiming it (a transaction
 *    on a connection, a diagnostic call, SQLCancel, the S1010 of a refused
 *    call) pins the handle's cell first (dm_pin): a pinned record is not
 *    destroyed, and the driver handle behind it is not released, until the
 *    pin is dropped.  Whoever ends a driver handle or a record marks the
 *    handle closing and waits for the pins to go (dm_close_wait); a pinner
 *    that finds the handle closing leaves its driver alone.
 *  - A connection's lists (its statements and explicit descriptors) and
 *    its statements' descriptor slots are guarded by the connection's own
 *    list_lock, and so are the holds of its statements and descriptors.
 *    A record on such a list is alive: it is unlinked, under the lock,
 *    before it is destroyed.
 *  - duzavo_global_lock guards what is process-wide: the environments and
 *    their lists (connections, per-driver environments, pool), the
 *    process-wide counters and settings, the driver libraries and the
 *    trace.  Connections are made and freed, connected and disconnected
 *    under it.  The common road of a call takes it only while tracing is
 *    on (entry.h), and statement and descriptor allocation and freeing,
 *    transactions and the diagnostic calls never take it.  It is not
 *    recursive: code holding it never calls a public entry.
 *  - Lock order: duzavo_global_lock, then an environment's conn_lock,
 *    then a connection's list_lock, then a handle's diag_lock, then its
 *    herr_lock or a per-driver mutex.  Pins are taken anywhere and never
 *    wait; a thread that waits for pins to go holds no conn_lock,
 *    list_lock, diag_lock or herr_lock.
 *  - A record is never freed or unlinked, and no list of it changed, while
 *    another thread is inside a call on it: a free claims the handle (and
 *    what goes with it) first and keeps the claim until the record is
 *    gone; a handle another call holds is refused.
 *  - A handle's diagnostic list is changed and read only through the
 *    helpers below (_duzavo_post_error, _duzavo_clear_diag, ...), which
 *    take the handle's own diagnostic guard: a refused call pushes S1010
 *    while the running call's body may push at the same moment.
 *
 * Layout of each record: the fields the standard's handle needs, then a
 * block marked "Later work adds fields here" where the module that owns
 * the record adds what it needs.
 */
#ifndef VURI_VURI_H
#define VURI_VURI_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "herr.h"

/* Marks a definition as part of the exported ODBC API. */
#define DM_EXPORT extern "C" __attribute__((visibility("default")))

/* The steps of the common road of a call, always inlined into it; and the
 * whole road a common road falls back on, kept out of it. */
#define DM_INLINE inline __attribute__((always_inline))
#define DM_NOINLINE __attribute__((noinline))

/* ------------------------------------------------------------------------
 * The function index.  odbcapi_symtab[i] is the name of function i; the
 * position is used to find a driver's entry (_duzavo_getproc), as a
 * statement's asynchronous-call marker and by the trace.  DM_FN_SQLExecute
 * and so on name the positions.
 * --------------------------------------------------------------------- */
#define DM_FUNCTIONS(X) \
  X(SQLAllocEnv) X(SQLAllocConnect) X(SQLConnect) X(SQLDriverConnect) \
  X(SQLBrowseConnect) X(SQLDataSources) X(SQLDrivers) X(SQLGetInfo) \
  X(SQLGetFunctions) X(SQLGetTypeInfo) X(SQLSetConnectOption) \
  X(SQLGetConnectOption) X(SQLSetStmtOption) X(SQLGetStmtOption) \
  X(SQLAllocStmt) X(SQLPrepare) X(SQLBindParameter) X(SQLParamOptions) \
  X(SQLGetCursorName) X(SQLSetCursorName) X(SQLSetScrollOptions) \
  X(SQLSetParam) X(SQLExecute) X(SQLExecDirect) X(SQLNativeSql) \
  X(SQLDescribeParam) X(SQLNumParams) X(SQLParamData) X(SQLPutData) \
  X(SQLRowCount) X(SQLNumResultCols) X(SQLDescribeCol) X(SQLColAttributes) \
  X(SQLBindCol) X(SQLFetch) X(SQLExtendedFetch) X(SQLGetData) X(SQLSetPos) \
  X(SQLMoreResults) X(SQLError) X(SQLColumnPrivileges) X(SQLColumns) \
  X(SQLForeignKeys) X(SQLPrimaryKeys) X(SQLProcedureColumns) \
  X(SQLProcedures) X(SQLSpecialColumns) X(SQLStatistics) \
  X(SQLTablePrivileges) X(SQLTables) X(SQLFreeStmt) X(SQLCancel) \
  X(SQLTransact) X(SQLDisconnect) X(SQLFreeConnect) X(SQLFreeEnv) \
  X(SQLAllocHandle) X(SQLBindParam) X(SQLBulkOperations) X(SQLCloseCursor) \
  X(SQLColAttribute) X(SQLCopyDesc) X(SQLEndTran) X(SQLFetchScroll) \
  X(SQLFreeHandle) X(SQLGetConnectAttr) X(SQLGetDescField) X(SQLGetDescRec) \
  X(SQLGetDiagField) X(SQLGetDiagRec) X(SQLGetEnvAttr) X(SQLGetStmtAttr) \
  X(SQLSetConnectAttr) X(SQLSetDescField) X(SQLSetDescRec) X(SQLSetEnvAttr) \
  X(SQLSetStmtAttr) X(SQLConnectW) X(SQLDriverConnectW) \
  X(SQLBrowseConnectW) X(SQLDataSourcesW) X(SQLDriversW) X(SQLGetInfoW) \
  X(SQLGetTypeInfoW) X(SQLSetConnectOptionW) X(SQLGetConnectOptionW) \
  X(SQLPrepareW) X(SQLGetCursorNameW) X(SQLSetCursorNameW) \
  X(SQLExecDirectW) X(SQLNativeSqlW) X(SQLDescribeColW) \
  X(SQLColAttributesW) X(SQLErrorW) X(SQLColumnPrivilegesW) X(SQLColumnsW) \
  X(SQLForeignKeysW) X(SQLPrimaryKeysW) X(SQLProcedureColumnsW) \
  X(SQLProceduresW) X(SQLSpecialColumnsW) X(SQLStatisticsW) \
  X(SQLTablePrivilegesW) X(SQLTablesW) X(SQLColAttributeW) \
  X(SQLGetConnectAttrW) X(SQLGetDescFieldW) X(SQLGetDescRecW) \
  X(SQLGetDiagFieldW) X(SQLGetDiagRecW) X(SQLGetStmtAttrW) \
  X(SQLSetConnectAttrW) X(SQLSetDescFieldW) X(SQLSetStmtAttrW) \
  X(SQLSetStmtOptionA) X(SQLGetStmtOptionA) X(SQLConnectA) \
  X(SQLDriverConnectA) X(SQLBrowseConnectA) X(SQLDataSourcesA) \
  X(SQLDriversA) X(SQLGetInfoA) X(SQLGetTypeInfoA) X(SQLSetConnectOptionA) \
  X(SQLGetConnectOptionA) X(SQLPrepareA) X(SQLGetCursorNameA) \
  X(SQLSetCursorNameA) X(SQLExecDirectA) X(SQLNativeSqlA) \
  X(SQLDescribeColA) X(SQLColAttributesA) X(SQLErrorA) \
  X(SQLColumnPrivilegesA) X(SQLColumnsA) X(SQLForeignKeysA) \
  X(SQLPrimaryKeysA) X(SQLProcedureColumnsA) X(SQLProceduresA) \
  X(SQLSpecialColumnsA) X(SQLStatisticsA) X(SQLTablePrivilegesA) \
  X(SQLTablesA) X(SQLColAttributeA) X(SQLGetConnectAttrA) \
  X(SQLGetDescFieldA) X(SQLGetDescRecA) X(SQLGetDiagFieldA) \
  X(SQLGetDiagRecA) X(SQLGetStmtAttrA) X(SQLSetConnectAttrA) \
  X(SQLSetDescFieldA) X(SQLSetStmtAttrA)

enum dm_fn_index {
  DM_FN_UNKNOWN = 0, /* "UNKNOWN FUNCTION" */
#define DM_FN_ENUM(name) DM_FN_##name,
  DM_FUNCTIONS(DM_FN_ENUM)
#undef DM_FN_ENUM
  DM_FN_COUNT /* 154: positions 0 to 153 */
};

extern "C" {

/* The names by function index; position 0 is "UNKNOWN FUNCTION". */
extern const char *const odbcapi_symtab[DM_FN_COUNT];

/* ------------------------------------------------------------------------
 * Process-wide state, all guarded by duzavo_global_lock.
 * --------------------------------------------------------------------- */
extern pthread_mutex_t duzavo_global_lock;
extern int _duzavo_initialized;
/* Number of live environments. */
extern int _vuri_env_counter;
/* SQL_ATTR_CONNECTION_POOLING: 0 off, 1 one pool per driver, 2 one per
 * environment; copied into each environment when it is made. */
extern int _duzavo_attr_connection_pooling;

/* Called by the environment allocations before they take the lock. */
void Init_Vuri(void);
/* One wait of a loop that waits, with the lock let go, for another thread:
 * a yield in the first rounds, then sleeps growing to a millisecond. */
void _duzavo_backoff(unsigned round);
/* Does nothing; nothing calls it. */
void Done_Vuri(void);

}  // extern "C"

#define DM_LOCK() pthread_mutex_lock(&duzavo_global_lock)
#define DM_UNLOCK() pthread_mutex_unlock(&duzavo_global_lock)

/* ------------------------------------------------------------------------
 * States.
 * --------------------------------------------------------------------- */
enum dm_dbc_state {
  DBC_ALLOCATED = 0, /* not connected (also after a disconnect) */
  DBC_NEED_DATA = 1, /* SQLBrowseConnect returned SQL_NEED_DATA */
  DBC_CONNECTED = 2, /* connected, no statement yet */
  DBC_HAS_STMT = 3   /* connected, a statement has been allocated */
};

enum dm_stmt_state {
  STMT_ALLOCATED = 0,
  STMT_PREPARED = 1,
  STMT_EXECUTED_INFO = 2,
  STMT_EXECUTED = 3,
  STMT_CURSOR_OPEN = 4,
  STMT_FETCHED = 5,
  STMT_XFETCHED = 6,
  STMT_NEED_DATA = 7,
  STMT_PUT_REQUIRED = 8,
  STMT_PUT_STARTED = 9
};

enum dm_cursor_state {
  CURSOR_NONE = 0,
  CURSOR_NAMED = 1,
  CURSOR_OPENED = 2,
  CURSOR_FETCHED = 3,
  CURSOR_XFETCHED = 4
};

/* ------------------------------------------------------------------------
 * The records.
 * --------------------------------------------------------------------- */
struct dm_henv_t;
struct dm_hdbc_t;
struct dm_hstmt_t;
struct dm_hdesc_t;
struct dm_drvenv_t;
/* A driver record read through the driver's consuming SQLError, kept so
 * that SQLGetDiagRec and SQLGetDiagField can read it more than once
 * (diag.cpp). */
struct dm_drvrec_t;

/*
 * A field that other threads may read while its owner writes it (the
 * last return code, which the diagnostic and transaction functions touch
 * without the busy flag; a statement's state, which a connection call
 * looks at).  Loads and stores are relaxed atomics: they cost what plain
 * ones do, and a reader sees some value the owner stored, never a torn
 * one.  The increment is a load and a store: it is used only where the
 * writers are serialised by the process-wide lock.
 */
template <class T>
struct dm_relaxed {
  std::atomic<T> v;

  constexpr dm_relaxed(T x = T()) noexcept : v(x) {}
  dm_relaxed(const dm_relaxed &o) noexcept : v(o.load()) {}
  dm_relaxed &operator=(const dm_relaxed &o) noexcept {
    store(o.load());
    return *this;
  }
  dm_relaxed &operator=(T x) noexcept {
    store(x);
    return *this;
  }
  operator T() const noexcept { return load(); }
  T load() const noexcept { return v.load(std::memory_order_relaxed); }
  void store(T x) noexcept { v.store(x, std::memory_order_relaxed); }
  T operator++(int) noexcept {
    T old = load();
    store(static_cast<T>(old + 1));
    return old;
  }
};

/*
 * The busy word of a handle (dm_handle_t::busy).  It is the busy flag of
 * a connection, statement or descriptor, and it tells whether the cell
 * holds a live handle at all:
 *
 *   DM_BUSY_FREE  the cell holds no handle (never handed out, or freed);
 *   DM_BUSY_IDLE  a live handle that no call is inside;
 *   DM_BUSY_CALL  claimed: a call is between its checks and its exit, or
 *                 the driver manager holds the handle to end it (a free,
 *                 a disconnect); another call is refused with S1010;
 *   DM_BUSY_HELD  held by the driver manager for work of its own on the
 *                 handle that no call of the application is part of (a
 *                 transaction fixing statement states, a cancel's state
 *                 change, a clearing): another call waits for it to end.
 *
 * A handle is held only by a compare-and-exchange from DM_BUSY_IDLE, and
 * released by a store of DM_BUSY_IDLE (release order) by the one thread
 * that held it.  A call claims it the same way, or, on the thread the
 * handle is biased to, without a locked instruction (the biased claim
 * below); either way exactly one thread is ever inside a handle and sees
 * everything the previous one wrote.  A holder never
 * takes the process-wide lock while it holds, so that a thread waiting
 * for it may hold that lock; a statement or descriptor allocation, which
 * holds its connection, takes the connection's list_lock, so a thread
 * lets go of any list_lock before it waits for a hold.  Environments have no busy flag;
 * their word only tells live from free.
 */
enum : int32_t {
  DM_BUSY_FREE = -1,
  DM_BUSY_IDLE = 0,
  DM_BUSY_CALL = 1,
  DM_BUSY_HELD = 2
};

/* dm_handle_t::closing: what is ending while pinners may look. */
enum : int32_t { DM_CLOSING_NONE = 0, DM_CLOSING_DRIVER = 1, DM_CLOSING_FREE = 2 };

/*
 * The busy word itself.  Its constructor stores DM_BUSY_FREE with an
 * atomic store (the base's default construction writes nothing), so that
 * a record made again in a cell never writes its busy word but atomically:
 * a thread holding a stale handle may try to claim that word at the same
 * moment, and must find it free.  A record made with new (a pool entry)
 * starts free too; only the registry makes a handle idle.
 */
template <class T, T kInit>
struct dm_atomic_word : std::atomic<T> {
  dm_atomic_word() noexcept { this->store(kInit, std::memory_order_relaxed); }
  dm_atomic_word(const dm_atomic_word &) = delete;
  using std::atomic<T>::operator=;
};
using dm_busy_word = dm_atomic_word<int32_t, DM_BUSY_FREE>;

/*
 * The biased claim.
 *
 * Nearly every handle is only ever used by one thread, and the
 * compare-and-exchange of a claim is the dearest step of a call.  So a
 * handle is biased to the first thread that claims it, and that thread
 * claims it without a locked instruction.
 *
 * Every thread that claims handles has an inside slot (dm_inside_slot), a
 * word in memory that is never given back: it holds the handle the thread
 * is inside by its biased claim (or is trying to be), else NULL, and only
 * that thread writes it.  dm_handle_t::owner holds the slot of the thread
 * the handle is biased to.  That thread claims by storing the handle into
 * its own slot and then reading owner and busy again; it releases by
 * storing NULL there.  It never writes the handle to claim it, so a call
 * on a stale handle, whose cell was freed and made again for another
 * handle while the call was on its way, changes nothing but its own slot.
 *
 * Another thread claims by compare-and-exchange of the busy word, to
 * DM_BUSY_HELD while it settles (others wait that out).  When the handle
 * is biased to another slot it revokes the bias (owner | DM_OWNER_REVOKED:
 * the slot stays named) and makes every thread of the process pass a full
 * memory barrier (membarrier, in misc.cpp's settle_claim); only then does it
 * read the slot.  Either the owner's store is visible then, and the claim
 * is refused as for a call inside, or the owner reads owner again after
 * the barrier, finds its bias gone, and takes the common road instead.
 * Every later claim of a revoked handle reads the slot it names, so an
 * owner still inside by its old bias keeps every other call out until it
 * leaves.  A handle that one thread then claims run_needed times in a row
 * (a statement made on one thread and used on another) is biased to that
 * thread; each revocation doubles the run needed, so that threads taking
 * turns pay for few barriers.
 *
 *   owner  DM_OWNER_NONE (no claim yet), a slot (biased), a slot |
 *          DM_OWNER_REVOKED, or DM_OWNER_SHARED (never biased: the process
 *          has no barrier); changed only by a thread that holds the busy
 *          word, and read by any.
 *
 * A thread takes its slot at its first claim by compare-and-exchange and
 * gives it back when it ends (not when it ends inside a handle, which then
 * stays busy, as a claimed busy word would).  A later thread takes the
 * slot up with the biases it carries, which is sound: the thread that had
 * them is gone, and the pool's lock orders its last writes before the new
 * thread's first.  A child made by fork keeps the slots of the threads it
 * does not have: a handle one of them was inside stays busy there, as its
 * busy word would.  Where the kernel gives no process-wide barrier no
 * handle is ever biased and every claim is the compare-and-exchange.  The
 * owner word is made with an atomic store, like the busy word, since a
 * stale handle's thread may read it in a free cell.
 */
/* 128 bytes: the processor fetches cache lines in pairs, and two threads'
 * slots must not share one. */
struct alignas(128) dm_inside_slot {
  std::atomic<const void *> in{nullptr};
  dm_inside_slot *next_free = nullptr;
};

constexpr uintptr_t DM_OWNER_NONE = 0;
constexpr uintptr_t DM_OWNER_REVOKED = 1;
constexpr uintptr_t DM_OWNER_SHARED = DM_OWNER_REVOKED;
using dm_owner_word = dm_atomic_word<uintptr_t, DM_OWNER_NONE>;

/* The slot an owner word names, or NULL. */
inline dm_inside_slot *dm_owner_slot(uintptr_t owner) {
  return reinterpret_cast<dm_inside_slot *>(owner & ~DM_OWNER_REVOKED);
}

extern "C" {
/* The calling thread's slot; NULL until its first claim by
 * compare-and-exchange, and after it has ended. */
extern __thread dm_inside_slot *_duzavo_slot
    __attribute__((tls_model("initial-exec")));
}

/*
 * The head shared by the four handle records.  The first three fields are
 * the type tag, the diagnostic records and the last return code.
 *
 * Records live in cells that are never given back to the allocator (see
 * the registry below): a thread that found a handle in the registry may
 * touch its busy word even when another thread frees the handle at that
 * moment.  A freed record is destroyed and made again in its cell, which
 * writes its busy word only atomically (dm_busy_word); no other field of a
 * free cell is read.
 */
struct dm_handle_t {
  /* SQL_HANDLE_ENV, _DBC, _STMT or _DESC; 0 once destroyed. */
  int32_t type = 0;
  /* Newest of the driver manager's records; changed only under
   * herr_lock (read with an atomic load by the entries' fast path). */
  std::atomic<dm_err_t *> herr{nullptr};
  /* SQLRETURN of the last driver call made for this handle; 0 when none
   * since the last clearing.  Written by the call inside the handle, and
   * cleared by the transaction functions, which test no busy flag; the
   * diagnostic functions read it.  Relaxed atomic. */
  dm_relaxed<SQLRETURN> rc{0};
  /* Diagnostic cursor: driver records already handed out by SQLError
   * (changed under diag_lock); cleared by every entry. */
  dm_relaxed<SQLSMALLINT> err_rec{0};
  /* What is ending while pinners may look: 0, DM_CLOSING_DRIVER (the
   * driver's handle behind this one, or the driver itself, is being
   * released or changed; the record stays) or DM_CLOSING_FREE (the record
   * goes).  Stored by the thread that holds the handle's claim, before it
   * waits for the pins (dm_close_wait); a pinner reads it after its pin,
   * so that one of the two always sees the other. */
  std::atomic<int32_t> closing{0};
  /* Calls in progress that use this descriptor or statement without its
   * busy flag and that a free refuses (S1010) rather than waits for: a
   * SQLCopyDesc into it, a statement attribute being set to it.  Changed
   * and read under the connection's list_lock. */
  int32_t holds = 0;
  /* Driver record cached by the diagnostic functions, which create, read
   * and free it under diag_lock, as does an entry that clears the
   * handle's records. */
  std::atomic<dm_drvrec_t *> drvrec{nullptr};
  /* The busy word: DM_BUSY_FREE, _IDLE, _CALL or _HELD (above). */
  dm_busy_word busy;
  /* Next free cell of the same type (registry). */
  dm_handle_t *cell_next = nullptr;
  /* The biased claim's owner word (above). */
  dm_owner_word owner;
  /* While the bias is revoked: the slot of the thread of the last claims
   * by compare-and-exchange, how many it made in a row, and how many bias
   * the handle to it.  Read and written only by a thread that holds the
   * busy word. */
  uintptr_t run_slot = 0;
  uint32_t run_claims = 0;
  uint32_t run_needed = 0;
  /* The diagnostic guard: held around every change and read of herr. */
  std::mutex herr_lock;
  /* Serialises the diagnostic calls on this handle (their cursor and the
   * cached driver record) and the clearing of the cached record. */
  std::mutex diag_lock;

  dm_handle_t() = default;
  /* Frees what records are left (herr.cpp): a refused call pushes its
   * S1010 with the cell pinned, which may be after a free has cleared the
   * handle, so the record takes its list with it when it goes. */
  ~dm_handle_t();
  dm_handle_t(const dm_handle_t &) = delete;
  dm_handle_t &operator=(const dm_handle_t &) = delete;
};

/* Application environment (SQLHENV). */
struct dm_henv_t : dm_handle_t {
  static constexpr int kTag = SQL_HANDLE_ENV;

  /* Per-driver environments made for this environment's connections. */
  dm_drvenv_t *drvenv = nullptr;
  /* Connections allocated on this environment, newest first.  Changed
   * under the process-wide lock and conn_lock both, together with the
   * connection's registration, so that a reader holding either finds
   * only live connections on it. */
  dm_hdbc_t *hdbc = nullptr;
  /* Guards hdbc for a reader without the process-wide lock: a
   * transaction over the environment, which walks the list. */
  std::mutex conn_lock;
  /* SQL_OV_ODBC2, SQL_OV_ODBC3, or 0 while not set. */
  int32_t odbc_ver = 0;
  /* Copy of _duzavo_attr_connection_pooling made at creation. */
  int32_t connection_pooling = 0;
  /* SQL_ATTR_CP_MATCH: 0 strict, 1 relaxed. */
  int32_t cp_match = 0;
  /* Idle pooled connections owned by this environment. */
  dm_hdbc_t *pdbc_pool = nullptr;
  /* Set while SQLFreeEnv drops the pooled connections (it releases the
   * lock around each driver disconnect): no connection may be allocated
   * on the environment and no second free may run meanwhile.
   * SQLAllocConnect_Internal refuses an environment with this set. */
  int32_t closing = 0;

  /* Later work adds fields here. */
};

/* Per-driver environment: one per (application environment, library). */
struct dm_drvenv_t {
  dm_drvenv_t *next = nullptr;
  /* Connections attached to it. */
  int32_t refcount = 0;
  /* The driver's entry points by function index; NULL = not looked up
   * yet (a name the driver lacks holds a marker: read the slots only
   * through _duzavo_getproc).  Bodies fill slots without the process-wide
   * lock, so the slots are atomic; a slot never goes back to NULL. */
  std::atomic<void *> dllproc_tab[DM_FN_COUNT] = {};
  SQLHENV dhenv = nullptr;
  void *hdll = nullptr;
  /* 0: every call into the driver holds *drv_lock (see dm_drv_call). */
  SQLSMALLINT thread_safe = 1;
  /* 1: the driver takes text through its W entries. */
  SQLSMALLINT unicode_driver = 0;
  /* The per-driver mutex.  It belongs to the library (dm_dll_t, whose
   * nodes live as long as the process), so that one driver that is not
   * thread-safe is serialised across every application environment that
   * uses it; set only when thread_safe is 0. */
  std::mutex *drv_lock = nullptr;
  /* The driver's ODBC version, 2 or 3. */
  int32_t dodbc_ver = 0;

  /* Later work adds fields here. */
  /* The library node this per-driver environment was opened through; it
   * is closed through that node (dlproc.cpp). */
  struct dm_dll_t *dll = nullptr;
};

/* Connection (SQLHDBC). */
struct dm_hdbc_t : dm_handle_t {
  static constexpr int kTag = SQL_HANDLE_DBC;

  /* Link of the environment's connection list (or of the pool list). */
  dm_hdbc_t *next = nullptr;
  dm_henv_t *henv = nullptr;
  /* The driver's connection handle; kept across disconnect. */
  SQLHDBC dhdbc = nullptr;
  /* NULL while no driver was ever loaded for this connection. */
  dm_drvenv_t *drvenv = nullptr;
  /* Statements and explicit descriptors, newest first; with the
   * statements' descriptor slots and their holds, changed and walked
   * only under list_lock (a statement's free, a transaction and a
   * disconnect touch them beside each other). */
  dm_hstmt_t *hstmt = nullptr;
  dm_hdesc_t *hdesc = nullptr;
  std::mutex list_lock;
  /* Read by the statement allocation and the diagnostic functions
   * beside a call on the connection: relaxed atomic. */
  dm_relaxed<int32_t> state{DBC_ALLOCATED};

  /* Later work adds fields here. */

  /* Pooling (pool.cpp): the pool entry taken or matched, its use flag,
   * the pool time-out (seconds), expiry and retry-wait times (seconds
   * since the epoch), the probe statement and the match keys. */
  dm_hdbc_t *cp_pdbc = nullptr;
  int32_t cp_in_use = 0;
  int32_t cp_timeout = 0;
  int64_t cp_expiry_time = 0;
  int64_t cp_retry_wait = 0;
  char *cp_probe = nullptr;
  char *cp_dsn = nullptr;
  char *cp_uid = nullptr;
  char *cp_pwd = nullptr;   /* wiped before it is freed */
  char *cp_connstr = nullptr;

  /* Options kept before connecting (connopt.cpp), handed to the driver
   * after the connect (_duzavo_dbcdelayset) or at load (login time-out). */
  SQLULEN access_mode = SQL_MODE_READ_WRITE;
  SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
  SQLULEN login_timeout = 0;
  SQLULEN odbc_cursors = SQL_CUR_USE_DRIVER;
  SQLULEN packet_size = 0;
  SQLULEN quiet_mode = 0;
  SQLULEN txn_isolation = SQL_TXN_READ_UNCOMMITTED;
  /* The driver's SQL_CURSOR_COMMIT_BEHAVIOR and _ROLLBACK_BEHAVIOR. */
  SQLSMALLINT cb_commit = 0;
  SQLSMALLINT cb_rollback = 0;
  /* Own copy of SQL_CURRENT_QUALIFIER set before connecting, narrow or
   * wide as current_qualifier_WA ('A' or 'W') says; NULL when not set. */
  void *current_qualifier = nullptr;
  char current_qualifier_WA = 0;

  /* Driver-specific options stored before the driver was loaded, newest
   * first (hdbc.cpp). */
  struct dm_drvopt_t *drvopt = nullptr;
};

/* One conversion slot of a statement: a scratch buffer for text converted
 * between widths, kept until the statement's next call (hstmt.h). */
struct dm_var_t {
  void *buffer = nullptr;
  size_t size = 0; /* bytes allocated; 0 when empty */
};

/* A column bound as SQL_C_WCHAR on a narrow driver: the driver writes
 * narrow text into the application's buffer, which is widened in place
 * after each fetch (hstmt.h). */
struct dm_bind_t {
  dm_bind_t *next = nullptr;
  SQLUSMALLINT column = 0;   /* never 0 */
  SQLSMALLINT ctype = 0;     /* the application's C type, SQL_C_WCHAR */
  SQLPOINTER buffer = nullptr;
  SQLLEN buflen = 0;         /* the application's buffer length, bytes */
  SQLLEN *ind = nullptr;     /* length/indicator array, or NULL */
  SQLLEN drv_buflen = 0;     /* the buffer length the driver was given */
};

/* One bound parameter (hstmt.h); record i - 1 describes parameter i. */
struct dm_param_t {
  SQLUSMALLINT pnum = 0;       /* 1 to 1024; 0 for a record never bound */
  SQLSMALLINT cur_ctype = 0;   /* SQL_C_CHAR while the values are narrowed */
  SQLSMALLINT app_ctype = 0;   /* as bound, mapped to the driver's version */
  SQLSMALLINT sql_type = 0;
  SQLULEN column_size = 0;
  SQLSMALLINT decimal_digits = 0;
  SQLPOINTER value = nullptr;
  SQLLEN *ind = nullptr;
  SQLLEN buflen = 0;           /* as the application gave it, bytes */
  SQLLEN drv_buflen = 0;       /* as the driver was given it */
  SQLSMALLINT drv_ctype = 0;   /* the C type the driver was given */
  SQLSMALLINT io_type = 0;     /* SQL_PARAM_INPUT, _INPUT_OUTPUT, _OUTPUT */
};

/* Statement (SQLHSTMT). */
struct dm_hstmt_t : dm_handle_t {
  static constexpr int kTag = SQL_HANDLE_STMT;

  dm_hstmt_t *next = nullptr;   /* link of the connection's list */
  dm_hdbc_t *hdbc = nullptr;    /* never NULL for a valid statement */
  SQLHSTMT dhstmt = nullptr;    /* the driver's statement handle */
  /* The state and the asynchronous marker are looked at by connection
   * calls and the diagnostic functions beside a call on the statement
   * (whether a statement waits for data or runs asynchronously): relaxed
   * atomics.  The other fields belong to the call inside the statement. */
  dm_relaxed<int32_t> state{STMT_ALLOCATED};
  int32_t cursor_state = CURSOR_NONE;
  int32_t prepared = 0;
  /* Function index of the call that returned SQL_STILL_EXECUTING, or 0. */
  dm_relaxed<int32_t> asyn_on{0};
  /* Function index of the call that returned SQL_NEED_DATA, or 0. */
  int32_t need_on = 0;
  /* Set when a conversion slot was taken since the slots were freed. */
  int32_t vars_inserted = 0;

  /* Later work adds fields here. */

  /* The statement's kept attributes and its own data (hstmt.h).
   * SQL_ROWSET_SIZE: the rows of SQLExtendedFetch; SQL_BIND_TYPE
   * (SQL_ATTR_ROW_BIND_TYPE: 0 column-wise, else the bytes of one row). */
  SQLULEN rowset_size = 1;
  SQLULEN bind_type = 0;
  /* The implicit descriptors ARD, APD, IRD, IPD, owned by the statement,
   * and the explicit descriptors put in place of the ARD and APD. */
  dm_hdesc_t *imp_desc[4] = {};
  dm_hdesc_t *desc[4] = {};
  /* SQL_ATTR_ROW_ARRAY_SIZE (the rows of SQLFetch and SQLFetchScroll),
   * SQL_ATTR_FETCH_BOOKMARK_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR,
   * SQL_ATTR_PARAMSET_SIZE (0 counts as 1), SQL_ATTR_ROW_STATUS_PTR and
   * SQL_ATTR_ROWS_FETCHED_PTR: the values an ODBC 2 driver does not know
   * and the fetch emulations use; for an ODBC 3 driver the copies the
   * conversions of bound data use (see layout_epoch). */
  SQLULEN row_array_size = 1;
  SQLPOINTER fetch_bm_ptr = nullptr;
  SQLULEN *params_processed_ptr = nullptr;
  SQLULEN paramset_size = 0;
  SQLUSMALLINT *row_status_ptr = nullptr;
  SQLULEN *rows_fetched_ptr = nullptr;
  /* 1 when row_status_ptr is the driver manager's own array, of
   * row_status_rows entries (_duzavo_stmt_fit_rowstatus keeps it as long
   * as the rowset). */
  SQLUSMALLINT row_status_allocated = 0;
  SQLULEN row_status_rows = 0;
  /* Where a driver's rows-fetched count goes when the application set no
   * pointer of its own: an ODBC 2 driver's SQLExtendedFetch, and an ODBC 3
   * driver's SQL_ATTR_ROWS_FETCHED_PTR while own_rows_fetched is set. */
  SQLULEN rows_fetched_scratch = 0;
  int32_t own_rows_fetched = 0;
  /* The rest of the layout of bound arrays (hstmt.h): the bind offset
   * pointers (SQL_ATTR_ROW_BIND_OFFSET_PTR, SQL_ATTR_PARAM_BIND_OFFSET_PTR)
   * and SQL_ATTR_PARAM_BIND_TYPE. */
  SQLLEN *row_bind_offset_ptr = nullptr;
  SQLLEN *param_bind_offset_ptr = nullptr;
  SQLULEN param_bind_type = 0;
  /* ODBC 3 driver: the layout epoch (hstmt.h) at which the kept layout
   * was last read from the driver; 0 when it must be read again. */
  uint32_t layout_epoch = 0;
  /* ODBC 2 driver: its SQL_ROWSET_SIZE now, and as the application's own
   * calls left it (a fetch may set another for the rows it fetches). */
  SQLULEN drv_rowset = 1;
  SQLULEN drv_rowset_app = 1;
  /* The eight conversion slots. */
  dm_var_t vars[8];
  /* SQL_C_WCHAR columns bound on a narrow driver, in order of binding. */
  dm_bind_t *st_pbinding = nullptr;
  /* Rows the last good fetch wrote, to be widened by _duzavo_ConvBindData
   * (set by the fetch bodies, cleared by the widening), from row
   * conv_first of the rowset on, and that fetch's row status array or
   * NULL. */
  SQLULEN conv_rows = 0;
  SQLULEN conv_first = 0;
  SQLUSMALLINT *conv_status = nullptr;
  /* The rows of the current rowset, as the function that fetched it may
   * fetch them (the application's arrays hold as many; SQLSetPos with row
   * 0 works on them all), and of those the rows it fetched. */
  SQLULEN rowset_rows_cur = 1;
  SQLULEN rowset_fetched = 1;

  /* Parameter records, params_cap of them. */
  dm_param_t *params = nullptr;
  SQLUSMALLINT params_cap = 0;
  /* The caller's wide parameter values while they are narrowed in place
   * for the driver (execute.cpp). */
  struct dm_param_save *param_save = nullptr;
  /* Set by SQLParamData when the value the driver asks for is one the
   * application holds as SQL_C_WCHAR and the driver reads as SQL_C_CHAR:
   * SQLPutData then narrows each piece (dataexec.cpp). */
  int32_t put_narrow = 0;
  /* SQLGetData of SQL_C_WCHAR from a narrow driver in pieces
   * (getdata.cpp): the column being read, the narrow bytes of its value
   * the driver gave and the application has not had yet (from gd_pos
   * on), whether the driver holds more of it, and while it holds none the
   * characters the pending bytes make. */
  SQLUSMALLINT gd_col = 0;
  int32_t gd_more = 0;
  std::string gd_pending;
  size_t gd_pos = 0;
  size_t gd_chars_left = 0;
  /* The same of columns the application left half read for another: a
   * driver that reads columns in any order goes on with each where it
   * was, and so does the driver manager. */
  struct dm_gd_parked {
    SQLUSMALLINT col;
    int32_t more;
    std::string pending;
    size_t pos;
    size_t chars_left;
  };
  std::vector<dm_gd_parked> gd_parked;
};

/* Descriptor (SQLHDESC), implicit (owned by a statement) or explicit. */
struct dm_hdesc_t : dm_handle_t {
  static constexpr int kTag = SQL_HANDLE_DESC;

  dm_hdesc_t *next = nullptr;   /* link of the connection's list */
  dm_hdbc_t *hdbc = nullptr;    /* never NULL for a valid descriptor */
  SQLHDESC dhdesc = nullptr;    /* the driver's descriptor handle */
  dm_hstmt_t *hstmt = nullptr;  /* owner of an implicit descriptor */

  /* Later work adds fields here. */
  /* A statement's own row or parameter descriptor on a narrow driver
   * (convert.cpp, execute.cpp): the records (bit n - 1 for record n, up to
   * 64) the application typed SQL_C_WCHAR (row descriptor only), and
   * those it typed otherwise, through descriptor calls since the statement
   * last looked.  Written by descriptor calls, taken by the statement's
   * calls: atomics. */
  std::atomic<uint64_t> typed_wide{0};
  std::atomic<uint64_t> typed_other{0};
};

/* ------------------------------------------------------------------------
 * The registry of live handles (misc.cpp).
 *
 * Handle records live in cells: every record is one cell of a 64 KiB
 * chunk that holds records of one type only, each cell a power of two of
 * at least 64 bytes, aligned to its size.  Chunks are never given back, so
 * the memory behind a cell is always a record of that type, live or free;
 * a freed cell goes on its type's free list and serves the next handle of
 * that type.  The chunk table (chunk number -> type and cell size) only
 * grows; its slots are atomic, and a grown table replaces the old one
 * while the old one stays readable.  A check therefore needs no lock: it
 * finds the pointer's chunk (one or two loads), tests that the pointer
 * starts a cell, and then reads the cell's busy word, which says whether
 * a live handle is there.  A pointer to memory that is not one of our
 * cells (NULL, foreign, forged, inside a record) is never read.
 *
 * Pins.  A chunk begins with one 32-bit pin word for each of its cells,
 * each in a cache line of its own (the room they take is never handed
 * out as cells): threads that pin handles of their own, in neighbouring
 * cells, then never write one line.  The pin words lie outside the
 * records, so that making a record again in its cell leaves them alone.  A thread that uses a handle without claiming it pins it:
 *
 *   pinner:   pins += 1; busy == FREE ? (pins -= 1: no handle) : live
 *   retirer:  busy = FREE;  wait until pins == 0;  destroy the record
 *
 * All four steps are sequentially consistent, so either the pinner sees
 * the free busy word or the retirer sees the pin and waits for it: a
 * pinned record is never destroyed.  The same holds for the closing word
 * of the head (dm_close_wait), which the pinner reads after its pin.  A
 * stale handle may pin a cell that has since been given to another
 * handle of its type; it then works on that handle, as any stale handle
 * whose cell was reused does.
 *
 * Cells are taken, registered, unregistered and given back without
 * duzavo_global_lock: each thread keeps a few free cells of each type of
 * its own, and the shared free lists and the chunk table are changed
 * under the registry's own lock (misc.cpp).
 * --------------------------------------------------------------------- */

/* One slot of the chunk table: the chunk number (address >> 16, 0 for an
 * empty slot) and, written before it, the type | (log2 cell size << 8). */
struct dm_chunk_slot {
  std::atomic<uintptr_t> chunk{0};
  std::atomic<uint32_t> info{0};
};
struct dm_chunk_table {
  uintptr_t mask;  /* slots - 1 */
  dm_chunk_slot *slots;
  /* The table this one replaced, kept readable for the life of the
   * process (a reader may still be probing it). */
  const dm_chunk_table *older;
};

constexpr unsigned kDmChunkShift = 16;
constexpr uintptr_t kDmChunkBytes = uintptr_t{1} << kDmChunkShift;

/* The log2 of the cell size of a record type: 64 bytes at least, so that
 * no two cells share a cache line. */
template <class H>
constexpr unsigned dm_cell_shift() {
  unsigned shift = 6;
  while ((size_t{1} << shift) < sizeof(H)) shift++;
  return shift;
}

/* The cell shift of a handle type (1 to 4). */
constexpr unsigned dm_type_shift(int type) {
  return type == SQL_HANDLE_ENV    ? dm_cell_shift<dm_henv_t>()
         : type == SQL_HANDLE_DBC  ? dm_cell_shift<dm_hdbc_t>()
         : type == SQL_HANDLE_STMT ? dm_cell_shift<dm_hstmt_t>()
                                   : dm_cell_shift<dm_hdesc_t>();
}

/* The room of one pin word: a cache line. */
constexpr uintptr_t kDmPinStride = 64;

/* The offset of a chunk's first cell: its pin words come before. */
constexpr uintptr_t dm_first_cell(unsigned shift) {
  uintptr_t cell = uintptr_t{1} << shift;
  uintptr_t pins = (kDmChunkBytes >> shift) * kDmPinStride;
  return (pins + cell - 1) & ~(cell - 1);
}

extern "C" {
/* The table in use; never NULL. */
extern std::atomic<const dm_chunk_table *> _duzavo_chunks;

/* Makes h, a cell of the type taken with dm_handle_new, a live handle;
 * 0, or -1 when h is not such a cell. */
int _duzavo_handle_register(void *h, int type);
/* h is no live handle any more; nothing happens when it is not a cell. */
void _duzavo_handle_unregister(void *h);
/* A cell of the type (1 to 4), its record in its initial state and not
 * yet registered; NULL without memory.  Any thread, no lock. */
dm_handle_t *_duzavo_cell_take(int type);
/* Gives a cell back (after its record was reset); any thread, no lock. */
void _duzavo_cell_give(dm_handle_t *h);
/* The slow road of dm_wait_unpinned (misc.cpp). */
void _duzavo_wait_unpinned(dm_handle_t *h, int type, int unlock);
}

inline uintptr_t dm_chunk_hash(uintptr_t chunk) {
  return (uintptr_t)((chunk * 0x9E3779B97F4A7C15ull) >> 24);
}

/*
 * The last chunk this thread found in the table, and its info.  A chunk
 * is never given back and its type and cell size never change, so the
 * pair never goes stale; most calls of a thread are on handles of one or
 * two chunks, and their probe then reads nothing shared.
 */
struct dm_chunk_seen {
  uintptr_t chunk;
  uint32_t info;
};
/* __thread rather than thread_local: a thread_local declared here may have
 * a dynamic initialiser in the file that defines it, so each access would
 * first test for one. */
extern __thread dm_chunk_seen _duzavo_chunk_seen
    __attribute__((tls_model("initial-exec")));

/* The info of chunk (not 0) from the table, or 0 when it is none of ours. */
inline uint32_t dm_chunk_info(uintptr_t chunk) {
  const dm_chunk_table *t = _duzavo_chunks.load(std::memory_order_acquire);
  for (uintptr_t i = dm_chunk_hash(chunk) & t->mask;; i = (i + 1) & t->mask) {
    uintptr_t c = t->slots[i].chunk.load(std::memory_order_acquire);
    if (c == chunk) return t->slots[i].info.load(std::memory_order_relaxed);
    if (c == 0) return 0;
  }
}

/* The type of the cell p starts (1 to 4), or 0 when p is not the start
 * of one of our cells.  Reads nothing behind p; needs no lock. */
inline int dm_cell_type(const void *p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t chunk = a >> kDmChunkShift;
  if (chunk == 0) return 0;
  dm_chunk_seen &seen = _duzavo_chunk_seen;
  uint32_t info;
  if (seen.chunk == chunk) {
    info = seen.info;
  } else {
    info = dm_chunk_info(chunk);
    if (info == 0) return 0;
    seen.chunk = chunk;
    seen.info = info;
  }
  unsigned shift = info >> 8;
  uintptr_t cell_mask = (uintptr_t{1} << shift) - 1;
  uintptr_t offset = a & (kDmChunkBytes - 1);
  return (a & cell_mask) == 0 && offset >= dm_first_cell(shift) ? (int)(info & 0xff) : 0;
}

/* The type of the live handle p, or 0 when p is not one.  The answer
 * lasts while the caller has the handle claimed or pinned (or, for an
 * environment or a connection, holds the process-wide lock, under which
 * those are freed). */
inline int _duzavo_handle_type(const void *p) {
  int type = dm_cell_type(p);
  if (type == 0) return 0;
  const dm_handle_t *h = static_cast<const dm_handle_t *>(p);
  return h->busy.load(std::memory_order_acquire) != DM_BUSY_FREE ? type : 0;
}

/* The pin word of the cell h, of the given cell shift. */
inline std::atomic<uint32_t> *dm_pin_word(const void *h, unsigned shift) {
  uintptr_t a = reinterpret_cast<uintptr_t>(h);
  uintptr_t base = a & ~(kDmChunkBytes - 1);
  return reinterpret_cast<std::atomic<uint32_t> *>(base +
                                                   ((a - base) >> shift) * kDmPinStride);
}

/*
 * A pin word counts the pins in its low bits and, from kDmPinWaiter up,
 * the threads waiting for the pins to go.  A pinner that finds a waiter
 * steps back for a while before it pins (_duzavo_pin_defer): threads that
 * keep using a handle without a pause (diagnostic reads in a loop) would
 * otherwise always leave a pin there, and its free would wait for ever.
 * The step back is bounded, so that a thread that already has the cell
 * pinned and pins it again is not kept waiting by its own pin.
 */
constexpr uint32_t kDmPinWaiter = uint32_t{1} << 20;

extern "C" void _duzavo_pin_defer(std::atomic<uint32_t> *w);

/* Pins h, a cell of the type (dm_cell_type said so): true when a live
 * handle is in it, which then stays, and keeps its driver handle unless
 * it is closing, until dm_unpin; false (nothing pinned) when the cell is
 * free. */
inline bool dm_pin(dm_handle_t *h, int type) {
  std::atomic<uint32_t> *w = dm_pin_word(h, dm_type_shift(type));
  if (w->fetch_add(1, std::memory_order_seq_cst) >= kDmPinWaiter) _duzavo_pin_defer(w);
  if (h->busy.load(std::memory_order_seq_cst) != DM_BUSY_FREE) return true;
  w->fetch_sub(1, std::memory_order_release);
  return false;
}

inline void dm_unpin(dm_handle_t *h, int type) {
  dm_pin_word(h, dm_type_shift(type))->fetch_sub(1, std::memory_order_release);
}

/* The number of pins on h (tests and assertions). */
inline uint32_t dm_pins(const dm_handle_t *h, int type) {
  return dm_pin_word(h, dm_type_shift(type))->load(std::memory_order_seq_cst) %
         kDmPinWaiter;
}

/*
 * Waits until no thread has h pinned.  The caller has stored first what
 * makes new pinners leave (a free busy word, or the closing word).  It
 * holds no list_lock, diag_lock or herr_lock.  unlock says that it holds
 * duzavo_global_lock and that it may be let go around each wait: a
 * connection's pinner (a transaction over an environment) may take that
 * lock before it unpins.
 */
inline void dm_wait_unpinned(dm_handle_t *h, int type, bool unlock) {
  if (dm_pins(h, type) != 0)
    _duzavo_wait_unpinned(h, type, unlock ? 1 : 0);
}

/* Marks h closing (DM_CLOSING_DRIVER or _FREE) and waits for its pins to
 * go; the caller holds h's claim.  A pinner that comes later sees the
 * mark. */
inline void dm_close_wait(dm_handle_t *h, int type, int32_t how, bool unlock) {
  h->closing.store(how, std::memory_order_seq_cst);
  dm_wait_unpinned(h, type, unlock);
}

/* Ends the closing of h that did not end it (a refused free, a call that
 * changed its connection's driver). */
inline void dm_unclose(dm_handle_t *h) {
  h->closing.store(DM_CLOSING_NONE, std::memory_order_release);
}

/* What h is closing for, read by a pinner after its pin. */
inline int32_t dm_closing(const dm_handle_t *h) {
  return h->closing.load(std::memory_order_seq_cst);
}

/* A new record of type H in a cell, or NULL without memory; a
 * constructor fills it and registers it before handing it out. */
template <class H>
inline H *dm_handle_new() {
  return static_cast<H *>(_duzavo_cell_take(H::kTag));
}

/* Gives a record back: in a cell the busy word goes free, the pins are
 * waited for, the record is destroyed and made again in its initial state
 * (free), so that nothing it held stays, and the cell goes back to a free
 * list; a record made with new (a pool entry) is deleted.  A connection
 * is given back under the process-wide lock (let go while its pins are
 * waited for); the other types with or without it. */
inline void dm_claim_harden(dm_handle_t *h);

template <class H>
inline void dm_handle_delete(H *h) {
  if (h == nullptr) return;
  dm_claim_harden(h);
  if (dm_cell_type(h) != H::kTag) {
    delete h;
    return;
  }
  h->busy.store(DM_BUSY_FREE, std::memory_order_seq_cst);
  dm_wait_unpinned(h, H::kTag, H::kTag == SQL_HANDLE_DBC);
  h->~H();
  new (h) H;
  _duzavo_cell_give(h);
}

/*
 * dm_check<H>(p): p as a live record of type H, or NULL.  A statement or
 * descriptor must also have its connection.  The answer lasts as
 * _duzavo_handle_type's does.
 */
template <class H>
inline H *dm_check(const void *p) {
  if (p == nullptr || _duzavo_handle_type(p) != H::kTag) return nullptr;
  H *h = static_cast<H *>(const_cast<void *>(p));
  if constexpr (H::kTag == SQL_HANDLE_STMT || H::kTag == SQL_HANDLE_DESC) {
    if (h->hdbc == nullptr) return nullptr;
  }
  return h;
}

/* Any live handle as its head, for a handle type 1 to 4 (the way the
 * diagnostic functions take handles); NULL when p is not one. */
dm_handle_t *dm_check_any(int type, const void *p);

/* The same, pinned: the caller unpins it with dm_unpin(h, type).  A handle
 * being freed is still answered (the free may yet be refused); a reader
 * that finds it closing leaves its driver alone. */
dm_handle_t *dm_pin_any(int type, const void *p);

/*
 * p pinned as a live record of type H, or NULL (nothing pinned): a cell
 * of H's type holding a live handle (a statement or descriptor with its
 * connection) that is not being freed.  The caller unpins it with
 * dm_unpin(h, H::kTag).
 */
template <class H>
inline H *dm_pin_check(const void *p) {
  if (dm_cell_type(p) != H::kTag) return nullptr;
  H *h = static_cast<H *>(const_cast<void *>(p));
  if (!dm_pin(h, H::kTag)) return nullptr;
  bool ok = dm_closing(h) != DM_CLOSING_FREE;
  if constexpr (H::kTag == SQL_HANDLE_STMT || H::kTag == SQL_HANDLE_DESC)
    ok = ok && h->hdbc != nullptr;
  if (ok) return h;
  dm_unpin(h, H::kTag);
  return nullptr;
}

/* ------------------------------------------------------------------------
 * Claiming a handle.
 * --------------------------------------------------------------------- */

extern "C" {
/*
 * Takes h's busy word to `as` (DM_BUSY_CALL or _HELD) by compare-and-
 * exchange from idle (misc.cpp): false when it is claimed, held or free,
 * or when the thread whose slot the owner word names is inside it.  The
 * word is held (DM_BUSY_HELD, which others wait out) while the bias is
 * settled and the slot read.  Acquire order on the busy word and on the
 * slot: the claimer sees everything the last holder wrote, whichever way
 * that one claimed.
 */
bool _duzavo_claim_word(dm_handle_t *h, int32_t as);
/* Turns a biased claim into a claim of the busy word (misc.cpp). */
void _duzavo_claim_harden(dm_handle_t *h);
}

/*
 * Claims h for a call; false when a call is inside it, it is held, or it
 * is free.  On the thread h is biased to: h stored into the thread's
 * slot, then owner and busy read again (the signal fence keeps the
 * compiler from moving the store after the reads; the revoker's barrier
 * does the rest, see above).  The slot is stored with release order, so
 * that a claimer that reads it (finding another handle there) sees
 * everything this thread wrote in the handles it left before.  A busy
 * word not idle means a hold, a free or a claimer settling: the
 * compare-and-exchange road, out of line, sorts those out.
 */
DM_INLINE bool dm_try_claim(dm_handle_t *h) {
  dm_inside_slot *me = _duzavo_slot;
  uintptr_t mine = reinterpret_cast<uintptr_t>(me);
  if (me != nullptr && h->owner.load(std::memory_order_relaxed) == mine &&
      me->in.load(std::memory_order_relaxed) == nullptr) {
    me->in.store(h, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (h->owner.load(std::memory_order_relaxed) == mine &&
        h->busy.load(std::memory_order_acquire) == DM_BUSY_IDLE)
      return true;
    me->in.store(nullptr, std::memory_order_release);
  }
  return _duzavo_claim_word(h, DM_BUSY_CALL);
}

/* Holds h (DM_BUSY_HELD) for work of the driver manager's own; false
 * when it is claimed, held or free. */
inline bool dm_try_hold(dm_handle_t *h) { return _duzavo_claim_word(h, DM_BUSY_HELD); }

/* What a claim of h that failed met: DM_BUSY_FREE, DM_BUSY_HELD (a hold,
 * or a claimer settling), DM_BUSY_CALL (a call inside, by either claim),
 * or DM_BUSY_IDLE (released since). */
inline int32_t dm_busy_seen(const dm_handle_t *h) {
  int32_t b = h->busy.load(std::memory_order_acquire);
  if (b == DM_BUSY_IDLE) {
    dm_inside_slot *slot = dm_owner_slot(h->owner.load(std::memory_order_acquire));
    if (slot != nullptr && slot->in.load(std::memory_order_acquire) == h)
      return DM_BUSY_CALL;
  }
  return b;
}

/* Turns the calling thread's biased claim of h, if it has one, into a
 * claim of the busy word (DM_BUSY_CALL), for code that then changes the
 * busy word itself (a free). */
inline void dm_claim_harden(dm_handle_t *h) {
  dm_inside_slot *me = _duzavo_slot;
  if (me != nullptr && me->in.load(std::memory_order_relaxed) == h)
    _duzavo_claim_harden(h);
}

extern "C" {
/* The claim of a handle whose first try met a hold: waits for the hold
 * to end (with whatever locks the caller holds: a holder takes none) and
 * claims it; false when a call is inside it or it is free (misc.cpp). */
int _duzavo_claim_after_hold(dm_handle_t *h);
/* The claim of a handle whose busy word was not idle at the first try,
 * made with the cell pinned (misc.cpp): -1 when the handle is no longer a
 * live one of the type (SQL_INVALID_HANDLE), 0 when it has been claimed
 * after all, 1 when a call is inside it (S1010 pushed on top of its
 * records). */
int _duzavo_claim_slow(dm_handle_t *h, int type);
}

/* Claims h, waiting out a hold of the driver manager's own; false when a
 * call is inside it or it is free.  The caller keeps h alive (it holds
 * the process-wide lock for a connection, or has h pinned or listed). */
inline bool dm_claim(dm_handle_t *h) {
  return dm_try_claim(h) || _duzavo_claim_after_hold(h) != 0;
}

/* Releases a claim or hold made by this thread: the biased claim when
 * the thread's slot holds h (no other thread stores it), else the busy
 * word. */
inline void dm_release(dm_handle_t *h) {
  dm_inside_slot *me = _duzavo_slot;
  if (me != nullptr && me->in.load(std::memory_order_relaxed) == h)
    me->in.store(nullptr, std::memory_order_release);
  else
    h->busy.store(DM_BUSY_IDLE, std::memory_order_release);
}

/* ------------------------------------------------------------------------
 * Posting and clearing diagnostics on a handle.
 * --------------------------------------------------------------------- */
extern "C" {
/* Pushes a record of the code (en_...) onto the handle's list. */
void _duzavo_post_error(dm_handle_t *h, int code);
/* The same with an own message text, which the record copies. */
void _duzavo_post_error_msg(dm_handle_t *h, int code, const char *msg);
/* Frees the handle's records and its cached driver record. */
void _duzavo_clear_diag_slow(dm_handle_t *h);
/* Number of the driver manager's records on the handle. */
int _duzavo_diag_count(dm_handle_t *h);
}

/* Shorthand used by every body. */
#define PUSHSQLERR(h, code) _duzavo_post_error((h), (code))

/*
 * Clears the handle's diagnostics, last return code and diagnostic cursor
 * (the clearing step of an entry, and every destructor).  Without records
 * it costs two loads and two stores and touches no lock.  Any thread that
 * may clear the handle calls it (one that holds its claim, or a
 * transaction): the records are freed under the handle's diagnostic
 * guard, the cached driver record under its diag_lock.
 */
DM_INLINE void _duzavo_clear_diag(dm_handle_t *h) {
  /* Both read, one branch: the common road has neither. */
  bool any = (h->herr.load(std::memory_order_acquire) != nullptr) |
             (h->drvrec.load(std::memory_order_acquire) != nullptr);
  if (__builtin_expect(any, 0)) _duzavo_clear_diag_slow(h);
  h->rc = SQL_SUCCESS;
  h->err_rec = 0;
}

/* ------------------------------------------------------------------------
 * Calling a driver.
 * --------------------------------------------------------------------- */
/* The mark of a slot of dm_drvenv_t::dllproc_tab whose name the driver
 * lacks: the loader is asked once per per-driver environment, found or not
 * (a loaded library never gains or loses names). */
constexpr uintptr_t kDmProcMissing = 1;

extern "C" {
/* The slow road of the entry look-up: asks the loader for the name of
 * function fn and fills its slot (dlproc.cpp). */
void *_duzavo_drvenv_proc_slow(dm_drvenv_t *de, int fn);
}

/* The driver's entry for function index fn (1 to 153) through a per-driver
 * environment, or NULL: one table read once the slot is filled.  Runs
 * with or without the process-wide lock (the slots are atomic). */
DM_INLINE void *_duzavo_drvenv_proc(dm_drvenv_t *de, int fn) {
  if (fn < 1 || fn >= DM_FN_COUNT || de == nullptr) return nullptr;
  void *p = de->dllproc_tab[fn].load(std::memory_order_acquire);
  if (p == nullptr) return _duzavo_drvenv_proc_slow(de, fn);
  return reinterpret_cast<uintptr_t>(p) == kDmProcMissing ? nullptr : p;
}

/* The same through the connection's per-driver environment. */
DM_INLINE void *_duzavo_getproc(dm_hdbc_t *hdbc, int fn) {
  return hdbc != nullptr ? _duzavo_drvenv_proc(hdbc->drvenv, fn) : nullptr;
}

/*
 * Runs one driver call, under the per-driver mutex when the driver is not
 * thread-safe:  rc = dm_drv_call(de, [&] { return fn(dh, ...); });
 * Nothing else may happen while the mutex is held.
 */
DM_INLINE bool dm_drv_serialised(const dm_drvenv_t *de) {
  return de != nullptr && !de->thread_safe && de->drv_lock != nullptr;
}
template <class F>
DM_INLINE auto dm_drv_call(dm_drvenv_t *de, F &&f) -> decltype(f()) {
  if (dm_drv_serialised(de)) {
    std::lock_guard<std::mutex> g(*de->drv_lock);
    return f();
  }
  return f();
}

/* True when a caller of this mode and the driver differ in text width. */
inline bool dm_widths_differ(const dm_drvenv_t *de, char mode) {
  bool unicode = de != nullptr && de->unicode_driver;
  return (mode == 'W') != unicode;
}

/*
 * The room, in the driver's units, that a driver of the other width is
 * given for a name or short text of which the caller's buffer holds
 * units: never less than 256, so that the whole text comes back however
 * small the caller's buffer (its length in the caller's units is then
 * exact, and a cut is the driver manager's own, made at a whole character
 * and reported); within the driver's 16-bit lengths.
 */
inline SQLSMALLINT dm_text_room(long units) {
  return (SQLSMALLINT)(units < 256 ? 256 : units > 32767 ? 32767 : units);
}

/* ------------------------------------------------------------------------
 * Bodies and hooks shared between modules; each names the module that
 * defines it.
 * --------------------------------------------------------------------- */
extern "C" {

/* Environments (henv.cpp). */
SQLRETURN SQLAllocEnv_Internal(SQLHENV *phenv, int version);
SQLRETURN SQLAllocHandle_Internal(SQLSMALLINT type, SQLHANDLE input,
                                  SQLHANDLE *output);
SQLRETURN SQLFreeEnv_Internal(SQLHENV henv);
SQLRETURN _SQLFreeHandle_ENV(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN SQLSetEnvAttr_Internal(dm_henv_t *env, SQLINTEGER attr,
                                 SQLPOINTER value);
SQLRETURN SQLGetEnvAttr_Internal(dm_henv_t *env, SQLINTEGER attr,
                                 SQLPOINTER value, SQLINTEGER buflen,
                                 SQLINTEGER *plen);

/* Tracing switches at the first and the last environment (env_hooks.cpp). */
void _duzavo_env_settracing(dm_henv_t *env);
void _duzavo_env_stoptracing(void);

/* Connection constructor, run under the lock (hdbc.cpp). */
SQLRETURN SQLAllocConnect_Internal(dm_henv_t *env, SQLHDBC *phdbc);
/* Statement constructor, run under the lock (hstmt.cpp). */
SQLRETURN SQLAllocStmt_Internal(dm_hdbc_t *hdbc, SQLHSTMT *phstmt);
/* Descriptor branch of SQLAllocHandle, run under the lock (hdesc.cpp). */
SQLRETURN _duzavo_AllocDesc(dm_hdbc_t *hdbc, SQLHDESC *phdesc);
/* SQLFreeHandle for a connection, statement, descriptor: each a full
 * entry of its own, taking the lock itself (hdbc.cpp, hstmt.cpp, hdesc.cpp). */
SQLRETURN _SQLFreeHandle_DBC(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN _SQLFreeHandle_STMT(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN _SQLFreeHandle_DESC(SQLSMALLINT type, SQLHANDLE handle);
/* Disconnects and frees an idle pool entry (pool.cpp). */
void _duzavo_pool_drop_conn(dm_hdbc_t *entry, dm_hdbc_t *prev);

/* Statement entry hooks (convert.cpp): free the conversion slots; widen
 * the recorded wide column bindings after a fetch that returned rc (good),
 * returning the fetch's code, or SQL_SUCCESS_WITH_INFO (01004 posted)
 * when a value had to be cut to fit. */
void _duzavo_FreeStmtVars(dm_hstmt_t *stmt);
SQLRETURN _duzavo_ConvBindData(dm_hstmt_t *stmt, SQLRETURN rc);
/* A descriptor field that may change the layout of a statement's bound
 * arrays was set (hdesc.cpp calls it; stmtattr.cpp defines it). */
void _duzavo_layout_changed(void);

/* Diagnostic retrieval (diag.cpp). */
SQLRETURN _duzavo_sqlerror(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt,
                           SQLPOINTER sqlstate, SQLINTEGER *native,
                           SQLPOINTER msg, SQLSMALLINT size,
                           SQLSMALLINT *plen, int del, char mode);
SQLRETURN SQLGetDiagRec_Internal(SQLSMALLINT type, SQLHANDLE handle,
                                 SQLSMALLINT recnum, SQLPOINTER sqlstate,
                                 SQLINTEGER *native, SQLPOINTER msg,
                                 SQLSMALLINT size, SQLSMALLINT *plen,
                                 char mode);
SQLRETURN SQLGetDiagField_Internal(SQLSMALLINT type, SQLHANDLE handle,
                                   SQLSMALLINT recnum, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT buflen,
                                   SQLSMALLINT *plen, char mode);
/* Frees a cached driver record (diag.cpp). */
void _duzavo_free_drvrec(dm_drvrec_t *rec);

}  // extern "C"

#endif /* VURI_VURI_H */
