// unit_trace.cpp - the trace file: name templates, opening, header and
// footer, the record header with roll-over, the text box and the hex dump.
//
// The trace functions are called as the entries call them; they take no
// lock of their own and these tests are single-threaded, so none is held.
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "trace.h"

namespace {

using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::TempDir;
using vuri_test::WriteFile;

const off_t kLimit = 1000000000;

// Expands a template the way the switches do and returns the name.
std::string Expand(const char *templ) {
  trace_set_filename(templ);
  char *name = trace_get_filename();
  std::string out = name ? name : "";
  free(name);
  return out;
}

// The real user's password-database entry (the tests run as some user).
struct passwd *RealUser() { return getpwuid(getuid()); }

// Replaces the time stamps and the dates of a trace by fixed words after
// checking their form, so whole traces can be compared.
std::string Normalise(const std::string &text) {
  std::string out = std::regex_replace(text, std::regex(R"(\n\[\d{6}\.\d{6}\]\n)"), "\n[T]\n");
  out = std::regex_replace(
      out, std::regex(R"((started|finished) on \w{3} \w{3} \d{2} \d{2}:\d{2}:\d{2} \d{4})"),
      "$1 on DATE");
  return std::regex_replace(out, std::regex(R"(Driver Manager: 03\.52\.\d{4}\.\d{4})"),
                            "Driver Manager: 03.52.BBBB.BBBB");
}

std::string ThreadId() {
  char buf[32];
  snprintf(buf, sizeof buf, "%08lX", (unsigned long)pthread_self());
  return buf;
}

const char kHeader[] =
    "** Vuri Trace file\n"
    "** Trace started on DATE\n"
    "** Driver Manager: 03.52.BBBB.BBBB\n\n";
const char kFooter[] = "\n** Trace finished on DATE\n";

// The last bytes of a file that may be a gigabyte (sparse) long.
std::string Tail(const std::string &path, size_t n) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "";
  struct stat st;
  fstat(fd, &st);
  off_t from = st.st_size > (off_t)n ? st.st_size - (off_t)n : 0;
  std::string out(st.st_size - from, '\0');
  ssize_t got = pread(fd, &out[0], out.size(), from);
  close(fd);
  out.resize(got > 0 ? (size_t)got : 0);
  return out;
}

// The first bytes of a file; a roll-over that failed may have left the
// gigabyte behind, which a whole read would drag in.
std::string Head(const std::string &path, size_t n) {
  std::string out(n, '\0');
  int fd = open(path.c_str(), O_RDONLY);
  ssize_t got = fd < 0 ? 0 : pread(fd, &out[0], n, 0);
  if (fd >= 0) close(fd);
  out.resize(got > 0 ? (size_t)got : 0);
  return out;
}

// The descriptor this process holds open on path, found through /proc.
int DescriptorOf(const std::string &path) {
  for (int fd = 0; fd < 1024; fd++) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n > 0 && std::string(target, (size_t)n) == path) return fd;
  }
  return -1;
}

// Runs fn in a child process and returns its exit status (-1 when it
// did not exit normally).
int InChild(const std::function<int()> &fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_home_ = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", dir_.path().c_str(), 1);
    log_ = dir_.file("trace.log");
  }
  void TearDown() override {
    trace_stop();
    trace_set_appname(nullptr);
    setenv("HOME", old_home_.c_str(), 1);
  }

  void StartOn(const std::string &name) {
    trace_set_filename(name.c_str());
    trace_start();
  }
  // What the trace file holds after its header.
  std::string Body() {
    std::string all = ReadFile(log_);
    size_t at = all.find("\n\n");
    return at == std::string::npos ? "" : all.substr(at + 2);
  }

  TempDir dir_;
  std::string log_;
  std::string old_home_;
};

// --- Name templates -----------------------------------------------------

TEST_F(TraceTest, TemplatePairsExpand) {
  const std::string home = dir_.path();
  const std::string pid = std::to_string(getpid());
  struct passwd *pw = RealUser();
  const std::string user = pw ? pw->pw_name : "";
  struct {
    const char *templ;
    std::string expected;
  } cases[] = {
      {"/tmp/odbc.log", "/tmp/odbc.log"},
      {"a$$b", "a$b"},
      {"a$xb$?c", "abc"},            // unknown pairs vanish
      {"end$", "end"},               // a trailing "$" is dropped
      {"$H/t.log", home + "/t.log"},
      {"$h/t.log", home + "/t.log"},
      {"t-$P.log", "t-" + pid + ".log"},
      {"t-$p.log", "t-" + pid + ".log"},
      {"$U", user},
      {"$u", user},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Expand(c.templ), c.expected) << c.templ;
  }
  EXPECT_TRUE(std::regex_match(Expand("$T"), std::regex(R"(\d{8}-\d{6})")));
  EXPECT_TRUE(std::regex_match(Expand("$t"), std::regex(R"(\d{8}-\d{6})")));
}

TEST_F(TraceTest, SequenceCountsEveryOccurrence) {
  int first = std::stoi(Expand("$S"));
  EXPECT_GE(first, 1);
  EXPECT_EQ(Expand("t-$S-$s"),
            "t-" + std::to_string(first + 1) + "-" + std::to_string(first + 2));
  // A null template expands the current one again, with a new number.
  trace_set_filename("x$S");
  EXPECT_EQ(Expand(nullptr), "x" + std::to_string(first + 4));
}

TEST_F(TraceTest, HomeFallsBackToPasswordDatabaseAndReplacementsAreCut) {
  std::string long_home = "/" + std::string(300, 'h');
  setenv("HOME", long_home.c_str(), 1);
  EXPECT_EQ(Expand("$H!"), long_home.substr(0, 254) + "!");
  unsetenv("HOME");
  struct passwd *pw = RealUser();
  EXPECT_EQ(Expand("$H"), pw ? pw->pw_dir : "");
}

// --- Header, records and footer -----------------------------------------

TEST_F(TraceTest, FileHasHeaderRecordsAndFooter) {
  umask(022);
  StartOn(log_);
  ASSERT_EQ(ODBCSharedTraceFlag, 1);
  struct stat st;
  ASSERT_EQ(stat(log_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // new trace files are private

  _trace_print_function(1, 0, 0);
  trace_emit("\t\t%-15.15s   %d\n", "SQLINTEGER", 7);
  _trace_print_function(1, 1, 0);
  _trace_print_function(3, 1, -1);
  _trace_print_function(3, 1, 3);
  trace_set_appname("ApplicationNameOf20c");
  _trace_print_function(0, 0, 0);
  _trace_print_function(154, 1, 100);
  trace_set_appname(nullptr);
  _trace_print_function(-1, 1, 99);
  trace_emitc('!');
  trace_stop();
  EXPECT_EQ(ODBCSharedTraceFlag, 0);

  const std::string t = ThreadId();
  EXPECT_EQ(Normalise(ReadFile(log_)),
            std::string(kHeader) +
                "\n[T]\nApplication     " + t + " ENTER SQLAllocEnv\n"
                "\t\tSQLINTEGER        7\n"
                "\n[T]\nApplication     " + t +
                " EXIT  SQLAllocEnv with return code 0 (SQL_SUCCESS)\n"
                "\n[T]\nApplication     " + t +
                " EXIT  SQLConnect with return code -1 (SQL_ERROR)\n"
                "\n[T]\nApplication     " + t +
                " EXIT  SQLConnect with return code 3 (invalid retcode)\n"
                "\n[T]\nApplicationName " + t + " ENTER UNKNOWN FUNCTION\n"
                "\n[T]\nApplicationName " + t +
                " EXIT  UNKNOWN FUNCTION with return code 100 (SQL_NO_DATA_FOUND)\n"
                "\n[T]\nApplication     " + t +
                " EXIT  UNKNOWN FUNCTION with return code 99 (SQL_NEED_DATA)\n"
                "!" + kFooter);
}

TEST_F(TraceTest, ReturnCodeNames) {
  StartOn(log_);
  const struct { int rc; const char *name; } cases[] = {
      {0, "SQL_SUCCESS"},         {1, "SQL_SUCCESS_WITH_INFO"},
      {2, "SQL_STILL_EXECUTING"}, {99, "SQL_NEED_DATA"},
      {100, "SQL_NO_DATA_FOUND"}, {-1, "SQL_ERROR"},
      {-2, "SQL_INVALID_HANDLE"}, {3, "invalid retcode"},
      {-3, "invalid retcode"},
  };
  for (const auto &c : cases) _trace_print_function(2, 1, c.rc);
  std::string body = Body();
  for (const auto &c : cases) {
    std::string line = "EXIT  SQLAllocConnect with return code " + std::to_string(c.rc) +
                       " (" + c.name + ")\n";
    EXPECT_NE(body.find(line), std::string::npos) << line;
  }
}

TEST_F(TraceTest, WritesWithoutStreamTurnTheFlagOff) {
  trace_stop();
  using Write = std::function<void()>;
  const Write writes[] = {
      [] { trace_emit("x"); },
      [] { trace_emitc('x'); },
      [] { trace_emit_string((const SQLCHAR *)"x", -3, 0); },
      [] { trace_emit_binary((const unsigned char *)"x", 1); },
      [] { _trace_print_function(1, 0, 0); },
  };
  for (const auto &w : writes) {
    ODBCSharedTraceFlag = 1;
    w();
    EXPECT_EQ(ODBCSharedTraceFlag, 0);
  }
}

// --- Starting and stopping ----------------------------------------------

TEST_F(TraceTest, StderrInAnyCaseAndNeverClosed) {
  std::string capture = dir_.file("stderr.txt");
  int saved = dup(2);
  for (const char *name : {"stderr", "STDERR", "Stderr"}) {
    int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 2);
    close(fd);
    // Even a standard error positioned past the limit never rolls over.
    lseek(2, kLimit + 1, SEEK_SET);
    StartOn(name);
    EXPECT_EQ(ODBCSharedTraceFlag, 1) << name;
    _trace_print_function(1, 0, 0);
    trace_stop();
    EXPECT_NE(fcntl(2, F_GETFD), -1) << "standard error was closed";
    std::string text = Normalise(Tail(capture, 4096));
    EXPECT_EQ(text.find("LIMIT"), std::string::npos);
    EXPECT_NE(text.find(kHeader), std::string::npos) << name;
    EXPECT_NE(text.find(" ENTER SQLAllocEnv\n" + std::string(kFooter)), std::string::npos);
    EXPECT_FALSE(FileExists(name));
  }
  dup2(saved, 2);
  close(saved);
}

// Starting again on the file that is being written truncates it and
// writes a new header, as a start does, also as root (who never opens an
// existing trace file): the open file is truncated in place.
TEST_F(TraceTest, StartingAgainOnTheRunningFileTruncatesIt) {
  StartOn(log_);
  _trace_print_function(1, 0, 0);
  trace_start();  // as SQL_OPT_TRACE=1 does while tracing
  EXPECT_EQ(ODBCSharedTraceFlag, 1);
  _trace_print_function(2, 0, 0);
  trace_set_filename(log_.c_str());
  trace_start();  // as a connect to a data source with Trace=on does
  EXPECT_EQ(ODBCSharedTraceFlag, 1);
  _trace_print_function(1, 1, 0);
  trace_stop();
  std::string text = Normalise(ReadFile(log_));
  EXPECT_EQ(text.find(kHeader), 0u);
  EXPECT_EQ(text.find(kHeader, 1), std::string::npos) << "header written twice";
  EXPECT_EQ(text.find("ENTER SQLAllocEnv"), std::string::npos) << text;
  EXPECT_EQ(text.find("SQLAllocConnect"), std::string::npos) << text;
  EXPECT_NE(text.find("EXIT  SQLAllocEnv"), std::string::npos);
  EXPECT_EQ(text.size() - strlen(kFooter), text.find(kFooter));
}

TEST_F(TraceTest, StartingOnAnotherNameStopsTheRunningTrace) {
  std::string other = dir_.file("other.log");
  StartOn(log_);
  StartOn(other);
  EXPECT_EQ(ODBCSharedTraceFlag, 1);
  trace_stop();
  EXPECT_EQ(Normalise(ReadFile(log_)), std::string(kHeader) + kFooter);
  EXPECT_EQ(Normalise(ReadFile(other)), std::string(kHeader) + kFooter);
}

// A stopped trace restarted on the same name truncates the file, except
// as root, where an existing trace file is never reused.
TEST_F(TraceTest, RestartAfterStopTruncatesOrRefusesAsRoot) {
  StartOn(log_);
  _trace_print_function(1, 0, 0);
  trace_stop();
  std::string before = ReadFile(log_);
  trace_start();
  if (geteuid() == 0) {
    EXPECT_EQ(ODBCSharedTraceFlag, 0);
    EXPECT_EQ(ReadFile(log_), before);
  } else {
    EXPECT_EQ(ODBCSharedTraceFlag, 1);
    EXPECT_EQ(Normalise(ReadFile(log_)), kHeader);
  }
}

TEST_F(TraceTest, UnopenableFileLeavesTracingOff) {
  StartOn(dir_.file("missing/folder/trace.log"));
  EXPECT_EQ(ODBCSharedTraceFlag, 0);
}

// Names in a shared folder that are not the user's own plain file are
// never opened for writing: symbolic links (also dangling ones), FIFOs,
// folders and files of another user.  Each case runs as the test's user
// and, when that is root, again in a child running as another user, where
// the exclusive create of root does not hide the checks.
TEST_F(TraceTest, UnsafeNamesAreNeverWritten) {
  const uid_t other_uid = 65534;  // nobody
  chmod(dir_.path().c_str(), 0777);
  std::string target = dir_.file("target.txt");
  struct Case {
    const char *what;
    std::function<void(const std::string &)> plant;
  };
  const Case cases[] = {
      {"symlink to a file", [&](const std::string &n) { symlink(target.c_str(), n.c_str()); }},
      {"dangling symlink",
       [&](const std::string &n) { symlink(dir_.file("nowhere").c_str(), n.c_str()); }},
      {"fifo", [](const std::string &n) { mkfifo(n.c_str(), 0666); }},
      {"folder", [](const std::string &n) { mkdir(n.c_str(), 0777); }},
      // A device of the user's own, like the user's terminal (made as the
      // null device where device nodes can be made, else a FIFO).
      {"own device",
       [&](const std::string &n) {
         if (mknod(n.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) mkfifo(n.c_str(), 0666);
         if (chown(n.c_str(), other_uid, other_uid) != 0) {
         }
       }},
      {"other user's file",
       [&](const std::string &n) {
         WriteFile(n, "theirs\n");
         chmod(n.c_str(), 0666);
         if (chown(n.c_str(), other_uid, other_uid) != 0) {
           // Without root a foreign file cannot be made; the case is then
           // the user's own file and only the other cases count.
         }
       }},
  };
  const bool root = geteuid() == 0;
  for (int as_other = 0; as_other <= (root ? 1 : 0); as_other++) {
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
      const Case &c = cases[i];
      std::string name = dir_.file("t" + std::to_string(as_other) + std::to_string(i));
      WriteFile(target, "keep me\n");
      chmod(target.c_str(), 0666);
      c.plant(name);
      bool foreign = std::string(c.what) == "other user's file";
      if (foreign && !root) continue;
      // The other user's file belongs to nobody, so its child runs as daemon.
      const uid_t uid = foreign ? 1 : other_uid;
      int rc = InChild([&]() {
        if (as_other && setuid(uid) != 0) return 3;
        StartOn(name);
        int on = ODBCSharedTraceFlag;
        _trace_print_function(1, 0, 0);
        trace_stop();
        return on;
      });
      EXPECT_EQ(rc, 0) << c.what << (as_other ? " (as another user)" : "");
      EXPECT_EQ(ReadFile(target), "keep me\n") << c.what;
      EXPECT_FALSE(FileExists(dir_.file("nowhere"))) << c.what;
      if (foreign) {
        EXPECT_EQ(ReadFile(name), "theirs\n");
      }
    }
  }
}

// --- Size limit and roll-over -------------------------------------------

// Puts the running trace file's write position past the size limit, as a
// gigabyte of records would (the file stays sparse).
void PassTheLimit(const std::string &path) {
  int fd = DescriptorOf(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, kLimit + 1, SEEK_SET), kLimit + 1);
}

TEST_F(TraceTest, RollOverToANewNameFromTheTemplate) {
  std::string templ = dir_.path() + "/part-$S.log";
  trace_set_filename(templ.c_str());
  char *first = trace_get_filename();
  std::string first_name = first;
  free(first);
  trace_start();
  _trace_print_function(1, 0, 0);
  PassTheLimit(first_name);
  _trace_print_function(1, 1, 0);  // this call's header is the roll-over
  trace_emit("\t\targument line\n");
  _trace_print_function(2, 0, 0);
  EXPECT_EQ(ODBCSharedTraceFlag, 1);
  char *second = trace_get_filename();
  std::string second_name = second;
  free(second);
  trace_stop();

  ASSERT_NE(first_name, second_name);
  EXPECT_EQ(Normalise(Tail(first_name, 200)).find("\n*** TRACEFILE LIMIT REACHED ***\n" +
                                                  std::string(kFooter)) != std::string::npos,
            true);
  EXPECT_EQ(Normalise(Head(second_name, 4096)),
            std::string(kHeader) + "\n*** TRACEFILE CONTINUED ***\n\n\t\targument line\n" +
                "\n[T]\nApplication     " + ThreadId() + " ENTER SQLAllocConnect\n" + kFooter);
}

TEST_F(TraceTest, RollOverOntoTheSameNameKeepsTheFullFile) {
  StartOn(log_);
  PassTheLimit(log_);
  _trace_print_function(1, 0, 0);
  EXPECT_EQ(ODBCSharedTraceFlag, 1);
  PassTheLimit(log_);
  _trace_print_function(1, 0, 0);
  trace_stop();

  for (const char *suffix : {".1", ".2"}) {
    std::string full = log_ + suffix;
    EXPECT_NE(Normalise(Tail(full, 200)).find("*** TRACEFILE LIMIT REACHED ***\n" +
                                              std::string(kFooter)),
              std::string::npos)
        << full;
  }
  EXPECT_EQ(Normalise(Head(log_, 4096)),
            std::string(kHeader) + "\n*** TRACEFILE CONTINUED ***\n\n" + kFooter);
  EXPECT_FALSE(FileExists(log_ + ".3"));
}

TEST_F(TraceTest, FailedReopenAtRollOverLeavesTracingOff) {
  std::string sub = dir_.file("sub");
  mkdir(sub.c_str(), 0700);
  std::string first = sub + "/a.log";
  StartOn(first);
  // The next name lies in a folder that does not exist.
  trace_set_filename((dir_.path() + "/gone/b.log").c_str());
  PassTheLimit(first);
  _trace_print_function(1, 0, 0);
  EXPECT_EQ(ODBCSharedTraceFlag, 0);
  EXPECT_NE(Normalise(Tail(first, 200)).find("LIMIT REACHED ***\n" + std::string(kFooter)),
            std::string::npos);
}

// --- Text box and hex dump ----------------------------------------------

std::string BoxLine(const std::string &content, size_t columns) {
  return "\t\t\t\t  | " + content + std::string(40 - columns, ' ') + " |\n";
}
std::string BoxLine(const std::string &content) { return BoxLine(content, content.size()); }

TEST_F(TraceTest, TextBox) {
  const std::string forty(40, 'x');
  std::string e40;  // 40 two-byte characters fill exactly one line
  for (int i = 0; i < 40; i++) e40 += "\xC3\xA9";
  struct {
    const char *what;
    std::string text;
    SQLLEN len;
    int utf8;
    std::string expected;
  } cases[] = {
      {"nts", "abc", -3, 0, BoxLine("abc")},
      {"length cuts", "abc", 2, 0, BoxLine("ab")},
      {"exactly 40", forty, -3, 0, BoxLine(forty)},
      {"41 characters", forty + "y", -3, 0, BoxLine(forty) + BoxLine("y")},
      {"zero byte ends", std::string("ab\0cd", 5), 5, 0, BoxLine("ab")},
      {"first byte zero", std::string("\0abc", 4), 4, 0, ""},
      {"empty", "", -3, 0, ""},
      {"length 0", "abc", 0, 0, ""},
      {"negative length", "abc", -1, 0, ""},
      {"bytes mode splits characters", "\xC3\xA9", -3, 0, BoxLine("\xC3\xA9", 2)},
      {"utf-8 two bytes one column", "\xC3\xA9x", -3, 1, BoxLine("\xC3\xA9x", 2)},
      {"utf-8 four bytes", "\xF0\x9F\x98\x80", -3, 1, BoxLine("\xF0\x9F\x98\x80", 1)},
      {"lone continuation bytes", "\x80\x80" "a", -3, 1, BoxLine("#a")},
      {"0xFE and 0xFF", "\xFE\xFF\x80" "b", -3, 1, BoxLine("##b")},
      {"cut by length", "a\xC3\xA9", 2, 1, BoxLine("a#")},
      {"cut by zero byte", "a\xE2\x82", -3, 1, BoxLine("a#")},
      {"40 two-byte characters", e40, -3, 1, BoxLine(e40, 40)},
  };

  StartOn(log_);
  size_t at = Body().size();
  for (const auto &c : cases) {
    trace_emit_string((const SQLCHAR *)c.text.data(), c.len, c.utf8);
    std::string body = Body();
    EXPECT_EQ(body.substr(at), c.expected) << c.what;
    at = body.size();
  }
  trace_emit_string(nullptr, 5, 0);
  EXPECT_EQ(Body().size(), at);
}

TEST_F(TraceTest, LongTextsAreCutAt40000Bytes) {
  StartOn(log_);
  const std::string truncated = BoxLine("(truncated)");
  struct { SQLLEN bytes; bool nts; size_t lines; bool cut; } cases[] = {
      {40000, true, 1000, false},
      {40001, true, 1000, true},
      {40001, false, 1000, true},
      {100000, true, 1000, true},
  };
  for (const auto &c : cases) {
    std::string text(c.bytes, 'q');
    size_t before = Body().size();
    trace_emit_string((const SQLCHAR *)text.c_str(), c.nts ? -3 : c.bytes, 0);
    std::string out = Body().substr(before);
    std::string expected;
    for (size_t i = 0; i < c.lines; i++) expected += BoxLine(std::string(40, 'q'));
    if (c.cut) expected += truncated;
    EXPECT_EQ(out, expected) << c.bytes;
  }
}

TEST_F(TraceTest, HexDump) {
  StartOn(log_);
  const unsigned char bytes[] = {'A', 0x00, 0x7F, 0xFF, 'z', ' ', '0', 0x10, 0x80, '~', 0xAB};
  trace_emit_binary(bytes, sizeof bytes);
  // Hex digits in columns 0-29, the bytes themselves in columns 30-39.
  EXPECT_EQ(Body(), BoxLine("41 00 7F FF 7A 20 30 10 80 7E A...z 0..~") +
                        BoxLine("AB" + std::string(28, ' ') + "."));
}

TEST_F(TraceTest, HexDumpLimits) {
  StartOn(log_);
  trace_emit_binary(nullptr, 4);
  trace_emit_binary((const unsigned char *)"abc", 0);
  trace_emit_binary((const unsigned char *)"abc", -1);
  EXPECT_EQ(Body(), "");
  std::vector<unsigned char> big(10001, 'k');
  trace_emit_binary(big.data(), (SQLLEN)big.size());
  std::string line = BoxLine("6B 6B 6B 6B 6B 6B 6B 6B 6B 6B kkkkkkkkkk");
  std::string expected;
  for (int i = 0; i < 1000; i++) expected += line;
  EXPECT_EQ(Body(), expected + BoxLine("(truncated)"));
}

}  // namespace
