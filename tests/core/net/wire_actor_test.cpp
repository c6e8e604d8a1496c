/*
 * Checks the code that carries an actor to and from the wire. The tests pack an actor's public and
 * private records and read them back, then feed public records to a remote actor and to the
 * player's own one, and finally queue a received command frame. Two local helpers build a valid
 * public record and strip its id byte, because the unpacking call gets the id as a separate
 * argument. The tests that need actors share a fixture that supplies their world.
 */
#include "core/net/wire_actor.h"

#include "core/actor/actor_fixture.h"
#include "core/net/wire_quant.h"

#include <cmath>
#include <vector>

namespace quorl::test {
namespace {

using Stance = G::Stance;
using Ctl = Actor::Ctl;
using Bytes = std::vector<uint8_t>;

class WireActor : public ActorWorld {};

TEST_F(WireActor, PublicRecordOfAnActor) {
  Actor* a = enter(Ctl::BOT, Value::map({{"primary", "moth"}}), 1, 300);  // past one byte
  a->spawn({12.34f, 0.1f, -5.0f}, 1.0f);
  a->pitch = 0.5f;
  a->ads_amt = 0.6f;
  a->sprinting = true;
  a->hp = 57.3f;
  ByteWriter b;
  pack_state(b, *a);
  ASSERT_EQ(b.size(), ActorPublicState::SIZE);
  ByteReader r(b.data());
  std::optional<ActorPublicState> s = ActorPublicState::read(r);
  ASSERT_TRUE(s);
  // The id field is one byte, so 300 travels as 44.
  EXPECT_EQ(s->id, 300 & 0xFF);
  // Positions travel in whole centimetres, so rounding loses up to 0.005 m; the rest of the
  // tolerance covers single precision.
  EXPECT_NEAR(s->position().x, a->feet().x, 0.006f);
  EXPECT_NEAR(s->position().z, -5.0f, 0.006f);
  EXPECT_EQ(s->yaw, WireQuant::yaw(a->yaw));
  EXPECT_EQ(s->pitch, WireQuant::pub_pitch(0.5));
  EXPECT_EQ(s->flags, ActorPublicState::F_SPRINTING | ActorPublicState::F_AIMING | ActorPublicState::F_ALIVE);
  EXPECT_EQ(s->weapon, G::weapon_index("moth"));
  // Health is rounded up to a whole number, so 57.3 becomes 58.
  EXPECT_EQ(s->health, 58);

  a->_set_stance(Stance::PRONE);
  a->ads_amt = 0.5f;  // not above a half
  a->sprinting = false;
  a->slide_t = 0.1f;
  a->in_backrooms = true;
  a->alive = false;
  // The 2 is the prone stance in the low two bits. The alive, sprinting and aiming bits must be
  // clear again, as the flags follow the actor's present state.
  EXPECT_EQ(public_state(*a).flags, 2 | ActorPublicState::F_SLIDING | ActorPublicState::F_BACKROOMS);
}

TEST_F(WireActor, AWeaponOutsideTheTableTravelsAsZero) {
  Actor* a = add_actor();
  a->weapons = {Actor::make_weapon("not_a_gun")};
  a->widx = 0;
  EXPECT_EQ(public_state(*a).weapon, 0);
  // With no weapons at all, widx 0 already points past the list, so packing has to cope with that
  // and again gives 0.
  a->weapons.clear();
  EXPECT_EQ(public_state(*a).weapon, 0);
}

TEST_F(WireActor, PrivateRecordRoundTripsAndChangesNothing) {
  Actor* a = add_actor(Ctl::LOCAL, {3.0f, 0.0f, 4.0f});
  run(a, 5);
  a->stamina = 3.25f;
  a->grenades = 1;
  a->streak_pts = 70000;  // clamped into its field
  a->streak_used = {false, true, true};
  ASSERT_GE(a->weapons.size(), 2u);
  a->weapons[1].mag = 4;
  a->weapons[1].reserve = 77;
  a->widx = 1;

  ByteWriter b;
  pack_private(b, *a);
  ASSERT_EQ(b.size(), ActorPrivateState::BASE_SIZE + 3 * a->weapons.size());
  // Taken before the record is read, so the comparison below shows that decoding leaves the actor
  // alone.
  ActorState before = a->save_state();
  ByteReader r(b.data());
  std::optional<ActorPrivateState> p = read_private(r);
  ASSERT_TRUE(p);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(a->save_state(), before);

  ActorPrivateState want = private_state(*a);
  // The points field is sixteen bits wide, so 70000 comes back as 65535.
  want.pts = 65535;
  EXPECT_EQ(*p, want);
  EXPECT_EQ(p->move.pos, a->feet());
  EXPECT_EQ(p->move.stamina, 3.25f);
  EXPECT_EQ(p->ammo[1], (WeaponAmmo{4, 77}));
  EXPECT_EQ(p->widx, 1);
  EXPECT_EQ(p->used, ActorPrivateState::USED_ARTILLERY | ActorPrivateState::USED_SENTRY);
}

// Builds a living actor's record with 40 health. The stance goes into the low two flag bits, so
// extra_flags must hold flag bits alone.
ActorPublicState record(uint8_t id, Stance st, int weapon, uint8_t extra_flags) {
  ActorPublicState s;
  s.id = id;
  s.pos = {WireQuant::pos(5.0), WireQuant::pos(0.1), WireQuant::pos(-7.5)};
  s.yaw = WireQuant::yaw(2.0);
  s.pitch = WireQuant::pub_pitch(-0.3);
  s.flags = static_cast<uint8_t>(static_cast<int>(st) | ActorPublicState::F_ALIVE | extra_flags);
  s.weapon = static_cast<uint8_t>(weapon);
  s.health = 40;
  return s;
}

Bytes body_of(const ActorPublicState& s) {
  ByteWriter b;
  s.write(b);
  Bytes all = b.take();
  return Bytes(all.begin() + 1, all.end());  // what follows the id byte
}

TEST_F(WireActor, APuppetTakesTheWholeRecord) {
  // Installed before the actor enters, so that the cast of its model below can succeed.
  Actor::soldier_factory = [] { return std::make_unique<SoldierLog>(); };
  Actor* p = enter(Ctl::REMOTE, Value::map(), 0, 6);
  p->spawn({0.0f, 0.1f, 0.0f}, 0.0f);
  auto* m = dynamic_cast<SoldierLog*>(p->model());
  ASSERT_NE(m, nullptr);
  const int wi = G::weapon_index("moth");
  ActorPublicState s = record(6, Stance::CROUCH, wi, ActorPublicState::F_SPRINTING | ActorPublicState::F_AIMING |
                                                         ActorPublicState::F_SLIDING);
  Bytes body = body_of(s);
  ByteReader r(body);
  // The body carries no id, so 6 is passed in. The 100.0 is the sample's tick, and false says that
  // this is not the receiver's own actor.
  ASSERT_TRUE(unpack_state(*p, r, 6, 100.0, false));
  EXPECT_TRUE(r.at_end());
  EXPECT_FLOAT_EQ(p->hp, 40.0f);
  ASSERT_EQ(p->net_buf.size(), 1u);
  EXPECT_DOUBLE_EQ(p->net_buf[0].tick, 100.0);
  EXPECT_EQ(p->net_buf[0].pos, s.position());
  EXPECT_FLOAT_EQ(p->net_buf[0].yaw, s.yaw_rad());
  EXPECT_FLOAT_EQ(p->net_buf[0].pitch, s.pitch_rad());
  EXPECT_EQ(p->stance, Stance::CROUCH);
  EXPECT_TRUE(p->net_sprint);
  EXPECT_TRUE(p->net_slide);
  // Aiming travels as a single bit, so the amount jumps to 1 here and back to 0 once the bit is
  // clear.
  EXPECT_EQ(p->ads_amt, 1.0f);
  // A puppet holds just the weapon named by the record, which is why widx is 0 whatever the table
  // index was.
  ASSERT_EQ(p->weapons.size(), 1u);
  EXPECT_EQ(p->weapons[0].id, "moth");
  EXPECT_NE(p->weapons[0].d, nullptr);
  EXPECT_EQ(p->widx, 0);
  EXPECT_EQ(m->gun, "moth");

  // Samples are kept oldest first, at most 24.
  for (int t = 1; t <= 30; ++t) {
    ByteReader again(body);
    ASSERT_TRUE(unpack_state(*p, again, 6, 100.0 + t, false));
  }
  ASSERT_EQ(p->net_buf.size(), 24u);
  // Ticks 100 to 130 make 31 samples; dropping the 7 oldest leaves 107 to 130.
  EXPECT_DOUBLE_EQ(p->net_buf.front().tick, 107.0);
  EXPECT_DOUBLE_EQ(p->net_buf.back().tick, 130.0);

  // Into the exploration mode: marked and hidden.
  ActorPublicState below = record(6, Stance::STAND, wi, ActorPublicState::F_BACKROOMS);
  apply_public(*p, below, 131.0, false);
  EXPECT_TRUE(p->in_backrooms);
  EXPECT_EQ(p->stance, Stance::STAND);
  EXPECT_FALSE(p->net_sprint);
  EXPECT_EQ(p->ads_amt, 0.0f);
}

TEST_F(WireActor, TheOwnActorTakesOnlyItsHealth) {
  Actor* me = add_actor(Ctl::LOCAL, {1.0f, 0.0f, 1.0f});
  const std::string gun = me->cur().id;
  ActorState before = me->save_state();
  // The record disagrees with the local actor on position, stance, weapon and aim. The final true
  // marks it as the receiver's own, whose movement must not be overwritten by it.
  apply_public(*me, record(1, Stance::PRONE, 3, ActorPublicState::F_BACKROOMS | ActorPublicState::F_AIMING), 50.0,
               true);
  EXPECT_FLOAT_EQ(me->hp, 40.0f);
  EXPECT_TRUE(me->net_buf.empty());
  EXPECT_FALSE(me->in_backrooms);
  EXPECT_EQ(me->cur().id, gun);
  EXPECT_EQ(me->ads_amt, 0.0f);
  EXPECT_EQ(me->save_state(), before);
}

TEST_F(WireActor, ABrokenRecordChangesNothing) {
  Actor* p = enter(Ctl::REMOTE, Value::map(), 0, 6);
  p->spawn({0.0f, 0.1f, 0.0f}, 0.0f);
  const float hp = p->hp;
  ActorPublicState s = record(6, Stance::CROUCH, 2, 0);
  Bytes body = body_of(s);
  // Tries each length from nothing up to one byte short of the body.
  for (size_t n = 0; n < body.size(); ++n) {
    Bytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
    ByteReader r(cut);
    EXPECT_FALSE(unpack_state(*p, r, 6, 1.0, false)) << n;
  }
  Bytes bad_weapon = body;
  bad_weapon[10] = 16;  // weapon index past the table
  Bytes bad_stance = body;
  // Crouch is 1, so setting both low bits gives 3, which is no stance.
  bad_stance[9] |= 3;
  for (const Bytes& b : {bad_weapon, bad_stance}) {
    ByteReader r(b);
    EXPECT_FALSE(unpack_state(*p, r, 6, 1.0, false));
  }
  // Checked after all the failures: a record has to be validated in full before its first field is
  // applied.
  EXPECT_FLOAT_EQ(p->hp, hp);
  EXPECT_TRUE(p->net_buf.empty());
  EXPECT_EQ(p->stance, Stance::STAND);
}

TEST(WireActorInput, AReceivedFrameQueuesItsDecodedCommands) {
  ActorCommands c;
  c.c_move = Vec2(-0.25f, 1.0f);
  c.c_reload = true;
  c.c_ads = true;
  c.yaw = 4.0f;
  c.pitch = -1.6f;
  CmdFrame f = CmdFrame::from_commands(77, c);
  ActorQueuedFrame q = queued_frame(f, 321.5);
  EXPECT_EQ(q.seq, 77);
  EXPECT_EQ(q.buttons, CmdFrame::B_RELOAD | CmdFrame::B_ADS);
  // Compared with the frame's decoded move, not with the -0.25 put in, because quantising shifts
  // that to -32/127.
  EXPECT_EQ(q.move, f.move());
  EXPECT_FLOAT_EQ(q.yaw, f.yaw_rad());
  // The pitch of -1.6 lies beyond the look limit, and decoding brings it back to -1.45.
  EXPECT_FLOAT_EQ(q.pitch, -1.45f);
  EXPECT_DOUBLE_EQ(q.view_tick, 321.5);
}

}  // namespace
}  // namespace quorl::test
