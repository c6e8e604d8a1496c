/*
 * Checks how the quality setting, the renderer and the process's role become a level, feature
 * gates, global rendering settings and viewport settings. Tests of the rules fill a GfxInputs by
 * hand and so stay clear of global state; one test reads the live values from G and puts them
 * back. The push of global settings remembers the last level it applied and reports through a
 * sink, so its fixture resets the one and installs the other before every test. Textures are
 * loaded from a temporary asset root.
 */
#include "arena/gfx.h"

#include "core/config/g.h"

#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace quorl {
namespace {

using RK = RendererKind;
using M = ViewportSettings::Msaa;
using A = ViewportSettings::Anisotropy;

// quality is a Value and not an int, so that tests can pass strings, fractions, NaN or nothing,
// just as a settings file might hold. The other inputs keep their defaults.
GfxInputs inputs(Value quality, RK kind = RK::FORWARD_PLUS, bool server = false) {
  GfxInputs in;
  in.renderer = kind;
  in.server_process = server;
  in.quality = std::move(quality);
  return in;
}

// The reduced renderers stop at level 2. hd needs FORWARD_PLUS, level 2 or more and no server, and
// ultra needs level 3 on top. A server keeps its level and loses only the two gates, while MOBILE
// at level 2 has no hd despite the level.
TEST(Gfx, GateTable) {
  struct Row {
    int quality;
    RK kind;
    bool server;
    int level, max;
    bool hd, ultra;
  };
  const Row rows[] = {
      {0, RK::FORWARD_PLUS, false, 0, 3, false, false},  {1, RK::FORWARD_PLUS, false, 1, 3, false, false},
      {2, RK::FORWARD_PLUS, false, 2, 3, true, false},   {3, RK::FORWARD_PLUS, false, 3, 3, true, true},
      {0, RK::FORWARD_PLUS, true, 0, 3, false, false},   {2, RK::FORWARD_PLUS, true, 2, 3, false, false},
      {3, RK::FORWARD_PLUS, true, 3, 3, false, false},   {0, RK::MOBILE, false, 0, 2, false, false},
      {2, RK::MOBILE, false, 2, 2, false, false},        {3, RK::MOBILE, false, 2, 2, false, false},
      {3, RK::MOBILE, true, 2, 2, false, false},         {1, RK::COMPATIBILITY, false, 1, 2, false, false},
      {3, RK::COMPATIBILITY, false, 2, 2, false, false}, {3, RK::COMPATIBILITY, true, 2, 2, false, false},
  };
  for (const Row& r : rows) {
    GfxInputs in = inputs(r.quality, r.kind, r.server);
    SCOPED_TRACE(testing::Message() << "quality " << r.quality << " kind " << int(r.kind) << " server " << r.server);
    EXPECT_EQ(Gfx::level(in), r.level);
    EXPECT_EQ(Gfx::max_level(in), r.max);
    EXPECT_EQ(Gfx::hd(in), r.hd);
    EXPECT_EQ(Gfx::ultra(in), r.ultra);
    EXPECT_EQ(Gfx::forward_plus(in), r.kind == RK::FORWARD_PLUS);
  }
}

// Clamping has to come first because converting a double such as 1e300 to int is undefined in C++.
// Clamped first, it becomes 3, while 2.9 passes the clamp and is cut to 2. A numeric NaN and a
// missing value both give the highest level, but text that is not a number, including "nan", gives
// 0.
TEST(Gfx, QualityIsClampedBeforeItBecomesWhole) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    Value quality;
    int full, reduced;
  };
  const Row rows[] = {
      {Value(std::nan("")), 3, 2}, {Value(-5), 0, 0},     {Value(99), 3, 2},   {Value(inf), 3, 2},
      {Value(-inf), 0, 0},         {Value(1e300), 3, 2},  {Value(2.9), 2, 2},  {Value(-0.5), 0, 0},
      {Value("2"), 2, 2},          {Value("junk"), 0, 0}, {Value("nan"), 0, 0}, {Value(), 3, 2},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Gfx::level(inputs(r.quality)), r.full) << r.quality.as_float();
    EXPECT_EQ(Gfx::level(inputs(r.quality, RK::MOBILE)), r.reduced) << r.quality.as_float();
  }
}

struct GfxPush : testing::Test {
  void SetUp() override {
    // The last applied level outlives a single test; without the reset, a push could be skipped as
    // a repeat of one made by an earlier test.
    Gfx::reset_applied_for_test();
    Gfx::set_global_sink([this](const RenderingSettings& s) { pushed.push_back(s); });
  }
  // The sink holds a pointer to this fixture, so it has to be removed before the fixture goes
  // away.
  void TearDown() override { Gfx::set_global_sink(nullptr); }
  std::vector<RenderingSettings> pushed;
};

// A push is skipped only when the level equals the last one applied. Going 0, 0, 2, 0, -3 pushes
// three times: the second 0 is a repeat, and -3 clamps to the level 0 already in force.
TEST_F(GfxPush, PushesOncePerChangeOfLevel) {
  EXPECT_TRUE(Gfx::apply_global(inputs(0)));  // the first push happens at any level
  EXPECT_FALSE(Gfx::apply_global(inputs(0)));
  EXPECT_TRUE(Gfx::apply_global(inputs(2)));
  EXPECT_TRUE(Gfx::apply_global(inputs(0)));
  EXPECT_FALSE(Gfx::apply_global(inputs(-3)));  // still level 0
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[0], Gfx::global_row(0, RK::FORWARD_PLUS));
  EXPECT_EQ(pushed[1], Gfx::global_row(2, RK::FORWARD_PLUS));
  EXPECT_EQ(Gfx::applied(), 0);
}

TEST_F(GfxPush, ServerAndHeadlessPushNothing) {
  EXPECT_FALSE(Gfx::apply_global(inputs(3, RK::FORWARD_PLUS, true)));
  GfxInputs headless = inputs(3);
  headless.has_display = false;
  EXPECT_FALSE(Gfx::apply_global(headless));
  EXPECT_TRUE(pushed.empty());
  // Refused pushes leave the marker at its reset value. It matches none of the levels 0 to 3, so
  // the first real push will not be taken for a repeat.
  EXPECT_EQ(Gfx::applied(), -2);
}

TEST_F(GfxPush, ReducedRendererSetsOnlyTheDirectionalAtlas) {
  EXPECT_TRUE(Gfx::apply_global(inputs(3, RK::COMPATIBILITY)));
  ASSERT_EQ(pushed.size(), 1u);
  // Compares with an otherwise default object, so any further setting filled in for this renderer
  // would fail the test. The 2048 is fixed here; FORWARD_PLUS would get 4096 at level 2.
  RenderingSettings only;
  only.directional_shadow_size = 2048;
  EXPECT_EQ(pushed[0], only);
}

TEST(Gfx, GlobalRows) {
  using Q = RenderQuality;
  const int atlas[4] = {2048, 2048, 4096, 8192};
  for (int q = 0; q < 4; ++q) {
    RenderingSettings r = Gfx::global_row(q, RK::FORWARD_PLUS);
    EXPECT_EQ(r.directional_shadow_size, atlas[q]);
    // These must hold a value before the checks below dereference them, hence an assertion that
    // ends the test.
    ASSERT_TRUE(r.ssao && r.volumetric_fog && r.roughness_limiter);
    EXPECT_EQ(r.ssao->fadeout_from, 50.0f);
    EXPECT_EQ(r.ssao->fadeout_to, 300.0f);
    EXPECT_EQ(r.glow_bicubic_upscale, q >= 2);
    EXPECT_EQ(r.roughness_limiter->enabled, q >= 2);
    EXPECT_EQ(r.decal_filter,
              q >= 2 ? TextureFilter::LINEAR_MIPMAPS_ANISOTROPIC : TextureFilter::LINEAR_MIPMAPS);
    // the expensive features are left alone below the top level
    bool top = q == 3;
    // An empty optional means that the setting is not pushed, so these tell apart leaving a
    // feature alone and pushing a low value for it.
    EXPECT_EQ(r.ssil.has_value(), top);
    EXPECT_EQ(r.sdfgi.has_value(), top);
    EXPECT_EQ(r.volumetric_fog_filter.has_value(), top);
    EXPECT_EQ(r.subsurface_scattering.has_value(), top);
    EXPECT_EQ(r.depth_of_field.has_value(), top);
  }
  RenderingSettings low = Gfx::global_row(0, RK::FORWARD_PLUS), ultra = Gfx::global_row(3, RK::FORWARD_PLUS);
  EXPECT_EQ(low.directional_soft_shadow, Q::VERY_LOW);
  EXPECT_EQ(ultra.directional_soft_shadow, Q::ULTRA);
  // At the top level the two kinds of soft shadow differ: directional ones go to ULTRA, positional
  // ones stop at HIGH.
  EXPECT_EQ(ultra.positional_soft_shadow, Q::HIGH);
  EXPECT_EQ(low.ssao->quality, Q::MEDIUM);
  EXPECT_TRUE(low.ssao->half_size);
  EXPECT_EQ(ultra.ssao->quality, Q::ULTRA);
  EXPECT_FALSE(ultra.ssao->half_size);
  EXPECT_EQ(ultra.ssao->blur_passes, 3);
  EXPECT_EQ(ultra.volumetric_fog->size, 160);
  EXPECT_EQ(ultra.volumetric_fog->depth, 128);
  EXPECT_EQ(low.volumetric_fog->size, 64);
  EXPECT_EQ(ultra.ssr_half_size, false);
  EXPECT_EQ(ultra.sdfgi->rays, 64);
  EXPECT_EQ(ultra.sdfgi->frames_to_converge, 20);
  EXPECT_EQ(ultra.sdfgi->frames_to_update_lights, 4);
  EXPECT_EQ(ultra.ssil->blur_passes, 4);
  // out-of-range levels never index past the table
  EXPECT_EQ(Gfx::global_row(9, RK::FORWARD_PLUS), ultra);
  EXPECT_EQ(Gfx::global_row(-4, RK::FORWARD_PLUS), low);
}

// The rows do not simply rise with the level: from 2 to 3, multisampling drops from X4 to X2 and
// SMAA goes off, while TAA takes over along with a bias of -0.5 towards sharper mipmaps.
TEST(Gfx, ViewportRows) {
  struct Row {
    int q;
    M msaa;
    bool taa, smaa, deband;
    A aniso;
    int atlas;
    float lod, bias;
  };
  const Row rows[] = {
      {0, M::OFF, false, false, false, A::X2, 1024, 1.0f, 0.0f},
      {1, M::X2, false, false, false, A::X4, 2048, 1.0f, 0.0f},
      {2, M::X4, false, true, true, A::X8, 4096, 1.0f, 0.0f},
      {3, M::X2, true, false, true, A::X16, 8192, 0.0f, -0.5f},
  };
  for (const Row& r : rows) {
    ViewportSettings v;
    // Set to something other than the usual 1 beforehand, so that a setup which overwrote the
    // scale would show.
    v.scale_3d = 0.75f;
    Gfx::setup_viewport(inputs(r.q), v);
    SCOPED_TRACE(r.q);
    EXPECT_EQ(v.msaa_3d, r.msaa);
    EXPECT_EQ(v.taa, r.taa);
    EXPECT_EQ(v.smaa, r.smaa);
    EXPECT_EQ(v.debanding, r.deband);
    EXPECT_EQ(v.anisotropy, r.aniso);
    EXPECT_EQ(v.positional_shadow_atlas_size, r.atlas);
    EXPECT_EQ(v.mesh_lod_threshold, r.lod);
    EXPECT_EQ(v.texture_mipmap_bias, r.bias);
    EXPECT_EQ(v.scale_3d, 0.75f);  // not the quality's business
  }
}

// The aniso argument is a step from 0 to 4 and not a factor: 1 is X2, 2 is X4 and 4 is X16. It is
// clamped and cut to a whole number, so "7" gives X16 and "2.9" gives X4, and text that is no
// number gives OFF. When present it overrides the quality's own choice. fast turns off
// multisampling and SMAA but leaves TAA as the level set it.
TEST(Gfx, ViewportRunArguments) {
  struct Row {
    const char* aniso;  // nullptr: absent
    bool fast;
    int quality;
    A expect_aniso;
    M expect_msaa;
    bool expect_smaa, expect_taa;
  };
  const Row rows[] = {
      {"0", false, 2, A::OFF, M::X4, true, false},   {"4", false, 0, A::X16, M::OFF, false, false},
      {"7", false, 2, A::X16, M::X4, true, false},   {"-3", false, 2, A::OFF, M::X4, true, false},
      {"2.9", false, 2, A::X4, M::X4, true, false},  {"nan", false, 2, A::OFF, M::X4, true, false},
      {"1e99", false, 2, A::X16, M::X4, true, false}, {"junk", false, 2, A::OFF, M::X4, true, false},
      {nullptr, true, 2, A::X8, M::OFF, false, false}, {nullptr, true, 3, A::X16, M::OFF, false, true},
  };
  for (const Row& r : rows) {
    GfxInputs in = inputs(r.quality);
    // Assigned only when the row has a text, because an absent argument keeps the quality's filter
    // while an unreadable one turns it off.
    if (r.aniso) in.aniso = r.aniso;
    in.fast = r.fast;
    ViewportSettings v;
    Gfx::setup_viewport(in, v);
    SCOPED_TRACE(testing::Message() << (r.aniso ? r.aniso : "-") << " fast " << r.fast << " q " << r.quality);
    EXPECT_EQ(v.anisotropy, r.expect_aniso);
    EXPECT_EQ(v.msaa_3d, r.expect_msaa);
    EXPECT_EQ(v.smaa, r.expect_smaa);
    EXPECT_EQ(v.taa, r.expect_taa);
  }
}

TEST(Gfx, ReducedViewportOnlySetsMultisampling) {
  // Quality 3 expects the same X4 as 2, since this renderer's level is capped at 2.
  const M expect[4] = {M::OFF, M::X2, M::X4, M::X4};
  for (int q = 0; q < 4; ++q) {
    GfxInputs in = inputs(q, RK::MOBILE);
    in.aniso = "4";
    in.fast = true;  // neither argument applies here
    ViewportSettings v, before;
    // X8 is a value that no level expects, so even the OFF case proves that the field was written.
    before.msaa_3d = v.msaa_3d = M::X8;
    Gfx::setup_viewport(in, v);
    EXPECT_EQ(v.msaa_3d, expect[q]) << q;
    // With the one permitted change undone, comparing the whole struct shows that no other field
    // was touched.
    v.msaa_3d = before.msaa_3d;
    EXPECT_EQ(v, before) << q;
  }
}

TEST(Gfx, DynamicDisablesGiBelowTheObjectOnly) {
  Node3D root("root");
  auto* gun = root.make_child<Node3D>("gun");
  auto* body = gun->make_child<MeshInstance3D>("body");
  // A plain Node in the middle, with no geometry and no transform, checks that the walk goes on
  // through nodes it has nothing to set on.
  auto* plain = gun->make_child<Node>("plain");
  auto* deep = plain->make_child<MultiMeshInstance3D>("deep");
  auto* other = root.make_child<MeshInstance3D>("other");
  Gfx::dynamic(gun);
  using GI = GeometryInstance3D::GiMode;
  EXPECT_EQ(body->gi_mode(), GI::DISABLED);
  EXPECT_EQ(deep->gi_mode(), GI::DISABLED);
  // A sibling of the gun keeps its STATIC mode, so the walk must start at the given node and not
  // at its root.
  EXPECT_EQ(other->gi_mode(), GI::STATIC);
  Gfx::dynamic(nullptr);  // harmless
}

// The overloads without arguments gather their inputs from G and the platform at each call, so a
// changed global takes effect at the next question without any refresh.
TEST(Gfx, LiveInputsReadG) {
  Value saved_settings = G::settings;
  bool saved_server = G::server_mode;
  auto saved_args = G::test_args;
  Gfx::set_platform(RK::FORWARD_PLUS, true);
  G::settings.set("quality", 2);
  G::server_mode = false;
  G::test_args = {{"fast", ""}, {"aniso", "1"}};
  EXPECT_EQ(Gfx::level(), 2);
  EXPECT_TRUE(Gfx::hd());
  EXPECT_FALSE(Gfx::ultra());
  ViewportSettings v;
  Gfx::setup_viewport(v);
  EXPECT_EQ(v.msaa_3d, M::OFF);  // "fast" with an empty value still counts
  // Quality 2 alone would give X8; the argument "1" replaces it with X2.
  EXPECT_EQ(v.anisotropy, A::X2);
  G::server_mode = true;
  EXPECT_FALSE(Gfx::hd());
  Gfx::set_platform(RK::MOBILE, true);
  G::server_mode = false;
  // The setting asks for 3, but MOBILE caps the level at 2.
  G::settings.set("quality", 3);
  EXPECT_EQ(Gfx::max_level(), 2);
  EXPECT_EQ(Gfx::level(), 2);
  Gfx::set_platform(RK::FORWARD_PLUS, true);
  // The checks above are all EXPECT, which do not leave the function on failure, so the globals
  // are put back either way and later tests see their own values.
  G::settings = saved_settings;
  G::server_mode = saved_server;
  G::test_args = saved_args;
}


struct GfxTex : testing::Test {
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("quorl_gfx_tex_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ultra" / "tex");
    // The asset root is shared by the whole process, so the old one is kept and restored before
    // the folder is deleted.
    old_root = Gfx::asset_root();
    Gfx::set_asset_root(dir);
  }
  void TearDown() override {
    Gfx::set_asset_root(old_root);
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& rel, const std::string& bytes) {
    // Binary mode stops newline translation, which on some platforms would alter the bytes of an
    // image header.
    std::ofstream f(dir / rel, std::ios::binary);
    f << bytes;
  }
  std::filesystem::path dir, old_root;
};

// Every failure gives a null image instead of an error: no file, no image data, an empty file, or
// a valid start with a broken body. The truncated WebP needs its explicit length of 20 because its
// header contains zero bytes; it announces 20 bytes of picture data and only 14 follow.
TEST_F(GfxTex, MissingOrBrokenFilesGiveNothing) {
  EXPECT_EQ(Gfx::load_tex("ultra/tex/macro.webp"), nullptr);
  write("ultra/tex/junk.webp", "this is not an image at all");
  write("ultra/tex/empty.webp", "");
  // a plausible container header with a broken body
  write("ultra/tex/trunc.webp", std::string("RIFF\x20\x00\x00\x00WEBPVP8 \x14\x00\x00\x00", 20) + "garbagegarbage");
  write("ultra/tex/junk.png", "\x89PNG\r\n\x1a\n broken");
  for (const char* p : {"ultra/tex/junk.webp", "ultra/tex/empty.webp", "ultra/tex/trunc.webp", "ultra/tex/junk.png"})
    EXPECT_EQ(Gfx::load_tex(p), nullptr) << p;
  // a folder named like a texture is not a texture
  std::filesystem::create_directories(dir / "ultra" / "tex" / "dir.webp");
  // The path exists here, so testing for existence alone would not be enough to refuse it.
  EXPECT_EQ(Gfx::load_tex("ultra/tex/dir.webp"), nullptr);
}

TEST_F(GfxTex, DecodableFileLoads) {
  // Width and height differ, so mixing them up would fail the size check or put pixel (2, 1), the
  // last one, out of range.
  Image img(3, 2, Image::Format::RGBA8);
  img.fill({0.0f, 1.0f, 0.0f, 1.0f});
  ASSERT_TRUE(img.save_png(dir / "ultra" / "tex" / "ok.png").is_ok());
  ImageRef t = Gfx::load_tex("ultra/tex/ok.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->get_pixel(2, 1), Vec4(0, 1, 0, 1));
  // The picture was saved without asking for mipmaps, so the flag comes from load_tex.
  EXPECT_TRUE(t->mipmaps);
  // absolute paths are taken as they are
  EXPECT_NE(Gfx::load_tex(dir / "ultra" / "tex" / "ok.png"), nullptr);
}

}  // namespace
}  // namespace quorl
