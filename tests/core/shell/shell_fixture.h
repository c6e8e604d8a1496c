// A headless application shell with the least stand-ins: an arena that counts
// its steps, a menu that records what it is asked, and a temp data folder.
#pragma once

#include "core/config/g.h"
#include "core/shell/main.h"
#include "core/net/net.h"
#include "core/net/server_host.h"
#include "core/api/shell_menu.h"
#include "engine/io/console.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quorl::test {

// The width_x hook reads width back, so a test sets the size of an arena through widths without
// building any geometry.
class StubArena : public Node3D {
 public:
  StubArena(std::string id, float width) : Node3D("Arena"), id(std::move(id)), width(width) {}
  std::string id;
  float width;
  int steps = 0;

 protected:
  void _physics_process(double) override { ++steps; }
};

class FakeMenu : public Node, public ShellMenu {
 public:
  FakeMenu() : Node("Menu") { set_process_mode(ProcessMode::ALWAYS); }
  // The state and the log entry are written before on_show runs, so a callback already sees the
  // new screen. An empty note is left out of the entry: "show main", but "show main / lost" with
  // the note "lost".
  void show_screen(const std::string& name, const std::string& note) override {
    screen = name;
    this->note = note;
    calls.push_back("show " + name + (note.empty() ? "" : " / " + note));
    if (on_show) on_show(name);
  }
  // Open means only that a screen name is set, so a new menu starts open on "main", and
  // clear_stack, which just logs, does not close it.
  bool is_open() const override { return !screen.empty(); }
  void toggle_pause() override {
    calls.push_back("toggle");
    screen = screen.empty() ? "pause" : "";
  }
  void clear_stack() override { calls.push_back("clear"); }
  std::string screen = "main";
  std::string note;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> on_show;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    G::reset();
    char tmpl[] = "/tmp/quorl_shell_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    _dir = tmpl;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Kept apart from _old, because a variable that was unset must be unset again in TearDown, not
    // set to an empty string.
    _had = old != nullptr;
    _old = old ? old : "";
    setenv("XDG_DATA_HOME", _dir.c_str(), 1);
    Console::stdout_console().set_stream(_out);
    tree = std::make_unique<SceneTree>();
    net = tree->root()->make_child<Net>();
    // Reads widths at each call, so a test can set a width after SetUp. The count check keeps an
    // unknown id from being inserted with width 0; it gets 64 instead.
    hooks.arenas.make = [this](const std::string& id) {
      built.push_back(id);
      return std::make_unique<StubArena>(id, widths.count(id) ? widths[id] : 64.0f);
    };
    // The cast is unchecked and holds only while make returns a StubArena. A test that replaces
    // make with another type must replace this hook too.
    hooks.arenas.width_x = [](const Node3D& a) { return static_cast<const StubArena&>(a).width; };
    hooks.make_menu = [this](Main&) {
      auto m = std::make_unique<FakeMenu>();
      // A borrowed pointer: ownership goes to the caller with the return value.
      menu = m.get();
      return m;
    };
    hooks.set_mouse_captured = [this](bool on) { mouse.push_back(on); };
  }
  void TearDown() override {
    // The tree goes first, while the temp folder, the environment and the members that the hooks
    // capture are still there. The console then leaves _out before that stream is destroyed.
    tree.reset();
    Console::stdout_console().set_stream(std::cout);
    G::reset();
    if (_had)
      setenv("XDG_DATA_HOME", _old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  Main* start_shell() {
    // The tree owns the shell. Tests change hooks before this call, and arena() and
    // matches_in_shell() need it made first.
    shell = static_cast<Main*>(tree->root()->add_child(std::make_unique<Main>(hooks)));
    return shell;
  }
  StubArena* arena() const { return dynamic_cast<StubArena*>(shell->map.get()); }
  std::string console() const { return _out.str(); }
  int matches_in_shell() const {
    int n = 0;
    for (size_t i = 0; i < shell->child_count(); ++i) n += dynamic_cast<Match*>(shell->child(i)) ? 1 : 0;
    return n;
  }

  std::unique_ptr<SceneTree> tree;
  Net* net = nullptr;
  Main* shell = nullptr;
  FakeMenu* menu = nullptr;
  MainHooks hooks;
  std::vector<std::string> built;
  std::map<std::string, float> widths;
  std::vector<bool> mouse;
  std::filesystem::path _dir;

 private:
  std::ostringstream _out;
  std::string _old;
  bool _had = false;
};

}  // namespace quorl::test
