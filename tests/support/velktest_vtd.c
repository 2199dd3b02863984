/*
** velktest_vtd.c - a test driver that a child process scripts from a file.
**
** The test drivers are scripted through their control API from inside the
** process that loaded them.  The test program runs as a child, so it gets
** this small library as its driver instead: it has the test driver as a
** dependency and no ODBC names of its own, so every entry the driver
** manager looks up in it is the test driver's.  When the library is loaded
** it reads the script named by VELKTEST_VTD_SCRIPT and hands it to the
** test driver; at exit it writes the driver's call log to the file named
** by VELKTEST_VTD_LOG.
**
** Script lines (# starts a comment):
**   rc FUNC CODE TIMES        vtd_script_rc
**   diag STATE NATIVE TEXT    vtd_push_diag for the next failing call
**   output FUNC TEXT          vtd_set_output
**   info TYPE TEXT            vtd_set_info_text
**   result KEY                vtd_set_result: the script lines follow, up
**   ...                       to a line "end"; KEY is the rest of the line
** A line that cannot be applied is reported on standard error, where the
** test sees it.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vtd.h"

#define LINE_MAX_LEN 4096

static void chop(char *line) {
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

/* Splits off the first blank-separated word of *rest. */
static char *word(char **rest) {
  char *w = *rest, *end;
  while (*w == ' ') w++;
  end = w + strcspn(w, " ");
  *rest = *end ? end + 1 : end;
  *end = '\0';
  return w;
}

static void apply_script(const char *path) {
  FILE *f = fopen(path, "r");
  char line[LINE_MAX_LEN];
  if (f == NULL) {
    fprintf(stderr, "velktest_vtd: cannot open %s\n", path);
    return;
  }
  while (fgets(line, sizeof(line), f) != NULL) {
    char *rest = line, *cmd;
    chop(line);
    if (line[0] == '#' || line[0] == '\0') continue;
    cmd = word(&rest);
    if (strcmp(cmd, "rc") == 0) {
      char *func = word(&rest);
      short rc = (short)atoi(word(&rest));
      vtd_script_rc(func, rc, atoi(word(&rest)));
    } else if (strcmp(cmd, "diag") == 0) {
      char *state = word(&rest);
      int native = atoi(word(&rest));
      vtd_push_diag(NULL, state, native, rest);
    } else if (strcmp(cmd, "output") == 0) {
      char *func = word(&rest);
      vtd_set_output(func, rest);
    } else if (strcmp(cmd, "info") == 0) {
      int type = atoi(word(&rest));
      vtd_set_info_text(type, rest);
    } else if (strcmp(cmd, "result") == 0) {
      /* The key is the rest of the line; the script runs up to "end". */
      char key[LINE_MAX_LEN], why[256];
      size_t len = 0, cap = 1024;
      char *script_text = malloc(cap);
      snprintf(key, sizeof(key), "%s", rest);
      script_text[0] = '\0';
      while (script_text != NULL && fgets(line, sizeof(line), f) != NULL) {
        size_t n;
        chop(line);
        if (strcmp(line, "end") == 0) break;
        n = strlen(line);
        if (len + n + 2 > cap) {
          char *bigger = realloc(script_text, cap = 2 * (len + n + 2));
          if (bigger == NULL) break;
          script_text = bigger;
        }
        memcpy(script_text + len, line, n);
        len += n;
        script_text[len++] = '\n';
        script_text[len] = '\0';
      }
      if (script_text == NULL || vtd_set_result(key, script_text) != 0) {
        why[0] = '\0';
        vtd_last_error(why, sizeof(why));
        fprintf(stderr, "velktest_vtd: result %s: %s\n", key, why);
      }
      free(script_text);
    } else {
      fprintf(stderr, "velktest_vtd: unknown script line: %s\n", cmd);
    }
  }
  fclose(f);
}

static void write_log(void);

__attribute__((constructor)) static void velktest_vtd_load(void) {
  const char *script = getenv("VELKTEST_VTD_SCRIPT");
  const char *log = getenv("VELKTEST_VTD_LOG");
  if (script != NULL && script[0] != '\0') apply_script(script);
  /* The test driver's state goes with the exit handlers registered when it
  ** was made: it is made by now (vtd_log_count makes it at the latest), so
  ** a handler registered after it runs before it is gone. */
  if (log != NULL && log[0] != '\0') {
    vtd_log_count();
    atexit(write_log);
  }
}

static void write_log(void) {
  const char *path = getenv("VELKTEST_VTD_LOG");
  size_t size = 1 << 16, n;
  char *text;
  FILE *f;

  if (path == NULL || path[0] == '\0') return;
  for (;;) {
    text = malloc(size);
    if (text == NULL) return;
    n = vtd_log_text(text, size);
    if (n < size) break;
    free(text);
    size = n + 1;
  }
  f = fopen(path, "w");
  if (f != NULL) {
    fwrite(text, 1, n, f);
    fclose(f);
  }
  free(text);
}
