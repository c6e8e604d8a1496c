// The creature manager of a real driver on a fake world: flat ground (or a
// ground function) and a few box walls; a seeded generator, a recording
// sound service and a lead given field by field.
#pragma once

#include "explore/creatures/br_entities.h"
#include "explore/driver/br_rules_fixture.h"  // from tests/explore/driver

#include <functional>
#include <optional>
#include <vector>

namespace quorl::test {

inline constexpr float BY = float(Backrooms::BASE_Y);

class FakeWorld : public BrWorld {
 public:
  struct Box {
    Vec3 lo, hi;
  };
  struct Ground {
    float y;
    Vec3 normal{0.0f, 1.0f, 0.0f};
  };
  // The ground under (x, z), or none (a hole).
  std::function<std::optional<Ground>(float x, float z)> ground = [](float, float) {
    return std::optional<Ground>(Ground{BY});
  };
  std::vector<Box> walls;
  int rays = 0;

  std::optional<RayHit> ray(const Vec3& from, const Vec3& to) override {
    ++rays;
    std::optional<RayHit> best;
    const Vec3 d = to - from;
    for (const Box& b : walls) {
      float t0 = 0.0f, t1 = 1.0f;
      Vec3 n(0.0f);
      bool miss = false;
      for (int k = 0; k < 3 && !miss; ++k) {
        if (std::abs(d[k]) < 1e-9f) {
          miss = from[k] < b.lo[k] || from[k] > b.hi[k];
          continue;
        }
        float a = (b.lo[k] - from[k]) / d[k], c = (b.hi[k] - from[k]) / d[k];
        Vec3 na(0.0f);
        na[k] = d[k] > 0.0f ? -1.0f : 1.0f;
        if (a > c) std::swap(a, c);
        if (a > t0) {
          t0 = a;
          n = na;
        }
        t1 = std::min(t1, c);
        miss = t0 > t1;
      }
      if (!miss && (!best || t0 < best->fraction)) {
        RayHit h;
        h.fraction = t0;
        h.position = from + d * t0;
        h.normal = n;
        best = h;
      }
    }
    // the ground answers rays that go down through it
    if (d.y < 0.0f) {
      const Vec3 at = to;
      if (std::optional<Ground> g = ground(at.x, at.z); g && from.y >= g->y && to.y <= g->y) {
        const float t = (from.y - g->y) / -d.y;
        if (!best || t < best->fraction) {
          RayHit h;
          h.fraction = t;
          h.position = from + d * t;
          h.normal = g->normal;
          best = h;
        }
      }
    }
    return best;
  }

  Move slide(BrCreature& e, const Vec3& vel, float dt) override {
    Move m;
    m.vel = vel;
    Vec3 p = e.node->global_position();
    for (int k : {0, 2}) {
      Vec3 q = p;
      q[k] += vel[k] * dt;
      if (inside(q)) {
        m.wall = true;
        m.vel[k] = 0.0f;
      } else {
        p = q;
      }
    }
    p.y += vel.y * dt;
    if (std::optional<Ground> g = ground(p.x, p.z); g && p.y <= g->y && !e.spec->look.fly) {
      p.y = g->y;
      m.floor = true;
      m.vel.y = 0.0f;
    }
    e.node->set_global_position(p);
    return m;
  }

  bool inside(const Vec3& p) const {
    for (const Box& b : walls)
      if (p.x > b.lo.x - 0.28f && p.x < b.hi.x + 0.28f && p.z > b.lo.z - 0.28f && p.z < b.hi.z + 0.28f) return true;
    return false;
  }
};

class BrEnts : public BrRules {
 protected:
  void SetUp() override {
    BrRules::SetUp();
    ents = br->ents.get();
    ASSERT_NE(ents, nullptr);
    ents->rng.set_seed(11);
    auto w = std::make_unique<FakeWorld>();
    fake = w.get();
    ents->set_world(std::move(w));
  }
  // Level id with the lead at its arrival point, no spawning unless `spawns`.
  void level(const std::string& id, bool spawns = false) {
    enter(id);
    ents->clear();
    if (!spawns) br->L.ents.clear();
    br->power = 0.0f;  // dark, so that no light rule interferes
    br->lum = 0.0f;
    stand(br->entry_pos());
  }
  void stand(const Vec3& feet) {
    ld.feet = feet;
    ld.eye = feet + Vec3(0.0f, 1.6f, 0.0f);
  }
  // The lead aims at the middle of e (watching it), or the other way.
  void aim_at(const BrCreature& e, bool at = true) {
    const Vec3 p = e.node->global_position() + Vec3(0.0f, 0.6f * e.spec->h, 0.0f);
    ld.aim = safe_normalized(p - ld.eye) * (at ? 1.0f : -1.0f);
  }
  void steps(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) ents->tick(dt, ld);
  }
  bool alive(const BrCreature* e) const {
    for (const auto& p : ents->list)
      if (p.get() == e) return true;
    return false;
  }
  static float hdist(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
  Vec3 pos(const BrCreature& e) const { return e.node->global_position(); }

  BrEntities* ents = nullptr;
  FakeWorld* fake = nullptr;
  BrLead ld;
};

}  // namespace quorl::test
