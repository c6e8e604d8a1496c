// What the samplers of a frame filter with. A software rasteriser's
// anisotropic filter can take seconds a fragment where texture coordinates
// change steeply across a pixel (a long thin rail seen edge-on), so there no
// sampler asks for it, whatever the view's settings.
#include "engine/scene/decal_3d.h"
#include "engine/scene/rendering_settings.h"
#include "render_test_util.h"

#include <epoxy/gl.h>

#include <memory>
#include <string_view>

namespace quorl {
namespace {

using test::RenderFixture;

class TextureFilterRender : public RenderFixture {};

TEST_F(TextureFilterRender, SoftwareRasteriserSamplesWithoutAnisotropy) {
  const auto* gl_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view name = gl_name ? gl_name : "";
  if (name.find("llvmpipe") == std::string_view::npos && name.find("softpipe") == std::string_view::npos)
    GTEST_SKIP() << "a hardware rasteriser: " << name;

  RenderingSettings row;
  row.decal_filter = TextureFilter::LINEAR_MIPMAPS_ANISOTROPIC;
  renderer->apply_rendering_settings(row);
  auto pic = std::make_shared<Image>(64, 64, Image::Format::RGBA8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pic->set_pixel(x, y, Vec4(float((x ^ y) & 1), 0.5f, 0.5f, 1.0f));
  pic->mipmaps = true;
  auto m = mat(Vec3(1.0f));
  m->albedo_texture = pic;
  flat_env(world, Vec3(0.0f));
  // a floor seen at a grazing angle, where anisotropic filtering would work hardest
  box(world, Vec3(0.0f, -1.0f, -20.0f), Vec3(4.0f, 0.1f, 40.0f), m);
  auto* d = world->make_child<Decal3D>();
  d->set_position(Vec3(0.0f, -1.0f, -4.0f));
  d->size = Vec3(1.0f, 0.5f, 1.0f);
  d->albedo_texture = pic;
  renderer->add_target(world)->settings().anisotropy = ViewportSettings::Anisotropy::X16;
  camera(world, Vec3(0.0f), Vec3(0.0f, -0.05f, -1.0f));
  frame();
  ASSERT_GT(renderer->frame_stats().decals, 0) << "the decal's sampler is made in the frame";

  int samplers = 0;
  for (GLuint s = 1; s < 512; ++s) {
    if (!glIsSampler(s)) continue;
    ++samplers;
    GLfloat a = 0.0f;
    glGetSamplerParameterfv(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
    EXPECT_LE(a, 1.0f) << "sampler " << s;
  }
  EXPECT_GE(samplers, 2) << "the material's and the decals'";
}

}  // namespace
}  // namespace quorl
