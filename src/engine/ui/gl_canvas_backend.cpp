/*
 * Collects canvas commands in an ImGui draw list and renders them in one OpenGL pass. A frame is
 * begin_frame, any number of submit calls, then end_frame; the first two only fill CPU memory, and
 * the GL objects are made by the first end_frame, which needs a current context. Images travel
 * through the list as small integer ids that index `frame_images`, and end_frame turns them into
 * textures, uploading when an image is new or its revision moved. That list of handles also keeps
 * the images alive until the pass has drawn them.
 */
#include "engine/ui/gl_canvas_backend.h"

#include "engine/io/console.h"
#include "engine/ui/font_set_impl.h"
#include "engine/ui/triangulate.h"

#include <epoxy/gl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorl {

namespace {

// ImTextureID carries plain integers here, not pointers. The atlas id has to equal the TexID that
// FontSet stores, since ImGui expects text to be added under its own atlas texture.
constexpr intptr_t FONT_TEXTURE_ID = 1;
constexpr intptr_t FIRST_IMAGE_ID = 2;

// The attribute locations 0, 1 and 2 must match the glVertexAttribPointer calls in `ensure_gl`.
const char* VERTEX_SHADER = R"(#version 330 core
layout (location = 0) in vec2 a_pos;
layout (location = 1) in vec2 a_uv;
layout (location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
)";

// One program serves shapes, text and images: solid shapes sample the atlas's white pixel, so the
// product leaves just their vertex colour.
const char* FRAGMENT_SHADER = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";

ImVec2 iv(Vec2 v) { return {v.x, v.y}; }

// Returns 0 on failure, after logging the driver's message and deleting the shader, so the caller
// has nothing to clean up for it.
GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    Console::stderr_console().line(std::string("canvas: shader compile failed: ") + Console::outside(log));
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Leaves the new texture bound. `texture_for` may call it in the middle of the pass, where the
// glBindTexture that follows binds the same texture again.
GLuint upload_texture(const unsigned char* rgba, int w, int h) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Unpack settings are global GL state; these two say the rows are tightly packed, whatever
  // earlier uploads had set.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return t;
}

}  // namespace

struct GlCanvasBackend::Impl {
  struct CachedTexture {
    // A weak handle, so the cache never keeps an image alive by itself; end_frame looks for
    // expired ones and frees their textures.
    std::weak_ptr<CanvasImage> image;
    uint64_t revision = 0;
    GLuint tex = 0;
  };

  // Must be declared before `list`, which is constructed with a pointer to it and reads it while
  // recording.
  ImDrawListSharedData shared;
  ImDrawList list{&shared};
  Vec2 size{0.0f};
  Vec2 fb_scale{1.0f};
  std::vector<ImageHandle> frame_images;
  std::unordered_map<const CanvasImage*, CachedTexture> textures;
  // Stays set after a shader failure, and `release` doesn't clear it, so a broken driver logs once
  // and not every frame.
  bool gl_failed = false;
  bool gl_ready = false;
  GLuint program = 0, vao = 0, vbo = 0, ebo = 0, font_tex = 0;
  GLint u_proj = -1, u_tex = -1;
  int draw_calls = 0;

  bool ensure_gl(const FontSet& fonts);
  void release();
  GLuint texture_for(intptr_t id);
  // Submitting images A, B, A gives ids 2, 3, 2. Sharing the id lets ImGui merge neighbouring
  // quads of one image into a single draw command. The search is linear, so its cost grows with
  // the number of different images in a frame.
  ImTextureID image_id(const ImageHandle& img) {
    for (size_t i = 0; i < frame_images.size(); ++i) {
      if (frame_images[i] == img) return reinterpret_cast<ImTextureID>(FIRST_IMAGE_ID + static_cast<intptr_t>(i));
    }
    frame_images.push_back(img);
    return reinterpret_cast<ImTextureID>(FIRST_IMAGE_ID + static_cast<intptr_t>(frame_images.size() - 1));
  }
};

bool GlCanvasBackend::Impl::ensure_gl(const FontSet& fonts) {
  if (gl_ready) return true;
  if (gl_failed) return false;
  GLuint vs = compile(GL_VERTEX_SHADER, VERTEX_SHADER);
  GLuint fs = compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    gl_failed = true;
    return false;
  }
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The linked program keeps what it needs; deleting here means the shader objects go away
  // together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    Console::stderr_console().line("canvas: shader link failed");
    glDeleteProgram(program);
    program = 0;
    gl_failed = true;
    return false;
  }
  u_proj = glGetUniformLocation(program, "u_proj");
  u_tex = glGetUniformLocation(program, "u_tex");
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ebo);
  // The vertex array records the attribute layout, the vertex buffer behind each attribute and the
  // index buffer, so it has to be bound before the buffers and pointers are set.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // GL_TRUE maps each byte from 0..255 to 0..1. The order matches Color::packed, which puts red in
  // the lowest byte.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(0);
  const unsigned char* px = nullptr;
  int w = 0, h = 0;
  fonts.atlas_pixels(&px, &w, &h);
  // The atlas is uploaded just once per set-up, which is enough because a FontSet builds its atlas
  // in the constructor and leaves it as it is.
  font_tex = upload_texture(px, w, h);
  gl_ready = true;
  return true;
}

// Needs the context that made the objects to be current, also when the destructor calls it. With
// `gl_ready` false again, a later end_frame builds everything anew, and a second call does
// nothing.
void GlCanvasBackend::Impl::release() {
  if (!gl_ready) return;
  for (auto& [k, t] : textures) glDeleteTextures(1, &t.tex);
  textures.clear();
  glDeleteTextures(1, &font_tex);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ebo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  program = vao = vbo = ebo = font_tex = 0;
  gl_ready = false;
}

GLuint GlCanvasBackend::Impl::texture_for(intptr_t id) {
  if (id == FONT_TEXTURE_ID) return font_tex;
  size_t i = static_cast<size_t>(id - FIRST_IMAGE_ID);
  // Ids below the image range wrap to a huge `i`, so both tests send unknown ids to the atlas and
  // never index out of range.
  if (id < FIRST_IMAGE_ID || i >= frame_images.size()) return font_tex;
  const ImageHandle& img = frame_images[i];
  auto& c = textures[img.get()];
  // An entry whose image died may share its address with a new one.
  if (c.tex && (c.image.lock() != img || c.revision != img->revision())) {
    glDeleteTextures(1, &c.tex);
    c.tex = 0;
  }
  if (!c.tex) {
    c.tex = upload_texture(img->pixels().data(), img->width(), img->height());
    c.image = img;
    c.revision = img->revision();
  }
  return c.tex;
}

// Holds on to `fonts` by reference and keeps pointers into its atlas, so the FontSet must outlive
// this back end. The shared data is filled by hand because no ImGui context exists here to do it.
GlCanvasBackend::GlCanvasBackend(const FontSet& fonts) : _fonts(fonts), _impl(std::make_unique<Impl>()) {
  const ImFontAtlas& atlas = fonts.impl().atlas;
  _impl->shared.TexUvWhitePixel = atlas.TexUvWhitePixel;
  _impl->shared.TexUvLines = atlas.TexUvLines;
  _impl->shared.Font = fonts.impl().font_for(FONT_REGULAR, 18.0f);
  _impl->shared.FontSize = 18.0f;
  _impl->shared.CurveTessellationTol = 1.25f;
  _impl->shared.SetCircleTessellationMaxError(0.30f);
  // AllowVtxOffset lets a list outgrow 65536 vertices with 16-bit indices: ImGui starts a new
  // command with its own vertex offset, which end_frame passes on to the draw call.
  _impl->shared.InitialFlags = ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill |
                               ImDrawListFlags_AllowVtxOffset;
  // Textured lines read their coverage from lines baked into the atlas, so they are enabled only
  // when the atlas has them.
  if (!(atlas.Flags & ImFontAtlasFlags_NoBakedLines)) _impl->shared.InitialFlags |= ImDrawListFlags_AntiAliasedLinesUseTex;
}

GlCanvasBackend::~GlCanvasBackend() { _impl->release(); }

void GlCanvasBackend::set_framebuffer_scale(Vec2 s) {
  // A zero, negative or non-finite scale is ignored and the former one stays in force.
  if (std::isfinite(s.x) && std::isfinite(s.y) && s.x > 0.0f && s.y > 0.0f) _impl->fb_scale = s;
}
void GlCanvasBackend::release_gl() { _impl->release(); }
bool GlCanvasBackend::gl_ok() const { return !_impl->gl_failed; }
int GlCanvasBackend::last_draw_calls() const { return _impl->draw_calls; }
int GlCanvasBackend::cached_textures() const { return static_cast<int>(_impl->textures.size()); }

void GlCanvasBackend::begin_frame(Vec2 size) {
  Impl& im = *_impl;
  im.size = size;
  im.frame_images.clear();
  // Set before PushClipRectFullScreen, which reads it. The reset empties the clip and texture
  // stacks, so the base clip and the atlas texture have to be pushed again each frame.
  im.shared.ClipRectFullscreen = ImVec4(0.0f, 0.0f, size.x, size.y);
  im.list._ResetForNewFrame();
  im.list.PushClipRectFullScreen();
  im.list.PushTextureID(reinterpret_cast<ImTextureID>(FONT_TEXTURE_ID));
}

void GlCanvasBackend::submit(DrawCommand&& c) {
  ImDrawList& dl = _impl->list;
  ImU32 col = c.color.packed();
  // `false` means the clip replaces the current one and isn't intersected with it, as the command
  // already carries its final scissor. The pop after the switch must match this push, so a case
  // leaves with `break` and never returns.
  dl.PushClipRect(iv(c.clip.pos), iv(c.clip.end()), false);
  switch (c.kind) {
    case DrawKind::RECT_FILLED:
      dl.AddRectFilled(iv(c.rect.pos), iv(c.rect.end()), col, c.rounding);
      break;
    case DrawKind::RECT_OUTLINE: {
      // Centred on the rectangle's edge, as strokes elsewhere are.
      dl.AddRect(iv(c.rect.pos), iv(c.rect.end()), col, c.rounding, 0, c.width);
      break;
    }
    case DrawKind::LINE:
      if (c.points.size() >= 2) dl.AddLine(iv(c.points[0]), iv(c.points[1]), col, c.width);
      break;
    case DrawKind::POLYLINE:
    // Arcs arrive as points already, so they are stroked like any other polyline.
    case DrawKind::ARC: {
      std::vector<ImVec2> pts;
      pts.reserve(c.points.size());
      for (const Vec2& p : c.points) pts.push_back(iv(p));
      dl.AddPolyline(pts.data(), static_cast<int>(pts.size()), col, c.closed ? ImDrawFlags_Closed : 0, c.width);
      break;
    }
    case DrawKind::CIRCLE_FILLED:
      // A positive count asks for exactly that many sides; with 0 ImGui picks the count from the
      // radius and the error limit set in the constructor.
      if (c.segments > 0) dl.AddNgonFilled(iv(c.center), c.radius, col, c.segments);
      else dl.AddCircleFilled(iv(c.center), c.radius, col, 0);
      break;
    case DrawKind::CIRCLE_OUTLINE:
      if (c.segments > 0) dl.AddNgon(iv(c.center), c.radius, col, c.segments, c.width);
      else dl.AddCircle(iv(c.center), c.radius, col, 0, c.width);
      break;
    case DrawKind::CONVEX_FILLED: {
      std::vector<ImVec2> pts;
      pts.reserve(c.points.size());
      for (const Vec2& p : c.points) pts.push_back(iv(p));
      // The anti-aliased fringe is built for clockwise outlines (on screen).
      if (polygon_signed_area2(c.points) < 0.0f) std::reverse(pts.begin(), pts.end());
      dl.AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col);
      break;
    }
    case DrawKind::ARC_FILLED:
    case DrawKind::TRIANGLES: {
      // Solid triangles without a fringe: fringes on inner edges would show seams.
      // Batches stay well under the 16-bit index range of one draw command.
      constexpr size_t BATCH = 3 * 8000;
      // Rounds down to whole triangles: 8 points draw 6. Since BATCH is a multiple of 3 too, no
      // triangle is split between batches; 30000 points go out as 24000 and 6000.
      size_t n = c.points.size() / 3 * 3;
      ImVec2 uv = dl._Data->TexUvWhitePixel;
      for (size_t start = 0; start < n; start += BATCH) {
        int count = static_cast<int>(std::min(BATCH, n - start));
        dl.PrimReserve(count, count);
        for (int i = 0; i < count; ++i) {
          // The index is written first because PrimWriteVtx advances `_VtxCurrentIdx`. Each vertex
          // is used once, so indices simply count up.
          dl._IdxWritePtr[0] = static_cast<ImDrawIdx>(dl._VtxCurrentIdx);
          dl._IdxWritePtr++;
          dl.PrimWriteVtx(iv(c.points[start + static_cast<size_t>(i)]), uv, col);
        }
      }
      break;
    }
    case DrawKind::IMAGE: {
      if (!c.image || c.points.size() < 4) break;
      Vec2 uv0 = c.uv.pos, uv1 = c.uv.end();
      // The four texture corners follow the order of the points: top-left, top-right,
      // bottom-right, bottom-left. The colour multiplies the image, so white leaves it unchanged.
      dl.AddImageQuad(_impl->image_id(c.image), iv(c.points[0]), iv(c.points[1]), iv(c.points[2]), iv(c.points[3]),
                      ImVec2(uv0.x, uv0.y), ImVec2(uv1.x, uv0.y), ImVec2(uv1.x, uv1.y), ImVec2(uv0.x, uv1.y), col);
      break;
    }
    case DrawKind::TEXT: {
      ImFont* font = _fonts.impl().font_for(c.font, c.font_size);
      // Remembers where this text's vertices begin, so the rotation below turns just these glyphs.
      int first = dl.VtxBuffer.Size;
      dl.AddText(font, c.font_size, iv(c.rect.pos), col, c.text.data(), c.text.data() + c.text.size());
      if (c.rotation != 0.0f) {
        float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
        ImVec2 o = iv(c.rect.pos);
        for (int i = first; i < dl.VtxBuffer.Size; ++i) {
          ImVec2& p = dl.VtxBuffer[i].pos;
          float x = p.x - o.x, y = p.y - o.y;
          // Screen y points down, so positive angles turn clockwise: at a quarter turn a corner 10
          // to the right of the origin ends up 10 below it.
          p = ImVec2(o.x + x * cs - y * sn, o.y + x * sn + y * cs);
        }
      }
      break;
    }
  }
  dl.PopClipRect();
}

void GlCanvasBackend::end_frame() {
  Impl& im = *_impl;
  // Zeroed before the early returns, so a frame that draws nothing reports 0 calls.
  im.draw_calls = 0;
  ImDrawList& dl = im.list;
  if (!im.ensure_gl(_fonts)) return;
  int fb_w = static_cast<int>(im.size.x * im.fb_scale.x), fb_h = static_cast<int>(im.size.y * im.fb_scale.y);
  if (fb_w <= 0 || fb_h <= 0) return;

  // Our state for the pass; what callers rely on is put back afterwards.
  GLint prev_program = 0, prev_vao = 0, prev_tex = 0, prev_viewport[4] = {};
  glGetIntegerv(GL_CURRENT_PROGRAM, &prev_program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prev_vao);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev_tex);
  glGetIntegerv(GL_VIEWPORT, prev_viewport);
  GLboolean prev_blend = glIsEnabled(GL_BLEND), prev_depth = glIsEnabled(GL_DEPTH_TEST),
            prev_cull = glIsEnabled(GL_CULL_FACE), prev_scissor = glIsEnabled(GL_SCISSOR_TEST);

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha uses GL_ONE as its source factor so that coverage adds up properly: 0.5 drawn over an
  // empty target stores 0.5, where GL_SRC_ALPHA would store 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_SCISSOR_TEST);
  glViewport(0, 0, fb_w, fb_h);
  glUseProgram(im.program);
  // Maps canvas pixels to clip space with y flipped: the top-left corner goes to (-1, 1) and the
  // bottom-right to (1, -1). The framebuffer scale isn't part of it; it enters through the
  // viewport and the scissor.
  float l = 0.0f, r = im.size.x, t = 0.0f, b = im.size.y;
  const float proj[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                          (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUniformMatrix4fv(im.u_proj, 1, GL_FALSE, proj);
  glUniform1i(im.u_tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(im.vao);
  glBindBuffer(GL_ARRAY_BUFFER, im.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.ebo);
  // All commands share one vertex and one index upload; each then draws its own range by offset.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dl.VtxBuffer.Size) * sizeof(ImDrawVert), dl.VtxBuffer.Data,
               GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(dl.IdxBuffer.Size) * sizeof(ImDrawIdx),
               dl.IdxBuffer.Data, GL_STREAM_DRAW);
  for (const ImDrawCmd& cmd : dl.CmdBuffer) {
    if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
    float x0 = cmd.ClipRect.x * im.fb_scale.x, y0 = cmd.ClipRect.y * im.fb_scale.y;
    float x1 = cmd.ClipRect.z * im.fb_scale.x, y1 = cmd.ClipRect.w * im.fb_scale.y;
    // glScissor reports an error for a negative size, and an empty clip shows nothing anyway.
    if (x1 <= x0 || y1 <= y0) continue;
    // GL counts scissor rows from the bottom. In a framebuffer 600 high, a clip from y 100 to 300
    // starts at 600 - 300 = 300 and is 200 high.
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(fb_h - y1), static_cast<GLsizei>(x1 - x0),
              static_cast<GLsizei>(y1 - y0));
    glBindTexture(GL_TEXTURE_2D, im.texture_for(reinterpret_cast<intptr_t>(cmd.TextureId)));
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                             sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)),
                             static_cast<GLint>(cmd.VtxOffset));
    ++im.draw_calls;
  }

  // Textures of images that are gone.
  for (auto it = im.textures.begin(); it != im.textures.end();) {
    if (it->second.image.expired()) {
      glDeleteTextures(1, &it->second.tex);
      it = im.textures.erase(it);
    } else {
      ++it;
    }
  }
  im.frame_images.clear();

  glUseProgram(static_cast<GLuint>(prev_program));
  glBindVertexArray(static_cast<GLuint>(prev_vao));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev_tex));
  glViewport(prev_viewport[0], prev_viewport[1], prev_viewport[2], prev_viewport[3]);
  if (!prev_blend) glDisable(GL_BLEND);
  if (prev_depth) glEnable(GL_DEPTH_TEST);
  if (prev_cull) glEnable(GL_CULL_FACE);
  if (!prev_scissor) glDisable(GL_SCISSOR_TEST);
}

}  // namespace quorl
