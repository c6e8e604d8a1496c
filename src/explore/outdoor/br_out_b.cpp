// The ocean, suburb and wheat-field generators, the clay village and the
// landmarks.
#include "explore/outdoor/br_out.h"

namespace quorl {

// built by the ocean/suburb/field/village work
void BrOut::_gen_ocean(BrKey) {}

// built by the ocean/suburb/field/village work
void BrOut::_gen_suburb(BrKey) {}

// built by the ocean/suburb/field/village work
void BrOut::_gen_field(BrKey) {}

// built by the ocean/suburb/field/village work
void BrOut::_gen_motion(BrKey) {}

// built by the ocean/suburb/field/village work
void BrOut::_castle() {}

// built by the ocean/suburb/field/village work
void BrOut::_atrium() {}

// built by the ocean/suburb/field/village work
void BrOut::_apartment() {}

}  // namespace quorl
