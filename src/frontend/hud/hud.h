// Hud: the heads-up display of one player view. The view makes it, tells it
// the view and the match, and asks it to redraw every rendered frame; the
// window's overlay then has it draw the whole display from scratch, from the
// live view, actor and match, into the view's rectangle of the window. It
// keeps only its fonts, the hurt vignette and converted images. Sizes are HUD
// units times the scale `s`.
//
// hud.cpp holds the frame, crosshair, scope, markers, score bar and minimap;
// hud_panels.cpp the kill feed, weapon panel, scoreboard and overlays.
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_image_cache.h"
#include "engine/scene/node.h"
#include "engine/scene/node_ref.h"

#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

class Actor;
class Match;
class PlayerView;

class Hud : public Node {
 public:
  // The third face of the HUD's font set: bold with one unit of extra spacing.
  static constexpr FontId FONT_HUD = 2;
  static constexpr float VIEW_H_UNIT = 720.0f;
  static constexpr float SCALE_MIN = 0.62f;
  static constexpr float SCALE_MAX = 2.0f;
  // Share of a font size above its baseline (DejaVu's ascent over its height).
  static constexpr float ASCENT = 0.8f;
  static constexpr float SCOPE_AIM = 0.92f;
  static constexpr float MINIMAP_W = 204.0f;
  static constexpr float PING_LIFE = 3.2f;
  static constexpr float STRIKE_RADIUS = 10.0f;  // m

  // The fonts of every HUD and of the client's canvas back end.
  static const FontSet& fonts();
  static float scale_for(float view_h);

  Hud();

  // set-up
  void setup(PlayerView* view, Match* match);

  // per rendered frame: the view asks for it, the overlay draws it in the
  // view's part of the window (pixels)
  void redraw();
  void draw(Canvas& c, const Rect2& area);
  int redraws() const { return _redraws; }

  NodeRef<Node> view;
  NodeRef<Node> game;
  float s = 1.0f;  // scale of the current frame
  bool shown = true;  // false: the view draws no HUD (clean screenshots)

 private:
  struct Frame {
    Canvas& c;
    PlayerView& v;
    Match& m;
    Actor* a;  // none for a spectator
    float w, h;
    Vec2 mid;
  };

  // text: pos.y is the baseline; with a width, pos.x is the left edge of the
  // box the text is aligned in, else the point it is aligned on
  void _text(Canvas& c, Vec2 pos, std::string_view text, float size, Color col, HAlign align = HAlign::LEFT,
             float width = -1.0f, bool shadow = true);
  float _text_w(const Canvas& c, std::string_view text, float size) const;
  float _font_px(float size) const;

  // hud.cpp
  void _vignette(Frame& f);
  void _crosshair(Frame& f);
  void _scope(Frame& f);
  void _hit_marker(Frame& f);
  void _damage_dirs(Frame& f);
  void _score_bar(Frame& f);
  void _minimap(Frame& f);
  void _popups(Frame& f);
  void _announcements(Frame& f);
  void _prompt(Frame& f, float size, Color col);
  ImageHandle _minimap_image(const Match& m);
  // hud_panels.cpp
  void _kill_feed(Frame& f);
  void _weapon_panel(Frame& f);
  void _streak_boxes(Frame& f, float right, float base);
  void _scoreboard(Frame& f, float shift);
  void _end_screen(Frame& f);
  void _lobby(Frame& f);
  void _warmup(Frame& f);
  void _death(Frame& f);
  void _fps_line(Frame& f);
  void _speakers(Frame& f);
  void _explore(Frame& f);
  void _targeting(Frame& f);
  int _frame_rate();

  int _redraws = 0;
  ImageHandle _vignette_img;
  CanvasImageCache _images;
  std::deque<std::chrono::steady_clock::time_point> _frames;  // the last second's redraws
};

// Key labels by last input device ("kbm", "pad", "touch").
std::string_view device_key(std::string_view device, std::string_view kbm, std::string_view pad,
                            std::string_view touch);

}  // namespace quorl
