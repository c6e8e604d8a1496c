// CanvasImageCache: engine Images as CanvasImages for the canvas. Each source
// image is converted once and again only when its revision changes; an entry
// whose source is gone is dropped on the next lookup. Icons and the minimap
// are engine Images, so whoever draws them keeps one of these.
#pragma once

#include "engine/mesh/image.h"
#include "engine/ui/canvas_image.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quorl {

class CanvasImageCache {
 public:
  // The canvas form of `img`; null for a null or empty image.
  ImageHandle get(const ImageRef& img);
  // One conversion, uncached; null for an empty image.
  static ImageHandle convert(const Image& img);

  size_t size() const { return _entries.size(); }
  // Conversions done so far (first uses and revision changes).
  int conversions() const { return _conversions; }

 private:
  struct Entry {
    std::weak_ptr<const Image> src;
    uint64_t revision = 0;
    ImageHandle out;
  };
  std::map<const Image*, Entry> _entries;
  int _conversions = 0;
};

}  // namespace quorl
