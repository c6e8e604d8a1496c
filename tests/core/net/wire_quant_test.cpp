/*
 * Pins down how real numbers become small integers on the wire and what they turn back into. A
 * table drives each encoder with an ordinary or extreme input, compares the integer, then decodes
 * that integer and compares the result. Two further tests cover bit patterns that encoders do not
 * write, and the rule that a decoded value encodes back to the step it came from.
 */
#include "core/net/wire_quant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quorl {
namespace {

constexpr double PI = std::numbers::pi;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// One table row: in is encoded and must give wire, and decoding that must give out. The 64-bit
// integer is wide enough for the signed and unsigned wire types alike, so one row type serves them
// all.
struct QuantCase {
  std::string name;
  std::function<int64_t(double)> enc;
  std::function<double(int64_t)> dec;
  double in;
  int64_t wire;
  double out;
};

// Wraps each encoder and decoder pair in the common signature. The decoding lambdas cast back to
// the real wire type, so sign and width are those of the field.
std::vector<QuantCase> quant_cases() {
  auto move_e = [](double v) -> int64_t { return WireQuant::move(v); };
  auto move_d = [](int64_t q) -> double { return WireQuant::move_of(static_cast<int8_t>(q)); };
  auto yaw_e = [](double v) -> int64_t { return WireQuant::yaw(v); };
  auto yaw_d = [](int64_t q) -> double { return WireQuant::yaw_of(static_cast<uint16_t>(q)); };
  auto cp_e = [](double v) -> int64_t { return WireQuant::cmd_pitch(v); };
  auto cp_d = [](int64_t q) -> double { return WireQuant::cmd_pitch_of(static_cast<int16_t>(q)); };
  auto pp_e = [](double v) -> int64_t { return WireQuant::pub_pitch(v); };
  auto pp_d = [](int64_t q) -> double { return WireQuant::pub_pitch_of(static_cast<int8_t>(q)); };
  auto pos_e = [](double v) -> int64_t { return WireQuant::pos(v); };
  auto pos_d = [](int64_t q) -> double { return WireQuant::pos_of(static_cast<int16_t>(q)); };
  auto hp_e = [](double v) -> int64_t { return WireQuant::health(v); };
  auto hp_d = [](int64_t q) -> double { return WireQuant::health_of(static_cast<uint8_t>(q)); };
  auto vt_e = [](double v) -> int64_t { return WireQuant::view_tick(v); };
  auto vt_d = [](int64_t q) -> double { return WireQuant::view_tick_of(static_cast<uint32_t>(q)); };
  // The float nearest to 2 pi lies slightly above it, so one step toward zero gives the largest
  // float below a full turn. That is about 65534.99 steps, which truncates to 65534.
  const double below_tau = std::nextafter(static_cast<float>(2.0 * PI), 0.0f);
  // Rounding differs by field. Move and position round halves away from zero: 0.5 * 127 = 63.5
  // gives 64, and -12.5 cm gives -13. Yaw and public pitch truncate: a quarter turn back wraps to
  // 49151.25 and gives 49151. Health rounds up, so 0.2 still travels as 1 and not as 0. View ticks
  // count 1/256 steps, 10.5 * 256 = 2688, and wrap at 2^24 ticks, where the 32-bit field
  // overflows.
  return {
      {"move half", move_e, move_d, 0.5, 64, 64.0 / 127.0},
      {"move minus half rounds away from zero", move_e, move_d, -0.5, -64, -64.0 / 127.0},
      {"move beyond one", move_e, move_d, 1.5, 127, 1.0},
      {"move NaN", move_e, move_d, NaN, 0, 0.0},
      {"yaw full turn is zero", yaw_e, yaw_d, 2.0 * PI, 0, 0.0},
      {"yaw just below a full turn", yaw_e, yaw_d, below_tau, 65534, 65534.0 / 65535.0 * 2.0 * PI},
      {"yaw half turn truncates", yaw_e, yaw_d, PI, 32767, 32767.0 / 65535.0 * 2.0 * PI},
      {"yaw negative wraps", yaw_e, yaw_d, -PI / 2.0, 49151, 49151.0 / 65535.0 * 2.0 * PI},
      {"yaw several turns", yaw_e, yaw_d, 4.0 * PI + PI, 32767, 32767.0 / 65535.0 * 2.0 * PI},
      {"yaw infinite", yaw_e, yaw_d, INF, 0, 0.0},
      {"cmd pitch 1.5 clamps on decoding", cp_e, cp_d, 1.5, 31290, 1.45},
      {"cmd pitch small", cp_e, cp_d, 0.1, 2086, 2086.0 / 32767.0 * PI / 2.0},
      {"cmd pitch beyond the range", cp_e, cp_d, -PI, -32767, -1.45},
      {"public pitch 1.5 not clamped", pp_e, pp_d, 1.5, 121, 121.0 / 127.0 * PI / 2.0},
      {"public pitch truncates toward zero", pp_e, pp_d, -0.11, -8, -8.0 / 127.0 * PI / 2.0},
      {"position 400 m saturates", pos_e, pos_d, 400.0, 32767, 327.67},
      {"position -400 m saturates", pos_e, pos_d, -400.0, -32767, -327.67},
      {"position half centimetre rounds away", pos_e, pos_d, -0.125, -13, -0.13},
      {"position NaN", pos_e, pos_d, NaN, 0, 0.0},
      {"health 0.2", hp_e, hp_d, 0.2, 1, 1.0},
      {"health 100", hp_e, hp_d, 100.0, 100, 100.0},
      {"health 99.01 rounds up", hp_e, hp_d, 99.01, 100, 100.0},
      {"health over 255", hp_e, hp_d, 1000.0, 255, 255.0},
      {"health negative", hp_e, hp_d, -5.0, 0, 0.0},
      {"health NaN", hp_e, hp_d, NaN, 0, 0.0},
      {"view tick", vt_e, vt_d, 10.5, 2688, 10.5},
      {"view tick negative", vt_e, vt_d, -3.0, 0, 0.0},
      {"view tick wraps past the field", vt_e, vt_d, 16777216.0 + 10.5, 2688, 10.5},
      {"view tick infinite", vt_e, vt_d, INF, 0, 0.0},
  };
}

TEST(WireQuant, Table) {
  for (const QuantCase& c : quant_cases()) {
    SCOPED_TRACE(c.name);
    // The decoder gets the integer just produced, so a wrong encoding shows up in both checks.
    int64_t q = c.enc(c.in);
    EXPECT_EQ(q, c.wire);
    // Decoded values are the game's single-precision reals.
    EXPECT_NEAR(c.dec(q), c.out, 1e-5 + std::abs(c.out) * 4.0 * std::numeric_limits<float>::epsilon());
  }
}

// Signed fields have one more negative pattern than positive ones. The encoders stop at -127 and
// -32767, so -128 and -32768 must decode like those.
TEST(WireQuant, DecodersStayInTheEncodersRange) {
  // Bit patterns no encoder writes still decode into the encoder's range.
  EXPECT_FLOAT_EQ(WireQuant::move_of(-128), -1.0f);
  EXPECT_FLOAT_EQ(WireQuant::pos_of(-32768), -327.67f);
  EXPECT_NEAR(WireQuant::pub_pitch_of(-128), -PI / 2.0, 1e-6);
  EXPECT_FLOAT_EQ(WireQuant::cmd_pitch_of(-32768), -1.45f);
  EXPECT_NEAR(WireQuant::yaw_of(65535), 2.0 * PI, 1e-6);
}

// Yaw and public pitch truncate, so a decoded value even slightly under its step would lose one
// step on each pass. The yaw loop leaves out 65535, which decodes to a full turn and would encode
// as 0.
TEST(WireQuant, DecodedValuesEncodeBackToTheSameStep) {
  // A client quantises its own look and keeps the decoded value; quantising
  // that again must give the same step, or a still view creeps.
  for (uint32_t q = 0; q < 65535; ++q)
    ASSERT_EQ(WireQuant::yaw(WireQuant::yaw_of(static_cast<uint16_t>(q))), q);
  for (int q = -32767; q <= 32767; ++q) {
    // Steps beyond about 30247 decode to the 1.45 limit, so they cannot come back as themselves.
    if (std::abs(q / 32767.0 * PI / 2.0) > WireQuant::CMD_PITCH_LIMIT) continue;
    ASSERT_EQ(WireQuant::cmd_pitch(WireQuant::cmd_pitch_of(static_cast<int16_t>(q))), q);
  }
  for (int q = -127; q <= 127; ++q) {
    ASSERT_EQ(WireQuant::pub_pitch(WireQuant::pub_pitch_of(static_cast<int8_t>(q))), q);
    ASSERT_EQ(WireQuant::move(WireQuant::move_of(static_cast<int8_t>(q))), q);
  }
  // A stride of 3 still visits odd and even steps on both sides of zero.
  for (int q = -32767; q <= 32767; q += 3)
    ASSERT_EQ(WireQuant::pos(WireQuant::pos_of(static_cast<int16_t>(q))), q);
}

}  // namespace
}  // namespace quorl
