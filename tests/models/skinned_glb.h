// Small skinned models written as binary glTF files for the loader tests:
// a bone list, one skin over all bones, and a mesh of one triangle per
// material name (an empty name: a triangle without a material).
#pragma once

#include <tiny_gltf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace quorl::test {

struct GlbBone {
  std::string name;
  int parent = -1;  // index into the list, before this bone
  Vec3 pos{0.0f};
  Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
};

struct GlbSpec {
  std::vector<GlbBone> bones;
  bool mesh = true;
  std::vector<std::string> materials = {"uniform", "team", "", "mystery"};
  bool embed = true;  // false: the buffer goes to a file beside the model
};

// A standing soldier: hips at 0.92 m, arms hanging.
inline std::vector<GlbBone> soldier_bones() {
  return {
      {"hips", -1, {0.0f, 0.92f, 0.0f}},       {"spine", 0, {0.0f, 0.1f, 0.0f}},
      {"chest", 1, {0.0f, 0.25f, 0.0f}},       {"neck", 2, {0.0f, 0.2f, 0.0f}},
      {"head", 3, {0.0f, 0.1f, 0.0f}},         {"thigh_l", 0, {-0.1f, 0.0f, 0.0f}},
      {"shin_l", 5, {0.0f, -0.44f, 0.0f}},     {"foot_l", 6, {0.0f, -0.44f, 0.0f}},
      {"thigh_r", 0, {0.1f, 0.0f, 0.0f}},      {"shin_r", 8, {0.0f, -0.44f, 0.0f}},
      {"foot_r", 9, {0.0f, -0.44f, 0.0f}},     {"upperarm_l", 2, {-0.18f, 0.13f, 0.0f}},
      {"forearm_l", 11, {0.0f, -0.28f, 0.0f}}, {"hand_l", 12, {0.0f, -0.26f, 0.0f}},
      {"upperarm_r", 2, {0.18f, 0.13f, 0.0f}}, {"forearm_r", 14, {0.0f, -0.28f, 0.0f}},
      {"hand_r", 15, {0.0f, -0.26f, 0.0f}},
  };
}

// First-person arms: the chest and the two arm chains, made in a raised,
// bent ready pose as such arms are, so that every grip lies within the
// wrist's limited turn (hanging arms would need up to 2.6 rad).
inline std::vector<GlbBone> arm_bones() {
  return {
      {"chest", -1, {0.0f, 1.3f, 0.0f}},         {"upperarm_l", 0, {-0.18f, 0.1f, 0.0f}},
      {"forearm_l", 1, {-0.14f, 0.12f, -0.13f}}, {"hand_l", 2, {0.2f, 0.13f, -0.17f}},
      {"upperarm_r", 0, {0.18f, 0.1f, 0.0f}},    {"forearm_r", 4, {0.14f, 0.12f, -0.13f}},
      {"hand_r", 5, {-0.2f, 0.13f, -0.17f}},
  };
}

namespace glb_detail {

inline int add_accessor(tinygltf::Model& m, const void* data, size_t bytes, int component, int type, size_t count) {
  auto& buf = m.buffers[0].data;
  while (buf.size() % 4) buf.push_back(0);
  tinygltf::BufferView bv;
  bv.buffer = 0;
  bv.byteOffset = buf.size();
  bv.byteLength = bytes;
  const auto* p = static_cast<const unsigned char*>(data);
  buf.insert(buf.end(), p, p + bytes);
  m.bufferViews.push_back(bv);
  tinygltf::Accessor a;
  a.bufferView = int(m.bufferViews.size()) - 1;
  a.byteOffset = 0;
  a.componentType = component;
  a.type = type;
  a.count = count;
  if (type == TINYGLTF_TYPE_VEC3 && component == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    // positions need bounds in a valid file
    const float* f = static_cast<const float*>(data);
    a.minValues = {1e9, 1e9, 1e9};
    a.maxValues = {-1e9, -1e9, -1e9};
    for (size_t i = 0; i < count; ++i)
      for (int c = 0; c < 3; ++c) {
        a.minValues[size_t(c)] = std::min(a.minValues[size_t(c)], double(f[i * 3 + size_t(c)]));
        a.maxValues[size_t(c)] = std::max(a.maxValues[size_t(c)], double(f[i * 3 + size_t(c)]));
      }
  }
  m.accessors.push_back(a);
  return int(m.accessors.size()) - 1;
}

}  // namespace glb_detail

inline bool write_glb(const std::filesystem::path& path, const GlbSpec& spec) {
  namespace tg = tinygltf;
  using namespace glb_detail;
  tg::Model m;
  m.asset.version = "2.0";
  m.buffers.resize(1);
  const int n = int(spec.bones.size());

  // bones, then the armature holding the roots and the mesh
  std::vector<Vec3> global(static_cast<size_t>(n), Vec3(0.0f));
  for (int i = 0; i < n; ++i) {
    const GlbBone& b = spec.bones[size_t(i)];
    tg::Node node;
    node.name = b.name;
    node.translation = {b.pos.x, b.pos.y, b.pos.z};
    if (b.rot != Quat(1.0f, 0.0f, 0.0f, 0.0f)) node.rotation = {b.rot.x, b.rot.y, b.rot.z, b.rot.w};
    m.nodes.push_back(node);
    global[size_t(i)] = (b.parent >= 0 ? global[size_t(b.parent)] : Vec3(0.0f)) + b.pos;
  }
  tg::Node armature;
  armature.name = "Armature";
  for (int i = 0; i < n; ++i) {
    int p = spec.bones[size_t(i)].parent;
    if (p >= 0)
      m.nodes[size_t(p)].children.push_back(i);
    else
      armature.children.push_back(i);
  }

  tg::Skin skin;
  for (int i = 0; i < n; ++i) skin.joints.push_back(i);
  std::vector<float> ibm;
  for (int i = 0; i < n; ++i) {
    float mat[16] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -global[size_t(i)].x, -global[size_t(i)].y, -global[size_t(i)].z, 1};
    ibm.insert(ibm.end(), mat, mat + 16);
  }
  if (n > 0) {
    skin.inverseBindMatrices =
        add_accessor(m, ibm.data(), ibm.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, size_t(n));
    m.skins.push_back(skin);
  }

  if (spec.mesh) {
    tg::Mesh mesh;
    mesh.name = "Body";
    float x = 0.0f;
    for (const std::string& mat : spec.materials) {
      const float pos[9] = {x, 1.0f, 0.0f, x + 0.1f, 1.0f, 0.0f, x, 1.1f, 0.0f};
      const uint8_t joints[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
      const uint16_t idx[3] = {0, 1, 2};
      tg::Primitive prim;
      prim.mode = TINYGLTF_MODE_TRIANGLES;
      prim.attributes["POSITION"] =
          add_accessor(m, pos, sizeof pos, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3);
      prim.attributes["JOINTS_0"] =
          add_accessor(m, joints, sizeof joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, 3);
      prim.attributes["WEIGHTS_0"] =
          add_accessor(m, weights, sizeof weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 3);
      prim.indices = add_accessor(m, idx, sizeof idx, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 3);
      if (!mat.empty()) {
        tg::Material material;
        material.name = mat;
        m.materials.push_back(material);
        prim.material = int(m.materials.size()) - 1;
      }
      mesh.primitives.push_back(prim);
      x += 0.2f;
    }
    m.meshes.push_back(mesh);
    tg::Node mesh_node;
    mesh_node.name = "BodyMesh";
    mesh_node.mesh = 0;
    mesh_node.skin = n > 0 ? 0 : -1;
    m.nodes.push_back(mesh_node);
    armature.children.push_back(int(m.nodes.size()) - 1);
  }
  m.nodes.push_back(armature);
  tg::Scene scene;
  scene.nodes.push_back(int(m.nodes.size()) - 1);
  m.scenes.push_back(scene);
  m.defaultScene = 0;

  tg::TinyGLTF gltf;
  if (spec.embed) return gltf.WriteGltfSceneToFile(&m, path.string(), true, true, false, true);
  // The text form with its buffer file beside it, then its JSON put in a
  // binary container without a buffer chunk of its own.
  std::filesystem::path text = path;
  text.replace_extension(".gltf");
  if (!gltf.WriteGltfSceneToFile(&m, text.string(), true, false, false, false)) return false;
  std::string json;
  {
    std::ifstream in(text, std::ios::binary);
    json.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(text);
  while (json.size() % 4) json += ' ';
  auto u32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string glb = "glTF";
  u32(glb, 2);
  u32(glb, static_cast<uint32_t>(12 + 8 + json.size()));
  u32(glb, static_cast<uint32_t>(json.size()));
  glb += "JSON";
  glb += json;
  std::ofstream(path, std::ios::binary) << glb;
  return true;
}

// A fresh folder under the system's temporary folder, removed with the object.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& tag) {
    path = std::filesystem::temp_directory_path() / ("quorl_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace quorl::test
