/*
 * Checks how gun materials are made and shared: the plain values of the GunHD presets, the
 * separate caches of GunHD and GunModels, and the text form of a colour that ColorKey gives. The
 * fixture swaps the global asset root for an empty temporary folder during its suite, then
 * restores it. Cached materials outlive a single test, so the tests compare cache sizes before and
 * after, and use colours or keys of their own where the first request matters. The ColorKey test
 * needs no fixture.
 */
#include "models/gun_hd.h"

#include "arena/gfx.h"
#include "models/color_key.h"
#include "models/gun_models.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quorl {
namespace {

// Textures are looked up under an empty folder, so every preset is plain.
class GunMaterials : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = std::filesystem::temp_directory_path() / "quorl_gun_materials_test";
    std::filesystem::create_directories(root_);
    // The old root has to be read before the next line replaces it, or teardown would have nothing
    // to restore.
    saved_ = Gfx::asset_root();
    Gfx::set_asset_root(root_);
  }
  static void TearDownTestSuite() {
    Gfx::set_asset_root(saved_);
    // With an error code the removal reports failure instead of throwing, so a leftover folder
    // cannot fail the suite.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  static inline std::filesystem::path root_, saved_;
};

TEST_F(GunMaterials, PresetsWithoutTextures) {
  struct Row {
    const char* name;
    std::function<GunHD::MatRef()> make;
    const char* key;
    Vec3 color;
    float metallic, rough, emit;
  };
  // The glow row holds only if no earlier request used its colour with another energy, because the
  // first one sticks.
  const Row rows[] = {
      {"poly", [] { return GunHD::poly(); }, "poly", GunHD::BLACK, 0.0f, 0.58f, 0.0f},
      {"poly FDE", [] { return GunHD::poly(GunHD::FDE); }, "poly", GunHD::FDE, 0.0f, 0.58f, 0.0f},
      {"alu", [] { return GunHD::alu(); }, "alu", {0.075f, 0.078f, 0.085f}, 0.5f, 0.4f, 0.0f},
      {"steel", [] { return GunHD::steel(); }, "steel", {0.09f, 0.092f, 0.1f}, 0.7f, 0.42f, 0.0f},
      {"bright", [] { return GunHD::bright(); }, "bright", {0.56f, 0.57f, 0.58f}, 0.95f, 0.3f, 0.0f},
      {"dark", [] { return GunHD::dark(); }, "dark", {0.012f, 0.012f, 0.014f}, 0.2f, 0.7f, 0.0f},
      {"rubber", [] { return GunHD::rubber(); }, "rubber", {0.022f, 0.022f, 0.024f}, 0.0f, 0.9f, 0.0f},
      // without "gun_wood" the plain brown wood
      {"wood", [] { return GunHD::wood(); }, "wood_flat", {0.3f, 0.17f, 0.09f}, 0.0f, 0.45f, 0.0f},
      {"glass", [] { return GunHD::glass(); }, "glass", {0.015f, 0.03f, 0.05f}, 0.0f, 0.03f, 0.0f},
      {"brass", [] { return GunHD::brass(); }, "brass", {0.72f, 0.52f, 0.2f}, 1.0f, 0.3f, 0.0f},
      {"glow", [] { return GunHD::glow({0.9f, 0.2f, 0.1f}, 5.0f); }, "glow", {0.9f, 0.2f, 0.1f}, 0.0f, 0.5f, 5.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GunHD::MatRef m = r.make();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->albedo, Vec4(r.color, 1.0f));
    EXPECT_FLOAT_EQ(m->metallic, r.metallic);
    EXPECT_FLOAT_EQ(m->roughness, r.rough);
    EXPECT_EQ(m->emission_enabled, r.emit > 0.0f);
    if (r.emit > 0.0f) {
      EXPECT_FLOAT_EQ(m->emission_energy, r.emit);
    }
    EXPECT_FALSE(m->normal_texture);
    EXPECT_FALSE(m->albedo_texture);
    EXPECT_FALSE(m->triplanar);
    // the preset is the cache entry of its key and colour
    EXPECT_EQ(GunHD::mat(r.key, Vec4(r.color, 1.0f), 0.3f, 0.3f), m);
    // A second call must return the very same object, not merely an equal one.
    EXPECT_EQ(r.make(), m);
  }
  // Null here confirms that the lookup found no texture, which is why the wood row expects the
  // "wood_flat" key.
  EXPECT_EQ(GunHD::_detail("gun_wood"), nullptr);
  EXPECT_EQ(GunHD::_detail("gun_poly_n"), nullptr);
}

TEST_F(GunMaterials, GlowKeepsTheFirstEnergyOfAColour) {
  GunHD::MatRef a = GunHD::glow({0.11f, 0.22f, 0.33f}, 7.0f);
  GunHD::MatRef b = GunHD::glow({0.11f, 0.22f, 0.33f}, 2.0f);
  EXPECT_EQ(a, b);
  EXPECT_FLOAT_EQ(b->emission_energy, 7.0f);
  // Blue 0.33 and 0.34 scale to bytes 84 and 87, so the colours stay distinct even after rounding
  // to 8 bits.
  EXPECT_NE(GunHD::glow({0.11f, 0.22f, 0.34f}, 2.0f), a);
}

TEST_F(GunMaterials, TheTwoCachesStaySeparate) {
  const Vec4 c(0.3f, 0.31f, 0.33f, 1.0f);
  // Other tests may already have filled both caches, so only the growth counts, and "sep_steel"
  // must be new to each.
  size_t models_before = GunModels::mat_cache_size(), hd_before = GunHD::mat_cache_size();
  GunHD::MatRef hd = GunHD::mat("sep_steel", c, 0.7f, 0.42f);
  EXPECT_EQ(GunHD::mat_cache_size(), hd_before + 1);
  EXPECT_EQ(GunModels::mat_cache_size(), models_before);
  auto low = GunModels::mat("sep_steel", c, 0.6f, 0.4f);
  EXPECT_EQ(GunModels::mat_cache_size(), models_before + 1);
  EXPECT_NE(low, hd);
  EXPECT_FLOAT_EQ(low->metallic, 0.6f);
  EXPECT_FLOAT_EQ(hd->metallic, 0.7f);
  // and each keeps its own on a second request
  EXPECT_EQ(GunHD::mat("sep_steel", c, 0.1f, 0.1f), hd);
  EXPECT_EQ(GunModels::mat("sep_steel", c, 0.1f, 0.1f), low);
  // the same low-detail steel that the box guns use is not the detailed steel
  EXPECT_NE(GunModels::mat("steel", Vec4(0.09f, 0.092f, 0.1f, 1.0f)), GunHD::steel());
}

TEST(ColorKey, OneFixedForm) {
  struct Row {
    Vec4 c;
    const char* hex;
  };
  const float nan = std::nanf("");
  // Each channel is scaled by 255 and rounded: 0.5 gives 127.5, so 128 or "80", while 0.0019 gives
  // 0.48 and 0.002 gives 0.51, which land on 0 and 1.
  const Row rows[] = {
      {{1.0f, 0.5f, 0.0f, 1.0f}, "ff8000ff"},
      {{0.13f, 0.14f, 0.155f, 1.0f}, "212428ff"},
      {{-1.0f, 2.0f, nan, 0.5f}, "00ff0080"},  // clamped; not a number is 0
      {{0.0019f, 0.002f, 1.0f, 0.0f}, "0001ff00"},  // rounded to the nearest byte
  };
  for (const Row& r : rows) EXPECT_EQ(ColorKey::hex(r.c), r.hex);
  EXPECT_EQ(ColorKey::material("steel", Vec4(1.0f)), "steel|ffffffff");
}

}  // namespace
}  // namespace quorl
