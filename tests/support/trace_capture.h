// trace_capture.h - runs trace writers against a private trace file and
// returns what they wrote, without the file's header and footer.  For the
// unit tests only: the writers are internal to the driver manager.
//
// The writers are called as the tracers call them; tests are
// single-threaded, so no lock is held.
#ifndef VURI_TESTS_TRACE_CAPTURE_H
#define VURI_TESTS_TRACE_CAPTURE_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/fixture.h"
#include "support/trace_lines.h"
#include "trace.h"

namespace vuri_test {

class TraceCapture {
 public:
  // The lines that fn writes while a trace runs on a fresh file.
  std::string operator()(const std::function<void()> &fn) {
    std::string path = dir_.file("capture" + std::to_string(files_++) + ".trace");
    trace_set_filename(path.c_str());
    trace_start();
    EXPECT_EQ(1, ODBCSharedTraceFlag) << path;
    fn();
    trace_stop();
    return TraceBody(ReadFile(path));
  }

 private:
  TempDir dir_;
  int files_ = 0;
};

}  // namespace vuri_test

#endif  // VURI_TESTS_TRACE_CAPTURE_H
