// The first-person gun's work per view and rendered frame: the pose, the
// easing, moving the gun and its magazine, and the muzzle point read back.
// Goal: at most 0.05 ms of CPU.
#include "frontend/view/view_model.h"
#include "models/gun_meta.h"
#include "models/gun_model.h"
#include "models/gun_models.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace quorl {
namespace {

void BM_ViewModelFrame(benchmark::State& state) {
  Node3D root("ViewModel");
  root.set_scale(Vec3(0.5f));
  auto* gun = static_cast<GunModel*>(root.add_child(GunModels::build("karn7", true)));
  auto* mag = dynamic_cast<Node3D*>(gun->find_child("Mag"));
  const Vec3 rest = mag ? mag->position() : Vec3(0.0f);
  const GunMeta& meta = gun->meta();
  ViewModelInput in;
  in.sight_y = static_cast<float>(meta.real(GunMeta::SIGHT_Y));
  in.speed = in.anim_speed = 4.0f;
  in.reloading = true;
  in.reload_total = 2.0f;
  float bob = 0.0f, t = 0.0f;
  Vec3 pos = ViewModel::ENTRY, rot(0.0f);
  constexpr float DT = 1.0f / 60.0f;
  for (auto _ : state) {
    t += DT;
    in.aim = 0.5f + 0.5f * std::sin(t);
    in.sway = Vec2(std::sin(3.0f * t), std::cos(2.0f * t)) * 0.1f;
    in.reload_left = 2.0f - std::fmod(t, 2.0f);
    const ViewModelPose p = ViewModel::pose(in, DT, bob);
    ViewModel::ease(pos, rot, p, DT);
    gun->set_position(pos);
    gun->set_rotation(rot);
    if (mag) mag->set_position(rest - Vec3(0.0f, p.mag_drop, 0.0f));
    benchmark::DoNotOptimize(gun->global_transform().xform(meta.vec3(GunMeta::MUZZLE)));
  }
}
BENCHMARK(BM_ViewModelFrame);

}  // namespace
}  // namespace quorl
