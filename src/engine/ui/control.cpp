/*
 * Keeps the widget tree and runs its recursive passes: layout, drawing, hit testing, and lookups
 * that climb the parents. Parents own children through unique_ptr and children point back with a
 * raw `_parent`, so attaching and detaching must change both together. Only the top control
 * carries `_root`; focus, hover, fonts and the default theme are reached by walking up to it, and
 * each has an answer for a tree without a UiRoot. Layout has to run before drawing or hit testing,
 * because both use the `_rect` it stores.
 */
#include "engine/ui/control.h"

#include "engine/ui/ui_root.h"

#include <algorithm>
#include <cmath>

namespace quorl {

Control::Control() = default;
Control::~Control() = default;

void Control::_add_child(std::unique_ptr<Control> c) {
  if (!c || c.get() == this) return;
  if (c->_parent) return;  // already owned elsewhere: never steal
  c->_parent = this;
  _children.push_back(std::move(c));
}

std::unique_ptr<Control> Control::remove(Control* child) {
  auto it = std::find_if(_children.begin(), _children.end(), [&](const auto& p) { return p.get() == child; });
  if (it == _children.end()) return nullptr;
  std::unique_ptr<Control> out = std::move(*it);
  _children.erase(it);
  // The back pointer is cleared because the caller now owns the control and may add it to another
  // parent, which `_add_child` refuses while `_parent` is set.
  out->_parent = nullptr;
  return out;
}

void Control::queue_free() {
  if (_free_queued || !_parent) return;
  // The root must be looked up before detaching: once `_parent` is null the walk upwards stops at
  // this control. After the removal `self` is the sole owner, so without a root the control dies
  // on return and nothing here may touch members after that.
  UiRoot* r = ui_root();
  _free_queued = true;
  std::unique_ptr<Control> self = _parent->remove(this);
  if (r) r->_bury(std::move(self));
  // Outside a UiRoot no event can be running on it: `self` goes now.
}

// Each queue_free takes the child out of `_children`, which is what ends the loop; starting at the
// back means no other elements shift.
void Control::clear_children() {
  while (!_children.empty()) _children.back()->queue_free();
}

UiRoot* Control::ui_root() const {
  const Control* c = this;
  while (c->_parent) c = c->_parent;
  return c->_root;
}

Control* Control::find(const std::string& n) {
  if (name == n) return this;
  for (auto& ch : _children) {
    if (Control* f = ch->find(n)) return f;
  }
  return nullptr;
}

void Control::set_anchors(float l, float t, float r, float b) {
  _anchor[0] = l, _anchor[1] = t, _anchor[2] = r, _anchor[3] = b;
}
void Control::set_offsets(float l, float t, float r, float b) {
  _offset[0] = l, _offset[1] = t, _offset[2] = r, _offset[3] = b;
}

// Right and bottom offsets are negative because they count back from the far edge. TOP_RIGHT with
// size 100 x 30 and margin 10 in a parent 800 wide gives offsets -110 and -10, so x runs from 690
// to 790. The centred axes ignore the margin.
void Control::set_preset(AnchorPreset p, Vec2 s, float m) {
  switch (p) {
    case AnchorPreset::TOP_LEFT: set_anchors(0, 0, 0, 0), set_offsets(m, m, m + s.x, m + s.y); break;
    case AnchorPreset::TOP_RIGHT: set_anchors(1, 0, 1, 0), set_offsets(-m - s.x, m, -m, m + s.y); break;
    case AnchorPreset::BOTTOM_LEFT: set_anchors(0, 1, 0, 1), set_offsets(m, -m - s.y, m + s.x, -m); break;
    case AnchorPreset::BOTTOM_RIGHT: set_anchors(1, 1, 1, 1), set_offsets(-m - s.x, -m - s.y, -m, -m); break;
    case AnchorPreset::CENTER:
      set_anchors(0.5f, 0.5f, 0.5f, 0.5f), set_offsets(-s.x * 0.5f, -s.y * 0.5f, s.x * 0.5f, s.y * 0.5f);
      break;
    case AnchorPreset::FULL_RECT: set_anchors(0, 0, 1, 1), set_offsets(m, m, -m, -m); break;
    case AnchorPreset::LEFT_WIDE: set_anchors(0, 0, 0, 1), set_offsets(m, m, m + s.x, -m); break;
    case AnchorPreset::RIGHT_WIDE: set_anchors(1, 0, 1, 1), set_offsets(-m - s.x, m, -m, -m); break;
    case AnchorPreset::TOP_WIDE: set_anchors(0, 0, 1, 0), set_offsets(m, m, -m, m + s.y); break;
    case AnchorPreset::BOTTOM_WIDE: set_anchors(0, 1, 1, 1), set_offsets(m, -m - s.y, -m, -m); break;
    case AnchorPreset::CENTER_TOP:
      set_anchors(0.5f, 0, 0.5f, 0), set_offsets(-s.x * 0.5f, m, s.x * 0.5f, m + s.y);
      break;
    case AnchorPreset::CENTER_BOTTOM:
      set_anchors(0.5f, 1, 0.5f, 1), set_offsets(-s.x * 0.5f, -m - s.y, s.x * 0.5f, -m);
      break;
  }
}

Vec2 Control::min_size(float width) const {
  Vec2 c = _content_min_size(width);
  return glm::max(c, custom_min_size);
}

void Control::set_visible(bool v) {
  _visible = v;
}

bool Control::is_visible_in_tree() const {
  for (const Control* c = this; c; c = c->_parent) {
    if (!c->_visible) return false;
  }
  // Visible flags alone aren't enough: a detached subtree counts as not visible, which also keeps
  // it from taking focus.
  return ui_root() != nullptr;
}

void Control::grab_focus() {
  if (UiRoot* r = ui_root()) r->request_focus(this);
}

void Control::release_focus() {
  UiRoot* r = ui_root();
  // A grab still waiting for the end of the frame is cancelled too, otherwise it would take effect
  // after this release.
  if (r && (has_focus() || r->_pending_focus.get() == this)) r->request_focus(nullptr);
}

bool Control::has_focus() const {
  UiRoot* r = ui_root();
  return r && r->focused() == this;
}

bool Control::is_hovered() const {
  UiRoot* r = ui_root();
  return r && r->hovered() == this;
}

// The nearest theme on the way up wins, then the root's. The static fallback keeps the returned
// reference valid for a tree with neither.
const Theme& Control::theme() const {
  for (const Control* c = this; c; c = c->_parent) {
    if (c->_theme) return *c->_theme;
  }
  if (UiRoot* r = ui_root()) return r->theme();
  static const Theme fallback;
  return fallback;
}

const FontSet& Control::fonts() const {
  if (UiRoot* r = ui_root()) return r->fonts();
  return FontSet::default_set();
}

std::vector<Control*> Control::_visible_children() const {
  std::vector<Control*> out;
  for (const auto& c : _children) {
    if (c->_visible) out.push_back(c.get());
  }
  return out;
}

void Control::layout_in(const Rect2& r) {
  _rect = r;
  _layout_children();
}

void Control::_layout_children() {
  const Rect2& pr = _rect;
  for (Control* c : _visible_children()) {
    float x0 = pr.left() + c->_anchor[0] * pr.size.x + c->_offset[0];
    float y0 = pr.top() + c->_anchor[1] * pr.size.y + c->_offset[1];
    float x1 = pr.left() + c->_anchor[2] * pr.size.x + c->_offset[2];
    float y1 = pr.top() + c->_anchor[3] * pr.size.y + c->_offset[3];
    // The anchored width goes in so wrapping text can report the height it needs at that width.
    Vec2 m = c->min_size(std::max(x1 - x0, 0.0f));
    // Too small for its content: grow away from the side it is anchored to
    // (both ways when centred).
    auto grow = [](float& a, float& b, float need, float anchor_a, float anchor_b) {
      // With both anchors at 1, a span 790..790 that needs 100 becomes 690..790, so the right edge
      // stays put. Centred, 380..420 lacks 60 and becomes 350..450. Other anchors keep the near
      // edge and push the far one out.
      float lack = need - (b - a);
      if (!(lack > 0.0f)) return;
      if (anchor_a == anchor_b && anchor_a == 0.5f) {
        a -= lack * 0.5f;
        b += lack * 0.5f;
      } else if (anchor_a == 1.0f && anchor_b == 1.0f) {
        a -= lack;
      } else {
        b += lack;
      }
    };
    grow(x0, x1, m.x, c->_anchor[0], c->_anchor[2]);
    grow(y0, y1, m.y, c->_anchor[1], c->_anchor[3]);
    c->layout_in(Rect2::from_corners({x0, y0}, {std::max(x0, x1), std::max(y0, y1)}));
  }
}

void Control::draw_tree(Canvas& c) const {
  if (!_visible) return;
  _draw(c);
  bool clip = _clips_children();
  if (clip) c.push_clip(_rect);
  for (const auto& ch : _children) ch->draw_tree(c);
  if (clip) c.pop_clip();
  // Runs after the clip is popped, so what it paints lies over the children and isn't cut to this
  // control's rectangle.
  _draw_over(c);
}

Control* Control::control_at(Vec2 p) {
  if (!_visible) return nullptr;
  bool inside = _rect.contains(p);
  // Only clipping controls rule out their children here; elsewhere a child may stick out of its
  // parent and still be hit.
  if (_clips_children() && !inside) return nullptr;
  // Children drawn later are on top.
  for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
    if (Control* hit = (*it)->control_at(p)) return hit;
  }
  if (inside && mouse_filter != MouseFilter::IGNORE) return this;
  return nullptr;
}

}  // namespace quorl
