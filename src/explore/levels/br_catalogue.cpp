/*
 * Builds the table of nineteen exploration levels and answers lookups by id. Helpers in the
 * unnamed namespace each fill one part of a BrLevel, such as lamps, fog, entities or exits;
 * _define combines them block by block and hands the finished record to _add. That stores the
 * record in levels under its id and appends the id to order, so find reads the first, while
 * positions and listings come from the second. Levels name each other by id string, and nothing
 * here checks that a target exists. apply_run_length adjusts the corridor level for a run and
 * relies on its fire exit being first.
 */
#include "explore/levels/br_catalogue.h"

#include <cmath>

namespace quorl {

namespace {

using Mats = std::map<std::string, BrMatDef, std::less<>>;

// Used as a neutral tint, and also as the second tint of materials that state no second colour of
// their own.
const Vec3 WHITE{1.0f, 1.0f, 1.0f};
const Vec3 STEEL{0.45f, 0.47f, 0.5f};
const Vec3 LOBBY_YELLOW{0.78f, 0.68f, 0.31f};
const Vec3 PINK{1.0f, 0.7f, 0.8f};
constexpr double HALF_PI = 1.5707963267948966;

// Shorthand for more than colours: the first vector of a BrSun, such as (-50, -30, 0), and the
// siren positions of level 94 go through it too, so it must not clamp to 0..1.
Vec3 c3(float r, float g, float b) { return {r, g, b}; }

// variant and door_style each start from fresh default options, so they cannot be combined by
// nesting. A material that needs both has to fill a BrMatOpts by hand.
BrMatOpts variant(int v) {
  BrMatOpts o;
  o.variant = v;
  return o;
}
BrMatOpts door_style(int v) {
  BrMatOpts o;
  o.door_style = v;
  return o;
}
// Leaves the options empty rather than default-filled, so a reader of BrMatDef must test for their
// presence before using them.
BrMatDef mat(int kind, Vec3 tint, Vec3 tint2) { return BrMatDef{kind, tint, tint2, std::nullopt}; }
BrMatDef mat(int kind, Vec3 tint, Vec3 tint2, BrMatOpts o) { return BrMatDef{kind, tint, tint2, o}; }

// A travel exit placed by chance per chunk.
BrExitDef go(const char* kind, const char* to, double p, const char* label) {
  // Sets no tag and no position. Exits that are not left to chance pass p = 0.0 and get a tag
  // afterwards, as the manila room of level 0 and the fire exit of level ! do.
  BrExitDef e;
  e.kind = kind;
  e.to = to;
  e.p = p;
  e.label = label;
  return e;
}
// A point that a generator places under its tag.
BrExitDef tagged(const char* tag, const char* act, const char* label) {
  BrExitDef e;
  // No target is set here. A tagged point that leads somewhere gets its `to` from the caller, as
  // the ledge of level 7 (to 8) and the pit of level 37 (to 7) do.
  e.kind = "none";
  e.tag = tag;
  // act may be null, which leaves the field at its default. The furnace, ledge, thin and pit
  // points rely on this; assigning the null pointer to a string would be undefined behaviour.
  if (act) e.act = act;
  e.label = label;
  return e;
}
// Takes and returns the exit by value so that calls nest inside a list, as in
// caged(colored(go(...), tint)). The argument itself is not changed, so the result must be used.
BrExitDef colored(BrExitDef e, Vec3 c) {
  e.color = c;
  return e;
}
BrExitDef caged(BrExitDef e) {
  e.cage = true;
  return e;
}
// Fills city and leaves p at its default, unlike go. The 0.12 of the bathhouse door in level 11 is
// therefore stored apart from the per-chunk chances of the other levels.
BrExitDef in_city(const char* kind, const char* to, double city, const char* label) {
  BrExitDef e;
  e.kind = kind;
  e.to = to;
  e.city = city;
  e.label = label;
  return e;
}

// Starts each block of _define. The id is the key for lookups and exit targets; name and sub are
// display text and need not be unique, since 5 and 5b are both named LEVEL 5.
BrLevel base(const char* id, const char* name, const char* sub) {
  BrLevel l;
  l.id = id;
  l.name = name;
  l.sub = sub;
  return l;
}
// The numbers are positional and mostly of one type, so swapping two compiles without complaint.
// Level 0 passes 3.4, 5.4, 0.84, 0.07, 0.14, 1, 1, which become energy 3.4, bake 5.4, p_lit 0.84,
// p_flick 0.07, dead 0.14, space 1 and lrad 1.
void lights(BrLevel& l, Vec3 lcol, double energy, double bake, double p_lit, double p_flick, double dead,
            int space, int lrad, Vec3 amb) {
  l.lcol = lcol;
  l.energy = energy;
  l.bake = bake;
  l.p_lit = p_lit;
  l.p_flick = p_flick;
  l.dead = dead;
  l.space = space;
  l.lrad = lrad;
  l.amb = amb;
}
// Levels without grid lamps give only these four.
void lights(BrLevel& l, Vec3 lcol, double energy, double bake, Vec3 amb) {
  l.lcol = lcol;
  l.energy = energy;
  l.bake = bake;
  // The argument count selects this overload. It sets p_lit to zero itself, while p_flick, dead,
  // space and lrad keep whatever the level already holds. Level 8 passes 0.0 and 6.0, giving
  // energy 0 and bake 6.
  l.p_lit = 0.0;
  l.amb = amb;
}
// cast goes above 1 in some levels, for example 1.05 in blue for level 9, so do not treat it as a
// colour limited to 0..1. Fog and bg are separate values: a level that wants them equal, such as
// 10 or 11, has to pass the same colour twice.
void look(BrLevel& l, Vec3 fog, double density, Vec3 bg, Vec3 cast) {
  l.fog = BrFog{fog, density};
  l.bg = bg;
  l.cast = cast;
}
// Replaces the whole list instead of adding to it, so a second call on the same level would drop
// the first one's entries. ent_when is not touched; levels that need it set it separately.
void ents(BrLevel& l, std::vector<BrEntWeight> e, double rate, int max) {
  l.ents = std::move(e);
  l.ent_rate = rate;
  l.ent_max = max;
}

}  // namespace

// Holds three sets of wall, floor and ceil: the plain one, one with the suffix _red and one with
// _man. The two ceilings of kind 5 repeat their tint as tint2, so edit both values together to
// keep them equal.
Mats BrCatalogue::lobby_mats() {
  return {
      {"wall", mat(0, LOBBY_YELLOW, c3(0.3f, 0.24f, 0.11f))},
      {"floor", mat(1, c3(0.47f, 0.4f, 0.25f), WHITE)},
      {"ceil", mat(2, c3(0.76f, 0.72f, 0.58f), WHITE)},
      {"wall_red", mat(0, c3(0.6f, 0.45f, 0.2f), c3(0.42f, 0.02f, 0.03f), variant(1))},
      {"floor_red", mat(1, c3(0.3f, 0.03f, 0.03f), WHITE, variant(1))},
      {"ceil_red", mat(5, c3(0.3f, 0.2f, 0.18f), c3(0.3f, 0.2f, 0.18f))},
      {"wall_man", mat(5, c3(0.78f, 0.66f, 0.44f), c3(0.4f, 0.3f, 0.18f))},
      {"floor_man", mat(1, c3(0.5f, 0.42f, 0.28f), WHITE)},
      {"ceil_man", mat(5, c3(0.7f, 0.62f, 0.45f), c3(0.7f, 0.62f, 0.45f))},
  };
}

// Works on a copy of the lobby set, so a change to any other lobby material shows up in the party
// level as well.
Mats BrCatalogue::party_mats() {
  Mats m = lobby_mats();
  // Keeps the lobby's floor kind and tints and changes just the variant to 2. The tints are
  // written out again here, so a new lobby floor colour has to be copied by hand.
  m["floor"] = mat(1, c3(0.47f, 0.4f, 0.25f), WHITE, variant(2));
  return m;
}

// Has runner and marble beside the usual wall, floor and ceil. The wall carries door style 1, a
// value that no other material here uses.
Mats BrCatalogue::hotel_mats() {
  return {
      {"wall", mat(6, c3(0.42f, 0.1f, 0.08f), c3(0.3f, 0.17f, 0.08f), door_style(1))},
      {"floor", mat(18, c3(0.2f, 0.12f, 0.07f), WHITE)},
      {"runner", mat(7, c3(0.42f, 0.05f, 0.06f), c3(0.75f, 0.55f, 0.2f))},
      {"marble", mat(20, c3(0.9f, 0.89f, 0.86f), WHITE)},
      {"ceil", mat(5, c3(0.74f, 0.68f, 0.56f), c3(0.74f, 0.68f, 0.56f))},
  };
}

BrMatOpts BrCatalogue::clay() {
  BrMatOpts o;
  o.clay = true;
  return o;
}

// Run 0 gets the long corridor and any other value, negative ones included, the short one. The far
// exit has to move with the length, so both are set together here.
void BrCatalogue::apply_run_length(BrLevel& level, int br_run) {
  level.length = br_run == 0 ? 3334 : 334;
  // The length is already stored at this point, so a level without exits still gets its new length
  // and just skips the placement below.
  if (level.exits.empty()) return;
  // 3.0 is the corridor's cell: the exit stands just inside its east end.
  level.exits[0].at = Vec3(static_cast<float>((*level.length + 1) * 3.0 - 0.09), 0.0f, 1.5f);
  // Points west, back along the corridor. For length 334 the exit stands at x = 335 * 3.0 - 0.09 =
  // 1004.91, and for 3334 at 10004.91. Its z of 1.5 is half a cell, so a new cell size in level !
  // means changing both numbers here.
  level.exits[0].n = Vec3(-1.0f, 0.0f, 0.0f);
}

// Returns null for an unknown id. That includes the exit targets "rand" and "prev", which _define
// uses but never adds as levels, so a caller has to resolve those before looking them up.
const BrLevel* BrCatalogue::find(std::string_view id) const {
  auto it = levels.find(id);
  return it == levels.end() ? nullptr : &it->second;
}

// Same lookup for callers that change a level in place. Do not change the record's id through this
// pointer: the map key and the entry in order would keep the old one.
BrLevel* BrCatalogue::find_mut(std::string_view id) {
  auto it = levels.find(id);
  return it == levels.end() ? nullptr : &it->second;
}

// Gives the position in definition order, not the level's number: 5b sits at index 6, so level 6
// is at index 7 and level 37 at 13. Returns -1 when the id is not listed.
int BrCatalogue::index_of(std::string_view id) const {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == id) return static_cast<int>(i);
  return -1;
}

std::string BrCatalogue::id_list() const {
  std::string s;
  for (const auto& id : order) {
    // The separator goes in front of every id but the first, so the text has no trailing comma:
    // "0, 1, 2" and so on. An empty catalogue gives an empty string.
    if (!s.empty()) s += ", ";
    s += id;
  }
  return s;
}

void BrCatalogue::_add(BrLevel level) {
  // Levels that name no generator are grid levels. Those blocks in _define set a layout and decor
  // instead, while the others set gen themselves.
  if (!level.gen) level.gen = "grid";
  // Copied before the move, because the id is still needed for the key and for order once the
  // record has been given away.
  std::string id = level.id;
  levels[id] = std::move(level);
  // There is no check for duplicates. Adding an id twice would replace the record in levels but
  // list the id twice here.
  order.push_back(id);
}

// Each level has its own scope, so the local l can be reused by name and cannot leak settings into
// the next one. The order of the blocks fixes what index_of and id_list return. After
// _add(std::move(l)) the local must not be read again.
void BrCatalogue::_define() {
  {
    BrLevel l = base("0", "LEVEL 0", "The Lobby");
    l.layout = "regions";
    l.decor = "lobby";
    l.cell = 3.2;
    l.h = 2.75;
    l.shift = true;
    lights(l, c3(0.93f, 1.0f, 0.68f), 3.4, 5.4, 0.84, 0.07, 0.14, 1, 1, c3(0.05f, 0.05f, 0.02f));
    look(l, c3(0.38f, 0.35f, 0.12f), 0.02, c3(0.2f, 0.18f, 0.06f), c3(0.98f, 1.0f, 0.88f));
    l.sound = BrSound{"hum", -5};
    l.step = "squelch";
    l.hint = "press FIRE for your flashlight";
    l.walk_to = BrTravel{900, "1"};
    l.haz = {"hum", "red", "dark"};
    ents(l, {{"bacteria", 3}, {"wretch", 1}}, 150, 1);
    l.ent_when = "dark";
    l.exits = {go("noclip", "rand", 0.22, "NOCLIP THROUGH THE WALL"),
               go("party", "fun", 0.05, "OPEN THE PARTY DOOR"),
               go("manila", "1", 0.0, "WAIT IN THE MANILA ROOM")};
    // Reaches the manila exit by its index, so an exit inserted before it in the list above would
    // take the tag instead. With p at 0.0 the tag is what gives this exit its place.
    l.exits[2].tag = "manila";
    l.mats = lobby_mats();
    _add(std::move(l));
  }
  {
    BrLevel l = base("1", "LEVEL 1", "Habitable Zone");
    l.layout = "rooms";
    l.decor = "garage";
    l.cell = 4.0;
    l.h = 3.1;
    l.pw = 0.14;
    l.pd = 0.35;
    l.pillars = 0.55;
    lights(l, c3(0.82f, 0.9f, 1.0f), 4.0, 9.0, 0.72, 0.16, 0.16, 2, 2, c3(0.03f, 0.035f, 0.04f));
    l.fixtures = true;
    l.wet = 0.6;
    l.panel = {0.5, 0.06};
    look(l, c3(0.3f, 0.33f, 0.36f), 0.026, c3(0.12f, 0.13f, 0.14f), c3(0.92f, 0.98f, 1.0f));
    l.hfog = {0.9, 0.9};
    l.sound = BrSound{"machine", -20};
    l.drips = true;
    l.walk_to = BrTravel{700, "2"};
    l.haz = {"blackout", "dark", "crates"};
    ents(l, {{"hound", 3}, {"faceling", 3}, {"smiler", 3}, {"duller", 2}, {"moth", 2}}, 9, 3);
    // The blackout appears three times in this level: as a hazard, as the condition for entities
    // and as the timing below. Keep the three in step when changing one.
    l.ent_when = "blackout";
    l.blackout = BrEventTiming{45, 100, 18, 38};
    // Built as a local because color and sign are set after go returns. The stairs in the same
    // list have "1" as their target, so they lead back to this same level id.
    BrExitDef door = go("door", "2", 0.25, "OPEN THE SERVICE DOOR");
    door.color = STEEL;
    door.sign = true;
    l.exits = {door, go("stairs", "1", 0.12, "TAKE THE STAIRS DOWN A LEVEL"),
               go("party", "fun", 0.03, "OPEN THE PARTY DOOR"), tagged("crate", "crate", "OPEN THE SUPPLY CRATE")};
    l.mats = {{"wall", mat(3, c3(0.56f, 0.56f, 0.54f), WHITE)},
              {"floor", mat(3, c3(0.42f, 0.42f, 0.41f), WHITE)},
              {"ceil", mat(3, c3(0.5f, 0.5f, 0.49f), WHITE)},
              {"wall_white", mat(5, c3(0.86f, 0.86f, 0.83f), c3(0.4f, 0.4f, 0.4f))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("2", "LEVEL 2", "Pipe Dreams");
    l.layout = "maze";
    l.decor = "pipes";
    l.cell = 2.0;
    l.h = 2.5;
    l.loops = 0.18;
    lights(l, c3(0.85f, 0.92f, 1.0f), 4.0, 6.5, 0.8, 0.2, 0.22, 3, 2, c3(0.02f, 0.016f, 0.012f));
    l.lcol2 = c3(1.0f, 0.6f, 0.25f);
    l.p_var = 0.5;
    l.fixtures = true;
    l.wet = 0.2;
    l.panel = {0.5, 0.05};
    look(l, c3(0.16f, 0.12f, 0.08f), 0.045, c3(0.04f, 0.03f, 0.02f), c3(1.0f, 0.95f, 0.88f));
    l.sound = BrSound{"steam", -12};
    l.haz = {"scald", "heat", "dark", "knocks"};
    ents(l, {{"hound", 3}, {"smiler", 3}, {"faceling", 2}, {"duller", 2}, {"clump", 1}, {"wretch", 1}}, 55, 2);
    // Both exits are of kind door. Besides target, chance and label, the tint is what sets the two
    // apart.
    l.exits = {colored(go("door", "3", 0.28, "FORCE THE STEEL DOOR"), c3(0.8f, 0.78f, 0.7f)),
               colored(go("door", "4", 0.1, "OPEN THE OFFICE DOOR"), c3(0.4f, 0.3f, 0.2f))};
    l.mats = {{"wall", mat(3, c3(0.36f, 0.35f, 0.33f), WHITE, door_style(2))},
              {"wall2", mat(4, c3(0.16f, 0.13f, 0.12f), c3(0.2f, 0.19f, 0.18f), door_style(2))},
              {"floor", mat(3, c3(0.3f, 0.3f, 0.29f), WHITE)},
              {"ceil", mat(3, c3(0.3f, 0.29f, 0.28f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("3", "LEVEL 3", "Electrical Station");
    l.layout = "rooms";
    l.decor = "station";
    l.cell = 2.4;
    l.h = 2.5;
    l.pw = 0.55;
    l.pd = 0.6;
    l.crawl = 0.4;
    lights(l, c3(1.0f, 0.9f, 0.65f), 3.2, 7.5, 0.7, 0.4, 0.18, 2, 2, c3(0.016f, 0.014f, 0.012f));
    l.fixtures = true;
    l.panel = {0.5, 0.05};
    look(l, c3(0.13f, 0.11f, 0.09f), 0.04, c3(0.03f, 0.03f, 0.03f), c3(1.0f, 0.96f, 0.9f));
    l.sound = BrSound{"machine", -7};
    l.haz = {"burst", "dark", "pound"};
    ents(l, {{"hound", 3}, {"faceling", 2}, {"skin", 2}, {"moth", 2}, {"duller", 1}, {"clump", 1}}, 40, 3);
    BrExitDef lift = colored(go("elevator", "4", 0.3, "RIDE THE FREIGHT ELEVATOR"), c3(0.6f, 0.6f, 0.62f));
    // The lift is the one exit here with a target, and it needs power. The tagged power point in
    // the list below belongs to it, so do not remove one without the other.
    lift.need_power = true;
    l.exits = {lift, tagged("power", "power", "START THE GENERATOR")};
    l.mats = {{"wall", mat(4, c3(0.42f, 0.2f, 0.14f), c3(0.5f, 0.48f, 0.44f))},
              {"wall2", mat(4, c3(0.36f, 0.36f, 0.35f), c3(0.5f, 0.5f, 0.48f))},
              {"wall3", mat(4, c3(0.3f, 0.23f, 0.15f), c3(0.42f, 0.4f, 0.36f))},
              {"floor", mat(3, c3(0.3f, 0.3f, 0.3f), WHITE, variant(1))},
              {"ceil", mat(3, c3(0.28f, 0.27f, 0.26f), WHITE)},
              {"belt", mat(24, c3(0.12f, 0.12f, 0.12f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("4", "LEVEL 4", "Abandoned Office");
    l.layout = "rooms";
    l.decor = "office";
    l.cell = 3.6;
    l.h = 2.7;
    l.pw = 0.45;
    l.pd = 0.5;
    lights(l, c3(1.0f, 0.98f, 0.92f), 3.2, 5.0, 0.8, 0.03, 0.24, 1, 1, c3(0.035f, 0.035f, 0.035f));
    look(l, c3(0.45f, 0.45f, 0.44f), 0.012, c3(0.2f, 0.2f, 0.2f), c3(1.0f, 1.0f, 0.98f));
    l.sound = BrSound{"hum", -30};
    l.haz = {"dark"};
    ents(l, {{"statue", 4}, {"hound", 1}, {"duller", 1}}, 80, 1);
    // Four of these exits lead to level 5, with chances of 0.22, 0.1, 0.06 and 0.05, and differ in
    // kind, tint or label. The window is the one way from here to level 188.
    l.exits = {colored(go("door", "5", 0.22, "TAKE THE STAIRWELL"), c3(0.5f, 0.5f, 0.52f)),
               colored(go("elevator", "5", 0.1, "TAKE THE ELEVATOR"), c3(0.7f, 0.7f, 0.72f)),
               colored(go("door", "5", 0.06, "OPEN THE ORANGE DOOR"), c3(0.9f, 0.4f, 0.05f)),
               go("bookshelf", "5", 0.05, "PULL THE BOOKSHELF ASIDE"),
               go("window", "188", 0.06, "GO TO THE WINDOW"),
               go("party", "fun", 0.02, "OPEN THE PARTY DOOR"),
               tagged("drink", "drink", "DRINK THE ALMOND WATER")};
    l.mats = {{"wall", mat(5, c3(0.8f, 0.77f, 0.7f), c3(0.33f, 0.31f, 0.3f), variant(1))},
              {"floor", mat(1, c3(0.56f, 0.5f, 0.4f), WHITE)},
              {"ceil", mat(2, c3(0.8f, 0.8f, 0.78f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("5", "LEVEL 5", "Terror Hotel");
    l.layout = "halls";
    l.decor = "hotel";
    l.cell = 3.2;
    l.h = 3.0;
    l.entry = {1, 0};
    lights(l, c3(1.0f, 0.74f, 0.46f), 3.4, 3.6, 0.7, 0.0, 0.08, 1, 2, c3(0.05f, 0.028f, 0.016f));
    look(l, c3(0.18f, 0.09f, 0.05f), 0.026, c3(0.04f, 0.02f, 0.015f), c3(1.0f, 0.92f, 0.85f));
    l.sound = BrSound{"chatter", -24};
    l.haz = {"hotel", "dark"};
    ents(l, {{"moth", 3}, {"hound", 2}, {"skin", 2}}, 60, 2);
    // The first two lifts share kind, cage and tint, so the label alone tells the player which one
    // goes to level !. Its chance is 0.06 against 0.3, a fifth of the ordinary lift's.
    l.exits = {caged(colored(go("elevator", "5b", 0.3, "RIDE THE ELEVATOR DOWN"), c3(0.8f, 0.5f, 0.3f))),
               caged(colored(go("elevator", "!", 0.06, "RIDE THE ELEVATOR PAST THE 12TH FLOOR"),
                             c3(0.8f, 0.5f, 0.3f))),
               colored(go("door", "5b", 0.15, "TAKE THE SERVICE STAIRS"), c3(0.3f, 0.18f, 0.1f))};
    l.mats = hotel_mats();
    _add(std::move(l));
  }
  {
    BrLevel l = base("5b", "LEVEL 5", "The Boiler Room");
    l.layout = "rooms";
    l.decor = "boiler";
    l.cell = 3.6;
    l.h = 4.4;
    l.pw = 0.6;
    l.pd = 0.3;
    lights(l, c3(1.0f, 0.62f, 0.3f), 3.0, 9.0, 0.6, 0.2, 0.2, 2, 2, c3(0.03f, 0.016f, 0.008f));
    l.fixtures = true;
    l.panel = {0.14, 0.14};
    look(l, c3(0.2f, 0.12f, 0.07f), 0.05, c3(0.05f, 0.03f, 0.02f), c3(1.0f, 0.9f, 0.8f));
    l.sound = BrSound{"furnace", -9};
    l.haz = {"dark", "whisper"};
    ents(l, {{"statue", 3}, {"moth", 4}}, 35, 3);
    // Has no action, no label and no target, and is marked auto_ instead. The trailing underscore
    // is there because auto is a C++ keyword.
    BrExitDef furnace = tagged("furnace", nullptr, "");
    furnace.auto_ = true;
    l.exits = {colored(go("door", "6", 0.3, "OPEN THE IRON DOOR"), c3(0.14f, 0.13f, 0.12f)),
               caged(colored(go("elevator", "5", 0.2, "RIDE THE ELEVATOR UP"), c3(0.8f, 0.5f, 0.3f))), furnace};
    l.mats = {{"wall", mat(3, c3(0.5f, 0.45f, 0.38f), WHITE)},
              {"floor", mat(3, c3(0.3f, 0.29f, 0.27f), WHITE)},
              {"ceil", mat(3, c3(0.26f, 0.24f, 0.22f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("6", "LEVEL 6", "Lights Out");
    l.layout = "regions";
    l.decor = "dark";
    l.cell = 2.4;
    l.h = 2.5;
    // Uses the long form to state darkness in full: energy, bake and p_lit are 0 and dead is 1.
    // Together with the black ambient and fog colours and torch "none", the level is given no
    // light of its own.
    lights(l, WHITE, 0.0, 0.0, 0.0, 0.0, 1.0, 1, 1, c3(0, 0, 0));
    look(l, c3(0, 0, 0), 0.3, c3(0, 0, 0), WHITE);
    l.sound = BrSound{"", 0};
    l.torch = "none";
    l.cap = 3.4;
    l.haz = {"pitch"};
    l.exits = {go("stairs", "7", 0.5, "DESCEND THE STAIRS")};
    l.mats = {{"wall", mat(3, c3(0.4f, 0.4f, 0.4f), WHITE)},
              {"floor", mat(3, c3(0.3f, 0.3f, 0.3f), WHITE)},
              {"ceil", mat(3, c3(0.3f, 0.3f, 0.3f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("7", "LEVEL 7", "Thalassophobia");
    l.gen = "ocean";
    l.cell = 4.0;
    l.h = 60;
    l.chunk = 40;
    l.radius = 2;
    l.yaw = -HALF_PI;
    lights(l, c3(1.0f, 0.8f, 0.5f), 3.0, 0.0, c3(0.2f, 0.21f, 0.22f));
    look(l, c3(0.4f, 0.42f, 0.44f), 0.03, c3(0.42f, 0.44f, 0.46f), c3(0.9f, 0.97f, 1.0f));
    l.water = BrWater{-0.25, c3(0.04f, 0.09f, 0.1f), c3(0.42f, 0.44f, 0.46f), 0.72, 0.25, 0.0};
    l.sound = BrSound{"water", -16};
    l.step = "splash";
    l.cap = 3.2;
    l.haz = {"cold"};
    BrExitDef ledge = tagged("ledge", nullptr, "OPEN THE DOOR ON THE LEDGE");
    // A generator places this point by its tag, so the target is added by hand. It is the way on
    // to level 8 in this level's exit list.
    ledge.to = "8";
    l.exits = {ledge};
    l.mats = {{"wall", mat(3, c3(0.5f, 0.48f, 0.44f), WHITE)},
              {"floor", mat(3, c3(0.4f, 0.4f, 0.4f), WHITE)},
              {"sea", mat(9, c3(0.52f, 0.5f, 0.46f), WHITE)},
              {"carpet", mat(1, c3(0.34f, 0.25f, 0.2f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("8", "LEVEL 8", "Cave System");
    l.layout = "cave";
    l.decor = "cave";
    l.cell = 3.6;
    l.h = 3.3;
    l.loops = 0.3;
    l.crawl = 0.14;
    l.shift = true;
    lights(l, WHITE, 0.0, 6.0, c3(0.004f, 0.004f, 0.005f));
    l.wet = 0.6;
    look(l, c3(0, 0, 0), 0.09, c3(0, 0, 0), c3(0.95f, 0.97f, 1.0f));
    l.water = BrWater{-0.07, c3(0.0f, 0.004f, 0.006f), c3(0.01f, 0.012f, 0.015f), 0.9, 0.15, 0.0};
    l.sound = BrSound{"wind", -20};
    l.drips = true;
    l.torch = "dim";
    l.haz = {"flood", "tilt", "thin", "chitter"};
    ents(l, {{"spider", 5}, {"mothm", 2}}, 40, 3);
    BrExitDef light = colored(go("light", "9", 0.3, "CLIMB OUT INTO THE NIGHT AIR"), c3(0.3f, 0.27f, 0.24f));
    light.glow = c3(0.05f, 0.07f, 0.14f);
    // Like the furnace of level 5b: no action, label or target, just a tag and auto_.
    BrExitDef thin = tagged("thin", nullptr, "");
    thin.auto_ = true;
    l.exits = {light, tagged("camp", "camp", "SEARCH THE CAMPSITE"), thin};
    l.mats = {{"wall", mat(9, c3(0.56f, 0.53f, 0.47f), WHITE, variant(1))},
              {"floor", mat(9, c3(0.46f, 0.43f, 0.38f), WHITE)},
              {"ceil", mat(9, c3(0.44f, 0.42f, 0.38f), WHITE, variant(1))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("9", "LEVEL 9", "The Suburbs");
    l.gen = "suburb";
    l.cell = 4.0;
    l.h = 60;
    l.chunk = 36;
    l.radius = 2;
    l.yaw = -HALF_PI;
    lights(l, c3(1.0f, 0.55f, 0.2f), 4.0, 0.0, c3(0.007f, 0.009f, 0.016f));
    l.wet = 0.85;
    look(l, c3(0.02f, 0.024f, 0.04f), 0.022, c3(0.004f, 0.005f, 0.01f), c3(0.9f, 0.95f, 1.05f));
    l.sky = BrSky{c3(0.003f, 0.004f, 0.012f), c3(0.016f, 0.02f, 0.035f)};
    l.sun = BrSun{c3(-50, -30, 0), c3(0.5f, 0.6f, 0.95f), 0.035, false};
    l.sound = BrSound{"crickets", -22};
    l.torch = "on";
    // The exit list of this level holds no target, so these two distances are its links onward:
    // far_z to level 10 and far_x to level 11.
    l.far_z = BrTravel{84, "10"};
    l.far_x = BrTravel{620, "11"};
    l.haz = {"fogwave"};
    l.fogwave = BrEventTiming{50, 110, 28, 45};
    // The weights add up to 12, of which smiler has 4, a third. The last entry has weight 0 and so
    // adds nothing to the total.
    ents(l, {{"smiler", 4}, {"hound", 3}, {"skin", 3}, {"rat", 2}, {"stitched", 0}}, 20, 4);
    l.exits = {tagged("supplies", "supplies", "SEARCH THE HOUSE FOR SUPPLIES")};
    l.mats = {{"wall", mat(14, c3(0.62f, 0.64f, 0.6f), c3(1.0f, 0.75f, 0.4f))},
              {"wall2", mat(14, c3(0.55f, 0.5f, 0.42f), c3(0.9f, 0.85f, 0.6f))},
              {"roof", mat(15, c3(0.2f, 0.19f, 0.2f), WHITE)},
              {"floor", mat(17, c3(0.09f, 0.15f, 0.07f), c3(0.12f, 0.18f, 0.08f))},
              {"road", mat(13, c3(0.05f, 0.05f, 0.055f), WHITE)},
              {"walk", mat(3, c3(0.5f, 0.5f, 0.48f), WHITE)},
              {"path", mat(17, c3(0.24f, 0.2f, 0.15f), WHITE, variant(1))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("10", "LEVEL 10", "Field of Wheat");
    l.gen = "field";
    l.cell = 4.0;
    l.h = 60;
    l.chunk = 24;
    l.radius = 2;
    lights(l, WHITE, 0.0, 0.0, c3(0.44f, 0.45f, 0.45f));
    look(l, c3(0.66f, 0.68f, 0.7f), 0.011, c3(0.66f, 0.68f, 0.7f), c3(1.0f, 1.0f, 0.98f));
    l.sky = BrSky{c3(0.6f, 0.62f, 0.65f), c3(0.68f, 0.7f, 0.72f)};
    l.sun = BrSun{c3(-90, 0, 0), c3(0.9f, 0.92f, 0.95f), 0.25, false};
    l.wheat = c3(0.8f, 0.84f, 0.42f);
    l.sound = BrSound{"wind", -12};
    // The lake in the exit list has no target, so this is the link that leads on to level 11.
    l.walk_to = BrTravel{450, "11"};
    l.haz = {"dig", "rain"};
    l.exits = {tagged("lake", "lake", "DRINK FROM THE LAKE")};
    l.mats = {{"floor", mat(17, c3(0.36f, 0.3f, 0.17f), c3(0.42f, 0.36f, 0.18f))},
              {"path", mat(17, c3(0.42f, 0.34f, 0.24f), WHITE, variant(1))},
              {"grass", mat(17, c3(0.2f, 0.26f, 0.12f), c3(0.26f, 0.3f, 0.14f))},
              {"hedge", mat(23, c3(0.13f, 0.26f, 0.09f), WHITE)},
              {"mud", mat(17, c3(0.2f, 0.16f, 0.12f), WHITE, variant(1))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("11", "LEVEL 11", "The Endless City");
    l.gen = "city";
    l.cell = 4.0;
    l.h = 60;
    l.chunk = 48;
    l.radius = 2;
    l.shift = true;
    lights(l, WHITE, 0.0, 0.0, c3(0.3f, 0.32f, 0.35f));
    l.wet = 0.4;
    look(l, c3(0.62f, 0.65f, 0.7f), 0.009, c3(0.62f, 0.65f, 0.7f), c3(0.97f, 1.0f, 1.03f));
    l.sky = BrSky{c3(0.5f, 0.54f, 0.6f), c3(0.72f, 0.74f, 0.78f)};
    l.sun = BrSun{c3(-52, 35, 0), c3(1.0f, 0.98f, 0.95f), 1.0, true};
    l.sound = BrSound{"wind", -18};
    l.haz = {"transit"};
    ents(l, {{"faceling", 8}, {"hound", 1}}, 12, 5);
    l.mild = true;
    // These doors go through in_city and so carry city values instead of p. The last point shares
    // the tag drink with level 4 but has the act bottle, so code must tell the two apart by act,
    // not by tag.
    l.exits = {colored(in_city("door", "37", 0.12, "ENTER THE BATHHOUSE"), c3(0.5f, 0.75f, 0.75f)),
               colored(in_city("door", "974", 0.07, "OPEN THE PINK DOOR"), c3(1.0f, 0.6f, 0.72f)),
               colored(in_city("door", "94", 0.07, "OPEN THE TOY SHOP DOOR"), c3(0.95f, 0.8f, 0.2f)),
               in_city("party", "fun", 0.03, "OPEN THE PARTY DOOR"),
               tagged("tap", "tap", "DRINK FROM THE TAP"),
               tagged("drink", "bottle", "FILL A BOTTLE WITH ALMOND WATER")};
    l.mats = {{"wall", mat(16, c3(0.56f, 0.56f, 0.55f), c3(0.62f, 0.68f, 0.74f))},
              {"wall2", mat(16, c3(0.1f, 0.1f, 0.1f), c3(0.5f, 0.55f, 0.6f), variant(1))},
              {"wall3", mat(16, c3(0.42f, 0.24f, 0.17f), c3(0.55f, 0.6f, 0.66f), variant(2))},
              {"road", mat(13, c3(0.24f, 0.24f, 0.25f), WHITE)},
              {"walk", mat(3, c3(0.55f, 0.55f, 0.53f), WHITE)},
              {"grass", mat(17, c3(0.2f, 0.34f, 0.13f), c3(0.26f, 0.4f, 0.15f))},
              {"hedge", mat(23, c3(0.14f, 0.28f, 0.1f), WHITE)},
              {"lobby", mat(11, c3(0.6f, 0.6f, 0.58f), c3(0.5f, 0.5f, 0.5f))},
              {"tunnel", mat(3, c3(0.5f, 0.5f, 0.48f), WHITE)},
              {"platform", mat(3, c3(0.62f, 0.61f, 0.58f), WHITE)},
              {"tile", mat(8, c3(0.88f, 0.85f, 0.74f), c3(0.45f, 0.43f, 0.38f))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("37", "LEVEL 37", "The Poolrooms");
    l.layout = "rooms";
    l.decor = "pool";
    l.cell = 4.0;
    l.h = 4.2;
    l.pw = 0.24;
    l.pd = 0.6;
    l.sunk = true;
    lights(l, c3(0.94f, 1.0f, 1.0f), 3.0, 12.0, 0.8, 0.0, 0.3, 1, 2, c3(0.035f, 0.05f, 0.055f));
    look(l, c3(0.5f, 0.68f, 0.72f), 0.012, c3(0.3f, 0.45f, 0.5f), c3(0.95f, 1.02f, 1.03f));
    l.water = BrWater{0.2, c3(0.05f, 0.32f, 0.34f), c3(0.25f, 0.4f, 0.42f), 0.4, 0.25, 0.0};
    l.sound = BrSound{"water", -14};
    l.step = "splash";
    l.cap = 3.8;
    l.haz = {"muffle", "calm"};
    BrExitDef tunnel = colored(go("light", "!", 0.16, "ENTER THE BLACK TUNNEL"), c3(0.8f, 0.85f, 0.86f));
    // Same exit kind as the way out of level 8, but with a black glow, to match the label.
    tunnel.glow = c3(0, 0, 0);
    BrExitDef pit = tagged("pit", nullptr, "DESCEND INTO THE PIT");
    pit.to = "7";
    l.exits = {tunnel, pit};
    l.mats = {{"wall", mat(8, c3(0.9f, 0.94f, 0.95f), c3(0.55f, 0.62f, 0.66f))},
              {"floor", mat(8, c3(0.85f, 0.93f, 0.95f), c3(0.5f, 0.6f, 0.64f))},
              {"ceil", mat(8, c3(0.92f, 0.95f, 0.96f), c3(0.6f, 0.66f, 0.7f))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("!", "LEVEL !", "Run For Your Life");
    l.layout = "corridor";
    l.decor = "hospital";
    l.cell = 3.0;
    l.h = 2.8;
    // The same value that apply_run_length sets for run 0. Change both together, or the length
    // will depend on whether that function has been applied.
    l.length = 3334;
    l.yaw = -HALF_PI;
    lights(l, c3(1.0f, 0.06f, 0.04f), 4.5, 7.0, 1.0, 0.3, 0.0, 2, 2, c3(0.03f, 0.004f, 0.004f));
    look(l, c3(0.22f, 0.0f, 0.0f), 0.03, c3(0.05f, 0.0f, 0.0f), c3(1.05f, 0.9f, 0.9f));
    l.sound = BrSound{"alarm", -8};
    l.cap = 7.4;
    l.haz = {"chase"};
    l.chase = 5.2;
    // No position is given here: apply_run_length writes at and n into exits[0], so this exit must
    // stay first in the list. "prev" is a marker, not a level id.
    BrExitDef fire = go("fire", "prev", 0.0, "BURST THROUGH THE FIRE EXIT");
    fire.tag = "fire";
    l.exits = {fire};
    l.mats = {{"wall", mat(5, c3(0.86f, 0.88f, 0.85f), c3(0.4f, 0.45f, 0.42f), door_style(3))},
              {"floor", mat(11, c3(0.72f, 0.78f, 0.7f), c3(0.52f, 0.6f, 0.53f))},
              {"ceil", mat(2, c3(0.75f, 0.75f, 0.72f), WHITE)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("fun", "LEVEL FUN =)", "The Party");
    l.layout = "regions";
    l.decor = "party";
    l.cell = 3.2;
    l.h = 2.75;
    lights(l, c3(1.0f, 0.96f, 0.7f), 3.6, 5.8, 0.95, 0.0, 0.0, 1, 1, c3(0.06f, 0.055f, 0.025f));
    look(l, c3(0.4f, 0.35f, 0.12f), 0.016, c3(0.2f, 0.18f, 0.06f), c3(1.02f, 1.0f, 0.9f));
    l.sound = BrSound{"hum", -16};
    l.music = BrSound{"party", -13};
    l.step = "squelch";
    ents(l, {{"partygoer", 1}}, 8, 4);
    l.exits = {go("noclip", "prev", 0.25, "NOCLIP OUT THROUGH THE WALL")};
    l.mats = party_mats();
    _add(std::move(l));
  }
  {
    BrLevel l = base("94", "LEVEL 94", "Motion");
    l.gen = "motion";
    l.cell = 4.0;
    l.h = 60;
    l.chunk = 48;
    l.radius = 2;
    l.landmark = true;
    l.stopmo = true;
    // Four points at the corners of a square, 30 from the centre along x and along z.
    l.sirens = std::vector<Vec3>{c3(30, 0, 30), c3(-30, 0, 30), c3(30, 0, -30), c3(-30, 0, -30)};
    lights(l, WHITE, 0.0, 1.0, c3(0.42f, 0.44f, 0.46f));
    look(l, c3(0.62f, 0.78f, 0.9f), 0.004, c3(0.55f, 0.75f, 0.95f), c3(1.03f, 1.0f, 0.96f));
    l.sky = BrSky{c3(0.3f, 0.55f, 0.9f), c3(0.7f, 0.85f, 0.95f)};
    l.sun = BrSun{c3(-48, 30, 0), c3(1.0f, 0.96f, 0.85f), 1.1, true};
    l.grain = 0.1;
    l.sound = BrSound{"wind", -24};
    l.haz = {"daynight"};
    ents(l, {{"clay", 4}, {"toy", 1}}, 14, 4);
    // One set of clay options shared by the four materials below, so an option changed here
    // reaches the whole level.
    BrMatOpts c = clay();
    l.mats = {{"floor", mat(21, c3(0.4f, 0.6f, 0.28f), WHITE, c)},
              {"clay", mat(21, WHITE, WHITE, c)},
              {"wall", mat(21, c3(0.9f, 0.85f, 0.8f), WHITE, c)},
              {"castle", mat(21, c3(0.62f, 0.66f, 0.82f), WHITE, c)}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("188", "LEVEL 188", "The Courtyard of Windows");
    l.gen = "atrium";
    l.cell = 4.0;
    l.h = 30;
    l.chunk = 48;
    l.radius = 0;
    // Like 94 and 974, this level is marked as a landmark. It adds no exits, so its list keeps the
    // default.
    l.landmark = true;
    lights(l, WHITE, 0.0, 1.0, c3(0.2f, 0.21f, 0.23f));
    look(l, c3(0.75f, 0.77f, 0.8f), 0.004, c3(0.7f, 0.72f, 0.75f), c3(0.98f, 1.0f, 1.03f));
    l.sound = BrSound{"", 0};
    l.haz = {"glass"};
    l.mats = {{"wall", mat(16, c3(0.9f, 0.9f, 0.88f), WHITE, variant(3))},
              {"floor", mat(18, c3(0.82f, 0.7f, 0.5f), c3(0.16f, 0.3f, 0.1f), variant(1))},
              {"wall_white", mat(5, c3(0.95f, 0.95f, 0.95f), c3(0.5f, 0.5f, 0.5f), door_style(3))},
              {"lobby", mat(11, c3(0.85f, 0.87f, 0.85f), c3(0.75f, 0.77f, 0.75f))}};
    _add(std::move(l));
  }
  {
    BrLevel l = base("974", "LEVEL 974", "Kitty's House");
    l.gen = "house";
    l.cell = 4.0;
    l.h = 2.6;
    l.chunk = 48;
    l.radius = 0;
    l.landmark = true;
    lights(l, WHITE, 0.0, 1.0, c3(0.07f, 0.055f, 0.06f));
    look(l, c3(0.5f, 0.35f, 0.4f), 0.004, c3(0.3f, 0.2f, 0.24f), c3(1.04f, 0.97f, 1.0f));
    l.sound = BrSound{"hum", -34};
    ents(l, {{"kitty", 1}}, 2, 1);
    // Three points placed by tag, each with an action and none with a target.
    l.exits = {tagged("fridge", "fridge", "EAT FROM THE FRIDGE"), tagged("tap", "tap", "DRINK FROM THE TAP"),
               tagged("computer", "computer", "USE THE COMPUTER")};
    l.mats = {{"wall", mat(5, PINK, c3(1.0f, 0.85f, 0.9f))},
              {"floor", mat(22, c3(1.0f, 0.78f, 0.85f), WHITE)},
              {"ceil", mat(5, c3(1.0f, 0.92f, 0.94f), c3(1.0f, 0.92f, 0.94f))}};
    _add(std::move(l));
  }
}

}  // namespace quorl
