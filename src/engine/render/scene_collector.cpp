/*
 * Flattens a scene tree into the lists that one frame draws from. `collect` empties the output and
 * sends a Walker down from the world; `visit` works out a node's drawn transform, lets `take`
 * append items according to the node's kind, then recurses with that transform as the parent. The
 * nearest skeleton travels down the same way, so a skinned mesh finds it among its ancestors.
 * Several item kinds keep plain node pointers, so those nodes must outlive the use of the scene.
 */
#include "engine/render/scene_collector.h"

#include "engine/scene/fog_volume_3d.h"
#include "engine/scene/mesh_instance_3d.h"
#include "engine/scene/multi_mesh_instance_3d.h"
#include "engine/scene/reflection_probe_3d.h"
#include "engine/scene/skeleton_3d.h"
#include "engine/scene/skinned_mesh_instance_3d.h"
#include "engine/scene/world3d.h"
#include "engine/scene/world_environment.h"

namespace quorl {
namespace {

// Gives an axis-aligned box around the transformed one. It tests all eight corners, since a
// rotation can make any of them the extreme. The result may be larger than the shape: a square of
// side 1 turned by 45 degrees gets sides of about 1.41.
Aabb transform_aabb(const Aabb& box, const Mat4& m) {
  Vec3 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    // The bits of `i` choose the corner: 5 (binary 101) takes the far x, the near y and the far z.
    Vec3 p(i & 1 ? box.end().x : box.position.x, i & 2 ? box.end().y : box.position.y,
           i & 4 ? box.end().z : box.position.z);
    Vec3 q = Vec3(m * Vec4(p, 1.0f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  return {lo, hi - lo};
}

struct Walker {
  float blend;
  FrameScene& out;
  const World3D& root;

  // the nearest skeleton above the node being visited, as drawn
  const Skeleton3D* skel = nullptr;
  Transform skel_xf;
  std::vector<Transform> joint_scratch;

  void visit(const Node* n, const Transform& parent) {
    // The root is a World3D too, so it is exempted by address; otherwise the walk would end at
    // once.
    if (n != &root && dynamic_cast<const World3D*>(n)) return;
    Transform xf = parent;
    // Saved here and restored after the children, so a skeleton found in this subtree does not
    // leak to the node's siblings.
    const Skeleton3D* outer_skel = skel;
    Transform outer_skel_xf = skel_xf;
    if (auto* n3 = dynamic_cast<const Node3D*>(n)) {
      // Returning here drops the whole subtree, including lights, cameras and environments below a
      // hidden node.
      if (!n3->is_visible()) return;
      // An interpolated node supplies its own global transform, so `parent` is not applied again.
      // The others compose with the parent as drawn, which makes them follow its interpolated
      // motion.
      xf = n3->is_physics_interpolated() ? n3->interpolated_global_transform(blend) : parent * n3->transform();
      take(n3, xf);
      if (auto* sk = dynamic_cast<const Skeleton3D*>(n3)) {
        skel = sk;
        skel_xf = xf;
      }
    } else if (auto* we = dynamic_cast<const WorldEnvironment*>(n); we && !out.has_environment) {
      // The first environment met in tree order wins; later ones are ignored.
      out.has_environment = true;
      out.environment = we->environment();
      out.camera_attributes = we->camera_attributes();
    }
    for (size_t i = 0; i < n->child_count(); ++i) visit(n->child(i), xf);
    skel = outer_skel;
    skel_xf = outer_skel_xf;
  }

  // Joint rows of a skinned mesh drawn at `xf`, or null when it draws unskinned.
  std::shared_ptr<const std::vector<Vec4>> joints_of(const SkinnedMeshInstance3D& smi, const Transform& xf) {
    if (!skel || skel->bone_count() == 0 || skel->bone_count() > SceneCollector::MAX_JOINTS) {
      ++out.skins_in_bind_pose;
      return nullptr;
    }
    // `xf.inverse() * skel_xf` goes from skeleton space to the mesh node's space, because the
    // item's model matrix then takes the posed vertices on to the world.
    smi.joint_transforms(*skel, xf.inverse() * skel_xf, joint_scratch);
    auto rows = std::make_shared<std::vector<Vec4>>();
    rows->reserve(joint_scratch.size() * 3);
    for (const Transform& t : joint_scratch) {
      Mat4 m = t.to_mat4();
      // Matrices are indexed column first, so a row is gathered across four columns, with the
      // translation in w. The last row of an affine matrix is constant and is left out: 64 bones
      // take 192 vectors.
      for (int r = 0; r < 3; ++r) rows->push_back(Vec4(m[0][r], m[1][r], m[2][r], m[3][r]));
    }
    return rows;
  }

  void take(const Node3D* n, const Transform& xf) {
    if (auto* mi = dynamic_cast<const MeshInstance3D*>(n)) {
      const MeshRef& mesh = mi->mesh();
      if (!mesh) return;
      Mat4 m = xf.to_mat4();
      std::shared_ptr<const std::vector<Vec4>> joints;
      float margin = 0.0f;
      if (auto* smi = dynamic_cast<const SkinnedMeshInstance3D*>(mi)) {
        joints = joints_of(*smi, xf);
        margin = smi->extra_cull_margin();
      }
      for (size_t s = 0; s < mesh->surface_count(); ++s) {
        DrawItem d;
        d.mesh = mesh;
        d.surface = s;
        d.material = mi->active_material(s);
        d.model = m;
        d.joints = joints;
        Aabb local = mesh->surface(s).aabb();
        // Posed vertices can leave the surface's own box, so it grows on both sides before the
        // transform: with a margin of 0.5, a box from 0 to 2 becomes -0.5 to 2.5.
        if (margin > 0.0f) local = Aabb(local.position - Vec3(margin), local.size + Vec3(2.0f * margin));
        d.world_aabb = transform_aabb(local, m);
        d.layers = mi->layers();
        d.cast_shadows = mi->cast_shadows();
        // A mesh with joints is kept out, as its shape follows the pose; a skinned mesh that fell
        // back to its bind pose may still count as static.
        d.gi_static = mi->gi_mode() == GeometryInstance3D::GiMode::STATIC && !joints;
        d.vis_begin = mi->visibility_range_begin();
        d.vis_end = mi->visibility_range_end();
        out.items.push_back(std::move(d));
      }
    } else if (auto* mm = dynamic_cast<const MultiMeshInstance3D*>(n)) {
      const MeshRef& mesh = mm->mesh();
      if (!mesh) return;
      size_t count = mm->instance_count();
      // A negative visible count means no limit. Of 10 instances, a count of 4 draws 4 and a count
      // of 20 draws 10.
      if (mm->visible_instance_count() >= 0) count = std::min(count, size_t(mm->visible_instance_count()));
      if (count == 0) return;
      Mat4 m = xf.to_mat4();
      for (size_t s = 0; s < mesh->surface_count(); ++s) {
        Aabb local = mesh->surface(s).aabb();
        Aabb all;
        bool first = true;
        for (size_t i = 0; i < count; ++i) {
          // Instance transforms are relative to the node, so the boxes are merged in its space and
          // `m` is applied once to the union. The batch therefore has one world box per surface.
          Aabb b = transform_aabb(local, mm->instance_transform(i).to_mat4());
          all = first ? b : all.merged(b);
          first = false;
        }
        DrawItem d;
        d.mesh = mesh;
        d.surface = s;
        d.material = mm->material_override() ? mm->material_override() : mesh->surface(s).material;
        d.model = m;
        d.world_aabb = transform_aabb(all, m);
        d.layers = mm->layers();
        d.cast_shadows = mm->cast_shadows();
        d.multimesh = mm;
        d.instances = int(count);
        d.vis_begin = mm->visibility_range_begin();
        d.vis_end = mm->visibility_range_end();
        out.items.push_back(std::move(d));
      }
    } else if (auto* l = dynamic_cast<const Light3D*>(n)) {
      LightItem li;
      li.kind = l->kind();
      li.data = l->light();
      li.position = xf.origin;
      // A light shines along its local -Z; normalizing removes any scale in the node's transform.
      li.direction = safe_normalized(xf.xform_dir(Vec3(0.0f, 0.0f, -1.0f)));
      li.id = l->id();
      out.lights.push_back(li);
    } else if (auto* lb = dynamic_cast<const Label3D*>(n)) {
      if (!lb->label().text.empty()) out.labels.push_back({lb, xf});
    } else if (auto* c = dynamic_cast<const Camera3D*>(n)) {
      out.cameras.push_back({c, xf});
    } else if (auto* fv = dynamic_cast<const FogVolume3D*>(n)) {
      out.fog_volumes.push_back({fv, xf});
    } else if (auto* rp = dynamic_cast<const ReflectionProbe3D*>(n)) {
      out.probes.push_back({rp, xf});
    }
  }
};

}  // namespace

void SceneCollector::collect(const World3D& world, float blend, FrameScene& out) {
  out = FrameScene();
  Walker w{clampf(blend, 0.0f, 1.0f), out, world, nullptr, Transform(), {}};
  w.visit(&world, Transform());
}

// The result points into `scene.cameras`, so it is invalid once that scene is collected again. An
// explicit camera below a hidden node was not gathered and falls through to the search for a
// current one.
const CameraItem* SceneCollector::pick_camera(const FrameScene& scene, const Camera3D* explicit_camera) {
  if (explicit_camera)
    for (const auto& c : scene.cameras)
      if (c.node == explicit_camera) return &c;
  for (const auto& c : scene.cameras)
    if (c.node->is_current()) return &c;
  return nullptr;
}

}  // namespace quorl
