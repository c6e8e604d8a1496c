// Properties every outdoor chunk and landmark must hold, over the outdoor
// levels' chunks -3..3 and the three landmarks. Built once for the suite.
#include "explore/outdoor/br_out_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace quorl;
using quorl::test::cat;
using quorl::test::make;

namespace {

const char* const STREAMED[] = {"7", "9", "10", "11", "94"};
const char* const LANDMARKS[] = {"94", "188", "974"};

struct Built {
  std::string id;
  std::string what;
  BrChunkData d;
};

class BrOutSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    all = new std::vector<Built>();
    for (const char* id : STREAMED)
      for (int kx = -3; kx <= 3; ++kx)
        for (int ky = -3; ky <= 3; ++ky)
          all->push_back({id, "chunk (" + std::to_string(kx) + ", " + std::to_string(ky) + ")", make(id).gen({kx, ky})});
    for (const char* id : LANDMARKS) all->push_back({id, "landmark", make(id).landmark()});
  }
  static void TearDownTestSuite() {
    delete all;
    all = nullptr;
  }
  static std::vector<Built>* all;
};
std::vector<Built>* BrOutSweep::all = nullptr;

std::string where(const Built& b, const std::string& key = "") { return "level " + b.id + " " + b.what + " " + key; }

bool finite(const Vec4& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

}  // namespace

TEST_F(BrOutSweep, BuffersAreWellFormed) {
  for (const Built& b : *all)
    for (const auto& [mat, s] : b.d.surf) {
      ASSERT_EQ(s.i.size() % 3, 0u) << where(b, mat);
      for (uint32_t i : s.i) ASSERT_LT(i, s.v.size()) << where(b, mat);
      ASSERT_EQ(s.n.size(), s.v.size()) << where(b, mat);
      ASSERT_EQ(s.c.size(), s.v.size()) << where(b, mat);
      ASSERT_EQ(!s.uv.empty(), mat == "decal" || mat == "decalg") << where(b, mat);
      ASSERT_TRUE(s.uv.empty() || s.uv.size() == s.v.size()) << where(b, mat);
      for (const Vec3& n : s.n) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << where(b, mat);
      for (const Vec4& c : s.c) ASSERT_TRUE(finite(c)) << where(b, mat);
    }
}

TEST_F(BrOutSweep, TrianglesFaceTheirStoredNormals) {
  for (const Built& b : *all)
    for (const auto& [mat, s] : b.d.surf)
      for (size_t t = 0; t + 2 < s.i.size(); t += 3) {
        const uint32_t a = s.i[t], c = s.i[t + 1], d = s.i[t + 2];
        const Vec3 g = glm::cross(s.v[c] - s.v[a], s.v[d] - s.v[a]);
        if (glm::length(g) < 1e-8f) continue;
        // On rough terrain the smoothed normals of one triangle may disagree
        // among themselves; an upward surface must then still face up.
        if (s.n[a].y > 0.0f && s.n[c].y > 0.0f && s.n[d].y > 0.0f)
          ASSERT_GT(g.y, 0.0f) << where(b, mat) << " triangle " << t / 3;
        else
          ASSERT_GT(glm::dot(g, s.n[a] + s.n[c] + s.n[d]), 0.0f) << where(b, mat) << " triangle " << t / 3;
      }
}

TEST_F(BrOutSweep, InstancesAndBoxesAreSound) {
  for (const Built& b : *all) {
    for (const auto& [key, list] : b.d.inst)
      for (const BrInstance& i : list) {
        ASSERT_TRUE(finite(i.col)) << where(b, key);
        ASSERT_TRUE(std::isfinite(i.xf.origin.x + i.xf.origin.y + i.xf.origin.z)) << where(b, key);
      }
    for (const BrShape& s : b.d.shapes) {
      ASSERT_GT(s.size.x, 0.0f) << where(b);
      ASSERT_GT(s.size.y, 0.0f) << where(b);
      ASSERT_GT(s.size.z, 0.0f) << where(b);
    }
  }
}

TEST_F(BrOutSweep, MaterialKeysAreKnown) {
  const std::set<std::string> standard(std::begin(BR_STANDARD_MATS), std::end(BR_STANDARD_MATS));
  for (const Built& b : *all) {
    const BrLevel& l = *cat().find(b.id);
    auto known = [&](const std::string& m) { return l.mats.count(m) > 0 || standard.count(m) > 0; };
    for (const auto& [mat, s] : b.d.surf) EXPECT_TRUE(known(mat)) << where(b, mat);
    for (const auto& [key, list] : b.d.inst) {
      const size_t colon = key.find(':');
      ASSERT_NE(colon, std::string::npos) << where(b, key);
      const std::string mesh = key.substr(0, colon);
      EXPECT_TRUE(mesh == "pipe" || mesh == "cone" || mesh == "ball" || key == "wheat:wheat") << where(b, key);
      EXPECT_TRUE(known(key.substr(colon + 1))) << where(b, key);
    }
  }
}

TEST_F(BrOutSweep, HeightMapsHoldMByMFiniteSamples) {
  int maps = 0;
  for (const Built& b : *all) {
    if (b.d.hmap.empty()) continue;
    ++maps;
    const double size = make(b.id).chunk_size();
    EXPECT_EQ(b.d.hmap.m, int(size) + 1) << where(b);
    ASSERT_EQ(b.d.hmap.heights.size(), size_t(b.d.hmap.m) * size_t(b.d.hmap.m)) << where(b);
    for (float h : b.d.hmap.heights) ASSERT_TRUE(std::isfinite(h)) << where(b);
  }
  // the ocean and the clay village carry terrain in every chunk
  EXPECT_GE(maps, 2 * 49);
}

TEST_F(BrOutSweep, PointsNameTheLevelsOwnExits) {
  for (const Built& b : *all) {
    const BrLevel& l = *cat().find(b.id);
    for (const BrExitPoint& e : b.d.exits) {
      ASSERT_GE(e.exit, 0) << where(b);
      ASSERT_LT(size_t(e.exit), l.exits.size()) << where(b);
      EXPECT_TRUE(std::isfinite(e.pos.x + e.pos.y + e.pos.z)) << where(b);
    }
  }
}

TEST(BrOutThreads, FourThreadsAndTheMainThreadBuildEqualChunks) {
  struct Job {
    std::string id;
    bool landmark;
    BrKey k;
  };
  std::vector<Job> jobs;
  for (const char* id : STREAMED)
    for (BrKey k : {BrKey{0, 0}, BrKey{1, 0}, BrKey{-2, 1}}) jobs.push_back({id, false, k});
  for (const char* id : LANDMARKS) jobs.push_back({id, true, {0, 0}});
  for (const Job& j : jobs) {
    auto level = std::make_shared<const BrLevel>(*cat().find(j.id));
    auto lmap = BrLightMap::make(*level, cat().index_of(j.id), 1);
    auto build = [&] {
      BrOut o(level, lmap);
      return br_chunk_hash(j.landmark ? o.landmark() : o.gen(j.k));
    };
    const uint64_t main_hash = build();
    uint64_t got[4] = {};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t) ts.emplace_back([&, t] { got[t] = build(); });
    for (auto& t : ts) t.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(got[t], main_hash) << j.id << " thread " << t;
  }
}
