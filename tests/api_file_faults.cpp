// api_file_faults.cpp - configuration files under the faults of a real
// machine, through the installer API: a write that the file size limit or
// a full file system stops returns FALSE and leaves the old file whole
// with no temporary beside it (SAVEFILE then reports 01S08); files reached
// through symbolic links are read and rewritten through them (a link to a
// FIFO is no file); a file of another user keeps its owner and mode when
// root rewrites it, and one the writer may not replace stays as it was.
//
// Non-regular files, hard-linked trace files and killed rewrites are
// api_config_files.cpp's; the trace file's unsafe names unit_trace.cpp's.
// Each case that changes process limits or users runs in a child process
// with a deadline.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "support/child.h"
#include "support/conn_helpers.h"
#include "support/diag_check.h"
#include "support/test_driver.h"

namespace {

using vuri_test::InChild;
using vuri_test::AppHandles;
using vuri_test::ReadFile;
using vuri_test::WriteFile;

constexpr int kSkip = 77;

std::vector<std::string> Names(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

// A file of some size that the writer must rewrite whole.
std::string BigFile() {
  std::string text = "[ODBC]\nDRIVER = x\n[DS]\n";
  for (int i = 0; i < 100; i++) text += "Key" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
  return text;
}

// The installer's writes, each as one call on the file at path (a file
// data source's name is its path without ".dsn").
struct Writer {
  const char *what;
  std::function<BOOL(const std::string &path)> write;
};
const Writer kWriters[] = {
    {"SQLWritePrivateProfileString",
     [](const std::string &p) { return SQLWritePrivateProfileString("DS", "New", "v", p.c_str()); }},
    {"SQLWritePrivateProfileStringW",
     [](const std::string &p) {
       std::wstring w(p.begin(), p.end());
       return SQLWritePrivateProfileStringW(L"DS", L"New", L"v", w.c_str());
     }},
    {"SQLWritePrivateProfileString delete",
     [](const std::string &p) { return SQLWritePrivateProfileString("DS", "Key7", nullptr, p.c_str()); }},
    {"SQLWriteFileDSN",
     [](const std::string &p) {
       return SQLWriteFileDSN(p.substr(0, p.size() - 4).c_str(), "ODBC", "New", "v");
     }},
};

class FileFaultTest : public vuri_test::DriverFixture {};

// SQLSetKeywordValue (and every write to "odbc.ini" in the default mode)
// that cannot rewrite the user's odbc.ini writes the system's instead:
// TRUE, with the user's file whole.  (The system's file is readable by
// every user, while the user's own is private: a password set this way
// lands where others can read it.)
TEST_F(FileFaultTest, KeywordValueStoppedInTheUserFileGoesToTheSystemFile) {
  const std::string text = BigFile();
  WriteFile(user_ini(), text);
  int rc = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {256, 256};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 10;
    if (!SQLSetKeywordValue("DS", "New", "v")) return 11;
    if (ReadFile(user_ini()) != text) return 12;
    if (ReadFile(sys_ini()).find("New") == std::string::npos) return 13;
    return 0;
  });
  EXPECT_EQ(0, rc);
}

// Every write stopped by RLIMIT_FSIZE: FALSE, the old bytes, no
// temporary file left, and the same write goes through once the limit is
// lifted.
TEST_F(FileFaultTest, WritesStoppedByTheFileSizeLimitKeepTheOldFile) {
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.what);
    std::string dir = root() + "/limit";
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/file.dsn";
    const std::string text = BigFile();
    WriteFile(path, text);
    int rc = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit small = {256, 256};
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 10;
      if (w.write(path)) return 11;                 // reported success
      if (ReadFile(path) != text) return 12;        // the old file changed
      if (Names(dir).size() != 1) return 13;        // a temporary stayed
      return 0;
    });
    EXPECT_EQ(0, rc);
    EXPECT_TRUE(w.write(path));
    EXPECT_NE(text, ReadFile(path));
    EXPECT_EQ(1u, Names(dir).size());
    std::string rm = "rm -rf '" + dir + "'";
    ASSERT_EQ(0, system(rm.c_str()));
  }
}

// A file system with no room left (a small tmpfs, where the test may
// mount one): every write fails with the old file whole, and a connect
// whose SAVEFILE cannot be written succeeds with 01S08, the old file data
// source as it was.
TEST_F(FileFaultTest, FullFileSystemKeepsTheOldFiles) {
  AddDataSource("DS", "narrow3");
  Driver("narrow3");
  std::string mnt = root() + "/full";
  mkdir(mnt.c_str(), 0700);
  int rc = InChild([&] {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kSkip;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkip;
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) return kSkip;
    const std::string text = BigFile();
    std::string path = mnt + "/file.dsn";
    WriteFile(path, text);
    setenv("FILEDSNPATH", mnt.c_str(), 1);
    // Fill what is left.
    int fd = open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[1024] = {0};
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
    int step = 20;
    for (const Writer &w : kWriters) {
      if (w.write(path) || ReadFile(path) != text || Names(mnt).size() != 2) return step;
      step++;
    }
    // SAVEFILE into the same full folder.
    SQLHENV env;
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    const char *in = "DSN=DS;UID=u;SAVEFILE=file";
    SQLRETURN r = SQLDriverConnect(dbc, nullptr, (SQLCHAR *)in, SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_NOPROMPT);
    std::vector<std::string> states = vuri_test::DiagStates(SQL_HANDLE_DBC, dbc);
    if (r != SQL_SUCCESS_WITH_INFO) return 40;
    if (states != std::vector<std::string>{"01S08"}) return 41;
    if (ReadFile(path) != text || Names(mnt).size() != 2) return 42;
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
  });
  if (rc == kSkip) GTEST_SKIP() << "no tmpfs can be mounted here";
  EXPECT_EQ(0, rc);
}

// Configuration files and file data sources reached through symbolic
// links: read through the link, rewritten through it (the link stays, its
// target gets the new text), and a driver found through a linked
// odbcinst.ini connects.  A link to a FIFO is no file: a read returns at
// once with nothing, a write is refused and the FIFO stays.
TEST_F(FileFaultTest, SymbolicLinksToConfigurationFiles) {
  std::string real = root() + "/real.ini", link = home() + "/linked.ini";
  WriteFile(real, "[DS]\nKey = from the target\n");
  ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
  SetEnv("ODBCINI", link.c_str());
  char buf[64] = "";
  EXPECT_EQ(15, SQLGetPrivateProfileString("DS", "Key", "", buf, sizeof buf, "odbc.ini"));
  EXPECT_STREQ("from the target", buf);
  EXPECT_TRUE(SQLWritePrivateProfileString("DS", "Key", "written", "odbc.ini"));
  struct stat st;
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(std::string::npos, ReadFile(real).find("Key = written"));

  // A file data source that is a link.
  std::string real_dsn = root() + "/real.dsn";
  WriteFile(real_dsn, "[ODBC]\nDRIVER = d\n");
  ASSERT_EQ(0, symlink(real_dsn.c_str(), (dsndir() + "/linked.dsn").c_str()));
  EXPECT_TRUE(SQLWriteFileDSN("linked", "ODBC", "UID", "u"));
  ASSERT_EQ(0, lstat((dsndir() + "/linked.dsn").c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(std::string::npos, ReadFile(real_dsn).find("UID"));

  // The driver's odbcinst.ini through a link.
  SetEnv("ODBCINI", user_ini().c_str());
  AddDataSource("DS", "narrow3");
  std::string inst = root() + "/inst.ini";
  ASSERT_EQ(0, rename(user_inst().c_str(), inst.c_str()));
  ASSERT_EQ(0, symlink(inst.c_str(), user_inst().c_str()));
  {
    AppHandles app;
    SQLHDBC dbc = app.Dbc(app.Env());
    EXPECT_EQ(SQL_SUCCESS, vuri_test::Connect(dbc, 'A', "DS"))
        << vuri_test::GetDiagRec(SQL_HANDLE_DBC, dbc, 1).message;
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(dbc));
  }

  // A link to a FIFO.
  std::string fifo = root() + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string to_fifo = home() + "/fifo.ini";
  ASSERT_EQ(0, symlink(fifo.c_str(), to_fifo.c_str()));
  int rc = InChild([&] {
    char b[16] = "x";
    if (SQLGetPrivateProfileString("DS", "Key", "", b, sizeof b, to_fifo.c_str()) != 0 || b[0] != 0)
      return 1;
    if (SQLWritePrivateProfileString("DS", "Key", "v", to_fifo.c_str())) return 2;
    struct stat s;
    if (lstat(to_fifo.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return 3;
    if (stat(fifo.c_str(), &s) != 0 || !S_ISFIFO(s.st_mode)) return 4;
    return 0;
  });
  EXPECT_EQ(0, rc);
}

// A configuration file of another user: root's rewrite gives the new file
// the old owner and mode; a writer that may not replace it (another user,
// in a folder it cannot write) gets FALSE and the file stays as it was.
TEST_F(FileFaultTest, FilesOfAnotherOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  const uid_t nobody = 65534;
  std::string dir = root() + "/shared";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
  std::string path = dir + "/odbc.ini";
  WriteFile(path, "[DS]\nKey = 1\n");
  ASSERT_EQ(0, chown(path.c_str(), nobody, nobody));
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  EXPECT_TRUE(SQLWritePrivateProfileString("DS", "Key", "2", path.c_str()));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(nobody, st.st_uid);
  EXPECT_EQ(0640u, st.st_mode & 0777);
  EXPECT_NE(std::string::npos, ReadFile(path).find("Key = 2"));

  // Root's file in root's folder, written by nobody.
  ASSERT_EQ(0, chown(path.c_str(), 0, 0));
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  const std::string text = ReadFile(path);
  int rc = InChild([&] {
    if (setgid(nobody) != 0 || setuid(nobody) != 0) return 10;
    if (SQLWritePrivateProfileString("DS", "Key", "3", path.c_str())) return 11;
    return 0;
  });
  EXPECT_EQ(0, rc);
  EXPECT_EQ(text, ReadFile(path));
  EXPECT_EQ(1u, Names(dir).size());
}

}  // namespace
