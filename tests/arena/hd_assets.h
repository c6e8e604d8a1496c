// A temporary asset folder for the optional high-detail files, with the
// quality gates set to HIGH on the full renderer while it lives. HdAssets is
// the same as a test fixture.
#pragma once

#include "arena/gfx.h"
#include "core/config/g.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/encode.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quorl {

class HdAssetFolder {
 public:
  HdAssetFolder() {
    _old_root = Gfx::asset_root();
    _old_renderer = Gfx::renderer();
    _old_quality = G::settings.get("quality");
    _dir = std::filesystem::temp_directory_path() / ("quorl_hd_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(_dir / "ultra/tex");
    std::filesystem::create_directories(_dir / "ultra/fx");
    Gfx::set_asset_root(_dir);
    Gfx::set_platform(RendererKind::FORWARD_PLUS, true);
    G::settings.set("quality", 2);
  }
  ~HdAssetFolder() {
    Gfx::set_asset_root(_old_root);
    Gfx::set_platform(_old_renderer, true);
    if (_old_quality.is_null()) {
      G::settings.erase("quality");
    } else {
      G::settings.set("quality", _old_quality);
    }
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  HdAssetFolder(const HdAssetFolder&) = delete;
  HdAssetFolder& operator=(const HdAssetFolder&) = delete;

  // A 2 x 2 lossless picture; `dark` makes it near black and opaque.
  void write_webp(const std::string& rel, bool dark = false) {
    const uint8_t mixed[16] = {200, 100, 50, 255, 10, 20, 30, 255, 1, 2, 3, 255, 90, 90, 90, 255};
    const uint8_t black[16] = {8, 8, 8, 255, 8, 8, 8, 255, 8, 8, 8, 255, 8, 8, 8, 255};
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(dark ? black : mixed, 2, 2, 8, &out);
    ASSERT_GT(n, 0u);
    std::ofstream(_dir / rel, std::ios::binary).write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(n));
    WebPFree(out);
  }

  std::filesystem::path _dir, _old_root;
  RendererKind _old_renderer{};
  Value _old_quality;
};

class HdAssets : public ::testing::Test, public HdAssetFolder {};

}  // namespace quorl
