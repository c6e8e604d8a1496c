// Scene vertex stage shared by every material. Per-instance transforms come
// as three rows of an affine matrix; without instancing those attributes are
// constant (identity, white), so plain meshes take the same path.
// Skinned meshes carry up to four joint indices in custom0 and their weights
// in custom1; the joints' transforms (three affine rows each, in the mesh
// node's space) come per draw, and a joint count of 0 leaves a mesh as it is.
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
uniform int u_joint_count;
uniform vec4 u_joints[64 * 3];  // SceneCollector::MAX_JOINTS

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
invariant gl_Position;  // the depth-only prepass and the lit pass meet exactly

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

void skin(inout VertexData v) {
  vec4 w = max(a_custom1, vec4(0.0));
  float total = w.x + w.y + w.z + w.w;
  if (!(total > 1e-6)) return;  // no weights: the bind pose
  w /= total;
  vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
  for (int k = 0; k < 4; ++k) {
    int j = clamp(int(a_custom0[k] + 0.5), 0, u_joint_count - 1) * 3;
    r0 += u_joints[j] * w[k];
    r1 += u_joints[j + 1] * w[k];
    r2 += u_joints[j + 2] * w[k];
  }
  mat4 m = transpose(mat4(r0, r1, r2, vec4(0.0, 0.0, 0.0, 1.0)));
  v.position = (m * vec4(v.position, 1.0)).xyz;
  // cofactor matrix: the inverse transpose up to scale, and defined even for
  // a blend that collapses
  mat3 a = mat3(m);
  mat3 cof = mat3(cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1]));
  v.normal = cof * v.normal * (dot(a[0], cof[0]) < 0.0 ? -1.0 : 1.0);
}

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
  // textures stay on the skin: local coordinates are the bind pose's
  vec3 local = v.position;
  vec3 local_normal = v.normal;
  if (u_joint_count > 0) skin(v);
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
    } else {
      // An instance keeps its roll about its own z (particles spin that way);
      // a plain mesh's identity instance has none.
      vec2 roll = inst[0].xy;
      float rl = length(roll);
      if (rl > 1e-6) {
        roll /= rl;
        vec3 r = right * roll.x + up * roll.y;
        up = up * roll.x - right * roll.y;
        right = r;
      }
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
  v_local = local;
  v_local_normal = local_normal;
  vec4 vp = u_view * vec4(world, 1.0);
  v_view_depth = -vp.z;
  gl_Position = u_proj * vp;
}
