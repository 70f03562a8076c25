// zendra::gl::viewer: the OpenGL 1.1 renderer of the zendra scene library.
//
// Every geometry operation compiles into a new display list (compiled and
// executed at once) and returns its name, which the host replays with
// insert_reference and deletes with remove_object; in the selection pass
// of picking it draws at once and returns 0. Display lists and texture
// objects belong to the host: the viewer never deletes them by itself.
//
// ---------------------------------------------------------------------
// Writing a window-system layer: the contract
// ---------------------------------------------------------------------
// The class is abstract. A layer derives from it, owns the window and the
// OpenGL context (a compatibility profile: fixed function, display lists,
// selection mode, a depth buffer), implements the four hooks and drives
// the viewer with resize, redraw, update and input. examples/glfw is such a
// layer in one file, written from this header alone.
//
// Threads and the context. One thread makes every call, and every call but
// the constructor and the destructor needs the viewer's context current on
// it. Nothing is locked.
//
// Start-up, in this order:
//   1. create the window and its context, make it current;
//   2. construct the derived viewer (no OpenGL call is made);
//   3. resize(framebuffer width, height) with the size in pixels;
//   4. make a zendra::browser, browser.attach(&viewer), browser.set_scene(s);
//   5. update(zendra::browser::current_time()) once, which requests the
//      first frame and schedules the next update.
//
// The entry points, and what each may do before it returns:
//   resize(w, h)   glViewport only (values below 2 become 2); requests no
//                  redraw: the layer redraws after it, as after any exposure.
//   redraw()       draws one whole frame: the scene walk clears the buffers
//                  (redraw itself never clears), then redraw calls
//                  present_frame() once, and notes the frame's time for
//                  frame_rate(). Calls no other hook.
//   update(now)    moves the user by what is held (WALK and FLY keys, a
//                  steering drag) and by gravity up to `now`, advances the
//                  browser to `now`; when anything changed it calls
//                  request_redraw(); it always ends by calling
//                  schedule_update(seconds), soon while the user moves by
//                  the clock. Draws nothing (WALK's collision pass may look
//                  at the ground, as navigation does).
//   input(event)   may run a selection pass (a walk of the whole scene in
//                  OpenGL selection mode; it presents nothing); may call
//                  change_cursor, request_redraw, and update (so also
//                  schedule_update) from within. Navigation reads the
//                  matrices the last redraw left, so draw a frame before
//                  sending the first event.
//
// The hooks. The viewer calls them from within the entry points above, so
// a hook should note what is asked and return; calling back into the viewer
// from a hook (redraw from request_redraw, say) is not supported.
//   request_redraw()         call redraw() soon, with the context current;
//                            several requests before it may become one.
//   present_frame()          make the finished frame visible: swap buffers
//                            (called by redraw, never elsewhere).
//   change_cursor(style)     show the pointer shape of cursor_style.
//   schedule_update(seconds) call update(zendra::browser::current_time())
//                            again after that many seconds, counted from
//                            now (a delay, not a time); a later call
//                            replaces the one before.
//
// Clock and units. `now` and every time the host uses are seconds since
// 1970 (the system clock) as a double: pass zendra::browser::current_time(),
// not a clock that starts at 0. schedule_update's argument is a relative
// delay in seconds. Window coordinates are pixels of the framebuffer from
// its top-left corner, y growing downward (as most window systems give
// them); on a screen whose framebuffer is larger than the window (a scale
// factor), scale the pointer positions to framebuffer pixels.
//
// Events (event_info). key_press: `what` is the character code of a
// printable key, or a key_code below; key_release the same when the key
// comes up, from a layer that says it sends them (set_key_releases). button_press and button_release:
// `what` is a mouse_button (left 0, middle 1, right 2: map the window
// system's numbering; GLFW's right button is 1 and its middle 2). Between a
// press and its release, send pointer motion as mouse_drag; without a
// button held, as mouse_move. Left drags rotate (and a press first picks),
// middle drags zoom, right drags pan.
//
// The scroll wheel: send mouse_wheel with `what` the whole notches turned,
// positive away from the user, which zooms in (toward what the view is
// turned about; forward when walking or flying), negative toward the user,
// which zooms out; x and y the pointer's position. Window systems that
// report fractions (touchpads) should add them up and send whole notches.
// A wheel that a window system reports as buttons (X11's 4 and 5, GLUT's 3
// and 4) is sent as mouse_wheel too, never as button_press.
//
// Teardown, in this order, with the context still current:
//   1. browser.set_scene(nullptr): the host gives back every display list
//      and texture object through remove_object and remove_texture_object;
//   2. browser.attach(nullptr) (or destroy the browser);
//   3. destroy the viewer (it makes no OpenGL call and deletes nothing of
//      the context);
//   4. destroy the context and the window.
// Destroying the viewer while still attached detaches it; destroying the
// context first leaks its lists and textures with it, which is harmless only
// when the process ends.
#pragma once

#include "zendra/cxx_standard.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zendra/geometry_mask.h"
#include "zendra/gl/appearance_cache.h"
#include "zendra/gl/modelview_stack.h"
#include "zendra/viewer.h"

struct GLUtesselator;

namespace zendra {
struct navigation_sizes;
}

namespace zendra::gl {

struct camera_frame;

// Bits of the mask given to insert_shell, insert_elevation_grid and
// insert_extrusion; each operation reads only the bits it documents. They
// are the host's bits under the renderer's names: the host builds the mask.
enum geometry_flags : unsigned int {
    flag_ccw = geometry_mask::ccw,                  // front faces counter-clockwise, else clockwise
    flag_convex = geometry_mask::convex,            // faces may be drawn as single polygons
    flag_solid = geometry_mask::solid,              // back faces culled, else culling off
    flag_bottom = geometry_mask::begin_cap,         // extrusion begin cap
    flag_top = geometry_mask::end_cap,              // extrusion end cap
    flag_color_per_vertex = geometry_mask::color_per_vertex,    // colours per vertex, else per face
    flag_normal_per_vertex = geometry_mask::normal_per_vertex,  // normals per vertex, else per face
};

// Files and callers outside the host rely on these values as numbers.
static_assert(flag_ccw == 1 && flag_convex == 2 && flag_solid == 4 && flag_bottom == 8 &&
                  flag_top == 16 && flag_color_per_vertex == 64 &&
                  flag_normal_per_vertex == 128,
              "the mask bits are part of the renderer interface");
static_assert((flag_ccw | flag_convex | flag_solid | flag_bottom | flag_top |
               flag_color_per_vertex | flag_normal_per_vertex) ==
                  (flag_ccw + flag_convex + flag_solid + flag_bottom + flag_top +
                   flag_color_per_vertex + flag_normal_per_vertex),
              "each mask bit stands alone");

class viewer : public zendra::viewer {
public:
    enum event_type : int {
        key_press = 0,       // `what` is the key code
        mouse_move = 1,      // no button held
        button_press = 2,    // `what` is the mouse_button, 0 to 2
        mouse_drag = 3,      // a button held
        button_release = 4,  // `what` is the button
        mouse_wheel = 5,     // `what` is the notches turned, positive away from the user
        key_release = 6,     // `what` is the key code of a key_press whose key came up
    };

    // Key codes below the printable range; printable keys are their
    // character codes.
    enum key_code {
        key_home = 0,
        key_left = 1,
        key_up = 2,
        key_right = 3,
        key_down = 4,
        key_page_up = 5,
        key_page_down = 6,
    };

    struct event_info {
        event_type event;
        int what;  // the key, the mouse_button or the wheel's notches; unused for motion
        int x;     // framebuffer pixels from the left edge
        int y;     // framebuffer pixels from the top edge
    };

    // The buttons of button_press and button_release, by position on the
    // mouse, whatever the window system numbers them.
    enum mouse_button : int {
        left_button = 0,    // rotates; a press over a sensitive object picks it
        middle_button = 1,  // zooms
        right_button = 2,   // pans
    };

    enum cursor_style : int {
        cursor_default = 0,
        cursor_sensitive = 1,  // over a sensitive object
        cursor_rotate = 2,     // button 0 pressed
        cursor_zoom = 3,       // button 1 pressed
        cursor_pan = 4,        // button 2 pressed
    };

    enum light_kind { light_free = 0, light_directional = 1, light_positional = 2 };

    struct light_slot {
        int kind = light_free;
        int scope = 0;  // open begin_object calls since a directional light's insertion
        // A positional light's reach, in eye coordinates: its location and
        // its radius (below 0 for none), and whether the current shape has
        // it on.
        vec3f eye_location;
        float eye_radius = -1.0f;
        bool on = true;
    };

    // How keys and drags move the user: turning about the model, walking
    // on the ground, flying, or not at all. The bound NavigationInfo's
    // type chooses; the key m moves on to the next of the types it allows.
    enum navigation_mode : int {
        navigate_examine = 0,
        navigate_walk = 1,
        navigate_fly = 2,
        navigate_none = 3,
    };

    static constexpr int max_lights = 8;
    static constexpr int max_sensitive = 1000;

    viewer();  // no OpenGL call: needs no context
    ~viewer() override;

    // zendra::viewer, in its order.
    rendering_mode mode() override;
    double frame_rate() override;
    void reset_user_navigation() override;

    long begin_object(const char* id, bool retain = false) override;
    void end_object() override;

    long insert_background(const std::vector<float>& groundAngle,
                           const std::vector<color>& groundColor,
                           const std::vector<float>& skyAngle,
                           const std::vector<color>& skyColor, const image& front,
                           const image& back, const image& left, const image& right,
                           const image& top, const image& bottom) override;
    long insert_box(const vec3f& size) override;
    long insert_cone(float height, float radius, bool bottom, bool side) override;
    long insert_cylinder(float height, float radius, bool bottom, bool side,
                         bool top) override;
    long insert_elevation_grid(unsigned int mask, const std::vector<float>& height,
                               std::int32_t xDimension, std::int32_t zDimension,
                               float xSpacing, float zSpacing,
                               const std::vector<color>& color,
                               const std::vector<vec3f>& normal,
                               const std::vector<vec2f>& texCoord) override;
    long insert_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                          const std::vector<vec2f>& crossSection,
                          const std::vector<rotation>& orientation,
                          const std::vector<vec2f>& scale) override;
    long insert_creased_extrusion(unsigned int mask, const std::vector<vec3f>& spine,
                                  const std::vector<vec2f>& crossSection,
                                  const std::vector<rotation>& orientation,
                                  const std::vector<vec2f>& scale, float creaseAngle) override;
    long insert_line_set(const std::vector<vec3f>& coord,
                         const std::vector<std::int32_t>& coordIndex, bool colorPerVertex,
                         const std::vector<color>& color,
                         const std::vector<std::int32_t>& colorIndex) override;
    long insert_point_set(const std::vector<vec3f>& coord,
                          const std::vector<color>& color) override;
    long insert_shell(unsigned int mask, const std::vector<vec3f>& coord,
                      const std::vector<std::int32_t>& coordIndex,
                      const std::vector<color>& color,
                      const std::vector<std::int32_t>& colorIndex,
                      const std::vector<vec3f>& normal,
                      const std::vector<std::int32_t>& normalIndex,
                      const std::vector<vec2f>& texCoord,
                      const std::vector<std::int32_t>& texCoordIndex) override;
    long insert_sphere(float radius) override;

    long insert_dir_light(float ambientIntensity, float intensity, const color& color,
                          const vec3f& direction) override;
    long insert_point_light(float ambientIntensity, const vec3f& attenuation,
                            const color& color, float intensity, const vec3f& location,
                            float radius) override;
    long insert_spot_light(float ambientIntensity, const vec3f& attenuation,
                           float beamWidth, const color& color, float cutOffAngle,
                           const vec3f& direction, float intensity, const vec3f& location,
                           float radius) override;

    long insert_reference(long existing_object) override;
    void remove_object(long object) override;

    void enable_lighting(bool on) override;
    void set_fog(const color& color, float visibilityRange, const char* fogType) override;
    void set_color(const color& rgb, float alpha = 1.0f) override;
    void set_material(float ambientIntensity, const color& diffuseColor,
                      const color& emissiveColor, float shininess,
                      const color& specularColor, float transparency) override;
    void set_material_mode(unsigned int textureComponents, bool geometryColor) override;
    void set_shape_bounds(const vec3f& center, float radius) override;
    void set_sensitive(node* object) override;

    long insert_texture(const image& img, bool repeatS, bool repeatT,
                        bool retain = false) override;
    void insert_texture_reference(long name, unsigned int components) override;
    void remove_texture_object(long name) override;
    void set_texture_transform(const vec2f& center, float rotation, const vec2f& scale,
                               const vec2f& translation) override;

    void set_viewpoint(const vec3f& position, const rotation& orientation,
                       float fieldOfView, float avatarSize, float visibilityLimit) override;
    void transform(const mat4f& m) override;
    void transform_points(unsigned int n, vec3f* points) const override;

    void draw_bounding_sphere(const bounding_sphere& sphere,
                              bounding_volume::intersection result) override;

    // The hooks of the window-system layer (see the contract above).
    virtual void request_redraw() = 0;                  // redraw soon
    virtual void change_cursor(cursor_style style) = 0; // show this pointer
    virtual void present_frame() = 0;                   // swap: the frame is done
    virtual void schedule_update(double seconds) = 0;   // update again after this delay

    // Draws one frame and presents it; the context must be current.
    virtual void redraw();

    // Whether the layer sends key_release for every key it sent key_press
    // for (false until set). Then the moving keys of WALK and FLY move the
    // user while held, the navigation speed times the time held, however
    // often the key repeats; without releases each press moves half a
    // second's travel. EXAMINE steps at each press either way.
    void set_key_releases(bool sent) { key_releases = sent; }

    // The navigation mode now, following the bound NavigationInfo; and a
    // choice of another (kept until the NavigationInfo changes).
    navigation_mode navigation();
    void set_navigation(navigation_mode m);
    static const char* navigation_name(navigation_mode m);

    // The collision pass culls against its own box, not the user's view.
    bounding_volume::intersection intersect_view_volume(
        const bounding_volume& volume) const override;

    // The layer's entry points.
    void input(event_info* e);
    void resize(unsigned int width, unsigned int height);
    void update(double now);

protected:
    // One-time OpenGL set-up, run by the first redraw.
    void initialize();
    // The attribute bracket inside every geometry's display list: it saves
    // the enables and the current colour, normal and texture coordinate,
    // and end_geometry gives back everything else a geometry may change
    // (culling, winding, shade model, the texture matrix).
    void begin_geometry();
    void end_geometry();
    // What a geometry that draws nothing returns: it opens no bracket, yet
    // the shape's texture transform must end with it all the same.
    long no_geometry();

    void handleKey(int key);
    // The arrows, A Z , . a z: what they do depends on the navigation mode.
    void navigate_by_key(int key);
    void handleButton(event_info* e);
    void handleMouseDrag(int x, int y);
    // Picks under (x, y) and reports to browser::sensitive_event. Its point
    // is in eye coordinates, with the eye at their origin: while a sensor
    // is held, every point lies at the depth of the press, so the host
    // reads the pointer's ray from it (the drag sensors follow that ray).
    bool checkSensitive(int x, int y, event_type event);

    // EXAMINE: turns the view by r about the centre of rotation.
    void rotate(const rotation& r);
    // Slides the camera by (x, y, z) in its own axes.
    void step(float x, float y, float z);
    // EXAMINE: towards the centre of rotation (z > 0) or away, z in window
    // heights of drag; WALK and FLY: forwards or back as far.
    void zoom(float z);
    // WALK and FLY: moves `distance` forward (negative: back), stopped by
    // walls, and in WALK kept at eye height above the ground.
    void travel(float distance);
    // WALK and FLY: turns left (angle > 0) or right about the viewpoint's up;
    // tilt looks up (angle > 0) or down.
    void turn(float angle);
    void tilt(float angle);
    // Moves the world across the window by (across, up) window heights at
    // the depth of the centre of rotation: a pan drag keeps the point
    // under the pointer under it.
    void pan(float across, float up);

    // The display-list half of the geometry bracket: open_geometry makes
    // and opens a list (none in the selection pass, or when glGenLists
    // fails) and calls begin_geometry; close_geometry calls end_geometry,
    // closes the list and returns its name, 0 when none was made.
    // A bracket that an exception left open is closed, and its list
    // deleted, by the next open_geometry or frame reset.
    long open_geometry();
    long close_geometry(long list);
    void abandon_open_geometry();

    // The bracket as a scope, which every geometry operation draws in:
    // close() ends it and returns the list's name; left by an exception
    // (memory running out while a geometry is built), it ends what the
    // geometry began and deletes the half-made list before the exception
    // goes on, so the next shape starts from a closed bracket.
    class geometry_scope {
    public:
        explicit geometry_scope(viewer& v) : viewer_(v), list_(v.open_geometry()) {}
        ~geometry_scope() {
            if (open_) viewer_.abandon_open_geometry();
        }
        geometry_scope(const geometry_scope&) = delete;
        geometry_scope& operator=(const geometry_scope&) = delete;
        long close() {
            open_ = false;
            return viewer_.close_geometry(list_);
        }

    private:
        viewer& viewer_;
        long list_;
        bool open_ = true;
    };

    // Members, with the values the constructor gives them.
    modelview_stack modelview;
    bool gl_initialized = false;
    bool blend_enabled = true;
    bool lighting_enabled = true;
    bool texture_mapping_enabled = true;
    bool wireframe = false;
    std::uint32_t window_width = 1;
    std::uint32_t window_height = 1;
    color background_color;
    int objects_begun = 0;
    int object_depth = 0;
    GLUtesselator* tessellator = nullptr;
    int sensitive_count = 0;
    int active_sensitive = 0;
    int over_sensitive = 0;
    node* sensitive_nodes[max_sensitive] = {};
    bool select_mode = false;
    double pick_depth = 0.0;
    light_slot lights[max_lights];
    int last_x = 0;
    int last_y = 0;
    bool rotating = false;
    bool zooming = false;
    bool panning = false;
    bool draw_bounding_spheres = false;
    double frame_time = 1.0;

    // --- viewer core (frame cycle, objects, lights) ---

    enum class frame_pass { drawing, selecting };

    // The one statement of what every shape may assume, for both passes:
    // fog, texturing, colour material and blending off, depth writes on
    // (the background clears the depth buffer through them), back faces culled
    // with counter-clockwise fronts, lighting as the lighting toggle says,
    // polygons as the wireframe toggle says, an identity texture matrix,
    // opaque white as the current colour, the model-view stack at its
    // base, the object and sensitive counters at 0 and the eight lights
    // free and off. The selection pass lights nothing, fills every
    // polygon (a wire misses the pointer) and shades flat.
    void reset_frame_state(frame_pass pass);

    // The far plane of the last set_viewpoint: the background is drawn
    // inside it.
    float view_far = 0.0f;
    // Pixels a unit covers at unit distance in the last set_viewpoint (0
    // before any).
    float view_pixels_per_unit = 0.0f;

    // Spheres share two lists of a unit sphere (sphere.cpp): the coarse grid,
    // for a sphere that covers few pixels, and the fine one; each sphere's
    // own list scales one of them. The two are the viewer's, made at its
    // first sphere and kept as long as its context.
    unsigned int unit_spheres[2] = {0, 0};
    bool make_unit_spheres();
    // The display list open in the geometry bracket, -1 when none is open.
    long open_list = -1;

    // A retained object (begin_object with retain) compiles everything up
    // to its end_object into one display list: the list being compiled (0
    // when none), the object depth it closes at, and the geometries it has
    // drawn so far. Geometries inside it draw into it and return 0.
    long retained_list = 0;
    int retained_depth = 0;
    long retained_shapes = 0;
    // Every retained list this viewer made, with the geometries it draws:
    // a replay counts them and forgets the appearance state it leaves.
    std::unordered_map<long, long> retained_lists;
    bool can_retain() const;
    void abandon_retained_list();
    // A display toggle changes what the appearance and geometry calls
    // send: the host compiles its retained objects again.
    void display_changed();

    // --- appearance (materials, textures, background) ---

    // Blending and depth writes for the shape that follows (material.cpp).
    void apply_transparency(bool transparent);
    void blend_texture_alpha(std::size_t components);

    // What the appearance operations last sent in this pass.
    appearance_cache appearance_state;
    // The shape's appearance as set_material and enable_lighting gave it,
    // for set_material_mode to light a texture with: the material values
    // unscaled, its ambientIntensity, and whether the shape is lit.
    appearance_cache::material_values shape_material{};
    float shape_ambient_intensity = 0.0f;
    bool shape_lit = false;
    void send_material(const appearance_cache::material_values& m);
    void light_texture(unsigned int textureComponents);

    // Gives back what a display list made by this viewer holds besides its
    // commands (the background's panorama textures); remove_object calls it.
    void forget_list(long list);

    // The texture objects each background list binds by name, made while it
    // was compiled; forget_list deletes them with the list.
    std::map<long, std::vector<unsigned int>> background_textures;
    // Every background list made by this viewer: a replay draws it at the
    // radius the current far plane allows, and the selection pass skips
    // it, since the sky is behind everything and names nothing.
    std::unordered_set<long> background_lists;
    // Replays a background list at that radius.
    void replay_background(long list);

    // --- interaction (input, navigation, picking) ---

    // Sensitive brackets opened past max_sensitive in this pass: they push
    // no selection name, so their closing set_sensitive(nullptr) pops none.
    int sensitive_unnamed = 0;

    // The nodes behind active_sensitive and over_sensitive: a later pass
    // may number them differently when the scene has changed, and their
    // events must follow the node rather than the number.
    node* active_node = nullptr;
    node* over_node = nullptr;

    // The number of `remembered` in this pass, preferring `index` when it
    // still names it; 0 when it is not recorded any more.
    int renumbered(int index, const node* remembered) const;

    // Renders the scene once in selection mode through a pick region of
    // 2 x 2 pixels around (x, window_y), window_y counted from the bottom,
    // into `buffer` of `size` entries; returns the number of hit records
    // (negative on overflow). The pick matrix stays pushed on the
    // projection stack for the caller to unproject with and then pop.
    int render_selection_pass(int x, int window_y, const int* viewport, unsigned int* buffer,
                              int size);

    // The geometries the last frame drew, compiled or replayed (the
    // background is none), for a status display; the selection and
    // collision passes count nothing.
    long shapes_drawn = 0;
    void count_shape();

    // --- navigation modes and the collision pass ---

    navigation_mode nav_mode = navigate_examine;
    // The NavigationInfo (its revision, its type) that nav_mode was taken
    // from: a change of another field (the headlight key) keeps the mode.
    const void* nav_mode_source = nullptr;
    std::uint64_t nav_mode_revision = 0;
    std::vector<std::string> nav_mode_type;

    // A box in front of `origin` along `direction`, `up` upward in it,
    // that the collision pass renders orthographically.
    struct collision_probe {
        vec3f origin;
        vec3f direction;
        vec3f up;
        float half_width = 0.0f;
        float half_height = 0.0f;
        float depth = 0.0f;
        // The user's eye coordinates (in which the walk tests its groups)
        // to the world's; probe_obstacle sets it.
        mat4f eye_to_world;
    };
    // Renders what collides into a corner of the back buffer and gives the
    // distance from the origin to the nearest surface in the box, or a
    // negative value for none. While it runs mode() is collide_mode and
    // set_viewpoint loads the probe's view. With `groups`, when something
    // is found, it also gets the Collision nodes around the nearest
    // geometry (outermost first; none for geometry outside every one).
    float probe_obstacle(collision_probe probe, std::vector<node*>* groups = nullptr);
    // The Collision nodes around what the active probe sees nearest, from
    // a selection pass through the probe's box.
    std::vector<node*> probe_collision_groups();
    // One stride of travel: moves `c` up to `length` along `direction`,
    // short of any wall; the distance moved.
    float advance(camera_frame& c, const vec3f& direction, float length,
                  const zendra::navigation_sizes& sizes);
    // Whether there is ground below the eye of `c`, along the viewpoint's
    // down, and how far below it lies (negative: a little above the eye).
    bool ground_distance(const camera_frame& c, const zendra::navigation_sizes& sizes,
                         const bounding_sphere& world, float& distance);
    // Puts `c` at eye height above the ground below it, up a step or down
    // one, and says so; deeper drops are gravity's (move_held).
    bool settle(camera_frame& c, const zendra::navigation_sizes& sizes,
                const bounding_sphere& world);
    const collision_probe* active_probe = nullptr;
    // How far ahead (along the view) the surface under the pointer lies,
    // through a probe along the pointer's ray; 0 when there is none.
    float depth_under(int x, int y);
    // depth_under at the press that started a pan drag.
    float pan_depth = 0.0f;

    // --- held motion and gravity (motion.cpp) ---

    // The up WALK keeps and gravity pulls against: the bound viewpoint's
    // (camera.h, viewpoint_up).
    vec3f up_direction();
    // A moving key of WALK or FLY coming down or up at `now`.
    void hold_key(int key, bool down, double now);
    // Moves the user as the held keys, a WALK or FLY drag and gravity have
    // it from the last such move to `now`; true when the user moved.
    bool move_held(double now);
    // Whether held motion or a fall goes on, so updates must keep coming.
    bool motion_pending();
    bool key_releases = false;
    std::vector<int> held_keys;
    // A left drag in WALK or FLY steers like a joystick from where it began.
    bool drag_steering = false;
    int drag_x = 0;
    int drag_y = 0;
    // When held motion or gravity last moved the user; 0 when neither did.
    double motion_time = 0.0;
    float fall_speed = 0.0f;
    // Where gravity last found the user standing, so that it looks again
    // only once the view moved (a key, Home, another viewpoint, a script).
    const void* rest_viewpoint = nullptr;
    mat4f rest_placement;
    bool falling = false;
    // set_viewpoint's part while a probe is active.
    void load_probe_view();
};

}  // namespace zendra::gl
