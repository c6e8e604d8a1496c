/*
 * Holds the fixed table of creature kinds and finds rows in it by id. The table is built on first
 * use and lives until the program ends, so creatures can keep plain pointers to their row, and
 * both public functions read the same copy. Spawning, behaviour, contact and model building all
 * take their numbers from these rows, so changing one value here can alter several of them.
 */
#include "explore/creatures/br_kind.h"

#include <array>

namespace quorl {

namespace {

// Starts from a default BrLook and lets the row's lambda change it, so a row names only what
// differs from the defaults.
BrLook look(auto&& set) {
  BrLook l;
  set(l);
  return l;
}

// Rows are filled by position in the order of BrKind's fields, so a field added in the middle of
// the struct shifts the values after it. The array size must follow the number of rows: a missing
// row would become a blank kind with an empty id. Rows with a dmg above 0 leave the message empty,
// since contact with them hurts instead of catching, and rows without a skin name a special model.
const std::array<BrKind, 18>& table() {
  static const std::array<BrKind, 18> kinds{{
      {"hound", 1.5f, Vec3(0.42f, 0.38f, 0.33f), 6.1f, 20.0f, BrAi::HOUND, true, "the hound ran you down", 0.0f,
       look([](BrLook& l) { l.fours = true; l.hair = true; })},
      {"faceling", 1.75f, Vec3(0.8f, 0.64f, 0.54f), 1.2f, 14.0f, BrAi::FACELING, false,
       "you crowded the faceling, and it turned on you", 0.0f, look([](BrLook& l) { l.clothes = true; })},
      {"skin", 2.25f, Vec3(0.86f, 0.8f, 0.48f), 1.6f, 26.0f, BrAi::STALK, true, "it was wearing someone. now it has you",
       0.0f, look([](BrLook& l) { l.eyes = true; l.clothes = true; })},
      {"bacteria", 2.9f, Vec3(0.015f, 0.015f, 0.015f), 6.6f, 42.0f, BrAi::PEEK, true,
       "it came around the corner faster than you could turn", 0.0f,
       look([](BrLook& l) { l.strands = true; l.lng = 1.5f; })},
      {"partygoer", 2.3f, Vec3(0.95f, 0.8f, 0.12f), 2.7f, 30.0f, BrAi::CHASE, true, "you joined the party =)", 0.0f,
       look([](BrLook& l) { l.grin = true; l.balloon = true; })},
      {"duller", 2.0f, Vec3(0.03f, 0.03f, 0.035f), 1.5f, 20.0f, BrAi::CREEP, true,
       "the duller reached you while you were not looking", 0.0f, look([](BrLook& l) { l.lng = 1.35f; })},
      {"wretch", 1.7f, Vec3(0.5f, 0.48f, 0.38f), 1.6f, 16.0f, BrAi::CHASE, true, "", 0.3f,
       look([](BrLook& l) { l.thin = 0.65f; })},
      {"statue", 1.9f, Vec3(0.42f, 0.42f, 0.41f), 4.4f, 34.0f, BrAi::STATUE, true, "you took your eyes off the statue",
       0.0f, look([](BrLook& l) { l.still = true; })},
      {"kitty", 3.0f, Vec3(0.012f, 0.012f, 0.016f), 2.6f, 99.0f, BrAi::FOLLOW, false, "", 0.0f,
       look([](BrLook& l) { l.lng = 1.25f; l.thin = 0.6f; l.stumps = true; l.still = true; })},
      {"stitched", 1.85f, Vec3(0.6f, 0.48f, 0.44f), 3.4f, 24.0f, BrAi::CHASE, true,
       "it came out of the fog, stitched together wrong", 0.0f, look([](BrLook& l) { l.extra = true; })},
      {"clay", 1.5f, Vec3(0.95f, 0.65f, 0.45f), 3.8f, 26.0f, BrAi::CLAY, false,
       "the animated figures attack anything that does not look animated", 0.0f,
       look([](BrLook& l) { l.clothes = true; l.clay = true; })},
      {"toy", 1.1f, Vec3(0.75f, 0.2f, 0.15f), 2.4f, 24.0f, BrAi::CHASE, true, "the wind-up guards caught you", 0.0f,
       look([](BrLook& l) { l.boxy = true; l.clay = true; })},
      {"smiler", 2.0f, std::nullopt, 7.4f, 30.0f, BrAi::SMILER, true, "the smile was the last thing you saw", 0.0f,
       look([](BrLook& l) { l.special = "smiler"; })},
      {"moth", 1.0f, std::nullopt, 3.6f, 26.0f, BrAi::MOTH, true, "", 0.0f,
       look([](BrLook& l) { l.special = "moth"; l.scale = 1.5f; l.fly = true; l.acid = true; })},
      {"mothm", 1.0f, std::nullopt, 4.0f, 22.0f, BrAi::MOTH, false, "", 0.0f,
       look([](BrLook& l) { l.special = "moth"; l.scale = 0.45f; l.fly = true; })},
      {"clump", 1.0f, std::nullopt, 0.0f, 6.0f, BrAi::GRAB, true, "something in the dark nook had too many arms", 0.0f,
       look([](BrLook& l) { l.special = "clump"; })},
      {"rat", 0.3f, std::nullopt, 4.9f, 22.0f, BrAi::CHASE, true, "", 0.22f,
       look([](BrLook& l) { l.special = "rat"; })},
      {"spider", 0.6f, std::nullopt, 4.5f, 18.0f, BrAi::CHASE, true, "the spiders were quicker over the rock than you",
       0.0f, look([](BrLook& l) { l.special = "spider"; })},
  }};
  return kinds;
}

}  // namespace

std::span<const BrKind> br_kinds() { return table(); }

// Compares ids exactly, including case, from the top, so the first of two equal ids would win. The
// pointer stays valid for the whole run.
const BrKind* br_kind(std::string_view id) {
  for (const BrKind& k : table())
    if (k.id == id) return &k;
  // Ids come from level tables too, so callers must be ready for null.
  return nullptr;
}

}  // namespace quorl
