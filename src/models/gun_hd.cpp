/*
 * Makes and caches the gun kit's materials and textures, and holds its small placement helpers.
 * The named material functions all go through `mat`, which looks up the key and colour, and on a
 * miss fills a new material and fetches optional maps through `_detail`. Both caches are static
 * maps that nothing here empties, and their entries are shared pointers, so editing a returned
 * material affects every user of it.
 */
#include "models/gun_hd.h"

#include "arena/gfx.h"
#include "models/color_key.h"

#include <algorithm>

namespace quorl {
namespace {

std::map<std::string, GunHD::MatRef, std::less<>>& mat_cache() {
  static std::map<std::string, GunHD::MatRef, std::less<>> cache;
  return cache;
}

std::map<std::string, ImageRef, std::less<>>& tex_cache() {
  static std::map<std::string, ImageRef, std::less<>> cache;
  return cache;
}

Vec4 opaque(const Vec3& c) { return Vec4(c, 1.0f); }

}  // namespace

const Transform GunHD::I3 = Transform();

Transform GunHD::X(const Vec3& pos, const Vec3& rot) { return Transform(Basis::from_euler(rot), pos); }

std::vector<Vec2> GunHD::PV(std::span<const float> a) {
  std::vector<Vec2> out;
  out.reserve(a.size() / 2);
  // The bound `i + 1` drops an unpaired last value: {1, 2, 3} gives the single point (1, 2).
  for (size_t i = 0; i + 1 < a.size(); i += 2) out.emplace_back(a[i], a[i + 1]);
  return out;
}

std::vector<Vec2> GunHD::PV(std::initializer_list<float> a) { return PV(std::span<const float>(a.begin(), a.size())); }

ImageRef GunHD::_detail(std::string_view name) {
  auto& cache = tex_cache();
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::string path = "ultra/gun/";
  path += name;
  path += ".webp";
  ImageRef tex = Gfx::load_tex(path);
  // A null result is stored as well, so a missing file is looked for once and not on every
  // request.
  cache.emplace(std::string(name), tex);
  return tex;
}

GunHD::MatRef GunHD::mat(std::string_view key, const Vec4& color, float metallic, float rough,
                         std::string_view detail, float emit, std::string_view albedo) {
  auto& cache = mat_cache();
  // Only the name and colour enter the key. Asking for `glow` in one colour with energy 2 and then
  // 5 returns the first material, still at 2; a variant that differs otherwise needs its own name.
  std::string k = ColorKey::material(key, color);
  auto it = cache.find(k);
  if (it != cache.end()) return it->second;

  auto m = std::make_shared<SurfaceMaterial>();
  m->albedo = color;
  m->metallic = metallic;
  m->roughness = rough;
  bool triplanar = false;
  if (!detail.empty()) {
    // A missing map is no error: the material keeps its plain values, and triplanar mapping stays
    // off unless some map did load.
    if (ImageRef n = _detail(detail)) {
      // The roughness in the map's alpha channel needs a channel choice the
      // material data does not have yet; only the normal map is used.
      m->normal_texture = n;
      m->normal_scale = 0.6f;
      triplanar = true;
    }
  }
  if (!albedo.empty()) {
    if (ImageRef a = _detail(albedo)) {
      m->albedo_texture = a;
      triplanar = true;
    }
  }
  if (triplanar) {
    m->triplanar = true;
    m->triplanar_sharpness = 4.0f;
    // Chosen by whether a colour map was asked for, not whether it loaded; the one scale serves
    // both maps.
    m->uv1_scale = Vec3(albedo.empty() ? 18.0f : 7.0f);
  }
  if (emit > 0.0f) {
    m->emission_enabled = true;
    m->emission = Vec3(color);
    m->emission_energy = emit;
  }
  // `k` is moved from here, so it must not be used afterwards; `m` is copied, which keeps the
  // return valid.
  cache.emplace(std::move(k), m);
  return m;
}

size_t GunHD::mat_cache_size() { return mat_cache().size(); }

GunHD::MatRef GunHD::poly(const Vec3& c) { return mat("poly", opaque(c), 0.0f, 0.58f, "gun_poly_n"); }
GunHD::MatRef GunHD::alu(const Vec3& c) { return mat("alu", opaque(c), 0.5f, 0.4f, "gun_metal_n"); }
GunHD::MatRef GunHD::steel(const Vec3& c) { return mat("steel", opaque(c), 0.7f, 0.42f, "gun_metal_n"); }
GunHD::MatRef GunHD::bright() { return mat("bright", opaque({0.56f, 0.57f, 0.58f}), 0.95f, 0.3f, "gun_metal_n"); }
GunHD::MatRef GunHD::dark() { return mat("dark", opaque({0.012f, 0.012f, 0.014f}), 0.2f, 0.7f); }
GunHD::MatRef GunHD::rubber() { return mat("rubber", opaque({0.022f, 0.022f, 0.024f}), 0.0f, 0.9f, "gun_poly_n"); }
GunHD::MatRef GunHD::wood() {
  // The probe goes through the texture cache, so repeated calls stay cheap. The fallback has its
  // own name and a darker colour, since no map multiplies it.
  if (_detail("gun_wood")) return mat("wood", opaque({0.74f, 0.64f, 0.56f}), 0.0f, 0.5f, "gun_wood_n", 0.0f, "gun_wood");
  return mat("wood_flat", opaque({0.3f, 0.17f, 0.09f}), 0.0f, 0.45f);
}
GunHD::MatRef GunHD::glass() { return mat("glass", opaque({0.015f, 0.03f, 0.05f}), 0.0f, 0.03f); }
GunHD::MatRef GunHD::brass() { return mat("brass", opaque({0.72f, 0.52f, 0.2f}), 1.0f, 0.3f); }
// The empty detail name is there to reach `emit`; an `e` of zero or less leaves emission off.
GunHD::MatRef GunHD::glow(const Vec3& c, float e) { return mat("glow", opaque(c), 0.0f, 0.5f, "", e); }

}  // namespace quorl
