// FxApi: the combat effects the match asks for (impacts, blood, tracers,
// casings, muzzle smoke, flashes and explosions). The arena layer's pooled effects
// implement it on the node that MatchHooks::make_fx returns; a plain node
// (no effects, a server's match, tests) shows nothing. Every call has an
// empty default.
#pragma once

#include "engine/math/math.h"

namespace quorl {

class FxApi {
 public:
  virtual ~FxApi() = default;

  // A bullet striking the world (or a turret) at `pos` with surface normal `normal`.
  virtual void impact(const Vec3& /*pos*/, const Vec3& /*normal*/) {}
  // A bullet striking a soldier at `pos`, travelling along `dir`.
  virtual void blood(const Vec3& /*pos*/, const Vec3& /*dir*/) {}
  virtual void tracer(const Vec3& /*from*/, const Vec3& /*to*/) {}
  // An ejected case from `muzzle` toward `toward`; `large` for rifle-calibre cases.
  virtual void casing(const Vec3& /*muzzle*/, const Vec3& /*toward*/, bool /*large*/) {}
  virtual void muzzle_smoke(const Vec3& /*muzzle*/) {}
  virtual void flash(const Vec3& /*muzzle*/, float /*size*/) {}
  // A grenade's or shell's blast centred on `pos`.
  virtual void explosion(const Vec3& /*pos*/) {}
};

}  // namespace quorl
