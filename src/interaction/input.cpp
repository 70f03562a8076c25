// Window events into viewer commands: the dispatch of input and the key
// commands.
#include "zendra/gl/viewer.h"

#include <iterator>

#include "core/gl.h"
#include "interaction/navigation_modes.h"
#include "interaction/trackball.h"
#include "zendra/browser.h"
#include "zendra/event.h"
#include "zendra/navigation_sizes.h"

namespace zendra::gl {

namespace {

// The rotation keys drag the trackball by a tenth of a unit, well inside
// its sphere part: about 0.1606 rad a press.
constexpr float key_drag_near = 0.45f;
constexpr float key_drag_far = 0.55f;
// EXAMINE: Up and Down zoom as a drag of a tenth of the window height
// (about a fifth of the way to the centre); the side keys pan by a
// twentieth of it.
constexpr float key_zoom = 0.1f;
constexpr float key_pan = 0.05f;
// WALK and FLY: a press moves half a second at the navigation speed and
// turns or tilts by the rotation keys' angle.
constexpr float key_travel_seconds = 0.5f;
constexpr float key_turn = 0.1606f;
// The wheel zooms like the keys, a notch at a time.
constexpr float wheel_zoom = key_zoom;

enum class cycle { previous, next };

// The viewpoint before or after `active` in `list`, wrapping at the ends;
// null when `active` is not in the list.
viewpoint_node* neighbour(const std::list<viewpoint_node*>& list,
                          const viewpoint_node* active, cycle direction) {
    auto it = list.begin();
    while (it != list.end() && *it != active) ++it;
    if (it == list.end()) return nullptr;
    if (direction == cycle::next) {
        ++it;
        return it == list.end() ? list.front() : *it;
    }
    return it == list.begin() ? list.back() : *std::prev(it);
}

void bind(viewpoint_node& vp) {
    zendra::node& n = vp;
    auto* listener =
        dynamic_cast<field_value_listener<sfbool>*>(&n.event_listener("set_bind"));
    if (listener) listener->deliver_event(sfbool(true), zendra::browser::current_time());
}

}  // namespace

void viewer::input(event_info* e) {
    if (!e) return;
    switch (e->event) {
    case key_press:
        handleKey(e->what);
        break;
    case key_release:
        hold_key(e->what, false, zendra::browser::current_time());
        break;
    case mouse_move:
        checkSensitive(e->x, e->y, mouse_move);
        break;
    case button_press:
    case button_release:
        handleButton(e);
        break;
    case mouse_drag:
        handleMouseDrag(e->x, e->y);
        break;
    case mouse_wheel:
        if (navigation() != navigate_none) zoom(static_cast<float>(e->what) * wheel_zoom);
        break;
    }
    // A steering drag, or a walker the event lifted off the ground, moves
    // by the clock from now on.
    if (motion_pending()) schedule_update(0.0);
}

void viewer::navigate_by_key(int key) {
    const navigation_mode mode = navigation();
    if (mode == navigate_none || !browser()) return;
    if (mode == navigate_examine) {
        switch (key) {
        case key_left: pan(key_pan, 0.0f); break;
        case key_right: pan(-key_pan, 0.0f); break;
        case 'A': pan(0.0f, -key_pan); break;
        case 'Z': pan(0.0f, key_pan); break;
        case key_up: zoom(key_zoom); break;
        case key_down: zoom(-key_zoom); break;
        case ',': rotate(trackball(key_drag_far, 0.0f, key_drag_near, 0.0f)); break;   // about +y
        case '.': rotate(trackball(key_drag_near, 0.0f, key_drag_far, 0.0f)); break;   // about -y
        case 'a': rotate(trackball(0.0f, key_drag_near, 0.0f, key_drag_far)); break;   // about +x
        case 'z': rotate(trackball(0.0f, key_drag_far, 0.0f, key_drag_near)); break;   // about -x
        }
        return;
    }
    const float stride =
        fit_navigation_sizes(browser()->active_navigation_info(), browser()->world_bounds())
            .speed *
        key_travel_seconds;
    switch (key) {
    case key_up: travel(stride); break;
    case key_down: travel(-stride); break;
    case key_left:
    case ',': turn(key_turn); break;
    case key_right:
    case '.': turn(-key_turn); break;
    case 'a': tilt(key_turn); break;
    case 'z': tilt(-key_turn); break;
    case 'A': step(0.0f, stride, 0.0f); break;
    case 'Z': step(0.0f, -stride, 0.0f); break;
    }
}

void viewer::handleKey(int key) {
    switch (key) {
    case key_home:
    case 'r':
        reset_user_navigation();
        break;

    // Navigation, as the mode has it.
    case key_left:
    case key_right:
    case key_up:
    case key_down:
    case 'A':
    case 'Z':
    case ',':
    case '.':
    case 'a':
    case 'z':
        if (key_releases &&
            (navigation() == navigate_walk || navigation() == navigate_fly))
            hold_key(key, true, zendra::browser::current_time());
        else
            navigate_by_key(key);
        break;
    case 'm':
        if (browser())
            set_navigation(next_navigation_mode(navigation(),
                                                browser()->active_navigation_info().type(),
                                                browser()->active_navigation_info().written("type")));
        break;

    // Viewpoints.
    case key_page_up:
    case key_page_down:
        if (browser()) {
            viewpoint_node* chosen =
                neighbour(browser()->viewpoints(), &browser()->active_viewpoint(),
                          key == key_page_down ? cycle::next : cycle::previous);
            if (chosen) bind(*chosen);
        }
        request_redraw();
        break;

    // Display toggles.
    case 'b':
        blend_enabled = !blend_enabled;
        display_changed();
        request_redraw();
        break;
    case 'd':
        draw_bounding_spheres = !draw_bounding_spheres;
        display_changed();
        request_redraw();
        break;
    case 'l':
        lighting_enabled = !lighting_enabled;
        display_changed();
        request_redraw();
        break;
    case 'L':
        // The headlight is the bound NavigationInfo's: the walk reads it
        // from there for every frame.
        if (browser()) {
            navigation_info_node& info = browser()->active_navigation_info();
            info.set("headlight", field_data(!info.headlight()));
        }
        request_redraw();
        break;
    case 't':
        texture_mapping_enabled = !texture_mapping_enabled;
        display_changed();
        request_redraw();
        break;
    case 'w':
        // The frame reset applies it; the selection pass always fills.
        wireframe = !wireframe;
        display_changed();
        request_redraw();
        break;

    default:
        break;
    }
}

}  // namespace zendra::gl
