// velktest_run.h - runs velktest and velktestw as child processes.
//
// A Child is one run of a program with its standard input, output and
// error on pipes.  Tests either hand it the whole input at once (Run) or
// hold a dialogue with it: wait until a prompt shows on standard output,
// then type the next line.  Standard output and standard error are kept
// apart, so each can be checked against its own expected text.
#ifndef VURI_TESTS_VELKTEST_RUN_H
#define VURI_TESTS_VELKTEST_RUN_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace vuri_test {

// The two builds of the test program.
struct VelktestBuild {
  const char *name;     // "velktest" or "velktestw"
  const char *path;     // the executable
  bool wide;
  const char *banner;   // its first output line, with the newline
  const char *connect_label;  // label of a failed SQLDriverConnect[W]
};
const std::vector<VelktestBuild> &VelktestBuilds();

struct ProgramResult {
  std::string out;        // standard output
  std::string err;        // standard error
  int status = -1;        // exit status 0-255, or 128 + signal
  bool timed_out = false;
};

class Child {
 public:
  // Starts path with args.  The child gets this process's environment with
  // each "NAME=VALUE" of env set over it ("NAME=" with nothing after the
  // '=' removes the variable), LC_ALL=C.UTF-8 unless env names LC_ALL.
  Child(const std::string &path, const std::vector<std::string> &args,
        const std::vector<std::string> &env = {});
  ~Child();
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  // Writes text to the child's standard input.
  void Send(const std::string &text);
  // Closes the child's standard input: it sees end of input.
  void CloseInput();
  // Waits until standard output holds `text` after the position reached by
  // the previous WaitFor; false when the child ended or the time ran out.
  bool WaitFor(const std::string &text, int timeout_ms = 20000);
  // Closes the input, reads to the end and waits for the child.
  ProgramResult Finish(int timeout_ms = 60000);

  const std::string &out() const { return result_.out; }
  const std::string &err() const { return result_.err; }

 private:
  // Moves what is ready on the pipes into the result, waiting at most
  // timeout_ms; false when both pipes are closed.
  bool Pump(int timeout_ms);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string pending_;       // input not yet written
  size_t seen_ = 0;           // where the next WaitFor starts looking
  ProgramResult result_;
};

// Runs the program to its end with the whole input given at once.
ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::string &input, const std::vector<std::string> &env = {});

// Replaces the parts of the output that depend on the build and the driver
// by fixed marks: the version in "Driver Manager: ..." by {DMVER} and the
// rest of a "Driver: ..." line by {DRIVER}.
std::string NormaliseOutput(const std::string &out);

// Replaces {BANNER} and {CONNECT} in an expected text by the build's
// banner and connect-failure label.
std::string ExpandExpected(const std::string &text, const VelktestBuild &build);

}  // namespace vuri_test

#endif  // VURI_TESTS_VELKTEST_RUN_H
