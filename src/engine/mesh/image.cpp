/*
 * Keeps pixels as one flat byte vector and offers editing, scaling, format conversion and PNG/JPEG
 * transfer on top of it. Size checks come before pixel storage is allocated, and a failure shows
 * as an image of width 0, which callers detect with is_empty(). Single-pixel access goes through
 * get_pixel and _put, which translate between stored bytes and 0..1 colours, so the generic paths
 * of blit and resized work for every format. Public edits finish with touch(), so that a holder of
 * the old revision can tell that the pixels changed.
 */
#include "engine/mesh/image.h"

// stb is third-party code; keep its warnings out of ours
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace quorl {
namespace {

// Both limits matter: 16384 x 16384 passes as L8 (exactly 256 MiB) but fails as RGBA8, where 8192
// x 8192 is the largest square. The sides are checked first, so the casts to size_t never see a
// negative number.
bool valid_size(int w, int h, Image::Format f) {
  if (w < 1 || h < 1 || w > Image::MAX_SIDE || h > Image::MAX_SIDE) return false;
  return size_t(w) * size_t(h) * Image::bytes_per_pixel(f) <= Image::MAX_BYTES;
}

// Rounds to nearest instead of truncating: 0.5 gives 127.5 and is stored as 128. The range tests
// come first so that lround only sees values inside 0..1.
uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

// A refused size leaves the member defaults in place, so width is 0 and is_empty() holds.
// Otherwise the pixels start as zero bytes, which in RGBA8 is transparent black.
Image::Image(int width, int height, Format format) {
  if (!valid_size(width, height, format)) return;
  _width = width;
  _height = height;
  _format = format;
  _data.assign(size_t(width) * size_t(height) * bytes_per_pixel(format), 0);
}

Image Image::from_rgba8(int width, int height, const uint8_t* data) {
  Image img(width, height, Format::RGBA8);
  if (img.is_empty() || !data) return {};
  std::memcpy(img._data.data(), data, img._data.size());
  return img;
}

Vec4 Image::get_pixel(int x, int y) const {
  if (!_in(x, y)) return Vec4(0.0f);
  // In an RGBA8 image 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  size_t i = (size_t(y) * size_t(_width) + size_t(x)) * bytes_per_pixel(_format);
  switch (_format) {
    case Format::RGBA8:
      return Vec4(_data[i], _data[i + 1], _data[i + 2], _data[i + 3]) / 255.0f;
    case Format::L8: {
      float v = _data[i] / 255.0f;
      return {v, v, v, 1.0f};
    }
    case Format::RF: {
      float v;
      // The float is copied out because the storage is a byte vector; reading it through a float
      // pointer would break the aliasing rules.
      std::memcpy(&v, &_data[i], sizeof v);
      return {v, v, v, 1.0f};
    }
  }
  return Vec4(0.0f);
}

// Leaves the revision alone so that loops can write many pixels and touch once at the end. Byte
// formats clamp to 0..1, while RF stores red as it is, including values outside that range.
void Image::_put(int x, int y, const Vec4& c) {
  if (!_in(x, y)) return;
  size_t i = (size_t(y) * size_t(_width) + size_t(x)) * bytes_per_pixel(_format);
  switch (_format) {
    case Format::RGBA8:
      _data[i] = to_byte(c.r);
      _data[i + 1] = to_byte(c.g);
      _data[i + 2] = to_byte(c.b);
      _data[i + 3] = to_byte(c.a);
      break;
    case Format::L8:
      _data[i] = to_byte(c.r);
      break;
    case Format::RF:
      std::memcpy(&_data[i], &c.r, sizeof c.r);
      break;
  }
}

void Image::set_pixel(int x, int y, const Vec4& c) {
  _put(x, y, c);
  touch();
}

void Image::fill(const Vec4& c) { fill_rect(0, 0, _width, _height, c); }

void Image::fill_rect(int x, int y, int w, int h, const Vec4& c) {
  // Clipping the start while the end still derives from the unclipped x trims the hidden part: x =
  // -3, w = 5 fills columns 0 and 1.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // 64-bit ends so that huge w or h cannot overflow
  int x1 = int(std::min<int64_t>(int64_t(x) + w, _width));
  int y1 = int(std::min<int64_t>(int64_t(y) + h, _height));
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) _put(xx, yy, c);
  touch();
}

void Image::blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy) {
  // clip the source rectangle to src, then the destination to this image
  if (sx < 0) { w += sx; dx -= sx; sx = 0; }
  // Moving one origin inside its image must shift the other by the same amount and shrink the
  // size, or the pixels would land displaced. With sy = -2, h = 5, dy = 1 the copy becomes sy = 0,
  // h = 3, dy = 3.
  if (sy < 0) { h += sy; dy -= sy; sy = 0; }
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = int(std::min<int64_t>({int64_t(w), int64_t(src._width) - sx, int64_t(_width) - dx}));
  h = int(std::min<int64_t>({int64_t(h), int64_t(src._height) - sy, int64_t(_height) - dy}));
  // Nothing overlaps, so the revision stays as it was.
  if (w <= 0 || h <= 0) return;
  // Equal formats allow whole rows to be copied as bytes. A blit within one image is kept out,
  // since its rows may overlap and memcpy does not permit that.
  if (src._format == _format && &src != this) {
    size_t bpp = bytes_per_pixel(_format);
    for (int r = 0; r < h; ++r)
      std::memcpy(&_data[(size_t(dy + r) * _width + dx) * bpp], &src._data[(size_t(sy + r) * src._width + sx) * bpp],
                  size_t(w) * bpp);
    touch();
    return;
  }
  // A blit onto itself reads from a snapshot; otherwise an overlapping copy would pick up pixels
  // it had already overwritten. For another source the snapshot stays empty and costs nothing.
  Image copy = &src == this ? src : Image();
  const Image& s = &src == this ? copy : src;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) _put(dx + c, dy + r, s.get_pixel(sx + c, sy + r));
  touch();
}

Image Image::resized(int width, int height, Interpolation interp) const {
  Image out(width, height, _format);
  if (out.is_empty() || is_empty()) return {};
  out.mipmaps = mipmaps;
  float kx = float(_width) / float(width), ky = float(_height) / float(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (interp == Interpolation::NEAREST) {
        // Takes the source pixel under the centre of the output pixel: going from 4 to 2 columns,
        // kx is 2 and the columns read are 1 and 3. The min guards against float rounding past the
        // edge.
        int ix = std::min(int(float(x) * kx + 0.5f * kx), _width - 1);
        int iy = std::min(int(float(y) * ky + 0.5f * ky), _height - 1);
        out._put(x, y, get_pixel(ix, iy));
        continue;
      }
      // sample at pixel centres, edges clamped
      float fx = std::clamp((float(x) + 0.5f) * kx - 0.5f, 0.0f, float(_width - 1));
      float fy = std::clamp((float(y) + 0.5f) * ky - 0.5f, 0.0f, float(_height - 1));
      // Shrinking 4 columns to 2 puts output column 0 at fx = 0.5, an even mix of columns 0 and 1.
      // Only these four neighbours are read, so a stronger reduction skips source pixels instead
      // of averaging them.
      int x0 = int(fx), y0 = int(fy);
      int x1 = std::min(x0 + 1, _width - 1), y1 = std::min(y0 + 1, _height - 1);
      float tx = fx - float(x0), ty = fy - float(y0);
      Vec4 top = glm::mix(get_pixel(x0, y0), get_pixel(x1, y0), tx);
      Vec4 bot = glm::mix(get_pixel(x0, y1), get_pixel(x1, y1), tx);
      out._put(x, y, glm::mix(top, bot, ty));
    }
  }
  return out;
}

// The same format returns a plain copy that keeps the revision too. Going from RGBA8 to L8 or RF
// keeps only red, so pure green becomes 0.
Image Image::converted(Format format) const {
  if (format == _format) return *this;
  Image out(_width, _height, format);
  if (is_empty()) return out;
  out.mipmaps = mipmaps;
  out.blit(*this, 0, 0, _width, _height, 0, 0);
  return out;
}

std::vector<uint8_t> Image::encode_png() const {
  std::vector<uint8_t> out;
  if (is_empty()) return out;
  // float images are written as 8-bit grey, clamped to 0..1
  Image src = _format == Format::RF ? converted(Format::L8) : Image();
  // Binding a reference avoids copying the pixels when no conversion is needed.
  const Image& s = _format == Format::RF ? src : *this;
  int comps = s._format == Format::RGBA8 ? 4 : 1;
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* b = static_cast<const uint8_t*>(data);
    v->insert(v->end(), b, b + size);
  };
  // The last argument is the row stride in bytes; rows are packed without padding. On failure any
  // partial output is dropped, so an empty result means no PNG.
  if (!stbi_write_png_to_func(sink, &out, s._width, s._height, comps, s._data.data(), s._width * comps)) out.clear();
  return out;
}

Status Image::save_png(const std::filesystem::path& path) const {
  if (is_empty()) return Status::error(Status::Code::INVALID, "empty image");
  // Encoding happens before the file is opened, because opening truncates it: a failed encode
  // leaves an existing file intact.
  std::vector<uint8_t> png = encode_png();
  if (png.empty()) return Status::error(Status::Code::IO_ERROR, "PNG encoding failed");
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return Status::error(Status::Code::IO_ERROR, "cannot open " + path.string());
  f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // Closing flushes the buffered bytes, so the check after it also catches errors that write() had
  // not yet reported.
  f.close();
  if (!f) return Status::error(Status::Code::IO_ERROR, "cannot write " + path.string());
  return Status::ok();
}

Image Image::decode(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > size_t(std::numeric_limits<int>::max())) return {};
  int w = 0, h = 0, comp = 0;
  // read the header first, so a hostile size never reaches the allocator
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp)) return {};
  if (!valid_size(w, h, Format::RGBA8)) return {};
  // The final 4 requests RGBA whatever the file holds, which is why the size was checked as RGBA8
  // and why from_rgba8 can copy w * h * 4 bytes. That copy lets the decoder's buffer be freed
  // straight away.
  uint8_t* px = stbi_load_from_memory(bytes, int(size), &w, &h, &comp, 4);
  if (!px) return {};
  Image img = from_rgba8(w, h, px);
  stbi_image_free(px);
  return img;
}

bool read_file_bytes(const std::filesystem::path& path, size_t max_bytes, std::vector<uint8_t>& out) {
  out.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  auto size = std::filesystem::file_size(path, ec);
  // The limit is applied before the buffer is sized. An empty file passes and yields true with no
  // bytes.
  if (ec || size > max_bytes) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.resize(size_t(size));
  f.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
  // A short read, for example when the file shrank after its size was taken, counts as failure.
  if (f.gcount() != std::streamsize(size)) {
    out.clear();
    return false;
  }
  return true;
}

// MAX_BYTES here bounds the encoded file; decode checks the pixel size separately. Unreadable
// files and undecodable ones both end as an empty image.
Image Image::load(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!read_file_bytes(path, MAX_BYTES, bytes)) return {};
  return decode(bytes.data(), bytes.size());
}

}  // namespace quorl
