// unit_core.cpp - the SQLSTATE table, diagnostic lists, the function
// index and the live-handle registry.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/watchdog.h"
#include "vuri.h"

namespace {

// ---------------------------------------------------------------------
// sqlerrmsg_tab
// ---------------------------------------------------------------------

TEST(SqlstateTable, CodesArePositionsAndTheTableEnds) {
  for (int i = 0; i < en_sqlstate_end; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i, sqlerrmsg_tab[i].code);
    ASSERT_NE(nullptr, sqlerrmsg_tab[i].stat);
    ASSERT_NE(nullptr, sqlerrmsg_tab[i].msg);
    EXPECT_EQ(5u, strlen(sqlerrmsg_tab[i].stat));
  }
  EXPECT_EQ(102, en_sqlstate_end);
  EXPECT_EQ(102, sqlerrmsg_tab[102].code);
  EXPECT_EQ(nullptr, sqlerrmsg_tab[102].stat);
  EXPECT_EQ(nullptr, sqlerrmsg_tab[102].msg);
  EXPECT_STREQ("[Vuri][Driver Manager]", sqlerrhd);
  // Every SQLSTATE but the shared texts' is unique.
  std::set<std::string> states;
  for (int i = 0; i < en_sqlstate_end; i++) states.insert(sqlerrmsg_tab[i].stat);
  EXPECT_EQ(102u, states.size());
}

// Rows that are easy to get wrong: final periods, the ODBC 2 and 3 forms of
// one state, rows sharing one text, apostrophes and parentheses.
TEST(SqlstateTable, GoldenRows) {
  struct {
    int code;
    const char *state;
    const char *text;
  } rows[] = {
      {0, "00000", ""},
      {3, "01004", "Data truncated"},
      {10, "01S08", "Error saving file DSN"},
      {26, "22026", "String data, length mismatch"},
      {32, "37000", "Syntax error or access violation"},
      {33, "3C000", "Duplicate cursor name"},
      {35, "42000", "Syntax error or access violation"},
      {37, "HY001", "Memory allocation error"},
      {38, "HY009", "Invalid use of null pointer"},
      {39, "HY010", "Function sequence error"},
      {40, "HY017",
       "Invalid use of an automatically allocated descriptor handle"},
      {43, "HY092", "Invalid attribute/option identifier"},
      {44, "HY110", "Invalid driver completion"},
      {47, "IM002",
       "Data source name not found and no default driver specified. Driver "
       "could not be loaded"},
      {49, "IM004", "Driver's SQLAllocEnv() failed"},
      {50, "IM005", "Driver's SQLAllocConnect() failed"},
      {51, "IM006", "Driver's SQLSetConnectOption failed"},
      {59, "IM014", "Invalid name of File DSN"},
      {60, "IM015", "Corrupt file data source"},
      {68, "S1000", "General error"},
      {69, "S1001", "Memory allocation failure"},
      {74, "S1009", "Invalid argument value"},
      {75, "S1010", "Function sequence error"},
      {98, "S1110", "Invalid driver completion"},
      {100, "S1C00", "Driver not capable"},
      {101, "S1T00", "Timeout expired"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_STREQ(r.state, sqlerrmsg_tab[r.code].stat);
    EXPECT_STREQ(r.text, sqlerrmsg_tab[r.code].msg);
  }
  EXPECT_EQ(en_HY001, 37);
  EXPECT_EQ(en_S1009, 74);
  EXPECT_EQ(en_IM014, 59);
  EXPECT_EQ(en_S1T00, 101);
}

TEST(SqlstateTable, LookUps) {
  dm_err_t rec = {};
  rec.code = en_S1009;  // shown as HY009 with its own text
  EXPECT_STREQ("HY009", _duzavo_getsqlstate(&rec, sqlerrmsg_tab));
  EXPECT_STREQ("Invalid argument value",
               _duzavo_getsqlerrmsg(&rec, sqlerrmsg_tab));
  rec.code = en_00000;
  EXPECT_STREQ("00000", _duzavo_getsqlstate(&rec, sqlerrmsg_tab));
  EXPECT_STREQ("", _duzavo_getsqlerrmsg(&rec, sqlerrmsg_tab));
  char own[] = "libfoo.so: cannot open shared object file";
  rec.message = own;
  EXPECT_STREQ(own, _duzavo_getsqlerrmsg(&rec, sqlerrmsg_tab));
  EXPECT_STREQ(own, _duzavo_getsqlerrmsg(&rec, nullptr));
  rec.message = nullptr;
  rec.code = 102;
  EXPECT_EQ(nullptr, _duzavo_getsqlstate(&rec, sqlerrmsg_tab));
  EXPECT_EQ(nullptr, _duzavo_getsqlerrmsg(&rec, sqlerrmsg_tab));
  EXPECT_EQ(nullptr, _duzavo_getsqlstate(nullptr, sqlerrmsg_tab));
  EXPECT_EQ(nullptr, _duzavo_getsqlstate(&rec, nullptr));
}

// ---------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------

TEST(DiagList, PushPopCountAtTheCap) {
  dm_err_t *list = nullptr;
  for (int i = 0; i < 64; i++) {
    list = _duzavo_pushsqlerr(list, i % 100, nullptr);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(i, list->position);
  }
  EXPECT_EQ(64, error_rec_count(list));
  dm_err_t *newest = list;
  list = _duzavo_pushsqlerr(list, en_S1T00, "own text");
  EXPECT_EQ(newest, list);
  EXPECT_EQ(64, error_rec_count(list));
  EXPECT_EQ(en_S1T00, list->code);
  EXPECT_STREQ("own text", _duzavo_getsqlerrmsg(list, sqlerrmsg_tab));
  // The 63 oldest are untouched.
  for (int n = 0; n < 63; n++) EXPECT_EQ(n, get_nth_error(list, n)->code);
  EXPECT_EQ(nullptr, get_nth_error(list, 64));

  list = _duzavo_popsqlerr(list);
  EXPECT_EQ(63, error_rec_count(list));
  _duzavo_freesqlerrlist(list);

  EXPECT_EQ(nullptr, _duzavo_popsqlerr(nullptr));
  EXPECT_EQ(0, error_rec_count(nullptr));
  dm_err_t *one = _duzavo_pushsqlerr(nullptr, en_HY010, nullptr);
  EXPECT_EQ(nullptr, get_nth_error(one, 1));
  EXPECT_EQ(nullptr, _duzavo_popsqlerr(one));
}

// A record keeps its own copy of a message (the loader's error text is
// overwritten by the loader's next failure).
TEST(DiagList, MessageIsCopied) {
  char text[] = "first failure";
  dm_err_t *list = _duzavo_pushsqlerr(nullptr, en_00000, text);
  strcpy(text, "second one");
  EXPECT_STREQ("first failure", _duzavo_getsqlerrmsg(list, sqlerrmsg_tab));
  _duzavo_freesqlerrlist(list);
}

// ---------------------------------------------------------------------
// odbcapi_symtab
// ---------------------------------------------------------------------

TEST(FunctionIndex, Positions) {
  struct {
    int pos;
    const char *name;
  } rows[] = {
      {0, "UNKNOWN FUNCTION"}, {1, "SQLAllocEnv"},       {23, "SQLExecute"},
      {40, "SQLError"},        {57, "SQLAllocHandle"},   {70, "SQLGetDiagRec"},
      {77, "SQLSetStmtAttr"},  {78, "SQLConnectW"},      {94, "SQLErrorW"},
      {110, "SQLGetDiagRecW"}, {114, "SQLSetStmtAttrW"}, {115, "SQLSetStmtOptionA"},
      {133, "SQLErrorA"},      {149, "SQLGetDiagRecA"},  {153, "SQLSetStmtAttrA"},
  };
  for (const auto &r : rows) EXPECT_STREQ(r.name, odbcapi_symtab[r.pos]);
  EXPECT_EQ(154, DM_FN_COUNT);
  EXPECT_EQ(23, DM_FN_SQLExecute);
  EXPECT_EQ(110, DM_FN_SQLGetDiagRecW);

  // 1-77 plain, 78-114 W and 115-153 A forms of plain names; no repeats.
  std::set<std::string> plain, all;
  for (int i = 1; i < DM_FN_COUNT; i++) {
    std::string name = odbcapi_symtab[i];
    EXPECT_TRUE(all.insert(name).second) << name;
    if (i <= 77) {
      plain.insert(name);
    } else {
      char suffix = i <= 114 ? 'W' : 'A';
      EXPECT_EQ(suffix, name.back()) << name;
      EXPECT_EQ(1u, plain.count(name.substr(0, name.size() - 1))) << name;
    }
  }
}

// ---------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------

// Cells of every type: enough statements to make the chunk table grow
// several times; a handle is live exactly while registered, and nothing but
// the start of a cell of the right type is ever taken for one.
TEST(Registry, CellsRegisterLookUpForget) {
  DM_LOCK();
  std::vector<dm_handle_t *> cells;
  for (int i = 0; i < 5000; i++) {
    int type = 1 + i % 4;
    dm_handle_t *h = _duzavo_cell_take(type);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(type, dm_cell_type(h));
    EXPECT_EQ(0, _duzavo_handle_type(h));  // taken, not yet registered
    cells.push_back(h);
  }
  for (size_t i = 0; i < cells.size(); i++)
    ASSERT_EQ(0, _duzavo_handle_register(cells[i], 1 + (int)(i % 4)));
  for (size_t i = 0; i < cells.size(); i += 2)
    _duzavo_handle_unregister(cells[i]);
  for (size_t i = 0; i < cells.size(); i++) {
    EXPECT_EQ(i % 2 ? 1 + (int)(i % 4) : 0, _duzavo_handle_type(cells[i]));
    // Inside a record, or registered as another type: never a handle.
    EXPECT_EQ(0, dm_cell_type(reinterpret_cast<char *>(cells[i]) + 8));
    EXPECT_EQ(0, dm_cell_type(reinterpret_cast<char *>(cells[i]) + 64));
    EXPECT_EQ(-1, _duzavo_handle_register(cells[i], 1 + (int)((i + 1) % 4)));
  }
  EXPECT_EQ(0, _duzavo_handle_type(nullptr));
  long elsewhere = 0;
  EXPECT_EQ(0, dm_cell_type(&elsewhere));
  dm_hstmt_t made_with_new;
  EXPECT_EQ(-1, _duzavo_handle_register(&made_with_new, SQL_HANDLE_STMT));
  EXPECT_EQ(0, _duzavo_handle_type(&made_with_new));
  // Forgetting twice is harmless; a cell given back serves the next record
  // of its type, in its initial state.
  dm_hstmt_t *s = static_cast<dm_hstmt_t *>(cells[2]);
  _duzavo_handle_unregister(s);
  s->state = STMT_FETCHED;
  s->rc = SQL_ERROR;
  dm_handle_delete(s);
  EXPECT_EQ(0, _duzavo_handle_type(s));
  dm_hstmt_t *again = dm_handle_new<dm_hstmt_t>();
  EXPECT_EQ(s, again);
  EXPECT_EQ(STMT_ALLOCATED, (int)again->state);
  EXPECT_EQ(SQL_SUCCESS, (SQLRETURN)again->rc);
  EXPECT_EQ(DM_BUSY_FREE, again->busy.load());
  cells[2] = again;
  for (dm_handle_t *h : cells) {
    _duzavo_handle_unregister(h);
    _duzavo_cell_give(h);
  }
  DM_UNLOCK();
}

TEST(Registry, CheckNeedsTypeAndConnection) {
  DM_LOCK();
  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  stmt->type = SQL_HANDLE_STMT;
  // The tag alone does not make a handle.
  EXPECT_EQ(nullptr, dm_check<dm_hstmt_t>(stmt));
  ASSERT_EQ(0, _duzavo_handle_register(stmt, SQL_HANDLE_STMT));
  // Registered, but a statement without its connection is no handle.
  EXPECT_EQ(nullptr, dm_check<dm_hstmt_t>(stmt));
  dm_hdbc_t dbc;
  stmt->hdbc = &dbc;
  EXPECT_EQ(stmt, dm_check<dm_hstmt_t>(stmt));
  EXPECT_EQ(nullptr, dm_check<dm_hdbc_t>(stmt));
  EXPECT_EQ(stmt, dm_check_any(SQL_HANDLE_STMT, stmt));
  EXPECT_EQ(nullptr, dm_check_any(SQL_HANDLE_DESC, stmt));
  EXPECT_EQ(nullptr, dm_check_any(5, stmt));
  _duzavo_handle_unregister(stmt);
  EXPECT_EQ(nullptr, dm_check<dm_hstmt_t>(stmt));
  dm_handle_delete(stmt);
  DM_UNLOCK();
}

#if defined(__SANITIZE_ADDRESS__)
// A freed cell keeps its memory, but AddressSanitizer still reports a
// record used after its handle was freed: everything but the busy word and
// the free-list link is poisoned.
TEST(Registry, FreedCellIsPoisonedUnderAddressSanitizer) {
  DM_LOCK();
  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  stmt->state = STMT_FETCHED;
  dm_handle_delete(stmt);
  DM_UNLOCK();
  EXPECT_EQ(DM_BUSY_FREE, stmt->busy.load());
  EXPECT_DEATH({ volatile int32_t s = stmt->state; (void)s; }, "use-after-poison");
  DM_LOCK();
  EXPECT_EQ(stmt, dm_handle_new<dm_hstmt_t>());
  EXPECT_EQ(STMT_ALLOCATED, (int)stmt->state);
  dm_handle_delete(stmt);
  DM_UNLOCK();
}
#endif

// Pins: a free cell cannot be pinned; a live one can, by several threads
// at once, and a record given back waits until the last pin has gone
// before it is made again; a pinner that comes after the busy word went
// free pins nothing.
TEST(Registry, GiveBackThreadWaitsForPins) {
  vuri_test::Watchdog dog;
  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  EXPECT_FALSE(dm_pin(stmt, SQL_HANDLE_STMT));
  EXPECT_EQ(0u, dm_pins(stmt, SQL_HANDLE_STMT));
  ASSERT_EQ(0, _duzavo_handle_register(stmt, SQL_HANDLE_STMT));
  ASSERT_TRUE(dm_pin(stmt, SQL_HANDLE_STMT));
  ASSERT_TRUE(dm_pin(stmt, SQL_HANDLE_STMT));
  stmt->state = STMT_FETCHED;
  std::atomic<bool> given{false};
  std::thread free_thread([&] {
    _duzavo_handle_unregister(stmt);
    dm_handle_delete(stmt);
    given = true;
  });
  while (stmt->busy.load() != DM_BUSY_FREE) std::this_thread::yield();
  EXPECT_FALSE(dm_pin(stmt, SQL_HANDLE_STMT));
  usleep(20000);
  EXPECT_FALSE(given.load());
  EXPECT_EQ(STMT_FETCHED, (int)stmt->state);  // still the record pinned
  dm_unpin(stmt, SQL_HANDLE_STMT);
  usleep(20000);
  EXPECT_FALSE(given.load());
  dm_unpin(stmt, SQL_HANDLE_STMT);
  free_thread.join();
  EXPECT_TRUE(given.load());
  EXPECT_EQ(0u, dm_pins(stmt, SQL_HANDLE_STMT));
}

// A refused call pushes its S1010 with the cell pinned, which may come
// after the free that holds the handle has cleared its records: the record
// takes them with it when it goes (LeakSanitizer reports the list else).
TEST(Registry, RecordsPushedDuringAFreeGoWithTheRecord) {
  dm_hstmt_t *stmt = dm_handle_new<dm_hstmt_t>();
  ASSERT_EQ(0, _duzavo_handle_register(stmt, SQL_HANDLE_STMT));
  stmt->type = SQL_HANDLE_STMT;
  ASSERT_TRUE(dm_try_claim(stmt));  // the free's claim, then its clearing
  _duzavo_clear_diag(stmt);
  EXPECT_EQ(1, _duzavo_claim_slow(stmt, SQL_HANDLE_STMT));  // refused
  EXPECT_EQ(1, _duzavo_diag_count(stmt));
  _duzavo_handle_unregister(stmt);
  stmt->type = 0;
  dm_handle_delete(stmt);
}

// Cells taken on one thread and given back on another, and by threads
// that end, from several threads at once: no cell is ever handed out to
// two records at a time, and every cell is of its type.  (Each thread
// keeps a few free cells of its own; an ended thread's go back to all.)
TEST(Registry, CellsTakenAndGivenThreadsApart) {
  vuri_test::Watchdog dog;
  const int kThreads = 8, kRounds = 2000;
  std::mutex m;
  std::vector<dm_handle_t *> pool;  // cells taken, to be given by anyone
  std::atomic<int> bad{0};
  auto work = [&](int seed) {
    unsigned r = (unsigned)seed * 2654435761u;
    for (int i = 0; i < kRounds; i++) {
      r = r * 1103515245u + 12345u;
      int type = 1 + (int)(r >> 16) % 4;
      dm_handle_t *h = _duzavo_cell_take(type);
      if (h == nullptr || dm_cell_type(h) != type) {
        bad++;
        continue;
      }
      /* A cell handed out twice would be registered twice. */
      if (_duzavo_handle_type(h) != 0) bad++;
      _duzavo_handle_register(h, type);
      std::lock_guard<std::mutex> g(m);
      pool.push_back(h);
      if (pool.size() > 64 || (r & 1)) {
        dm_handle_t *back = pool[(r >> 8) % pool.size()];
        pool.erase(std::find(pool.begin(), pool.end(), back));
        _duzavo_handle_unregister(back);
        _duzavo_cell_give(back);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) threads.emplace_back(work, t + 1);
  for (std::thread &t : threads) t.join();
  for (dm_handle_t *h : pool) {
    _duzavo_handle_unregister(h);
    _duzavo_cell_give(h);
  }
  EXPECT_EQ(0, bad.load());
}

// The busy word: one claim at a time; a free cell is never claimed; the
// slow road under the lock answers freed, claimed after all, or busy with
// S1010 on top of the handle's records.
TEST(Registry, ClaimsAndTheSlowRoad) {
  DM_LOCK();
  dm_hdbc_t *dbc = dm_handle_new<dm_hdbc_t>();
  dbc->type = SQL_HANDLE_DBC;
  EXPECT_FALSE(dm_try_claim(dbc));  // not registered: free
  ASSERT_EQ(0, _duzavo_handle_register(dbc, SQL_HANDLE_DBC));
  DM_UNLOCK();
  EXPECT_TRUE(dm_try_claim(dbc));
  EXPECT_FALSE(dm_try_claim(dbc));
  EXPECT_EQ(1, _duzavo_claim_slow(dbc, SQL_HANDLE_DBC));
  EXPECT_EQ(1, _duzavo_diag_count(dbc));
  dm_release(dbc);
  EXPECT_EQ(0, _duzavo_claim_slow(dbc, SQL_HANDLE_DBC));
  EXPECT_EQ(-1, _duzavo_claim_slow(dbc, SQL_HANDLE_STMT));
  dm_release(dbc);
  DM_LOCK();
  _duzavo_clear_diag(dbc);
  _duzavo_handle_unregister(dbc);
  dm_handle_delete(dbc);
  DM_UNLOCK();
  EXPECT_EQ(-1, _duzavo_claim_slow(dbc, SQL_HANDLE_DBC));
}


// A thread that runs the steps it is given, one at a time, each to its
// end before Do returns: the claims below are made by two threads that
// live for the whole test, as an application's do.
class StepThread {
 public:
  StepThread() : t_([this] { Loop(); }) {}
  ~StepThread() {
    Do(nullptr);
    t_.join();
  }
  void Do(std::function<void()> step) {
    std::unique_lock<std::mutex> g(mu_);
    step_ = std::move(step);
    pending_ = true;
    cv_.notify_all();
    cv_.wait(g, [&] { return !pending_; });
  }

 private:
  void Loop() {
    for (;;) {
      std::unique_lock<std::mutex> g(mu_);
      cv_.wait(g, [&] { return pending_; });
      std::function<void()> step = std::move(step_);
      if (step) step();
      pending_ = false;
      cv_.notify_all();
      if (!step) return;
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::function<void()> step_;
  bool pending_ = false;
  std::thread t_;
};

// The biased claim: the first claimer's thread owns the handle and claims
// it again without the busy word; a second thread revokes the bias and is
// refused while the owner is inside, claims by the busy word once it has
// left, and takes the bias over after a run of claims of its own; a free
// made inside a biased claim leaves the thread's slot empty.
TEST(Registry, BiasedClaimsAcrossThreads) {
  DM_LOCK();
  dm_hstmt_t *h = dm_handle_new<dm_hstmt_t>();
  h->type = SQL_HANDLE_STMT;
  ASSERT_EQ(0, _duzavo_handle_register(h, SQL_HANDLE_STMT));
  DM_UNLOCK();
  StepThread a, b;
  uintptr_t slot_a = 0, slot_b = 0;
  a.Do([&] {
    ASSERT_TRUE(dm_try_claim(h));  // the first claim, by the busy word
    dm_release(h);
    slot_a = reinterpret_cast<uintptr_t>(_duzavo_slot);
  });
  if (slot_a == 0 || h->owner.load() != slot_a) {
    DM_LOCK();
    _duzavo_handle_unregister(h);
    dm_handle_delete(h);
    DM_UNLOCK();
    GTEST_SKIP() << "no process-wide barrier here: no handle is biased";
  }
  a.Do([&] {
    EXPECT_TRUE(dm_try_claim(h));
    EXPECT_EQ(DM_BUSY_IDLE, h->busy.load());  // inside by the bias alone
    EXPECT_FALSE(dm_try_claim(h));            // a call from inside the call
  });
  b.Do([&] {
    EXPECT_FALSE(dm_try_claim(h));
    EXPECT_FALSE(dm_try_hold(h));
    EXPECT_EQ(DM_BUSY_CALL, dm_busy_seen(h));
    EXPECT_EQ(slot_a | DM_OWNER_REVOKED, h->owner.load());
  });
  a.Do([&] {
    dm_release(h);
    EXPECT_EQ(DM_BUSY_IDLE, dm_busy_seen(h));
  });
  b.Do([&] {
    slot_b = reinterpret_cast<uintptr_t>(_duzavo_slot);
    for (int i = 0; i < 64; i++) {
      ASSERT_TRUE(dm_try_claim(h));
      if (i == 0) {
        EXPECT_EQ(DM_BUSY_CALL, h->busy.load());
      }
      dm_release(h);
    }
    EXPECT_EQ(slot_b, h->owner.load());  // biased to b after its run
    EXPECT_TRUE(dm_try_claim(h));
    EXPECT_EQ(DM_BUSY_IDLE, h->busy.load());
  });
  a.Do([&] {
    EXPECT_FALSE(dm_try_claim(h));  // b is inside by its new bias
    EXPECT_EQ(slot_b | DM_OWNER_REVOKED, h->owner.load());
  });
  b.Do([&] {
    dm_release(h);
    EXPECT_TRUE(dm_try_claim(h));  // revoked: by the busy word again
    EXPECT_EQ(DM_BUSY_CALL, h->busy.load());
    dm_release(h);
  });
  a.Do([&] {
    ASSERT_TRUE(dm_try_claim(h));
    DM_LOCK();
    _duzavo_handle_unregister(h);
    dm_handle_delete(h);
    DM_UNLOCK();
    EXPECT_EQ(nullptr, _duzavo_slot->in.load());
    EXPECT_EQ(DM_OWNER_NONE, h->owner.load());
    EXPECT_FALSE(dm_try_claim(h));
  });
}

}  // namespace
