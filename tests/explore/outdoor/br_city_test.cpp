// The endless city's blocks, its light and its transit pieces.
#include "explore/levels/br_catalogue.h"
#include "explore/outdoor/br_out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace quorl;

namespace {

constexpr double B = BrBuild::BASE_Y;
constexpr float WALK = float(B) + 0.16f;

const BrCatalogue& cat() {
  static const BrCatalogue c;
  return c;
}

std::shared_ptr<const BrLevel> city() {
  static auto l = std::make_shared<const BrLevel>(*cat().find("11"));
  return l;
}

// Each call gives a fresh builder with the same level, index and switch count, so two chunks from
// it can differ only through their key and epochs.
BrOut probe(BrEpochs eps = {}) { return BrOut(city(), BrLightMap::make(*city(), cat().index_of("11"), 1), eps); }

BrChunkData chunk(BrKey k, BrEpochs eps = {}) { return probe(std::move(eps)).gen(k); }

bool near(float a, float b, float tol = 1e-3f) { return std::abs(a - b) < tol; }
float bottom(const BrShape& s) { return s.xf.origin.y - s.size.y / 2; }
float top(const BrShape& s) { return s.xf.origin.y + s.size.y / 2; }
// The borders are strict: a vertex lying exactly on an edge counts as outside.
bool inside(const Vec3& p, float x0, float z0, float x1, float z1) {
  return p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1;
}
// Cars and trains are told from other shapes by their exact size, so these numbers must equal the
// ones the builder uses. After a change there, the checks that a block has no car would pass
// without looking at anything.
bool is_car(const BrShape& s) { return s.size == Vec3(4.2f, 0.7f, 1.75f); }
bool is_train(const BrShape& s) { return s.size == Vec3(17.6f, 3.2f, 2.8f); }

std::string name(BrKey k) { return "(" + std::to_string(k.first) + ", " + std::to_string(k.second) + ")"; }

}  // namespace

TEST(BrCity, StationsFallOnTheirRowsAndNeverOnACanal) {
  struct Case {
    BrKey k;
    bool sub, el;
  };
  const Case cases[] = {
      {{0, 3}, true, false},   {{0, 1}, false, true},   {{3, 3}, true, false},  {{-6, -1}, true, false},
      {{-4, 1}, false, true},  {{4, -3}, false, true},  {{1, 3}, false, false}, {{2, 1}, false, false},
      {{12, 3}, false, false}, {{12, 1}, false, false}, {{-3, 3}, false, false}, {{0, 2}, false, false},
  };
  // Negative keys are among the cases because the pattern has to run on unbroken through zero.
  // Column 12 has a station in neither row 3 nor row 1 because 12 mod 5 is 2, which makes it a
  // canal.
  for (const Case& c : cases) {
    EXPECT_EQ(BrOut::sub_station(c.k), c.sub) << name(c.k);
    EXPECT_EQ(BrOut::el_station(c.k), c.el) << name(c.k);
  }
  for (int kx = -30; kx <= 30; ++kx)
    for (int ky = -8; ky <= 8; ++ky) {
      const BrKey k{kx, ky};
      EXPECT_FALSE(BrOut::sub_station(k) && BrOut::el_station(k)) << name(k);
      // % keeps the sign of its left side, so the sum brings it into 0..4: -3 % 5 is -3, plus 5 is
      // 2, and column -3 counts as a canal like 2 and 12.
      if ((kx % 5 + 5) % 5 == 2) {
        EXPECT_FALSE(BrOut::sub_station(k) || BrOut::el_station(k)) << name(k);
      }
    }
}

TEST(BrCity, CanalColumnsKeepTheTransitAndLoseTheStreet) {
  // Column 12 would hold both kinds of station but for its canal; -3 is a canal too.
  struct Case {
    BrKey k;
    bool tunnel, deck;
  };
  for (const Case& c : {Case{{12, 3}, true, false}, Case{{12, 1}, false, true}, Case{{-3, 0}, false, false},
                        Case{{2, -1}, true, false}}) {
    const BrChunkData d = chunk(c.k);
    const float ox = float(c.k.first) * 48.0f;
    bool tunnel = false, deck = false, water = false;
    for (const BrShape& s : d.shapes) {
      // The full 48 m width is part of the test, so that a smaller shape whose top happens to lie
      // at the same height doesn't pass for a platform or deck.
      tunnel |= near(top(s), float(B - 8.0)) && s.size.x == 48.0f;  // the platform
      deck |= near(top(s), float(B + 7.0)) && s.size.x == 48.0f;
      water |= near(top(s), float(B - 3.0)) && near(s.xf.origin.x, ox + 24.0f);
      EXPECT_FALSE(is_car(s)) << name(c.k);
      // nothing but transit stands above the street on the block
      if (bottom(s) > float(B) + 0.1f && !near(top(s), float(B + 7.0), 1.2f)) {
        // Shapes that start more than 0.1 m over the street and don't top out within 1.2 m of the
        // deck's height must be low: they may reach 1.2 m at most, which rules out buildings.
        EXPECT_LE(top(s), float(B) + 1.2f) << name(c.k) << " " << s.xf.origin.x - ox;
      }
    }
    EXPECT_EQ(tunnel, c.tunnel) << name(c.k);
    EXPECT_EQ(deck, c.deck) << name(c.k);
    EXPECT_TRUE(water) << name(c.k) << " canal bed";
    EXPECT_EQ(d.surf.count("tile"), 0u) << name(c.k) << " no station";
    EXPECT_EQ(d.surf.count("lake"), 1u) << name(c.k);
    for (const char* gone : {"lobby", "wall", "wall2", "wall3", "grass", "decal"})
      EXPECT_EQ(d.surf.count(gone), 0u) << name(c.k) << " " << gone;
    EXPECT_EQ(d.inst.count("ball:glow"), 0u) << name(c.k) << " traffic light";
    EXPECT_TRUE(d.lamps.empty()) << name(c.k);
    EXPECT_TRUE(d.exits.empty()) << name(c.k);
  }
}

TEST(BrCity, StationChunksKeepTheStairwellQuarterClear) {
  int stations = 0;
  for (int kx = -9; kx <= 9; ++kx)
    for (int ky : {-5, -1, 3, 7}) {
      const BrKey k{kx, ky};
      if (!BrOut::sub_station(k)) continue;
      ++stations;
      const BrChunkData d = chunk(k);
      const float ox = float(kx) * 48.0f, oz = float(ky) * 48.0f;
      EXPECT_EQ(d.surf.count("grass"), 0u) << name(k) << " park";
      // An exit without a tag passes as well, since value_or gives it a text that differs from the
      // one looked for.
      for (const BrExitPoint& e : d.exits)
        EXPECT_NE(city()->exits[size_t(e.exit)].tag.value_or(""), "drink") << name(k) << " plaza";
      for (const BrShape& s : d.shapes) {
        // The car body is 0.7 m high, so a centre 0.62 m over the pavement puts its bottom at 0.62
        // - 0.35 = 0.27 m. Only cars at that height are refused; traffic on the road may stay.
        EXPECT_FALSE(is_car(s) && near(bottom(s), WALK + 0.62f - 0.35f)) << name(k) << " car park";
        // no building block in the quarter x 6..24, z 24..42
        if (s.size.x == 14.0f && s.size.z == 14.0f) {
          EXPECT_FALSE(inside(s.xf.origin, ox + 6, oz + 24, ox + 24, oz + 42)) << name(k);
        }
      }
      for (const char* m : {"wall", "wall2", "wall3", "lobby"}) {
        const auto it = d.surf.find(m);
        if (it == d.surf.end()) continue;
        // The quarter is drawn in by 0.2 m on all sides, so wall vertices on its border or a
        // little past it are accepted.
        for (const Vec3& v : it->second.v)
          ASSERT_FALSE(inside(v, ox + 6.2f, oz + 24.2f, ox + 23.8f, oz + 41.8f)) << name(k) << " " << m;
      }
      // The street has a hole over the stairs: no slab tops the street there.
      for (const BrShape& s : d.shapes)
        if (near(top(s), float(B)) && s.size.y == 0.5f) {
          // A slab overlaps the opening when it does so along both x and z. The opening is taken
          // 0.1 m smaller on each side than 11.5..20.5 by 27..31, so strips that end exactly at
          // its edge don't count as covering it.
          EXPECT_FALSE(s.xf.origin.x - s.size.x / 2 < ox + 20.4f && s.xf.origin.x + s.size.x / 2 > ox + 11.6f &&
                       s.xf.origin.z - s.size.z / 2 < oz + 30.9f && s.xf.origin.z + s.size.z / 2 > oz + 27.1f)
              << name(k);
        }
    }
  // Keys without a station are skipped above, so this makes sure that enough stations were really
  // looked at.
  EXPECT_GE(stations, 8);
}

TEST(BrCity, LobbiesHoldOneLampOneTapAndAtMostOneDoorSealedBlocksNone) {
  int sealed = 0, open = 0, doors = 0;
  for (int kx = -6; kx <= 6; ++kx)
    for (int ky = -6; ky <= 6; ++ky) {
      const BrKey k{kx, ky};
      const BrChunkData d = chunk(k);
      for (const BrShape& s : d.shapes) {
        // A building block is known by its 14 x 14 m footprint. Its origin is the centre, so 7 m
        // to either side gives the area in which lamps, exits and lobby vertices are counted as
        // its own.
        if (s.size.x != 14.0f || s.size.z != 14.0f) continue;
        const float x0 = s.xf.origin.x - 7, z0 = s.xf.origin.z - 7, x1 = x0 + 14, z1 = z0 + 14;
        int lamps = 0, taps = 0, exits = 0, lobby = 0;
        for (const BrLampDef& l : d.lamps) lamps += inside(l.pos, x0, z0, x1, z1);
        for (const BrExitPoint& e : d.exits) {
          if (!inside(e.pos, x0, z0, x1, z1)) continue;
          const BrExitDef& def = city()->exits[size_t(e.exit)];
          // The tap is sorted out first so that it isn't counted as a door as well. Exits that are
          // neither a tap nor marked city are left out of both counts.
          if (def.tag == std::optional<std::string>("tap")) ++taps;
          else if (def.city) ++exits;
        }
        if (auto it = d.surf.find("lobby"); it != d.surf.end())
          for (const Vec3& v : it->second.v) lobby += inside(v, x0, z0, x1, z1);
        // The height of the block's underside tells the two kinds apart: at pavement level it is
        // solid to the ground, 3.4 m higher it leaves room for a lobby. Other heights end the
        // test.
        if (near(bottom(s), WALK)) {
          ++sealed;
          // No count can be negative, so a sum of zero proves that all four are zero.
          EXPECT_EQ(lamps + taps + exits + lobby, 0) << name(k) << " sealed block";
        } else {
          ASSERT_TRUE(near(bottom(s), WALK + 3.4f)) << name(k);
          ++open;
          EXPECT_EQ(lamps, 1) << name(k);
          EXPECT_EQ(taps, 1) << name(k);
          EXPECT_LE(exits, 1) << name(k);
          EXPECT_GT(lobby, 0) << name(k);
          doors += exits;
        }
      }
    }
  // Enough of each for the counts above to mean something.
  EXPECT_GT(sealed, 40);
  EXPECT_GT(open, 80);
  EXPECT_GT(doors, 10);
}

TEST(BrCity, ARebuiltChunkKeepsItsBlocksAndMovesOnlyTrafficTrainsAndPictures) {
  // Surfaces are compared as whole buffers per material, so one moved piece makes its material
  // differ entirely. These materials are therefore left out rather than compared in part.
  const std::set<std::string> may_change{"metal", "plain", "decal"};
  int changed = 0;
  for (int kx = -3; kx <= 3; ++kx)
    for (int ky = -3; ky <= 3; ++ky) {
      const BrKey k{kx, ky};
      // Both come from fresh builders with the same light map; the epoch of 1 for this key is the
      // single difference between them.
      const BrChunkData a = chunk(k), b = chunk(k, {{k, 1}});
      changed += !(a == b);
      EXPECT_TRUE(a.exits == b.exits) << name(k);
      EXPECT_TRUE(a.lamps == b.lamps) << name(k);
      EXPECT_TRUE(a.hmap == b.hmap) << name(k);
      for (const auto& [mat, s] : a.surf)
        if (!may_change.count(mat)) {
          EXPECT_TRUE(b.surf.count(mat) && b.surf.at(mat) == s) << name(k) << " " << mat;
        }
      for (const auto& [key, list] : a.inst)
        if (key != "ball:glow" && key != "pipe:plain") {
          EXPECT_TRUE(b.inst.count(key) && b.inst.at(key) == list) << name(k) << " " << key;
        }
      // Cars and trains are dropped while the rest keep their order, so the fixed shapes must
      // agree in number and sequence as well as in value.
      auto fixed = [](const BrChunkData& d) {
        std::vector<BrShape> out;
        for (const BrShape& s : d.shapes)
          if (!is_car(s) && !is_train(s)) out.push_back(s);
        return out;
      };
      EXPECT_TRUE(fixed(a) == fixed(b)) << name(k);
    }
  // Without this the test would also pass if the epoch had no effect at all. More than 20 of the
  // 49 chunks have to differ.
  EXPECT_GT(changed, 20);
}

TEST(BrCity, LightAboveAndBelowTheStreetStaysApart) {
  BrOut o = probe();
  o.layout = BrBuild::Layout::OUT;
  const Vec3 up(0.0f, 1.0f, 0.0f);
  auto at = [](double y) { return Vec3(10.0f, float(B + y), 10.0f); };
  // The ambient value has to be read before the first light is added, as the later checks subtract
  // it or compare with it.
  const Vec3 plain_air = Vec3(o.irr(at(0.5), up));

  o.lights.emplace_back(at(3.0), Vec4(1.0f) * 20.0f);
  const Vec4 above = o.irr(at(0.5), up), just_under = o.irr(at(-0.5), up), under = o.irr(at(-0.7), up);
  EXPECT_GT(above.r, plain_air.r + 0.1f);
  // The light hangs 3 m up, so the samples are 2.5 and 3.5 m from it. With a falloff of 1 / (d² +
  // 2) the lower one gets 8.25 / 14.25, about 0.58, of what the upper one gains.
  EXPECT_NEAR(just_under.r - plain_air.r, (above.r - plain_air.r) * (2.5f * 2.5f + 2.0f) / (3.5f * 3.5f + 2.0f), 1e-4f)
      << "0.5 m under is lit like the street";
  // Below the street the ambient light shrinks linearly to nothing at 3 m and is scaled by 0.6: at
  // 0.7 m that is 0.767 x 0.6 = 0.46. A constant 0.006 in red is added, and it is all that remains
  // at 4 m.
  const float fade = (1.0f - 0.7f / 3.0f) * 0.6f;
  EXPECT_NEAR(under.r, o.amb.r * fade + 0.006f, 1e-5f) << "0.7 m under sees no street light";
  const Vec4 deep = o.irr(at(-4.0), up);
  EXPECT_NEAR(deep.r, 0.006f, 1e-6f);
  EXPECT_NEAR(deep.b, 0.007f, 1e-6f);

  // A light in the tunnel lights the tunnel only, and a sample on it stays finite.
  o.lights.clear();
  o.lights.emplace_back(at(-4.25), Vec4(1.0f) * 7.0f);
  EXPECT_GT(o.irr(at(-6.0), up).g, 0.1f);
  EXPECT_EQ(Vec3(o.irr(at(0.5), up)), plain_air);
  const Vec4 on = o.irr(at(-4.25), up);
  EXPECT_TRUE(std::isfinite(on.r));
  // At distance zero the 2 in the falloff's divisor keeps the result finite: 7 / (0 + 2) = 3.5,
  // plus the constant 0.006.
  EXPECT_NEAR(on.r, 0.006f + 7.0f / 2.0f, 1e-4f);  // faced fully, no ambient left at that depth
}

TEST(BrCity, OtherLevelsKeepTheBuildersLight) {
  auto l = std::make_shared<const BrLevel>(*cat().find("7"));
  BrOut o(l, nullptr);
  BrBuild b(l, nullptr);
  // Both builders get the same layout and light through their common base. The sample lies 1 m
  // under the street level, a depth at which the city would shut out a light above, so a city rule
  // leaking into another level would show.
  for (BrBuild* x : {static_cast<BrBuild*>(&o), &b}) {
    x->layout = BrBuild::Layout::OUT;
    x->lights.emplace_back(Vec3(0.0f, float(B) + 2.0f, 0.0f), Vec4(1.0f) * 6.0f);
  }
  const Vec3 p(0.5f, float(B) - 1.0f, 0.5f), n(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(o.irr(p, n), b.irr(p, n));
}

TEST(BrCity, StreetMinusAHole) {
  using R = std::array<double, 4>;
  struct Case {
    R hole;
    size_t strips;
  };
  const R chunk{0, 0, 48, 48};
  // A hole well inside leaves four strips, and one touching the west edge leaves three. The last
  // touches north and east and would leave a west strip 0.005 m wide, which is dropped, so just
  // the part from z 31 to 48 remains.
  for (const Case& c : {Case{{11.5, 27, 20.5, 31}, 4}, Case{{0, 27, 20.5, 31}, 3}, Case{{0.005, 0, 48, 31}, 1}}) {
    const std::vector<R> got = BrOut::_minus(chunk, c.hole);
    EXPECT_EQ(got.size(), c.strips);
    double area = 0;
    for (const R& r : got) {
      area += (r[2] - r[0]) * (r[3] - r[1]);
      // no strip reaches into the hole
      EXPECT_FALSE(r[0] < c.hole[2] - 1e-9 && r[2] > c.hole[0] + 1e-9 && r[1] < c.hole[3] - 1e-9 &&
                   r[3] > c.hole[1] + 1e-9);
    }
    const double hole = (c.hole[2] - c.hole[0]) * (c.hole[3] - c.hole[1]);
    // The strips avoid the hole, so the right total area also shows that they don't overlap each
    // other. For the first case it is 2304 - 9 x 4 = 2268. The tolerance of 0.48 takes in a
    // dropped sliver, here at most 0.005 x 48 = 0.24.
    EXPECT_NEAR(area, 48 * 48 - hole, 0.01 * 48 + 1e-9);
  }
}

TEST(BrTransit, FlightsHaveTheirStepCounts) {
  struct Case {
    const char* what;
    Vec3 a, b;
    double base;
    int steps;
    float first_top, last_top;
  };
  const float s = float(B);
  // A flight going down starts level with its upper landing and ends one rise, 4 / 23 m, over the
  // lower one. A flight going up starts one rise over the ground and ends level with the top.
  // Treads come out about 0.30 m deep: 7 / 23 and 16 / 53.
  const Case cases[] = {
      {"subway flight 1", {11.5f, s, 28}, {18.5f, s - 4, 28}, B - 4.6, 23, s, s - 4 + 4.0f / 23},
      {"subway flight 2", {18.5f, s - 4, 30}, {11.5f, s - 8, 30}, B - 8.6, 23, s - 4, s - 8 + 4.0f / 23},
      {"elevated stairs", {14, s, 4.4f}, {30, s + 7.9f, 4.4f}, B, 53, s + 7.9f / 53, s + 7.9f},
  };
  for (const Case& c : cases) {
    BrOut o = probe();
    o._steps(c.a, c.b, 2.0, c.base, "platform");
    const BrSurfBuffer& buf = o.out.surf.at("platform");
    // Each step is a box of 6 faces with 4 vertices each, stored in order, so step i owns the
    // vertices from 24 i up to 24 (i + 1). 23 steps make 552.
    ASSERT_EQ(buf.v.size(), size_t(c.steps) * 24) << c.what;
    auto step_top = [&](int i) {
      float t = -1e9f;
      for (size_t v = size_t(i) * 24; v < size_t(i + 1) * 24; ++v) t = std::max(t, buf.v[v].y);
      return t;
    };
    EXPECT_NEAR(step_top(0), c.first_top, 1e-3f) << c.what;
    EXPECT_NEAR(step_top(c.steps - 1), c.last_top, 1e-3f) << c.what;
    // The steps are surface alone and add no shape; the flight's shape comes from _ramp.
    EXPECT_TRUE(o.out.shapes.empty()) << c.what;
  }
}

TEST(BrTransit, RampsCarryTheirFlightOnTheirTopFace) {
  const float s = float(B);
  const std::pair<Vec3, Vec3> flights[] = {
      {{11.5f, s, 28}, {18.5f, s - 4, 28}},       // east, down
      {{18.5f, s - 4, 30}, {11.5f, s - 8, 30}},   // west, down: turned about 150 degrees
      {{14, s, 4.4f}, {30, s + 7.9f, 4.4f}},      // east, up
  };
  for (const auto& [a, b] : flights) {
    BrOut o = probe();
    o._ramp(a, b, 1.85);
    ASSERT_EQ(o.out.shapes.size(), 1u);
    const BrShape& r = o.out.shapes[0];
    EXPECT_NEAR(r.size.x, glm::length(b - a), 1e-4f);
    // In the box's own frame the walking line must lie on a face 0.1 m from the centre. The sign
    // of y stays open, because a turned box may have its local y axis pointing down.
    const Transform inv = r.xf.inverse();
    for (const Vec3& p : {a, b, (a + b) * 0.5f}) {
      // Each point of the line lies on the face that looks up.
      const Vec3 l = inv.xform(p);
      EXPECT_NEAR(std::abs(l.y), 0.1f, 1e-4f);
      EXPECT_GT(r.xf.basis.xform(Vec3(0.0f, l.y, 0.0f)).y, 0.0f) << "the line is on the box's underside";
      EXPECT_LE(std::abs(l.x), r.size.x / 2 + 1e-4f);
    }
  }
}

TEST(BrTransit, CeilingLightsAgreeAcrossSeams) {
  // (0, 3) is a station; (1, 3) is not, (-1, 3) neither; row -5 has none.
  for (const auto& [left, right] : {std::pair<BrKey, BrKey>{{0, 3}, {1, 3}}, {{-1, 3}, {0, 3}}, {{-6, -5}, {-5, -5}}}) {
    // This map lives across both chunks of a pair, while mine starts anew for each, so lights of
    // the second chunk can be held against those of the first.
    std::map<std::pair<float, float>, float> seen;  // (x, z) -> colour
    int shared = 0;
    for (BrKey k : {left, right}) {
      BrOut o = probe();
      o._transit(k, k.first * 48.0, k.second * 48.0, 48.0, 0);
      std::set<std::pair<float, float>> mine;
      for (const auto& [p, col] : o.lights) {
        if (!near(p.y, float(B - 4.25))) continue;
        mine.insert({p.x, p.z});
        // insert leaves an existing entry alone and returns it, so a repeated slot is compared
        // with the colour the first chunk gave it. The keys are exact floats: both chunks must
        // work out identical positions for a slot to be shared.
        const auto [it, fresh] = seen.insert({{p.x, p.z}, col.r});
        if (!fresh) {
          ++shared;
          EXPECT_EQ(it->second, col.r) << name(k) << " slot at x " << p.x;
        }
      }
      // A slot the other chunk saw on must be on here too, where both reach.
      if (k == right)
        for (const auto& [xz, col] : seen)
          if (xz.first >= float(right.first * 48 - 16) && xz.first < float(left.first * 48 + 64)) {
            // The range reaches 16 m to either side of the seam. For chunks 0 and 1 the seam is at
            // x 48, and slots from 32 up to 64 must appear in both.
            EXPECT_TRUE(mine.count(xz)) << name(k) << " slot at x " << xz.first;
          }
    }
    EXPECT_GT(shared, 4);
  }
}
