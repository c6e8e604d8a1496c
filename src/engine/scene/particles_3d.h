// Particles3D: a particle emitter simulated on the CPU and drawn as instanced
// quads (one instance per particle). Particles live in world space once
// emitted, so moving the emitter afterwards does not drag them along. Every
// random choice draws from the node's own seeded Rng, so the same seed and
// the same frame times give the same particles.
//
// One-shot emitters emit `amount` particles once per restart; continuous ones
// re-emit each particle every `lifetime`. Explosiveness 0 spreads the
// emissions evenly over the lifetime, 1 emits them all at once.
#pragma once

#include "engine/math/rng.h"
#include "engine/scene/multi_mesh_instance_3d.h"

#include <vector>

namespace quorl {

struct ParticleColorStop {
  float at = 0.0f;  // position over the particle's life, 0..1
  Vec4 color{1.0f};
};

struct ParticleParams {
  int amount = 8;
  float lifetime = 1.0f;  // seconds
  bool one_shot = true;
  float explosiveness = 0.0f;  // 0..1
  float sphere_radius = 0.0f;  // 0: from the emitter's origin
  Vec3 direction{0.0f, 0.0f, 1.0f};  // in the emitter's frame
  float spread_deg = 45.0f;          // half-angle of the emission cone
  float speed_min = 1.0f, speed_max = 1.0f;
  Vec3 gravity{0.0f, -9.8f, 0.0f};  // world space, m/s²
  float damping_min = 0.0f, damping_max = 0.0f;  // m/s² against the motion
  float scale_min = 1.0f, scale_max = 1.0f;
  // Scale over life: a smooth curve from `grow_from` at birth to 1 at death
  // (flat at both ends); 1 keeps the scale constant.
  float grow_from = 1.0f;
  float angle_min_deg = 0.0f, angle_max_deg = 0.0f;        // start roll
  float spin_min_deg = 0.0f, spin_max_deg = 0.0f;          // roll speed, degrees per second
  // Colour over life; empty means white. Multiplied with the material.
  std::vector<ParticleColorStop> ramp;
};

class Particles3D : public MultiMeshInstance3D {
 public:
  struct Particle {
    Vec3 pos{0.0f};
    Vec3 vel{0.0f};
    float age = 0.0f;
    float damping = 0.0f;
    float scale = 1.0f;
    float angle = 0.0f;  // radians
    float spin = 0.0f;   // radians per second
    bool alive = false;
  };

  explicit Particles3D(std::string name = "Particles3D", uint64_t seed = 0);

  // Applies new parameters; running particles are dropped.
  void set_params(const ParticleParams& p);
  const ParticleParams& params() const { return _p; }
  void set_seed(uint64_t seed) { _rng.set_seed(seed); }

  // Starts the emission again from the emitter's current place.
  void restart();
  bool emitting() const { return _emitting; }
  // Moves the simulation on by dt seconds (the node does this once per
  // rendered frame while it can process; tests call it directly).
  void advance(float dt);

  const std::vector<Particle>& particles() const { return _parts; }
  int alive_count() const;
  // The ramp's colour at a position over life (white without a ramp).
  Vec4 color_at(float life) const;
  // The scale factor of the grow curve at a position over life.
  float grow_at(float life) const;

 protected:
  void _process(double dt) override { advance(static_cast<float>(dt)); }

 private:
  void _emit(Particle& q, const Transform& at);
  void _write_instances();

  ParticleParams _p;
  Rng _rng;
  std::vector<Particle> _parts;
  std::vector<float> _emit_at;  // emission time of each particle in a cycle
  std::vector<bool> _emitted;    // one-shot: this restart
  std::vector<float> _next;      // continuous: next emission time
  float _time = 0.0f;            // since the restart
  bool _emitting = false;
};

}  // namespace quorl
