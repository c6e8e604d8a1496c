/*
 * Translates SDL input into the engine's own events and state. pump drains SDL's queue into
 * handle_event, which updates the key, mouse, touch and pad records and then emits an InputEvent.
 * The inject functions push made-up SDL events onto that same queue, so they take the same path
 * and show only after a pump. Pad axes, buttons and sensors are read from SDL on request instead.
 * start must succeed before events flow, and stop closes the devices before it shuts SDL's
 * subsystems down.
 */
#include "engine/input/input_server.h"

#include "engine/core/convert.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace quorl {

namespace {

// The subsystems start cannot do without. Sensors are requested separately so that their absence
// does not fail it.
constexpr uint32_t SUBSYSTEMS = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Non-finite input gives 0, not the nearer bound, so an infinite strength means no rumble rather
// than full rumble.
float unit_clamp(float v, float lo, float hi) { return std::isfinite(v) ? clampf(v, lo, hi) : 0.0f; }

// Motor strength 0..1 to SDL's 16-bit scale.
Uint16 motor(float v) { return real_to_int<Uint16>(std::lround(unit_clamp(v, 0.0f, 1.0f) * 65535.0f)); }

// Raw values run from -32768 to 32767, so full negative gives about -1.00003 and the clamp brings
// it back to -1.
float axis_unit(PadAxis axis, Sint16 raw) {
  float v = static_cast<float>(raw) / 32767.0f;
  bool trigger = axis == PadAxis::TRIGGER_LEFT || axis == PadAxis::TRIGGER_RIGHT;
  return clampf(v, trigger ? 0.0f : -1.0f, 1.0f);
}

// An enum class can hold any value of its underlying type through a cast, so codes are checked
// before they go to SDL. The type is unsigned, so the upper bound is enough.
bool valid_axis(PadAxis a) { return static_cast<int>(a) < PAD_AXIS_COUNT; }
bool valid_button(PadButton b) { return static_cast<int>(b) < PAD_BUTTON_COUNT; }

}  // namespace

// One opened controller. The record owns gc, which _close_pad or _close_all closes before dropping
// the record.
struct InputServer::Pad {
  int id = -1;  // SDL joystick instance id
  SDL_GameController* gc = nullptr;
  // The sensor flags are true only when SDL reports the sensor and also agreed to switch it on.
  bool gyro = false;
  bool accel = false;
};

// A virtual pad's record; SDL calls back into it when the pad is rumbled.
struct InputServer::Virtual {
  int id = -1;
  MotorState motors;
  // self is the userdata pointer given to SDL at attach time, so the record must keep its address
  // for as long as the pad is attached. Returning 0 tells SDL that the rumble was accepted.
  static int SDLCALL rumble(void* self, Uint16 low, Uint16 high) {
    auto* v = static_cast<Virtual*>(self);
    v->motors.low = static_cast<float>(low) / 65535.0f;
    v->motors.high = static_cast<float>(high) / 65535.0f;
    ++v->motors.calls;
    return 0;
  }
};

InputServer::InputServer() = default;

InputServer::~InputServer() { stop(); }

// Calling it again while started does nothing. After a failure _started stays false, so it can be
// tried again, and _error holds SDL's text.
bool InputServer::start() {
  if (_started) return true;
  // Pads keep reporting while another window (or none) has focus: headless
  // runs and split-screen couches alike.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SUBSYSTEMS) != 0) {
    _error = SDL_GetError();
    return false;
  }
  // Records exactly what was initialised, so that stop releases those subsystems and no others.
  _subsystems = SUBSYSTEMS;
  // Sensors are optional: most desktops have none.
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) _subsystems |= SDL_INIT_SENSOR;
  _started = true;
  _error.clear();
  _open_handheld_sensors();
  // Pads present at start arrive as CONTROLLERDEVICEADDED events on the first pump.
  return true;
}

// Handles are closed while their subsystems are still up. The held keys, buttons and touches are
// cleared without emitting release events, so listeners that track presses themselves hear
// nothing.
void InputServer::stop() {
  if (!_started) return;
  _close_all();
  SDL_QuitSubSystem(_subsystems);
  _subsystems = 0;
  _started = false;
  _keys.reset();
  _mouse.reset();
  _touches.clear();
  _captured = false;
}

void InputServer::_close_all() {
  for (auto& v : _virtuals) {
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
      // Device indices shift as devices come and go, while the instance id stays with its device,
      // so the index is looked up afresh for each pad.
      if (SDL_JoystickGetDeviceInstanceID(i) == v->id) {
        SDL_JoystickDetachVirtual(i);
        // Detaching changes the device list and makes n stale, so the scan must not go on.
        break;
      }
    }
  }
  for (auto& p : _pads)
    if (p->gc) SDL_GameControllerClose(p->gc);
  _pads.clear();
  // The records are freed after the detach because SDL holds raw pointers to them for the rumble
  // callback.
  _virtuals.clear();
  if (_gyro) SDL_SensorClose(static_cast<SDL_Sensor*>(_gyro));
  if (_accel) SDL_SensorClose(static_cast<SDL_Sensor*>(_accel));
  // Null handles let a later start open the sensors again, as _open_handheld_sensors fills only
  // empty ones.
  _gyro = _accel = nullptr;
}

void InputServer::_open_handheld_sensors() {
  if (!(_subsystems & SDL_INIT_SENSOR)) return;
  for (int i = 0, n = SDL_NumSensors(); i < n; ++i) {
    SDL_SensorType t = SDL_SensorGetDeviceType(i);
    // The first sensor of each kind that opens is kept. A failed open leaves the handle null, so
    // the next one of that kind is tried.
    if (t == SDL_SENSOR_GYRO && !_gyro) _gyro = SDL_SensorOpen(i);
    if (t == SDL_SENSOR_ACCEL && !_accel) _accel = SDL_SensorOpen(i);
  }
}

// Takes events of every type off SDL's queue, and those without a case in handle_event are
// dropped. Key, mouse and touch state is therefore as recent as the last pump.
void InputServer::pump() {
  if (!_started) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(e);
}

// State is updated before the event is emitted, so a listener that asks key_down or touches sees
// the new state. An early return means that nothing is emitted.
void InputServer::handle_event(const SDL_Event& e) {
  InputEvent ev;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int code = static_cast<int>(e.key.keysym.scancode);
      // Scancode 0 is SDL's unknown key. The upper bound keeps the code a valid index into _keys.
      if (code <= 0 || code >= KEY_COUNT) return;
      ev.type = InputEvent::Type::KEY;
      ev.key = static_cast<Key>(code);
      ev.pressed = e.type == SDL_KEYDOWN;
      // Auto-repeat arrives as further key-down events, so listeners that want a single press must
      // test this flag.
      ev.repeat = e.key.repeat != 0;
      _keys[static_cast<size_t>(code)] = ev.pressed;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = e.button.button;
      // Accepts buttons 1 to 5; index 0 stands for NONE and is not used.
      if (b <= 0 || b >= MOUSE_BUTTON_COUNT) return;
      ev.type = InputEvent::Type::MOUSE_BUTTON;
      ev.mouse_button = static_cast<MouseButton>(b);
      ev.pressed = e.type == SDL_MOUSEBUTTONDOWN;
      ev.from_touch = e.button.which == SDL_TOUCH_MOUSEID;
      ev.position = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // Buttons made up from touches are not the mouse's.
      if (!ev.from_touch) _mouse[static_cast<size_t>(b)] = ev.pressed;
      break;
    }
    case SDL_MOUSEMOTION:
      ev.type = InputEvent::Type::MOUSE_MOTION;
      ev.from_touch = e.motion.which == SDL_TOUCH_MOUSEID;
      ev.motion = Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
      ev.position = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      // With a flipped wheel SDL reports the opposite sign, so a y of -1 becomes +1 here and
      // positive keeps one meaning.
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y == 0) return;  // sideways scrolling means nothing to the game
      ev.type = InputEvent::Type::MOUSE_WHEEL;
      ev.from_touch = e.wheel.which == SDL_TOUCH_MOUSEID;
      ev.wheel = y;
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // A touch without a finite position is dropped, while a non-finite delta just becomes 0 in
      // unit_clamp.
      if (!std::isfinite(e.tfinger.x) || !std::isfinite(e.tfinger.y)) return;
      ev.type = e.type == SDL_FINGERDOWN   ? InputEvent::Type::TOUCH_DOWN
                : e.type == SDL_FINGERUP ? InputEvent::Type::TOUCH_UP
                                         : InputEvent::Type::TOUCH_MOTION;
      ev.finger = static_cast<int64_t>(e.tfinger.fingerId);
      ev.position = Vec2(e.tfinger.x, e.tfinger.y);
      ev.motion = Vec2(unit_clamp(e.tfinger.dx, -1.0f, 1.0f), unit_clamp(e.tfinger.dy, -1.0f, 1.0f));
      // True for motion as well as for down: it says that the finger is on the screen, and it
      // decides whether _touches stores the position or forgets the finger.
      ev.pressed = e.type != SDL_FINGERUP;
      if (ev.pressed)
        _touches[ev.finger] = ev.position;
      else
        _touches.erase(ev.finger);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // _open_pad returns nothing, so growth of _pads shows that it opened one. A repeated
      // announcement or a failed open leaves the size alone and emits no event.
      size_t before = _pads.size();
      // For an added device, which is a device index; in the removal, button and axis events it is
      // the instance id.
      _open_pad(e.cdevice.which);
      if (_pads.size() == before) return;
      ev.type = InputEvent::Type::PAD_ADDED;
      ev.pad = _pads.back()->id;
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
      // Tested before closing, since the lookup would find nothing afterwards. Listeners hear of
      // the removal when the pad has already left pads().
      if (!_pad(e.cdevice.which)) return;
      _close_pad(e.cdevice.which);
      ev.type = InputEvent::Type::PAD_REMOVED;
      ev.pad = e.cdevice.which;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Ignores pads that were not opened here and buttons beyond the PadButton range.
      if (!_pad(e.cbutton.which) || e.cbutton.button >= PAD_BUTTON_COUNT) return;
      ev.type = InputEvent::Type::PAD_BUTTON;
      ev.pad = e.cbutton.which;
      ev.pad_button = static_cast<PadButton>(e.cbutton.button);
      ev.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (!_pad(e.caxis.which) || e.caxis.axis >= PAD_AXIS_COUNT) return;
      ev.type = InputEvent::Type::PAD_AXIS;
      ev.pad = e.caxis.which;
      ev.pad_axis = static_cast<PadAxis>(e.caxis.axis);
      // The same scaling as in pad_axis, so event values and polled values agree.
      ev.axis_value = axis_unit(ev.pad_axis, e.caxis.value);
      break;
    default:
      return;
  }
  events.emit(ev);
}

// --- gamepads ---------------------------------------------------------------

InputServer::Pad* InputServer::_pad(int id) const {
  // Returns a borrowed pointer that holds until that pad is closed. Pads are heap allocated, so
  // growth of the vector does not move them.
  for (const auto& p : _pads)
    if (p->id == id) return p.get();
  return nullptr;
}

void InputServer::_open_pad(int device_index) {
  // Takes a device index, which is valid only for the present device list, and turns it into the
  // instance id by which the pad is known from then on.
  if (device_index < 0 || device_index >= SDL_NumJoysticks()) return;
  int id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || _pad(id)) return;  // SDL may announce a pad twice around start-up
  SDL_GameController* gc = SDL_GameControllerOpen(device_index);
  if (!gc) return;
  auto p = std::make_unique<Pad>();
  p->id = id;
  p->gc = gc;
  // Controller sensors deliver no data until they are enabled, and enabling can fail.
  if (SDL_GameControllerHasSensor(gc, SDL_SENSOR_GYRO))
    p->gyro = SDL_GameControllerSetSensorEnabled(gc, SDL_SENSOR_GYRO, SDL_TRUE) == 0;
  if (SDL_GameControllerHasSensor(gc, SDL_SENSOR_ACCEL))
    p->accel = SDL_GameControllerSetSensorEnabled(gc, SDL_SENSOR_ACCEL, SDL_TRUE) == 0;
  bool is_virtual = std::any_of(_virtuals.begin(), _virtuals.end(), [id](const auto& v) { return v->id == id; });
  // A fresh virtual axis sits at raw 0, the middle of its range, which would read as a half-pulled
  // trigger. Value 0 moves it to raw -32768, the rest position.
  if (is_virtual) {
    _set_virtual_axis(p.get(), PadAxis::TRIGGER_LEFT, 0.0f);
    _set_virtual_axis(p.get(), PadAxis::TRIGGER_RIGHT, 0.0f);
  }
  _pads.push_back(std::move(p));
}

void InputServer::_close_pad(int id) {
  auto it = std::find_if(_pads.begin(), _pads.end(), [id](const auto& p) { return p->id == id; });
  if (it == _pads.end()) return;
  if ((*it)->gc) SDL_GameControllerClose((*it)->gc);
  _pads.erase(it);
}

// Ids come out in connection order: _open_pad appends and _close_pad erases without reordering the
// rest.
std::vector<int> InputServer::pads() const {
  std::vector<int> ids;
  ids.reserve(_pads.size());
  for (const auto& p : _pads) ids.push_back(p->id);
  return ids;
}

float InputServer::pad_axis(int pad, PadAxis axis) const {
  Pad* p = _pad(pad);
  if (!p || !valid_axis(axis)) return 0.0f;
  // The cast passes our number straight to SDL, so PadAxis must keep SDL's axis order. The same
  // goes for PadButton in pad_button.
  return axis_unit(axis, SDL_GameControllerGetAxis(p->gc, static_cast<SDL_GameControllerAxis>(axis)));
}

bool InputServer::pad_button(int pad, PadButton button) const {
  Pad* p = _pad(pad);
  if (!p || !valid_button(button)) return false;
  return SDL_GameControllerGetButton(p->gc, static_cast<SDL_GameControllerButton>(button)) != 0;
}

bool InputServer::pad_has_gyro(int pad) const {
  Pad* p = _pad(pad);
  return p && p->gyro;
}

// A failed read and a non-finite sample both give zero, so callers cannot tell them from a pad at
// rest.
static Vec3 read_pad_sensor(SDL_GameController* gc, SDL_SensorType type) {
  float d[3] = {0.0f, 0.0f, 0.0f};
  if (SDL_GameControllerGetSensorData(gc, type, d, 3) != 0) return Vec3(0.0f);
  Vec3 v(d[0], d[1], d[2]);
  return is_finite(v) ? v : Vec3(0.0f);
}

Vec3 InputServer::pad_gyro(int pad) const {
  Pad* p = _pad(pad);
  return p && p->gyro ? read_pad_sensor(p->gc, SDL_SENSOR_GYRO) : Vec3(0.0f);
}

Vec3 InputServer::pad_accel(int pad) const {
  Pad* p = _pad(pad);
  return p && p->accel ? read_pad_sensor(p->gc, SDL_SENSOR_ACCEL) : Vec3(0.0f);
}

void InputServer::rumble_pad(int pad, float weak, float strong, float seconds) {
  Pad* p = _pad(pad);
  if (!p || !std::isfinite(seconds) || seconds <= 0.0f) return;
  // Rounds up so that a short positive time does not become 0 ms: 0.0004 s gives 1 ms. Very long
  // times saturate at the largest Uint32.
  Uint32 ms = real_to_int<Uint32>(std::ceil(static_cast<double>(seconds) * 1000.0));
  // The low-frequency motor is the heavy one.
  SDL_GameControllerRumble(p->gc, motor(strong), motor(weak), ms);
}

// --- handheld ---------------------------------------------------------------

static Vec3 read_sensor(void* s) {
  // The handle is null when the device has no such sensor, before start and after stop.
  if (!s) return Vec3(0.0f);
  float d[3] = {0.0f, 0.0f, 0.0f};
  if (SDL_SensorGetData(static_cast<SDL_Sensor*>(s), d, 3) != 0) return Vec3(0.0f);
  Vec3 v(d[0], d[1], d[2]);
  return is_finite(v) ? v : Vec3(0.0f);
}

Vec3 InputServer::handheld_gyro() const { return read_sensor(_gyro); }

// The accelerometer of a handheld at rest reads gravity; that is close enough
// for telling up from down while aiming.
Vec3 InputServer::handheld_gravity() const { return read_sensor(_accel); }

void InputServer::vibrate_handheld(int /*ms*/, float /*amp*/) {}

// --- keyboard and mouse -----------------------------------------------------

bool InputServer::key_down(Key key) const {
  // The code is checked against the table size, so a key cast from an arbitrary number reads as
  // not pressed.
  auto k = static_cast<size_t>(key);
  return k < _keys.size() && _keys[k];
}

bool InputServer::mouse_down(MouseButton button) const {
  auto b = static_cast<size_t>(button);
  return b < _mouse.size() && _mouse[b];
}

void InputServer::set_mouse_captured(bool on) {
  // Without video there is no window to capture the mouse for, so just the request is remembered.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    _captured = on;
    return;
  }
  int rc = SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  // Capture counts as on only if SDL accepted it. A request to turn it off records false whatever
  // SDL returns.
  _captured = on && rc == 0;
}

// A copy, so the caller may keep it while later pumps change _touches.
std::vector<InputDevices::Touch> InputServer::touches() const {
  std::vector<Touch> out;
  out.reserve(_touches.size());
  for (const auto& [f, p] : _touches) out.push_back({f, p});
  return out;
}

// --- injection --------------------------------------------------------------

bool InputServer::_push(SDL_Event& e) {
  if (!_started) return false;
  e.common.timestamp = SDL_GetTicks();
  // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative number on
  // error. True thus means queued, not yet handled.
  return SDL_PushEvent(&e) == 1;
}

bool InputServer::inject_key(Key key, bool pressed, bool repeat) {
  int code = static_cast<int>(key);
  // The same range as in handle_event, so a key that would be ignored there is refused here.
  if (code <= 0 || code >= KEY_COUNT) return false;
  SDL_Event e{};
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(code);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  return _push(e);
}

bool InputServer::inject_mouse_button(MouseButton button, bool pressed, bool from_touch, Vec2 at) {
  int b = static_cast<int>(button);
  // Finiteness is tested first because lround has no defined result for NaN or infinity.
  if (b <= 0 || b >= MOUSE_BUTTON_COUNT || !std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  SDL_Event e{};
  e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = from_touch ? SDL_TOUCH_MOUSEID : 0;
  e.button.button = static_cast<Uint8>(b);
  e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  // SDL positions are whole pixels; lround takes halves away from zero, so 10.5 becomes 11.
  e.button.x = real_to_int<Sint32>(std::lround(at.x));
  e.button.y = real_to_int<Sint32>(std::lround(at.y));
  return _push(e);
}

bool InputServer::inject_mouse_motion(Vec2 rel, bool from_touch, Vec2 at) {
  if (!std::isfinite(rel.x) || !std::isfinite(rel.y) || !std::isfinite(at.x) || !std::isfinite(at.y)) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = from_touch ? SDL_TOUCH_MOUSEID : 0;
  // Motion is rounded for each event on its own and no remainder is carried over: steps of 0.4
  // pixels all become 0.
  e.motion.xrel = real_to_int<Sint32>(std::lround(rel.x));
  e.motion.yrel = real_to_int<Sint32>(std::lround(rel.y));
  e.motion.x = real_to_int<Sint32>(std::lround(at.x));
  e.motion.y = real_to_int<Sint32>(std::lround(at.y));
  return _push(e);
}

bool InputServer::inject_wheel(int steps) {
  // handle_event drops a wheel event of 0, so it is refused before it is queued.
  if (steps == 0) return false;
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = steps;
  e.wheel.preciseY = static_cast<float>(steps);
  // Normal direction, so handle_event passes the sign of steps through unchanged.
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return _push(e);
}

bool InputServer::inject_touch(int64_t finger, TouchPhase phase, Vec2 position, Vec2 motion) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(motion.x) ||
      !std::isfinite(motion.y))
    return false;
  SDL_Event e{};
  // Any phase other than DOWN and UP is sent as motion.
  e.type = phase == TouchPhase::DOWN ? SDL_FINGERDOWN : phase == TouchPhase::UP ? SDL_FINGERUP : SDL_FINGERMOTION;
  // Injected fingers share one touch device id; handle_event tells them apart by fingerId alone.
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = clampf(position.x, 0.0f, 1.0f);
  e.tfinger.y = clampf(position.y, 0.0f, 1.0f);
  // The delta is passed unclamped; handle_event limits it to -1..1.
  e.tfinger.dx = motion.x;
  e.tfinger.dy = motion.y;
  e.tfinger.pressure = phase == TouchPhase::UP ? 0.0f : 1.0f;
  return _push(e);
}

// --- virtual gamepad --------------------------------------------------------

int InputServer::attach_virtual_pad() {
  if (!_started) return -1;
  auto v = std::make_unique<Virtual>();
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Shifting 1 by the count and subtracting 1 sets one bit per control: 6 axes give 63, binary
  // 111111.
  d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
  d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
  d.name = "QUORL virtual pad";
  // SDL keeps this raw pointer. Moving the unique_ptr into _virtuals later does not change the
  // address.
  d.userdata = v.get();
  d.Rumble = &Virtual::rumble;
  int index = SDL_JoystickAttachVirtualEx(&d);
  if (index < 0) {
    _error = SDL_GetError();
    return -1;
  }
  // The index can change with the next device, so the instance id is what is stored and returned.
  v->id = SDL_JoystickGetDeviceInstanceID(index);
  int id = v->id;
  // The record must be listed before the next pump, because _open_pad looks in _virtuals to decide
  // whether to rest the triggers. Until that pump opens the pad, the virtual setters return false
  // for this id.
  _virtuals.push_back(std::move(v));
  return id;
}

// False for an id that attach_virtual_pad did not give out, or when SDL did not detach the device.
// The record is dropped in the second case too.
bool InputServer::detach_virtual_pad(int pad) {
  auto it = std::find_if(_virtuals.begin(), _virtuals.end(), [pad](const auto& v) { return v->id == pad; });
  if (it == _virtuals.end()) return false;
  bool done = false;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == pad) {
      done = SDL_JoystickDetachVirtual(i) == 0;
      break;
    }
  }
  // The removal reaches pads() through the queue, as an unplugged pad's would.
  _virtuals.erase(it);
  return done;
}

// SDL applies the value when it next updates its joysticks, normally during the next pump, so
// pad_axis may still give the old one until then.
bool InputServer::set_virtual_pad_axis(int pad, PadAxis axis, float value) {
  Pad* p = _pad(pad);
  if (!p || !valid_axis(axis) || !std::isfinite(value)) return false;
  return _set_virtual_axis(p, axis, value);
}

// A joystick axis spans the full 16-bit range; the controller layer maps a
// trigger's full range onto 0..1, so a trigger at rest sits at the bottom.
bool InputServer::_set_virtual_axis(Pad* p, PadAxis axis, float value) {
  bool trigger = axis == PadAxis::TRIGGER_LEFT || axis == PadAxis::TRIGGER_RIGHT;
  float v = clampf(value, trigger ? 0.0f : -1.0f, 1.0f);
  // A trigger maps 0 to -32768, 0.5 to -0.5, rounded to -1, and 1 to 32767. A stick maps -1 to
  // -32767 and 1 to 32767.
  double raw = trigger ? static_cast<double>(v) * 65535.0 - 32768.0 : static_cast<double>(v) * 32767.0;
  auto r = real_to_int<Sint16>(std::round(raw));
  return SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(p->gc), static_cast<int>(axis), r) == 0;
}

bool InputServer::set_virtual_pad_button(int pad, PadButton button, bool down) {
  Pad* p = _pad(pad);
  if (!p || !valid_button(button)) return false;
  return SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(p->gc), static_cast<int>(button),
                                      down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

// Searches the virtual pad records and not _pads, so it answers from attach to detach even if the
// pad was never opened. Other ids give a default MotorState.
InputServer::MotorState InputServer::virtual_pad_motors(int pad) const {
  for (const auto& v : _virtuals)
    if (v->id == pad) return v->motors;
  return {};
}

}  // namespace quorl
