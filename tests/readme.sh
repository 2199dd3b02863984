#!/bin/sh
# readme.sh - the README's commands, run as a user runs them.
#
#   readme.sh examples SOURCE BUILD   every example of the README
#   readme.sh install SOURCE BUILD    an installed prefix with real drivers
#
# examples: the README's fenced blocks are taken in order.  The "session"
# block is a terminal transcript of scripts/run-example: the lines typed
# after "SQL>" are fed to it and the rest must be its output.  The "sh"
# blocks are run one after the other by one shell (so what one exports the
# next sees), from a scratch folder in which build/ is the build folder and
# ~ a new home; a "c" block is saved under the name its first line gives
# before the next command runs; an "output" block is what the "sh" block
# before it must write.  The two set-up commands stand as indented blocks:
# scripts/run-example is run here, scripts/test by CI.
#
# install: cmake --install into a scratch prefix, then, with no
# LD_LIBRARY_PATH, the installed velktest and velktestw and the README's
# app.c built with pkg-config against the SQLite and the PostgreSQL ANSI
# driver, each reading its data source's keys through the installer.
#
# Output lines are compared without trailing blanks.  Runs only in a build
# without sanitizers: the programs built here link plainly.
set -eu
mode=$1
src=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vuri-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
sqlite_driver=$build/third_party/lib/libsqlite3odbc.so
psql_driver=$build/third_party/lib/psqlodbca.so

fail() { echo "readme.sh: $*" >&2; exit 1; }

# A clean user: no configuration, loader or compiler paths of the caller's.
unset ODBCINI ODBCINSTINI SYSODBCINI SYSODBCINSTINI FILEDSNPATH LD_LIBRARY_PATH \
      PKG_CONFIG_PATH LC_ALL 2>/dev/null || true
export HOME="$scratch/home" LANG=C.UTF-8
mkdir -p "$HOME"
[ -e "$sqlite_driver" ] || fail "no SQLite driver at $sqlite_driver (scripts/fetch-drivers)"

# same EXPECTED ACTUAL: the two files agree but for trailing blanks and
# blank lines at the end.
same() {
  for f in "$1" "$2"; do
    sed 's/[[:space:]]*$//' "$f" | awk '{ a[NR] = $0 } END {
      n = NR; while (n > 0 && a[n] == "") n--; for (i = 1; i <= n; i++) print a[i] }' >"$f.cmp"
  done
  diff -u "$1.cmp" "$2.cmp" >&2 || fail "output differs from $1"
}

examples() {
  readme=$src/README.md
  blocks=$scratch/blocks
  mkdir -p "$blocks"
  # Every fenced block into blocks/NNN.INFO.
  awk -v dir="$blocks" '
    /^```/ {
      if (file != "") { close(file); file = ""; next }
      n++; file = sprintf("%s/%03d.%s", dir, n, substr($0, 4)); printf "" > file; next
    }
    file != "" { print > file }' "$readme"

  # The set-up commands: exactly these two indented command lines.
  [ "$(grep -c '^    scripts/' "$readme")" = 2 ] &&
    grep -qx '    scripts/run-example' "$readme" && grep -qx '    scripts/test' "$readme" ||
    fail "the README's set-up commands are not scripts/run-example and scripts/test"

  # The session: scripts/run-example with the typed lines as its input, in
  # a build folder of its own as on a fresh machine (configured without the
  # tests, only the program built); the driver is there already, so
  # nothing is downloaded.
  session=$(ls "$blocks"/*.session | head -n 1)
  awk -v input="$scratch/session.in" '
    /^SQL>./ { print substr($0, 5) > input; printf "SQL>"; next }
    { print }' "$session" >"$scratch/session.expected"
  fresh=$scratch/fresh-build
  mkdir -p "$fresh/third_party/lib"
  ln -s "$sqlite_driver" "$fresh/third_party/lib/libsqlite3odbc.so"
  (cd "$src" && VURI_BUILD=$fresh scripts/run-example) <"$scratch/session.in" \
    >"$scratch/session.out" 2>"$scratch/session.err" || { cat "$scratch/session.err" >&2; fail "run-example failed"; }
  same "$scratch/session.expected" "$scratch/session.out"
  [ "$(cat "$scratch/session.err")" = "run-example: building in $fresh" ] ||
    { cat "$scratch/session.err" >&2; fail "run-example wrote errors"; }

  # The sh blocks as one script; each block's output starts after a mark.
  work=$scratch/work
  mkdir -p "$work"
  ln -s "$build" "$work/build"
  script=$scratch/examples.sh
  echo 'set -eu' >"$script"
  for b in "$blocks"/*; do
    case $b in
      *.sh) printf 'printf "\\n@@@ %s\\n"\n' "$(basename "$b" .sh)" >>"$script"; cat "$b" >>"$script" ;;
      *.c)
        name=$(sed -n '1s|^/\* *\([A-Za-z0-9_.-]*\).*|\1|p' "$b")
        [ -n "$name" ] || fail "$b: the first line names no file"
        printf 'cp "%s" %s\n' "$b" "$name" >>"$script" ;;
    esac
  done
  (cd "$work" && sh "$script") >"$scratch/examples.out" 2>"$scratch/examples.err" ||
    { cat "$scratch/examples.err" >&2; fail "a README command failed"; }
  prev=""
  for b in "$blocks"/*; do
    case $b in
      *.sh) prev=$(basename "$b" .sh) ;;
      *.output)
        [ -n "$prev" ] || fail "$b follows no command"
        awk -v mark="@@@ $prev" '$0 == mark { on = 1; next } /^@@@ / { on = 0 } on' \
          "$scratch/examples.out" >"$scratch/$prev.out"
        same "$b" "$scratch/$prev.out"
        prev="" ;;
    esac
  done
  echo "readme.sh: $(ls "$blocks"/*.sh | wc -l) command blocks and the session agree with the README"
}

install() {
  prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
  # The drivers' installer, and only there: <libdir>/vuri/libodbcinst.so.2.
  inst=$(find "$prefix" -name 'libodbcinst*')
  case $inst in
    */vuri/libodbcinst.so.2) ;;
    *) fail "the installer library is not alone in <libdir>/vuri: $inst" ;;
  esac
  libdir=$(dirname "$(dirname "$inst")")
  [ -e "$libdir/libvuri.so.2" ] || fail "no libvuri.so.2 beside $libdir/vuri"
  # The connect dialog beside it, and only there.
  dialog=$(find "$prefix" -name 'libdavovur*')
  [ "$dialog" = "$libdir/vuri/libdavovur.so.2" ] ||
    fail "the dialog library is not alone in <libdir>/vuri: $dialog"

  # The README's program, built against the prefix with pkg-config.
  awk '/^```c$/ { on = 1; next } /^```/ { on = 0 } on' "$src/README.md" >"$scratch/app.c"
  PKG_CONFIG_PATH=$libdir/pkgconfig
  export PKG_CONFIG_PATH
  case $(pkg-config --cflags --libs vuri) in
    *//*) fail "pkg-config paths hold '//': $(pkg-config --cflags --libs vuri)" ;;
  esac
  # shellcheck disable=SC2046
  cc "$scratch/app.c" -o "$scratch/app" $(pkg-config --cflags --libs vuri) \
     -Wl,-rpath,"$(pkg-config --variable=libdir vuri)"

  # One data source per driver, found through the user's files.
  db=$scratch/installed.db
  cat >"$HOME/.odbcinst.ini" <<EOF
[SQLite3]
Driver = $sqlite_driver

[PostgreSQL ANSI]
Driver = $psql_driver
EOF
  cat >"$HOME/.odbc.ini" <<EOF
[Lite]
Driver = SQLite3
Database = $db

[Pg]
Driver = PostgreSQL ANSI
Servername = 127.0.0.1
Port = 1
EOF
  sqlite3 "$db" "create table t (x varchar(10)); insert into t values ('from-db');"

  # SQLite: the row of the database that Database names.
  for prog in "$prefix/bin/velktest" "$prefix/bin/velktestw"; do
    out=$(echo 'select x from t' | "$prog" DSN=Lite 2>&1)
    echo "$out" | grep -q '^from-db ' || fail "$prog on SQLite: $out"
  done
  [ "$("$scratch/app" DSN=Lite 'select x from t')" = from-db ] || fail "app on SQLite"

  # PostgreSQL: loaded (no IM003) and refused at the server and port that
  # the data source names, where nothing listens.
  if [ -e "$psql_driver" ]; then
    for run in "$prefix/bin/velktest DSN=Pg" "$prefix/bin/velktestw DSN=Pg" \
               "$scratch/app DSN=Pg select"; do
      out=$(echo quit | $run 2>&1 || true)
      case $out in
        *IM003*) fail "$run: the driver did not load: $out" ;;
        *'"127.0.0.1", port 1 '*) ;;
        *) fail "$run: not refused at 127.0.0.1 port 1: $out" ;;
      esac
    done
  fi

  # The dialog.  A connect string with neither data source nor driver
  # prompts under SQL_DRIVER_COMPLETE, and the installed driver manager,
  # as libvuri.so in <libdir> or linked into a program in <bindir>, opens
  # the installed dialog by its full path.  In a session of its own a
  # program has no terminal, so the dialog cancels (SQL_NO_DATA) at once.
  # A program that prompts so and names the dialog library it has loaded:
  cat >"$scratch/prompt.c" <<'END'
#define _GNU_SOURCE
#include <link.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sql.h>
#include <sqlext.h>

static int show(struct dl_phdr_info *info, size_t size, void *data) {
  const char *name = info->dlpi_name, *tail = "/libdavovur.so.2";
  size_t n = strlen(name), t = strlen(tail);
  char real[PATH_MAX];
  (void)size;
  (void)data;
  if (n >= t && strcmp(name + n - t, tail) == 0 && realpath(name, real) != NULL)
    printf("loaded %s\n", real);
  return 0;
}

int main(void) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  printf("rc %d\n", (int)SQLDriverConnect(dbc, NULL, (SQLCHAR *)"UID=u", SQL_NTS, NULL, 0,
                                          NULL, SQL_DRIVER_COMPLETE));
  dl_iterate_phdr(show, NULL);
  return 0;
}
END
  # shellcheck disable=SC2046
  cc "$scratch/prompt.c" -o "$scratch/prompt" $(pkg-config --cflags --libs vuri) \
     -Wl,-rpath,"$(pkg-config --variable=libdir vuri)"
  out=$(setsid -w "$scratch/prompt" </dev/null 2>&1)
  dialog=$(realpath "$libdir/vuri/libdavovur.so.2")
  [ "$out" = "$(printf 'rc 100\nloaded %s' "$dialog")" ] ||
    fail "a prompt through libvuri.so did not run the installed dialog: $out"
  # The programs connect with SQL_DRIVER_COMPLETE; the loader's log names
  # the file each loaded as the dialog.
  for prog in "$prefix/bin/velktest" "$prefix/bin/velktestw"; do
    out=$(LD_DEBUG=files setsid -w "$prog" UID=u </dev/null 2>&1 || true)
    loaded=$(echo "$out" |
             sed -n 's/.*file=\([^ ]*libdavovur\.so\.2\) \[0\]; *generating link map.*/\1/p')
    [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$dialog" ] ||
      fail "$prog: a prompt did not load the installed dialog: $out"
    case $out in
      *IM002*) fail "$prog: the prompt went on without the dialog: $out" ;;
    esac
  done
  echo "readme.sh: the installed programs and app.c read both drivers' data sources" \
       "and prompt through the installed dialog"
}

case $mode in
  examples) examples ;;
  install) install ;;
  *) fail "usage: readme.sh examples|install SOURCE BUILD" ;;
esac
