// The level mechanics run: every level built once, then the manila room,
// the blackout, the hot pipe, the generator, the dark level, deep water, the
// glass, the hound, the fields and Level "!" stood in and run through.
#include "core/actor/actor.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "diag/scenarios/br_live.h"
#include "diag/scenarios/br_tour.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/io/console.h"
#include "explore/driver/backrooms.h"

#include <chrono>
#include <cmath>

namespace quorl {
namespace {

using namespace br_live;

// Builds the levels in the driver's order once and prints the times, then puts the actor at one
// special spot after another and prints what the level did. _brlogic is a chain of steps: most
// wait, act, print a line and travel to the level the next step expects, so a step and the travel
// before it belong together. A search that finds nothing prints a FAILED line, and the run goes
// on, past the steps that needed the spot where there are any. Step 13 is handed to _br_hound and
// step 16 to _brlogic_run, and the "only" argument can start the chain in the middle.
double under_alpha(const Backrooms& br) {
  const Value::Array& u = br.fx.get("under").as_array();
  return u.size() >= 4 ? u[3].as_float() : 0.0;
}

// The first hot-pipe cell of the square around cell (0, 0).
std::optional<std::pair<int, int>> hot_pipe_cell(BrBuild& probe) {
  // Looks at 24 x 24 = 576 cells, lowest gi first and then lowest gj, so the result is the first
  // in that order and not the one nearest to the middle.
  for (int gi = -12; gi <= 11; ++gi)
    for (int gj = -12; gj <= 11; ++gj)
      if (probe.hot_pipe(gi, gj)) return std::pair{gi, gj};
  return std::nullopt;
}

// Interacts where the actor stands; the prompt it had.
std::string use_here(Actor& a, Match& m) {
  // Read before the interaction, which can move the actor to another level where the prompt is a
  // different one.
  const std::string prompt = m.interact_prompt(&a);
  m.try_interact(a);
  return prompt;
}

}  // namespace

void Tester::_brlogic(Actor& a, Match& m) {
  Backrooms* br = _br_enter(a, m, 0.7);
  if (!br) return;
  // Looked up anew on every call, because the size belongs to the current level. The steps below
  // use it to turn cell indices into positions.
  const double cell = br->probe ? br->probe->cell : br->L.cell;
  switch (sc.step) {
    case 1: {
      using C = std::chrono::steady_clock;
      for (const std::string& id : br->order) {
        // The steady clock is not moved by changes of the system time. Parts of a millisecond are
        // cut off, so a very quick build prints 0.
        const auto t0 = C::now();
        br->set_level(id);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(C::now() - t0).count();
        _say(fmt("level %s: first build %lld ms", out(id).c_str(), static_cast<long long>(ms)));
      }
      // The loop leaves the last level of the order active, while step 2 searches level "0".
      br->travel_all("0");
      const BrOnly only = br_parse_only(run_arg("only"));
      if (!only.error.empty()) _say(only.error);
      // Without a chosen step the whole chain runs from step 2, also after an error in the
      // argument has been printed.
      if (!only.step) {
        sc.next(2);
        break;
      }
      const BrOnlyStart s = br_only_start(*only.step);
      // "br_run" lives in memory only: a diagnostic run never saves settings.
      if (s.short_run) G::settings.set("br_run", 1);
      // Makes the trips the chosen step relies on, in order, since the steps that would have made
      // them are skipped.
      for (const std::string& id : s.travel) br->travel_all(id);
      sc.next(s.step);
      break;
    }
    case 2: {
      if (!sc.after(2.0)) break;
      std::optional<std::pair<int, int>> c;
      if (br->probe)
        c = br_ring_find(29, [br](int gi, int gj) { return br->probe->zone(gi, gj) == Z_MANILA; });
      // Also taken when there is no probe. Steps 3 and 4 start from the manila room, so the run
      // goes straight to level "2" and step 5.
      if (!c) {
        _say("FAILED: no manila-zone cell found on level 0");
        br->travel_all("2");
        sc.next(5);
        break;
      }
      // Half a cell is added to reach the middle: with a cell of 4, index -3 gives -2.5 * 4 = -10.
      _br_put(a, lv(static_cast<float>((c->first + 0.5) * cell), 0.1f, static_cast<float>((c->second + 0.5) * cell)));
      sc.next(3);
      break;
    }
    case 3: {
      if (!sc.after(2.5)) break;
      const std::string prompt = use_here(a, m);
      _say(fmt("manila room: prompt '%s' -> level %s", out(prompt).c_str(), out(br->cur_id).c_str()));
      br->_ev = 0.5;
      sc.next(4);
      break;
    }
    case 4:
      a.c_move = Vec2(0.0f);
      if (!sc.after(14.0)) break;
      _say(fmt("level 1 blackout: dark=%s power=%.2f lum=%.3f creatures=%s crates=%zu sanity=%.2f", tf(br->dark_now),
               br->power, br->lum, _br_ent_kinds(*br).c_str(), br->_dyn.size(), br->sanity));
      clear_ents(*br);
      br->travel_all("2");
      sc.next(5);
      break;
    case 5: {
      if (!sc.after(2.5)) break;
      const auto c = br->probe ? hot_pipe_cell(*br->probe) : std::nullopt;
      if (!c) {
        _say("FAILED: no hot-pipe cell found on level 2");
        br->travel_all("3");
        sc.next(7);
        break;
      }
      // x is the middle of the cell, z lies 0.42 short of its far edge. With a cell of 4 and gj =
      // 2 that is 12 - 0.42 = 11.58.
      _br_put(a, lv(static_cast<float>((c->first + 0.5) * cell), 0.1f, static_cast<float>((c->second + 1) * cell - 0.42)));
      // A known start value, so the health printed 1.5 s later shows directly what standing here
      // cost.
      br->health = 1.0f;
      sc.next(6);
      break;
    }
    case 6:
      // Removed on every step, so that creatures do not add to the health loss being measured.
      clear_ents(*br);
      if (!sc.after(1.5)) break;
      _say(fmt("level 2 hot pipe: health %.2f after 1.5 s (msg '%s')", br->health, out(br->msg).c_str()));
      br->travel_all("3");
      sc.next(7);
      break;
    case 7: {
      clear_ents(*br);
      br->health = 1.0f;
      // The search sees loaded chunks only, so it waits for 25 of them and at least 4 s. After 30
      // s it searches whatever is there.
      if (!((sc.after(4.0) && br->chunks.size() >= 25) || sc.after(30.0))) break;
      const auto lift = _br_find(*br, "", "elevator");
      const auto gen = _br_find(*br, "power");
      if (lift && gen) {
        // The order matters: the elevator's prompt is read before and after the generator is used,
        // so the line shows what the power changed. use_exit takes the actor, which is therefore
        // put on each point first.
        const std::string p0 = br->prompt(*lift);
        const std::string pg = br->prompt(*gen);
        _br_put(a, *gen);
        br->use_exit(a);
        const std::string p1 = br->prompt(*lift);
        _br_put(a, *lift);
        br->use_exit(a);
        _say(fmt("level 3: elevator '%s' | generator '%s' | then '%s' -> level %s", out(p0).c_str(), out(pg).c_str(),
                 out(p1).c_str(), out(br->cur_id).c_str()));
      } else {
        if (!lift) _say("FAILED: no elevator found on level 3");
        if (!gen) _say("FAILED: no generator found on level 3");
        _say(fmt("level 3: elevator found=%s generator found=%s chunks=%zu", tf(lift.has_value()),
                 tf(gen.has_value()), br->chunks.size()));
      }
      // Travels wherever the elevator led, so step 8 starts on level "6" even if the elevator
      // failed.
      br->travel_all("6");
      sc.next(8);
      break;
    }
    case 8: {
      if (!sc.after(3.0)) break;
      const auto stairs = _br_find(*br, "", "stairs");
      const Vec3 p = a.global_position();
      const bool beacon = br->beacon && br->beacon->playing();
      // A distance of -1 in the line means there was no beacon, or no stairs, to measure to.
      const float bd = br->beacon ? glm::length(br->beacon->position() - p) : -1.0f;
      _say(fmt("level 6: dark fx=%.1f phos=%.2f torch lit=%s beacon playing=%s at %.0f m (stairs %.0f m)",
               br->fx.get("dark").as_float(), br->fx.get("phos").as_float(), tf(br->torch_on), tf(beacon), bd,
               stairs ? glm::length(*stairs - p) : -1.0f));
      if (!stairs) {
        _say("FAILED: no stairs found on level 6");
        br->travel_all("7");
        sc.next(10);
        break;
      }
      _br_put(a, *stairs + Vec3(0.8f, 0.0f, 0.0f));
      sc.next(9);
      break;
    }
    // No travel here: the stairs themselves are expected to lead to the level whose water step 10
    // enters.
    case 9: {
      if (!sc.after(0.5)) break;
      const std::string prompt = use_here(a, m);
      const Vec3 p = a.global_position();
      _say(fmt("level 6 stairs: '%s' -> level %s at (%.1f, %.1f, %.1f)", out(prompt).c_str(), out(br->cur_id).c_str(),
               p.x, rel_y(p), p.z));
      sc.next(10);
      break;
    }
    case 10: {
      // Repeats on each step of the window, which holds the actor at the spot for about 0.2 s. It
      // then has some 2.3 s in the water before the values are read.
      if (sc.window(2.0, 2.2)) _br_put(a, lv(30.0f, -2.0f, 6.0f));
      if (!sc.after(4.5)) break;
      const Vec3 p = a.global_position();
      _say(fmt("level 7 deep water: swim=%s y=%.1f health=%.3f under=%.2f", tf(a.br_swim), rel_y(p), br->health,
               under_alpha(*br)));
      const auto ledge = _br_find(*br, "ledge");
      if (!ledge) _say("FAILED: no ledge found on level 7");
      // Without a ledge the actor goes to a fixed spot, so step 11 still runs and prints what it
      // finds there.
      _br_put(a, ledge ? *ledge + Vec3(-0.3f, 0.3f, 0.0f) : lv(56.0f, -13.0f, 6.0f));
      sc.next(11);
      break;
    }
    case 11: {
      br->health = 1.0f;
      if (!sc.after(3.0)) break;
      const std::string prompt = use_here(a, m);
      _say(fmt("level 7 ledge: '%s' -> level %s", out(prompt).c_str(), out(br->cur_id).c_str()));
      br->travel_all("188");
      sc.next(12);
      break;
    }
    case 12:
      if (sc.window(1.0, 1.2)) _br_put(a, lv(0.0f, 0.1f, 20.3f));
      if (sc.after(1.0) && br->cur_id == "0") {
        // The actor is put at the glass from 1.0 s on, so that second is taken off: level "0" at
        // 6.2 s counts as 5.2 s.
        _say(fmt("level 188: stood at the glass %.1f s -> level %s ('%s')", sc._mt - 1.0, out(br->cur_id).c_str(),
                 out(br->notice).c_str()));
        // _br_hound takes a value of 0 or more as a hound that has already appeared, so both ways
        // out reset it before step 13.
        _br_seen = -1.0;
        sc.next(13);
      } else if (sc.after(12.0)) {
        _say("FAILED: level 188 glass did nothing");
        _br_seen = -1.0;
        sc.next(13);
      }
      break;
    case 13:
      _br_hound(a, m, *br);
      break;
    case 14:
      // The level check keeps this from travelling again on each step of the first 0.1 s.
      if (sc._mt < 0.1 && br->cur_id != "9") br->travel_all("9");
      if (sc.window(2.0, 2.2)) _br_put(a, lv(18.0f, 0.3f, 104.0f));
      if (!sc.after(4.0)) break;
      _say(fmt("level 9 fields -> level %s ('%s')", out(br->cur_id).c_str(), out(br->notice).c_str()));
      // Has to be set before the trip to "!", so that the level is entered with it.
      G::settings.set("br_run", 1);
      br->travel_all("37");
      br->travel_all("!");
      sc.next(15);
      break;
    case 15:
      a.c_move = Vec2(0.0f);
      a.c_sprint = false;
      // Noted while still on "!", because once the actor is caught br->L describes level "0" and
      // the length is gone.
      if (br->cur_id == "!") _br_corridor = br->L.corridor_length();
      if (br->cur_id == "0") {
        _say(fmt("level !: stood still, caught after %.1f s ('%s'), corridor %d cells", sc._mt, out(br->notice).c_str(),
                 _br_corridor));
        br->travel_all("37");
        br->travel_all("!");
        _br_corridor = br->L.corridor_length();
        _br_runs = 0;
        sc.next(16);
      } else if (sc.after(25.0)) {
        _say(fmt("FAILED: not caught, chase_x=%.1f", br->chase_x));
        _br_runs = 0;
        sc.next(16);
      }
      break;
    case 16:
      _brlogic_run(a, m, *br);
      break;
    case 17:
      a.c_move = Vec2(0.0f);
      a.c_sprint = false;
      m.leave_backrooms(a);
      _say(fmt("left the backrooms: in_backrooms=%s y=%.1f", tf(a.in_backrooms), a.global_position().y));
      sc.next(18);
      break;
    case 18:
      _finish();
      break;
    default:
      break;
  }
}

void Tester::_brlogic_run(Actor& a, Match& m, Backrooms& br) {
  const Vec3 p = a.global_position();
  // Leaving "!" before the end was reached counts as being caught. The run then ends at once,
  // before any input is set.
  if (br.cur_id != "!") {
    _say(fmt("FAILED: caught while running at %.0f s ('%s')", sc._mt, out(br.notice).c_str()));
    sc.next(17);
    return;
  }
  // Faces +x, the way the corridor is run, and is set on every step together with the sprint and
  // the steering.
  a.yaw = -PI / 2.0f;
  a.c_sprint = true;
  a.c_move = br_run_wish(p.x, p.z, [](int64_t gi) { return BrBuild::h01(gi, 0, 215); });
  const int reports = static_cast<int>(std::floor(sc._mt / 20.0));
  // One line per full 20 s: at 19.9 s the floor is 0 and nothing prints, at 20.0 s it is 1 and
  // prints, then nothing until 40 s.
  if (reports > _br_runs) {
    _br_runs = reports;
    _say(fmt("running: x=%.0f z=%.1f chase_x=%.0f speed=%.1f", p.x, p.z, br.chase_x, hspeed(a)));
  }
  // The end lies one cell beyond the corridor's length, so 100 cells give 101 * BR_RUN_CELL.
  // Within 2.2 of it on either side the actor stops and interacts.
  const double end_x = (br.L.corridor_length() + 1) * BR_RUN_CELL;
  if (std::abs(end_x - p.x) < 2.2) {
    a.c_move = Vec2(0.0f);
    a.c_sprint = false;
    const std::string prompt = use_here(a, m);
    _say(fmt("level ! end after %.0f s: '%s' -> level %s", sc._mt, out(prompt).c_str(), out(br.cur_id).c_str()));
    sc.next(17);
  } else if (sc.after(400.0)) {
    // Gives up after 400 s so that a blocked runner cannot hold up the process. Step 17 then
    // leaves the level as after a success.
    _say(fmt("FAILED: still running x=%.0f", p.x));
    sc.next(17);
  }
}

}  // namespace quorl
