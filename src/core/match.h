// Match: one match with its rules, roster and views. Minimal until the match
// issue lands: it reads its configuration and role at setup and steps nothing.
#pragma once

#include "engine/core/value.h"
#include "engine/scene/node.h"
#include "engine/scene/node3d.h"
#include "engine/scene/node_ref.h"

#include <string>

namespace quorl {

class Main;

class Match : public Node {
 public:
  static constexpr int MAX_HUMANS = 12;

  Match() : Node("Match") {}

  // set by the creator before the match is added
  NodeRef<Node> main;  // the application shell (none in a server host's match)
  NodeRef<Node3D> map;  // the arena
  Value cfg = Value::map();

  // set up when added
  std::string mode = "tdm";
  bool teams = true;
  int64_t limit = 0;
  double time_left = 0.0;
  std::string net_mode = "off";
  bool authority = true;
  int64_t difficulty = 1;
  bool fill_bots = true;
  int64_t min_players = 1;
  float bot_dmg = 0.7f;
  std::string room_code;

  bool is_set_up() const { return _set_up; }
  int humans() const { return 0; }  // minimal: no roster yet

 protected:
  void _ready() override;

 private:
  bool _set_up = false;
};

}  // namespace quorl
