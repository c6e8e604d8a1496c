// Fx: the combat effects of one match (tracers, muzzle flashes, bullet holes
// with sparks, blood, explosions; with high-detail effects also decals,
// impact dust, muzzle smoke, bouncing casings, big smoke, dirt, scorch marks
// and at ULTRA a drifting fog cloud). Every effect comes from a fixed ring
// pool made when the Fx is made, so firing never creates objects: a request
// takes the next slot in turn, and the oldest effect gives way.
//
// The match makes one as its child "fx" through MatchHooks::make_fx. The
// detail is fixed at creation; a quality change reaches the next match. In
// the server role it keeps its interface and makes nothing. It works once
// per rendered frame and stops with the match while paused; its objects are
// placed exactly where asked, without step blending.
#pragma once

#include "core/api/fx_api.h"
#include "engine/math/rng.h"
#include "engine/mesh/image.h"
#include "engine/scene/node3d.h"

#include <array>
#include <vector>

namespace quorl {

class Decal3D;
class FogVolume3D;
class MeshInstance3D;
class OmniLight3D;
class Particles3D;

class Fx : public Node3D, public FxApi {
 public:
  static constexpr int TRACERS = 40, HOLES = 64, SPARKS = 10, BLOODS = 6, FLASHES = 10, EXPLOSIONS = 4;
  static constexpr int DECALS = 120, DUSTS = 14, SMOKES = 12, CASINGS = 48;
  static constexpr float TRACER_TIME = 0.055f, FLASH_TIME = 0.045f;
  static constexpr float CASING_LIFE = 4.0f, FOG_LIFE = 7.0f;
  // The file that switches the high-detail effects on.
  static constexpr const char* HD_GATE = "ultra/fx/hole_a.webp";

  struct Options {
    bool server = false;  // a server's match: nothing is made
    bool hd = false;      // high-detail effects
    bool ultra = false;   // fog cloud and explosion light shadows (with hd)
    uint64_t seed = 0;
  };
  // The options a match gets from the quality gates and the high-detail files.
  static Options options_now(bool server_role);

  explicit Fx(const Options& options);
  ~Fx() override;

  // FxApi
  void impact(const Vec3& pos, const Vec3& normal) override;
  void blood(const Vec3& pos, const Vec3& dir) override;
  void tracer(const Vec3& from, const Vec3& to) override;
  void casing(const Vec3& muzzle, const Vec3& dir, bool big) override;
  void muzzle_smoke(const Vec3& pos) override;
  void flash(const Vec3& pos, float size) override;
  void explosion(const Vec3& pos) override;

  // The once-per-frame work; the node runs it while it can process.
  void advance(float dt);

  // The 32 x 32 white image whose alpha falls off from the centre, for
  // muzzle flashes and fire: made once, shared by every match and view.
  static ImageRef flash_tex();
  // The orientation of holes, sparks, dust and blood: +z along `dir`.
  static Basis orient(const Vec3& dir);

  bool hd() const { return _o.hd; }
  bool has_fog() const { return _fog != nullptr; }

  // What tests and the diagnostic runner read.
  struct Casing {
    MeshInstance3D* node = nullptr;
    Vec3 vel{0.0f};
    Vec3 spin{0.0f};
    Vec3 angles{0.0f};
    float scale = 1.0f;
    float age = 99.0f;
    float floor = -1000.0f;
    int bounces = 0;
  };
  struct Explosion {
    Node3D* root = nullptr;
    Particles3D* fire = nullptr;
    Particles3D* smoke = nullptr;
    OmniLight3D* light = nullptr;
    Particles3D* big_smoke = nullptr;
    Particles3D* dirt = nullptr;
    float timer = 9.0f;
  };
  const std::vector<MeshInstance3D*>& tracers() const { return _tracers; }
  const std::vector<float>& tracer_timers() const { return _tracer_t; }
  const std::vector<MeshInstance3D*>& holes() const { return _holes; }
  const std::vector<Particles3D*>& sparks() const { return _sparks; }
  const std::vector<Particles3D*>& bloods() const { return _bloods; }
  const std::vector<MeshInstance3D*>& flashes() const { return _flashes; }
  const std::vector<Explosion>& explosions() const { return _explosions; }
  const std::vector<Decal3D*>& decals() const { return _decals; }
  const std::vector<Particles3D*>& dusts() const { return _dusts; }
  const std::vector<Particles3D*>& smokes() const { return _smokes; }
  const std::vector<Casing>& casings() const { return _casings; }
  FogVolume3D* fog() const { return _fog; }
  float fog_timer() const { return _fog_t; }

 protected:
  void _process(double dt) override { advance(static_cast<float>(dt)); }

 private:
  void _build();
  Particles3D* _burst(Node* parent, const char* name, int kind);
  void _casings_step(float dt);

  Options _o;
  Rng _rng;
  std::vector<MeshInstance3D*> _tracers, _holes, _flashes;
  std::vector<float> _tracer_t, _flash_t;
  std::vector<Particles3D*> _sparks, _bloods, _dusts, _smokes;
  std::vector<Explosion> _explosions;
  std::vector<Decal3D*> _decals;
  std::vector<Casing> _casings;
  FogVolume3D* _fog = nullptr;
  float _fog_t = 99.0f;
  Vec3 _fog_base{0.0f};
  // the next slot of each ring
  int _i_tracer = 0, _i_hole = 0, _i_spark = 0, _i_blood = 0, _i_flash = 0, _i_explosion = 0;
  int _i_decal = 0, _i_dust = 0, _i_smoke = 0, _i_casing = 0;
  uint64_t _bursts_made = 0;
};

}  // namespace quorl
