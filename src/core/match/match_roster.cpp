// Match setup and removal, the roster (actors, ids, bots, teams) and the
// player views with their split-screen layout.
#include "core/match/backrooms_api.h"
#include "core/bots/bot_brain.h"
#include "core/config/g.h"
#include "core/match/match.h"
#include "core/net/net.h"
#include "core/api/player_view_api.h"
#include "engine/core/convert.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/world3d.h"

#include <algorithm>
#include <cstdio>

namespace quorl {

// Builds the match in _ready and keeps its roster consistent from then on. An actor is entered in
// `actors`, `actor_list` and, where its id has one, a slot of `_actor_slots`; _make_actor fills
// these and _remove_actor clears them together. Ids circulate: _take_id hands one out, _forget_id
// wipes what still refers to it, _release_id stamps it, and peek_id lets it rest before reuse.
// Offline, actors, bots and views are made at once; a server waits in its lobby and a client
// starts from a welcome. Fixed steps do nothing until _ready has set `_set_up`.
Match::~Match() = default;

// --- setup and removal ---------------------------------------------------------

void Match::_ready() {
  set_physics_priority(-5);
  conf = MatchConfig::read(cfg);
  mode = conf.mode;
  // The result is dereferenced directly, so the configured mode must be a key of G::MODES.
  const G::Mode& m = G::MODES.find(mode)->second;
  teams = m.teams;
  limit = m.limit;
  time_left = m.time;
  if (G::has_arg("limit")) limit = text_to_int(G::arg("limit"));
  net_mode = conf.net;
  // Both the offline match and the server hold authority; only a client does not.
  authority = net_mode != "client";
  difficulty = conf.difficulty;
  fill_bots = conf.fill_bots;
  min_players = conf.min_players;
  // Difficulties 0, 1 and 2 scale bot damage by 0.5, 0.7 and 0.9; anything outside is clamped, so
  // 5 counts as 2 here.
  const int64_t d = std::clamp<int64_t>(difficulty, 0, 2);
  bot_dmg = d == 0 ? 0.5f : (d == 1 ? 0.7f : 0.9f);
  // Two separate statements fix which draw becomes the high half; within one expression the order
  // of the two calls would be unspecified.
  uint64_t seed = G::rng.next_u32();
  seed = (seed << 32) | G::rng.next_u32();
  rng.set_seed(seed);

  // Children in this order: the exploration driver joins before every
  // actor, so its step runs before theirs.
  std::unique_ptr<Node> fx_node = hooks.make_fx ? hooks.make_fx(*this) : nullptr;
  if (!fx_node) fx_node = std::make_unique<Node>("Fx");
  fx = add_child(std::move(fx_node));
  std::unique_ptr<BackroomsApi> br = hooks.make_backrooms ? hooks.make_backrooms(*this) : nullptr;
  if (!br) br = std::make_unique<BackroomsApi>();
  // The pointer must be taken before the move below empties `br`.
  backrooms = br.get();
  add_child(std::move(br));
  std::unique_ptr<Node> layer = hooks.make_view_layer ? hooks.make_view_layer() : nullptr;
  if (!layer) layer = std::make_unique<Node>("ViewLayer");
  view_layer = add_child(std::move(layer));

  // The grid must exist before the setup, because _setup_offline already spawns actors and
  // pick_spawn draws candidates from it.
  if (authority) _build_nav();
  if (net_mode == "off") {
    _setup_offline();
  } else if (net_mode == "server") {
    state = "lobby";
  } else {
    if (Net* net = Net::get()) net->game = this;
    _setup_client(conf.welcome);
  }
  // The rectangles depend on how many views there are, which is known only after the setup.
  _layout_views();
  _set_up = true;
}

// The arena's collision must already answer queries here (its creator lets
// physics steps pass first). Without a fourth spawn point of side 0 there is
// no seed, and without a physics world nothing to probe: the grid stays empty.
void Match::_build_nav() {
  nav = std::make_unique<NavGrid>();
  const PhysicsWorld* pw = PhysicsWorld::find(world());
  const std::vector<Vec3>& side0 = arena.spawns[0];
  if (!pw || side0.size() < 4) return;
  nav->build(*pw, Aabb(arena.bounds_pos, arena.bounds_size), side0[3]);
}

void Match::_exit_tree() {
  _tele_close();
  // Another match may have registered itself meanwhile, so the link is cut only if it still points
  // here.
  if (Net* net = Net::get(); net && net->game.get() == this) net->game.reset();
}

void Match::_setup_offline() {
  int n = static_cast<int>(conf.local_players);
  // The total is taken before spectating sets `n` to 0, so bots stand in for the absent players: 2
  // players and 6 bots become 8 bots, within MAX_BOTS.
  const int total = n + static_cast<int>(conf.bots);
  const bool spectate = G::test_mode == "spectate";
  if (spectate) n = 0;
  const std::string base = G::settings.get("name").as_string("Player");
  for (int i = 0; i < n; ++i) {
    std::string name = base;
    if (i > 0) name += " " + std::to_string(i + 1);
    const int64_t aid = _take_id();
    Actor* a = _make_actor(aid, name, 0, Actor::Ctl::LOCAL, false, G::loadout(), 1, i);
    if (a) _make_view(a, i, n);
  }
  _fill_bots(total);
  _start_match(WARMUP_OFFLINE);
  if (spectate) _make_view(nullptr, 0, 1);
}

// --- actor ids ---------------------------------------------------------------------

int64_t Match::peek_id() const {
  // Takes the lowest id that is free and either never released or rested for ID_REST. If every
  // free id is still resting, the one released longest ago is returned; 0 means that all are held.
  // Nothing is reserved here, so two calls in a row give the same id.
  int64_t oldest = 0;
  double oldest_t = 0.0;
  for (int64_t aid = 1; aid <= MAX_ACTOR_ID; ++aid) {
    if (actors.count(aid)) continue;
    auto r = _released.find(aid);
    if (r == _released.end() || now - r->second >= ID_REST) return aid;
    if (oldest == 0 || r->second < oldest_t) {
      oldest = aid;
      oldest_t = r->second;
    }
  }
  return oldest;
}

int64_t Match::_take_id() {
  const int64_t aid = peek_id();
  _released.erase(aid);
  return aid;
}

void Match::_release_id(int64_t aid) { _released[aid] = now; }

// --- actors ------------------------------------------------------------------------

Actor* Match::_make_actor(int64_t aid, const std::string& name, int team, Actor::Ctl ctl, bool bot,
                          const Value& loadout, int64_t peer, int slot) {
  // Also catches the 0 that _take_id passes on when no id is free.
  if (aid <= 0 || actors.count(aid)) return nullptr;
  auto owned = std::make_unique<Actor>();
  // The actor is set up before it joins the tree, so it is never there without its id, team and
  // controls.
  owned->setup(this, aid, name, team, ctl, bot, loadout);
  owned->owner_peer = peer;
  owned->slot = slot;
  uint64_t seed = rng.next_u32();
  seed = (seed << 32) | rng.next_u32();
  owned->rng.set_seed(seed);
  // The tree owns the actor from here on; the tables below hold plain pointers, which
  // _remove_actor must clear.
  auto* a = static_cast<Actor*>(add_child(std::move(owned)));
  actors[aid] = a;
  if (_has_slot(aid)) _actor_slots[static_cast<size_t>(aid)] = a;
  actor_list.push_back(a);
  // Bots get a brain only where the match has authority; on a client they are plain actors.
  if (authority && bot) a->brain = a->add_child(std::make_unique<BotBrain>(*a, *this, difficulty));
  return a;
}

void Match::_remove_actor(Actor* a) {
  if (!a) return;
  auto it = std::find(actor_list.begin(), actor_list.end(), a);
  // An actor no longer listed is ignored, so removing the same one twice does not release its id
  // twice.
  if (it == actor_list.end()) return;
  actor_list.erase(it);
  actors.erase(a->actor_id);
  if (_has_slot(a->actor_id)) _actor_slots[static_cast<size_t>(a->actor_id)] = nullptr;
  _forget_id(a->actor_id);
  _release_id(a->actor_id);
  a->queue_free();
}

void Match::_forget_id(int64_t aid) {
  // Ids come back after a short rest while sentries, drones and damage
  // records live far longer: nothing of the departed may pass to the next
  // holder of its id.
  for (Actor* o : actor_list) {
    o->damage_from.erase(aid);
    o->damage_first.erase(aid);
    // 0 can stand for no target because ids start at 1.
    if (auto* b = dynamic_cast<BotBrain*>(o->brain.get()); b && b->target == aid) b->target = 0;
  }
  // Its sentries stand on for their side, and they, its shells and its
  // grenades under way hit for no one.
  for (TurretEntry& t : turrets) {
    if (t.owner == aid) t.owner = -1;
    if (t.target == aid) t.target = -1;
  }
  for (StrikeEntry& s : strikes)
    if (s.owner == aid) s.owner = -1;
  for (GrenadeEntry& g : nades)
    if (g.owner == aid) g.owner = -1;
  for (int64_t& o : recon_owner)
    if (o == aid) o = -1;
  recon_actor.erase(aid);
  // Outside team modes the outer key is an actor id, so the whole entry goes. In team modes the
  // outer entries stay and only the inner records of this id are dropped.
  if (!teams) recon_pings.erase(aid);
  for (auto& [who, sweep] : recon_pings) sweep.erase(aid);
}

Actor* Match::actor_by_id(int64_t aid) const {
  // An id with a slot is answered from the array alone, without a look at the map, so the two must
  // always change together.
  if (_has_slot(aid)) return _actor_slots[static_cast<size_t>(aid)];
  auto it = actors.find(aid);
  return it == actors.end() ? nullptr : it->second;
}

int Match::humans() const {
  return static_cast<int>(std::count_if(actor_list.begin(), actor_list.end(), [](const Actor* a) { return !a->is_bot; }));
}

int Match::bots() const { return static_cast<int>(actor_list.size()) - humans(); }

int Match::_smaller_team() const {
  int n0 = 0, n1 = 0;
  for (const Actor* a : actor_list) (a->team == 0 ? n0 : n1) += 1;
  // A tie goes to team 0.
  return n0 <= n1 ? 0 : 1;
}

void Match::_fill_bots(int total) {
  std::vector<std::string> names = G::BOT_NAMES;
  // Shuffles a copy of the name list, so names repeat only once the whole list has been used.
  for (size_t i = names.size(); i > 1; --i) {
    const auto j = static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(i) - 1));
    std::swap(names[i - 1], names[j]);
  }
  size_t k = 0;
  // `total` counts humans as well. With two humans on team 0 and a total of 4, both bots join team
  // 1, as the smaller side is worked out afresh for each.
  while (static_cast<int>(actor_list.size()) < total && bots() < MAX_BOTS) {
    const int team = teams ? _smaller_team() : 0;
    const int64_t aid = _take_id();
    const std::string& name = names.empty() ? std::string("Bot") : names[k % names.size()];
    Actor* a = _make_actor(aid, name, team, Actor::Ctl::BOT, true, G::random_loadout(rng), 1, -1);
    if (!a) break;  // every id is held
    ++k;
    if (is_server()) _broadcast(Ev::ADD, Value::array({aid, name, team, true}));
  }
}

bool Match::are_enemies(const Actor& a, const Actor& b) const {
  // Outside team modes everyone but oneself is an enemy; in team modes the team test already
  // excludes oneself.
  return teams ? a.team != b.team : &a != &b;
}

// --- views -------------------------------------------------------------------------

Node* Match::_make_view(Actor* a, int slot, int n) {
  if (!hooks.make_view) return nullptr;
  std::unique_ptr<Node> made = hooks.make_view(*this, a, slot, n);
  // Views are later reached through a cast to PlayerViewApi, so a node without that interface is
  // dropped here and never listed.
  if (!made || !dynamic_cast<PlayerViewApi*>(made.get())) return nullptr;
  Node* parent = view_layer.get() ? view_layer.get() : this;
  Node* v = parent->add_child(std::move(made));
  views.emplace_back(v);
  if (a) {
    a->set_view(v);
    a->refresh_layers();
  }
  return v;
}

// Two views are stacked as full-width halves; three or four take quarters row by row, so view 2 of
// 3 sits at left 0, top 0.5.
ViewRect Match::view_rect(int i, int n) {
  if (n <= 1) return {0.0f, 0.0f, 1.0f, 1.0f};
  if (n == 2) return {0.0f, 0.5f * static_cast<float>(i), 1.0f, 0.5f};
  return {0.5f * static_cast<float>(i % 2), 0.5f * static_cast<float>(i / 2), 0.5f, 0.5f};
}

void Match::_layout_views() {
  if (!hooks.place_view) return;
  const int n = static_cast<int>(views.size());
  for (int i = 0; i < n; ++i)
    if (Node* v = views[static_cast<size_t>(i)].get()) hooks.place_view(*v, view_rect(i, n));
}

// Goes by the order of the views, not of the actors, so the first split-screen player is found
// first. A spectator view belongs to no actor and is passed over.
Actor* Match::local_actor() const {
  for (const NodeRef<Node>& ref : views) {
    auto* v = dynamic_cast<PlayerViewApi*>(ref.get());
    if (!v) continue;
    for (Actor* a : actor_list)
      if (a->view() == v) return a;
  }
  return nullptr;
}

}  // namespace quorl
