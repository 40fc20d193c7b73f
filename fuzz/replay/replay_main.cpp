// Replays a fuzz target's seed corpus (and any crash inputs kept beside it) as an ordinary
// test, so the ordinary build checks every input a fuzzing run ever found.
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "corpus_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::vector<std::string> paths(argv + 1, argv + argc);
  if (paths.empty()) {
    std::cerr << "usage: " << argv[0] << " corpus-folder-or-file...\n";
    return 2;
  }
  const int count = fuzz::replayCorpus(
      paths, [](const std::uint8_t* data, std::size_t size) { LLVMFuzzerTestOneInput(data, size); },
      std::cout);
  if (count <= 0) {
    std::cerr << (count == 0 ? "the corpus is empty\n" : "the corpus could not be read\n");
    return 1;
  }
  std::cout << count << " inputs replayed\n";
  return 0;
}
