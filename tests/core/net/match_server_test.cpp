// The server's network step over the in-process network: admission and its
// refusals, who hears which event, the input queues and their limits,
// leaving and the bot that takes the leaver's place, idle connections.
#include "core/match/match_fixture.h"
#include "core/net/memory_net.h"
#include "core/net/net_link.h"
#include "core/net/wire_records.h"
#include "core/net/wire_values.h"
#include "engine/io/byte_writer.h"

#include <algorithm>

namespace quorl::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A scripted client: a raw link that records what the server sends.
struct Client {
  std::unique_ptr<NetLink> link;
  std::vector<Bytes> got;
  int64_t you = 0;

  void poll() {
    if (!link) return;
    for (NetLink::Packet& p : link->poll()) got.push_back(std::move(p.second));
  }
  // Event kinds received so far (S_EVENT), and the welcome / rejection as
  // pseudo kinds -1 and -2.
  std::vector<int> kinds() const {
    std::vector<int> k;
    for (const Bytes& b : got) {
      if (b.empty()) continue;
      if (b[0] == NetLink::S_WELCOME) k.push_back(-1);
      if (b[0] == NetLink::S_REJECT) k.push_back(-2);
      if (b[0] != NetLink::S_EVENT) continue;
      std::optional<Value> v = reliable_value(b);
      if (v) k.push_back(static_cast<int>(v->at(0).as_int()));
    }
    return k;
  }
  std::vector<Value> events(Match::Ev kind) const {
    std::vector<Value> out;
    for (const Bytes& b : got) {
      if (b.empty() || b[0] != NetLink::S_EVENT) continue;
      std::optional<Value> v = reliable_value(b);
      if (v && v->at(0).as_int() == static_cast<int>(kind)) out.push_back(v->at(1));
    }
    return out;
  }
  std::string reject() const {
    for (const Bytes& b : got)
      if (!b.empty() && b[0] == NetLink::S_REJECT) return reliable_value(b)->as_string();
    return "";
  }
  int snapshots() const {
    return static_cast<int>(std::count_if(got.begin(), got.end(), [](const Bytes& b) { return !b.empty() && b[0] == NetLink::S_SNAP; }));
  }
};

constexpr int PORT = 24565;

class MatchServer : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    mem = MemoryNet::make();
    server = std::make_unique<NetLink>(mem->transport());
    ASSERT_EQ(server->start_server(PORT, 16), 0);
  }
  void TearDown() override {
    if (match) match->link = nullptr;
    clients.clear();
    server.reset();
    MatchTest::TearDown();
  }
  Match* serve(Value cfg) {
    cfg.set("net", "server");
    Match* m = start(std::move(cfg));
    m->link = server.get();
    return m;
  }
  // One fixed step of the world, then every client reads.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      tree->step_lockstep();
      for (auto& c : clients) c->poll();
    }
  }
  Client& connect() {
    auto c = std::make_unique<Client>();
    c->link = std::make_unique<NetLink>(mem->transport());
    EXPECT_EQ(c->link->start_client("127.0.0.1", PORT), 0);
    clients.push_back(std::move(c));
    Client& cl = *clients.back();
    for (int i = 0; i < 5 && cl.link->status() != NetLink::Status::CONNECTED; ++i) step();
    EXPECT_EQ(cl.link->status(), NetLink::Status::CONNECTED);
    return cl;
  }
  Client& join(const std::string& name = "Tess", const std::string& version = G::VERSION) {
    Client& c = connect();
    JoinRequest r{version, name, G::loadout()};
    c.link->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, r.to_value());
    step(2);
    for (const Bytes& b : c.got)
      if (!b.empty() && b[0] == NetLink::S_WELCOME) c.you = reliable_value(b)->get("you").as_int();
    return c;
  }
  // One input message: `seqs` newest first, walking forward.
  static Bytes input(const std::vector<uint32_t>& seqs, float fwd = 1.0f) {
    InputMessage m;
    m.set_view_tick(0.0);
    for (uint32_t s : seqs) {
      ActorCommands c;
      c.c_move = Vec2(0.0f, fwd);
      m.frames.push_back(CmdFrame::from_commands(s, c));
    }
    return m.encode();
  }
  Actor* actor_of(const Client& c) const { return match->actor_by_id(c.you); }

  std::shared_ptr<MemoryNet> mem;
  std::unique_ptr<NetLink> server;
  std::vector<std::unique_ptr<Client>> clients;
};

TEST_F(MatchServer, JoinersHearTheWelcomeOthersTheRemoveAndAdd) {
  serve(Value::map({{"mode", "tdm"}}));
  Client& a = join("Ana");
  ASSERT_GT(a.you, 0);
  // In the lobby the joiner stays dead: welcome and scores, then what the
  // start of the match brings.
  std::vector<int> first = a.kinds();
  first.resize(std::min<size_t>(first.size(), 2));
  EXPECT_EQ(first, (std::vector<int>{-1, int(Match::Ev::SCORES)}));
  step(3);  // the lobby fills with bots and starts the warm-up
  ASSERT_EQ(match->state, "warmup");
  EXPECT_EQ(match->actor_list.size(), 12u);
  a.got.clear();

  const int64_t first_bot_team1 = [&] {
    for (const Actor* x : match->actor_list)
      if (x->is_bot && x->team == 1) return x->actor_id;
    return int64_t(0);
  }();
  Client& b = join("Bo");
  Actor* bo = actor_of(b);
  ASSERT_NE(bo, nullptr);
  EXPECT_EQ(bo->team, 1);  // humans 1 and 0
  EXPECT_EQ(bo->ctl, Actor::Ctl::INPUT);
  EXPECT_EQ(match->actor_by_id(first_bot_team1), nullptr);
  EXPECT_EQ(match->actor_list.size(), 12u);
  using E = Match::Ev;
  EXPECT_EQ(b.kinds(), (std::vector<int>{-1, int(E::SPAWN), int(E::SCORES)}));
  std::vector<int> ka = a.kinds();
  ka.erase(std::remove_if(ka.begin(), ka.end(), [](int k) { return k != int(E::REMOVE) && k != int(E::ADD) && k != int(E::SPAWN); }), ka.end());
  EXPECT_EQ(ka, (std::vector<int>{int(E::REMOVE), int(E::ADD), int(E::SPAWN)}));
  ASSERT_FALSE(a.events(E::REMOVE).empty());
  EXPECT_EQ(a.events(E::REMOVE).front().at(0).as_int(), first_bot_team1);
  // The spawn tells the clients the perk too.
  const Value sp = b.events(E::SPAWN).front();
  ASSERT_EQ(sp.size(), 5u);
  EXPECT_EQ(sp.at(0).as_int(), b.you);
  EXPECT_EQ(sp.at(4).as_string(), bo->perk);
}

TEST_F(MatchServer, RefusalsAndTheirConnectionsEnd) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  Client& old = join("Old", "0.1.9");
  EXPECT_EQ(old.reject(), "Version mismatch: server is v0.2.0");
  for (int i = 0; i < Match::MAX_HUMANS; ++i) EXPECT_GT(join("P" + std::to_string(i)).you, 0) << i;
  Client& late = join("Late");
  EXPECT_EQ(late.reject(), "That match is full");
  EXPECT_EQ(late.you, 0);
  EXPECT_EQ(match->humans(), Match::MAX_HUMANS);
  // A repeated join makes no second actor and no second answer.
  JoinRequest again{G::VERSION, "Again", G::loadout()};
  clients[1]->link->send_var(NetLink::SERVER_PEER, NetLink::C_JOIN, again.to_value());
  step(2);
  EXPECT_EQ(match->humans(), Match::MAX_HUMANS);
  // Refused connections are ended after a short grace, joined ones stay.
  step(static_cast<int>(Match::REFUSED_GRACE * 60) + 5);
  EXPECT_EQ(late.link->status(), NetLink::Status::DISCONNECTED);
  EXPECT_EQ(old.link->status(), NetLink::Status::DISCONNECTED);
  EXPECT_EQ(clients[1]->link->status(), NetLink::Status::CONNECTED);
}

TEST_F(MatchServer, IdleConnectionEndsAfterTheJoinDeadline) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  Client& idle = connect();
  step(static_cast<int>(Match::JOIN_DEADLINE * 60) - 30);
  EXPECT_EQ(idle.link->status(), NetLink::Status::CONNECTED);
  step(40);
  EXPECT_EQ(idle.link->status(), NetLink::Status::DISCONNECTED);
  EXPECT_TRUE(server->peers().empty());
}

TEST_F(MatchServer, FramesRunOnceInOrderAtTheQueueRate) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}, {"min_players", 1}}));
  Client& c = join();
  step(2);
  ASSERT_EQ(match->state, "warmup");
  Actor* a = actor_of(c);
  ASSERT_TRUE(a && a->alive);
  step(30);  // settle on the floor

  // Each frame comes once new and twice as a repeat: applied once.
  for (uint32_t s = 1; s <= 5; ++s) {
    std::vector<uint32_t> seqs{s};
    if (s > 1) seqs.push_back(s - 1);
    if (s > 2) seqs.push_back(s - 2);
    c.link->send(NetLink::SERVER_PEER, input(seqs), false);
    step();
  }
  step(3);
  EXPECT_EQ(a->last_seq, 5);
  EXPECT_EQ(a->q_seq, 5);
  EXPECT_TRUE(a->in_q.empty());

  // 7 queued: 4 run in that step; 6 queued: 2.
  struct Case {
    size_t queued;
    size_t left;
  };
  for (Case k : {Case{7, 3}, Case{6, 4}, Case{45, 10}}) {
    SCOPED_TRACE(k.queued);
    a->in_q.clear();
    for (size_t i = 0; i < k.queued; ++i) {
      ActorQueuedFrame f;
      f.seq = a->q_seq + 1 + static_cast<int64_t>(i);
      a->in_q.push_back(f);
    }
    a->q_seq += static_cast<int64_t>(k.queued);
    step();
    EXPECT_EQ(a->in_q.size(), k.left);
    // Past 40 only the newest 10 stay.
    if (k.queued == 45) {
      EXPECT_EQ(a->in_q.back().seq, a->q_seq);
    }
  }
}

TEST_F(MatchServer, ClientCannotSendFramesFasterThanTheServerSteps) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  Client& c = join();
  step(2);
  Actor* a = actor_of(c);
  ASSERT_NE(a, nullptr);
  const int STEPS = 120;

  // An honest client, one new frame per step with two repeats, loses none.
  uint32_t s = 0;
  for (int i = 0; i < STEPS; ++i) {
    ++s;
    std::vector<uint32_t> seqs{s};
    if (s > 1) seqs.push_back(s - 1);
    if (s > 2) seqs.push_back(s - 2);
    c.link->send(NetLink::SERVER_PEER, input(seqs, 0.0f), false);
    step();
  }
  step(3);
  EXPECT_EQ(a->q_seq, s);
  EXPECT_EQ(a->last_seq, s);

  // A cheat: three new frames in every message, one message per step (and
  // a flood of frames in one message). Counted as they enter the queue.
  int64_t queued = 0;
  const int64_t peer = c.link ? match->peers.begin()->first : 0;
  for (int i = 0; i < STEPS; ++i) {
    InputMessage m;
    for (int k = 0; k < 3; ++k) m.frames.push_back(CmdFrame::from_commands(s + 3 - k, ActorCommands{}));
    s += 3;
    Bytes bytes = m.encode();
    if (i == 0) {
      // a count byte of 200 with 200 frames behind it
      bytes[1] = 200;
      for (uint32_t k = 0; k < 197; ++k) {
        ByteWriter w;
        CmdFrame::from_commands(s + 1 + k, ActorCommands{}).write(w);
        bytes.insert(bytes.end(), w.data().begin(), w.data().end());
      }
      s += 197;
    }
    const size_t before = a->in_q.size();
    match->_on_input(peer, bytes);
    queued += static_cast<int64_t>(a->in_q.size() - before);
    if (i == 0) {
      EXPECT_LE(a->in_q.size() - before, size_t(Match::MAX_NEW_PER_MESSAGE));
    }
    step();
  }
  EXPECT_LE(queued, STEPS + static_cast<int64_t>(Match::INPUT_BURST));
  EXPECT_GE(queued, STEPS - 2);
}

TEST_F(MatchServer, LeaverIsReplacedByABotOfItsTeamUntilTheLastHumanGoes) {
  serve(Value::map({{"mode", "tdm"}}));
  Client& a = join("Ana");
  Client& b = join("Bo");
  step(3);
  match->state_t = 0.0;  // end the warm-up now
  step(2);
  ASSERT_EQ(match->state, "play");
  const int team = actor_of(b)->team;
  const size_t before = match->actor_list.size();
  a.got.clear();
  b.link->close();
  step(2);
  EXPECT_EQ(match->humans(), 1);
  EXPECT_EQ(match->actor_list.size(), before);
  Actor* bot = match->actor_list.back();
  EXPECT_TRUE(bot->is_bot);
  EXPECT_EQ(bot->team, team);
  EXPECT_FALSE(bot->alive);
  const std::vector<Value> adds = a.events(Match::Ev::ADD);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].at(0).as_int(), bot->actor_id);
  EXPECT_EQ(adds[0].at(1).as_string(), G::BOT_NAMES[static_cast<size_t>(bot->actor_id) % G::BOT_NAMES.size()]);
  EXPECT_TRUE(adds[0].at(3).as_bool());
  step(70);
  EXPECT_TRUE(bot->alive);  // about a second into play

  a.link->close();
  step(2);
  EXPECT_EQ(match->state, "lobby");
  EXPECT_EQ(match->humans(), 0);
  EXPECT_EQ(match->bots(), 0);
}

TEST_F(MatchServer, SnapshotsEverySecondStepScoresEvery120) {
  serve(Value::map({{"mode", "ffa"}, {"fill_bots", false}}));
  Client& c = join();
  step(2);
  c.got.clear();
  // Align to a multiple of 120 plus one.
  while (match->tick % 120 != 0) step();
  c.got.clear();
  step(120);
  EXPECT_EQ(c.snapshots(), 60);
  EXPECT_EQ(c.events(Match::Ev::SCORES).size(), 1u);
  // A snapshot names the ack of the actor.
  Snapshot last;
  for (const Bytes& b : c.got)
    if (!b.empty() && b[0] == NetLink::S_SNAP) last = *Snapshot::decode(b);
  EXPECT_EQ(static_cast<int64_t>(last.tick) % 2, 0);
  EXPECT_EQ(last.actors.size(), match->actor_list.size());
  EXPECT_TRUE(last.active);
}

TEST_F(MatchServer, VoiceReachesTeamMatesOnly) {
  serve(Value::map({{"mode", "tdm"}, {"fill_bots", false}}));
  Client& a = join("A");   // team 0
  Client& b = join("B");   // team 1
  Client& c = join("C");   // team 0
  ASSERT_EQ(actor_of(a)->team, actor_of(c)->team);
  ASSERT_NE(actor_of(a)->team, actor_of(b)->team);
  VoicePacket v;
  v.rate = 11025;
  v.samples.assign(480, 128);
  for (auto& cl : clients) cl->got.clear();
  a.link->send(NetLink::SERVER_PEER, v.encode_client(), false);
  step(2);
  const auto heard = [](const Client& cl) {
    return std::count_if(cl.got.begin(), cl.got.end(), [](const Bytes& x) { return !x.empty() && x[0] == NetLink::S_VOICE; });
  };
  EXPECT_EQ(heard(a), 0);
  EXPECT_EQ(heard(b), 0);
  EXPECT_EQ(heard(c), 1);
}

// One speaker's packets are passed on at a steady rate with a short burst:
// a flood is cut down, an honest talker (25 a second) passes whole.
TEST_F(MatchServer, VoiceRelayIsRateLimitedPerSpeaker) {
  struct Case {
    const char* name;
    int per_step_num;  // packets sent over every `per_step_den` steps
    int per_step_den;
    int min_heard, max_heard;  // over 2 s
  };
  // 2 s at 30 a second after a burst of 10: 70.
  const Case cases[] = {{"flood", 100, 1, 69, 71}, {"honest", 25, 60, 50, 50}};
  serve(Value::map({{"mode", "tdm"}, {"fill_bots", false}}));
  Client& a = join("A");
  join("B");
  Client& c = join("C");
  ASSERT_EQ(actor_of(a)->team, actor_of(c)->team);
  VoicePacket v;
  v.rate = 11025;
  v.samples.assign(480, 128);
  const Bytes packet = v.encode_client();
  const auto heard = [](const Client& cl) {
    return std::count_if(cl.got.begin(), cl.got.end(), [](const Bytes& x) { return !x.empty() && x[0] == NetLink::S_VOICE; });
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    step(120);  // a quiet while refills the credit
    c.got.clear();
    int sent = 0;
    for (int i = 1; i <= 120; ++i) {
      const int due = i * k.per_step_num / k.per_step_den;
      for (; sent < due; ++sent) a.link->send(NetLink::SERVER_PEER, packet, false);
      step();
    }
    step(2);
    const auto got = heard(c);
    EXPECT_GE(got, k.min_heard) << "sent " << sent;
    EXPECT_LE(got, k.max_heard) << "sent " << sent;
  }
}

}  // namespace
}  // namespace quorl::test
