// The CPU particle emitter: emission timing, motion, colour and scale over
// life, world-space particles, and repeatability from a seed.
#include "engine/scene/particles_3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorl {
namespace {

// Shared starting point: ten particles emitted together, a one-second life and no gravity, so each
// test changes only the fields it is about. one_shot keeps its default, and the first test relies
// on that when it expects emitting() to turn false.
ParticleParams burst() {
  ParticleParams p;
  p.amount = 10;
  p.lifetime = 1.0f;
  p.explosiveness = 1.0f;
  p.spread_deg = 30.0f;
  p.speed_min = 2.0f, p.speed_max = 4.0f;
  p.gravity = Vec3(0.0f);
  return p;
}

TEST(Particles3D, ABurstComesOutAtOnceWithinItsConeAndEndsAfterItsLife) {
  Particles3D e("e", 5);
  e.set_params(burst());
  EXPECT_EQ(e.alive_count(), 0);
  e.restart();
  EXPECT_EQ(e.alive_count(), 10);
  for (const auto& q : e.particles()) {
    float speed = glm::length(q.vel);
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 4.0f + 1e-4f);
    // The clamp matters because rounding can push the ratio just past 1, where acos gives NaN and
    // the comparison below would fail.
    float angle = std::acos(std::clamp(q.vel.z / speed, -1.0f, 1.0f));  // along +z
    EXPECT_LE(angle, 30.0f * PI / 180.0f + 1e-4f);
  }
  // 59 steps reach about 0.983 s, just inside the one-second life. The next 2/60 lands at about
  // 1.017 s, so neither check depends on rounding at exactly 1.0.
  for (int i = 0; i < 59; ++i) e.advance(1.0f / 60.0f);
  EXPECT_EQ(e.alive_count(), 10);
  e.advance(2.0f / 60.0f);
  EXPECT_EQ(e.alive_count(), 0);
  EXPECT_FALSE(e.emitting());
  // A finished burst draws nothing.
  for (size_t i = 0; i < e.instance_count(); ++i) EXPECT_EQ(e.instance_transform(i).basis.scale(), Vec3(0.0f));
}

TEST(Particles3D, ExplosivenessSpreadsEmissionsOverTheLife) {
  struct Case {
    float explosiveness;
    int alive_at_start, alive_after_half;
  };
  // Ten steps of 0.05 make half a second, too short for any particle to die. At explosiveness 0
  // the ten emissions are 0.1 s apart, so those at 0, 0.1 up to 0.5 give 6. At 0.5 the gap halves,
  // the last comes at 0.45 and all 10 are out.
  const Case cases[] = {{1.0f, 10, 10}, {0.0f, 1, 6}, {0.5f, 1, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.explosiveness);
    ParticleParams p = burst();
    p.explosiveness = c.explosiveness;
    Particles3D e;
    e.set_params(p);
    e.restart();
    EXPECT_EQ(e.alive_count(), c.alive_at_start);
    for (int i = 0; i < 10; ++i) e.advance(0.05f);
    EXPECT_EQ(e.alive_count(), c.alive_after_half);
  }
}

TEST(Particles3D, GravityAndDampingShapeTheFlight) {
  ParticleParams p = burst();
  p.amount = 1;
  p.spread_deg = 0.0f;
  p.direction = Vec3(0, 1, 0);
  p.speed_min = p.speed_max = 5.0f;
  p.gravity = Vec3(0, -10.0f, 0);
  Particles3D e;
  e.set_params(p);
  e.restart();
  for (int i = 0; i < 50; ++i) e.advance(0.01f);
  EXPECT_NEAR(e.particles()[0].vel.y, 0.0f, 1e-3f);  // 5 - 10 * 0.5
  p.gravity = Vec3(0.0f);
  p.damping_min = p.damping_max = 10.0f;
  e.set_params(p);
  e.restart();
  // 0.75 s in all: past the 0.5 s in which damping of 10 uses up a speed of 5, yet within the
  // one-second life, so the particle is still there to inspect.
  for (int i = 0; i < 150; ++i) e.advance(0.005f);
  ASSERT_EQ(e.alive_count(), 1);
  EXPECT_EQ(e.particles()[0].vel.y, 0.0f);  // damped to rest, never reversed
}

TEST(Particles3D, ParticlesStayInTheWorldWhenTheEmitterMoves) {
  Particles3D e;
  ParticleParams p = burst();
  // With no speed, a particle's position shows only where it was emitted.
  p.speed_min = p.speed_max = 0.0f;
  e.set_params(p);
  e.set_position(Vec3(5.0f, 0.0f, 0.0f));
  e.restart();
  // Moved after the burst is out: the particles keep x = 5 in the world, which is 5 - (-5) = 10 as
  // seen from the emitter.
  e.set_position(Vec3(-5.0f, 0.0f, 0.0f));
  e.advance(0.1f);
  EXPECT_NEAR(e.particles()[0].pos.x, 5.0f, 1e-4f);
  // Instances are written in the emitter's frame.
  EXPECT_NEAR(e.instance_transform(0).origin.x, 10.0f, 1e-4f);
}

TEST(Particles3D, RampAndGrowCurve) {
  ParticleParams p = burst();
  p.ramp = {{0.0f, Vec4(1, 0, 0, 1)}, {0.5f, Vec4(0, 1, 0, 1)}, {1.0f, Vec4(0, 0, 1, 0)}};
  p.grow_from = 0.35f;
  Particles3D e;
  e.set_params(p);
  // 0.25 is halfway between the keys at 0 and 0.5, so red and green mix equally.
  EXPECT_EQ(e.color_at(0.25f), Vec4(0.5f, 0.5f, 0.0f, 1.0f));
  EXPECT_EQ(e.color_at(1.0f), Vec4(0, 0, 1, 0));
  EXPECT_FLOAT_EQ(e.grow_at(0.0f), 0.35f);
  EXPECT_FLOAT_EQ(e.grow_at(1.0f), 1.0f);
  // Growth is linear up to full size: 0.35 + 0.65 * 0.5 = 0.675.
  EXPECT_FLOAT_EQ(e.grow_at(0.5f), 0.675f);
  ParticleParams none = burst();
  e.set_params(none);
  EXPECT_EQ(e.color_at(0.3f), Vec4(1.0f));
}

TEST(Particles3D, AContinuousEmitterKeepsItsParticlesComing) {
  ParticleParams p = burst();
  p.one_shot = false;
  p.explosiveness = 0.0f;
  Particles3D e;
  e.set_params(p);
  e.restart();
  for (int i = 0; i < 300; ++i) e.advance(0.01f);
  EXPECT_TRUE(e.emitting());
  // Three lifetimes have passed, so slots are being reused; 9 allows for one caught between its
  // end and its next emission.
  EXPECT_GE(e.alive_count(), 9);
  e.advance(50.0f);  // a long stall emits once, not fifty times over
  EXPECT_GE(e.alive_count(), 1);
}

TEST(Particles3D, TheSameSeedGivesTheSameParticles) {
  Particles3D a("a", 9), b("b", 9), c("c", 10);
  for (Particles3D* e : {&a, &b, &c}) {
    e->set_params(burst());
    e->restart();
    e->advance(0.2f);
  }
  for (size_t i = 0; i < a.particles().size(); ++i) EXPECT_EQ(a.particles()[i].pos, b.particles()[i].pos);
  EXPECT_NE(a.particles()[0].pos, c.particles()[0].pos);
}

}  // namespace
}  // namespace quorl
