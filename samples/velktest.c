/*
** velktest.c - the interactive SQL test program.
**
** This one file is built twice.  Compiled with VELKTEST_WIDE defined it is
** velktestw, which talks to the driver manager through the W entries with
** SQLWCHAR text; without it, velktest, which uses the plain entries with
** narrow text.  Both connect with a connect string from the command line
** or typed at a prompt, then read lines at an "SQL>" prompt: a few
** built-in commands, or SQL statements that are prepared and executed.
** Every result set is printed as a text table, other statements print
** their row count, and every call that does not succeed prints its
** diagnostics on standard error.
**
** The program uses only the public ODBC API.  Exit status: 0, or -1 right
** after printing diagnostics among which one has the SQLSTATE IM003 (the
** driver could not be loaded).
*/
/* wcwidth() is X/Open. */
#define _XOPEN_SOURCE 700

#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "sql.h"
#include "sqlext.h"
#include "sqlucode.h"

extern char **environ;

/* Buffer sizes of the dialogue. */
#define CONNECT_LEN  1024   /* connect string as typed or given */
#define LINE_LEN     4096   /* one input line at the SQL> prompt */
#define OUTDSN_LEN   4096   /* completed connect string, in characters */
#define NAME_LEN     50     /* column name, in characters */
#define VALUE_BYTES  1024   /* column value: bytes asked of SQLGetData */
#define MSG_LEN      512    /* diagnostic message, in characters */
#define DSN_LEN      33     /* data source name, in characters */
#define DESC_LEN     255    /* data source description, in characters */
#define INFO_BYTES   255    /* SQL_DRIVER_VER and SQL_DRIVER_NAME */
#define MAX_COLS     32     /* columns shown of one result set */
#define MAX_WIDTH    1023   /* widest column shown */

/*
** The two builds differ in their text type, in the entries they call and
** in the printf conversion that shows their text.  TS is that conversion
** ("ls" or "s"), T() makes a text literal of the build's width.
*/
#ifdef VELKTEST_WIDE
typedef SQLWCHAR vtchar;
# define TS "ls"
# define T(s) L##s
# define vt_is(s, lit) (wcscmp((s), L##lit) == 0)
# define BANNER "Vuri Unicode Demonstration program\n"
# define CONNECT_LABEL "SQLDriverConnectW"
# define C_TEXT SQL_C_WCHAR
# define DM_VER_BYTES 1020
# define vt_SetConnectOption SQLSetConnectOptionW
# define vt_GetInfo SQLGetInfoW
# define vt_DataSources SQLDataSourcesW
# define vt_DriverConnect SQLDriverConnectW
# define vt_GetDiagRec SQLGetDiagRecW
# define vt_Tables SQLTablesW
# define vt_GetTypeInfo SQLGetTypeInfoW
# define vt_Prepare SQLPrepareW
# define vt_DescribeCol SQLDescribeColW
#else
typedef SQLCHAR vtchar;
# define TS "s"
# define T(s) ((SQLCHAR *)s)
# define vt_is(s, lit) (strcmp((const char *)(s), lit) == 0)
# define BANNER "Vuri Demonstration program\n"
# define CONNECT_LABEL "SQLDriverConnect"
# define C_TEXT SQL_C_CHAR
# define DM_VER_BYTES 255
# define vt_SetConnectOption SQLSetConnectOption
# define vt_GetInfo SQLGetInfo
# define vt_DataSources SQLDataSources
# define vt_DriverConnect SQLDriverConnect
# define vt_GetDiagRec SQLGetDiagRec
# define vt_Tables SQLTables
# define vt_GetTypeInfo SQLGetTypeInfo
# define vt_Prepare SQLPrepare
# define vt_DescribeCol SQLDescribeCol
#endif

#define USAGE "\nUsage:\n  velktest [\"DSN=xxxx;UID=xxxx;PWD=xxxx\"]\n"

/* The connect option that names the application to the driver manager. */
#define OPT_APPLICATION_NAME 1051

static SQLHENV henv;
static SQLHDBC hdbc;
static SQLHSTMT hstmt;
static int connected;
/* The completed connect string of the first connect, kept for the
** reconnect command.  It may hold a password: it is never printed. */
static vtchar outdsn[OUTDSN_LEN];

static int ODBC_Errors(const char *where);

/*
** Reading input.
**
** read_line() reads one line of at most size-1 bytes into buf and removes
** its newline (and a carriage return before it).  A last line without a
** newline is kept whole.  A line that does not fit is read to its end and
** refused with a message: running the part that fitted could run a
** statement cut short (a DELETE without its WHERE).  Standard output is
** flushed first, so that a prompt shows on a pipe too.
*/
enum { LINE_OK, LINE_EOF, LINE_LONG };

static int read_line(char *buf, size_t size) {
  size_t n;
  int c;

  fflush(stdout);
  if (fgets(buf, (int)size, stdin) == NULL) return LINE_EOF;
  n = strlen(buf);
  if (n > 0 && buf[n - 1] == '\n') {
    buf[--n] = '\0';
  } else if (n == size - 1) {
    /* The buffer is full: the line fits only if its newline comes next. */
    c = getc(stdin);
    if (c != '\n' && c != EOF) {
      while (c != '\n' && c != EOF) c = getc(stdin);
      fprintf(stderr, "Input line longer than %d bytes ignored.\n", (int)(size - 1));
      return LINE_LONG;
    }
    if (c == EOF) return LINE_OK;
  } else {
    return LINE_OK;
  }
  if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
  return LINE_OK;
}

#ifdef VELKTEST_WIDE
/*
** Converts narrow text to wide by the process locale into dest, which has
** room for size characters, and terminates it.  A byte that does not start
** a valid character of the locale is taken as the character of that code,
** so that no input is dropped.  NULL source or destination: nothing.
*/
static SQLWCHAR *strcpy_A2W(SQLWCHAR *dest, const char *src, size_t size) {
  mbstate_t state;
  size_t left, n, i = 0;
  wchar_t wc;

  if (dest == NULL || src == NULL || size == 0) return dest;
  memset(&state, 0, sizeof(state));
  left = strlen(src);
  while (left > 0 && i + 1 < size) {
    n = mbrtowc(&wc, src, left, &state);
    if (n == (size_t)-1 || n == (size_t)-2) {
      wc = (unsigned char)*src;
      n = 1;
      memset(&state, 0, sizeof(state));
    } else if (n == 0) {
      break;
    }
    dest[i++] = (SQLWCHAR)wc;
    src += n;
    left -= n;
  }
  dest[i] = 0;
  return dest;
}
#endif

/*
** Writing text in columns.
**
** Text is measured and cut by what a terminal shows: characters of the
** locale, each as many columns wide as wcwidth says (two for most CJK
** characters and emoji, none for a combining mark), and never part of
** one.  A character that wcwidth gives no width (a control character)
** takes one column, so ASCII text takes one column a byte, as printf
** counts it.  The narrow build decodes its text by the locale: a byte that
** starts no character of the locale is written as it is, in one column,
** and an incomplete character at the end is left out.  The wide build
** writes each character in the locale's encoding, or '?' where the locale
** has no such character.
*/
static int char_columns(wchar_t wc) {
  int w = wcwidth(wc);
  return w < 0 ? 1 : w;
}

/* Writes the characters of text on out (NULL: writes nothing) as long as
** they fit in limit columns (negative: no limit) and returns the number of
** columns they take. */
static int put_chars(FILE *out, const vtchar *text, int limit) {
  mbstate_t state;
  int used = 0, w;
  size_t n;
#ifdef VELKTEST_WIDE
  char mb[MB_LEN_MAX];

  memset(&state, 0, sizeof(state));
  for (; *text != 0; text++) {
    n = wcrtomb(mb, *text, &state);
    if (n == (size_t)-1) {
      mb[0] = '?';
      n = 1;
      w = 1;
      memset(&state, 0, sizeof(state));
    } else {
      w = char_columns(*text);
    }
    if (limit >= 0 && used + w > limit) break;
    if (out != NULL) fwrite(mb, 1, n, out);
    used += w;
  }
#else
  const char *s = (const char *)text;
  size_t left = strlen(s);
  wchar_t wc;

  memset(&state, 0, sizeof(state));
  while (left > 0) {
    n = mbrtowc(&wc, s, left, &state);
    if (n == (size_t)-2) break;
    if (n == (size_t)-1) {
      n = 1;
      w = 1;
      memset(&state, 0, sizeof(state));
    } else {
      w = char_columns(wc);
    }
    if (limit >= 0 && used + w > limit) break;
    if (out != NULL) fwrite(s, 1, n, out);
    used += w;
    s += n;
    left -= n;
  }
#endif
  return used;
}

/* Columns the whole text takes. */
static int text_columns(const vtchar *text) {
  return put_chars(NULL, text, -1);
}

/* Writes text on out in at least width columns, padded with blanks at the
** end; with cut, in at most width columns too. */
static void put_text(FILE *out, const vtchar *text, int width, int cut) {
  int used = put_chars(out, text, cut ? width : -1);
  for (; used < width; used++) fputc(' ', out);
}

/* Prints the data sources on standard error, as the connect prompt's "?" asks. */
static void list_data_sources(void) {
  vtchar dsn[DSN_LEN + 1];
  vtchar desc[DESC_LEN + 1];
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  int i;

  fprintf(stderr, "\n%-32s | %-40s\n", "DSN", "Driver");
  for (i = 0; i < 78; i++) fputc('-', stderr);
  fputc('\n', stderr);
  for (;;) {
    /* The buffers are one element longer than the sizes passed: that
    ** element stays 0, so a narrow name that fills its buffer (and comes
    ** back without a terminator) still prints bounded. */
    memset(dsn, 0, sizeof(dsn));
    memset(desc, 0, sizeof(desc));
    if (vt_DataSources(henv, direction, dsn, DSN_LEN, NULL, desc, DESC_LEN, NULL) != SQL_SUCCESS)
      break;
    put_text(stderr, dsn, 32, 0);
    fputs(" | ", stderr);
    put_text(stderr, desc, 40, 0);
    fputc('\n', stderr);
    direction = SQL_FETCH_NEXT;
  }
}

/*
** Allocates the environment and the connection, gets the connect string
** and connects with SQL_DRIVER_COMPLETE, then allocates the statement.
** Returns 0 connected, 1 at end of input at the prompt, -1 on failure or
** when the user typed quit or exit.
*/
static int ODBC_Connect(const char *arg) {
  char connect[CONNECT_LEN];
  vtchar info[DM_VER_BYTES / sizeof(vtchar) + 1];
  SQLUSMALLINT functions[250];
  SQLSMALLINT outlen;
  SQLRETURN rc;
#ifdef VELKTEST_WIDE
  SQLWCHAR wconnect[CONNECT_LEN];
# define CONNECT_TEXT wconnect
#else
# define CONNECT_TEXT ((SQLCHAR *)connect)
#endif

  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv))) return -1;
  SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)(SQLULEN)SQL_OV_ODBC3, SQL_IS_UINTEGER);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc))) return -1;

  /* The driver manager keeps the address of this text: it is static. */
  vt_SetConnectOption(hdbc, OPT_APPLICATION_NAME, (SQLULEN)T("odbctest"));

  memset(info, 0, sizeof(info));
  if (vt_GetInfo(hdbc, SQL_DM_VER, info, DM_VER_BYTES, NULL) == SQL_SUCCESS)
    printf("Driver Manager: %" TS "\n", info);

  if (arg != NULL && arg[0] != '\0') {
    snprintf(connect, sizeof(connect), "%s", arg);
  } else {
    for (;;) {
      int r;
      printf("\nEnter ODBC connect string (? shows list): ");
      r = read_line(connect, sizeof(connect));
      if (r == LINE_EOF) return 1;
      if (r == LINE_LONG) continue;
      if (strcmp(connect, "quit") == 0 || strcmp(connect, "exit") == 0) return -1;
      if (connect[0] == '\0' || connect[0] == '?') {
        list_data_sources();
        continue;
      }
      break;
    }
  }

#ifdef VELKTEST_WIDE
  strcpy_A2W(wconnect, connect, CONNECT_LEN);
#endif
  rc = vt_DriverConnect(hdbc, NULL, CONNECT_TEXT, SQL_NTS, outdsn, OUTDSN_LEN, &outlen,
                        SQL_DRIVER_COMPLETE);
#undef CONNECT_TEXT
  if (rc != SQL_SUCCESS) ODBC_Errors(CONNECT_LABEL);
  if (!SQL_SUCCEEDED(rc)) return -1;
  connected = 1;

  memset(info, 0, sizeof(info));
  if (vt_GetInfo(hdbc, SQL_DRIVER_VER, info, INFO_BYTES, NULL) == SQL_SUCCESS) {
    printf("Driver: %" TS, info);
    memset(info, 0, sizeof(info));
    if (vt_GetInfo(hdbc, SQL_DRIVER_NAME, info, INFO_BYTES, NULL) == SQL_SUCCESS)
      printf(" (%" TS ")", info);
    printf("\n");
  }

  SQLGetFunctions(hdbc, SQL_API_ODBC3_ALL_FUNCTIONS, functions);

  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt))) {
    hstmt = SQL_NULL_HSTMT;
    return -1;
  }
  return 0;
}

/*
** Display width of a result column by its SQL type.  A type the table does
** not list is not shown at all.
*/
enum { W_SIZE, W_SIZE_PLUS_1, W_SIZE_PLUS_2, W_FIXED, W_TIMESTAMP, W_SIZE_TIMES_2 };

static const struct {
  SQLSMALLINT type;
  int rule;
  SQLULEN fixed;
} width_rules[] = {
  {SQL_CHAR, W_SIZE, 0},           {SQL_VARCHAR, W_SIZE, 0},
  {SQL_WCHAR, W_SIZE, 0},          {SQL_WVARCHAR, W_SIZE, 0},
  {SQL_GUID, W_SIZE, 0},
  {SQL_NUMERIC, W_SIZE_PLUS_2, 0}, {SQL_DECIMAL, W_SIZE_PLUS_2, 0},
  {SQL_FLOAT, W_SIZE_PLUS_2, 0},   {SQL_REAL, W_SIZE_PLUS_2, 0},
  {SQL_DOUBLE, W_SIZE_PLUS_2, 0},
  {SQL_INTEGER, W_SIZE_PLUS_1, 0}, {SQL_SMALLINT, W_SIZE_PLUS_1, 0},
  {SQL_TINYINT, W_SIZE_PLUS_1, 0}, {SQL_BIGINT, W_SIZE_PLUS_1, 0},
  {SQL_DATE, W_FIXED, 10},         {SQL_TYPE_DATE, W_FIXED, 10},
  {SQL_TIME, W_FIXED, 8},          {SQL_TYPE_TIME, W_FIXED, 8},
  {SQL_TIMESTAMP, W_TIMESTAMP, 0}, {SQL_TYPE_TIMESTAMP, W_TIMESTAMP, 0},
  {SQL_LONGVARCHAR, W_FIXED, 30},  {SQL_LONGVARBINARY, W_FIXED, 30},
  {SQL_WLONGVARCHAR, W_FIXED, 30},
  {SQL_BIT, W_FIXED, 1},
  {SQL_BINARY, W_SIZE_TIMES_2, 0},
};

/* Sets *width for a type the table lists and returns 1; returns 0 for any
** other type.  Widths are unsigned; a size near the top of its range
** saturates, and the caller caps the result at MAX_WIDTH anyway. */
static int display_width(SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits, SQLULEN *width) {
  const SQLULEN top = (SQLULEN)-1;
  size_t i;

  for (i = 0; i < sizeof(width_rules) / sizeof(width_rules[0]); i++) {
    if (width_rules[i].type != type) continue;
    switch (width_rules[i].rule) {
      case W_SIZE: *width = size; break;
      case W_SIZE_PLUS_1: *width = size > top - 1 ? top : size + 1; break;
      case W_SIZE_PLUS_2: *width = size > top - 2 ? top : size + 2; break;
      case W_FIXED: *width = width_rules[i].fixed; break;
      case W_TIMESTAMP: *width = digits > 0 ? (SQLULEN)digits + 20 : 19; break;
      case W_SIZE_TIMES_2: *width = size > top / 2 ? top : size * 2; break;
    }
    return 1;
  }
  return 0;
}

static void repeat_char(int c, int n) {
  while (n-- > 0) putchar(c);
}

/*
** Prints every result set of the statement as a text table, or the row
** count of a statement without columns, and closes the cursor.
*/
static void show_results(void) {
  /* One element more than the sizes passed, which stays 0: a value or a
  ** name that a driver leaves unterminated still ends there. */
  vtchar name[NAME_LEN + 1];
  vtchar value[VALUE_BYTES / sizeof(vtchar) + 1];
  int width[MAX_COLS];
  unsigned long set = 1, rows;
  SQLSMALLINT ncols, col, type, digits, nullable;
  SQLULEN size = 0, w = 0;
  SQLLEN ind;
  SQLRETURN rc;

  for (;;) {
    if (SQLNumResultCols(hstmt, &ncols) != SQL_SUCCESS) {
      ODBC_Errors("SQLNumResultCols");
      break;
    }
    if (ncols == 0) {
      SQLLEN count = 0;
      SQLRowCount(hstmt, &count);
      printf("Statement executed. %ld rows affected.\n", count < 0 ? 0L : (long)count);
      break;
    }
    if (ncols > MAX_COLS) {
      fprintf(stderr, "NOTE: Resultset truncated to %d columns.\n", MAX_COLS);
      ncols = MAX_COLS;
    }

    /* Header: the column names.  A column that is not shown leaves no
    ** name and no separator here. */
    printf("\n");
    for (col = 0; col < ncols; col++) {
      memset(name, 0, sizeof(name));
      rc = vt_DescribeCol(hstmt, (SQLUSMALLINT)(col + 1), name, NAME_LEN, NULL, &type, &size,
                          &digits, &nullable);
      if (rc != SQL_SUCCESS) {
        ODBC_Errors("SQLDescribeCol");
        SQLCloseCursor(hstmt);
        return;
      }
      if (!display_width(type, size, digits, &w)) {
        width[col] = 0;
        continue;
      }
      if (w < (SQLULEN)text_columns(name)) w = (SQLULEN)text_columns(name);
      if (w > MAX_WIDTH) w = MAX_WIDTH;
      width[col] = (int)w;
      put_text(stdout, name, width[col], 1);
      if (col < ncols - 1) putchar('|');
    }
    printf("\n");
    for (col = 0; col < ncols; col++) {
      repeat_char('-', width[col]);
      if (col < ncols - 1) putchar('+');
    }
    printf("\n");

    /* Rows. */
    rows = 0;
    while ((rc = SQLFetchScroll(hstmt, SQL_FETCH_NEXT, 1)) != SQL_NO_DATA) {
      if (rc != SQL_SUCCESS) {
        ODBC_Errors("Fetch");
        break;
      }
      for (col = 0; col < ncols; col++) {
        value[0] = 0;
        value[VALUE_BYTES / sizeof(vtchar)] = 0;
        ind = 0;
        rc = SQLGetData(hstmt, (SQLUSMALLINT)(col + 1), C_TEXT, value, VALUE_BYTES, &ind);
        if (!SQL_SUCCEEDED(rc)) {
          ODBC_Errors("SQLGetData");
          SQLCloseCursor(hstmt);
          return;
        }
        if (ind == SQL_NULL_DATA)
          repeat_char('*', width[col]);
        else
          put_text(stdout, value, width[col], 1);
        if (col < ncols - 1) putchar('|');
      }
      printf("\n");
      rows++;
    }
    printf("\n result set %lu returned %lu rows.\n\n", set, rows);

    rc = SQLMoreResults(hstmt);
    if (rc == SQL_SUCCESS) {
      set++;
      continue;
    }
    if (rc == SQL_ERROR) ODBC_Errors("SQLMoreResults");
    break;
  }
  SQLCloseCursor(hstmt);
}

/*
** Leaves the statement ready for the next command after a call that
** failed or only half succeeded: a catalog call or an execute that
** returned SQL_SUCCESS_WITH_INFO may hold an open cursor, and one that
** returned SQL_NEED_DATA waits for data.  Either would make every later
** command fail.
*/
static void reset_statement(SQLRETURN rc) {
  if (rc == SQL_NEED_DATA)
    SQLCancel(hstmt);
  else
    SQLFreeStmt(hstmt, SQL_CLOSE);
}

/*
** Prints the diagnostics of the statement, the connection and the
** environment, each record on standard error with the label `where`.
** Ends the process with status -1 when one of them is IM003, the driver
** that could not be loaded.  Returns -1.
*/
static int ODBC_Errors(const char *where) {
  const struct {
    SQLSMALLINT type;
    SQLHANDLE handle;
  } handles[] = {
    {SQL_HANDLE_STMT, hstmt},
    {SQL_HANDLE_DBC, hdbc},
    {SQL_HANDLE_ENV, henv},
  };
  vtchar state[6];
  vtchar msg[MSG_LEN];
  SQLINTEGER native;
  SQLRETURN rc;
  int h, i, im003 = 0;

  for (h = 0; h < 3; h++) {
    if (handles[h].handle == SQL_NULL_HANDLE) continue;
    for (i = 1; i <= 5; i++) {
      memset(state, 0, sizeof(state));
      msg[0] = 0;
      native = 0;
      rc = vt_GetDiagRec(handles[h].type, handles[h].handle, (SQLSMALLINT)i, state, &native, msg,
                         MSG_LEN, NULL);
      if (!SQL_SUCCEEDED(rc)) break;
      msg[MSG_LEN - 1] = 0;
      state[5] = 0;
      fprintf(stderr, "%d: %s = %" TS " (%ld) SQLSTATE=%" TS "\n", i, where, msg, (long)native,
              state);
      if (vt_is(state, "IM003")) im003 = 1;
    }
  }
  if (im003) exit(-1);
  return -1;
}

/*
** The reconnect command: frees the statement, disconnects and connects
** again with the completed connect string of the first connect.
*/
static int ODBC_Reconnect(void) {
  vtchar buf[OUTDSN_LEN];
  SQLSMALLINT len;
  SQLRETURN rc;

  SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
  hstmt = SQL_NULL_HSTMT;
  SQLDisconnect(hdbc);

  rc = vt_DriverConnect(hdbc, NULL, outdsn, SQL_NTS, buf, OUTDSN_LEN, &len, SQL_DRIVER_NOPROMPT);
  if (SQL_SUCCEEDED(rc)) {
    rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &hstmt);
    if (!SQL_SUCCEEDED(rc)) hstmt = SQL_NULL_HSTMT;
  }
  if (SQL_SUCCEEDED(rc)) return 0;
  return ODBC_Errors("DriverConnect (reconnect)");
}

/*
** Built-in commands.  The catalog commands call SQLTables with one of
** catalog, schema, table or table type set to "%" and the others empty;
** "tables" passes no pattern at all.
*/
enum { CMD_TABLES, CMD_TYPEINFO, CMD_RECONNECT, CMD_ENVIRONMENT, CMD_QUIT };

static const struct {
  const char *line;
  int kind;
  int pattern; /* for CMD_TABLES: the argument that gets "%", or -1 */
  const char *label;
} commands[] = {
  {"tables", CMD_TABLES, -1, "SQLTables(tables)"},
  {"qualifiers", CMD_TABLES, 0, "SQLTables(qualifiers)"},
  {"owners", CMD_TABLES, 1, "SQLTables(owners)"},
  {"types", CMD_TABLES, 3, "SQLTables(types)"},
  {"datatypes", CMD_TYPEINFO, 0, "SQLGetTypeInfo"},
  {"reconnect", CMD_RECONNECT, 0, NULL},
  {"environment", CMD_ENVIRONMENT, 0, NULL},
  {"quit", CMD_QUIT, 0, NULL},
  {"exit", CMD_QUIT, 0, NULL},
};

static SQLRETURN catalog_call(int kind, int pattern) {
  vtchar *arg[4];
  SQLSMALLINT len[4];
  int i;

  if (kind == CMD_TYPEINFO) return vt_GetTypeInfo(hstmt, SQL_ALL_TYPES);
  for (i = 0; i < 4; i++) {
    arg[i] = pattern < 0 ? NULL : T("");
    len[i] = 0;
  }
  if (pattern >= 0) {
    arg[pattern] = T("%");
    len[pattern] = SQL_NTS;
  }
  return vt_Tables(hstmt, arg[0], len[0], arg[1], len[1], arg[2], len[2], arg[3], len[3]);
}

/*
** The SQL> loop.  Returns 0 at quit, exit or end of input, -1 when a
** reconnect failed.
*/
static int ODBC_Test(void) {
  char line[LINE_LEN];
#ifdef VELKTEST_WIDE
  SQLWCHAR wline[LINE_LEN];
# define LINE_TEXT wline
#else
# define LINE_TEXT ((SQLCHAR *)line)
#endif
  SQLRETURN rc;
  size_t i;
  int r;

  for (;;) {
    printf("\nSQL>");
    r = read_line(line, sizeof(line));
    if (r == LINE_EOF) return 0;
    if (r == LINE_LONG || line[0] == '\0') continue;

    for (i = 0; i < sizeof(commands) / sizeof(commands[0]); i++)
      if (strcmp(line, commands[i].line) == 0) break;

    if (i < sizeof(commands) / sizeof(commands[0])) {
      switch (commands[i].kind) {
        case CMD_QUIT:
          return 0;
        case CMD_ENVIRONMENT:
          for (r = 0; environ[r] != NULL; r++) fprintf(stderr, "%03d: [%s]\n", r, environ[r]);
          continue;
        case CMD_RECONNECT:
          if (ODBC_Reconnect() != 0) return -1;
          continue;
      }
      rc = catalog_call(commands[i].kind, commands[i].pattern);
      if (rc != SQL_SUCCESS) {
        ODBC_Errors(commands[i].label);
        reset_statement(rc);
        continue;
      }
    } else {
#ifdef VELKTEST_WIDE
      strcpy_A2W(wline, line, LINE_LEN);
#endif
      if (vt_Prepare(hstmt, LINE_TEXT, SQL_NTS) != SQL_SUCCESS) {
        ODBC_Errors("SQLPrepare");
        continue;
      }
      rc = SQLExecute(hstmt);
      if (rc != SQL_SUCCESS) {
        ODBC_Errors("SQLExec");
        if (rc != SQL_SUCCESS_WITH_INFO) {
          reset_statement(rc);
          continue;
        }
      }
    }
    show_results();
  }
#undef LINE_TEXT
}

/* Releases the statement, the connection and the environment. */
static int ODBC_Disconnect(void) {
  if (hstmt != SQL_NULL_HSTMT) {
    SQLCloseCursor(hstmt);
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
  }
  if (connected) SQLDisconnect(hdbc);
  if (hdbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
  if (henv != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, henv);
  hstmt = SQL_NULL_HSTMT;
  hdbc = SQL_NULL_HDBC;
  henv = SQL_NULL_HENV;
  connected = 0;
  return 0;
}

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");

  printf(BANNER);
  printf("This program shows an interactive SQL processor\n");

  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, USAGE);
    exit(0);
  }

  if (ODBC_Connect(argc == 2 ? argv[1] : NULL) != 0)
    ODBC_Errors("ODBC_Connect");
  else if (ODBC_Test() != 0)
    ODBC_Errors("ODBC_Test");

  ODBC_Disconnect();
  printf("\nHave a nice day.");
  return 0;
}
