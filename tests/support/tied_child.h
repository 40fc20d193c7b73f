#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// How a child program starts. argv[0] is the program's path. Each standard stream is a
// descriptor of the caller's that the child takes as its own (the caller keeps and closes its
// copy), or -1 for the test's own.
struct ChildStart {
  std::vector<std::string> argv;
  int input = -1;
  int output = -1;
  int error = -1;
  // Leads a process group of its own, so that what it starts in turn can be ended with it.
  bool ownGroup = false;
};

// Starts a program that ends with the test process however that ends, a SIGKILL or a sanitiser's
// halt included: the kernel kills the child (SIGKILL) when the thread that forked it ends, so
// every child is forked from one thread that lives as long as the process, and a child whose
// parent was gone before it could ask ends at once. The child's pid, or -1.
pid_t startTiedChild(const ChildStart& start);

}  // namespace test_support
