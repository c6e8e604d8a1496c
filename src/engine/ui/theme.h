// Colours, fonts, sizes and paddings the controls draw with. A control uses
// the theme of its nearest ancestor that has one, else the UiRoot's.
#pragma once

#include "engine/ui/color.h"
#include "engine/ui/font_set.h"
#include "engine/ui/style_box.h"

namespace quorl {

struct Theme {
  // text
  FontId font = FONT_REGULAR;
  FontId bold_font = FONT_BOLD;
  float font_size = 18.0f;
  Color text{0.93f, 0.94f, 0.95f, 1.0f};
  Color text_disabled{0.93f, 0.94f, 0.95f, 0.35f};
  Color accent{1.0f, 0.62f, 0.18f, 1.0f};

  // panels
  StyleBox panel{{0.04f, 0.05f, 0.07f, 0.86f}, {1.0f, 0.62f, 0.18f, 1.0f}, 0, 0, 2, 0, 0, 0, 0, 0, 0};

  // buttons (option lists and check boxes too)
  FontId button_font = FONT_BOLD;
  float button_font_size = 18.0f;
  Color button_bg{0.07f, 0.08f, 0.10f, 0.92f};
  Color button_bg_hover{0.11f, 0.12f, 0.15f, 0.95f};
  Color button_bg_pressed{0.15f, 0.16f, 0.20f, 0.98f};
  Color button_edge{1.0f, 1.0f, 1.0f, 0.12f};
  float button_edge_width = 4.0f;  // the strip along the left side
  float button_pad_left = 18.0f, button_pad_right = 14.0f, button_pad_top = 12.0f, button_pad_bottom = 12.0f;

  // text fields
  Color field_bg{0.03f, 0.04f, 0.05f, 0.9f};
  Color field_border{0.85f, 0.87f, 0.9f, 0.55f};
  float field_border_width = 1.0f;
  float field_pad_h = 12.0f, field_pad_v = 10.0f;
  Color placeholder{0.93f, 0.94f, 0.95f, 0.35f};

  // sliders
  float slider_min_height = 34.0f;
  float slider_track = 6.0f;
  float slider_grabber_radius = 9.0f;
  Color slider_track_color{1.0f, 1.0f, 1.0f, 0.15f};

  // check boxes
  float check_size = 22.0f;

  // containers
  float separation = 8.0f;
  float scroll_step = 40.0f;
  float scrollbar_width = 8.0f;
  Color scrollbar{1.0f, 1.0f, 1.0f, 0.06f};
  Color scrollbar_grabber{1.0f, 1.0f, 1.0f, 0.3f};
};

}  // namespace quorl
