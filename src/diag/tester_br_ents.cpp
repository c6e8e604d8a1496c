// What the exploration scenarios read and do of the creatures: the count
// and kinds for the report lines, the hound of the mechanics run and the
// line-ups of all eighteen kinds.
#include "core/match/match.h"
#include "diag/scenarios/br_live.h"
#include "diag/scenarios/br_tour.h"
#include "diag/test_report.h"
#include "diag/tester.h"
#include "engine/core/value_text.h"

namespace quorl {

using namespace br_live;

// Counts and names the creatures for the report lines, stages one hound chase on level "4" and
// poses the rows of BR_ENT_ROWS for screenshots. The line-up loops between steps 2 and 3, with
// _br_row as the row being shown, and freezes the creatures first. The chase is called on every
// step of the mechanics run's step 13 and keeps the time of the spawn in _br_seen, which is
// negative until then. Without a creature manager the count is 0, while the line-up reports a
// failure and ends.
size_t Tester::_br_ents(const Backrooms& br) const {
  const BrEntities* e = br.ents.get();
  return e ? e->list.size() : 0;
}

std::string Tester::_br_ent_kinds(const Backrooms& br) const {
  Value kinds = Value::array();
  // Empty entries are skipped here but counted by _br_ents, so this list can be shorter than that
  // count.
  if (const BrEntities* e = br.ents.get())
    for (const auto& c : e->list)
      if (c) kinds.push_back(c->type);
  return to_text(kinds);
}

void Tester::_br_hound(Actor& a, Match& /*m*/, Backrooms& br) {
  if (sc._mt < 0.1 && _br_seen < 0.0 && br.cur_id != "4") br.travel_all("4");
  BrEntities* ents = br.ents.get();
  // The empty list makes this a single spawn: once the hound is in, later steps of the window pass
  // by. A failed spawn is tried again until the window closes.
  if (sc.window(2.0, 2.2) && ents && ents->list.empty() && br.cur_id == "4") {
    _open_yaw(a);
    const Vec3 fwd(-std::sin(a.yaw), 0.0f, -std::cos(a.yaw));
    if (ents->spawn("hound", a.global_position() + fwd * 7.0f)) _br_seen = sc._mt;
  }
  // Arriving on level "0" is taken as being caught. A hound that appeared at 2.0 s and a level
  // change at 6.5 s give 4.5 s.
  if (_br_seen >= 0.0 && br.cur_id == "0") {
    _say(fmt("hound: caught %.1f s after it appeared ('%s')", sc._mt - _br_seen, out(br.notice).c_str()));
    sc.next(14);
  } else if (sc.after(20.0)) {
    _say(fmt("FAILED: hound never reached the player (%zu creatures)", _br_ents(br)));
    sc.next(14);
  }
}

// --- the creature line-ups ----------------------------------------------------------------------

void Tester::_brents(Actor& a, Match& m) {
  Backrooms* br = _br_enter(a, m, 0.5);
  if (!br) return;
  BrEntities* ents = br->ents.get();
  switch (sc.step) {
    case 1:
      br->travel_all("4");
      if (ents) ents->frozen = true;
      _br_row = 0;
      sc.next(2);
      break;
    case 2: {
      keep_alive(*br);
      if (!sc.after(2.5)) break;
      _br_put(a, br->entry_pos());
      _open_yaw(a);
      a.pitch = 0.0f;
      if (!ents) {
        _say("FAILED: no creature manager");
        _finish();
        return;
      }
      ents->clear();
      const Vec3 at = a.global_position();
      const std::vector<const char*>& row = BR_ENT_ROWS[static_cast<size_t>(_br_row)];
      for (size_t k = 0; k < row.size(); ++k) {
        const std::string kind = row[k];
        Vec3 p = br_lineup_pos(at, a.yaw, static_cast<int>(k));
        if (kind == "moth" || kind == "mothm") p.y += 1.4f;
        BrCreature* c = ents->spawn(kind, p);
        if (!c) {
          _say("FAILED: no creature of kind " + kind);
          // k still advances, so a missing kind leaves a gap and the others keep their places.
          continue;
        }
        // Each faces back toward the viewer (a rig faces -z at yaw 0).
        if (Node3D* rig = c->rig.get()) rig->set_rotation(Vec3(0.0f, a.yaw + PI, 0.0f));
      }
      sc.next(3);
      break;
    }
    case 3: {
      keep_alive(*br);
      if (!sc.after(1.2)) break;
      _shot(fmt("ents_%d", _br_row));
      Value names = Value::array();
      for (const char* k : BR_ENT_ROWS[static_cast<size_t>(_br_row)]) names.push_back(k);
      _say("posed: " + to_text(names));
      if (++_br_row < static_cast<int>(BR_ENT_ROWS.size())) {
        sc.next(2);
        // The level is already loaded for later rows, so the 2.5 s wait starts at 1.5 and lasts
        // only 1.0 s. It has to follow next(), which starts the step's time anew.
        sc._mt = 1.5;
      } else {
        sc.next(9);
      }
      break;
    }
    case 9:
      _finish();
      break;
    default:
      break;
  }
}

}  // namespace quorl
