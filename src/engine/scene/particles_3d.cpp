/*
 * Simulates a fixed pool of particles and writes each slot to the mesh instance with the same
 * index. `set_params` sizes the pool, lays out the emission times and leaves the emitter idle;
 * `restart` arms that schedule, and emission depends on it because `_next` is filled only there.
 * `advance` then moves live particles, emits those due and rewrites the instances, in that order.
 */
#include "engine/scene/particles_3d.h"

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

constexpr float DEG = PI / 180.0f;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A unit vector within `half_angle` of the unit vector `d`, uniform over the cap.
Vec3 cone_direction(Rng& rng, const Vec3& d, float half_angle) {
  float cos_max = std::cos(std::clamp(half_angle, 0.0f, PI));
  float u = rng.randf();
  // Equal steps in the cosine cover equal areas of a sphere, so drawing the cosine evenly, not the
  // angle, avoids crowding at the axis. A half-angle of 0 gives `d` itself.
  float cos_t = 1.0f - u * (1.0f - cos_max);
  float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
  float phi = rng.randf_range(0.0f, 6.2831853f);
  // The helper must not be nearly parallel to `d`, or the cross product would be close to zero and
  // could not be normalized.
  Vec3 helper = std::abs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  Vec3 a = glm::normalize(glm::cross(helper, d));
  Vec3 b = glm::cross(d, a);
  return d * cos_t + (a * std::cos(phi) + b * std::sin(phi)) * sin_t;
}

// A point uniformly inside a ball of radius r.
Vec3 in_ball(Rng& rng, float r) {
  if (r <= 0.0f) return Vec3(0.0f);
  // Draws from the enclosing cube and rejects points outside the ball, which keeps the density
  // even. After 16 misses the centre is used, so the loop is bounded.
  for (int tries = 0; tries < 16; ++tries) {
    float x = rng.randf_range(-1.0f, 1.0f);
    float y = rng.randf_range(-1.0f, 1.0f);
    float z = rng.randf_range(-1.0f, 1.0f);
    Vec3 p(x, y, z);
    if (glm::dot(p, p) <= 1.0f) return p * r;
  }
  return Vec3(0.0f);
}

}  // namespace

Particles3D::Particles3D(std::string name, uint64_t seed) : MultiMeshInstance3D(std::move(name)), _rng(seed) {
  set_params(ParticleParams{});
}

void Particles3D::set_params(const ParticleParams& p) {
  _p = p;
  _p.amount = std::clamp(_p.amount, 0, 100000);
  // The lower bound keeps later divisions by the lifetime finite.
  _p.lifetime = std::max(finite_or(_p.lifetime, 1.0f), 0.001f);
  _p.explosiveness = std::clamp(finite_or(_p.explosiveness, 0.0f), 0.0f, 1.0f);
  _parts.assign(static_cast<size_t>(_p.amount), Particle{});
  _emit_at.assign(_parts.size(), 0.0f);
  // With 4 particles, lifetime 1 and explosiveness 0.5 the span is 0.5 and the times are 0, 0.125,
  // 0.25 and 0.375; explosiveness 1 puts them all at 0.
  const float span = _p.lifetime * (1.0f - _p.explosiveness);
  for (size_t i = 0; i < _emit_at.size(); ++i)
    _emit_at[i] = span * static_cast<float>(i) / static_cast<float>(std::max(_p.amount, 1));
  _emitted.assign(_parts.size(), false);
  _emitting = false;
  _time = 0.0f;
  set_instance_count(_parts.size());
  _write_instances();
}

void Particles3D::restart() {
  for (auto& q : _parts) q.alive = false;
  _emitted.assign(_parts.size(), false);
  _next.assign(_emit_at.begin(), _emit_at.end());
  _time = 0.0f;
  _emitting = !_parts.empty();
  // Particles due at once come out now, so a burst shows from its first frame.
  advance(0.0f);
}

int Particles3D::alive_count() const {
  return static_cast<int>(std::count_if(_parts.begin(), _parts.end(), [](const Particle& q) { return q.alive; }));
}

void Particles3D::_emit(Particle& q, const Transform& at) {
  Vec3 dir = at.basis.xform(_p.direction);
  float len = glm::length(dir);
  // A zero or non-finite direction falls back to world +Z.
  dir = (std::isfinite(len) && len > 1e-6f) ? dir / len : Vec3(0, 0, 1);
  Vec3 v = cone_direction(_rng, dir, _p.spread_deg * DEG);
  float speed = _rng.randf_range(_p.speed_min, _p.speed_max);
  Vec3 offset = in_ball(_rng, _p.sphere_radius);
  q.pos = at.origin + offset;
  q.vel = v * speed;
  q.damping = _rng.randf_range(_p.damping_min, _p.damping_max);
  q.scale = _rng.randf_range(_p.scale_min, _p.scale_max);
  q.angle = _rng.randf_range(_p.angle_min_deg, _p.angle_max_deg) * DEG;
  q.spin = _rng.randf_range(_p.spin_min_deg, _p.spin_max_deg) * DEG;
  q.age = 0.0f;
  q.alive = true;
}

void Particles3D::advance(float dt) {
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  bool any = _emitting;
  // Live particles keep the simulation going after emission has ended. The step in which the last
  // one dies still reaches the write below, which hides it.
  for (auto& q : _parts) any = any || q.alive;
  if (!any) return;

  for (auto& q : _parts) {
    if (!q.alive) continue;
    q.age += dt;
    if (q.age >= _p.lifetime) {
      q.alive = false;
      continue;
    }
    q.vel += _p.gravity * dt;
    if (q.damping > 0.0f) {
      float s = glm::length(q.vel);
      // Damping takes a fixed amount off the speed: 2 m/s with damping 4 over 0.25 s leaves 1 m/s.
      // The clamp stops the particle instead of reversing it.
      if (s > 0.0f) q.vel *= std::max(0.0f, s - q.damping * dt) / s;
    }
    q.pos += q.vel * dt;
    q.angle += q.spin * dt;
  }

  // Emission follows the movement loop, so a new particle is drawn at its birth place with age 0,
  // and a slot that has just expired can be refilled in the same call.
  if (_emitting) {
    _time += dt;
    const Transform at = global_transform();
    bool pending = false;
    for (size_t i = 0; i < _parts.size(); ++i) {
      if (_p.one_shot) {
        if (_emitted[i]) continue;
        if (_time >= _emit_at[i]) {
          _emit(_parts[i], at);
          _emitted[i] = true;
        } else {
          pending = true;
        }
      } else {
        if (_time >= _next[i]) {
          _emit(_parts[i], at);
          // Skip whole cycles a long frame jumped over, so we never loop.
          float behind = std::floor((_time - _next[i]) / _p.lifetime);
          // With lifetime 1, a slot due at 0.25 and seen at 2.5 is 2 whole cycles behind; it emits
          // once and is next due at 3.25.
          _next[i] += _p.lifetime * (behind + 1.0f);
        }
        pending = true;
      }
    }
    _emitting = pending;
  }
  _write_instances();
}

Vec4 Particles3D::color_at(float life) const {
  const auto& r = _p.ramp;
  if (r.empty()) return Vec4(1.0f);
  if (life <= r.front().at) return r.front().color;
  for (size_t i = 1; i < r.size(); ++i) {
    // The search takes the first stop at or past `life`, so stops must be in ascending order.
    if (life <= r[i].at) {
      float span = r[i].at - r[i - 1].at;
      float t = span > 0.0f ? (life - r[i - 1].at) / span : 1.0f;
      return glm::mix(r[i - 1].color, r[i].color, t);
    }
  }
  return r.back().color;
}

float Particles3D::grow_at(float life) const {
  float t = std::clamp(life, 0.0f, 1.0f);
  float s = t * t * (3.0f - 2.0f * t);
  return _p.grow_from + (1.0f - _p.grow_from) * s;
}

void Particles3D::_write_instances() {
  // Particles are stored in world space; the inverse cancels the node's own transform.
  const Transform to_local = global_transform().inverse();
  for (size_t i = 0; i < _parts.size(); ++i) {
    const Particle& q = _parts[i];
    if (!q.alive) {
      // Dead slots keep their instance but collapse to zero size.
      set_instance_transform(i, Transform(Basis::from_scale(Vec3(0.0f)), Vec3(0.0f)));
      set_instance_color(i, Vec4(0.0f));
      continue;
    }
    float life = q.age / _p.lifetime;
    float s = q.scale * grow_at(life);
    Basis b = Basis::from_axis_angle(Vec3(0, 0, 1), q.angle).scaled(Vec3(s));
    set_instance_transform(i, Transform(to_local.basis * b, to_local.xform(q.pos)));
    set_instance_color(i, color_at(life));
  }
  touch();
}

}  // namespace quorl
