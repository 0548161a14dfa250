#pragma once
// Test support: the console pointed at a temporary file for one test.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/host.h"

namespace support {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(host::ConsoleDrive drive = host::ConsoleDrive::RowModel)
      : file_(std::tmpfile()) {
    host::ConsoleAttach(fileno(file_), drive);
  }
  ~ConsoleCapture() {
    host::ConsoleAttach(STDOUT_FILENO, host::ConsoleDrive::RowModel);
    std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // What the console has written so far.
  std::string Bytes() const {
    std::string all;
    char buf[512];
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(fileno(file_), buf, sizeof buf, at)) > 0) {
      all.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return all;
  }
  // Everything, with the open row ended as at the end of a run.
  std::string Finished() const {
    host::ConsoleFinish();
    return Bytes();
  }

 private:
  std::FILE* file_;
};

}  // namespace support
