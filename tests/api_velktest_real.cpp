// api_velktest_real.cpp - the test program against real drivers.
//
// velktest and velktestw run against the SQLite ODBC driver on a database
// file in the fixture's folder, and against the PostgreSQL ANSI driver on
// a private cluster that the test starts on 127.0.0.1 and stops again.
// Both drivers load an installer library named libodbcinst.so.2 and read
// their settings through it: the program's driver manager loads its
// private library of that name before the driver, and the child runs
// without LD_LIBRARY_PATH.
#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/velktest_run.h"

namespace vuri_test {
namespace {

const VelktestBuild &Narrow() { return VelktestBuilds()[0]; }
const VelktestBuild &Wide() { return VelktestBuilds()[1]; }

class RealDriver : public ConfigFixture {
 protected:
  // Runs a build connected to dsn with the whole input; checks that the
  // session ran to its end without a diagnostic and, when `table` is not
  // empty, that the output shows it as the answer to a statement.
  // Returns the normalised output.
  std::string Session(const VelktestBuild &build, const std::string &dsn,
                      const std::string &input, const std::string &table) {
    // The driver's libodbcinst.so.2 holds no installer of its own, so the
    // program and its libraries define each global once: AddressSanitizer
    // checks for a second definition at full strength.
    const char *asan = getenv("ASAN_OPTIONS");
    std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                               (asan && *asan ? ":" : "") + "detect_odr_violation=2";
    ProgramResult r =
        RunProgram(build.path, {"DSN=" + dsn}, input, {"LD_LIBRARY_PATH=", asan_options});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    std::string out = NormaliseOutput(r.out);
    EXPECT_EQ(0u, out.find(ExpandExpected("{BANNER}This program shows an interactive SQL "
                                          "processor\nDriver Manager: {DMVER}\n"
                                          "Driver: {DRIVER}\n",
                                          build)))
        << out;
    if (!table.empty()) {
      EXPECT_NE(std::string::npos, out.find("\nSQL>\n" + table)) << out;
    }
    EXPECT_EQ(out.size() - 17, out.rfind("\nHave a nice day.")) << out;
    return out;
  }
  // Checks that the output of the "tables" command lists `name`.
  static void ExpectTableListed(const std::string &out, const std::string &name) {
    size_t tables = out.find("TABLE_CAT");
    ASSERT_NE(std::string::npos, tables) << out;
    EXPECT_NE(std::string::npos, out.find("|" + name + " ", tables)) << out;
  }
  // Writes the user's odbcinst.ini with one driver and odbc.ini with one
  // data source of that driver.
  void Configure(const std::string &driver, const std::string &library, const std::string &dsn,
                 const std::string &keys) {
    WriteFile(user_inst(), "[ODBC Drivers]\n" + driver + " = Installed\n\n[" + driver +
                               "]\nDriver = " + library + "\n");
    WriteFile(user_ini(), "[ODBC Data Sources]\n" + dsn + " = " + driver + "\n\n[" + dsn +
                              "]\nDriver = " + driver + "\n" + keys);
  }
};

bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// --- SQLite ---------------------------------------------------------------

class VelktestSqlite : public RealDriver {
 protected:
  // Creates a table, fills it with ASCII and non-ASCII text and a NULL,
  // reads it back, then lists tables and data types.
  void CreateInsertSelectTablesDatatypes(const VelktestBuild &build) {
    if (!Exists(VURI_SQLITE_DRIVER)) GTEST_SKIP() << "no SQLite driver: scripts/fetch-drivers";
    Configure("SQLite3", VURI_SQLITE_DRIVER, "Example", "Database = " + root() + "/test.db\n");
    std::string out = Session(build, "Example",
                              "create table city (id integer, name varchar(12))\n"
                              "insert into city values (1, 'Malmö')\n"
                              "insert into city values (2, 'Zürich')\n"
                              "insert into city values (3, NULL)\n"
                              "select id, name from city order by id\n"
                              "tables\n"
                              "datatypes\n"
                              "quit\n",
                              "id         |name        \n"
                              "-----------+------------\n"
                              // Widths count characters.
                              "1          |Malmö       \n"
                              "2          |Zürich      \n"
                              "3          |************\n"
                              "\n result set 1 returned 3 rows.\n\n");
    EXPECT_NE(std::string::npos, out.find("\nSQL>Statement executed. 1 rows affected.\n")) << out;
    ExpectTableListed(out, "city");
    // datatypes: the type list, with a few of the names SQLite reports.
    size_t types = out.find("TYPE_NAME");
    ASSERT_NE(std::string::npos, types) << out;
    for (const char *t : {"varchar", "integer", "text"})
      EXPECT_NE(std::string::npos, out.find(std::string("\n") + t, types)) << t << "\n" << out;
  }
};

TEST_F(VelktestSqlite, NarrowCreateInsertSelectTablesDatatypes) {
  CreateInsertSelectTablesDatatypes(Narrow());
}
TEST_F(VelktestSqlite, WideCreateInsertSelectTablesDatatypes) {
  CreateInsertSelectTablesDatatypes(Wide());
}

// --- PostgreSQL -----------------------------------------------------------

// The folder of the PostgreSQL server programs, or "" when there are none.
std::string PgBinDir() {
  glob_t g;
  std::string dir;
  if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
    dir = g.gl_pathv[g.gl_pathc - 1];
    dir.erase(dir.rfind('/'));
  }
  globfree(&g);
  return dir;
}

// A port on 127.0.0.1 that nothing listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A private PostgreSQL cluster in its own folder.  The server refuses to
// run as root, so as root its programs run as the postgres user.
class PgCluster {
 public:
  bool Start(std::string *why) {
    bin_ = PgBinDir();
    if (bin_.empty()) return Fail(why, "no PostgreSQL server programs");
    if (geteuid() == 0) {
      struct passwd *pw = getpwnam("postgres");
      if (!pw) return Fail(why, "running as root and no postgres user");
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
    char templ[] = "/tmp/vuri-pg-XXXXXX";
    if (!mkdtemp(templ)) return Fail(why, "mkdtemp");
    dir_ = templ;
    if (uid_ != static_cast<uid_t>(-1) && chown(dir_.c_str(), uid_, gid_) != 0)
      return Fail(why, "chown");
    port_ = FreePort();
    if (!Exec({bin_ + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", "postgres", "-E",
               "UTF8", "--locale=C.UTF-8", "--no-sync"}))
      return Fail(why, "initdb failed: " + ReadFile(dir_ + "/out"));
    std::string opts = "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port_) +
                       " -c unix_socket_directories=" + dir_ + " -c fsync=off";
    started_ = Exec({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-o", opts, "-l", dir_ + "/log",
                     "-w", "-t", "60", "start"});
    if (!started_) return Fail(why, "pg_ctl start failed: " + ReadFile(dir_ + "/log"));
    return true;
  }
  ~PgCluster() {
    if (started_) Exec({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    if (!dir_.empty()) Exec({"/bin/rm", "-rf", dir_});
  }
  int port() const { return port_; }

 private:
  static bool Fail(std::string *why, const std::string &text) {
    *why = text;
    return false;
  }
  // Runs a program as the cluster's user, its output into <dir>/out.
  bool Exec(const std::vector<std::string> &args) {
    pid_t pid = fork();
    if (pid == 0) {
      std::string out = dir_ + "/out";
      if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
      dup2(1, 2);
      if (uid_ != static_cast<uid_t>(-1) && (setgid(gid_) != 0 || setuid(uid_) != 0)) _exit(126);
      std::vector<char *> argv;
      for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int st = 0;
    return pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }

  std::string bin_, dir_;
  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  int port_ = -1;
  bool started_ = false;
};

class VelktestPostgres : public RealDriver {
 protected:
  // Through a data source in our odbc.ini: create a table, insert rows,
  // select them back and list the tables.
  void CreateInsertSelectTables(const VelktestBuild &build) {
    if (!Exists(VURI_PSQL_DRIVER)) GTEST_SKIP() << "no PostgreSQL driver: scripts/fetch-drivers";
    PgCluster pg;
    std::string why;
    if (!pg.Start(&why)) GTEST_SKIP() << why;
    Configure("PostgreSQL ANSI", VURI_PSQL_DRIVER, "Pg",
              "Servername = 127.0.0.1\nPort = " + std::to_string(pg.port()) +
                  "\nDatabase = postgres\nUsername = postgres\nSSLmode = disable\n");
    std::string out = Session(build, "Pg",
                              "create table fruit (id integer, name varchar(10))\n"
                              "insert into fruit values (1, 'apple'), (2, 'pear'), (3, NULL)\n"
                              "select id, name from fruit order by id\n"
                              "tables\n"
                              "quit\n",
                              "id         |name      \n"
                              "-----------+----------\n"
                              "1          |apple     \n"
                              "2          |pear      \n"
                              "3          |**********\n"
                              "\n result set 1 returned 3 rows.\n\n");
    EXPECT_NE(std::string::npos, out.find("\nSQL>Statement executed. 3 rows affected.\n")) << out;
    ExpectTableListed(out, "fruit");
  }
};

TEST_F(VelktestPostgres, NarrowCreateInsertSelectTables) {
  CreateInsertSelectTables(Narrow());
}
TEST_F(VelktestPostgres, WideCreateInsertSelectTables) {
  CreateInsertSelectTables(Wide());
}

}  // namespace
}  // namespace vuri_test
