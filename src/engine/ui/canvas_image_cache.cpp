#include "engine/ui/canvas_image_cache.h"

#include <cstring>

namespace quorl {

ImageHandle CanvasImageCache::convert(const Image& img) {
  if (img.is_empty()) return nullptr;
  if (img.format() == Image::Format::RGBA8) {
    ImageHandle out = CanvasImage::create(img.width(), img.height());
    if (out && out->pixels().size() == img.data_size()) std::memcpy(out->pixels_mut().data(), img.data(), img.data_size());
    return out;
  }
  return convert(img.converted(Image::Format::RGBA8));
}

ImageHandle CanvasImageCache::get(const ImageRef& img) {
  std::erase_if(_entries, [](const auto& kv) { return kv.second.src.expired(); });
  if (!img || img->is_empty()) return nullptr;
  Entry& e = _entries[img.get()];
  // The same address may now hold another image: the weak handle tells.
  if (e.out && e.src.lock() == img && e.revision == img->revision()) return e.out;
  ImageHandle fresh = convert(*img);
  if (!fresh) {
    _entries.erase(img.get());
    return nullptr;
  }
  ++_conversions;
  // Same size: keep the handle and bump it, so a back end re-uploads in place.
  if (e.out && e.src.lock() == img && e.out->width() == fresh->width() && e.out->height() == fresh->height()) {
    e.out->pixels_mut() = std::move(fresh->pixels_mut());
    e.out->touch();
  } else {
    e.out = std::move(fresh);
  }
  e.src = img;
  e.revision = img->revision();
  return e.out;
}

}  // namespace quorl
