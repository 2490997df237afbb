/*
 * Runs a topology script through bash, and moves the calling thread from one network namespace to
 * another and back. build() collects what the script prints and judges it by its exit status.
 * Enter holds a descriptor of the namespace the thread came from until its destructor returns
 * there; other threads are not moved.
 */
#include "nimbra/netns.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace nimbra::netns {

bool build(const std::string& script, std::string* output) {
  const char* topology = std::getenv("NIMBRA_TOPOLOGY");
  if (!topology) {
    if (output) *output = "NIMBRA_TOPOLOGY is not set (register the test with LABEL net)";
    return false;
  }
  // The script goes through a file, not the command line, so no quoting can change what runs.
  char path[] = "/tmp/nimbra-topo-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // With set -e the first failing command ends the script with a non-zero status, which makes
  // build() return false.
  const std::string body = "set -e\nsource \"$NIMBRA_TOPOLOGY\"\n" + script + "\n";
  const bool written = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
  close(fd);
  std::string out;
  int status = -1;
  if (written) {
    const std::string cmd = std::string("bash ") + path + " 2>&1 </dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::array<char, 4096> buf{};
      // Reads until every holder of the pipe has closed it, so a background process in the script
      // must redirect its output or this loop waits for it.
      size_t n;
      while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
      status = pclose(p);
    }
  }
  // Removed only after pclose(), because bash reads the file while it runs.
  unlink(path);
  if (output) *output = out;
  return status == 0;
}

Enter::Enter(const std::string& name) {
  // thread-self and not self: the latter would name the main thread's namespace, and the
  // destructor would return to the wrong one.
  previous_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  ok_ = previous_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) close(target);
}

Enter::~Enter() {
  if (previous_ >= 0) {
    if (ok_) setns(previous_, CLONE_NEWNET);
    close(previous_);
  }
}

}  // namespace nimbra::netns
