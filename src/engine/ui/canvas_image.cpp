/*
 * Keeps an image as bytes, four per pixel and row by row, which get and set exchange as 32-bit
 * values with the lowest byte first. create checks the sides, and from_pixels builds on it, then
 * accepts only data of exactly the same length.
 */
#include "engine/ui/canvas_image.h"

namespace quorl {

std::shared_ptr<CanvasImage> CanvasImage::create(int width, int height, uint32_t rgba_fill) {
  if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
  std::shared_ptr<CanvasImage> img(new CanvasImage(width, height));
  for (size_t i = 0; i < img->_pixels.size(); i += 4) {
    // A fill of 0x04030201 is stored as the bytes 1, 2, 3, 4.
    for (int k = 0; k < 4; ++k) img->_pixels[i + k] = static_cast<uint8_t>(rgba_fill >> (8 * k));
  }
  return img;
}

std::shared_ptr<CanvasImage> CanvasImage::from_pixels(int width, int height, const std::vector<uint8_t>& rgba) {
  auto img = create(width, height);
  if (!img || rgba.size() != img->_pixels.size()) return nullptr;
  img->_pixels = rgba;
  return img;
}

uint32_t CanvasImage::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
  size_t i = (static_cast<size_t>(y) * _width + x) * 4;
  // The top byte is widened to unsigned first, as shifting it by 24 could overflow an int.
  return _pixels[i] | (_pixels[i + 1] << 8) | (_pixels[i + 2] << 16) | (static_cast<uint32_t>(_pixels[i + 3]) << 24);
}

void CanvasImage::set(int x, int y, uint32_t rgba) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  size_t i = (static_cast<size_t>(y) * _width + x) * 4;
  for (int k = 0; k < 4; ++k) _pixels[i + k] = static_cast<uint8_t>(rgba >> (8 * k));
}

}  // namespace quorl
