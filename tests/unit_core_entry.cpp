// unit_core_entry.cpp - the entry discipline of entry.h, driven through
// test entries on registered connection and statement records.
#include <errno.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "entry.h"
#include "support/diag_check.h"
#include "support/fake_handles.h"
#include "support/fixture.h"

namespace {

using vuri_test::DiagStates;

// Function indexes beyond the table, so that the test tracer below is the
// only one for them.
constexpr int kTracedFn = 1000;
constexpr int kFn = 1001;

std::vector<std::string> trace_log;
void test_tracer(int leave, int rc, SQLHANDLE) {
  trace_log.push_back((leave ? "exit " : "enter ") + std::to_string(rc));
}

}  // namespace

DM_TRACER(kTracedFn, test_tracer)

namespace {

// A connection and a statement on it, registered as live handles.
class EntryTest : public vuri_test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    fake_.Make();
    env_ = fake_.env;
    dbc_ = fake_.dbc;
    stmt_ = fake_.stmt;
  }
  void TearDown() override {
    fake_.Drop();
    ODBCSharedTraceFlag = 0;
    ConfigFixture::TearDown();
  }
  std::vector<std::string> States(SQLHANDLE h, SQLSMALLINT type) {
    return DiagStates(type, h);
  }
  vuri_test::FakeHandles fake_;
  SQLHENV env_ = SQL_NULL_HENV;
  dm_hdbc_t *dbc_ = nullptr;
  dm_hstmt_t *stmt_ = nullptr;
};

// Whether the process-wide lock is free right now (called from a body).
bool LockIsFree() {
  if (pthread_mutex_trylock(&duzavo_global_lock) != 0) return false;
  pthread_mutex_unlock(&duzavo_global_lock);
  return true;
}

template <unsigned F, class H = dm_hstmt_t, class Body>
SQLRETURN RunEntry(SQLHANDLE h, Body body) {
  return dm_run<dm_fn_desc<H, kFn, F>>(body, h);
}

TEST_F(EntryTest, StandardStepsAroundTheBody) {
  PUSHSQLERR(stmt_, en_01004);
  stmt_->rc = SQL_ERROR;
  stmt_->err_rec = 3;
  bool free_lock = false;
  SQLRETURN rc = RunEntry<DM_RELEASED>(stmt_, [&](dm_hstmt_t *s) {
    EXPECT_EQ(stmt_, s);
    EXPECT_EQ(1, s->busy);
    EXPECT_EQ(0, _duzavo_diag_count(s));  // cleared before the body
    EXPECT_EQ(SQL_SUCCESS, s->rc);
    EXPECT_EQ(0, s->err_rec);
    free_lock = LockIsFree();
    PUSHSQLERR(s, en_HY010);
    return (SQLRETURN)SQL_ERROR;
  });
  EXPECT_EQ(SQL_ERROR, rc);
  EXPECT_TRUE(free_lock);
  EXPECT_EQ(0, stmt_->busy);
  EXPECT_EQ(std::vector<std::string>{"HY010"}, States(stmt_, SQL_HANDLE_STMT));

  // Held: the lock stays taken; no clearing: the records stay.
  rc = RunEntry<DM_HELD | DM_NOCLEAR>(stmt_, [&](dm_hstmt_t *) {
    free_lock = LockIsFree();
    return (SQLRETURN)SQL_SUCCESS_WITH_INFO;
  });
  EXPECT_EQ(SQL_SUCCESS_WITH_INFO, rc);
  EXPECT_FALSE(free_lock);
  EXPECT_EQ(std::vector<std::string>{"HY010"}, States(stmt_, SQL_HANDLE_STMT));
}

TEST_F(EntryTest, InvalidHandleNeverReachesTheBody) {
  dm_hstmt_t orphan;  // unregistered
  bool ran = false;
  auto body = [&](auto *) {
    ran = true;
    return (SQLRETURN)SQL_SUCCESS;
  };
  EXPECT_EQ(SQL_INVALID_HANDLE, RunEntry<DM_RELEASED>(nullptr, body));
  EXPECT_EQ(SQL_INVALID_HANDLE, RunEntry<DM_RELEASED>(&orphan, body));
  EXPECT_EQ(SQL_INVALID_HANDLE, RunEntry<DM_RELEASED>(dbc_, body));
  EXPECT_EQ(SQL_INVALID_HANDLE, (RunEntry<DM_HELD, dm_hdbc_t>(stmt_, body)));
  EXPECT_FALSE(ran);
  EXPECT_EQ(nullptr, orphan.herr.load());
  EXPECT_TRUE(States(stmt_, SQL_HANDLE_STMT).empty());
  EXPECT_TRUE(States(dbc_, SQL_HANDLE_DBC).empty());
}

TEST_F(EntryTest, BusyHandleGetsS1010OnTop) {
  PUSHSQLERR(stmt_, en_01004);
  stmt_->busy = 1;
  bool ran = false;
  SQLRETURN rc = RunEntry<DM_RELEASED>(stmt_, [&](dm_hstmt_t *) {
    ran = true;
    return (SQLRETURN)SQL_SUCCESS;
  });
  EXPECT_EQ(SQL_ERROR, rc);
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, stmt_->busy);  // the running call's flag stays
  EXPECT_EQ((std::vector<std::string>{"01004", "S1010"}),
            States(stmt_, SQL_HANDLE_STMT));
  // No busy test: the body runs, the flag is neither tested nor changed.
  rc = RunEntry<DM_HELD | DM_NOBUSY | DM_NOCLEAR>(stmt_, [&](dm_hstmt_t *s) {
    ran = true;
    EXPECT_EQ(1, s->busy);
    return (SQLRETURN)SQL_SUCCESS;
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(1, stmt_->busy);
  stmt_->busy = 0;
}

// SQLCancel's form: the busy value goes to the body, and the records are
// cleared only when no other call is in progress.
TEST_F(EntryTest, PassBusyClearsOnlyWhenIdle) {
  constexpr unsigned kCancel =
      DM_RELEASED | DM_NOBUSY | DM_KEEPSLOTS | DM_PASSBUSY;
  for (int busy : {1, 0}) {
    SCOPED_TRACE(busy);
    stmt_->busy = busy;
    PUSHSQLERR(stmt_, en_HY010);
    int seen = -1, unlocked = -1;
    RunEntry<kCancel>(stmt_, [&](dm_hstmt_t *s, int b) {
      seen = b;
      unlocked = (int)dm_pins(s, SQL_HANDLE_STMT);
      return (SQLRETURN)SQL_SUCCESS;
    });
    EXPECT_EQ(busy, seen);
    EXPECT_EQ(1, unlocked);  // a free would see this call in progress
    EXPECT_EQ(0u, dm_pins(stmt_, SQL_HANDLE_STMT));
    EXPECT_EQ(busy, stmt_->busy);
    EXPECT_EQ(busy ? 1 : 0, _duzavo_diag_count(stmt_));
  }
}

TEST_F(EntryTest, ConversionSlotsFreedUnlessAsyncOrKept) {
  auto ok = [](dm_hstmt_t *) { return (SQLRETURN)SQL_SUCCESS; };
  stmt_->vars_inserted = 1;
  stmt_->asyn_on = DM_FN_SQLExecute;
  RunEntry<DM_RELEASED>(stmt_, ok);
  EXPECT_EQ(1, stmt_->vars_inserted);  // the driver may still read them
  stmt_->asyn_on = 0;
  RunEntry<DM_RELEASED | DM_KEEPSLOTS>(stmt_, ok);
  EXPECT_EQ(1, stmt_->vars_inserted);
  RunEntry<DM_RELEASED>(stmt_, ok);
  EXPECT_EQ(0, stmt_->vars_inserted);
}

// The tracer sees entry and exit, also for an invalid handle; a quiet
// entry (SQLAllocConnect's form) writes nothing for an invalid handle and
// clears before tracing; the after step follows the exit trace.
TEST_F(EntryTest, TracerCallsAndAfterStep) {
  ODBCSharedTraceFlag = 1;
  auto fail = [](dm_hdbc_t *) { return (SQLRETURN)SQL_ERROR; };
  dm_run<dm_fn_desc<dm_hdbc_t, kTracedFn, DM_HELD>>(fail, (SQLHANDLE)nullptr);
  EXPECT_EQ((std::vector<std::string>{"enter 0", "exit -2"}), trace_log);
  trace_log.clear();

  dm_run<dm_fn_desc<dm_hdbc_t, kTracedFn, DM_QUIET>>(fail, (SQLHANDLE)nullptr);
  EXPECT_TRUE(trace_log.empty());

  PUSHSQLERR(dbc_, en_HY010);
  dm_run_after<dm_fn_desc<dm_hdbc_t, kTracedFn, DM_QUIET>>(
      [&](dm_hdbc_t *c) {
        EXPECT_EQ(0, _duzavo_diag_count(c));
        trace_log.push_back("body");
        return (SQLRETURN)SQL_SUCCESS;
      },
      [&](dm_hdbc_t *c, SQLRETURN rc) {
        EXPECT_EQ(dbc_, c);
        trace_log.push_back("after " + std::to_string(rc));
      },
      (SQLHANDLE)dbc_);
  EXPECT_EQ((std::vector<std::string>{"enter 0", "body", "exit 0", "after 0"}),
            trace_log);
}

TEST_F(EntryTest, AfterStepSkippedWhenRefused) {
  bool after = false;
  stmt_->busy = 1;
  dm_run_after<dm_fn_desc<dm_hstmt_t, kFn, DM_RELEASED>>(
      [](dm_hstmt_t *) { return (SQLRETURN)SQL_SUCCESS; },
      [&](dm_hstmt_t *, SQLRETURN) { after = true; }, (SQLHANDLE)stmt_);
  EXPECT_FALSE(after);
  stmt_->busy = 0;
}

// A second call from another thread while the first call's body runs
// without the lock: refused with S1010, which the first call's own records
// then follow; the diagnostic functions read the list meanwhile.
TEST_F(EntryTest, SecondCallFromAnotherThread) {
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, go_on = false;
  std::thread first([&] {
    SQLRETURN rc = RunEntry<DM_RELEASED>(stmt_, [&](dm_hstmt_t *s) {
      std::unique_lock<std::mutex> l(m);
      inside = true;
      cv.notify_all();
      cv.wait(l, [&] { return go_on; });
      PUSHSQLERR(s, en_HY001);
      return (SQLRETURN)SQL_ERROR;
    });
    EXPECT_EQ(SQL_ERROR, rc);
  });
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return inside; });
  }
  bool ran = false;
  EXPECT_EQ(SQL_ERROR, RunEntry<DM_RELEASED>(stmt_, [&](dm_hstmt_t *) {
              ran = true;
              return (SQLRETURN)SQL_SUCCESS;
            }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(std::vector<std::string>{"S1010"}, States(stmt_, SQL_HANDLE_STMT));
  {
    std::lock_guard<std::mutex> l(m);
    go_on = true;
  }
  cv.notify_all();
  first.join();
  EXPECT_EQ((std::vector<std::string>{"S1010", "HY001"}),
            States(stmt_, SQL_HANDLE_STMT));
  EXPECT_EQ(0, stmt_->busy);
}

// Pushes from bodies running without the lock and reads and pops by the
// diagnostic functions under it, all on one handle at once.
TEST_F(EntryTest, ConcurrentPushAndRead) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> pushers;
  for (int t = 0; t < 4; t++)
    pushers.emplace_back([&] {
      for (int i = 0; i < 2000; i++) PUSHSQLERR(stmt_, en_HY010 + (i % 3));
    });
  std::thread reader([&] {
    while (!stop) {
      DiagStates(SQL_HANDLE_STMT, stmt_);
      SQLCHAR state[6];
      SQLError(nullptr, nullptr, stmt_, state, nullptr, nullptr, 0, nullptr);
    }
  });
  for (auto &t : pushers) t.join();
  stop = true;
  reader.join();
  // The reader may have popped any number; what is left is a whole list.
  int n = _duzavo_diag_count(stmt_);
  EXPECT_LE(n, 64);
  EXPECT_EQ((size_t)n, DiagStates(SQL_HANDLE_STMT, stmt_).size());
}

}  // namespace
