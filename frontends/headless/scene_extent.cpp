/*
 * Measures a scene by posing as its renderer: scene_extent swaps an extent_viewer in for the
 * browser's own viewer, renders once and swaps the old one back. During the walk a matrix stack
 * follows the nesting of objects, and geometry calls reduce their shape to bounding points in
 * local coordinates. These pass through widen_point, which applies the current matrix and appends
 * to one shared list. Lights, backgrounds, textures and materials add nothing, since they do not
 * widen the scene.
 */
#include "headless/scene_extent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zendra/browser.h"
#include "zendra/viewer.h"

namespace zendra::headless {

namespace {

// A renderer that keeps the world matrix of each group and gathers the
// bounding points of each geometry in world coordinates. Each geometry returns 0, so
// the walk keeps no name and asks again on the next walk.
class extent_viewer final : public zendra::viewer {
public:
    std::vector<vec3f> points;

    rendering_mode mode() override { return draw_mode; }
    double frame_rate() override { return 1.0; }
    void reset_user_navigation() override {}

    long begin_object(const char*, bool) override {
        // The child starts from a copy of its parent's matrix, so transform can change the top in
        // place and end_object restores the parent by popping.
        stack_.push_back(stack_.back());
        return 0;
    }
    void end_object() override {
        // The bottom matrix is kept even if ends outnumber begins, because every other use of the
        // stack reads back() unchecked.
        if (stack_.size() > 1) stack_.pop_back();
    }
    // The view is left out: the box is in world coordinates.
    void set_viewpoint(const vec3f&, const rotation&, float, float, float) override {}
    // Points are row vectors, so the new local matrix goes on the left: it applies first, then the
    // enclosing groups' matrices.
    void transform(const mat4f& m) override { stack_.back() = m * stack_.back(); }
    void transform_points(unsigned int n, vec3f* points) const override {
        for (unsigned int i = 0; i < n; ++i) points[i] *= stack_.back();
    }
    // Whatever the view, the whole scene counts.
    bounding_volume::intersection intersect_view_volume(const bounding_volume&) const override {
        return bounding_volume::inside;
    }

    long insert_background(const std::vector<float>&, const std::vector<color>&,
                           const std::vector<float>&, const std::vector<color>&, const image&,
                           const image&, const image&, const image&, const image&,
                           const image&) override {
        return 0;
    }
    long insert_box(const vec3f& size) override { return widen(size * -0.5f, size * 0.5f); }
    long insert_cone(float height, float radius, bool, bool) override {
        return widen_upright(height, radius);
    }
    long insert_cylinder(float height, float radius, bool, bool, bool) override {
        return widen_upright(height, radius);
    }
    long insert_sphere(float radius) override {
        // The corners lie further out than the sphere itself: for radius 1 they are about 1.73
        // from the centre, so the result is roomy, never too small.
        return widen(vec3f(-radius, -radius, -radius), vec3f(radius, radius, radius));
    }
    long insert_elevation_grid(unsigned int, const std::vector<float>& height,
                               std::int32_t xDimension, std::int32_t zDimension, float xSpacing,
                               float zSpacing, const std::vector<color>&, const std::vector<vec3f>&,
                               const std::vector<vec2f>&) override {
        // A grid needs two rows and two columns to have a surface; the empty test also keeps the
        // dereferences below off the end iterator.
        if (xDimension < 2 || zDimension < 2 || height.empty()) return 0;
        const auto [lowest, highest] = std::minmax_element(height.begin(), height.end());
        // The grid starts at its local origin and grows along +x and +z. Spacings lie between
        // samples, hence the minus one: 3 samples 2 apart end at x = 4.
        return widen(vec3f(0, *lowest, 0), vec3f(xSpacing * float(xDimension - 1), *highest,
                                                 zSpacing * float(zDimension - 1)));
    }
    long insert_extrusion(unsigned int, const std::vector<vec3f>& spine,
                          const std::vector<vec2f>& crossSection, const std::vector<rotation>&,
                          const std::vector<vec2f>& scale) override {
        // However the sections turn, none reaches further from its spine
        // point than its longest radius at the largest scale.
        float reach = 0.0f, stretch = scale.empty() ? 1.0f : 0.0f;
        for (const vec2f& p : crossSection) reach = std::max(reach, p.length());
        for (const vec2f& s : scale) stretch = std::max({stretch, std::fabs(s.x), std::fabs(s.y)});
        // A section corner at (1, 1) with a largest scale of 2 gives about 2.83. With no scales
        // stretch stays 1.
        const float r = reach * stretch;
        for (const vec3f& p : spine) widen(p - vec3f(r, r, r), p + vec3f(r, r, r));
        return 0;
    }
    long insert_line_set(const std::vector<vec3f>& coord,
                         const std::vector<std::int32_t>& coordIndex, bool,
                         const std::vector<color>&, const std::vector<std::int32_t>&) override {
        return widen_indexed(coord, coordIndex);
    }
    long insert_point_set(const std::vector<vec3f>& coord, const std::vector<color>&) override {
        for (const vec3f& p : coord) widen_point(p);
        return 0;
    }
    long insert_shell(unsigned int, const std::vector<vec3f>& coord,
                      const std::vector<std::int32_t>& coordIndex, const std::vector<color>&,
                      const std::vector<std::int32_t>&, const std::vector<vec3f>&,
                      const std::vector<std::int32_t>&, const std::vector<vec2f>&,
                      const std::vector<std::int32_t>&) override {
        return widen_indexed(coord, coordIndex);
    }

    long insert_dir_light(float, float, const color&, const vec3f&) override { return 0; }
    long insert_point_light(float, const vec3f&, const color&, float, const vec3f&,
                            float) override {
        return 0;
    }
    long insert_spot_light(float, const vec3f&, float, const color&, float, const vec3f&, float,
                           const vec3f&, float) override {
        return 0;
    }
    long insert_reference(long) override { return 0; }
    void remove_object(long) override {}
    void enable_lighting(bool) override {}
    void set_fog(const color&, float, const char*) override {}
    void set_color(const color&, float) override {}
    void set_material(float, const color&, const color&, float, const color&, float) override {}
    void set_material_mode(unsigned int, bool) override {}
    void set_sensitive(node*) override {}
    long insert_texture(const image&, bool, bool, bool) override { return 0; }
    void insert_texture_reference(long, unsigned int) override {}
    void remove_texture_object(long) override {}
    void set_texture_transform(const vec2f&, float, const vec2f&, const vec2f&) override {}
    void draw_bounding_sphere(const bounding_sphere&, bounding_volume::intersection) override {}

private:
    // Taken by value, since the multiplication changes the point in place and the caller's
    // coordinates must stay local.
    void widen_point(vec3f p) {
        p *= stack_.back();
        points.push_back(p);
    }
    long widen(const vec3f& low, const vec3f& high) {
        // Extending by both points sorts them on each axis, so a negative size still gives a
        // proper box.
        box3 own;
        own.extend(low);
        own.extend(high);
        // Each corner is transformed on its own, so a rotated box keeps its eight true corners
        // instead of growing into an axis-aligned one.
        for (const vec3f& corner : own.corners()) widen_point(corner);
        return 0;
    }
    long widen_upright(float height, float radius) {
        return widen(vec3f(-radius, -height / 2, -radius), vec3f(radius, height / 2, radius));
    }
    // Only the points the faces or lines use: files often carry others.
    // Each point once, however many faces share it: the framing that
    // reads them makes several passes.
    long widen_indexed(const std::vector<vec3f>& coord, const std::vector<std::int32_t>& index) {
        // Resizes the flags to this geometry and clears what the previous one left.
        used_.assign(coord.size(), false);
        // Negative entries such as the -1 between faces, and indices past the end, are skipped.
        // The list 0 1 2 -1 0 2 3 -1 marks four points, not six.
        for (std::int32_t i : index)
            if (i >= 0 && static_cast<std::size_t>(i) < coord.size()) used_[std::size_t(i)] = true;
        for (std::size_t i = 0; i < coord.size(); ++i)
            if (used_[i]) widen_point(coord[i]);
        return 0;
    }
    std::vector<bool> used_;

    // The last entry takes local coordinates to world ones; the stack is never empty.
    std::vector<mat4f> stack_{mat4f()};
};

}  // namespace

std::vector<vec3f> scene_extent(zendra::browser& browser) {
    zendra::viewer* drawing = browser.viewer();
    extent_viewer measure;
    browser.attach(&measure);
    browser.render();
    // Must come before returning, as measure is a local and the browser would otherwise be left
    // attached to a destroyed viewer.
    browser.attach(drawing);
    // A member of a local is not moved implicitly on return; without std::move the whole list
    // would be copied.
    return std::move(measure.points);
}

}  // namespace zendra::headless
