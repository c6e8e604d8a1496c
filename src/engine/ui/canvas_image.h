// A CPU image in RGBA8 (rows top to bottom) that the canvas can draw. The GL
// back end uploads it on first use and again whenever `revision` changes, so
// code that edits the pixels calls `touch()` afterwards. Held by ImageHandle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quorl {

class CanvasImage {
 public:
  static constexpr int MAX_SIDE = 8192;

  // A w x h image filled with one RGBA value; null when a side is not in 1..MAX_SIDE.
  static std::shared_ptr<CanvasImage> create(int width, int height, uint32_t rgba_fill = 0);
  // Copies `rgba` (width * height * 4 bytes); null when sizes don't match.
  static std::shared_ptr<CanvasImage> from_pixels(int width, int height, const std::vector<uint8_t>& rgba);

  int width() const { return _width; }
  int height() const { return _height; }
  const std::vector<uint8_t>& pixels() const { return _pixels; }
  std::vector<uint8_t>& pixels_mut() { return _pixels; }
  // Pixel as bytes R, G, B, A packed little-endian (R lowest); 0 outside.
  uint32_t get(int x, int y) const;
  void set(int x, int y, uint32_t rgba);

  uint64_t revision() const { return _revision; }
  void touch() { ++_revision; }

 private:
  CanvasImage(int w, int h) : _width(w), _height(h), _pixels(static_cast<size_t>(w) * h * 4, 0) {}
  int _width;
  int _height;
  std::vector<uint8_t> _pixels;
  uint64_t _revision = 1;
};

using ImageHandle = std::shared_ptr<CanvasImage>;

}  // namespace quorl
