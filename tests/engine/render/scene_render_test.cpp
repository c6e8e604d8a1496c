// Pixel tests of the 3D renderer: lighting, render layers, shadows, fog,
// split-screen, interpolation, worlds that are never drawn, shader files.
#include "render_test_util.h"
#include "support/test_output.h"

#include "engine/mesh/shader_material.h"
#include "engine/scene/directional_light_3d.h"
#include "engine/scene/label_3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/omni_light_3d.h"
#include "engine/scene/spot_light_3d.h"

namespace quorl::test {
namespace {

class SceneRender : public RenderFixture {
 protected:
  // A 2 m box on a floor seen straight down (orthographic, 12 m from top to
  // bottom, +x to the right) under a sun 45 degrees toward +x: the box's
  // shadow covers x from 1 to 3 on the ground.
  DirectionalLight3D* box_under_sun(Camera3D*& cam) {
    flat_env(world, Vec3(0.0f));
    box(world, {0.0f, -0.05f, 0.0f}, {30.0f, 0.1f, 30.0f}, mat({0.8f, 0.8f, 0.8f}));
    caster = box(world, {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, mat({0.8f, 0.8f, 0.8f}));
    cam = camera(world, {0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    cam->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {0.0f, 20.0f, 0.0f}));
    cam->edit().projection = CameraData::Projection::ORTHOGONAL;
    cam->edit().size = 12.0f;
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(Transform(Basis::looking_at(safe_normalized({1.0f, -1.0f, 0.0f})), Vec3(0.0f)));
    sun->edit().shadow_enabled = true;
    sun->edit().shadow_max_distance = 40.0f;
    return sun;
  }
  MeshInstance3D* caster = nullptr;  // the box of box_under_sun
};

TEST_F(SceneRender, LitBoxShowsItsColourAndTheClearColourAround) {
  renderer->set_clear_color(Vec4(0.2f, 0.3f, 0.4f, 1.0f));
  auto* we = world->make_child<WorldEnvironment>();
  we->edit_environment().ambient.source = Environment::AmbientSource::DISABLED;  // background stays CLEAR_COLOR
  box(world, Vec3(0.0f), Vec3(1.0f), mat({0.8f, 0.1f, 0.1f}));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  auto* sun = world->make_child<DirectionalLight3D>();
  sun->set_transform(Transform(Basis::looking_at({0.0f, 0.0f, -1.0f}), Vec3(0.0f)));  // straight onto the +z face
  renderer->add_target(world);
  Image img = frame();
  ASSERT_EQ(img.width(), W);
  Vec3 centre = px(img, W / 2, H / 2);
  // A white light of energy 1 square on a matte face gives about the albedo.
  EXPECT_GT(centre.r, 215.0f);
  EXPECT_LT(centre.g, 110.0f);
  EXPECT_LT(centre.b, 110.0f);
  EXPECT_GT(centre.r, centre.g * 2.0f);
  EXPECT_PIXEL_NEAR(px(img, 2, 2), expect_srgb({0.2f, 0.3f, 0.4f}), 2.0f);
  EXPECT_PIXEL_NEAR(px(img, W - 3, H - 3), expect_srgb({0.2f, 0.3f, 0.4f}), 2.0f);

  // Without the light only the (disabled) ambient remains: the face goes dark.
  sun->set_visible(false);
  EXPECT_LT(px(frame(), W / 2, H / 2).r, 40.0f);
}

// Textured and plain standard materials in one frame take different builds
// of the shader: the plain one must not lose the other's picture, lit or unlit.
TEST_F(SceneRender, TexturedAndPlainStandardMaterialsShareAFrame) {
  for (bool unshaded : {false, true}) {
    SCOPED_TRACE(unshaded ? "unlit" : "lit");
    tree = std::make_unique<SceneTree>();
    world = tree->root()->make_child<World3D>("world");
    flat_env(world, Vec3(0.0f));
    auto red = std::make_shared<Image>(4, 4, Image::Format::RGBA8);
    red->fill(Vec4(0.9f, 0.05f, 0.05f, 1.0f));
    auto textured = mat(Vec3(1.0f), unshaded);
    textured->albedo_texture = red;
    // the plain box is nearer, so it is drawn first
    box(world, {-1.2f, 0.0f, 0.0f}, Vec3(1.5f), textured);
    box(world, {1.2f, 0.0f, 0.5f}, Vec3(1.5f), mat(Vec3(0.8f), unshaded));
    camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(Transform(Basis::looking_at({0.0f, 0.0f, -1.0f}), Vec3(0.0f)));
    renderer->add_target(world);
    const Image img = frame();
    test::save_step(img, unshaded ? "unlit" : "lit");
    const Vec3 left = px(img, W / 2 - W / 5, H / 2), right = px(img, W / 2 + W / 5, H / 2);
    EXPECT_GT(left.r, 150.0f);
    EXPECT_GT(left.r, left.g * 2.5f) << "the texture's red";
    EXPECT_GT(right.g, 150.0f);
    EXPECT_NEAR(right.r, right.g, 3.0f) << "the plain box stays grey";
    renderer->remove_target(renderer->targets()[0]);
  }
}

TEST_F(SceneRender, CameraCullMaskHidesALayer) {
  flat_env(world, Vec3(0.0f));
  box(world, {-1.0f, 0.0f, 0.0f}, Vec3(1.0f), mat({1.0f, 0.0f, 0.0f}, true));
  auto* second = box(world, {1.0f, 0.0f, 0.0f}, Vec3(1.0f), mat({0.0f, 1.0f, 0.0f}, true));
  second->set_layers(1u << 1);
  Camera3D* cam = camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  // screen x of the two boxes at a depth of 4 m with a 75 degree camera
  float half_w = 4.0f * std::tan(deg_to_rad(37.5f)) * float(W) / float(H);
  int left = int((-1.0f / half_w * 0.5f + 0.5f) * W), right = int((1.0f / half_w * 0.5f + 0.5f) * W);

  Image all = frame();
  EXPECT_PIXEL_NEAR(px(all, left, H / 2), Vec3(255, 0, 0), 2.0f);
  EXPECT_PIXEL_NEAR(px(all, right, H / 2), Vec3(0, 255, 0), 2.0f);

  cam->edit().cull_mask = GeometryInstance3D::LAYER_MASK_ALL & ~(1u << 1);
  Image masked = frame();
  EXPECT_PIXEL_NEAR(px(masked, left, H / 2), Vec3(255, 0, 0), 2.0f);
  EXPECT_PIXEL_NEAR(px(masked, right, H / 2), Vec3(0.0f), 2.0f);
  EXPECT_EQ(renderer->frame_stats().objects_culled, 1);

  // Layer 20 is the last one: an object there is shown only by a mask holding bit 19.
  second->set_layers(1u << 19);
  cam->edit().cull_mask = 1u << 19;
  Image only_last = frame();
  EXPECT_PIXEL_NEAR(px(only_last, left, H / 2), Vec3(0.0f), 2.0f);
  EXPECT_PIXEL_NEAR(px(only_last, right, H / 2), Vec3(0, 255, 0), 2.0f);
}

TEST_F(SceneRender, SunShadowDarkensTheGroundBehindABox) {
  Camera3D* cam = nullptr;
  DirectionalLight3D* sun = box_under_sun(cam);
  renderer->add_target(world);
  // 8 pixels per metre
  auto screen_x = [](float x) { return int(W / 2 + x * 8.0f); };

  Image img = frame();
  float shadowed = px(img, screen_x(2.0f), H / 2).r;
  float lit = px(img, screen_x(-3.0f), H / 2).r;
  EXPECT_GT(lit, 150.0f);
  EXPECT_LT(shadowed, lit * 0.5f) << "lit " << lit;
  EXPECT_GE(renderer->frame_stats().cascades, 1);

  // each frame clears the tiles its splits use: a shadow leaves with its caster
  for (auto mode : {LightData::DirectionalShadowMode::ORTHOGONAL, LightData::DirectionalShadowMode::PARALLEL_2_SPLITS,
                    LightData::DirectionalShadowMode::PARALLEL_4_SPLITS}) {
    sun->edit().shadow_mode = mode;
    caster->set_visible(true);
    EXPECT_LT(px(frame(), screen_x(2.0f), H / 2).r, lit * 0.5f) << int(mode);
    caster->set_visible(false);
    EXPECT_NEAR(px(frame(), screen_x(2.0f), H / 2).r, lit, 3.0f) << int(mode);
  }
  caster->set_visible(true);

  sun->edit().shadow_enabled = false;
  EXPECT_NEAR(px(frame(), screen_x(2.0f), H / 2).r, lit, 3.0f);
}

// A view that fills part of the window draws its shadows into a smaller part
// of the atlas; they must still land where the full view has them, also when
// a whole-window view shares the atlas in the same frame.
TEST_F(SceneRender, SunShadowFallsInTheSameSpotInAQuarterView) {
  Camera3D* cam = nullptr;
  DirectionalLight3D* sun = box_under_sun(cam);
  auto quarter = renderer->add_target(world);
  quarter->rect = RenderTarget::split_rect(0, 4);
  quarter->set_camera(cam);
  // the quarter view's picture: 4 pixels per metre, +x to the right
  auto at = [](const Image& img, float x) { return px(img, img.width() / 2 + int(x * 4.0f), img.height() / 2).r; };
  using Mode = LightData::DirectionalShadowMode;
  struct Case {
    const char* name;
    Mode mode;
    bool whole_view_too;
  } cases[] = {
      {"orthogonal", Mode::ORTHOGONAL, false},
      {"2_splits", Mode::PARALLEL_2_SPLITS, false},
      {"4_splits", Mode::PARALLEL_4_SPLITS, false},
      {"4_splits_beside_a_whole_view", Mode::PARALLEL_4_SPLITS, true},
  };
  std::shared_ptr<RenderTarget> whole;
  for (const Case& c : cases) {
    sun->edit().shadow_mode = c.mode;
    if (c.whole_view_too && !whole) {
      whole = renderer->add_target(world);
      whole->set_camera(cam);
    }
    frame();
    Image img = renderer->capture_target(*quarter);
    save_step(img, c.name);
    ASSERT_EQ(img.width(), W / 2) << c.name;
    float lit = at(img, -3.0f);
    EXPECT_GT(lit, 150.0f) << c.name;
    EXPECT_LT(at(img, 2.0f), lit * 0.5f) << c.name << ": lit " << lit;
    // beyond the shadow's far end the ground is lit again
    EXPECT_GT(at(img, 4.5f), lit * 0.8f) << c.name;
  }
}

// A shadowed lamp 4 m up at x = `x`, with a plate 1.5 m up whose edge is
// under the lamp: the ground at x - 1.5 is in its shadow, at x + 1.5 lit.
// Each quarter view looks straight down from under the plate (8 px a metre).
class QuarterLamps : public SceneRender {
 protected:
  void SetUp() override {
    SceneRender::SetUp();
    ground();
  }
  void ground() {
    flat_env(world, Vec3(0.0f));
    box(world, {0.0f, -0.05f, 0.0f}, {200.0f, 0.1f, 20.0f}, mat({1.0f, 1.0f, 1.0f}));
  }
  Light3D* lamp(float x, bool omni) {
    plate = box(world, {x - 1.0f, 1.5f, 0.0f}, {2.0f, 0.1f, 2.0f}, mat({1.0f, 1.0f, 1.0f}));
    Light3D* l = omni ? static_cast<Light3D*>(world->make_child<OmniLight3D>())
                      : static_cast<Light3D*>(world->make_child<SpotLight3D>());
    l->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {x, 4.0f, 0.0f}));
    LightData& ld = l->edit();
    ld.range = 6.0f;
    ld.energy = 8.0f;
    ld.spot_angle = 50.0f;
    ld.shadow_enabled = true;
    return l;
  }
  MeshInstance3D* plate = nullptr;  // of the last lamp
  std::shared_ptr<RenderTarget> view_over(float x, int slot) {
    Camera3D* c = camera(world, {x, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, false);
    c->set_transform(Transform(Basis::looking_at({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), {x, 1.0f, 0.0f}));
    c->edit().projection = CameraData::Projection::ORTHOGONAL;
    c->edit().size = 6.0f;
    auto t = renderer->add_target(world);
    t->rect = RenderTarget::split_rect(slot, 4);
    t->set_camera(c);
    return t;
  }
  // the lit and the shadowed side of the lamp under the view's middle
  void expect_shadow(const RenderTarget& t, const std::string& name) {
    Image img = renderer->capture_target(t);
    save_step(img, name);
    auto at = [&](float dx) { return px(img, img.width() / 2 + int(dx * 8.0f), img.height() / 2).r; };
    EXPECT_GT(at(1.5f), 60.0f) << name;
    EXPECT_LT(at(-1.5f), at(1.5f) * 0.2f) << name;
  }
};

// Four views over two lamps: the views that see the same lamp share its
// tiles (its casters drawn once a frame), and every view still finds its
// own lamp's shadow where it falls.
TEST_F(QuarterLamps, ViewsOfOneFrameShareALightsShadowTiles) {
  for (bool omni : {false, true}) {
    SCOPED_TRACE(omni ? "omni" : "spot");
    if (omni) {  // a world of its own
      world = tree->root()->make_child<World3D>("omni_world");
      ground();
    }
    Light3D* lamps[2] = {lamp(-20.0f, omni), lamp(20.0f, omni)};
    std::shared_ptr<RenderTarget> views[4] = {view_over(-20.0f, 0), view_over(20.0f, 1), view_over(-20.0f, 2),
                                              view_over(20.0f, 3)};
    views[2]->visible = views[3]->visible = false;
    frame();
    const int two_views = renderer->frame_stats().shadow_draw_calls;
    EXPECT_GT(two_views, 0);
    views[2]->visible = views[3]->visible = true;
    // moved a little, so that every tile is drawn again for four views
    for (Light3D* l : lamps) l->set_position(l->position() + Vec3(0.0f, 0.01f, 0.0f));
    frame();
    EXPECT_EQ(renderer->frame_stats().shadow_draw_calls, two_views);
    EXPECT_EQ(renderer->frame_stats().shadowed_lights, 4);
    for (int i = 0; i < 4; ++i) expect_shadow(*views[i], std::string(omni ? "omni_" : "spot_") + std::to_string(i));
    for (auto& v : views) renderer->remove_target(v);
  }
}

// Tiles are kept from frame to frame while nothing in them changes: a still
// frame draws no caster again, and a caster that moves takes its shadow
// along, for the sun's splits and a lamp's tiles alike.
TEST_F(QuarterLamps, ShadowsAreDrawnAgainOnlyWhenTheirCastersMove) {
  for (bool omni : {false, true}) {
    SCOPED_TRACE(omni ? "omni" : "spot");
    world = tree->root()->make_child<World3D>(omni ? "omni_world" : "spot_world");
    ground();
    lamp(0.0f, omni);
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_transform(Transform(Basis::looking_at(safe_normalized({0.3f, -1.0f, 0.0f})), Vec3(0.0f)));
    sun->edit().energy = 0.05f;  // dim beside the lamp, but its splits are drawn
    sun->edit().shadow_enabled = true;
    sun->edit().shadow_mode = LightData::DirectionalShadowMode::PARALLEL_4_SPLITS;
    auto v = view_over(0.0f, 0);
    frame();
    EXPECT_GT(renderer->frame_stats().shadow_draw_calls, 0);
    expect_shadow(*v, "first");
    frame();
    EXPECT_EQ(renderer->frame_stats().shadow_draw_calls, 0);
    expect_shadow(*v, "still");
    // the plate over to the other side of the lamp: the shadow follows it
    plate->set_position(plate->position() + Vec3(2.0f, 0.0f, 0.0f));
    frame();
    EXPECT_GT(renderer->frame_stats().shadow_draw_calls, 0);
    Image img = renderer->capture_target(*v);
    save_step(img, std::string(omni ? "omni" : "spot") + "_moved");
    auto at = [&](float dx) { return px(img, img.width() / 2 + int(dx * 8.0f), img.height() / 2).r; };
    EXPECT_GT(at(-1.5f), 60.0f);
    EXPECT_LT(at(1.5f), at(-1.5f) * 0.2f);
    renderer->remove_target(v);
  }
}

// Two views whose lights together need more tiles than the atlas has: the
// second view starts the atlas over for itself rather than lose the shadows
// of its farthest lights.
TEST_F(QuarterLamps, AViewWhoseLightsDoNotFitBesideTheOthersStillShadowsThemAll) {
  for (float x : {-20.0f, 20.0f}) {
    // five omni lights under the ground, nearer the camera than the lamp:
    // they take 30 tiles first and light nothing the view sees
    for (int i = 0; i < 5; ++i) {
      auto* l = world->make_child<OmniLight3D>();
      l->set_position({x - 1.0f + 0.5f * float(i), -1.0f, 1.0f});
      l->edit().range = 3.0f;
      l->edit().shadow_enabled = true;
    }
    lamp(x, true);
  }
  auto a = view_over(-20.0f, 0);
  auto b = view_over(20.0f, 1);
  frame();
  EXPECT_EQ(renderer->frame_stats().shadowed_lights, 12);
  expect_shadow(*a, "first_view");
  expect_shadow(*b, "second_view");
}

TEST_F(SceneRender, FogPullsAFarObjectTowardTheFogColour) {
  auto* we = flat_env(world, Vec3(0.0f));
  box(world, {-1.2f, 0.0f, -4.0f}, Vec3(1.0f), mat({1.0f, 0.0f, 0.0f}, true));
  box(world, {12.0f, 0.0f, -40.0f}, Vec3(10.0f), mat({1.0f, 0.0f, 0.0f}, true));
  Camera3D* cam = camera(world, Vec3(0.0f), {0.0f, 0.0f, -1.0f});
  cam->edit().fov = 60.0f;
  renderer->add_target(world);
  float aspect = float(W) / float(H);
  int near_x = int((-1.2f / (4.0f * std::tan(deg_to_rad(30.0f)) * aspect) * 0.5f + 0.5f) * W);
  int far_x = int((12.0f / (35.0f * std::tan(deg_to_rad(30.0f)) * aspect) * 0.5f + 0.5f) * W);

  Image clear = frame();
  EXPECT_PIXEL_NEAR(px(clear, far_x, H / 2), Vec3(255, 0, 0), 2.0f);
  EXPECT_PIXEL_NEAR(px(clear, near_x, H / 2), Vec3(255, 0, 0), 2.0f);

  Environment& e = we->edit_environment();
  e.fog.enabled = true;
  e.fog.light_color = Vec3(0.0f, 0.0f, 1.0f);
  e.fog.density = 0.03f;
  e.fog.sky_affect = 0.0f;
  Image fog = frame();
  Vec3 far = px(fog, far_x, H / 2), near = px(fog, near_x, H / 2);
  // 35 m of fog at 0.03: about 65 % fog colour; 3.5 m: about 10 %
  EXPECT_GT(far.b, 150.0f);
  EXPECT_LT(far.r, 200.0f);
  EXPECT_GT(near.r, 235.0f);
  EXPECT_LT(near.b, 120.0f);
  EXPECT_GT(far.b - near.b, 60.0f);

  // Height fog adds density below its height: the same far box sinks deeper into it.
  e.fog.density = 0.005f;
  Image thin = frame();
  e.fog.height = 10.0f;
  e.fog.height_density = 0.01f;
  Image low = frame();
  EXPECT_GT(px(low, far_x, H / 2).b, px(thin, far_x, H / 2).b + 20.0f);
}

TEST_F(SceneRender, TwoSplitScreenTargetsShowTwoCameras) {
  flat_env(world, Vec3(0.0f));
  box(world, {-10.0f, 0.0f, 0.0f}, Vec3(2.0f), mat({1.0f, 0.0f, 0.0f}, true));
  box(world, {10.0f, 0.0f, 0.0f}, Vec3(2.0f), mat({0.0f, 0.0f, 1.0f}, true));
  Camera3D* a = camera(world, {-10.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f});
  Camera3D* b = camera(world, {10.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, false);
  auto left = renderer->add_target(world);
  auto right = renderer->add_target(world);
  left->rect = RenderTarget::split_rect(0, 2);
  right->rect = RenderTarget::split_rect(1, 2);
  left->set_camera(a);
  right->set_camera(b);
  right->settings().scale_3d = 0.5f;  // a player view may render at a lower scale

  Image img = frame();
  EXPECT_PIXEL_NEAR(px(img, W / 4, H / 2), Vec3(255, 0, 0), 2.0f);
  EXPECT_PIXEL_NEAR(px(img, 3 * W / 4, H / 2), Vec3(0, 0, 255), 3.0f);
  // each half shows only its own box
  EXPECT_LT(px(img, W / 4, H / 2).b, 2.0f);
  EXPECT_LT(px(img, 3 * W / 4, H / 2).r, 2.0f);
  int w = 0, h = 0;
  right->internal_size(W, H, w, h);
  EXPECT_EQ(w, W / 4);
  EXPECT_EQ(renderer->capture_target(*right).width(), W / 4);

  // The four-player layout uses quarters.
  TargetRect q = RenderTarget::split_rect(3, 4);
  EXPECT_FLOAT_EQ(q.x, 0.5f);
  EXPECT_FLOAT_EQ(q.y, 0.5f);
  EXPECT_FLOAT_EQ(q.w, 0.5f);
}

// Moves 2 m along x each fixed step.
class Mover : public MeshInstance3D {
 public:
  using MeshInstance3D::MeshInstance3D;

 protected:
  void _physics_process(double) override { translate({2.0f, 0.0f, 0.0f}); }
};

TEST_F(SceneRender, InterpolatedNodeIsDrawnBetweenItsStepTransforms) {
  flat_env(world, Vec3(0.0f));
  auto* m = world->make_child<Mover>("mover", PrimitiveMesh::mesh(PrimitiveMesh::box({0.5f, 0.5f, 0.5f})));
  m->set_material_override(mat({1.0f, 1.0f, 1.0f}, true));
  m->set_position({-2.0f, 0.0f, 0.0f});
  m->set_physics_interpolated(true);
  // a child follows its interpolated parent
  auto* child = box(m, {0.0f, 1.5f, 0.0f}, {0.5f, 0.5f, 0.5f}, mat({0.0f, 1.0f, 0.0f}, true));
  (void)child;
  Camera3D* cam = camera(world, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f});
  cam->edit().projection = CameraData::Projection::ORTHOGONAL;
  cam->edit().size = 12.0f;  // 8 pixels per metre
  renderer->add_target(world);
  auto sx = [](float x) { return int(W / 2 + x * 8.0f); };
  int y_child = int(H / 2 - 1.5f * 8.0f);

  tree->step_lockstep();  // -2 -> 0
  ASSERT_FLOAT_EQ(m->position().x, 0.0f);
  auto at = [&](float blend) {
    renderer->render_frame(blend);
    return renderer->capture_window();
  };
  Image half = at(0.5f);
  EXPECT_GT(px(half, sx(-1.0f), H / 2).r, 250.0f);
  EXPECT_LT(px(half, sx(-2.0f), H / 2).r, 5.0f);
  EXPECT_LT(px(half, sx(0.0f), H / 2).r, 5.0f);
  EXPECT_GT(px(half, sx(-1.0f), y_child).g, 250.0f);

  Image start = at(0.0f);
  EXPECT_GT(px(start, sx(-2.0f), H / 2).r, 250.0f);
  Image end = at(1.0f);
  EXPECT_GT(px(end, sx(0.0f), H / 2).r, 250.0f);

  // A teleport resets the blend: drawn at once at the new place.
  m->set_position({3.0f, 0.0f, 0.0f});
  m->reset_physics_interpolation();
  Image jumped = at(0.5f);
  EXPECT_GT(px(jumped, sx(3.0f), H / 2).r, 250.0f);
  EXPECT_LT(px(jumped, sx(1.5f), H / 2).r, 5.0f);
}

TEST_F(SceneRender, NestedServerWorldIsNeverDrawn) {
  flat_env(world, Vec3(0.0f));
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  auto* server = world->make_child<World3D>("server_world");
  box(server, Vec3(0.0f), Vec3(2.0f), mat({1.0f, 1.0f, 1.0f}, true));
  renderer->add_target(world);
  EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), Vec3(0.0f), 2.0f);
  EXPECT_EQ(renderer->frame_stats().objects_drawn, 0);

  // The same box in the drawn world shows, so the check above can fail.
  box(world, Vec3(0.0f), Vec3(2.0f), mat({1.0f, 1.0f, 1.0f}, true));
  EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), Vec3(255.0f), 2.0f);
}

TEST_F(SceneRender, ShaderMaterialByFileNameTakesNamedParameters) {
  flat_env(world, Vec3(0.0f));
  MeshSurface s = PrimitiveMesh::box(Vec3(1.0f));
  s.colors.assign(s.positions.size(), Vec4(0.5f, 0.25f, 0.0f, 1.0f));
  auto* mi = world->make_child<MeshInstance3D>("glowing", PrimitiveMesh::mesh(std::move(s)));
  auto glow = std::make_shared<ShaderMaterial>("shaders/glow");
  glow->set_param("energy", 1.5);
  mi->set_material_override(glow);
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), expect_srgb({0.75f, 0.375f, 0.0f}), 3.0f);

  glow->set_param("energy", 0.5);
  EXPECT_PIXEL_NEAR(px(frame(), W / 2, H / 2), expect_srgb({0.25f, 0.125f, 0.0f}), 3.0f);

  // A shader file that does not exist: the standard look and one reported error.
  mi->set_material_override(std::make_shared<ShaderMaterial>("shaders/no_such_shader"));
  frame();
  frame();
  ASSERT_EQ(renderer->shader_errors().size(), 1u);
  EXPECT_NE(renderer->shader_errors()[0].find("no_such_shader"), std::string::npos);
}

}  // namespace
}  // namespace quorl::test

namespace quorl::test {
namespace {

TEST_F(SceneRender, LabelDrawsTextFacingTheCamera) {
  flat_env(world, Vec3(0.0f));
  auto* label = world->make_child<Label3D>();
  label->set_text("HELLO");
  label->edit().pixel_size = 0.02f;
  label->edit().outline_size = 0;
  label->edit().color = Vec4(1.0f, 1.0f, 0.0f, 1.0f);
  // turned away: a billboard still faces the camera
  label->set_rotation({0.0f, deg_to_rad(90.0f), 0.0f});  // edge-on without the billboard
  camera(world, {0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, -1.0f});
  renderer->add_target(world);
  auto lit_pixels = [&](const Image& img) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (img.get_pixel(x, y).r > 0.5f && img.get_pixel(x, y).b < 0.2f) ++n;
    return n;
  };
  int shown = lit_pixels(frame());
  EXPECT_GT(shown, 40);
  label->set_text("");
  EXPECT_EQ(lit_pixels(frame()), 0);
}

}  // namespace
}  // namespace quorl::test
