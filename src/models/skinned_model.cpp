/*
 * Turns the bytes of a binary glTF into bones, bind matrices and one mesh, or into a null pointer
 * with a reason. `load` reads the file and hands its bytes to `from_bytes`, which parses them,
 * lets `build` fill an empty model and then has `check` hold it against the caller's bone rules.
 * The file's joint numbers become bone numbers on the way, so bones, inverse binds and vertex
 * joints share one parents-first order. `instantiate` later makes scene nodes from the finished
 * model.
 */
#include "models/skinned_model.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"

namespace quorl {
namespace {

namespace tg = tinygltf;

// Far beyond any soldier; keeps a lying header from asking for gigabytes.
constexpr size_t MAX_ELEMENTS = 4u << 20;

// Returns false so that a check can report and leave in one statement; with a null `why` the text
// is dropped.
bool fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// Images are not used; skipping their decoding keeps the load cheap and
// keeps image decoders away from the file.
bool skip_image(tg::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // True tells the parser that the image was dealt with, so a model carrying textures still loads.
  return true;
}

// A model is its .glb's own bytes: a buffer or image naming another file is
// never read, so a model cannot reach elsewhere on the disk.
bool no_file(const std::string&, void*) { return false; }
std::string same_path(const std::string& p, void*) { return p; }
bool read_no_file(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
  if (err) *err = "external files are not read";
  return false;
}
bool write_no_file(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "no files are written";
  return false;
}

// Zero marks a type without a known size; `read_accessor` refuses it before the size can end up in
// a stride.
size_t component_bytes(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// Numbers per element. The smaller matrix types give 0, which matches no width asked for here, so
// their column padding never has to be handled.
size_t type_width(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Values are copied out with memcpy because offsets and strides come from the file and `p` may not
// be aligned for the type.
double read_component(const unsigned char* p, int type, bool normalized) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      int8_t v;
      std::memcpy(&v, p, 1);
      // -128 / 127 is about -1.008, so the low end is clamped to -1.
      return normalized ? std::max(double(v) / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(double(v) / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default:
      return 0.0;
  }
}

// The elements of an accessor as doubles, `width` per element, after every
// offset and length was checked against its buffer. Floats only for
// `float_only`; indices and joints may be whole numbers.
bool read_accessor(const tg::Model& m, int index, size_t width, bool float_only, std::vector<double>& out,
                   size_t& count) {
  if (index < 0 || size_t(index) >= m.accessors.size()) return false;
  const tg::Accessor& a = m.accessors[size_t(index)];
  // A sparse accessor keeps replacement values in a second list that is not read here, so its
  // plain data alone would be wrong.
  if (a.sparse.isSparse) return false;
  if (type_width(a.type) != width) return false;
  size_t cb = component_bytes(a.componentType);
  if (cb == 0) return false;
  // Normalized integers pass as well, since `read_component` turns them into fractions: an
  // unsigned byte of 255 becomes 1.0.
  if (float_only && a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !a.normalized) return false;
  if (a.count == 0 || a.count > MAX_ELEMENTS) return false;
  if (a.bufferView < 0 || size_t(a.bufferView) >= m.bufferViews.size()) return false;
  const tg::BufferView& bv = m.bufferViews[size_t(a.bufferView)];
  if (bv.buffer < 0 || size_t(bv.buffer) >= m.buffers.size()) return false;
  const std::vector<unsigned char>& data = m.buffers[size_t(bv.buffer)].data;
  const size_t elem = cb * width;
  // A stride of 0 means the elements are tightly packed.
  const size_t stride = bv.byteStride ? bv.byteStride : elem;
  if (stride < elem) return false;
  // Each length is compared with what is left after its offset; adding offset and length could
  // wrap around and pass.
  if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset) return false;
  if (a.byteOffset > bv.byteLength) return false;
  // Three float Vec3 at stride 16 need 2 * 16 + 12 = 44 bytes. With room 44 the test below is 2 >
  // 32 / 16 and passes the accessor; with room 43 it is 2 > 31 / 16, that is 2 > 1, and refuses
  // it. Testing `elem > room` first keeps the subtraction from wrapping.
  const size_t room = bv.byteLength - a.byteOffset;
  // (count - 1) * stride + elem <= room, without overflow
  if (elem > room || (a.count - 1) > (room - elem) / stride) return false;
  const unsigned char* base = data.data() + bv.byteOffset + a.byteOffset;
  // From here `out` is changed even if a later value is refused, while `count` is set only on
  // success.
  out.resize(a.count * width);
  for (size_t i = 0; i < a.count; ++i)
    for (size_t c = 0; c < width; ++c) {
      double v = read_component(base + i * stride + c * cb, a.componentType, a.normalized);
      if (!std::isfinite(v)) return false;
      out[i * width + c] = v;
    }
  count = a.count;
  return true;
}

// A node's local transform, from its matrix or its TRS.
bool node_transform(const tg::Node& n, Transform& out) {
  // glTF stores matrices by column: element c * 4 + r is row r of column c, and 12 to 14 are the
  // translation.
  if (n.matrix.size() == 16) {
    Mat3 b;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) b[c][r] = float(n.matrix[size_t(c * 4 + r)]);
    out = Transform(Basis(b), Vec3(float(n.matrix[12]), float(n.matrix[13]), float(n.matrix[14])));
  } else {
    Vec3 t(0.0f), s(1.0f);
    Quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (n.translation.size() == 3) t = Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
    if (n.scale.size() == 3) s = Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
    // glTF writes a quaternion as x, y, z, w, while Quat takes w first.
    if (n.rotation.size() == 4)
      q = Quat(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
    // A quaternion of almost no length names no rotation, so the node is refused rather than
    // normalized.
    if (glm::length(q) < 1e-6f) return false;
    out = Transform(Basis::from_quat(glm::normalize(q)) * Basis::from_scale(s), t);
  }
  // Narrowing a large double to float can give infinity, so the result is tested and not just the
  // input.
  const Mat3& b = out.basis.m;
  for (int c = 0; c < 3; ++c)
    if (!is_finite(b[c])) return false;
  return is_finite(out.origin);
}

// Tests the basis alone, to within 1e-4 per element; the translation may be anything. `build`
// keeps only a bone's origin, so a rotation or scale let through here would be lost silently.
bool is_plain_offset(const Transform& t) {
  const Mat3& b = t.basis.m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (std::fabs(b[c][r] - (c == r ? 1.0f : 0.0f)) > 1e-4f) return false;
  return true;
}

// The steps depend on each other: the node tree is proved sound, joints are mapped to nodes, bones
// are numbered, and only then can bind matrices and vertex joints be renumbered. On failure `out`
// may be half filled, and `from_bytes` drops it.
bool build(const tg::Model& gm, SkinnedModel& out, std::string* why) {
  if (gm.skins.empty() || gm.skins[0].joints.empty()) return fail(why, "no skeleton");
  const tg::Skin& skin = gm.skins[0];
  const size_t nn = gm.nodes.size();

  // parent of every node; a node with two parents or a cycle is refused
  std::vector<int> parent(nn, -1);
  for (size_t i = 0; i < nn; ++i)
    for (int c : gm.nodes[i].children) {
      // An entry that is no longer -1 was claimed before, by another parent or by the same child
      // being listed twice.
      if (c < 0 || size_t(c) >= nn || parent[size_t(c)] != -1 || size_t(c) == i) return fail(why, "bad node tree");
      parent[size_t(c)] = int(i);
    }
  // In a tree a node has fewer than `nn` ancestors, so more than `nn` steps upward prove a loop.
  // The later walks up and down need this to come to an end.
  for (size_t i = 0; i < nn; ++i) {
    size_t steps = 0;
    for (int p = parent[i]; p >= 0; p = parent[size_t(p)])
      if (++steps > nn) return fail(why, "bad node tree");
  }

  // The inverse of `skin.joints`, with -1 for a node that is no joint. The range test here is what
  // lets later code index nodes by joint without testing again.
  std::vector<int> joint_of_node(nn, -1);
  for (size_t j = 0; j < skin.joints.size(); ++j) {
    int n = skin.joints[j];
    if (n < 0 || size_t(n) >= nn || joint_of_node[size_t(n)] != -1) return fail(why, "bad joint list");
    joint_of_node[size_t(n)] = int(j);
  }

  // bones parents first: a depth-first walk from the root joints
  std::vector<int> roots;
  // -2 means no root was seen yet, because -1 already stands for a root joint without a parent
  // node.
  int root_parent = -2;
  for (int n : skin.joints) {
    int p = parent[size_t(n)];
    if (p >= 0 && joint_of_node[size_t(p)] >= 0) continue;
    // One `skeleton_xf` has to place all the roots, which works only if they hang under the same
    // node.
    if (root_parent != -2 && p != root_parent) return fail(why, "skeleton roots under different nodes");
    root_parent = p;
    roots.push_back(n);
  }
  if (roots.empty()) return fail(why, "no skeleton root");
  Transform above;
  // Going upward, each parent is multiplied on the left: for a root under A under B, `above` is
  // first A, then B * A.
  for (int p = root_parent; p >= 0; p = parent[size_t(p)]) {
    Transform t;
    if (!node_transform(gm.nodes[size_t(p)], t)) return fail(why, "bad node transform");
    above = t * above;
  }
  out.skeleton_xf = above;

  // Joint order and bone order can differ. With joints {5, 3} and node 3 the parent of node 5, the
  // walk makes node 3 bone 0 and node 5 bone 1, so this becomes {1, 0}.
  std::vector<int> bone_of_joint(skin.joints.size(), -1);
  std::vector<std::pair<int, int>> stack;  // (node, bone parent)
  // Pushed in reverse, so the stack pops the roots in the skin's order; children below are treated
  // alike.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, -1});
  while (!stack.empty()) {
    auto [n, bp] = stack.back();
    stack.pop_back();
    const tg::Node& node = gm.nodes[size_t(n)];
    Transform t;
    if (!node_transform(node, t)) return fail(why, "bad node transform");
    if (!is_plain_offset(t)) return fail(why, "bone \"" + node.name + "\" has a rest rotation or scale");
    // The parent was popped earlier, so `bp` is below `bi`, as `check` demands.
    int bi = int(out.bones.size());
    out.bones.push_back({node.name, bp, t.origin});
    bone_of_joint[size_t(joint_of_node[size_t(n)])] = bi;
    // Children that are no joints are left out with their subtree. A joint beneath one was refused
    // above as a root under a different node, so the walk reaches every joint and no -1 stays in
    // `bone_of_joint`.
    for (auto c = node.children.rbegin(); c != node.children.rend(); ++c)
      if (joint_of_node[size_t(*c)] >= 0) stack.push_back({*c, bi});
  }

  // A file may leave the bind matrices out; each bone then keeps the default transform.
  out.inverse_binds.assign(out.bones.size(), Transform());
  if (skin.inverseBindMatrices >= 0) {
    std::vector<double> v;
    size_t count = 0;
    if (!read_accessor(gm, skin.inverseBindMatrices, 16, true, v, count) || count != skin.joints.size())
      return fail(why, "bad inverse bind matrices");
    // The matrices come in joint order and are stored in bone order.
    for (size_t j = 0; j < count; ++j) {
      const double* m = &v[j * 16];
      Mat3 b;
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) b[c][r] = float(m[c * 4 + r]);
      out.inverse_binds[size_t(bone_of_joint[j])] = Transform(Basis(b), Vec3(float(m[12]), float(m[13]), float(m[14])));
    }
  }

  // the first mesh bound to this skeleton
  int mesh_index = -1;
  for (const tg::Node& n : gm.nodes)
    if (n.skin == 0 && n.mesh >= 0 && size_t(n.mesh) < gm.meshes.size()) {
      mesh_index = n.mesh;
      break;
    }
  if (mesh_index < 0) return fail(why, "no mesh bound to the skeleton");

  auto mesh = std::make_shared<Mesh>();
  for (const tg::Primitive& prim : gm.meshes[size_t(mesh_index)].primitives) {
    // -1 stands for a mode that was not given, which glTF takes as triangles. Surfaces of other
    // modes are skipped without failing the load.
    if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) continue;
    auto pos_it = prim.attributes.find("POSITION");
    if (pos_it == prim.attributes.end()) return fail(why, "surface without positions");
    MeshSurface s;
    std::vector<double> v;
    size_t n = 0;
    if (!read_accessor(gm, pos_it->second, 3, true, v, n)) return fail(why, "bad positions");
    s.positions.resize(n);
    for (size_t i = 0; i < n; ++i) s.positions[i] = Vec3(float(v[i * 3]), float(v[i * 3 + 1]), float(v[i * 3 + 2]));
    // A missing channel counts as success and leaves its array empty, but one that is present must
    // have exactly one element per position. `v` is reused, which is fine once the positions have
    // been copied out.
    auto channel = [&](const char* name, size_t width, bool float_only, auto&& put) {
      auto it = prim.attributes.find(name);
      if (it == prim.attributes.end()) return true;
      size_t c = 0;
      if (!read_accessor(gm, it->second, width, float_only, v, c) || c != n) return false;
      put(v);
      return true;
    };
    bool ok = channel("NORMAL", 3, true, [&](const std::vector<double>& d) {
      s.normals.resize(n);
      for (size_t i = 0; i < n; ++i) s.normals[i] = Vec3(float(d[i * 3]), float(d[i * 3 + 1]), float(d[i * 3 + 2]));
    });
    ok = ok && channel("TEXCOORD_0", 2, true, [&](const std::vector<double>& d) {
           s.uvs.resize(n);
           for (size_t i = 0; i < n; ++i) s.uvs[i] = Vec2(float(d[i * 2]), float(d[i * 2 + 1]));
         });
    // `put` returns nothing, so a joint number out of range is reported through this flag, which
    // also stops the weights from being read.
    bool joints_ok = true;
    ok = ok && channel("JOINTS_0", 4, false, [&](const std::vector<double>& d) {
           s.custom0.resize(n);
           for (size_t i = 0; i < n; ++i)
             for (int c = 0; c < 4; ++c) {
               double j = d[i * 4 + size_t(c)];
               // Tested while still a double, before it is used as an index into `bone_of_joint`.
               if (j < 0 || j >= double(bone_of_joint.size())) {
                 joints_ok = false;
                 return;
               }
               s.custom0[i][c] = float(bone_of_joint[size_t(j)]);
             }
         });
    ok = ok && joints_ok && channel("WEIGHTS_0", 4, true, [&](const std::vector<double>& d) {
           s.custom1.resize(n);
           for (size_t i = 0; i < n; ++i)
             s.custom1[i] = Vec4(float(d[i * 4]), float(d[i * 4 + 1]), float(d[i * 4 + 2]), float(d[i * 4 + 3]));
         });
    if (!ok) return fail(why, "bad vertex channel");
    if (prim.indices >= 0) {
      size_t c = 0;
      if (!read_accessor(gm, prim.indices, 1, false, v, c)) return fail(why, "bad indices");
      s.indices.resize(c);
      for (size_t i = 0; i < c; ++i) {
        // A double holds every 32-bit whole number exactly, so the cast below gives back the index
        // that was in the file.
        if (v[i] < 0 || v[i] >= double(n)) return fail(why, "index out of range");
        s.indices[i] = uint32_t(v[i]);
      }
    } else {
      // Without an index list the vertices are taken in order, three to a triangle.
      s.indices.resize(n);
      for (size_t i = 0; i < n; ++i) s.indices[i] = uint32_t(i);
    }
    // Drops the one or two indices at the end that make no whole triangle: 8 become 6.
    s.indices.resize(s.indices.size() - s.indices.size() % 3);
    // Skipping has to come before the two additions below, so that material name i stays with
    // surface i.
    if (s.indices.empty() || !s.is_valid()) continue;
    std::string mat;
    if (prim.material >= 0 && size_t(prim.material) < gm.materials.size())
      mat = gm.materials[size_t(prim.material)].name;
    mesh->add_surface(std::move(s));
    out.material_names.push_back(std::move(mat));
  }
  if (mesh->surface_count() == 0) return fail(why, "the skeleton's mesh has no triangles");
  out.mesh = std::move(mesh);
  return true;
}

}  // namespace

// Gives the first match, or -1; `check` relies on this to find names used twice.
int SkinnedModel::find_bone(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

bool SkinnedModel::check(const SkinnedModel& m, std::span<const BoneRule> rules, std::string* why) {
  if (m.bones.empty()) return fail(why, "no skeleton");
  if (!m.mesh || m.mesh->surface_count() == 0) return fail(why, "no mesh bound to the skeleton");
  for (size_t i = 0; i < m.bones.size(); ++i) {
    // A root's -1 passes as well. With this order one forward pass over the bones meets each
    // parent before its children.
    if (m.bones[i].parent >= int(i)) return fail(why, "bone order");
    // If bones 1 and 4 share a name, the search at i = 4 returns 1 and the model is refused.
    if (m.find_bone(m.bones[i].name) != int(i)) return fail(why, "bone name \"" + m.bones[i].name + "\" twice");
  }
  for (const BoneRule& r : rules) {
    int b = m.find_bone(r.name);
    if (b < 0) return fail(why, "missing bone \"" + std::string(r.name) + "\"");
    const Bone& bone = m.bones[size_t(b)];
    // An empty parent in the rule accepts any place in the tree. The test for a root comes first,
    // as its parent of -1 must not be used as an index.
    if (!r.parent.empty() && (bone.parent < 0 || m.bones[size_t(bone.parent)].name != r.parent))
      return fail(why, "bone \"" + std::string(r.name) + "\" is not a child of \"" + std::string(r.parent) + "\"");
    // Written as a negated >= so that a NaN length fails too; a plain < would let it pass.
    if (!(glm::length(bone.rest) >= r.min_length)) return fail(why, "bone \"" + std::string(r.name) + "\" too short");
  }
  return true;
}

std::shared_ptr<const SkinnedModel> SkinnedModel::load(const std::filesystem::path& path,
                                                       std::span<const BoneRule> rules, std::string* why) {
  // The overloads taking an error code report trouble through it instead of throwing, since this
  // part runs outside the try block of `from_bytes`.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    fail(why, "no file");
    return nullptr;
  }
  // The size is tested before the buffer is allocated, so a huge file costs no memory.
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > MAX_FILE_BYTES) {
    fail(why, "file too large");
    return nullptr;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  // A read that ends early, as when the file has shrunk since it was measured, fails here.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    fail(why, "file not readable");
    return nullptr;
  }
  return from_bytes(bytes, rules, why);
}

std::shared_ptr<const SkinnedModel> SkinnedModel::from_bytes(std::span<const uint8_t> bytes,
                                                             std::span<const BoneRule> rules, std::string* why) {
  // Tested here too because bytes can come straight from a caller. It also keeps the cast to
  // unsigned int below exact, as the limit is 67108864.
  if (bytes.size() > MAX_FILE_BYTES) {
    fail(why, "file too large");
    return nullptr;
  }
  // Exceptions from the parser or from allocation end in the handler below, so callers only have
  // to test for null.
  try {
    tg::TinyGLTF loader;
    // Both hooks have to be in place before the parse, which is when images and outside buffers
    // would be fetched.
    loader.SetImageLoader(skip_image, nullptr);
    loader.SetFsCallbacks(tg::FsCallbacks{no_file, same_path, read_no_file, write_no_file, nullptr});
    tg::Model gm;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&gm, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()))) {
      fail(why, "not a readable model: " + err);
      return nullptr;
    }
    auto m = std::make_shared<SkinnedModel>();
    // `check` runs only after `build` succeeded, so `why` keeps the first reason.
    if (!build(gm, *m, why) || !check(*m, rules, why)) return nullptr;
    return m;
  } catch (const std::exception& e) {
    fail(why, std::string("not a readable model: ") + e.what());
    return nullptr;
  }
}

std::unique_ptr<Node3D> SkinnedModel::instantiate() const {
  auto root = std::make_unique<Node3D>("SkinnedModel");
  auto* skel = root->make_child<Skeleton3D>("Skeleton");
  skel->set_transform(skeleton_xf);
  // Parents come first in `bones`, so the parent index passed here names a bone already added.
  for (const Bone& b : bones) skel->add_bone(b.name, b.parent, Transform(b.rest));
  auto* mi = skel->make_child<SkinnedMeshInstance3D>("Mesh");
  // mesh space is the model's space; undo the skeleton's own placement
  mi->set_transform(skeleton_xf.inverse());
  mi->set_mesh(mesh);
  mi->inverse_binds = inverse_binds;
  mi->source_material_names = material_names;
  return root;
}

}  // namespace quorl
