// Soldier model files (.glb) that a user may drop into the assets. A model
// that loads passes the loader's own checks, and its bones come in parent
// order.
#include "models/skinned_model.h"
#include "wire_fuzz_check.h"

#include <span>

using namespace quorl;

namespace {
// Bones both the soldier and the arms have, with parent and length rules.
constexpr SkinnedModel::BoneRule RULES[] = {
    {"chest", "", 0.0f}, {"forearm_r", "upperarm_r", 0.1f}, {"hand_r", "forearm_r", 0.1f}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  std::shared_ptr<const SkinnedModel> m =
      SkinnedModel::from_bytes(std::span<const uint8_t>(data, size), RULES, &why);
  if (!m) {
    fuzz::check(!why.empty(), "refused without a reason");
    fuzz::tally(why.rfind("not a readable model", 0) == 0 ? "unreadable" : "read, refused by a check");
    return 0;
  }
  fuzz::check(SkinnedModel::check(*m, RULES), "a loaded model fails the checks");
  for (size_t i = 0; i < m->bones.size(); ++i)
    fuzz::check(m->bones[i].parent < static_cast<int>(i), "a bone before its parent");
  fuzz::check(m->inverse_binds.size() == m->bones.size(), "inverse binds and bones differ");
  fuzz::tally("model");
  return 0;
}
