// Entry point of lumo_mobile, the runner that hosts the UI application.
#include <cstdio>

int main() {
  std::fprintf(stderr, "lumo_mobile: the runner cannot start the client yet\n");
  return 1;
}
