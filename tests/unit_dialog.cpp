// unit_dialog.cpp - the connect dialog library libdavovur.so.2, the
// stand-in dialogs built for the driver-connect tests, and how the driver
// manager finds the dialog.
//
// The terminal dialog runs in a child process whose controlling terminal
// is a pseudo-terminal; the test types the answers on its master side and
// sees everything the dialog showed, so it can tell that the password was
// never echoed.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlucode.h>

#include "../davovur/davovur.h"
#include "herr.h"
#include "support/diag_check.h"
#include "support/fixture.h"
#include "support/instlib_check.h"
#include "support/test_driver.h"

namespace {

const std::string kDialogLib = VURI_BUILD_DIR "/vuri/libdavovur.so.2";
std::string VariantLib(const std::string &variant) {
  return VURI_BUILD_DIR "/tests/dialogs/" + variant + "/libdavovur.so.2";
}

// One loaded dialog library and its two functions (either may be absent).
struct Dialog {
  explicit Dialog(const std::string &path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) return;
    narrow = (duzavo_dialbox_fn)dlsym(handle, "duzavo_drvconn_dialbox");
    wide = (duzavo_dialboxw_fn)dlsym(handle, "duzavo_drvconn_dialboxw");
  }
  ~Dialog() {
    if (handle) dlclose(handle);
  }
  void *handle;
  duzavo_dialbox_fn narrow = nullptr;
  duzavo_dialboxw_fn wide = nullptr;
};

std::wstring Widen(const std::string &s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const SQLWCHAR *s) {
  std::string out;
  for (; *s; s++) out += (char)*s;  // the tests use ASCII only
  return out;
}

// The result of one dialog call, as the caller sees it.
struct Outcome {
  int rc = -99;
  int err = 0;
  std::string text;      // the buffer after the call
  bool echo_after = false;  // the terminal echoes again afterwards
};

// Calls the dialog of one width on a copy of `in` in a buffer of `size`
// characters.  Runs in the child.
Outcome Call(const Dialog &d, bool wide, const std::string &in, int size) {
  Outcome o;
  UWORD mode = 0;
  if (wide) {
    std::vector<SQLWCHAR> buf(size, 0);
    std::wstring w = Widen(in);
    wcsncpy(buf.data(), w.c_str(), size - 1);
    o.rc = d.wide(nullptr, buf.data(), size, &o.err, 1, &mode);
    o.text = Narrow(buf.data());
  } else {
    std::vector<SQLCHAR> buf(size, 0);
    strncpy((char *)buf.data(), in.c_str(), size - 1);
    o.rc = d.narrow(nullptr, buf.data(), size, &o.err, 1, &mode);
    o.text = (const char *)buf.data();
  }
  return o;
}

// Runs fn in a child process and brings its Outcome back through a pipe.
// setup runs first in the child (to give it a terminal, or none).
Outcome InChild(const std::function<void()> &setup, const std::function<Outcome()> &fn,
                const std::function<void(pid_t)> &parent = nullptr) {
  int p[2];
  if (pipe(p) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    setup();
    Outcome o = fn();
    std::string msg = std::to_string(o.rc) + " " + std::to_string(o.err) + " " +
                      (o.echo_after ? "1" : "0") + "\n" + o.text;
    if (write(p[1], msg.data(), msg.size()) < 0) _exit(2);
    _exit(0);
  }
  close(p[1]);
  if (parent) parent(pid);
  std::string msg;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) msg.append(buf, (size_t)n);
  close(p[0]);
  int status;
  waitpid(pid, &status, 0);
  Outcome o;
  size_t nl = msg.find('\n');
  if (nl == std::string::npos) return o;
  int echo = 0;
  sscanf(msg.c_str(), "%d %d %d", &o.rc, &o.err, &echo);
  o.echo_after = echo != 0;
  o.text = msg.substr(nl + 1);
  return o;
}

// A pseudo-terminal whose slave side becomes the controlling terminal of a
// child; the test reads the screen and types on the master side.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
  }
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  // In the child: a new session whose controlling terminal is the slave.
  void Attach() {
    close(master_);
    setsid();
    int fd = open(slave_name_.c_str(), O_RDWR);
    if (fd < 0) _exit(3);
  }
  // Reads the screen until it holds `text` past what was already seen, or
  // until the child closes the terminal (text empty) or 10 s pass.
  bool WaitFor(const std::string &text) {
    time_t deadline = time(nullptr) + 10;
    while (time(nullptr) < deadline) {
      if (!text.empty() && screen_.find(text, seen_) != std::string::npos) {
        seen_ = screen_.find(text, seen_) + text.size();
        return true;
      }
      struct pollfd pfd = {master_, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        screen_.append(buf, (size_t)n);
      } else if (text.empty()) {
        return true;  // EIO: the child has let go of the terminal
      } else {
        usleep(10000);  // the child may not have opened it yet
      }
    }
    return false;
  }
  void Type(const std::string &text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), (ssize_t)text.size());
  }
  const std::string &screen() const { return screen_; }
  bool ok() const { return master_ >= 0 && !slave_name_.empty(); }

 private:
  int master_ = -1;
  std::string slave_name_;
  std::string screen_;
  size_t seen_ = 0;
};

// Whether the terminal echoes (read in the child after the dialog).
bool TerminalEchoes() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  struct termios t;
  bool on = fd >= 0 && tcgetattr(fd, &t) == 0 && (t.c_lflag & ECHO) != 0;
  if (fd >= 0) close(fd);
  return on;
}

// A dialogue: the prompts the dialog must show, each with what the user types.
using Script = std::vector<std::pair<std::string, std::string>>;

struct TerminalRun {
  Outcome outcome;
  std::string screen;
  bool script_followed = true;
};

TerminalRun RunOnTerminal(bool wide, const std::string &in, int size, const Script &script) {
  TerminalRun run;
  Pty pty;
  if (!pty.ok()) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  run.outcome = InChild(
      [&] { pty.Attach(); },
      [&] {
        Dialog d(kDialogLib);
        if (!d.narrow || !d.wide) _exit(4);
        Outcome o = Call(d, wide, in, size);
        o.echo_after = TerminalEchoes();
        return o;
      },
      [&](pid_t child) {
        for (const auto &step : script) {
          if (!pty.WaitFor(step.first)) {
            run.script_followed = false;
            break;
          }
          pty.Type(step.second);
        }
        // A dialog that went another way waits for input that never comes.
        if (!run.script_followed || !pty.WaitFor("")) kill(child, SIGKILL);
      });
  run.screen = pty.screen();
  return run;
}

TEST(DialogLibrary, ExportsBothWidths) {
  Dialog d(kDialogLib);
  ASSERT_NE(d.handle, nullptr) << dlerror();
  EXPECT_NE(d.narrow, nullptr);
  EXPECT_NE(d.wide, nullptr);
}

// The dialog asks for what the string lacks, in either width, and appends
// the answers as items of the string.
TEST(DialogLibrary, AsksOnTheTerminalForWhatIsMissing) {
  struct {
    const char *what;
    bool wide;
    std::string in;
    Script script;
    std::string expected;
  } cases[] = {
      {"driver given", false, "DRIVER=/x/drv.so",
       {{"User: ", "alice\n"}, {"Password: ", "s3cr;et\n"}},
       "DRIVER=/x/drv.so;UID=alice;PWD={s3cr;et}"},
      {"nothing given, wide", true, "",
       {{"Data source: ", "mydsn\n"}, {"User: ", "bob\n"}, {"Password: ", "pw{x\n"}},
       "DSN=mydsn;UID=bob;PWD={pw{x}"},
      {"only the password lacks", false, "DSN=x;UID=u;",
       {{"Password: ", "hush\n"}}, "DSN=x;UID=u;PWD=hush"},
      {"a bare first item is the data source", true, "mydsn",
       {{"User: ", "carol\n"}, {"Password: ", "a}b\n"}}, "mydsn;UID=carol;PWD=a}b"},
      // The driver manager reads the first item of a key: an empty one
      // takes the answer in its place.
      {"empty values are filled in", false, "uid=;X=1;PWD=;DSN=",
       {{"Data source: ", "d\n"}, {"User: ", "u\n"}, {"Password: ", "pw-of-empty\n"}},
       "UID=u;X=1;PWD=pw-of-empty;DSN=d"},
      {"an empty first item is the data source", true, ";UID=u;uid=v",
       {{"Data source: ", "d\n"}, {"Password: ", "pw-of-first\n"}},
       "DSN=d;UID=u;uid=v;PWD=pw-of-first"},
      {"a ';' inside braces does not divide", false, "DRIVER={a;UID=x};FILEDSN=f",
       {{"User: ", "dave\n"}, {"Password: ", "pw-of-dave\n"}},
       "DRIVER={a;UID=x};FILEDSN=f;UID=dave;PWD=pw-of-dave"},
      {"an unusable value is asked again", false, "DSN=x;PWD=p",
       {{"User: ", "a;b}\n"}, {"cannot also hold '}'", ""}, {"User: ", "ok\n"}},
       "DSN=x;PWD=p;UID=ok"},
      {"an answer over 1023 bytes is asked again", false, "DSN=x;UID=u",
       {{"Password: ", std::string(1100, 'z') + "\n"}, {"too long", ""},
        {"Password: ", "pw-after-long\n"}},
       "DSN=x;UID=u;PWD=pw-after-long"},
  };
  for (const auto &c : cases) {
    TerminalRun run = RunOnTerminal(c.wide, c.in, 8192, c.script);
    EXPECT_TRUE(run.script_followed) << c.what << "\nscreen:\n" << run.screen;
    EXPECT_EQ(run.outcome.rc, 0) << c.what;
    EXPECT_EQ(run.outcome.text, c.expected) << c.what;
    EXPECT_TRUE(run.outcome.echo_after) << c.what;
    // Typed names echo, the password never does.
    for (const auto &step : c.script) {
      std::string typed = step.second.substr(0, step.second.find('\n'));
      if (typed.empty()) continue;
      bool shown = run.screen.find(typed) != std::string::npos;
      EXPECT_EQ(shown, step.first != "Password: ") << c.what << ": " << typed;
    }
  }
}

TEST(DialogLibrary, EndOfInputCancels) {
  for (bool wide : {false, true}) {
    TerminalRun run = RunOnTerminal(wide, "DSN=x", 8192, {{"User: ", "\x04"}});
    EXPECT_EQ(run.outcome.rc, SQL_NO_DATA);
    EXPECT_EQ(run.outcome.text, "DSN=x");
    // Also at the password prompt, where echo comes back on.
    run = RunOnTerminal(wide, "DSN=x", 8192, {{"User: ", "u\n"}, {"Password: ", "\x04"}});
    EXPECT_EQ(run.outcome.rc, SQL_NO_DATA);
    EXPECT_EQ(run.outcome.text, "DSN=x");
    EXPECT_TRUE(run.outcome.echo_after);
  }
}

TEST(DialogLibrary, StringThatDoesNotFitFails) {
  const std::string in = "DSN=x;UID=u";
  // "DSN=x;UID=u;PWD=secret" needs 23 characters with its terminator.
  for (int size : {22, 23}) {
    TerminalRun run = RunOnTerminal(false, in, size, {{"Password: ", "secret\n"}});
    if (size == 22) {
      EXPECT_EQ(run.outcome.rc, SQL_ERROR);
      EXPECT_EQ(run.outcome.err, en_IM008);
      EXPECT_EQ(run.outcome.text, in) << "the buffer changed";
    } else {
      EXPECT_EQ(run.outcome.rc, 0);
      EXPECT_EQ(run.outcome.text, in + ";PWD=secret");
    }
  }
}

TEST(DialogLibrary, WithoutTerminalCancelsUnlessNothingLacks) {
  struct {
    std::string in;
    int rc;
  } cases[] = {
      {"DSN=x", SQL_NO_DATA},
      {"", SQL_NO_DATA},
      {"DSN=x;UID=u;PWD=p", 0},
      {"DRIVER=d;UID=u;PWD=", SQL_NO_DATA},
  };
  for (const auto &c : cases) {
    for (bool wide : {false, true}) {
      Outcome o = InChild([] { setsid(); },  // a new session has no terminal
                          [&] {
                            Dialog d(kDialogLib);
                            if (!d.narrow || !d.wide) _exit(4);
                            return Call(d, wide, c.in, 8192);
                          });
      EXPECT_EQ(o.rc, c.rc) << c.in << (wide ? " (wide)" : "");
      EXPECT_EQ(o.text, c.in);
    }
  }
}

TEST(DialogLibrary, BadBuffersFail) {
  Dialog d(kDialogLib);
  ASSERT_NE(d.narrow, nullptr);
  int err = 0;
  UWORD mode = 0;
  EXPECT_EQ(d.narrow(nullptr, nullptr, 10, &err, 1, &mode), SQL_ERROR);
  EXPECT_EQ(err, en_IM008);
  SQLCHAR buf[4] = {'a', 'b', 'c', 'd'};  // not terminated within its size
  err = 0;
  EXPECT_EQ(d.narrow(nullptr, buf, 4, &err, 1, &mode), SQL_ERROR);
  EXPECT_EQ(err, en_IM008);
  SQLWCHAR wbuf[1] = {0};
  EXPECT_EQ(d.wide(nullptr, wbuf, 0, nullptr, 1, &mode), SQL_ERROR);
}

// --- The stand-in dialogs -------------------------------------------------

class StandInDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *v : {"VURI_TEST_DIALOG_CONNSTR", "VURI_TEST_DIALOG_ERROR",
                          "VURI_TEST_DIALOG_LOG", "VURI_TEST_DIALOG_MODE"}) {
      unsetenv(v);
    }
  }
  vuri_test::TempDir dir_;
};

TEST_F(StandInDialog, VariantsAnswerAsNamed) {
  setenv("VURI_TEST_DIALOG_CONNSTR", "DSN=new;UID=u", 1);
  setenv("VURI_TEST_DIALOG_ERROR", "42", 1);
  struct {
    const char *variant;
    bool has_narrow, has_wide;
    int rc, err;
    const char *out;
  } cases[] = {
      {"confirm", true, true, 0, 0, "DSN=new;UID=u"},
      {"cancel", true, true, SQL_NO_DATA, 0, "DSN=old"},
      {"fail", true, true, SQL_ERROR, 42, "DSN=old"},
      {"narrow", true, false, 0, 0, "DSN=new;UID=u"},
      {"wide", false, true, 0, 0, "DSN=new;UID=u"},
  };
  for (const auto &c : cases) {
    Dialog d(VariantLib(c.variant));
    ASSERT_NE(d.handle, nullptr) << c.variant << ": " << dlerror();
    EXPECT_EQ(d.narrow != nullptr, c.has_narrow) << c.variant;
    EXPECT_EQ(d.wide != nullptr, c.has_wide) << c.variant;
    for (bool wide : {false, true}) {
      if (!(wide ? c.has_wide : c.has_narrow)) continue;
      Outcome o = Call(d, wide, "DSN=old", 64);
      EXPECT_EQ(o.rc, c.rc) << c.variant;
      EXPECT_EQ(o.err, c.err) << c.variant;
      EXPECT_EQ(o.text, c.out) << c.variant << (wide ? " (wide)" : "");
    }
  }
  // A connect string longer than the buffer is cut, and terminated.
  Dialog d(VariantLib("confirm"));
  EXPECT_EQ(Call(d, false, "", 6).text, "DSN=n");
  EXPECT_EQ(Call(d, true, "", 6).text, "DSN=n");
  // The failing dialog reports IM008 unless told otherwise.
  unsetenv("VURI_TEST_DIALOG_ERROR");
  EXPECT_EQ(Call(Dialog(VariantLib("fail")), false, "", 8).err, en_IM008);
}

TEST_F(StandInDialog, LogsItsCallsAndSetsTheMode) {
  std::string log = dir_.file("dialog.log");
  setenv("VURI_TEST_DIALOG_LOG", log.c_str(), 1);
  setenv("VURI_TEST_DIALOG_MODE", "2", 1);
  Dialog d(VariantLib("cancel"));
  ASSERT_NE(d.narrow, nullptr);
  SQLCHAR buf[32] = "DSN=a";
  SQLWCHAR wbuf[32] = L"DRIVER=\x00e9";
  int err = 0;
  UWORD mode = 1;
  d.narrow(nullptr, buf, 32, &err, 2, &mode);
  EXPECT_EQ(mode, 2);
  mode = 0;
  d.wide((SQLHWND)0x10, wbuf, 32, &err, 3, &mode);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(vuri_test::ReadFile(log),
            "A completion=2 mode=1 size=32 hwnd=(nil) in=DSN=a\n"
            "W completion=3 mode=0 size=32 hwnd=0x10 in=DRIVER=\xC3\xA9\n");
}

}  // namespace

// --- How the driver manager finds the dialog -------------------------------
//
// The binary is linked with -Wl,--wrap=dlopen (tests/CMakeLists.txt).  While
// g_refuse_dialog is set, every open of a libdavovur.so.2, by name or by
// path, fails as though none were there, and each is noted.

namespace {

std::atomic<bool> g_refuse_dialog{false};
std::mutex g_opens_mutex;
struct Open {
  std::string file;
  int flags;
};
std::vector<Open> g_dialog_opens;

bool IsDialogFile(const std::string &file) {
  const std::string name = "libdavovur.so.2";
  return file == name || (file.size() > name.size() &&
                          file.compare(file.size() - name.size() - 1, std::string::npos,
                                       "/" + name) == 0);
}

}  // namespace

extern "C" void *__real_dlopen(const char *file, int flags);
extern "C" void *__wrap_dlopen(const char *file, int flags) {
  if (g_refuse_dialog.load() && file != nullptr && IsDialogFile(file)) {
    std::lock_guard<std::mutex> lock(g_opens_mutex);
    g_dialog_opens.push_back({file, flags});
    return nullptr;
  }
  return __real_dlopen(file, flags);
}

namespace {

class DialogLookupTest : public vuri_test::DriverFixture {
 protected:
  void SetUp() override {
    DriverFixture::SetUp();
    AddDataSource("nar", "narrow3");
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_));
    ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_));
    Opens().clear();
    g_refuse_dialog = true;
  }
  void TearDown() override {
    g_refuse_dialog = false;
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    DriverFixture::TearDown();
  }
  static std::vector<Open> &Opens() { return g_dialog_opens; }
  SQLRETURN DriverConnect(bool wide, const std::string &in, SQLUSMALLINT completion) {
    if (!wide)
      return SQLDriverConnect(dbc_, nullptr, (SQLCHAR *)in.c_str(), SQL_NTS, nullptr, 0,
                              nullptr, completion);
    std::wstring w = Widen(in);
    return SQLDriverConnectW(dbc_, nullptr, (SQLWCHAR *)w.c_str(), SQL_NTS, nullptr, 0,
                             nullptr, completion);
  }
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// Where no dialog library can be opened, a prompt is left out and the
// connect goes on with what the string gives: SQL_DRIVER_PROMPT reaches
// the driver as it was asked.  The driver manager looked for one that the
// process had loaded, then for the one in its private folder (for a
// program: <bindir>/<bindir to libdir>/vuri, here the build's), then for
// what the loader's search finds by name.
TEST_F(DialogLookupTest, WithoutADialogLibraryTheConnectGoesOnUnprompted) {
  const std::string private_dialog = vuri_test::RealPath(VURI_BUILD_DIR "/vuri/libdavovur.so.2");
  ASSERT_NE("", private_dialog);
  struct {
    const char *in;
    SQLUSMALLINT completion;
    SQLRETURN rc;
    const char *state;      // the driver manager's record, or ""
    int driver_completion;  // as the driver got it, -1: not called
  } const rows[] = {
      {"DSN=nar", SQL_DRIVER_PROMPT, SQL_SUCCESS, "", SQL_DRIVER_PROMPT},
      {"UID=u", SQL_DRIVER_COMPLETE, SQL_ERROR, "IM002", -1},
      {"UID=u", SQL_DRIVER_COMPLETE_REQUIRED, SQL_ERROR, "IM002", -1},
  };
  vuri_test::TestDriver &drv = Driver("narrow3");
  for (bool wide : {false, true}) {
    for (const auto &row : rows) {
      SCOPED_TRACE(std::string(row.in) + (wide ? " wide" : " narrow"));
      Opens().clear();
      drv.ClearLog();
      EXPECT_EQ(row.rc, DriverConnect(wide, row.in, row.completion));
      std::vector<std::string> want;
      if (*row.state) want.push_back(row.state);
      EXPECT_EQ(want, vuri_test::DiagStates(SQL_HANDLE_DBC, dbc_));
      vuri_test::DriverCall call = drv.Last("SQLDriverConnect");
      if (row.driver_completion < 0) {
        EXPECT_EQ("", call.func);
      } else {
        EXPECT_EQ(row.driver_completion, call.Num("DriverCompletion"));
        EXPECT_EQ(row.in, call.Text("InConnectionString"));
      }
      ASSERT_EQ(3u, Opens().size());
      EXPECT_EQ("libdavovur.so.2", Opens()[0].file);
      EXPECT_NE(0, Opens()[0].flags & RTLD_NOLOAD);
      EXPECT_EQ(private_dialog, vuri_test::RealPath(Opens()[1].file)) << Opens()[1].file;
      EXPECT_EQ(0, Opens()[1].flags & RTLD_NOLOAD);
      EXPECT_EQ("libdavovur.so.2", Opens()[2].file);
      EXPECT_EQ(0, Opens()[2].flags & RTLD_NOLOAD);
      SQLDisconnect(dbc_);
    }
  }
}

}  // namespace
