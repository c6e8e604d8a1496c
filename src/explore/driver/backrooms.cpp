#include "explore/driver/backrooms.h"

#include "core/actor/actor.h"
#include "core/config/g.h"
#include "explore/creatures/br_entities.h"

namespace quorl {

Backrooms::Backrooms(bool idle) : _idle(idle) {}

Backrooms::~Backrooms() = default;

Vec3 Backrooms::entry_point() { return BackroomsApi::entry_point(); }

std::string Backrooms::step_snd() const { return L.step.empty() ? "step" : L.step; }

std::array<std::string, 2> Backrooms::level_title() const {
  if (L.id.empty()) return {"", ""};
  return {L.name.value_or(""), L.sub.value_or("")};
}

void Backrooms::travel_all(const std::string& /*id*/, const std::string& /*why*/) {}

void Backrooms::apply_quality() {}

void Backrooms::_enter_tree() {}

void Backrooms::_exit_tree() {}

void Backrooms::_physics_process(double dt) { BackroomsApi::_physics_process(dt); }

}  // namespace quorl
