/*
 * Answers queries on one level record by plain scans of its lists and optional keys; nothing is
 * cached, so a later change to the record shows at once.
 */
#include "explore/levels/br_level.h"

namespace quorl {

bool BrLevel::has_haz(std::string_view k) const {
  for (const auto& h : haz)
    if (h == k) return true;
  return false;
}

std::optional<int> BrLevel::tag_exit(std::string_view tag) const {
  std::optional<int> found;
  for (size_t i = 0; i < exits.size(); ++i)
    if (exits[i].tag && *exits[i].tag == tag) found = static_cast<int>(i);
  return found;
}

std::vector<std::string> BrLevel::missing_keys() const {
  std::vector<std::string> out;
  auto need = [&](bool ok, const char* key) {
    if (!ok) out.emplace_back(key);
  };
  need(!id.empty(), "id");
  need(name.has_value(), "name");
  need(sub.has_value(), "sub");
  need(gen.has_value(), "gen");
  need(lcol.has_value(), "lcol");
  need(amb.has_value(), "amb");
  need(p_lit.has_value(), "p_lit");
  need(fog.has_value(), "fog");
  need(sound.has_value(), "sound");
  need(bg.has_value() || sky.has_value(), "bg");
  need(!has_haz("blackout") || blackout.has_value(), "blackout");
  need(!has_haz("fogwave") || fogwave.has_value(), "fogwave");
  need(!has_haz("chase") || chase.has_value(), "chase");
  // An empty siren list is reported just like an absent one.
  need(!has_haz("daynight") || (sirens.has_value() && !sirens->empty()), "sirens");
  // corridor_length() would quietly fall back to 100 cells, so a corridor without a length is
  // reported here.
  need(layout != "corridor" || length.has_value(), "length");
  return out;
}

}  // namespace quorl
