// The horde of a chase level: nine body-less figures that run in place at
// the chase's front and howl now and then.
#include "core/api/sound_service.h"
#include "explore/creatures/br_entities.h"
#include "explore/creatures/br_model.h"
#include "explore/driver/backrooms.h"

#include <array>
#include <cmath>

namespace quorl {

namespace {

// The index sets a figure's place as well as its kind, so reordering the names moves the figures
// about.
constexpr std::array<const char*, 9> HORDE = {"hound", "duller", "wretch", "hound", "skin",
                                              "hound", "stitched", "duller", "hound"};
constexpr std::array<const char*, 3> HOWLS = {"growl", "shriek", "garble"};

}  // namespace

void BrEntities::_make_horde() {
  auto* g = make_child<Node3D>("Horde");
  g->set_physics_interpolated(false);
  horde = g;
  horde_figs.clear();
  horde_figs.reserve(HORDE.size());
  BrModelContext ctx;
  ctx.rng = &rng;
  ctx.atlas = br->atlas;
  for (int i = 0; i < int(HORDE.size()); ++i) {
    BrCreature f;
    f.type = HORDE[size_t(i)];
    f.spec = br_kind(f.type);
    f.phase = 1.3f * float(i);
    auto* at = g->make_child<Node3D>(f.type);
    at->set_physics_interpolated(false);
    // Three rows of three, each 2.2 behind the one before along x, with odd figures another 0.7
    // back. Figure 5 stands at x = -1 - 2.2 - 0.7 = -3.9 and z = 0.5 + 1.9 = 2.4.
    at->set_position(Vec3(-1.0f - float(i / 3) * 2.2f - float(i % 2) * 0.7f, 0.0f, 0.5f + float(i % 3) * 0.95f));
    at->set_rotation(Vec3(0.0f, -PI / 2.0f, 0.0f));
    br_build_figure(f, at, ctx);
    horde_figs.push_back(std::move(f));
  }
}

void BrEntities::_horde_step(float delta) {
  if (!horde) _make_horde();
  Node3D* g = horde.get();
  const Vec3 at(br->chase_x, float(Backrooms::BASE_Y), 0.0f);
  g->set_global_position(at);
  const Vec3 amb = br->light_at(at);
  for (BrCreature& f : horde_figs) {
    // These figures have no body to read a speed from, so a fixed 6 is passed, well past the 2 at
    // which br_animate reaches full swing.
    br_animate(f, delta, 6.0f);
    br_set_amb(f, amb);
  }
  const double t = br->t_level;
  // True on the step in which level time crosses an even second: at t = 4.01 with delta = 0.02 the
  // two floors are 2 and 1.
  if (std::floor(t / 2.0) > std::floor((t - delta) / 2.0)) {
    Rng& r = br->_rand();
    const char* id = HOWLS[size_t(r.randi_range(0, 2))];
    SoundService::play_at(id, at + Vec3(0.0f, 1.2f, 1.5f), 4.0f, r.randf_range(0.8f, 1.2f), 70.0f);
  }
}

}  // namespace quorl
