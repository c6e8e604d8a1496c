/*
 * Builds one glyph atlas holding every face at several bake sizes, then measures and wraps text
 * with it. The constructor reads and vets the font files, adds each face to the atlas and builds
 * it, and keeps the RGBA pixels for upload. Measuring picks a bake through `font_for` and lets
 * ImGui scale it to the requested size. The atlas points into the font bytes kept in `faces`, so
 * that vector must not be resized or edited once fonts have been added.
 */
#include "engine/ui/font_set.h"

#include "engine/ui/font_set_impl.h"

#include <cfloat>
#include <cstdint>
#include <cmath>
#include <fstream>

// Our own static copy of stb_truetype, only to vet font files: the atlas
// asserts on data it can't parse instead of failing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <imstb_truetype.h>
#pragma GCC diagnostic pop

namespace quorl {

namespace {

// 32 MiB. The cap also keeps the file size within the int that the atlas call takes.
constexpr size_t MAX_FONT_FILE = 32u << 20;

// Latin-1 plus general punctuation, arrows and a few shapes menus use.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0};

std::vector<unsigned char> read_file(const std::string& path) {
  std::vector<unsigned char> data;
  // Opening at the end makes tellg report the file size. A missing, tiny, oversized or partly read
  // file comes back as an empty vector, which callers treat as not usable.
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return data;
  std::streamoff n = f.tellg();
  if (n < 12 || static_cast<size_t>(n) > MAX_FONT_FILE) return data;
  data.resize(static_cast<size_t>(n));
  f.seekg(0);
  if (!f.read(reinterpret_cast<char*>(data.data()), n)) data.clear();
  return data;
}

bool ttf_usable(const std::vector<unsigned char>& data) {
  if (data.size() < 12) return false;
  int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || static_cast<size_t>(offset) >= data.size()) return false;
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, data.data(), offset)) return false;
  // The atlas needs the glyph for 'a' at least to find any of ours.
  return stbtt_FindGlyphIndex(&info, 'a') != 0;
}

// NaN, infinite, zero and negative sizes all become 0, and large ones stop at 4096, so measuring
// gets a finite number.
float safe_size(float size) { return std::isfinite(size) && size > 0.0f ? std::min(size, 4096.0f) : 0.0f; }

bool add_faces(FontSet::Impl& im, bool allow_files, const std::vector<FontFace>& specs) {
  // Clearing both lets the constructor call this a second time after a failed build. The atlas
  // goes first because its configs point into the face data.
  im.atlas.Clear();
  im.faces.clear();
  im.faces.resize(specs.size());
  for (size_t f = 0; f < specs.size(); ++f) {
    auto& face = im.faces[f];
    if (allow_files && !specs[f].path.empty()) face.ttf = read_file(specs[f].path);
    if (!ttf_usable(face.ttf)) face.ttf.clear();
    face.loaded = !face.ttf.empty();
    for (int b = 0; b < FontSet::Impl::BAKE_COUNT; ++b) {
      ImFontConfig cfg;
      cfg.SizePixels = FontSet::Impl::BAKE_SIZES[b];
      // The 14 and 20 pixel bakes get double horizontal resolution for smoother small text; the
      // larger ones skip it to save atlas room.
      cfg.OversampleH = cfg.SizePixels <= 20.0f ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.GlyphExtraSpacing.x = specs[f].extra_spacing;
      if (face.loaded) {
        // The bytes stay with `face.ttf`; if the atlas owned them it would free memory that
        // belongs to the vector.
        cfg.FontDataOwnedByAtlas = false;
        face.baked[b] = im.atlas.AddFontFromMemoryTTF(face.ttf.data(), static_cast<int>(face.ttf.size()),
                                                      cfg.SizePixels, &cfg, GLYPH_RANGES);
      } else {
        face.baked[b] = im.atlas.AddFontDefault(&cfg);
      }
      if (!face.baked[b]) return false;
    }
  }
  return im.atlas.Build();
}

}  // namespace

// Size 18 picks the 20 bake and size 64 the 64 bake; anything above 64 also uses the 64 bake,
// scaled up. An unknown id falls back to face 0, which exists because the constructor adds a face
// when given none.
ImFont* FontSet::Impl::font_for(FontId id, float size) const {
  if (id < 0 || id >= static_cast<int>(faces.size())) id = 0;
  const Face& face = faces[static_cast<size_t>(id)];
  for (int b = 0; b < BAKE_COUNT; ++b) {
    if (BAKE_SIZES[b] >= size) return face.baked[b];
  }
  return face.baked[BAKE_COUNT - 1];
}

FontSet::FontSet() : FontSet(std::vector<FontFace>{{DEJAVU_SANS, 0.0f}, {DEJAVU_SANS_BOLD, 0.0f}}) {}

FontSet::FontSet(std::vector<FontFace> faces) : _impl(std::make_unique<Impl>()) {
  if (faces.empty()) faces.push_back({});
  _impl->atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // A file that stb_truetype rejects fails the whole build: retry built-in only.
  if (!add_faces(*_impl, true, faces)) add_faces(*_impl, false, faces);
  // Texture id 1 is the atlas in every draw list the GL back end builds.
  _impl->atlas.TexID = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1));
  // The pixel buffer belongs to the atlas, so the stored pointer is good only while the atlas is
  // neither cleared nor rebuilt.
  _impl->atlas.GetTexDataAsRGBA32(&_impl->pixels, &_impl->width, &_impl->height);
}

FontSet::~FontSet() = default;

const FontSet& FontSet::default_set() {
  static const FontSet fonts;
  return fonts;
}

int FontSet::face_count() const { return static_cast<int>(_impl->faces.size()); }

bool FontSet::face_loaded(FontId id) const {
  return id >= 0 && id < face_count() && _impl->faces[static_cast<size_t>(id)].loaded;
}

Vec2 FontSet::text_size(std::string_view text, float size, FontId font) const {
  size = safe_size(size);
  if (text.empty() || size <= 0.0f) return {0.0f, text.empty() ? 0.0f : line_height(size, font)};
  ImFont* f = _impl->font_for(font, size);
  // FLT_MAX and a wrap width of 0 turn off ImGui's own limits, so only '\n' breaks lines here.
  ImVec2 s = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

float FontSet::line_height(float size, FontId) const { return safe_size(size); }

// Greedy filling: with words 30 wide, spaces 10 and width 75, "aa bb" measures 70 and stays,
// adding "cc" makes 110, so "cc" starts a new line. Whole candidate lines are measured, not sums
// of words.
std::vector<std::string> FontSet::wrap(std::string_view text, float size, float width, FontId font) const {
  std::vector<std::string> lines;
  size_t start = 0;
  // The `<=` lets a text ending in '\n' yield a last empty line: "a\n" gives "a" and "". Empty
  // text gives one empty line.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t sp = para.find(' ', i);
      std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (!line.empty() && text_size(candidate, size, font).x > width) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      if (sp == std::string_view::npos) break;
      i = sp + 1;
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

void FontSet::atlas_pixels(const unsigned char** rgba, int* width, int* height) const {
  *rgba = _impl->pixels;
  *width = _impl->width;
  *height = _impl->height;
}

}  // namespace quorl
