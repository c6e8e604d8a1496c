// Scene vertex stage shared by every material. Per-instance transforms come
// as three rows of an affine matrix; without instancing those attributes are
// constant (identity, white), so plain meshes take the same path.
#version 330 core

layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec2 a_uv2;
layout(location = 5) in vec4 a_custom0;
layout(location = 6) in vec4 a_custom1;
layout(location = 7) in vec4 a_inst0;
layout(location = 8) in vec4 a_inst1;
layout(location = 9) in vec4 a_inst2;
layout(location = 10) in vec4 a_inst_color;

uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform int u_billboard;  // 0 off, 1 facing the camera, 2 turning about y only
uniform float u_time;

out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
out vec2 v_uv2;
out vec4 v_custom0;
out vec4 v_custom1;
out vec3 v_local;
out vec3 v_local_normal;
out float v_view_depth;

struct VertexData {
  vec3 position;
  vec3 normal;
  vec4 color;
  vec2 uv;
  vec2 uv2;
  vec4 custom0;
  vec4 custom1;
};

//@VERTEX

void main() {
  mat4 inst = transpose(mat4(a_inst0, a_inst1, a_inst2, vec4(0.0, 0.0, 0.0, 1.0)));
  mat4 model = u_model * inst;
  VertexData v;
  v.position = a_position;
  v.normal = a_normal;
  v.color = a_color * a_inst_color;
  v.uv = a_uv;
  v.uv2 = a_uv2;
  v.custom0 = a_custom0;
  v.custom1 = a_custom1;
#ifdef HAS_MATERIAL_VERTEX
  material_vertex(v);
#endif
  vec3 world;
  vec3 n;
  if (u_billboard == 0) {
    world = (model * vec4(v.position, 1.0)).xyz;
    n = inverse(transpose(mat3(model))) * v.normal;
  } else {
    vec3 origin = model[3].xyz;
    vec3 sc = vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
    mat3 cam = transpose(mat3(u_view));  // camera axes in world space
    vec3 right = cam[0];
    vec3 up = cam[1];
    vec3 back = cam[2];
    if (u_billboard == 2) {
      up = vec3(0.0, 1.0, 0.0);
      vec3 flat_back = vec3(back.x, 0.0, back.z);
      back = length(flat_back) > 1e-4 ? normalize(flat_back) : vec3(0.0, 0.0, 1.0);
      right = cross(up, back);
    }
    world = origin + right * v.position.x * sc.x + up * v.position.y * sc.y + back * v.position.z * sc.z;
    n = back;
  }
  v_world = world;
  v_normal = n;
  v_color = v.color;
  v_uv = v.uv;
  v_uv2 = v.uv2;
  v_custom0 = v.custom0;
  v_custom1 = v.custom1;
  v_local = v.position;
  v_local_normal = v.normal;
  vec4 vp = u_view * vec4(world, 1.0);
  v_view_depth = -vp.z;
  gl_Position = u_proj * vp;
}
