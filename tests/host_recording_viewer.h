// A renderer that draws nothing and logs every call the host makes, with
// made-up display-list and texture names, for testing the host's walk
// without OpenGL.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "zendra/viewer.h"

namespace zendra::test {

// Renderer calls become entries appended to calls in the order they arrive, and a test reads them
// back by name, count or position. Geometry inserts share one path, geometry() to log() and
// new_list(), while lights, state changes and removals only go through log(). The names handed out
// depend on current_mode: they count upwards in draw_mode and are 0 otherwise. Nothing here
// empties the log, so a test that wants the calls of a single frame clears calls between frames.
struct recorded_call {
    std::string op;
    // Positions carry the meaning: the order is that of the braces in each override, so inserting
    // or moving an argument there shifts every index a test reads. Booleans are stored as 0 or 1.
    std::vector<float> values;  // the call's numeric arguments, flattened
    // Calls that are given a name (insert_reference, remove_object, insert_texture_reference,
    // remove_texture_object) store that name here, so a test can match a removal to the insert
    // that made the list or texture. draw_bounding_sphere stores its intersection argument.
    long result = 0;            // what the call returned
    std::string text;           // begin_object's id, set_fog's type
    const node* object = nullptr;  // set_sensitive's node
    mat4f matrix;               // transform's matrix
    // Being a sum, it shows that data arrived but not which array held it.
    std::size_t array_sizes = 0;  // the summed sizes of the call's arrays
};

class recording_viewer : public zendra::viewer {
public:
    // A test sets this before a walk; it decides what new_list() and insert_texture() return.
    rendering_mode current_mode = draw_mode;
    std::vector<recorded_call> calls;
    // Lists and textures count from different starts, so the two kinds are easy to tell apart in a
    // log. The first list is 100, the next 101, and removing a list does not give its name back.
    long next_list = 100;
    long next_texture = 500;

    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.op);
        return out;
    }
    // Returns copies, so the result stays usable while calls grows, but changing it does not
    // change the log.
    std::vector<recorded_call> named(const std::string& op) const {
        std::vector<recorded_call> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [&](const recorded_call& c) { return c.op == op; });
        return out;
    }
    std::size_t count(const std::string& op) const { return named(op).size(); }
    // The position of the first call `op` at or after `from`, or calls.size().
    std::size_t index_of(const std::string& op, std::size_t from = 0) const {
        // Passing the previous hit plus one finds the next match. A start at or past the end skips
        // the loop, so check the result against calls.size() before indexing with it.
        for (std::size_t i = from; i < calls.size(); ++i)
            if (calls[i].op == op) return i;
        return calls.size();
    }

    rendering_mode mode() override { return current_mode; }
    double frame_rate() override { return 1.0; }
    void reset_user_navigation() override { log("reset_user_navigation"); }

    long begin_object(const char* id, bool) override {
        // A null id is logged as empty text, because a std::string must not be assigned from a
        // null pointer.
        log("begin_object").text = id ? id : "";
        return 0;
    }
    void end_object() override { log("end_object"); }

    long insert_background(const std::vector<float>& groundAngle,
                           const std::vector<color>& groundColor,
                           const std::vector<float>& skyAngle,
                           const std::vector<color>& skyColor, const image& front,
                           const image& back, const image& left, const image& right,
                           const image& top, const image& bottom) override {
        // The reference stays valid up to the return because new_list() only touches a counter and
        // appends nothing to calls.
        auto& c = log("insert_background");
        c.array_sizes = groundAngle.size() + groundColor.size() + skyAngle.size() +
                        skyColor.size();
        // Sky colours are logged in full, three values each, so two colours give six values; the
        // ground colours and both angle arrays show only in array_sizes.
        for (const color& k : skyColor) c.values.insert(c.values.end(), {k.r, k.g, k.b});
        // One sky colour without angles or images sums to 1 and returns 0, while two sky colours
        // with one angle sum to 3 and get a list. A single image is enough for a list, whatever
        // the arrays hold.
        const bool panorama = !front.empty() || !back.empty() || !left.empty() ||
                              !right.empty() || !top.empty() || !bottom.empty();
        // Like the renderer: a background of one colour makes no list.
        return c.result = (c.array_sizes > 1 || panorama) ? new_list() : 0;
    }
    long insert_box(const vec3f& size) override {
        return geometry("insert_box", {size.x, size.y, size.z});
    }
    long insert_cone(float height, float radius, bool bottom, bool side) override {
        return geometry("insert_cone", {height, radius, float(bottom), float(side)});
    }
    long insert_cylinder(float height, float radius, bool bottom, bool side, bool top) override {
        return geometry("insert_cylinder", {height, radius, float(bottom), float(side), float(top)});
    }
    long insert_elevation_grid(unsigned int mask, const std::vector<float>& height,
                               std::int32_t xDimension, std::int32_t zDimension, float xSpacing,
                               float zSpacing, const std::vector<color>& colors,
                               const std::vector<vec3f>& normal,
                               const std::vector<vec2f>& texCoord) override {
        const long r = geometry("insert_elevation_grid",
                                {float(mask), float(xDimension), float(zDimension), xSpacing,
                                 zSpacing});
        // geometry() has just appended this call's entry, so calls.back() is the right one;
        // logging anything in between would put the sum on another entry.
        calls.back().array_sizes = height.size() + colors.size() + normal.size() + texCoord.size();
        return r;
    }
    long insert_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                          const std::vector<vec2f>& crossSection,
                          const std::vector<rotation>& orientation,
                          const std::vector<vec2f>& scale) override {
        const long r = geometry("insert_extrusion", {float(mask)});
        calls.back().array_sizes =
            spine.size() + crossSection.size() + orientation.size() + scale.size();
        return r;
    }
    long insert_line_set(const std::vector<vec3f>& coord, const std::vector<std::int32_t>& index,
                         bool colorPerVertex, const std::vector<color>& colors,
                         const std::vector<std::int32_t>& colorIndex) override {
        const long r = geometry("insert_line_set", {float(colorPerVertex)});
        calls.back().array_sizes = coord.size() + index.size() + colors.size() + colorIndex.size();
        return r;
    }
    long insert_point_set(const std::vector<vec3f>& coord,
                          const std::vector<color>& colors) override {
        const long r = geometry("insert_point_set", {});
        // The values stay empty for points, so the summed size is the only trace of the data.
        calls.back().array_sizes = coord.size() + colors.size();
        return r;
    }
    long insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                      const std::vector<std::int32_t>& coordIndex,
                      const std::vector<color>& colors,
                      const std::vector<std::int32_t>& colorIndex,
                      const std::vector<vec3f>& normal,
                      const std::vector<std::int32_t>& normalIndex,
                      const std::vector<vec2f>& texCoord,
                      const std::vector<std::int32_t>& texCoordIndex) override {
        // The mask comes first and the coordinates follow, so vertex i starts at index 1 + 3 * i.
        // Since the vertices are spelled out here, array_sizes leaves coord out.
        std::vector<float> v{float(mask)};
        for (const vec3f& p : coord) v.insert(v.end(), {p.x, p.y, p.z});
        const long r = geometry("insert_shell", v);
        calls.back().array_sizes = coordIndex.size() + colors.size() + colorIndex.size() +
                                   normal.size() + normalIndex.size() + texCoord.size() +
                                   texCoordIndex.size();
        return r;
    }
    long insert_sphere(float radius) override { return geometry("insert_sphere", {radius}); }

    long insert_dir_light(float ambientIntensity, float intensity, const color& rgb,
                          const vec3f& direction) override {
        // Lights return 0 in every mode and use up no list name, so they do not disturb the
        // numbering of the geometry around them.
        log("insert_dir_light").values = {ambientIntensity, intensity, rgb.r, rgb.g, rgb.b,
                                          direction.x, direction.y, direction.z};
        return 0;
    }
    long insert_point_light(float ambientIntensity, const vec3f& attenuation, const color& rgb,
                            float intensity, const vec3f& location, float radius) override {
        // Attenuation sits at 1 to 3, colour at 4 to 6, intensity at 7, location at 8 to 10 and
        // radius at 11.
        log("insert_point_light").values = {ambientIntensity, attenuation.x, attenuation.y,
                                            attenuation.z, rgb.r, rgb.g, rgb.b, intensity,
                                            location.x, location.y, location.z, radius};
        return 0;
    }
    long insert_spot_light(float ambientIntensity, const vec3f&, float beamWidth, const color&,
                           float cutOffAngle, const vec3f& direction, float intensity,
                           const vec3f& location, float) override {
        // The unnamed parameters, attenuation, colour and radius, are not logged, so the indices
        // differ from the point light's: direction is at 3 to 5, intensity at 6 and location at 7
        // to 9.
        log("insert_spot_light").values = {ambientIntensity, beamWidth, cutOffAngle,
                                           direction.x, direction.y, direction.z, intensity,
                                           location.x, location.y, location.z};
        return 0;
    }

    long insert_reference(long list) override {
        // The entry's result is the list being replayed, while the call itself returns 0 because
        // no new list is made.
        log("insert_reference").result = list;
        return 0;
    }
    void remove_object(long list) override { log("remove_object").result = list; }

    void enable_lighting(bool on) override { log("enable_lighting").values = {float(on)}; }
    void set_fog(const color& rgb, float range, const char* type) override {
        auto& c = log("set_fog");
        c.values = {rgb.r, rgb.g, rgb.b, range};
        c.text = type ? type : "";
    }
    void set_color(const color& rgb, float alpha) override {
        log("set_color").values = {rgb.r, rgb.g, rgb.b, alpha};
    }
    void set_material(float ambientIntensity, const color& diffuse, const color& emissive,
                      float shininess, const color& specular, float transparency) override {
        // Diffuse starts at 1, emissive at 4 and specular at 8, with shininess at 7 and
        // transparency at 11.
        log("set_material").values = {ambientIntensity, diffuse.r, diffuse.g, diffuse.b,
                                      emissive.r, emissive.g, emissive.b, shininess,
                                      specular.r, specular.g, specular.b, transparency};
    }
    void set_material_mode(unsigned int components, bool geometry_color) override {
        log("set_material_mode").values = {float(components), float(geometry_color)};
    }
    // Only the pointer is kept, without ownership: compare it by identity, and dereference it only
    // while the scene still holds the node.
    void set_sensitive(node* n) override { log("set_sensitive").object = n; }

    long insert_texture(const image& img, bool repeatS, bool repeatT, bool retain) override {
        auto& c = log("insert_texture");
        c.values = {float(img.width), float(img.height), float(repeatS), float(repeatT),
                    float(retain)};
        // A name is handed out only when the caller asks to retain the texture and the mode is
        // draw_mode. Otherwise the result is 0 and next_texture does not advance.
        return c.result = (retain && current_mode == draw_mode) ? next_texture++ : 0;
    }
    void insert_texture_reference(long name, unsigned int components) override {
        auto& c = log("insert_texture_reference");
        c.result = name;
        c.values = {float(components)};
    }
    void remove_texture_object(long name) override { log("remove_texture_object").result = name; }
    void set_texture_transform(const vec2f& center, float rotation, const vec2f& scale,
                               const vec2f& translation) override {
        log("set_texture_transform").values = {center.x, center.y, rotation, scale.x,
                                               scale.y, translation.x, translation.y};
    }

    void set_viewpoint(const vec3f& position, const rotation& orientation, float fieldOfView,
                       float avatarSize, float visibilityLimit) override {
        // The orientation takes four slots, its axis at 3 to 5 and its angle at 6, so fieldOfView
        // is at 7.
        log("set_viewpoint").values = {position.x, position.y, position.z, orientation.x,
                                       orientation.y, orientation.z, orientation.angle,
                                       fieldOfView, avatarSize, visibilityLimit};
        // As the renderer does: the frustum the host's culling tests against.
        const float near = avatarSize > 0.0f ? avatarSize * 0.5f : 0.01f;
        const float far = visibilityLimit > 0.0f ? visibilityLimit : 30000.0f;
        // The angle goes from radians to degrees and the aspect ratio is fixed at 1. With a field
        // of view of 0.785398, an avatarSize of 0.25 and a visibilityLimit of 0, this gives about
        // 45 degrees, near 0.125 and far 30000.
        frustum(zendra::frustum(fieldOfView * 180.0f / 3.14159265f, 1.0f, near, far));
    }
    void transform(const mat4f& m) override { log("transform").matrix = m; }
    // Leaves the points unchanged and logs nothing; being const, it could not append to calls.
    void transform_points(unsigned int, vec3f*) const override {}
    void draw_bounding_sphere(const bounding_sphere& s,
                              bounding_volume::intersection result) override {
        auto& c = log("draw_bounding_sphere");
        c.values = {s.center().x, s.center().y, s.center().z, s.radius()};
        c.result = result;
    }

private:
    // Each override fills in the entry through the returned reference. The next call to log() may
    // reallocate calls and leave that reference dangling, so finish with one entry before logging
    // another.
    recorded_call& log(const std::string& op) {
        calls.push_back(recorded_call{});
        calls.back().op = op;
        return calls.back();
    }
    // Outside draw_mode the counter stands still, so a walk in another mode leaves no gap in the
    // list names.
    long new_list() { return current_mode == draw_mode ? next_list++ : 0; }
    // Takes the values by value so that they can be moved into the entry, and records the same
    // name that it returns.
    long geometry(const char* op, std::vector<float> values) {
        auto& c = log(op);
        c.values = std::move(values);
        return c.result = new_list();
    }
};

}  // namespace zendra::test
