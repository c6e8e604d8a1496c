// Survival, interaction points and exits of the exploration driver.
#include "core/actor/actor.h"
#include "explore/driver/backrooms.h"

namespace quorl {

bool Backrooms::_pre_rules(double /*dt*/, const std::vector<Actor*>& /*inside*/, Actor& /*lead*/) {
  // survival rules go here
  return false;
}

void Backrooms::_post_rules(double /*dt*/, const std::vector<Actor*>& /*inside*/, Actor& /*lead*/) {
  // survival rules go here
}

void Backrooms::hurt(double /*amount*/, const std::string& /*why*/) {
  // survival rules go here
}

void Backrooms::caught(const std::string& /*why*/) {
  // survival rules go here
}

BrNearPoint Backrooms::_near(const Vec3& /*pos*/) const {
  // survival rules go here
  return {};
}

std::string Backrooms::prompt(const Vec3& /*pos*/) const {
  // survival rules go here
  return "";
}

void Backrooms::use_exit(Actor& /*a*/) {
  // survival rules go here
}

std::pair<int, int> Backrooms::_cell_of(const Vec3& /*p*/) const {
  // survival rules go here
  return {0, 0};
}

}  // namespace quorl
