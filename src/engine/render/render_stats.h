// What one frame cost: filled by the renderer per target and for the frame.
#pragma once

#include <cstdint>

namespace quorl {

struct RenderStats {
  int draw_calls = 0;         // scene passes, sky and post-processing excluded
  int shadow_draw_calls = 0;  // depth passes of every shadow map
  int64_t triangles = 0;      // drawn in scene passes (instances counted)
  int objects_drawn = 0;      // surfaces that passed culling
  int objects_culled = 0;     // by mask, frustum or visibility range
  int lights = 0;             // omni and spot lights in the view's clusters
  int shadowed_lights = 0;    // positional lights given atlas tiles
  int cascades = 0;           // directional shadow splits rendered
  int uploads = 0;            // meshes, instance buffers and textures sent to the GPU
  int skinned = 0;            // skinned surfaces drawn posed in scene passes
  int skins_in_bind_pose = 0; // skinned meshes left unposed: no skeleton, or too many bones
  int decals = 0;             // decals in the view's clusters
  int gi_updates = 0;         // relightings of the global illumination probes

  void add(const RenderStats& o) {
    draw_calls += o.draw_calls;
    shadow_draw_calls += o.shadow_draw_calls;
    triangles += o.triangles;
    objects_drawn += o.objects_drawn;
    objects_culled += o.objects_culled;
    lights += o.lights;
    shadowed_lights += o.shadowed_lights;
    cascades += o.cascades;
    uploads += o.uploads;
    skinned += o.skinned;
    skins_in_bind_pose += o.skins_in_bind_pose;
    decals += o.decals;
    gi_updates += o.gi_updates;
  }
};

}  // namespace quorl
