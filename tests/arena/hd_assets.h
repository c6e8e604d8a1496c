// A temporary asset folder for the optional high-detail files, with the
// quality gates set to HIGH on the full renderer for the test's length.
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

class HdAssets : public ::testing::Test {
 protected:
  void SetUp() override {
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
  void TearDown() override {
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
  void write_webp(const std::string& rel) {
    const uint8_t px[16] = {200, 100, 50, 255, 10, 20, 30, 255, 1, 2, 3, 255, 90, 90, 90, 255};
    uint8_t* out = nullptr;
    const size_t n = WebPEncodeLosslessRGBA(px, 2, 2, 8, &out);
    ASSERT_GT(n, 0u);
    std::ofstream(_dir / rel, std::ios::binary).write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(n));
    WebPFree(out);
  }

  std::filesystem::path _dir, _old_root;
  RendererKind _old_renderer{};
  Value _old_quality;
};

}  // namespace quorl
