// The host's abstract renderer. The browser walks its scene once a frame
// and calls these operations; a renderer turns them into drawing.
// The order of the virtual operations is part of the host's interface.
#pragma once

#include "zendra/cxx_standard.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zendra/basetypes.h"
#include "zendra/bounding_volume.h"

namespace zendra {

// Forward declarations are enough here because both types appear only as pointers or as a friend,
// which keeps this header independent of the browser and node headers.
class browser;
class node;

class viewer {
public:
    // collide_mode: the renderer is looking for obstacles around the user;
    // the walk draws what Collision nodes say collides (their proxies, not
    // the groups with collide FALSE) instead of what is seen.
    enum rendering_mode { draw_mode = 0, pick_mode = 1, collide_mode = 2 };

    // A copy would carry the same browser_ pointer without having been attached by the browser.
    viewer(const viewer&) = delete;
    viewer& operator=(const viewer&) = delete;

    // Pure to keep the class abstract, yet it still needs a definition outside the class, because
    // each derived destructor calls it.
    virtual ~viewer() = 0;

    // The browser served; set when the browser attaches this viewer.
    zendra::browser* browser() const { return browser_; }

    virtual rendering_mode mode() = 0;
    virtual double frame_rate() = 0;
    virtual void reset_user_navigation() = 0;

    // Inserts made up to the matching end_object() belong to this object, so the two calls have to
    // be paired, also on early exits from a walk.
    virtual long begin_object(const char* id, bool retain = false) = 0;
    virtual void end_object() = 0;

    // In VRML97 a colour list holds one entry more than its angle list: the first colour belongs
    // to the pole, at angle 0. Ground comes before sky here, and the six images go front, back,
    // left, right, top, bottom.
    virtual long insert_background(const std::vector<float>& groundAngle,
                                   const std::vector<color>& groundColor,
                                   const std::vector<float>& skyAngle,
                                   const std::vector<color>& skyColor,
                                   const image& front, const image& back,
                                   const image& left, const image& right,
                                   const image& top, const image& bottom) = 0;
    virtual long insert_box(const vec3f& size) = 0;
    virtual long insert_cone(float height, float radius, bool bottom, bool side) = 0;
    // Three adjacent bools in the order bottom, side, top: swapping two of them still compiles.
    virtual long insert_cylinder(float height, float radius, bool bottom, bool side,
                                 bool top) = 0;
    // VRML97 stores heights row by row along x, so the vertex at column i of row j is height[i + j
    // * xDimension]. A 3 by 2 grid takes 6 heights.
    virtual long insert_elevation_grid(unsigned int mask, const std::vector<float>& height,
                                       std::int32_t xDimension, std::int32_t zDimension,
                                       float xSpacing, float zSpacing,
                                       const std::vector<color>& color,
                                       const std::vector<vec3f>& normal,
                                       const std::vector<vec2f>& texCoord) = 0;
    // In VRML97 a single orientation or scale entry applies to the whole spine; otherwise there is
    // one for each spine point.
    virtual long insert_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                  const std::vector<vec2f>& crossSection,
                                  const std::vector<rotation>& orientation,
                                  const std::vector<vec2f>& scale) = 0;
    // As in VRML97, -1 in coordIndex ends a polyline: 0, 1, 2, -1, 3, 4 is one line through three
    // points and another through two.
    virtual long insert_line_set(const std::vector<vec3f>& coord,
                                 const std::vector<std::int32_t>& coordIndex,
                                 bool colorPerVertex, const std::vector<color>& color,
                                 const std::vector<std::int32_t>& colorIndex) = 0;
    virtual long insert_point_set(const std::vector<vec3f>& coord,
                                  const std::vector<color>& color) = 0;
    // Each attribute has its own index list beside coordIndex. In VRML97 an -1 ends a face, and an
    // empty normalIndex or texCoordIndex means that coordIndex serves instead.
    virtual long insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                              const std::vector<std::int32_t>& coordIndex,
                              const std::vector<color>& color,
                              const std::vector<std::int32_t>& colorIndex,
                              const std::vector<vec3f>& normal,
                              const std::vector<std::int32_t>& normalIndex,
                              const std::vector<vec2f>& texCoord,
                              const std::vector<std::int32_t>& texCoordIndex) = 0;
    virtual long insert_sphere(float radius) = 0;

    // Intensity comes second here but after the colour in the point and spot light calls. Both are
    // plain floats next to each other, so a mix-up with ambientIntensity is not caught by the
    // compiler.
    virtual long insert_dir_light(float ambientIntensity, float intensity,
                                  const color& color, const vec3f& direction) = 0;
    virtual long insert_point_light(float ambientIntensity, const vec3f& attenuation,
                                    const color& color, float intensity,
                                    const vec3f& location, float radius) = 0;
    // Arguments follow the alphabetical order of the VRML97 field names, so beamWidth comes before
    // cutOffAngle, whereas build::make_spot_light takes them the other way round.
    virtual long insert_spot_light(float ambientIntensity, const vec3f& attenuation,
                                   float beamWidth, const color& color, float cutOffAngle,
                                   const vec3f& direction, float intensity,
                                   const vec3f& location, float radius) = 0;

    // The bounding sphere, in its own coordinates, of the shape whose
    // appearance and geometry follow: a renderer switches off the point and
    // spot lights whose radius does not reach it. A radius below 0 stands
    // for a shape without bounds, which every light reaches.
    virtual void set_shape_bounds(const vec3f& /*center*/, float /*radius*/) {}

    virtual long insert_reference(long existing_object) = 0;
    virtual void remove_object(long object) = 0;

    virtual void enable_lighting(bool on) = 0;
    // VRML97 names the fog types "LINEAR" and "EXPONENTIAL", and a visibilityRange of 0 means no
    // fog.
    virtual void set_fog(const color& color, float visibilityRange, const char* fogType) = 0;
    // Alpha runs opposite to the transparency of set_material(): alpha 1 is opaque, which is
    // transparency 0.
    virtual void set_color(const color& rgb, float alpha = 1.0f) = 0;
    virtual void set_material(float ambientIntensity, const color& diffuseColor,
                              const color& emissiveColor, float shininess,
                              const color& specularColor, float transparency) = 0;
    virtual void set_material_mode(unsigned int textureComponents, bool geometryColor) = 0;
    virtual void set_sensitive(node* object) = 0;

    virtual long insert_texture(const image& img, bool repeatS, bool repeatT,
                                bool retain = false) = 0;
    virtual void insert_texture_reference(long name, unsigned int components) = 0;
    virtual void remove_texture_object(long name) = 0;
    // Center comes first and translation last, the reverse of build::make_texture_transform.
    virtual void set_texture_transform(const vec2f& center, float rotation,
                                       const vec2f& scale, const vec2f& translation) = 0;

    virtual void set_viewpoint(const vec3f& position, const rotation& orientation,
                               float fieldOfView, float avatarSize,
                               float visibilityLimit) = 0;
    virtual void transform(const mat4f& m) = 0;
    // Rewrites the n points in place, so a caller that still needs the originals must copy them
    // first.
    virtual void transform_points(unsigned int n, vec3f* points) const = 0;

    // This pair is not pure: a renderer that does not override it inherits the base behaviour.
    virtual void frustum(const zendra::frustum& f);
    virtual const zendra::frustum& frustum() const;
    // A volume in eye coordinates against the frustum last set.
    virtual bounding_volume::intersection intersect_view_volume(
        const bounding_volume& volume) const;
    virtual void draw_bounding_sphere(const bounding_sphere& sphere,
                                      bounding_volume::intersection result) = 0;

    // An extrusion whose sides are smooth across edges where they meet at
    // less than creaseAngle (radians) and sharp elsewhere. Renderers that
    // do not smooth draw the plain extrusion.
    virtual long insert_creased_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                          const std::vector<vec2f>& crossSection,
                                          const std::vector<rotation>& orientation,
                                          const std::vector<vec2f>& scale, float creaseAngle);

protected:
    // Protected, since only derived renderers construct this part.
    viewer() = default;

private:
    friend class zendra::browser;
    // Null until the browser attaches the viewer. The friend declaration lets the browser write
    // it, while others can only read it through browser(). The pointer does not own the browser.
    zendra::browser* browser_ = nullptr;
    zendra::frustum frustum_;
};

}  // namespace zendra
