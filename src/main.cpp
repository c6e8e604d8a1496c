// quorl: the game, or with --server a headless dedicated match server.
#include "engine/os/os.h"

#include <cstdio>

int main(int argc, char** argv) {
  quorl::OS::set_cmdline(argc, argv);
  std::printf("QUORL: the application shell is not built yet\n");
  return quorl::OS::exit_code();
}
