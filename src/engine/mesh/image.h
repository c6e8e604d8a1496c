// CPU image: 8-bit RGBA, 8-bit luminance or single-channel 32-bit float.
// Used for generated textures (noise, minimap, icons), decoded asset files
// and frame captures. Pixels are row-major from the top-left corner.
//
// Sizes are validated at construction: a size out of 1 .. MAX_SIDE on either
// side (or too many bytes in all) gives an empty image, never a huge
// allocation. Pixel access out of range reads zero and writes nothing.
#pragma once

#include "engine/core/status.h"
#include "engine/math/math.h"
#include "engine/mesh/revision.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace quorl {

class Image {
 public:
  enum class Format : uint8_t { RGBA8, L8, RF };
  enum class Interpolation : uint8_t { NEAREST, BILINEAR };

  static constexpr int MAX_SIDE = 16384;
  static constexpr size_t MAX_BYTES = size_t(256) << 20;

  // set-up
  Image() = default;
  Image(int width, int height, Format format);
  // Copies w*h*4 bytes of RGBA8 pixels; empty when the size is invalid or data is null.
  static Image from_rgba8(int width, int height, const uint8_t* data);

  // queries
  bool is_empty() const { return _width == 0; }
  int width() const { return _width; }
  int height() const { return _height; }
  Format format() const { return _format; }
  static size_t bytes_per_pixel(Format f) { return f == Format::RGBA8 ? 4 : (f == Format::L8 ? 1 : 4); }
  // Raw pixels: bytes for RGBA8 and L8, native floats for RF.
  const uint8_t* data() const { return _data.data(); }
  uint8_t* data_mut() {
    touch();
    return _data.data();
  }
  size_t data_size() const { return _data.size(); }

  // pixels; colours are 0..1 RGBA (L8 and RF read as (v, v, v, 1) and store red)
  Vec4 get_pixel(int x, int y) const;
  void set_pixel(int x, int y, const Vec4& c);
  void fill(const Vec4& c);
  // Fills the rectangle clipped to the image.
  void fill_rect(int x, int y, int w, int h, const Vec4& c);
  // Copies the rectangle (sx, sy, w, h) of src to (dx, dy), clipped to both
  // images, converting formats where they differ.
  void blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy);
  // A copy of another size; empty when the size is invalid.
  Image resized(int width, int height, Interpolation interp) const;
  Image converted(Format format) const;

  // Whether the renderer should build mipmaps when it uploads the image.
  bool mipmaps = false;

  // files: PNG out; PNG and JPEG in (other files count as absent)
  std::vector<uint8_t> encode_png() const;
  Status save_png(const std::filesystem::path& path) const;
  // Empty image when the bytes are not a decodable PNG/JPEG of valid size.
  static Image decode(const uint8_t* bytes, size_t size);
  static Image load(const std::filesystem::path& path);

  uint64_t revision() const { return _revision; }
  void touch() { _revision = next_revision(); }

 private:
  void _put(int x, int y, const Vec4& c);  // no revision bump
  bool _in(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

  int _width = 0;
  int _height = 0;
  Format _format = Format::RGBA8;
  std::vector<uint8_t> _data;
  uint64_t _revision = next_revision();
};

using ImageRef = std::shared_ptr<const Image>;

// Reads a whole file of at most max_bytes; false (and `out` empty) otherwise.
bool read_file_bytes(const std::filesystem::path& path, size_t max_bytes, std::vector<uint8_t>& out);

}  // namespace quorl
