/*
 * Compiles a vertex and a fragment shader, links them and then sets uniforms by name through a
 * cache of locations. A build first discards the previous program, its log and its cached
 * locations, and stores the new id only once linking has succeeded, so a failed build leaves no
 * usable program. The setters write to whichever program is current, so use() has to come before
 * them.
 */
#include "engine/render/gl_program.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace quorl {
namespace {

// Returns 0 on failure and appends to the log, so that when both stages fail their messages appear
// together.
GLuint compile(GLenum stage, const std::string& src, std::string& log) {
  GLuint s = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // At least one character, even when the driver reports an empty log.
    std::string msg(size_t(n > 0 ? n : 1), '\0');
    glGetShaderInfoLog(s, n, nullptr, msg.data());
    log += (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + msg;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GlProgram::~GlProgram() {
  if (_id) glDeleteProgram(_id);
}

bool GlProgram::build(const std::string& vertex, const std::string& fragment, std::string_view label) {
  if (_id) glDeleteProgram(_id);
  _id = 0;
  _log.clear();
  // Locations belong to one linked program and may differ in the next.
  _locations.clear();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, _log);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, _log);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    _log = std::string(label) + ": " + _log;
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only flagged for deletion here; they go when the program itself is
  // deleted, including on the link failure below.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::string msg(size_t(n > 0 ? n : 1), '\0');
    glGetProgramInfoLog(p, n, nullptr, msg.data());
    _log = std::string(label) + ": link: " + msg;
    glDeleteProgram(p);
    return false;
  }
  _id = p;
  return true;
}

void GlProgram::use() const { glUseProgram(_id); }

// Caches -1 as well, so a name the program lacks costs one driver query and not one per call.
int GlProgram::location(std::string_view name) {
  if (!_id) return -1;
  std::string key(name);
  auto it = _locations.find(key);
  if (it != _locations.end()) return it->second;
  int loc = glGetUniformLocation(_id, key.c_str());
  _locations.emplace(std::move(key), loc);
  return loc;
}

void GlProgram::set(std::string_view n, int v) {
  // Location 0 is valid, hence the test for >= 0. This overload also serves samplers, which take
  // their texture unit as an int.
  if (int l = location(n); l >= 0) glUniform1i(l, v);
}
void GlProgram::set(std::string_view n, uint32_t v) {
  // GL rejects a value whose type does not match the uniform's, so the signedness of the argument
  // selects the call.
  if (int l = location(n); l >= 0) glUniform1ui(l, v);
}
void GlProgram::set(std::string_view n, float v) {
  if (int l = location(n); l >= 0) glUniform1f(l, v);
}
void GlProgram::set(std::string_view n, const Vec2& v) {
  if (int l = location(n); l >= 0) glUniform2fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(std::string_view n, const Vec3& v) {
  if (int l = location(n); l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(std::string_view n, const Vec4& v) {
  if (int l = location(n); l >= 0) glUniform4fv(l, 1, glm::value_ptr(v));
}
void GlProgram::set(std::string_view n, const Mat3& v) {
  // No transpose: glm stores matrices by column, as GL expects.
  if (int l = location(n); l >= 0) glUniformMatrix3fv(l, 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::set(std::string_view n, const Mat4& v) {
  if (int l = location(n); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::set_array(std::string_view n, const Mat4* v, int count) {
  // The count is in whole matrices, not floats, and is checked before v[0] is touched, so an empty
  // array may come with a null pointer.
  if (int l = location(n); l >= 0 && count > 0) glUniformMatrix4fv(l, count, GL_FALSE, glm::value_ptr(v[0]));
}
void GlProgram::set_array(std::string_view n, const Vec4* v, int count) {
  if (int l = location(n); l >= 0 && count > 0) glUniform4fv(l, count, glm::value_ptr(v[0]));
}

}  // namespace quorl
