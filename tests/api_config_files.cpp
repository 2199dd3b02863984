// api_config_files.cpp - the files the installer and the trace open are
// opened safely: anything but a regular file named as a configuration
// file or file data source is taken for absent (a FIFO must not block a
// reader, a device or a folder must not be read or replaced), a trace
// file that is another name of some other file is refused, and a rewrite
// killed half-way leaves the file whole and at most one temporary file,
// which the next rewrite removes.
//
// Each call that could block runs in a child process with a deadline, so
// a hang fails the test instead of stopping it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include "support/child.h"
#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/fixture.h"

namespace {

using vuri_test::InChild;
using vuri_test::FileExists;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

class ConfigFilesTest : public vuri_test::ConfigFixture {
 protected:
  // A file of the kind at path: "fifo", "dir", or "device" (path is then
  // ignored and /dev/null named).
  std::string Make(const std::string &kind, const std::string &path) {
    if (kind == "fifo") {
      EXPECT_EQ(0, mkfifo(path.c_str(), 0600)) << strerror(errno);
    } else if (kind == "dir") {
      EXPECT_EQ(0, mkdir(path.c_str(), 0700)) << strerror(errno);
    }
    return kind == "device" ? std::string("/dev/null") : path;
  }
};

// Each configuration file, and a file data source, named as something
// that is not a regular file: reads come back at once and see no file
// (the user's odbc.ini and odbcinst.ini fall back to the ones in HOME),
// the first environment (which reads the trace keys) is made, and a
// write to a FIFO or a folder is refused.
TEST_F(ConfigFilesTest, NonRegularFilesAreAbsentAndNeverBlock) {
  WriteFile(home() + "/.odbc.ini", "[s]\nk = home\n");
  WriteFile(home() + "/.odbcinst.ini", "[s]\nk = homeinst\n");
  struct Case {
    const char *var;   // the variable that names the file
    const char *file;  // the name the reads use
    UWORD mode;
    const char *want;  // what the read gives
  };
  const Case cases[] = {
      {"ODBCINI", "odbc.ini", ODBC_USER_DSN, "home"},
      {"ODBCINSTINI", "odbcinst.ini", ODBC_USER_DSN, "homeinst"},
      {"SYSODBCINI", "odbc.ini", ODBC_SYSTEM_DSN, "def"},
      {"SYSODBCINSTINI", "odbcinst.ini", ODBC_SYSTEM_DSN, "def"},
  };
  int n = 0;
  for (const char *kind : {"fifo", "dir", "device"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(kind) + " as " + c.var);
      std::string path = Make(kind, root() + "/odd" + std::to_string(n++));
      SetEnv(c.var, path.c_str());
      int rc = InChild([&] {
        SQLHENV env = SQL_NULL_HENV;
        if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return 10;
        char buf[64] = "";
        SQLSetConfigMode(c.mode);
        SQLGetPrivateProfileString("s", "k", "def", buf, sizeof buf, c.file);
        if (strcmp(buf, c.want) != 0) return 11;
        if (SQLFreeHandle(SQL_HANDLE_ENV, env) != SQL_SUCCESS) return 12;
        return 0;
      });
      EXPECT_EQ(0, rc) << "-1: it hung; 11: it read something";
      SetEnv(c.var, c.var == std::string("ODBCINI") ? user_ini().c_str()
                    : c.var == std::string("ODBCINSTINI") ? user_inst().c_str()
                    : c.var == std::string("SYSODBCINI") ? sys_ini().c_str()
                                                       : sys_inst().c_str());
    }
    // A file data source of that kind.
    SCOPED_TRACE(std::string(kind) + " as a file data source");
    std::string dsn = Make(kind, dsndir() + "/odd" + std::to_string(n++) + ".dsn");
    int rc = InChild([&] {
      char buf[64] = "x";
      WORD len = 9;
      BOOL ok = SQLReadFileDSN(dsn.c_str(), "ODBC", "DRIVER", buf, sizeof buf, &len);
      return !ok && buf[0] == '\0' && len == 0 ? 0 : 11;
    });
    EXPECT_EQ(0, rc);
  }
  // Writes: a FIFO or a folder is not replaced, nor written through.
  for (const char *kind : {"fifo", "dir"}) {
    SCOPED_TRACE(std::string("write to a ") + kind);
    std::string path = Make(kind, root() + "/w" + kind);
    int rc = InChild([&] {
      return SQLWritePrivateProfileString("s", "k", "v", path.c_str()) ? 11 : 0;
    });
    EXPECT_EQ(0, rc);
    struct stat st;
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    EXPECT_EQ(std::string(kind) == "fifo", S_ISFIFO(st.st_mode) != 0);
    EXPECT_EQ(std::string(kind) == "dir", S_ISDIR(st.st_mode) != 0);
  }
  struct stat null_st;
  ASSERT_EQ(0, stat("/dev/null", &null_st));
  EXPECT_TRUE(S_ISCHR(null_st.st_mode));
}

// A trace file name that is a hard link to another file is refused, as a
// symbolic link is: that other file keeps its contents.  (Root never
// reuses an existing trace file at all, so the check runs as a user of
// its own when the test runs as root.)
TEST_F(ConfigFilesTest, TraceFileWithAnotherNameIsRefused) {
  const std::string dir = root() + "/user";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const uid_t nobody = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(0, chown(dir.c_str(), nobody, nobody));
    ASSERT_EQ(0, chmod(root().c_str(), 0711));  // the way in for that user
  }
  const std::string precious = dir + "/precious.txt";
  const std::string trace = dir + "/trace.log";
  int rc = InChild([&] {
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) return 20;
    FILE *f = fopen(precious.c_str(), "w");
    if (f == nullptr) return 21;
    fputs("keep me\n", f);
    fclose(f);
    if (link(precious.c_str(), trace.c_str()) != 0) return 22;
    SQLHENV env;
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACEFILE, (SQLPOINTER)trace.c_str(), SQL_NTS);
    if (SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0) != SQL_ERROR) return 1;
    if (vuri_test::DiagStates(SQL_HANDLE_DBC, dbc) != std::vector<std::string>{"IM013"}) return 2;
    if (ReadFile(precious) != "keep me\n") return 3;
    // Once it is a file of its own it is taken.
    if (unlink(trace.c_str()) != 0) return 23;
    if (SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_ON, 0) != SQL_SUCCESS) return 4;
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, (SQLPOINTER)SQL_OPT_TRACE_OFF, 0);
    if (ReadFile(precious) != "keep me\n" || ReadFile(trace).empty()) return 5;
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
  });
  EXPECT_EQ(0, rc) << "1-3: the linked file was opened; 20-23: the set-up failed";
}

// A process that rewrites a configuration file in a loop, killed at a
// random moment again and again: the file is always whole, and at most
// one temporary file is left beside it, since each rewrite removes those
// of processes that no longer run.
TEST_F(ConfigFilesTest, KilledRewritesLeaveTheFileWholeAndOneTemporaryAtMost) {
  const std::string dir = root() + "/conf";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string file = dir + "/odbc.ini";
  std::string text = "[s]\n";
  for (int i = 0; i < 3000; i++) text += "key" + std::to_string(i) + " = value" + std::to_string(i) + "\n";
  WriteFile(file, text);
  auto temporaries = [&] {
    int count = 0;
    if (DIR *d = opendir(dir.c_str())) {
      while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, "odbc.ini.", 9) == 0) count++;
      closedir(d);
    }
    return count;
  };
  std::mt19937 rng(7);
  int killed_with_temporary = 0;
  for (int round = 0; round < 25; round++) {
    SCOPED_TRACE(round);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0;; i++)
        SQLWritePrivateProfileString("s", "counter", std::to_string(i).c_str(), file.c_str());
    }
    ASSERT_GT(pid, 0);
    usleep(2000 + std::uniform_int_distribution<int>(0, 30000)(rng));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    int left = temporaries();
    EXPECT_LE(left, 1);
    killed_with_temporary += left;
    char buf[64] = "";
    SQLSetConfigMode(ODBC_BOTH_DSN);
    SQLGetPrivateProfileString("s", "key2999", "", buf, sizeof buf, file.c_str());
    EXPECT_STREQ("value2999", buf) << "the file is not whole";
  }
  // One more rewrite that ends removes what the last one left.
  ASSERT_TRUE(SQLWritePrivateProfileString("s", "counter", "done", file.c_str()));
  EXPECT_EQ(0, temporaries());
  RecordProperty("killed_with_temporary", killed_with_temporary);
}

}  // namespace
