// PlayerView inside the exploration mode: entering and leaving, the level
// start, the fades, the breathing camera, the torch and stop-motion; and, in
// the arena, the hum near the secret door.
#include "arena/gfx.h"
#include "core/actor/actor.h"
#include "core/actor/input_source.h"
#include "core/config/g.h"
#include "core/match/backrooms_api.h"
#include "core/match/match.h"
#include "engine/scene/camera_3d.h"
#include "engine/scene/spot_light_3d.h"
#include "frontend/sound/sfx.h"
#include "frontend/sound/sound_loop.h"
#include "frontend/touch/touch_controls.h"
#include "frontend/view/player_view.h"

#include <algorithm>
#include <cmath>

namespace quorl {
namespace {

// At 60 frames a second the stop-motion timer needs about five frames to reach this. It is then
// set back to zero, so the rate stays at or below twelve pictures a second.
constexpr float STOP_PERIOD = 1.0f / 12.0f;
constexpr float HUM_REACH = 7.0f;

// The fallback is static so that the returned reference outlives the call. Readers then apply
// their own default, as on_level() does with 0.07 for the grain.
const Value& level_key(const BackroomsApi* br, const char* key) {
  static const Value none;
  if (!br || !br->level_keys.is_map()) return none;
  return br->level_keys.get(key);
}

}  // namespace

// The picture is computed on the first call and shared from then on, so later quality changes cost
// no new 256 by 256 pass.
ImageRef PlayerView::torch_cookie() {
  static const ImageRef made = [] {
    constexpr int N = 256;
    Image img(N, N, Image::Format::RGBA8);  // opaque: the pattern is in the colour
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - N / 2.0f, dy = static_cast<float>(y) + 0.5f - N / 2.0f;
        // Measured from pixel centres, r is about 1 at the middle of a side and 1.41 in a corner.
        // The body term is clamped to zero from r = 0.92 outwards, which keeps the corners dark.
        const float r = std::sqrt(dx * dx + dy * dy) / 128.0f;
        const float hot = std::exp(-(r / 0.28f) * (r / 0.28f));
        // The sixth power keeps the disc flat and drops it late: at r = 0.46 it has lost 1/64, at
        // r = 0.92 everything.
        const float body = clampf(1.0f - std::pow(r / 0.92f, 6.0f), 0.0f, 1.0f);
        const float ring = 0.12f * std::exp(-std::pow((r - 0.62f) / 0.05f, 2.0f)) +
                           0.08f * std::exp(-std::pow((r - 0.8f) / 0.04f, 2.0f));
        const float v =
            clampf(0.38f * body + 0.62f * hot + 0.6f * ring - 0.015f * std::sin(70.0f * r) * body, 0.0f, 1.0f);
        img.set_pixel(x, y, Vec4(v, 0.98f * v, 0.93f * v, 1.0f));
      }
    img.mipmaps = true;
    return std::make_shared<const Image>(std::move(img));
  }();
  return made;
}

BackroomsApi* PlayerView::_br() const {
  const Match* m = match();
  return m ? m->backrooms.get() : nullptr;
}

// Runs from both apply_graphics() and on_level(), so a changed setting and a new level each bring
// the light up to date. Below ultra the null projector takes the pattern off again.
void PlayerView::apply_torch_quality() {
  if (!flash) return;
  const bool ultra = Gfx::ultra();
  LightData& l = flash->edit();
  l.volumetric_fog_energy = ultra ? 2.2f : 1.0f;
  l.size = ultra ? 0.025f : 0.0f;
  l.shadow_blur = 1.0f;
  l.projector = ultra ? torch_cookie() : nullptr;
}

void PlayerView::_push_post() {
  if (!sv) return;
  RenderTarget::PostPass& p = sv->post;
  p.on = postfx_on;
  p.program = "shaders/br_post";
  for (const auto& [k, v] : postfx.as_map()) {
    if (v.is_vec3()) {
      p.set(k, v.as_vec3());
    } else if (v.is_array()) {
      const Value::Array& a = v.as_array();
      Vec4 x(0.0f);
      // Longer arrays are cut to their first four numbers. Arrays of none or one match no branch
      // below and are not passed on.
      const size_t n = std::min<size_t>(a.size(), 4);
      for (size_t i = 0; i < n; ++i) x[static_cast<int>(i)] = static_cast<float>(a[i].as_float());
      if (n == 2)
        p.set(k, Vec2(x));
      else if (n == 3)
        p.set(k, Vec3(x));
      else if (n == 4)
        p.set(k, x);
    } else {
      const double f = v.as_float();
      p.set(k, std::isfinite(f) ? static_cast<float>(f) : 0.0f);
    }
  }
}

// Entering and leaving must mirror each other: what the first half sets on the camera, target and
// actor, the second half puts back. on_spawn() uses the leaving half.
void PlayerView::set_backrooms(bool on) {
  in_br = on;
  postfx_on = on;
  fade = 1.0f;
  Actor* a = viewed();
  if (on) {
    if (a) _br_last = a->feet();
    if (cam) {
      const BackroomsApi* br = _br();
      cam->set_environment(br ? br->env : nullptr);
      cam->set_attributes(br ? br->cam_attr : nullptr);
      cam->edit().far = 900.0f;
    }
    if (touch) touch->aim_off();
    on_level();
    _push_post();
    return;
  }
  if (cam) {
    cam->set_environment(nullptr);
    cam->set_attributes(nullptr);
    cam->edit().far = CAM_FAR;
  }
  if (flash) flash->set_visible(false);
  if (sv) {
    // Stop-motion may have left the target on ONCE, and br_frame() no longer runs after leaving to
    // change it back.
    sv->update = RenderTarget::Update::ALWAYS;
    sv->post.on = false;
  }
  if (a) {
    a->br_cap = BackroomsApi::DEFAULT_CAP;
    a->br_swim = false;
  }
}

void PlayerView::on_level() {
  br_t = 0.0f;
  br_dist = 0.0f;
  // Without this, the jump to the new level's start would count as distance walked in the next
  // br_frame().
  if (const Actor* a = viewed()) _br_last = a->feet();
  fade = 1.0f;
  if (flash) flash->edit().shadow_enabled = G::settings.get("quality").as_float(3.0) >= 1.0;
  apply_torch_quality();
  const BackroomsApi* br = _br();
  const Value& c = level_key(br, "cast");
  const Value& g = level_key(br, "grain");
  // A level without a colour cast gets 1 in each channel. It has to be written, or the cast of the
  // level before would remain in postfx.
  postfx.set("cast", c.is_vec3() ? c : Value(Vec3(1.0f)));
  const double grain = g.as_float(0.07);
  postfx.set("grain", std::isfinite(grain) ? grain : 0.07);
}

// The result is packed as pitch, yaw and roll offsets in x, y and z, and a drop of the eye in w;
// _camera_alive() adds them to the pose.
Vec4 PlayerView::_br_sway(const Actor& a, float dt) {
  _br_clock += dt;
  const float c = _br_clock;
  const float s = clampf(a.anim_speed / 4.0f, 0.0f, 1.0f);
  const BackroomsApi* br = _br();
  // The phase advances with the walking speed, so it halts when the actor stands still. The factor
  // s, full from speed 4, fades the bob out as well.
  bob_t += dt * a.anim_speed * 1.7f;
  Vec4 o;
  o.x = std::sin(1.1f * c) * 0.004f + std::sin(2.7f * c) * 0.002f;
  o.y = std::sin(0.8f * c + 1.0f) * 0.004f;
  o.z = std::sin(0.6f * c) * 0.006f + (br ? br->tilt : 0.0f) + std::cos(bob_t) * 0.006f * s;
  o.w = std::abs(std::sin(bob_t)) * 0.035f * s;
  return o;
}

void PlayerView::br_frame(float dt) {
  Actor* a = viewed();
  BackroomsApi* br = _br();
  br_t += dt;
  if (a) {
    const Vec3 p = a->feet();
    // Height is left out, so a fall or a climb straight up adds no distance.
    br_dist += glm::length(Vec2(p.x - _br_last.x, p.z - _br_last.z));
    _br_last = p;
  }
  if (hum && hum->player().is_playing()) hum->player().stop();
  // From 1 the black is gone after about 1.4 seconds; arena_frame() clears it in about 0.7.
  fade = std::max(0.0f, fade - 0.7f * dt);

  if (sv) {
    // The renderer's window size is not known here: the rectangle is in fractions of it.
    postfx.set("rect_scale", Value::array({static_cast<double>(sv->rect.w), static_cast<double>(sv->rect.h)}));
  }
  // Copied after the defaults and before the push, so a level's own value replaces one of the same
  // name in this same frame.
  if (br && br->fx.is_map())
    for (const auto& [k, v] : br->fx.as_map()) postfx.set(k, v);

  _push_post();

  const bool fire = input && input->fire;
  // Compared with the last frame, so holding the button switches the torch once.
  if (fire && !_prev_fire_br && br) {
    br->torch_on = !br->torch_on;
    SoundService::play_flat("dry", -8.0f, 0.8f);
  }
  _prev_fire_br = fire;
  const std::string torch = level_key(br, "torch").as_string("");
  if (flash) {
    flash->set_visible(br && br->torch_on && torch != "none");
    LightData& l = flash->edit();
    l.range = torch == "dim" ? 7.5f : 26.0f;
    l.energy = torch == "dim" ? 2.4f : 4.5f;
  }

  if (!sv) return;
  if (level_key(br, "stopmo").as_bool(false)) {
    sv->update = RenderTarget::Update::ONCE;
    _stop_t += dt;
    if (_stop_t >= STOP_PERIOD) {
      _stop_t = 0.0f;
      sv->render_once();
    }
  } else {
    sv->update = RenderTarget::Update::ALWAYS;
  }
}

void PlayerView::arena_frame(float dt) {
  fade = std::max(0.0f, fade - 1.5f * dt);
  if (!hum) return;
  AudioPlayer& p = hum->player();
  if (p.is_playing()) {
    // Closes a share of the gap to -80 dB on each frame. Starting at -34 dB it passes -60 and
    // stops after roughly 0.2 seconds; a later frame near the door starts it again.
    const float v = p.volume_db() + (-80.0f - p.volume_db()) * std::min(1.0f, 4.0f * dt);
    p.set_volume_db(v);
    if (v < -60.0f) p.stop();
    return;
  }
  const Actor* a = viewed();
  const Match* m = match();
  if (!a || !a->alive || !m || !m->map.get()) return;
  const float d = glm::distance(a->eye_pos(), m->arena.secret_door_pos);
  // Written as a negated test so that a NaN distance also leaves the hum off.
  if (!(d <= HUM_REACH)) return;
  // Gives -34 dB at the edge of the reach and -20 dB at the door. It must be set anew because the
  // fade above left the player below -60.
  p.set_volume_db(-34.0f + (HUM_REACH - d) * 2.0f);
  if (Sfx* sfx = Sfx::get()) sfx->ensure_loop(*hum);
}

}  // namespace quorl
