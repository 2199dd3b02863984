/*
 * entry.h - the call discipline of every ODBC entry, written once.
 *
 * Every public entry of the driver manager is one call of dm_run (or of
 * dm_entry, its short form) with a description of the function: the
 * handle type it takes, its function index and a set of flags.  dm_run does
 * the ten steps of the standard entry:
 *
 *   1. take duzavo_global_lock;
 *   2. when ODBCSharedTraceFlag is set, call the tracer (leave 0);
 *   3. check the handle against the live-handle registry (a statement or
 *      descriptor must also have its connection); else SQL_INVALID_HANDLE,
 *      no record, go to 9;
 *   4. a busy handle gets S1010 on top of its records, SQL_ERROR, go to 9;
 *   5. set the busy flag; clear the records, last return code and
 *      diagnostic cursor;
 *   6. statements: free the conversion slots when no asynchronous call is
 *      pending and some are in use (_duzavo_FreeStmtVars);
 *   7. run the body, with the lock released around it for DM_RELEASED;
 *      fetch entries (DM_CONVBIND) then widen the bound wide columns
 *      (_duzavo_ConvBindData), still without the lock;
 *   8. clear the busy flag;
 *   9. when ODBCSharedTraceFlag is set, call the tracer (leave 1, result);
 *  10. release the lock, return the result.
 *
 * The common road takes no lock.  A connection, statement or descriptor
 * entry whose body runs without the lock (DM_RELEASED, with the busy
 * flag) does steps 3 to 8 without duzavo_global_lock: the registry answers
 * without a lock (vuri.h), the busy flag is claimed by one
 * compare-and-exchange (step 4 and the flag of step 5 in one), and
 * released by one store.  The lock is taken only where what it guards is
 * touched: around each tracer call while tracing is on (the trace flag is
 * tested with one relaxed load, and again under the lock).  On the slow
 * road of a claim that failed the cell is pinned (vuri.h), so that it
 * stays while it is looked at: a freed handle gives SQL_INVALID_HANDLE, a
 * handle that has become free to enter is claimed after all, one the
 * driver manager holds for a moment of its own work (a transaction's
 * fix-up, a cancel's state change, a statement allocation on the
 * connection) is waited for, and a busy one gets its S1010.  What a caller
 * or a tracer sees is the order above: the entry record before the check,
 * the busy flag cleared before the exit record.
 *
 * SQLCancel (DM_RELEASED | DM_NOBUSY) takes the same road without the
 * busy flag: it pins the statement for the call.  A body that checks its
 * handles itself and has DM_RELEASED (the transactions) runs without the
 * lock too, between the tracer calls.
 *
 * Every other entry (the connect and disconnect calls, the allocation and
 * freeing of environments and connections, environments) holds the lock
 * as the steps say; it
 * claims a busy flag with the same compare-and-exchange, since the common
 * road does not take the lock, and waits out a hold.  A connection entry
 * that holds the lock may change the connection's driver: it marks the
 * connection closing for its driver while it runs (readers that do not
 * claim the connection, a transaction or a diagnostic call, then leave
 * the driver alone).
 *
 * Environments have no busy flag: steps 4, the busy part of 5, and 8 are
 * skipped for them by type.  Flags change the rest:
 *
 *   DM_HELD       the lock stays held through the body (the default)
 *   DM_RELEASED   the lock is released around the body
 *   DM_NOBUSY     no busy test and no busy change (SQLCancel)
 *   DM_NOCLEAR    the handle's records are left in place
 *   DM_KEEPSLOTS  statements: the conversion slots are not freed
 *   DM_CONVBIND   after a good body, _duzavo_ConvBindData (fetch family)
 *   DM_NULLOK     a NULL handle reaches the body as NULL; any other handle
 *                 must still be valid (SQLSetEnvAttr for pooling)
 *   DM_QUIET      the handle is checked and cleared before step 2, and an
 *                 invalid handle returns at once with no trace at all
 *                 (SQLAllocConnect)
 *   DM_PASSBUSY   the busy flag's value goes to the body, and the records
 *                 are cleared only when it is 0 (SQLCancel; use with
 *                 DM_NOBUSY | DM_KEEPSLOTS | DM_RELEASED)
 *
 * A description whose handle type is void does no check, no busy test and
 * no clearing: the body checks its handles itself (SQLAllocHandle,
 * SQLFreeHandle, SQLFreeStmt, SQLFreeEnv, SQLTransact, SQLEndTran, the
 * diagnostic functions); with DM_RELEASED it runs without the lock, and
 * so does its after step (the end of a freed statement or descriptor),
 * after the exit trace.
 *
 * Tracers.  The tracer for function index FN is dm_tracer<FN>::call(leave,
 * rc, args...), given the entry's arguments as the application passed
 * them.  Until a function has its own tracer the generic one writes the
 * record header (_trace_print_function).  A function tracer is plugged in
 * with one line in vuri/trace/tracers.h, which this header includes when
 * it exists:
 *
 *     void trace_SQLExecute(int leave, int rc, SQLHSTMT hstmt);
 *     DM_TRACER(DM_FN_SQLExecute, trace_SQLExecute)
 *
 * The plain and A entries of a function use the plain function's index
 * (and so its tracer); the W entry uses the W index.
 *
 * Bodies.  dm_entry<Desc, Body>(args...) calls Body with the checked
 * record in place of the first argument (for a void handle type, with all
 * arguments), then the busy value for DM_PASSBUSY, then the mode character
 * 'A' or 'W' when the description has one.  Text arguments of bodies are
 * SQLPOINTER, so that one body serves the narrow and the wide entry.
 *
 * Worked examples (the line or lines each module writes):
 *
 *   A connection function, lock released around the body:
 *
 *     DM_ENTRY(SQLGetFunctions, dm_hdbc_t, DM_RELEASED,
 *              SQLGetFunctions_Internal,
 *              (SQLHDBC hdbc, SQLUSMALLINT id, SQLUSMALLINT *supported),
 *              (hdbc, id, supported))
 *
 *     with  SQLRETURN SQLGetFunctions_Internal(dm_hdbc_t *, SQLUSMALLINT,
 *                                              SQLUSMALLINT *);
 *
 *   A connection function held under the lock (SQLDisconnect):
 *
 *     DM_ENTRY(SQLDisconnect, dm_hdbc_t, DM_HELD, SQLDisconnect_Internal,
 *              (SQLHDBC hdbc), (hdbc))
 *
 *   A statement function (statement entries release the lock):
 *
 *     DM_ENTRY(SQLExecute, dm_hstmt_t, DM_RELEASED, SQLExecute_Internal,
 *              (SQLHSTMT hstmt), (hstmt))
 *
 *     and a fetch:  DM_ENTRY(SQLFetch, dm_hstmt_t,
 *                            DM_RELEASED | DM_CONVBIND, ...)
 *
 *   A descriptor function:
 *
 *     DM_ENTRY(SQLCopyDesc, dm_hdesc_t, DM_RELEASED, SQLCopyDesc_Internal,
 *              (SQLHDESC src, SQLHDESC dst), (src, dst))
 *
 *   A text function with plain, A and W entries (all three from one line;
 *   the body gets 'A' or 'W' last):
 *
 *     DM_ENTRIES_AW(SQLPrepare, dm_hstmt_t, DM_RELEASED, SQLPrepare_Internal,
 *         (SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER len),
 *         (SQLHSTMT hstmt, SQLWCHAR *text, SQLINTEGER len),
 *         (hstmt, text, len))
 *
 *     with  SQLRETURN SQLPrepare_Internal(dm_hstmt_t *, SQLPOINTER text,
 *                                         SQLINTEGER len, char mode);
 *
 *     DM_ENTRIES_A makes the plain and A entries alone (SQLSetStmtOption).
 *
 *   Anything the macros do not cover is one call of dm_run with a lambda,
 *   and dm_run_after adds a step that runs after the exit trace, only when
 *   the body ran, with the lock held unless the entry runs without it
 *   (SQLFreeStmt with SQL_DROP destroys the record there):
 *
 *     DM_EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt,
 *                                             SQLUSMALLINT opt) {
 *       return dm_run_after<dm_fn_desc<dm_hstmt_t, DM_FN_SQLFreeStmt,
 *                                      DM_RELEASED>>(
 *           [&](dm_hstmt_t *s) { return SQLFreeStmt_Internal(s, opt); },
 *           [&](dm_hstmt_t *s, SQLRETURN rc) {
 *             if (opt == SQL_DROP && SQL_SUCCEEDED(rc)) _duzavo_dropstmt(s);
 *           },
 *           hstmt, opt);
 *     }
 *
 * The lock is a plain mutex, never held by the caller of an entry.  On
 * the common road an entry costs one relaxed load of the trace flag (at
 * entry and at exit), one registry probe, one compare-and-exchange, the
 * clearing's two loads and two stores, and one release store; nothing is
 * allocated unless records must be freed.
 */
#ifndef VURI_ENTRY_H
#define VURI_ENTRY_H

#include <type_traits>

#include "trace.h"
#include "vuri.h"

enum : unsigned {
  DM_HELD = 0u,
  DM_RELEASED = 1u << 0,
  DM_NOBUSY = 1u << 1,
  DM_NOCLEAR = 1u << 2,
  DM_KEEPSLOTS = 1u << 3,
  DM_CONVBIND = 1u << 4,
  DM_NULLOK = 1u << 5,
  DM_QUIET = 1u << 6,
  DM_PASSBUSY = 1u << 7
};

/* The description of one entry. */
template <class H, int FN, unsigned FLAGS, char MODE = 0>
struct dm_fn_desc {
  using handle_type = H;
  static constexpr int fn = FN;
  static constexpr unsigned flags = FLAGS;
  static constexpr char mode = MODE;
};

/* The generic tracer: the record header alone. */
template <int FN>
struct dm_tracer {
  template <class... A>
  static void call(int leave, int rc, A...) {
    _trace_print_function(FN, leave, rc);
  }
};

/* Plugs the tracer FUNC in for function index FN (see above). */
#define DM_TRACER(FN, FUNC)                               \
  template <>                                             \
  struct dm_tracer<FN> {                                  \
    template <class... A>                                 \
    static void call(int leave, int rc, A... a) {         \
      FUNC(leave, rc, a...);                              \
    }                                                     \
  };

#if __has_include("tracers.h")
#include "tracers.h"
#endif

/* Whether tracing is on, read without the lock: one relaxed load.  The
 * flag is switched under the lock, and read again under it before each
 * tracer call. */
inline bool dm_trace_on() {
  return __atomic_load_n(&ODBCSharedTraceFlag, __ATOMIC_RELAXED) != 0;
}

namespace dm_detail {

/* The type tag of H, 0 for void (no handle). */
template <class H>
struct tag_of {
  static constexpr int value = H::kTag;
};
template <>
struct tag_of<void> {
  static constexpr int value = 0;
};

template <class H>
constexpr bool kHasBusy = tag_of<H>::value > SQL_HANDLE_ENV;
template <class H>
constexpr bool kIsStmt = tag_of<H>::value == SQL_HANDLE_STMT;
/* The entries that run the common road without the lock: those that
 * claim the handle, and those that only pin it (SQLCancel). */
template <class H, unsigned F>
constexpr bool kLockFree =
    kHasBusy<H> && (F & DM_RELEASED) != 0 && (F & DM_NOBUSY) == 0;
template <class H, unsigned F>
constexpr bool kPinned =
    kHasBusy<H> && (F & DM_RELEASED) != 0 && (F & DM_NOBUSY) != 0;
/* A body that checks its handles itself and runs without the lock. */
template <class H, unsigned F>
constexpr bool kUnlockedVoid = std::is_void_v<H> && (F & DM_RELEASED) != 0;
/* A connection entry that holds the lock and may change the connection's
 * driver (connect, disconnect): it marks the connection closing for its
 * driver while it runs. */
template <class H, unsigned F>
constexpr bool kDriverChange = tag_of<H>::value == SQL_HANDLE_DBC &&
                               (F & DM_RELEASED) == 0 && (F & DM_NOBUSY) == 0;

/* The record behind p when p starts a cell of H's type, else NULL: its
 * busy word may be touched, but the handle may be free. */
template <class H>
inline H *probe(const void *p) {
  if (dm_cell_type(p) != H::kTag) return nullptr;
  return static_cast<H *>(const_cast<void *>(p));
}

template <class H>
inline bool has_connection(const H *h) {
  if constexpr (H::kTag == SQL_HANDLE_STMT || H::kTag == SQL_HANDLE_DESC)
    return h->hdbc != nullptr;
  else
    return true;
}

/*
 * The claim of the common road: p claimed as a live record of type H
 * (a statement or descriptor with its connection): 0, *out set; -1 when
 * p is no such handle (SQL_INVALID_HANDLE); 1 when a call is inside it
 * (S1010 pushed on top of its records, SQL_ERROR).  A hold of the driver
 * manager's own is waited for.
 */
template <class H>
__attribute__((always_inline)) inline int claim_checked(const void *p, H **out) {
  H *h = probe<H>(p);
  if (h == nullptr) return -1;
  int got = dm_try_claim(h) ? 0 : _duzavo_claim_slow(h, H::kTag);
  if (got == 0 && !has_connection(h)) {
    dm_release(h);
    got = -1;
  }
  *out = h;
  return got;
}

/* One tracer call under the lock, when tracing is still on there. */
template <class T, class... A>
inline void trace_locked(int leave, SQLRETURN rc, A... args) {
  DM_LOCK();
  if (ODBCSharedTraceFlag) T::call(leave, rc, args...);
  DM_UNLOCK();
}

template <class T, class... R>
inline const void *first_arg(T t, R...) {
  return static_cast<const void *>(t);
}
inline const void *first_arg() { return nullptr; }

struct no_after {
  template <class P>
  void operator()(P *, SQLRETURN) const {}
};

/* Calls the body with or without the busy value it asks for. */
template <class H, class Body>
inline SQLRETURN call_body(Body &body, H *h, int busy) {
  if constexpr (std::is_invocable_v<Body &, H *, int>)
    return body(h, busy);
  else
    return body(h);
}

/*
 * The common road: a connection, statement or descriptor entry whose body
 * runs without the lock.  The handle is claimed before anything of it is
 * read or written, and released after the last.
 */
template <class D, class Body, class After, class... A>
inline SQLRETURN run_lock_free(Body &body, After &after, A... args) {
  using H = typename D::handle_type;
  constexpr unsigned F = D::flags;
  using tracer = dm_tracer<D::fn>;
  if (dm_trace_on()) trace_locked<tracer>(0, SQL_SUCCESS, args...);
  SQLRETURN rc = SQL_INVALID_HANDLE;
  H *h = nullptr;
  int got = claim_checked<H>(first_arg(args...), &h);
  if (got == 0) {
    _duzavo_clear_diag(h);
    if constexpr (kIsStmt<H> && !(F & DM_KEEPSLOTS)) {
      if (h->asyn_on == 0 && h->vars_inserted) _duzavo_FreeStmtVars(h);
    }
    rc = call_body<H>(body, h, 0);
    if constexpr (kIsStmt<H> && (F & DM_CONVBIND) != 0) {
      if (SQL_SUCCEEDED(rc) && h->st_pbinding) rc = _duzavo_ConvBindData(h, rc);
    }
    constexpr bool kAfter = !std::is_same_v<std::decay_t<After>, no_after>;
    if (!kAfter && !dm_trace_on()) {
      dm_release(h);
      return rc;
    }
    /* An after step may end the record: the claim stays until it has
     * run, under the lock. */
    DM_LOCK();
    if (!kAfter) dm_release(h);
    if (ODBCSharedTraceFlag) tracer::call(1, rc, args...);
    if (kAfter) {
      after(h, rc);
      if (_duzavo_handle_type(h) == H::kTag) dm_release(h);
    }
    DM_UNLOCK();
    return rc;
  }
  if (got > 0) rc = SQL_ERROR;
  if (dm_trace_on()) trace_locked<tracer>(1, rc, args...);
  return rc;
}

/*
 * A statement entry that enters without the busy flag (SQLCancel): the
 * handle is pinned for the call, so that its record and driver handle
 * stay; one that is being freed answers SQL_INVALID_HANDLE.  With
 * DM_PASSBUSY the body learns whether another call is inside, and the
 * records are cleared only when none is: the clearing claims the handle
 * for that moment, so that no call starts while its records go.
 */
template <class D, class Body, class... A>
inline SQLRETURN run_pinned(Body &body, A... args) {
  using H = typename D::handle_type;
  constexpr unsigned F = D::flags;
  using tracer = dm_tracer<D::fn>;
  static_assert((F & DM_KEEPSLOTS) != 0 || !kIsStmt<H>,
                "a call without the busy flag leaves the slots alone");
  if (dm_trace_on()) trace_locked<tracer>(0, SQL_SUCCESS, args...);
  SQLRETURN rc = SQL_INVALID_HANDLE;
  if (H *h = dm_pin_check<H>(first_arg(args...))) {
    int busy_seen = 0;
    if constexpr ((F & DM_PASSBUSY) != 0) {
      if (dm_try_hold(h)) {
        if constexpr (!(F & DM_NOCLEAR)) _duzavo_clear_diag(h);
        dm_release(h);
      } else {
        busy_seen = 1;
      }
    }
    rc = call_body<H>(body, h, busy_seen);
    dm_unpin(h, H::kTag);
  }
  if (dm_trace_on()) trace_locked<tracer>(1, rc, args...);
  return rc;
}

}  // namespace dm_detail

/*
 * The discipline.  body(H *h) (or body(H *h, int busy)) runs the
 * function; after(H *h, SQLRETURN rc) runs after the exit trace, only
 * when the body ran: with the lock held, but for a void description with
 * DM_RELEASED, where it runs without.  args are the entry's arguments: the first
 * is the handle unless H is void; all go to the tracer.
 */
template <class D, class Body, class After, class... A>
inline SQLRETURN dm_run_after(Body &&body, After &&after, A... args) {
  using H = typename D::handle_type;
  constexpr unsigned F = D::flags;
  using detail_trace = dm_tracer<D::fn>;
  static_assert(!(F & DM_NULLOK) || !dm_detail::kHasBusy<H>,
                "DM_NULLOK is for environment entries");
  constexpr bool kAfter =
      !std::is_same_v<std::decay_t<After>, dm_detail::no_after>;
  if constexpr (dm_detail::kLockFree<H, F>) {
    return dm_detail::run_lock_free<D>(body, after, args...);
  } else if constexpr (dm_detail::kPinned<H, F>) {
    static_assert(!kAfter, "no after step without the busy flag");
    return dm_detail::run_pinned<D>(body, args...);
  } else if constexpr (dm_detail::kUnlockedVoid<H, F>) {
    if (dm_trace_on()) dm_detail::trace_locked<detail_trace>(0, SQL_SUCCESS, args...);
    SQLRETURN rc = dm_detail::call_body<H>(body, static_cast<H *>(nullptr), 0);
    if (dm_trace_on()) dm_detail::trace_locked<detail_trace>(1, rc, args...);
    if constexpr (kAfter) after(static_cast<H *>(nullptr), rc);
    return rc;
  } else {
    SQLRETURN rc = SQL_INVALID_HANDLE;
    H *h = nullptr;
    bool go = true;

    DM_LOCK();
    if constexpr (!std::is_void_v<H>) {
      const void *handle = dm_detail::first_arg(args...);
      if (!((F & DM_NULLOK) && handle == nullptr)) {
        h = dm_check<H>(handle);
        if (h == nullptr) {
          if constexpr ((F & DM_QUIET) != 0) {
            DM_UNLOCK();
            return SQL_INVALID_HANDLE;
          }
          go = false;
        } else if constexpr ((F & DM_QUIET) && !(F & DM_NOCLEAR)) {
          _duzavo_clear_diag(h);
        }
      }
    }
    if (ODBCSharedTraceFlag) detail_trace::call(0, SQL_SUCCESS, args...);

    if constexpr (dm_detail::kHasBusy<H> && !(F & DM_NOBUSY)) {
      /* The claim: calls on the common road claim without the lock. */
      if (go && !dm_claim(h)) {
        PUSHSQLERR(h, en_S1010);
        rc = SQL_ERROR;
        go = false;
      }
    }
    if (go) {
      static_assert(!(F & DM_PASSBUSY), "DM_PASSBUSY is for SQLCancel's road");
      static_assert((F & DM_RELEASED) == 0 || std::is_void_v<H> ||
                        !dm_detail::kHasBusy<H>,
                    "connection, statement and descriptor entries that let "
                    "the lock go take the roads above");
      if constexpr (!std::is_void_v<H> && !(F & (DM_NOCLEAR | DM_QUIET))) {
        if (h != nullptr) _duzavo_clear_diag(h);
      }
      if constexpr (dm_detail::kIsStmt<H> && !(F & DM_KEEPSLOTS)) {
        if (h->asyn_on == 0 && h->vars_inserted) _duzavo_FreeStmtVars(h);
      }
      /* Readers of the connection that do not claim it (transactions,
       * diagnostics) leave its driver alone while a connect or a
       * disconnect may change it. */
      if constexpr (dm_detail::kDriverChange<H, F>)
        dm_close_wait(h, SQL_HANDLE_DBC, DM_CLOSING_DRIVER, true);
      if constexpr ((F & DM_RELEASED) != 0) DM_UNLOCK();
      rc = dm_detail::call_body<H>(body, h, 0);
      if constexpr ((F & DM_RELEASED) != 0) DM_LOCK();
      if constexpr (dm_detail::kDriverChange<H, F>) dm_unclose(h);
      if constexpr (dm_detail::kHasBusy<H> && !(F & DM_NOBUSY)) dm_release(h);
    }
    if (ODBCSharedTraceFlag) detail_trace::call(1, rc, args...);
    if (go) after(h, rc);
    DM_UNLOCK();
    return rc;
  }
}

template <class D, class Body, class... A>
inline SQLRETURN dm_run(Body &&body, A... args) {
  return dm_run_after<D>(static_cast<Body &&>(body), dm_detail::no_after(),
                         args...);
}

namespace dm_detail {

/* Calls BODY with the record for the handle argument, then the busy value
 * and the mode as the description asks. */
template <class D, auto BODY, class H, class First, class... R>
inline SQLRETURN invoke(H *h, int busy, First first, R... rest) {
  constexpr bool pass_busy = (D::flags & DM_PASSBUSY) != 0;
  if constexpr (std::is_void_v<H>) {
    if constexpr (D::mode != 0)
      return BODY(first, rest..., D::mode);
    else
      return BODY(first, rest...);
  } else if constexpr (pass_busy && D::mode != 0) {
    return BODY(h, rest..., busy, D::mode);
  } else if constexpr (pass_busy) {
    return BODY(h, rest..., busy);
  } else if constexpr (D::mode != 0) {
    return BODY(h, rest..., D::mode);
  } else {
    return BODY(h, rest...);
  }
}

}  // namespace dm_detail

/* The short form: the body is a function, called as described above. */
template <class D, auto BODY, class... A>
inline SQLRETURN dm_entry(A... args) {
  using H = typename D::handle_type;
  return dm_run<D>(
      [&](H *h, int busy) {
        return dm_detail::invoke<D, BODY>(h, busy, args...);
      },
      args...);
}

/* One entry without text. */
#define DM_ENTRY(NAME, H, FLAGS, BODY, PARAMS, ARGS)                    \
  DM_EXPORT SQLRETURN SQL_API NAME PARAMS {                             \
    return dm_entry<dm_fn_desc<H, DM_FN_##NAME, (FLAGS)>, BODY> ARGS;   \
  }

/* The plain and A entries of a text function (mode 'A'). */
#define DM_ENTRIES_A(NAME, H, FLAGS, BODY, PARAMS_A, ARGS)                 \
  DM_EXPORT SQLRETURN SQL_API NAME PARAMS_A {                              \
    return dm_entry<dm_fn_desc<H, DM_FN_##NAME, (FLAGS), 'A'>, BODY> ARGS; \
  }                                                                        \
  DM_EXPORT SQLRETURN SQL_API NAME##A PARAMS_A {                           \
    return dm_entry<dm_fn_desc<H, DM_FN_##NAME, (FLAGS), 'A'>, BODY> ARGS; \
  }

/* The plain, A and W entries of a text function. */
#define DM_ENTRIES_AW(NAME, H, FLAGS, BODY, PARAMS_A, PARAMS_W, ARGS)      \
  DM_ENTRIES_A(NAME, H, FLAGS, BODY, PARAMS_A, ARGS)                       \
  DM_EXPORT SQLRETURN SQL_API NAME##W PARAMS_W {                           \
    return dm_entry<dm_fn_desc<H, DM_FN_##NAME##W, (FLAGS), 'W'>, BODY>    \
        ARGS;                                                              \
  }

#endif /* VURI_ENTRY_H */
