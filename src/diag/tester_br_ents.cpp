// What the exploration scenarios read and do of the creatures. The manager
// on this branch is the least one, which holds none and cannot spawn: the
// line-ups and the hound step say so instead of running.
#include "core/match/match.h"
#include "diag/scenarios/br_live.h"
#include "diag/tester.h"

namespace quorl {

using namespace br_live;

size_t Tester::_br_ents(const Backrooms& /*br*/) const { return 0; }

std::string Tester::_br_ent_kinds(const Backrooms& /*br*/) const { return "[]"; }

void Tester::_br_hound(Actor& /*a*/, Match& /*m*/, Backrooms& /*br*/) {
  _say("FAILED: brlogic step 13 needs the creature manager's spawn");
  sc.next(14);
}

void Tester::_brents(Actor& /*a*/, Match& m) {
  if (m.state != "play" || _front_end_said) return;
  _front_end_said = true;
  _say("FAILED: mode brents needs the creature manager's spawn");
}

}  // namespace quorl
