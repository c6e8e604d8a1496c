// One level of the exploration mode: which generator builds it and with
// which shape, lights, look, sounds, hazards, creatures and exits. The
// catalogue (BrCatalogue) fills nineteen of these once; the driver, the
// builders, the creatures, the player view and the menus read them.
//
// A key whose readers share one default holds that default here. A key
// without a default is optional (absent means "none"). Keys that every
// record must give (name, sub, lcol, amb, fog, sound, p_lit; bg without sky;
// the timing, chase speed and sirens of their hazards) are optional too, so
// that a missing one can be seen: missing_keys() lists them.
#pragma once

#include "explore/levels/br_exit_def.h"
#include "explore/levels/br_mat_def.h"
#include "explore/levels/br_water.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl {

struct BrFog {
  Vec3 color{0.0f};
  double density = 0.0;
};

struct BrSky {
  Vec3 top{0.0f};
  Vec3 horizon{0.0f};
};

struct BrSun {
  Vec3 rotation_deg{0.0f};
  Vec3 color{1.0f};
  double energy = 1.0;
  bool shadows = false;
};

// A loop and its volume; the id "" is silence.
struct BrSound {
  std::string id;
  double db = 0.0;
};

// [gap min, gap max, length min, length max] in seconds.
struct BrEventTiming {
  double gap_min = 40.0;
  double gap_max = 80.0;
  double len_min = 0.0;
  double len_max = 0.0;
};

// Travel after a distance: [metres, level id].
struct BrTravel {
  double metres = 0.0;
  std::string to;
};

struct BrEntWeight {
  std::string kind;
  double weight = 0.0;
};

struct BrCell {
  int i = 0;
  int j = 0;
  bool operator==(const BrCell&) const = default;
};

struct BrLevel {
  // identity and generator
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> sub;
  std::optional<std::string> gen;  // the catalogue writes "grid" where absent
  double chunk = 36.0;
  double cell = 3.2;
  double h = 2.75;
  int radius = 2;
  std::optional<double> yaw;
  std::string layout = "regions";
  std::string decor;
  bool shift = false;
  bool sunk = false;
  BrCell entry{3, 3};
  std::optional<int> length;  // corridor cells; see corridor_length()
  double pw = 0.42;
  double pd = 0.25;
  double crawl = 0.0;
  double loops = 0.15;
  double pillars = 0.5;
  bool landmark = false;
  std::optional<std::vector<Vec3>> sirens;

  // lighting
  std::optional<Vec3> lcol;
  std::optional<Vec3> lcol2;  // lcol where absent: see lamp_color2()
  double energy = 3.0;
  double bake = 5.0;
  int lrad = 1;
  std::optional<double> p_lit;
  double p_flick = 0.0;
  double dead = 0.1;
  int space = 1;
  double p_var = 0.0;
  std::optional<Vec3> amb;
  bool fixtures = false;
  std::pair<double, double> panel{0.4, 0.2};
  double wet = 0.0;

  // look and environment
  std::optional<BrFog> fog;
  std::pair<double, double> hfog{0.0, 0.0};
  std::optional<Vec3> bg;
  std::optional<BrSky> sky;
  std::optional<BrSun> sun;
  std::optional<BrWater> water;
  Vec3 cast{1.0f};
  double grain = 0.07;
  bool stopmo = false;
  Vec3 wheat{0.86f, 0.68f, 0.3f};

  // sound and the player
  std::optional<BrSound> sound;
  std::optional<BrSound> music;
  std::string step = "step";
  bool drips = false;
  std::string torch;
  double cap = 5.6;
  std::optional<std::string> hint;

  // hazards, travel and creatures
  std::vector<std::string> haz;
  std::optional<BrEventTiming> blackout;
  std::optional<BrEventTiming> fogwave;
  std::optional<double> chase;
  std::optional<BrTravel> walk_to;
  std::optional<BrTravel> far_z;
  std::optional<BrTravel> far_x;
  std::vector<BrEntWeight> ents;
  double ent_rate = 60.0;
  int ent_max = 2;
  std::string ent_when;
  bool mild = false;
  std::vector<BrExitDef> exits;

  // materials by key
  std::map<std::string, BrMatDef, std::less<>> mats;

  // queries
  int corridor_length() const { return length.value_or(100); }
  Vec3 lamp_color2() const { return lcol2 ? *lcol2 : lcol.value_or(Vec3(1.0f)); }
  bool has_haz(std::string_view k) const;
  // Index of the exit with this tag; a later entry with the same tag wins.
  std::optional<int> tag_exit(std::string_view tag) const;
  // The required keys this record lacks, by name; empty for a sound record.
  std::vector<std::string> missing_keys() const;
};

}  // namespace quorl
