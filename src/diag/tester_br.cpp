// The exploration scenarios of the runner: the level tour, the subway and
// viaduct walk, the creature line-ups and the level mechanics. Each enters
// through the freight arena's door, then reads and drives the driver.
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "diag/scenarios/br_live.h"
#include "diag/scenarios/br_tour.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/io/console.h"
#include "engine/scene/directional_light_3d.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"

#include <cmath>

namespace quorl {
namespace {

using namespace br_live;

// Runs two timed walks through the exploration levels: a tour that shoots and reports the views of
// the chosen levels, and a scripted route down a subway and along a viaduct. Both call _br_enter
// first on every step; it ticks the scenario clock, takes the actor through the door and returns
// null until the actor is inside. From then on the caller's switch on sc.step decides what
// happens, and waits are spread over many calls instead of blocking. The helpers for placing the
// actor and finding points also serve the creature and mechanics runs.
const Vec3 DOOR_STAND(22.5f, 0.1f, -22.2f);

// Sums in size_t and narrows once at the end, because the report prints the count with %d. Only
// chunks loaded at this moment are counted.
int point_count(const Backrooms& br) {
  size_t n = 0;
  for (const auto& [k, ch] : br.chunks) n += ch.exits.size();
  return static_cast<int>(n);
}

}  // namespace

// Zeroes both the actor's own vel and the body velocity, so no speed from before the jump carries
// on at the new place. Yaw and pitch stay as they were. Level coordinates have to go through lv()
// first.
void Tester::_br_put(Actor& a, const Vec3& p) {
  a.teleport(p);
  a.vel = Vec3(0.0f);
  a.set_velocity(a.vel);
  a.reset_physics_interpolation();
}

// Gathers pointers to the exit lists instead of copying them, so they hold only while br.chunks is
// unchanged. A point in a chunk that is not loaded yet is not found, which is why callers wait
// before they search.
std::optional<Vec3> Tester::_br_find(const Backrooms& br, std::string_view tag, std::string_view kind) const {
  std::vector<const std::vector<BrExitPoint>*> pts;
  pts.reserve(br.chunks.size());
  for (const auto& [k, ch] : br.chunks) pts.push_back(&ch.exits);
  return br_find_point(pts, br.L.exits, tag, kind);
}

std::vector<BrView> Tester::_br_views(Backrooms& br, const std::string& id) {
  BrZoneAt zone;
  // A level that names no generator counts as "grid". On other levels, or without a probe, the
  // zone lookup stays empty. The lambda holds br by reference and must not outlive it.
  if (br.probe && br.L.gen.value_or("grid") == "grid") zone = [&br](int gi, int gj) { return br.probe->zone(gi, gj); };
  std::vector<std::string> missing;
  std::vector<BrView> v = br_views(id, br.probe ? br.probe->cell : br.L.cell, zone, &missing);
  // A missing view is reported but does not stop the tour; the views that were found are still
  // returned.
  for (const std::string& t : missing) _say(fmt("FAILED: no %s found on level %s", t.c_str(), out(id).c_str()));
  return v;
}

Backrooms* Tester::_br_enter(Actor& a, Match& m, double delay, bool say_prompt) {
  // Nothing ticks before play starts, so the delays below are not used up while the match is still
  // getting ready.
  if (m.state != "play") return nullptr;
  sc.tick();
  // Renewed on every step, since one grant of 5 would not cover a scenario that runs for minutes.
  a.spawn_protect = 5.0f;
  auto* br = dynamic_cast<Backrooms*>(m.backrooms.get());
  switch (sc.step) {
    case 0:
      _place(a, DOOR_STAND, 0.0f);
      a.pitch = 0.0f;
      sc.next();
      return nullptr;
    case 1:
      if (!sc.after(delay)) return nullptr;
      if (say_prompt) _say("door prompt='" + out(m.interact_prompt(&a)) + "'");
      m.try_interact(a);
      // br was looked up at the top of the call, so the driver has to exist before the door is
      // used. The actor must also be inside as soon as try_interact returns; there is no second
      // attempt.
      if (!br || !a.in_backrooms) {
        _say(fmt("FAILED: the door did not lead in (prompt '%s')", out(m.interact_prompt(&a)).c_str()));
        _finish();
        return nullptr;
      }
      // The step is still 1 here, so the caller's own case 1 runs within this same call. It must
      // move the clock on, or the door would be used again on the next step.
      return br;
    default:
      return br;
  }
}

// --- the level tour -----------------------------------------------------------------------

void Tester::_backrooms(Actor& a, Match& m) {
  Backrooms* br = _br_enter(a, m, 0.6, true);
  if (!br) return;
  switch (sc.step) {
    case 1: {
      _say(fmt("entered: in_backrooms=%s level=%s", tf(a.in_backrooms), out(br->cur_id).c_str()));
      BrLevelList list = br_parse_levels(run_arg("levels"), br->order);
      for (const std::string& e : list.errors) _say(e);
      _br_tour = std::move(list.ids);
      _br_li = 0;
      sc.next(2);
      break;
    }
    case 2: {
      // Also the way out for an empty list: the tour then leaves at once without a shot.
      if (_br_li >= _br_tour.size()) {
        m.leave_backrooms(a);
        _say(fmt("left: in_backrooms=%s y=%.1f", tf(a.in_backrooms), a.global_position().y));
        sc.next(9);
        break;
      }
      const std::string& id = _br_tour[_br_li];
      // No travel when the actor is already there, for example when the tour starts with the level
      // the door led to.
      if (br->cur_id != id) br->travel_all(id);
      _br_vs = _br_views(*br, id);
      _br_vi = 0;
      // The step stays 2, so a level without views is passed over and the next one is tried on the
      // following call.
      if (_br_vs.empty()) {
        ++_br_li;
        break;
      }
      _br_first = true;
      sc.next(3);
      break;
    }
    case 3: {
      keep_alive(*br);
      if (!G::test_args.count("ents")) clear_ents(*br);
      a.c_move = Vec2(0.0f);
      const BrView& v = _br_vs[_br_vi];
      // This case runs again on every step of the wait, so the flag limits the placing and the
      // torch to the first one. Otherwise the actor would be put back each time.
      if (_br_first) {
        _br_first = false;
        if (v.pos) _br_put(a, lv(v.pos->x, v.pos->y, v.pos->z));
        if (G::test_args.count("torch")) br->torch_on = true;
      }
      // Waits at least 1.6 s even if the chunks are idle sooner, and at most 9.0 s if they never
      // are. Chunks idle at 3.2 s end the wait at 3.2 s.
      if ((sc.after(1.6) && chunks_idle(*br)) || sc.after(9.0)) {
        if (v.yaw)
          a.yaw = *v.yaw;
        else
          _open_yaw(a);
        a.pitch = v.pitch;
        sc.next(4);
      }
      break;
    }
    case 4: {
      keep_alive(*br);
      a.c_move = Vec2(0.0f);
      // Leaves 0.7 s between the turn and the shot, so the picture is not taken while the view is
      // still changing.
      if (!sc.after(0.7)) break;
      const BrView& v = _br_vs[_br_vi];
      const std::string tag = br_shot_name(br->cur_id, v.tag);
      _shot(tag);
      const Vec3 p = a.global_position();
      _say(fmt("%s '%s': chunks=%zu points=%d pos=(%.1f,%.1f,%.1f) floor=%s lum=%.3f ents=%zu", tag.c_str(),
               out(br->L.sub.value_or("")).c_str(), br->chunks.size(), point_count(*br), p.x, rel_y(p), p.z,
               tf(a.is_on_floor()), br->lum, _br_ents(*br)));
      // With three views the index goes to 1 and 2, each time back to step 3; at 3 the level is
      // done and step 2 loads the views of the next one.
      if (++_br_vi < _br_vs.size()) {
        _br_first = true;
        sc.next(3);
      } else {
        ++_br_li;
        sc.next(2);
      }
      break;
    }
    case 9:
      if (sc.after(0.5)) _finish();
      break;
    default:
      break;
  }
}

// --- the subway and viaduct walk --------------------------------------------------------------

void Tester::_brsub(Actor& a, Match& m) {
  Backrooms* br = _br_enter(a, m, 0.7);
  if (!br) return;
  // Step 1 is left out because it still has to travel to the level that is walked.
  if (sc.step >= 2) {
    keep_alive(*br);
    clear_ents(*br);
  }
  const Vec3 p = a.global_position();
  // Always pushes forward, so yaw alone picks the direction: 0 is -z, PI is +z, -PI/2 is +x and
  // PI/2 is -x. Each call also sets sprint, so a plain walk() ends an earlier sprint.
  auto walk = [&a](bool sprint = false) {
    a.c_move = Vec2(0.0f, 1.0f);
    a.c_sprint = sprint;
  };
  // Held at a point until its chunks are in, then turned down the way.
  auto hold = [&](const Vec3& at) {
    a.c_move = Vec2(0.0f);
    // Putting the actor back on every step keeps it from falling while the ground is not in yet.
    if (!_br_ready) _br_put(a, at);
    if (sc.after(4.0) && chunks_idle(*br)) _br_ready = true;
    // Chunks idle at 4.0 s release the actor then and leave it 0.5 s to settle; idle at 6.0 s, the
    // hold ends in that same step. There is no upper limit. _br_ready must be false before each
    // new hold.
    return _br_ready && sc.after(4.5);
  };
  auto sun_shown = [&] { return br->sun && br->sun->is_visible(); };
  switch (sc.step) {
    case 1:
      br->travel_all("11");
      _br_ready = false;
      sc.next(2);
      break;
    case 2:
      if (!hold(lv(9.8f, 0.3f, 172.0f))) break;
      a.yaw = -PI / 2.0f;
      _say(fmt("subway: start on the street y=%.2f", rel_y(p)));
      sc.next(3);
      break;
    case 3:
      walk();
      // Each leg ends at a coordinate or a time limit, so a stuck actor still moves on to the next
      // leg. The printed height beside the expected one shows whether the leg worked.
      if (p.x > 18.4f || sc.after(8.0)) {
        _say(fmt("subway: first flight down -> landing at x=%.1f y=%.2f (expect about -4)", p.x, rel_y(p)));
        a.yaw = PI;
        sc.next(4);
      }
      break;
    case 4:
      walk();
      if (p.z > 173.9f || sc.after(3.0)) {
        a.yaw = PI / 2.0f;
        sc.next(5);
      }
      break;
    case 5:
      walk();
      if (p.x < 10.9f || sc.after(8.0)) {
        _say(fmt("subway: second flight down -> x=%.1f y=%.2f (expect about -8)", p.x, rel_y(p)));
        a.yaw = PI;
        sc.next(6);
      }
      break;
    case 6:
      walk();
      if (p.z > 177.0f || sc.after(5.0)) {
        _say(fmt("subway: on the platform z=%.1f y=%.2f sun=%s msg='%s'", p.z, rel_y(p), tf(sun_shown()),
                 out(br->msg).c_str()));
        sc.next(7);
      }
      break;
    case 7:
      walk();
      // Walks on toward +z for the first 1.5 s, off the platform, then turns to +x along the
      // tracks. The expected height drops from about -8 to about -9.
      if (sc.after(1.5)) a.yaw = -PI / 2.0f;
      if (sc.after(9.0)) {
        _say(fmt("subway: on the tracks x=%.1f z=%.1f y=%.2f (expect about -9), chunks=%zu", p.x, p.z, rel_y(p),
                 br->chunks.size()));
        // Cleared for the second hold; left true, it would skip the placing at the rail stairs.
        _br_ready = false;
        sc.next(8);
      }
      break;
    case 8:
      if (!hold(lv(12.8f, 0.3f, 52.4f))) break;
      a.yaw = -PI / 2.0f;
      sc.next(9);
      break;
    case 9:
      walk();
      if (p.x > 33.0f || sc.after(9.0)) {
        _say(fmt("rail: up the stairs -> x=%.1f y=%.2f (expect about 7.9), sun=%s msg='%s'", p.x, rel_y(p),
                 tf(sun_shown()), out(br->msg).c_str()));
        a.yaw = 0.0f;
        sc.next(10);
      }
      break;
    case 10:
      walk();
      if (sc.after(1.6)) {
        _say(fmt("rail: down onto the deck z=%.1f y=%.2f (expect about 7.0)", p.z, rel_y(p)));
        a.yaw = -PI / 2.0f;
        sc.next(11);
      }
      break;
    case 11:
      walk(true);
      if (sc.after(10.0)) {
        _say(fmt("rail: walked the viaduct to x=%.1f y=%.2f, chunks=%zu", p.x, rel_y(p), br->chunks.size()));
        // The inputs keep their last value until written again, so they are released before the
        // actor is taken out.
        a.c_move = Vec2(0.0f);
        a.c_sprint = false;
        m.leave_backrooms(a);
        sc.next(12);
      }
      break;
    case 12:
      _finish();
      break;
    default:
      break;
  }
}

}  // namespace quorl
