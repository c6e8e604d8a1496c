// Settings files as a user, an older version or a broken disk may leave
// them. A text that reads writes back to a text that reads the same; loaded
// as the game's own file, every setting keeps its kind and the game's
// checks, and saving and loading again changes nothing.
#include "core/config/g.h"
#include "engine/io/settings_file.h"
#include "fuzz_data_home.h"
#include "wire_fuzz_check.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

using namespace quorl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::use_temp_data_home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SettingsFile::Sections sections;
  if (!SettingsFile::from_text(text, sections).is_ok()) {
    fuzz::check(sections.empty(), "a refused text left sections");
    return 0;
  }
  SettingsFile::Sections again;
  fuzz::check(SettingsFile::from_text(SettingsFile::to_text(sections), again).is_ok(), "written text does not read");
  fuzz::check(again == sections, "settings changed on the way round");
  fuzz::tally(sections.count("s") ? "text with the game's section" : "text");

  // The game's own start-up with it as its file.
  G::reset();
  const std::filesystem::path path = G::settings_path();
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size)); }
  G::start({});
  const Value defaults = G::default_settings();
  fuzz::check(G::settings.size() == defaults.size(), "settings gained or lost keys");
  for (const auto& [key, v] : defaults.as_map()) {
    const Value& got = G::settings.get(key);
    fuzz::check(got.type() == v.type() || (got.is_number() && v.is_number()), "a setting changed its kind");
  }
  const std::string name = G::settings.get("name").as_string();
  fuzz::check(!name.empty() && name.size() <= 64, "name not cleaned");
  const double fov = G::settings.get("fov").as_float();
  fuzz::check(fov >= 50.0 && fov <= 85.0, "fov out of range");
  const Value loaded = G::settings;
  fuzz::check(G::save_settings(), "settings not saved");
  G::reset();
  G::start({});
  fuzz::check(G::settings == loaded, "saving and loading again changed the settings");
  return 0;
}
