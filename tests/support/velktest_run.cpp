// velktest_run.cpp - child processes on pipes for the test-program tests.
#include "support/velktest_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <regex>

// Starts a program with its three standard streams on pipes and drives it from a single thread.
// Send queues input and Pump does the reading and writing, so a child that fills its output while
// input is still waiting does not block the test. WaitFor and Finish repeat Pump until a monotonic
// deadline, and Finish also reaps the child and returns what was collected. The last functions
// make real and expected output comparable across builds.
extern char **environ;

#ifndef VURI_VELKTEST_PATH
#define VURI_VELKTEST_PATH VURI_BUILD_DIR "/samples/velktest"
#endif
#ifndef VURI_VELKTESTW_PATH
#define VURI_VELKTESTW_PATH VURI_BUILD_DIR "/samples/velktestw"
#endif

namespace vuri_test {

const std::vector<VelktestBuild> &VelktestBuilds() {
  static const std::vector<VelktestBuild> builds = {
      {"velktest", VURI_VELKTEST_PATH, false, "Vuri Demonstration program\n", "SQLDriverConnect"},
      {"velktestw", VURI_VELKTESTW_PATH, true, "Vuri Unicode Demonstration program\n",
       "SQLDriverConnectW"},
  };
  return builds;
}

namespace {

long NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// The child's environment: ours, with the overrides applied.
std::vector<std::string> ChildEnvironment(const std::vector<std::string> &env) {
  std::vector<std::string> result;
  auto name_of = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
  bool has_lc_all = false;
  for (const auto &e : env) has_lc_all |= name_of(e) == "LC_ALL";
  std::vector<std::string> overrides = env;
  if (!has_lc_all) overrides.push_back("LC_ALL=C.UTF-8");
  for (char **p = environ; *p; p++) {
    std::string entry = *p;
    bool replaced = false;
    for (const auto &o : overrides) replaced |= name_of(o) == name_of(entry);
    if (!replaced) result.push_back(entry);
  }
  for (const auto &o : overrides) {
    // A bare "NAME=" is dropped here: "LC_ALL=" has 7 characters, not more than 6 + 1. The
    // inherited entry was already skipped above, so the variable is gone.
    if (o.size() > name_of(o).size() + 1) result.push_back(o);
  }
  return result;
}

void CloseFd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Child::Child(const std::string &path, const std::vector<std::string> &args,
             const std::vector<std::string> &env) {
  int in[2], out[2], err[2];
  signal(SIGPIPE, SIG_IGN);  // a child that ends early must not end the test
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;

  std::vector<std::string> envs = ChildEnvironment(env);
  // These arrays only borrow pointers into path, args and envs, which must stay unchanged until
  // execve. They are built before the fork, leaving the child nothing but system calls.
  std::vector<char *> argv, envp;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto &e : envs) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // If the child kept its copy of in[1], its own standard input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // While the parent held a write end of out or err, reading them would never report the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  for (int fd : {in_, out_, err_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
}

void Child::Send(const std::string &text) {
  pending_ += text;
  Pump(0);
}

void Child::CloseInput() {
  // Whatever is still pending is written first.
  long end = NowMs() + 20000;
  while (!pending_.empty() && in_ >= 0 && NowMs() < end) Pump(50);
  CloseFd(in_);
}

bool Child::Pump(int timeout_ms) {
  struct pollfd fds[3];
  int n = 0;
  int *which[3];
  if (out_ >= 0) { fds[n] = {out_, POLLIN, 0}; which[n++] = &out_; }
  if (err_ >= 0) { fds[n] = {err_, POLLIN, 0}; which[n++] = &err_; }
  // Input is polled only when text is pending, since an idle writable pipe would make poll return
  // at once.
  if (in_ >= 0 && !pending_.empty()) { fds[n] = {in_, POLLOUT, 0}; which[n++] = &in_; }
  if (out_ < 0 && err_ < 0) return false;
  // A time-out or interrupted poll is not the end, so the caller goes on.
  if (poll(fds, n, timeout_ms) <= 0) return true;
  for (int i = 0; i < n; i++) {
    // A hang-up counts too: read then drains what is left and finally returns 0, which closes the
    // pipe.
    if (fds[i].revents == 0) continue;
    int &fd = *which[i];
    if (&fd == &in_) {
      ssize_t w = write(fd, pending_.data(), pending_.size());
      if (w > 0) {
        pending_.erase(0, static_cast<size_t>(w));
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        pending_.clear();   // the child closed its input
        CloseFd(in_);
      }
      continue;
    }
    char buf[4096];
    ssize_t r = read(fd, buf, sizeof(buf));
    if (r > 0) {
      (&fd == &out_ ? result_.out : result_.err).append(buf, static_cast<size_t>(r));
    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
      CloseFd(fd);
    }
  }
  return true;
}

bool Child::WaitFor(const std::string &text, int timeout_ms) {
  long end = NowMs() + timeout_ms;
  for (;;) {
    // Searching before checking the clock finds text already collected even with no time left.
    // With output "> a\n> ", waiting for "> " twice moves seen_ to 2, then 6.
    size_t at = result_.out.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    long left = end - NowMs();
    if (left <= 0) return false;
    if (!Pump(static_cast<int>(left < 50 ? left : 50))) return false;
  }
}

ProgramResult Child::Finish(int timeout_ms) {
  // Time spent flushing pending input counts against this limit.
  long end = NowMs() + timeout_ms;
  CloseInput();
  while (NowMs() < end && Pump(50)) {
  }
  // A pipe still open means time ran out; a child ended by this SIGKILL gets status 128 + 9 = 137.
  if (out_ >= 0 || err_ >= 0) {
    result_.timed_out = true;
    kill(pid_, SIGKILL);
  }
  int st = 0;
  if (pid_ > 0 && waitpid(pid_, &st, 0) == pid_) {
    result_.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  // Keeps the destructor from signalling a process id that was already reaped.
  pid_ = -1;
  return result_;
}

ProgramResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                         const std::string &input, const std::vector<std::string> &env) {
  Child child(path, args, env);
  child.Send(input);
  return child.Finish();
}

std::string NormaliseOutput(const std::string &out) {
  static const std::regex dm("Driver Manager: [0-9]{2}\\.[0-9]{2}\\.[0-9]{4}\\.[0-9]{4}\n");
  static const std::regex driver("Driver: [^\n]*\n");
  std::string s = std::regex_replace(out, dm, "Driver Manager: {DMVER}\n");
  return std::regex_replace(s, driver, "Driver: {DRIVER}\n");
}

std::string ExpandExpected(const std::string &text, const VelktestBuild &build) {
  std::string s = text;
  auto replace = [&s](const std::string &mark, const std::string &with) {
    // The search resumes after the inserted text, so a replacement containing the mark cannot
    // loop.
    for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + with.size()))
      s.replace(at, mark.size(), with);
  };
  replace("{BANNER}", build.banner);
  replace("{CONNECT}", build.connect_label);
  return s;
}

}  // namespace vuri_test
