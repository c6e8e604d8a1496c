// A material drawn by one of the game's own shader programs, addressed by a
// file name under shaders/ ("shaders/surface" or "surface"; the renderer adds
// the stage suffixes). Parameters are named: numbers, booleans and Vec3 as
// `Value`s (a pair or a four-component vector as an array of reals), images
// in their own table.
#pragma once

#include "engine/core/value.h"
#include "engine/mesh/image.h"
#include "engine/mesh/material.h"

#include <map>
#include <string>
#include <string_view>

namespace quorl {

class ShaderMaterial : public Material {
 public:
  ShaderMaterial() = default;
  explicit ShaderMaterial(std::string shader_name) : shader(std::move(shader_name)) {}

  Kind kind() const override { return Kind::SHADER; }

  void set_param(std::string_view name, Value v) {
    params.insert_or_assign(std::string(name), std::move(v));
    touch();
  }
  void set_texture(std::string_view name, ImageRef img) {
    textures.insert_or_assign(std::string(name), std::move(img));
    touch();
  }
  // The parameter, or a null Value when unset (the shader's default applies).
  const Value& param(std::string_view name) const {
    auto it = params.find(name);
    return it == params.end() ? Value::null_value() : it->second;
  }
  ImageRef texture(std::string_view name) const {
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
  }

  std::string shader;
  std::map<std::string, Value, std::less<>> params;
  std::map<std::string, ImageRef, std::less<>> textures;
};

}  // namespace quorl
