/*
 * vuri_error.h - the installer's process-wide state: the configuration
 * mode, the file scope and the error stack.
 *
 * These variables are exported under their standard names so that drivers
 * and setup code can read them.  They are process-wide on purpose and take
 * no lock; each is an atomic so that threads using the installer at the
 * same time never race on the memory, although they may still see each
 * other's mode and codes (the driver manager sets the mode and reads while
 * it holds its own lock).  Each atomic has the size and layout of the plain
 * integer it stands for, so a C reader sees the same bytes.
 */
#ifndef VURI_REDUDEDA_VURI_ERROR_H
#define VURI_REDUDEDA_VURI_ERROR_H

#include <atomic>

#include "odbcinst.h"

#define VURI_EXPORT __attribute__((visibility("default")))

/* Scopes that _davovur_getinifile follows. */
#define DSN_SCOPE_USER   0
#define DSN_SCOPE_SYSTEM 1

/* Room of the installer error stack. */
#define INSTALLER_MAX_ERRORS 8

extern "C" {

/* ODBC_BOTH_DSN, ODBC_USER_DSN or ODBC_SYSTEM_DSN: the files that the next
 * profile read or write uses.  Every profile call resets it to
 * ODBC_BOTH_DSN. */
extern VURI_EXPORT std::atomic<unsigned short> configMode;
/* DSN_SCOPE_USER or DSN_SCOPE_SYSTEM, reset with configMode. */
extern VURI_EXPORT std::atomic<unsigned short> wSystemDSN;
/* Error codes; ierror[numerrors] is the newest, numerrors is -1 when the
 * stack is empty. */
extern VURI_EXPORT std::atomic<int> ierror[INSTALLER_MAX_ERRORS];
/* Messages of the codes: always NULL (the standard text applies). */
extern VURI_EXPORT char *errormsg[INSTALLER_MAX_ERRORS];
extern VURI_EXPORT std::atomic<short> numerrors;

}  // extern "C"

static_assert(sizeof(std::atomic<unsigned short>) == sizeof(unsigned short),
              "exported mode must keep the layout of a 16-bit integer");
static_assert(sizeof(std::atomic<int>) == sizeof(int),
              "exported error codes must keep the layout of 32-bit integers");

/* Empties the error stack.  Every narrow installer entry calls it first. */
void _duzavo_inst_clearerrors(void);

/* Pushes one ODBC_ERROR_* code with a NULL message; a push onto a full
 * stack (8 codes) is dropped. */
void _duzavo_inst_pusherror(int code);

/* Sets the mode and scope back to ODBC_BOTH_DSN and DSN_SCOPE_USER, as
 * every profile read and write does when it ends. */
void _duzavo_inst_resetmode(void);

/*
 * Where the installer's readers and writers put their error codes: the
 * exported stack (process(), for the installer API), or a list of the
 * caller's own, which no other thread sees (the driver manager's reads).
 */
class inst_errors {
 public:
  inst_errors() = default;
  static inst_errors &process();
  void push(int code);
  void clear();
  bool empty() const;

 private:
  explicit inst_errors(bool process) : process_(process) {}
  bool process_ = false;
  int count_ = 0;
  int codes_[INSTALLER_MAX_ERRORS] = {};
};

#endif  // VURI_REDUDEDA_VURI_ERROR_H
