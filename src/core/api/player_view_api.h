// PlayerViewApi: what the match and the actors call on the view of one local
// player. The front end's PlayerView implements it (a Node); tests use
// recording fakes. Every callback has an empty default, so a view only
// overrides what it shows.
#pragma once

#include "engine/math/math.h"

#include <string>
#include <vector>

namespace quorl {

class Actor;
struct WeaponData;

// One kill popup or pick-up note of a view.
struct PopupEntry {
  std::string text;
  float t = 0.0f;     // seconds left
  float size = 0.0f;  // font size
  Vec3 c{1.0f};       // colour
};

class PlayerViewApi {
 public:
  virtual ~PlayerViewApi() = default;

  // match life
  virtual void on_match_end() {}
  virtual void apply_graphics() {}
  virtual void set_backrooms(bool /*on*/) {}
  // The exploration mode placed the viewed actor on a new level.
  virtual void on_level() {}
  // Makes the exploration fade fully opaque (it clears by itself).
  virtual void fade_opaque() {}

  // the viewed actor's life and weapons (called by Actor)
  virtual void on_spawn() {}
  virtual void on_death() {}
  virtual void on_weapon_changed() {}
  virtual void on_shot(const WeaponData& /*d*/) {}
  virtual void on_reload() {}
  virtual void on_melee() {}
  // Where the first-person gun's muzzle is now (tracer origins).
  virtual Vec3 muzzle_world() const { return Vec3(0.0f); }

  // feedback (called by the match)
  virtual void on_damage(const Vec3& /*from*/, float /*dmg*/) {}
  virtual void on_hit_confirm(bool /*kill*/, bool /*head*/) {}
  // `wi` is a DamageSource (weapon index, or 250..254).
  virtual void on_kill(const Actor& /*victim*/, bool /*head*/, int /*wi*/) {}
  virtual void on_explosion(const Vec3& /*pos*/) {}
  // Vibrates the player's device (whole milliseconds, strength 0..1).
  virtual void rumble(int /*ms*/, float /*amp*/) {}

  // written by the match, read by the view's HUD
  std::string killed_by;  // "" without killer
  std::vector<PopupEntry> popups;
};

}  // namespace quorl
