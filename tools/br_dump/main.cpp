// br_dump: prints a grid level's cells as an ASCII map and saves a top-down
// PNG of them. br_dump LEVEL_ID [GI0,GJ0,GI1,GJ1] [--png=PATH] [--run=0|1]
#include "explore/grid/br_map_dump.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return quorl::BrMapDump::run(args, std::cout, std::cerr);
}
