// The match scenarios of the runner: movement, ammunition drops and the
// fire-rate cycle, each a step machine on the scenario clock.
#include "core/actor/actor.h"
#include "core/api/player_view_api.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "diag/scenarios/open_yaw.h"
#include "diag/schedules.h"
#include "engine/physics/physics_world.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/input/input_server.h"
#include "engine/core/value_text.h"
#include "engine/io/console.h"

#include <cmath>

namespace quorl {
namespace {

float hspeed(const Actor& a) { return std::hypot(a.velocity().x, a.velocity().z); }
const char* tf(bool b) { return b ? "true" : "false"; }

}  // namespace

// Puts an actor at a fixed start, so that each step measures only its own move. The velocity is
// cleared because speed left from the step before would carry into the next one, and the
// interpolation is reset so that no drawn frame blends the old spot with the new.
void Tester::_place(Actor& a, const Vec3& at, float yaw) {
  a.teleport(at);
  a.set_velocity(Vec3(0.0f));
  a.yaw = yaw;
  a.reset_physics_interpolation();
}

// Turns the actor towards the yaw the free function open_yaw finds from its eye position. If its
// world has no PhysicsWorld, the yaw stays as it was.
void Tester::_open_yaw(Actor& a) {
  if (const PhysicsWorld* pw = PhysicsWorld::find(a.world())) a.yaw = open_yaw(*pw, a.eye_pos(), G::L_WORLD);
}

// Picks one scenario by mode name, once per call. The four input modes are tested together with
// _platform.input, so without an input server they fall through to the last branch, which reports
// the failure instead of leaving the run silent.
void Tester::run_scenario(Actor& a, Match& m, float dt) {
  if (_mode == "moves")
    _moves(a, m);
  else if (_mode == "ammo")
    _ammo(a, m);
  else if (_mode == "weapons")
    _weapons(a, m);
  else if (_mode == "arena")
    _arena(a, m);
  else if (_mode == "mapshots")
    _mapshots(a, m);
  else if (_mode == "mapcheck")
    _mapcheck(a, m);
  else if (_mode == "kbmsim" && _platform.input)
    _kbmsim(a, m);
  else if (_mode == "padsim" && _platform.input)
    _padsim(a, m);
  else if (_mode == "touchpc" && _platform.input)
    _touchpc(a, m);
  else if (_mode == "touchsim" && _platform.input)
    _touchsim(a, m);
  else if (_mode == "hudshots")
    _hudshots(a, m);
  else if (_mode == "backrooms")
    _backrooms(a, m);
  else if (_mode == "brsub")
    _brsub(a, m);
  else if (_mode == "brents")
    _brents(a, m);
  else if (_mode == "brlogic")
    _brlogic(a, m);
  else if (_mode == "touchpc" || _mode == "touchsim" || _mode == "kbmsim" || _mode == "padsim" || _mode == "hudshots")
    _waits_on_front_end(m);
  (void)dt;
}

// Reports once, on the first call in play. The flag is set before the message, so later frames
// return early. It only writes the line and does not end the run.
void Tester::_waits_on_front_end(Match& m) {
  if (m.state != "play" || _front_end_said) return;
  _front_end_said = true;
  _say("FAILED: mode " + _mode + " needs the on-screen controls, the menus and the input events of a window");
}

// Runs the movement course as steps 0 to 15. A step sets the c_ inputs as a player would, waits,
// logs the result, then sets up the next step before sc.next(). The readings therefore have to
// come before any _place or new input in the same branch.
void Tester::_moves(Actor& a, Match& m) {
  if (m.state != "play") return;
  sc.tick();
  // Renewed on each call. The waits of steps 1 to 15 add up to 22.6, far more than the 5 granted
  // here, so setting it once at the start would not cover the course.
  a.spawn_protect = 5.0f;
  // Read once at the top of the call, so the position pos3 prints is the one the move ended at,
  // even where _place follows in the same branch.
  const Vec3 p = a.global_position();
  auto pos3 = [&] { return fmt("(%.2f, %.2f, %.2f)", p.x, p.y, p.z); };
  switch (sc.step) {
    case 0:
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), -PI / 2.0f);
      sc.next();
      break;
    case 1:
      a.c_move = Vec2(0.0f, 1.0f);
      a.c_sprint = true;
      if (sc.after(0.8)) {
        _say(fmt("sprint speed=%.2f sprinting=%s", hspeed(a), tf(a.sprinting)));
        // The tap comes while the actor is still sprinting, which is what step 2 expects to turn
        // into a slide. The slide is read early, at 0.15, because by 1.2 the step is already
        // logging the stance after it.
        a.c_stance_tap = true;
        sc.next();
      }
      break;
    case 2:
      a.c_move = Vec2(0.0f, 1.0f);
      if (sc.window(0.15, 0.2)) {
        _say(fmt("slide active=%s stance=%d speed=%.2f eye=%.2f", tf(a.slide_t > 0.0f), static_cast<int>(a.stance),
                 hspeed(a), a.eye_h));
        _shot("move_slide");
      }
      if (sc.after(1.2)) {
        _say(fmt("after slide stance=%d", static_cast<int>(a.stance)));
        a.c_jump = true;
        sc.next();
      }
      break;
    case 3:
      a.c_move = Vec2(0.0f, 1.0f);
      a.c_sprint = true;
      if (sc.after(0.9)) {
        _say(fmt("pre-dive stance=%d sprinting=%s", static_cast<int>(a.stance), tf(a.sprinting)));
        // The same input serves twice: held during a sprint it should start the dive, and given
        // again at the end of step 4, when the actor lies prone, it should bring it back up. Step
        // 5 logs the stance to show that.
        a.c_stance_hold = true;
        sc.next();
      }
      break;
    case 4:
      if (sc.window(0.2, 0.25))
        _say(fmt("dive diving=%s y=%.2f stance=%d", tf(a.diving), p.y, static_cast<int>(a.stance)));
      if (sc.after(1.3)) {
        _say(fmt("after dive stance=%d (2=prone) diving=%s", static_cast<int>(a.stance), tf(a.diving)));
        _shot("move_prone");
        a.c_stance_hold = true;
        sc.next();
      }
      break;
    case 5:
      a.c_move = Vec2(0.0f);
      a.c_sprint = false;
      if (sc.after(0.3)) {
        _say(fmt("stood up stance=%d", static_cast<int>(a.stance)));
        // Yaw 0 faces -z, so from z = -10.1 a vault that works ends past the obstacle, below
        // -11.3. In the same way, yaw -PI/2 faces +x for the window vault of step 9, from x =
        // -11.2 to beyond -9.6.
        _place(a, Vec3(-4.5f, 0.1f, -10.1f), 0.0f);
        sc.next();
      }
      break;
    case 6:
      a.c_move = Vec2(0.0f);  // standing jumps: the obstacle is within reach
      if (sc.window(0.3, 0.35)) a.c_jump = true;
      // Read 0.1 after the jump window opens, while the vault is still running; a vault_t below
      // zero counts as no vault. The position follows at 1.4, when the move should be over.
      if (sc.window(0.4, 0.45)) _say(fmt("vault started=%s mantle=%s", tf(a.vault_t >= 0.0f), tf(a.vault_mantle)));
      if (sc.after(1.4)) {
        _say("after vault pos=" + pos3() + " (expect z < -11.3)");
        _place(a, Vec3(-7.2f, 0.1f, -12.8f), 0.0f);
        sc.next();
      }
      break;
    case 7:
      a.c_move = Vec2(0.0f);  // standing jumps: the obstacle is within reach
      if (sc.window(0.3, 0.35)) a.c_jump = true;
      if (sc.after(1.4)) {
        _say("after mantle pos=" + pos3() + " (expect y ~1.2)");
        // Only the yaw changes here, with no _place: the second mantle starts from the ledge the
        // first one reached. A climb from about 1.2 to about 2.6 thus depends on step 7 having
        // worked.
        a.yaw = PI / 2.0f;
        sc.next();
      }
      break;
    case 8:
      a.c_move = Vec2(0.0f);  // standing jumps: the obstacle is within reach
      if (sc.window(0.2, 0.25)) a.c_jump = true;
      if (sc.after(1.5)) {
        _say("after 2nd mantle pos=" + pos3() + " (expect y ~2.6)");
        _shot("move_container");
        _place(a, Vec3(-11.2f, 0.1f, -3.0f), -PI / 2.0f);
        sc.next();
      }
      break;
    case 9:
      a.c_move = Vec2(0.0f);  // standing jumps: the obstacle is within reach
      if (sc.window(0.3, 0.35)) a.c_jump = true;
      if (sc.after(1.4)) {
        _say("after window vault pos=" + pos3() + " (expect x > -9.6)");
        a.c_move = Vec2(0.0f);
        a.c_fire = true;
        sc.next();
      }
      break;
    case 10:
      a.c_move = Vec2(0.0f);
      a.c_fire = true;
      if (sc.after(1.0)) {
        // The magazine is logged before the reload is requested, so this line shows what a second
        // of fire used up and step 11 shows what the reload put back.
        _say(fmt("fired: mag=%d shots=%lld recoil=(%.2f,%.2f)", a.cur().mag, static_cast<long long>(a.shot_seq),
                 a.recoil.x, a.recoil.y));
        a.c_fire = false;
        a.c_reload = true;
        sc.next();
      }
      break;
    case 11:
      a.c_fire = false;
      if (sc.after(2.6)) {
        _say(fmt("reloaded: mag=%d reserve=%d", a.cur().mag, a.cur().reserve));
        a.c_switch = true;
        sc.next();
      }
      break;
    case 12:
      if (sc.after(0.8)) {
        _say("switched to " + a.cur().id);
        a.c_grenade = true;
        sc.next();
      }
      break;
    case 13:
      // Two counts of the same list: at 0.3 the grenade should still be flying, at 3.2 its fuse
      // should have run out and the list should have shrunk.
      if (sc.window(0.3, 0.35)) _say(fmt("grenades in flight=%zu left=%d", m.nades.size(), a.grenades));
      if (sc.after(3.2)) {
        _say(fmt("nades after fuse=%zu", m.nades.size()));
        // Points are granted just before the first streak request. Two more requests follow in
        // step 14, at 0.2 and 0.5, which makes as many points of request as there are entries in
        // streak_used.
        a.streak_pts = 900;
        a.c_streak = true;
        sc.next();
      }
      break;
    case 14:
      if (sc.window(0.2, 0.25)) {
        _say(fmt("streak used=%s turrets=%zu", to_text(Value::array({a.streak_used[0], a.streak_used[1],
                                                                      a.streak_used[2]}))
                                                      .c_str(),
                 m.turrets.size()));
        a.c_streak = true;
      }
      if (sc.window(0.5, 0.55)) a.c_streak = true;
      if (sc.after(0.8)) {
        _say(fmt("streak used=%s turrets=%zu strikes=%zu recon=%s",
                 to_text(Value::array({a.streak_used[0], a.streak_used[1], a.streak_used[2]})).c_str(),
                 m.turrets.size(), m.strikes.size(),
                 to_text(Value::array({m.recon_until[0], m.recon_until[1]})).c_str()));
        sc.next();
      }
      break;
    case 15:
      if (sc.after(4.0)) {
        _shot("move_final");
        _finish();
      }
      break;
    default:
      break;
  }
}

// Checks an ammunition drop from kill to pickup: step 0 kills a victim beside the player, step 1
// moves the player onto the drop, step 2 logs what was gained and makes the player drop ammunition
// too, step 3 takes the picture.
void Tester::_ammo(Actor& a, Match& m) {
  if (m.state != "play") return;
  sc.tick();
  a.spawn_protect = 5.0f;
  auto reserves = [&] {
    Value v = Value::array();
    for (const CarriedWeapon& w : a.weapons) v.push_back(fmt("%s %d", w.id.c_str(), w.reserve));
    return to_text(v);
  };
  switch (sc.step) {
    case 0: {
      if (!sc.after(1.0)) break;
      // The player moves first, because the victim is then placed 3 units along x from the
      // player's new position.
      _place(a, Vec3(-22.0f, 0.1f, 8.0f), a.yaw);
      Actor* victim = nullptr;
      // Takes the first living actor that is not the player and skips null entries. With none, the
      // run ends here as failed, since the later steps have nothing to pick up.
      for (Actor* o : m.actor_list)
        if (o && o != &a && o->alive) {
          victim = o;
          break;
        }
      if (!victim) {
        _say("FAILED: no victim");
        _finish();
        return;
      }
      _place(*victim, a.global_position() + Vec3(3.0f, 0.0f, 0.0f), victim->yaw);
      // The victim's weapons are listed before the damage, so the log can be compared with what
      // the drop holds after the kill.
      Value carried = Value::array();
      for (const CarriedWeapon& w : victim->weapons) carried.push_back(fmt("%s %d+%d", w.id.c_str(), w.mag, w.reserve));
      _say("victim " + Console::outside(victim->actor_name) + " carries " + to_text(carried));
      m.apply_damage(*victim, &a, 999.0f, 1, 0, a.global_position());
      if (m.drops.empty()) {
        _say("after the kill: drops=0 at - holding -");
      } else {
        Value held = Value::map();
        for (const auto& [id, n] : m.drops.front().ammo) held.set(id, n);
        _say(fmt("after the kill: drops=%zu at %s holding %s", m.drops.size(), to_text(m.drops.front().pos).c_str(),
                 to_text(held).c_str()));
      }
      // Emptied after the kill and before the pickup, so a reserve seen in step 2 can be credited
      // to the drop. Step 1 logs the zeros as the base line.
      for (CarriedWeapon& w : a.weapons) w.reserve = 0;
      sc.next();
      break;
    }
    case 1:
      if (!sc.after(0.4)) break;
      _say("player reserve before pickup: " + reserves());
      if (!m.drops.empty()) {
        const Vec3 d = m.drops.front().pos;
        const Vec3 p = a.global_position();
        // Takes x and z from the drop but keeps the player's own height, so the player is not set
        // at whatever height the drop lies.
        _place(a, Vec3(d.x, p.y, d.z), a.yaw);
      }
      sc.next();
      break;
    case 2: {
      if (!sc.after(0.6)) break;
      Value popups = Value::array();
      if (PlayerViewApi* v = a.view())
        for (const PopupEntry& e : v->popups) popups.push_back(e.text);
      _say(fmt("after walking over it: drops=%zu reserve %s popups=%s", m.drops.size(), reserves().c_str(),
               to_text(popups).c_str()));
      // Called only after the pickup has been logged; otherwise the drop count and reserves in
      // that line would mix the pickup with the player's own drop.
      m._drop_ammo(a);
      std::string gain = "-";
      if (!m.drops.empty()) {
        Value g = Value::array();
        for (int n : m._drop_gain(a, m.drops.front().ammo)) g.push_back(n);
        gain = to_text(g);
      }
      _say(fmt("drop from a full player: drops=%zu, gain for the player = %s", m.drops.size(), gain.c_str()));
      sc.next();
      break;
    }
    case 3:
      if (sc.after(0.6)) {
        _shot("ammo_pack");
        _finish();
      }
      break;
    default:
      break;
  }
}

// Gives the player each weapon of the list in turn and counts its shots over one cycle, first with
// the trigger held, then tapped. A negative _wi means no weapon has been handed out yet, so the
// first call skips the report.
void Tester::_weapons(Actor& a, Match& m) {
  if (m.state != "play" || !a.alive) return;
  for (Actor* o : m.actor_list) {
    if (!o || o == &a) continue;
    if (o->brain) {
      // The other actors lose their brains so that none of them disturbs the count. The reference
      // is kept in _held_brains, and since the actor's own is then empty, it is stored once
      // although this loop runs on each call.
      _held_brains.push_back(o->brain);
      o->brain = NodeRef<Node>();
    }
    if (o->alive) o->c_fire = false;
  }
  a.c_move = Vec2(0.0f);
  a.hp = 100.0f;
  a.spawn_protect = 5.0f;
  sc.tick();
  const std::vector<std::string>& ids = G::WEAPON_IDS;
  if (_wi < 0 || sc._mt > WEAPON_CYCLE) {
    if (_wi >= 0) {
      const CarriedWeapon& w = a.cur();
      // Taps are what is left of the total after the held shots: 26 shots since the start with
      // _w_hold at 20 gives 6 taps.
      _say(fmt("%-9s %-6s rpm=%4d  held 2s -> %2d shots   6 taps -> %d shots   mag %d/%d reloading=%s view_gun=%s",
               w.id.c_str(), w.d->mode.c_str(), static_cast<int>(std::lround(w.d->rpm)), _w_hold,
               static_cast<int>(a.shot_seq - _w_shots0) - _w_hold, w.mag, w.d->mag, tf(a.reloading),
               a.weapons.empty() ? "" : a.weapons.front().id.c_str()));
      if (_wi + 1 >= static_cast<int>(ids.size())) {
        _shot("end");
        _finish();
        return;
      }
    }
    ++_wi;
    // The list shrinks to one weapon, so widx has to return to 0 or it could point past the end.
    // Cooldown, burst and reload are cleared too, so the last gun's state does not delay the first
    // shot of this one.
    a.weapons = {Actor::make_weapon(ids[static_cast<size_t>(_wi)])};
    a.widx = 0;
    a.reloading = false;
    a.fire_cd = 0.0f;
    a.burst_left = 0;
    _w_shots0 = a.shot_seq;
    _w_hold = 0;
    sc._mt = 0.0;
  }
  a.pitch = 0.3f;
  const WeaponPhase ph = weapon_phase(sc._mt);
  a.c_fire = ph.fire;
  if (ph.read_held) {
    // Closes the held part of the count. The magazine is refilled and a reload called off, so that
    // a gun emptied by the long burst can still answer the taps.
    _w_hold = static_cast<int>(a.shot_seq - _w_shots0);
    CarriedWeapon& w = a.weapons[static_cast<size_t>(a.widx)];
    w.mag = w.d->mag;
    a.reloading = false;
  }
}

}  // namespace quorl
