// WeaponData: one record of the weapon table (G::WEAPONS). Plain data read
// by the actor's weapon step, hit detection, bots, the HUD and the models;
// nothing changes it after start-up.
#pragma once

#include <array>
#include <string>

namespace quorl {

struct WeaponData {
  std::string name;  // display name
  std::string cls;   // display label of the weapon's kind
  std::string mode;  // "auto", "semi", "burst", "pump" or "bolt"
  float rpm = 0.0f;  // rounds per minute
  std::array<float, 2> dmg{};   // damage at the falloff start, at its end
  std::array<float, 2> rng{};   // falloff start, end (m)
  std::array<float, 3> mult{};  // head, body, legs
  int mag = 0;
  int reserve = 0;
  float reload = 0.0f;  // seconds; per shell when `shells`
  float ads_time = 0.0f;
  float zoom = 1.0f;
  float hip = 0.0f;         // degrees
  float ads_spread = 0.0f;  // degrees
  std::array<float, 2> kick{};  // vertical, horizontal (degrees)
  float recover = 0.0f;
  float move = 1.0f;
  int pellets = 1;
  std::string snd;
  float pitch = 1.0f;
  std::string model;
  float bot_range = 0.0f;  // metres
  // optional fields; false / 0 where the table gives none
  bool scope = false;
  bool shells = false;
  int burst = 0;
  float burst_delay = 0.0f;

  // Seconds between two shots.
  float shot_interval() const { return rpm > 0.0f ? 60.0f / rpm : 0.0f; }
};

}  // namespace quorl
