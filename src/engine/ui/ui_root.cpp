/*
 * Routes input through a control tree: pointer events go to whoever holds the capture or up the
 * chain under the pointer, keys and text go to the focused control first. Focus requests and
 * buried controls wait for end_frame, so a handler can ask for either while the tree is still
 * being walked. Focus, hover and captures are ControlRefs that can turn null, so they are looked
 * up again at each use. Pointer events, neighbour and draw lay the tree out first and so work with
 * current rectangles.
 */
#include "engine/ui/ui_root.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorl {

UiRoot::UiRoot() : _theme(std::make_shared<Theme>()), _top(std::make_unique<Control>()) {
  _top->_root = this;
  // With STOP here, any walk that climbed to the root would count as used and the game behind
  // would lose the event.
  _top->mouse_filter = MouseFilter::IGNORE;
  _top->name = "root";
}

// Destroys the controls while the refs and captures still exist; plain member destruction would
// take those down before reaching _top.
UiRoot::~UiRoot() {
  _graveyard.clear();
  _top.reset();
}

void UiRoot::set_theme(std::shared_ptr<const Theme> t) {
  // Null is ignored because theme() dereferences the pointer unchecked.
  if (t) _theme = std::move(t);
}

void UiRoot::set_size(Vec2 size) {
  // A NaN or infinite size keeps the last good one; negative sides become 0, so (-5, 600) is
  // stored as (0, 600).
  if (!std::isfinite(size.x) || !std::isfinite(size.y)) return;
  _size = glm::max(size, Vec2(0.0f));
}

void UiRoot::layout() { _top->layout_in({{0.0f, 0.0f}, _size}); }

void UiRoot::draw(Canvas& c) {
  layout();
  _top->draw_tree(c);
}

void UiRoot::request_focus(Control* c) {
  _pending_focus = ControlRef<Control>(c);
  // Asking for no focus needs its own flag, since a ref whose control has died also reads as null.
  _pending_release = c == nullptr;
  _focus_request = true;
}

// A pending request already counts as the focus, so two Tab presses fed in one frame move two
// controls on, not one. If the requested control has died, the current focus answers instead.
Control* UiRoot::_effective_focus() const {
  if (_focus_request && (_pending_release || _pending_focus.get())) return _pending_focus.get();
  return _focus.get();
}

bool UiRoot::wants_text_input() const {
  Control* f = _focus.get();
  return f && f->_wants_text_input();
}

std::vector<Control*> UiRoot::focusable_controls() {
  std::vector<Control*> out;
  std::vector<Control*> stack{_top.get()};
  while (!stack.empty()) {
    Control* c = stack.back();
    stack.pop_back();
    // Skips the whole subtree, as the children of a hidden control are never pushed.
    if (!c->visible()) continue;
    if (c->can_take_focus()) out.push_back(c);
    // Pushed last to first, so the first child is popped first and the list comes out in tree
    // order.
    for (size_t i = c->child_count(); i-- > 0;) stack.push_back(c->child(i));
  }
  return out;
}

// Scores each focusable control ahead of `from`; the lowest wins. Going RIGHT from a control at x
// 0..100, y 0..40, one at x 500..600 in the same row scores 400 for the gap plus 0.5 for the
// centres. One at x 110..210, y 50..90 is much nearer but misses the row by 10, so it scores over
// 1e6 and loses.
Control* UiRoot::neighbour(Control* from, UiNav dir) {
  if (!from) return nullptr;
  Vec2 d{0.0f};
  if (dir == UiNav::UP) d = {0, -1};
  else if (dir == UiNav::DOWN) d = {0, 1};
  else if (dir == UiNav::LEFT) d = {-1, 0};
  else if (dir == UiNav::RIGHT) d = {1, 0};
  else return nullptr;
  layout();
  const Rect2 a = from->rect();
  Vec2 perp{d.y, d.x};
  // Along the direction: the gap between the edges facing each other.
  // Across it: how far the two spans miss each other (0 when they overlap).
  auto span = [](const Rect2& r, Vec2 axis) {
    float lo = axis.x != 0.0f ? r.left() : r.top();
    float hi = axis.x != 0.0f ? r.right() : r.bottom();
    return std::pair{lo, hi};
  };
  Control* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (Control* c : focusable_controls()) {
    if (c == from) continue;
    const Rect2 b = c->rect();
    float along_centres = glm::dot(b.center() - a.center(), d);
    // The centre must lie more than half a unit ahead. Written as a negation so that a NaN
    // distance is skipped too.
    if (!(along_centres > 0.5f)) continue;
    auto [alo, ahi] = span(a, glm::abs(d));
    auto [blo, bhi] = span(b, glm::abs(d));
    // RIGHT and DOWN measure from the far edge of a to the near edge of b, LEFT and UP the other
    // way round. Overlapping controls give a negative gap, raised to 0 below.
    float gap = (d.x + d.y > 0.0f) ? blo - ahi : alo - bhi;
    gap = std::max(gap, 0.0f);
    auto [plo, phi] = span(a, glm::abs(perp));
    auto [qlo, qhi] = span(b, glm::abs(perp));
    float miss = std::max({qlo - phi, plo - qhi, 0.0f});
    float centre_off = std::fabs(glm::dot(b.center() - a.center(), perp));
    // Controls in line with this one (overlapping across the direction) come
    // first, however far: skipping a disabled cell keeps to the row.
    float score = (miss > 0.0f ? 1e6f : 0.0f) + gap + 2.0f * miss + 0.01f * centre_off + 0.001f * along_centres;
    if (score < best_score) {
      best_score = score;
      best = c;
    }
  }
  return best;
}

bool UiRoot::_nav(UiNav n) {
  Control* f = _effective_focus();
  if (f && f->can_take_focus() && f->_on_nav(n)) return true;
  switch (n) {
    case UiNav::UP:
    case UiNav::DOWN:
    case UiNav::LEFT:
    case UiNav::RIGHT: {
      Control* next = nullptr;
      if (f && f->can_take_focus()) {
        next = neighbour(f, n);
      } else {
        auto all = focusable_controls();
        next = all.empty() ? nullptr : all.front();
      }
      if (next) request_focus(next);
      // With a focus but no neighbour that way, the press still counts as used and does not leak
      // to the game.
      return next != nullptr || f != nullptr;
    }
    case UiNav::NEXT:
    case UiNav::PREVIOUS: {
      auto all = focusable_controls();
      if (all.empty()) return false;
      size_t i = 0;
      auto it = std::find(all.begin(), all.end(), f);
      // No focus, or one that is no longer in the list: NEXT starts at the first control, PREVIOUS
      // at the last.
      if (it == all.end()) i = n == UiNav::NEXT ? 0 : all.size() - 1;
      else {
        size_t k = static_cast<size_t>(it - all.begin());
        // The size is added before subtracting because k is unsigned: with 3 controls, PREVIOUS
        // from 0 gives (0 + 3 - 1) % 3 = 2.
        i = n == UiNav::NEXT ? (k + 1) % all.size() : (k + all.size() - 1) % all.size();
      }
      request_focus(all[i]);
      return true;
    }
    case UiNav::BACK:
      _cancel = true;
      if (back_requested.connection_count() == 0) return false;
      back_requested.emit();
      return true;
    case UiNav::ACCEPT:
      return false;
  }
  return false;
}

bool UiRoot::_pointer(const UiEvent& e) {
  layout();
  if (e.type == UiEvent::Type::POINTER_LEAVE) {
    _hover.reset();
    return false;
  }
  auto cap = _captures.find(e.pointer_id);
  Control* captured = cap != _captures.end() ? cap->second.get() : nullptr;
  // The capturing control has died, so the event is handled as if nothing held the pointer.
  if (cap != _captures.end() && !captured) {
    _captures.erase(cap);
    cap = _captures.end();
  }
  Control* hit = _top->control_at(e.pos);
  if (e.source == PointerSource::MOUSE && e.type != UiEvent::Type::WHEEL) _hover = ControlRef<Control>(hit);

  // Walks from the control under the pointer to the root until one uses the
  // event or stops the pointer.
  // The wheel goes on past controls that stop the pointer, so a list of
  // buttons still scrolls under it.
  bool wheel = e.type == UiEvent::Type::WHEEL;
  auto chain = [&](bool capture) {
    bool stopped = false;
    for (Control* c = hit; c; c = c->parent()) {
      if (c->enabled() && c->_on_pointer(e)) {
        if (capture) {
          // Whoever uses the press gets this pointer's later moves and its release, even when they
          // happen outside its rectangle.
          _captures[e.pointer_id] = ControlRef<Control>(c);
          if (c->can_take_focus()) request_focus(c);
        }
        return true;
      }
      if (c->mouse_filter == MouseFilter::STOP) {
        stopped = true;
        if (!wheel) break;
      }
    }
    return stopped;
  };

  switch (e.type) {
    case UiEvent::Type::POINTER_MOVE:
      if (captured) {
        captured->_on_pointer(e);
        return true;
      }
      return chain(false);
    case UiEvent::Type::POINTER_DOWN:
      // A new press while the pointer is still held, such as a second mouse button, cancels the
      // old hold before looking for a new one.
      if (captured) {
        captured->_on_pointer_cancel();
        _captures.erase(cap);
      }
      return chain(true);
    case UiEvent::Type::POINTER_UP: {
      if (e.source == PointerSource::TOUCH) _hover.reset();
      if (captured) {
        _captures.erase(cap);
        captured->_on_pointer(e);
        return true;
      }
      return chain(false);
    }
    case UiEvent::Type::WHEEL:
      return chain(false);
    default:
      return false;
  }
}

bool UiRoot::feed(const UiEvent& e) {
  switch (e.type) {
    case UiEvent::Type::POINTER_MOVE:
    case UiEvent::Type::POINTER_DOWN:
    case UiEvent::Type::POINTER_UP:
    case UiEvent::Type::POINTER_LEAVE:
    case UiEvent::Type::WHEEL:
      return _pointer(e);
    case UiEvent::Type::TEXT: {
      Control* f = _effective_focus();
      return f && f->can_take_focus() && f->_on_text(e);
    }
    case UiEvent::Type::KEY: {
      Control* f = _effective_focus();
      // An unused key becomes a navigation step, so the same control is offered it again through
      // _on_nav before the focus moves.
      if (f && f->can_take_focus() && f->_on_key(e)) return true;
      switch (e.key) {
        case UiKey::UP: return _nav(UiNav::UP);
        case UiKey::DOWN: return _nav(UiNav::DOWN);
        case UiKey::LEFT: return _nav(UiNav::LEFT);
        case UiKey::RIGHT: return _nav(UiNav::RIGHT);
        case UiKey::TAB: return _nav(e.shift ? UiNav::PREVIOUS : UiNav::NEXT);
        case UiKey::ENTER:
        case UiKey::SPACE: return _nav(UiNav::ACCEPT);
        case UiKey::ESCAPE: return _nav(UiNav::BACK);
        default: return false;
      }
    }
    case UiEvent::Type::NAV:
      return _nav(e.nav);
  }
  return false;
}

void UiRoot::end_frame() {
  _cancel = false;
  if (_focus_request) {
    _focus_request = false;
    Control* next = _pending_focus.get();
    if (next && !next->can_take_focus()) next = nullptr;
    Control* prev = _focus.get();
    // A request whose control went away (or can't take focus) changes nothing.
    bool dropped = !next && !_pending_release;
    if (!dropped && next != prev) {
      _focus = ControlRef<Control>(next);
      if (prev) prev->_on_focus_changed(false);
      if (next) {
        next->_on_focus_changed(true);
        // Tells each ancestor, from the parent up to the root, after the control itself knows.
        for (Control* a = next->parent(); a; a = a->parent()) a->_on_descendant_focused(next);
      }
      focus_changed.emit(next);
    }
    _pending_focus.reset();
  }
  // Catches a focused control that can no longer take focus. The ref is cleared first, so
  // focused() is already null inside the callbacks.
  if (Control* f = _focus.get(); f && !f->can_take_focus()) {
    _focus.reset();
    f->_on_focus_changed(false);
    focus_changed.emit(nullptr);
  }
  for (auto it = _captures.begin(); it != _captures.end();) {
    it = it->second ? std::next(it) : _captures.erase(it);
  }
  // Moved to a local first: a control buried by one of these destructors lands in the emptied
  // member and waits for the next end_frame, not in the vector being destroyed.
  std::vector<std::unique_ptr<Control>> dead = std::move(_graveyard);
  _graveyard.clear();
  dead.clear();
}

}  // namespace quorl
