// Sky colour by direction (linear HDR): a gradient sky with a sun disc, or a
// cheap single-scattering model. Shared by the sky pass, ambient light,
// reflections and aerial fog.
uniform int u_sky_kind;  // 0 gradient, 1 physical
uniform vec3 u_sky_top;
uniform vec3 u_sky_hor;
uniform vec3 u_ground_bottom;
uniform vec3 u_ground_hor;
uniform float u_sky_curve;
uniform float u_ground_curve;
uniform float u_sun_angle_max;  // degrees
uniform float u_sun_curve;
uniform float u_sky_energy;
uniform vec3 u_sun_dir;    // toward the sun
uniform vec3 u_sun_color;  // colour times energy; black without a sun
uniform float u_sun_size;  // angular diameter, degrees
uniform float u_rayleigh;
uniform vec3 u_rayleigh_color;
uniform float u_mie;
uniform float u_mie_ecc;
uniform vec3 u_mie_color;
uniform float u_turbidity;
uniform float u_sun_disk_scale;
uniform vec3 u_phys_ground;

const float SKY_PI = 3.14159265;

// `disc`: with the sun's disc; the haze of aerial fog has only the glow
// around it, as the disc cannot shine through what the fog lies in front of.
vec3 sky_gradient_of(vec3 d, bool disc) {
  float y = clamp(d.y, -1.0, 1.0);
  vec3 c;
  if (y >= 0.0) {
    float e = asin(y) / (SKY_PI * 0.5);
    c = mix(u_sky_hor, u_sky_top, clamp(1.0 - pow(1.0 - e, 1.0 / max(u_sky_curve, 0.001)), 0.0, 1.0));
  } else {
    float e = asin(-y) / (SKY_PI * 0.5);
    c = mix(u_ground_hor, u_ground_bottom, clamp(1.0 - pow(1.0 - e, 1.0 / max(u_ground_curve, 0.001)), 0.0, 1.0));
  }
  float ang = degrees(acos(clamp(dot(d, u_sun_dir), -1.0, 1.0)));
  float min_ang = max(u_sun_size * 0.5, 0.5);
  if (ang < min_ang) {
    c += disc ? u_sun_color : u_sun_color * 0.25;
  } else if (ang < u_sun_angle_max) {
    float t = (ang - min_ang) / max(u_sun_angle_max - min_ang, 0.001);
    c += u_sun_color * pow(1.0 - t, 1.0 / max(u_sun_curve, 0.001)) * 0.25;
  }
  return c * u_sky_energy;
}

vec3 sky_physical_of(vec3 d, bool disc) {
  // The Rayleigh colour is the hue the sky shows; scattering goes with its
  // square so that hue outlasts the extinction along long paths.
  vec3 beta_r = u_rayleigh_color * u_rayleigh_color * u_rayleigh * 0.2;
  vec3 beta_m = u_mie_color * u_mie * u_turbidity * 0.6;
  float zen = acos(clamp(max(d.y, 0.0), 0.0, 1.0));
  float denom = cos(zen) + 0.15 * pow(max(93.885 - degrees(zen), 0.001), -1.253);
  float sr = 8.4 / denom;
  float sm = 1.25 / denom;
  vec3 ext = exp(-(beta_r * sr + beta_m * sm));
  float mu = dot(d, u_sun_dir);
  float pr = 0.0596831 * (1.0 + mu * mu);
  float g = clamp(u_mie_ecc, -0.99, 0.99);
  float pm = 0.0795775 * (1.0 - g * g) / pow(max(1.0 + g * g - 2.0 * g * mu, 1e-4), 1.5);
  vec3 sun = max(u_sun_color, vec3(0.0));
  float sun_h = clamp(u_sun_dir.y * 4.0 + 0.2, 0.0, 1.0);
  vec3 scatter = (beta_r * pr + beta_m * pm) / max(beta_r + beta_m, vec3(1e-5));
  // The air scatters the sun's light before it is reddened on its way to
  // the ground: its strength, not the tint the light has down here.
  vec3 c = vec3(dot(sun, vec3(0.2126, 0.7152, 0.0722))) * scatter * (1.0 - ext) * 6.0 * sun_h;
  c += u_rayleigh_color * 0.05 * sun_h;  // multiple scattering, roughly
  if (d.y < 0.0) c = mix(c, u_phys_ground * (0.3 + 0.7 * sun_h) * max(dot(sun, vec3(0.333)), 0.0), clamp(-d.y * 20.0, 0.0, 1.0));
  float disk = cos(radians(max(u_sun_size, 0.5) * 0.5 * u_sun_disk_scale));
  if (disc && mu > disk && d.y >= 0.0) c += sun * ext * 20.0;
  return c * u_sky_energy;
}

vec3 sky_gradient(vec3 d) { return sky_gradient_of(d, true); }
vec3 sky_physical(vec3 d) { return sky_physical_of(d, true); }
vec3 sky_color(vec3 d) { return u_sky_kind == 1 ? sky_physical(d) : sky_gradient(d); }
