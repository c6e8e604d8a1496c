// The online screen on a real headless shell: joining refuses what it cannot
// dial and keeps the text; the LAN list shows what was heard lately. The
// screen listens for beacons, so it runs in the private network namespace.
#include "../menu_fixture.h"

namespace quorl {
namespace {

using test::MenuTest;

// Here texts with dots are judged as addresses and the others, even the empty one, as room codes;
// the note says which kind failed. A refusal leaves the net mode off and the typed text in place,
// so it can be corrected.
TEST_F(MenuTest, JoinRefusesBadAddressesAndCodesAndKeepsTheText) {
  start();
  press("ONLINE 6v6");
  struct Case {
    const char* text;
    const char* note;
  };
  // The first has four good parts but a port above 65535, and the second has a part that is no
  // number.
  for (const Case& c : {Case{"127.0.0.1:99999", "That address is not valid"}, Case{"abc.1.2.3", "That address is not valid"},
                        Case{"ZZZZ-ZZZZ", "That room code is not valid"}}) {
    real->_join(c.text);
    EXPECT_EQ(real->screen(), "online") << c.text;
    EXPECT_EQ(real->note_label()->text, c.note) << c.text;
    ASSERT_NE(real->ip_edit(), nullptr);
    EXPECT_EQ(real->ip_edit()->text(), c.text);
    EXPECT_EQ(net->mode, "off");
  }
  real->_join("");
  EXPECT_EQ(real->note_label()->text, "That room code is not valid");
}

TEST_F(MenuTest, GoodAddressesAndCodesDialThenCancelReturns) {
  start();
  press("ONLINE 6v6");
  for (const std::string& text : {std::string("127.0.0.1:30555"), std::string("127.0.0.1"),
                                  G::encode_room("127.0.0.1", 30556)}) {
    real->_join(text);
    EXPECT_EQ(real->screen(), "connecting") << text;
    EXPECT_EQ(net->mode, "connecting") << text;
    // The setting holds the text as typed, so a room code is stored as the code and not as the
    // address it encodes.
    EXPECT_EQ(G::settings.get("last_code").as_string(), text);
    net->status = "Still waiting";
    // The label takes over the net status at a timed refresh, and 31 steps take the screen past
    // one.
    for (int i = 0; i < 31; ++i) tree->step_lockstep();
    EXPECT_EQ(real->status_label()->text, "Still waiting");
    press("CANCEL");
    EXPECT_EQ(real->screen(), "online") << text;
    EXPECT_EQ(net->mode, "off") << text;
    EXPECT_EQ(real->ip_edit()->text(), text);
  }
}

TEST_F(MenuTest, LanListShowsFreshMatchesOnTheNetClock) {
  double now = 100000.0;
  start();
  // The clock stands still, so the ages are exact: 3900 is still listed, 4100 is dropped, and the
  // cutoff lies between them.
  net->clock = [&] { return now; };
  press("ONLINE 6v6");
  // The last entry has no map and an unknown mode, which must give the freight name and a question
  // mark.
  net->found = Value::map({
      {"10.0.0.5", Value::map({{"name", "Ann of the very long host name"}, {"mode", "ffa"}, {"players", 3}, {"port", 24600}, {"t", now - 3900.0},
                               {"map", "freight"}})},
      {"10.0.0.6", Value::map({{"name", "Old"}, {"mode", "tdm"}, {"players", 1}, {"t", now - 4100.0}})},
      {"10.0.0.7", Value::map({{"name", "Odd"}, {"mode", "xyz"}, {"players", 2}, {"t", now - 10.0}})},
  });
  for (int i = 0; i < 31; ++i) tree->step_lockstep();
  tree->step_lockstep();
  Control* list = real->lan_box();
  ASSERT_NE(list, nullptr);
  std::vector<std::string> rows;
  // A row replaced by a refresh can still be a child until it is deleted, so it must not be
  // counted.
  for (size_t i = 0; i < list->child_count(); ++i)
    if (!list->child(i)->is_queued_for_deletion()) rows.push_back(static_cast<Button*>(list->child(i))->text);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Ann of the very long host name  -  " + G::MODES.at("ffa").name + " on " + G::map_name("freight") + "  -  3 playing");
  EXPECT_EQ(rows[1], "Odd  -  ? on " + G::map_name("freight") + "  -  2 playing");
  EXPECT_EQ(real->status_label()->text, "");
  // However long a row's text, the list stays inside the panel.
  real->ui().set_size(Vec2(640.0f, 720.0f));
  real->ui().layout();
  EXPECT_FLOAT_EQ(real->panel()->rect().size.x, 470.0f);
  EXPECT_LE(list->rect().right(), 470.0f - 28.0f + 0.5f);
  // A match with the focus keeps it through the next rebuilds.
  real->ui().request_focus(list->child(1));
  tree->step_lockstep();
  // Long enough for two refreshes. The checks below go by parent and text, because the focused
  // button may be a new one.
  for (int i = 0; i < 62; ++i) tree->step_lockstep();
  auto* focused = dynamic_cast<Button*>(real->ui().focused());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->parent(), real->lan_box());
  EXPECT_EQ(focused->text.rfind("Odd", 0), 0u);
  net->found = Value::map();
  for (int i = 0; i < 31; ++i) tree->step_lockstep();
  EXPECT_EQ(real->status_label()->text, "Searching for games on this network…");
}

}  // namespace
}  // namespace quorl
