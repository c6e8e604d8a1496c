// The level catalogue of the exploration mode: the nineteen records by id
// and their order (the level list, the diagnostic tour, and the salt of each
// level's light map). Built once; afterwards only the run length of Level
// "!" is rewritten, by the driver, through apply_run_length.
#pragma once

#include "explore/levels/br_level.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class BrCatalogue {
 public:
  // set-up: fills the catalogue with the nineteen levels
  BrCatalogue() { _define(); }

  std::map<std::string, BrLevel, std::less<>> levels;
  std::vector<std::string> order;

  // queries
  // The record of a level id, or null when the catalogue has no such level.
  const BrLevel* find(std::string_view id) const;
  BrLevel* find_mut(std::string_view id);
  // Position of the id in order, or -1.
  int index_of(std::string_view id) const;
  // "0", "1", ... joined with ", ": for messages naming the valid ids.
  std::string id_list() const;

  // Shared material sets.
  static std::map<std::string, BrMatDef, std::less<>> lobby_mats();
  static std::map<std::string, BrMatDef, std::less<>> party_mats();
  static std::map<std::string, BrMatDef, std::less<>> hotel_mats();
  static BrMatOpts clay();

  // The corridor of Level "!" is 3334 cells long, or 334 with the short run
  // setting; its fire exit stands at the east end, facing back west.
  static void apply_run_length(BrLevel& level, int br_run);

 private:
  void _define();
  void _add(BrLevel level);
};

}  // namespace quorl
