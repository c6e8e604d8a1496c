// ShellMenu: what the application shell needs of the menu. The menu of the
// front end implements it; the shell gets it from MainHooks::make_menu.
#pragma once

#include <string>

namespace quorl {

class ShellMenu {
 public:
  virtual ~ShellMenu() = default;
  // "" hides the menu; any other name shows that screen with `note` above it.
  virtual void show_screen(const std::string& name, const std::string& note = "") = 0;
  virtual bool is_open() const = 0;
  // Opens or closes the pause menu over a running match.
  virtual void toggle_pause() = 0;
  // Empties the back stack of screens.
  virtual void clear_stack() = 0;
  // The id of the screen shown, "" when none.
  virtual std::string screen_id() const { return ""; }
};

}  // namespace quorl
