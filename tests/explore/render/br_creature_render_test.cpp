// The creature line-up on Level 4: the eighteen kinds frozen in three rows of
// six, each row seen from the level's entry, with and without the creatures.
// The demonstration (run only when asked: --gtest_also_run_disabled_tests
// --gtest_filter='*Demo*') adds close-ups and a hound's chase.
#include "core/config/g.h"
#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_test_util.h"
#include "engine/scene/camera_3d.h"
#include "explore/creatures/br_entities.h"
#include "explore/driver/backrooms.h"
#include "support/test_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace quorl::test {
namespace {

constexpr float TAU = 6.2831853f;
const std::array<std::array<const char*, 6>, 3> ROWS{{
    {"hound", "faceling", "skin", "bacteria", "partygoer", "duller"},
    {"wretch", "statue", "kitty", "stitched", "clay", "toy"},
    {"smiler", "moth", "mothm", "clump", "rat", "spider"},
}};

// A screen rectangle in pixels.
struct Rect {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

class BrCreatureRender : public SizedRenderFixture<480, 270> {
 protected:
  void enter(const std::string& id) {
    G::reset();
    b = world->make_child<Backrooms>();
    ASSERT_TRUE(b->set_level(id));
    at = b->entry_pos();
    const BrKey k = b->key_of(at);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) b->_build_now({k.first + dx, k.second + dz});
    b->_set_power(1.0);
    ents = b->ents.get();
    ASSERT_NE(ents, nullptr);
    ents->frozen = true;
    ents->rng.set_seed(38);  // the same poses, clothes and balloons every run
    renderer->add_target(world);
    cam = camera(world, at, Vec3(0, 0, -1));
    cam->set_environment(b->env);
    cam->edit().near = 0.05f;
    cam->edit().far = 900.0f;
    face_open();
  }
  // The most open direction: every place of the arc in clear view, and the
  // longest view among those.
  void face_open() {
    PhysicsWorld& pw = PhysicsWorld::of(*world);
    const Vec3 eye = at + Vec3(0.0f, 1.6f, 0.0f);
    auto clear = [&](const Vec3& to) { return !pw.intersect_ray(eye, to, G::L_WORLD); };
    float best = -1.0f;
    for (int i = 0; i < 48; ++i) {
      const float a = TAU * float(i) / 48.0f;
      fwd = Vec3(-std::sin(a), 0.0f, -std::cos(a));
      int seen = 0;
      for (int j = 0; j < 6; ++j)
        for (float y : {0.3f, 1.2f}) seen += clear(place(j) + Vec3(0.0f, y, 0.0f)) ? 1 : 0;
      const auto hit = pw.intersect_ray(eye, eye + fwd * 40.0f, G::L_WORLD);
      const float score = float(seen) * 100.0f + (hit ? hit->fraction * 40.0f : 40.0f);
      if (score > best) best = score, open = fwd;
    }
    fwd = open;
    look(eye, fwd);
  }
  // Place i of the arc of six ahead.
  Vec3 place(int i) const {
    const float k = float(i) - 2.5f;
    return at + fwd * (4.2f + std::abs(k) * 0.5f) + right() * (k * 1.35f);
  }
  void look(const Vec3& eye, const Vec3& dir) {
    cam->set_transform(Transform(Basis::looking_at(glm::normalize(dir)), eye));
  }
  Vec3 right() const { return Vec3(-fwd.z, 0.0f, fwd.x); }
  // Row r's six kinds in an arc ahead, turned to face back along the view.
  std::vector<BrCreature*> pose_row(size_t r) {
    ents->clear();
    std::vector<BrCreature*> out;
    for (int i = 0; i < 6; ++i) {
      const char* kind = ROWS[r][size_t(i)];
      Vec3 p = place(i);
      if (br_kind(kind)->look.fly) p.y += 1.4f;
      BrCreature* e = ents->spawn(kind, p);
      EXPECT_NE(e, nullptr) << kind;
      if (!e) continue;
      e->rig->set_rotation(Vec3(0.0f, std::atan2(fwd.x, fwd.z), 0.0f));
      out.push_back(e);
    }
    for (int s = 0; s < 30; ++s) ents->tick(1.0 / 60.0, BrLead{});
    return out;
  }
  void show(bool on) {
    for (auto& e : ents->list)
      if (e->node) e->node->set_visible(on);
  }
  // Where a creature's parts land on the screen.
  Rect screen_rect(const BrCreature& e) const {
    Rect r;
    const Mat4 proj = cam->projection_matrix(float(W) / float(H));
    const Transform view = cam->global_transform().inverse();
    std::function<void(Node*)> walk = [&](Node* n) {
      if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) {
        const Aabb a = mi->local_aabb();
        const Transform t = view * mi->global_transform();
        for (int c = 0; c < 8; ++c) {
          const Vec3 p(c & 1 ? a.end().x : a.position.x, c & 2 ? a.end().y : a.position.y,
                       c & 4 ? a.end().z : a.position.z);
          const Vec4 q = proj * Vec4(t.xform(p), 1.0f);
          if (q.w <= 0.01f) continue;
          const int x = int((q.x / q.w * 0.5f + 0.5f) * float(W));
          const int y = int((0.5f - q.y / q.w * 0.5f) * float(H));
          r.x0 = std::min(r.x0, std::max(x, 0)), r.x1 = std::max(r.x1, std::min(x, W - 1));
          r.y0 = std::min(r.y0, std::max(y, 0)), r.y1 = std::max(r.y1, std::min(y, H - 1));
        }
      }
      for (size_t i = 0; i < n->child_count(); ++i) walk(n->child(i));
    };
    walk(e.node.get());
    return r;
  }
  // Pixels inside r that differ clearly between the two pictures.
  static int differing(const Image& a, const Image& b, const Rect& r) {
    int n = 0;
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x) {
        const Vec4 d = glm::abs(a.get_pixel(x, y) - b.get_pixel(x, y));
        if (d.r + d.g + d.b > 0.06f) ++n;
      }
    return n;
  }
  Backrooms* b = nullptr;
  BrEntities* ents = nullptr;
  Camera3D* cam = nullptr;
  Vec3 at{0.0f};
  Vec3 fwd{0.0f, 0.0f, -1.0f}, open{0.0f, 0.0f, -1.0f};
};

TEST_F(BrCreatureRender, EighteenKindsFrozenInThreeRowsOnLevel4) {
  enter("4");
  for (size_t r = 0; r < ROWS.size(); ++r) {
    const std::vector<BrCreature*> row = pose_row(r);
    ASSERT_EQ(row.size(), 6u);
    const Image with = frame();
    save_step(with, "ents_" + std::to_string(r));
    show(false);
    const Image without = frame();
    show(true);
    for (const BrCreature* e : row) {
      const Rect box = screen_rect(*e);
      ASSERT_FALSE(box.empty()) << e->type << " is off the screen";
      const int n = differing(with, without, box);
      std::printf("row %zu %-9s %4d px of %dx%d differ\n", r, e->type.c_str(), n, box.x1 - box.x0 + 1,
                  box.y1 - box.y0 + 1);
      // the small moth is a few pixels wide at this distance: a share of its box
      const int area = (box.x1 - box.x0 + 1) * (box.y1 - box.y0 + 1);
      EXPECT_GT(n, std::max(5, area / 20)) << e->type << ": its part of the picture is the same without it";
    }
  }
}

// Stands where the camera is, not moving.
BrLead standing(const Vec3& feet, const Vec3& aim) {
  BrLead l;
  l.feet = feet;
  l.eye = feet + Vec3(0.0f, 1.6f, 0.0f);
  l.aim = aim;
  l.yaw = std::atan2(-aim.x, -aim.z);
  return l;
}

TEST_F(BrCreatureRender, DISABLED_DemoLineUpFacesAndAHoundsChase) {
  enter("4");
  const Vec3 eye = at + Vec3(0.0f, 1.6f, 0.0f);
  for (size_t r = 0; r < ROWS.size(); ++r) {
    pose_row(r);
    look(eye, fwd);
    save_step(frame(), "lineup_" + std::to_string(r));
  }
  // each kind alone, close up and a little turned
  for (const auto& row : ROWS)
    for (const char* kind : row) {
      ents->clear();
      const BrKind& k = *br_kind(kind);
      Vec3 p = at + fwd * 3.2f;
      if (k.look.fly) p.y += 1.4f;
      BrCreature* e = ents->spawn(kind, p);
      ASSERT_NE(e, nullptr) << kind;
      e->rig->set_rotation(Vec3(0.0f, std::atan2(fwd.x, fwd.z) + 0.5f, 0.0f));
      for (int s = 0; s < 30; ++s) ents->tick(1.0 / 60.0, BrLead{});
      const float h = std::clamp(k.h, 0.4f, 3.0f);
      Vec3 target = p + Vec3(0.0f, 0.5f * h, 0.0f);
      if (k.look.special == "smiler") target = p + Vec3(0.0f, 1.95f, 0.0f);
      if (k.look.fly) target = p;
      const Vec3 from = target - fwd * (0.6f + 0.8f * h) + Vec3(0.0f, 0.2f * h, 0.0f);
      look(from, target - from);
      save_step(frame(), std::string("pose_") + kind);
    }
  // the grins and the smiler's face, near
  {
    ents->clear();
    BrCreature* party = ents->spawn("partygoer", at + fwd * 2.0f);
    BrCreature* smiler = ents->spawn("smiler", at + fwd * 2.0f + right() * 1.2f);
    ASSERT_TRUE(party && smiler);
    for (BrCreature* e : {party, smiler}) e->rig->set_rotation(Vec3(0.0f, std::atan2(fwd.x, fwd.z), 0.0f));
    ents->tick(1.0 / 60.0, BrLead{});
    look(at + Vec3(0.0f, 1.9f, 0.0f), fwd * 2.0f + Vec3(0.0f, 0.0f, 0.0f));
    save_step(frame(), "grin_party");
    look(at + Vec3(0.0f, 1.95f, 0.0f) + right() * 1.2f, fwd);
    save_step(frame(), "smiler_face");
    b->_set_power(0.0);  // the face glows in the dark
    ents->tick(1.0 / 60.0, BrLead{});
    save_step(frame(), "smiler_face_dark");
    b->_set_power(1.0);
  }
  // a hound 7 m ahead of a standing player
  ents->clear();
  ents->frozen = false;
  ents->set_countdown(1e9f);
  BrCreature* hound = ents->spawn("hound", at + fwd * 7.0f);
  ASSERT_NE(hound, nullptr);
  look(eye, fwd);
  const BrLead me = standing(at, fwd);
  int shot = 0;
  for (int s = 0; s < 60 * 15 && b->_fade_to.empty(); ++s) {
    ents->tick(1.0 / 60.0, me);
    if (s % 10 == 0 && shot < 40) save_step(frame(), "chase_" + std::to_string(shot++));
  }
  // where it stands at the catch, below the eye
  for (const auto& e : ents->list)
    if (CharacterBody* body = e->node.get()) look(eye, body->global_position() + Vec3(0.0f, 0.5f, 0.0f) - eye);
  save_step(frame(), "chase_end");
  std::printf("DEMO hound: '%s'\n", b->_fade_to.c_str());
  EXPECT_EQ(b->_fade_to, "the hound ran you down");
}

}  // namespace
}  // namespace quorl::test
