// The window front end on freeglut.
#include "window/window_viewer.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <new>
#include <stdexcept>

#include "window/pointer_label.h"
#include "zendra/browser.h"

namespace zendra::window {

namespace {

using viewer = zendra::gl::viewer;

struct special_key {
    int glut_key;
    int code;
};

// The cursor-key block, in the order of the viewer's key codes.
constexpr special_key special_keys[] = {
    {GLUT_KEY_HOME, viewer::key_home},
    {GLUT_KEY_LEFT, viewer::key_left},
    {GLUT_KEY_UP, viewer::key_up},
    {GLUT_KEY_RIGHT, viewer::key_right},
    {GLUT_KEY_DOWN, viewer::key_down},
    {GLUT_KEY_PAGE_UP, viewer::key_page_up},
    {GLUT_KEY_PAGE_DOWN, viewer::key_page_down},
};

// Indexed by cursor_style.
constexpr int cursor_shapes[] = {
    GLUT_CURSOR_LEFT_ARROW,  // cursor_default
    GLUT_CURSOR_INFO,        // cursor_sensitive: a pointing hand
    GLUT_CURSOR_CYCLE,       // cursor_rotate
    GLUT_CURSOR_UP_DOWN,     // cursor_zoom
    GLUT_CURSOR_CROSSHAIR,   // cursor_pan
};

constexpr unsigned char key_escape = 27;
constexpr unsigned char key_quit = 'q';
constexpr unsigned char first_printable = ' ';
constexpr int highest_button = 2;  // left, middle, right; wheel steps are not buttons here
// Updates are never put off longer than this, so a scene whose clock
// reports a long delay still has its events processed promptly.
constexpr double longest_update_delay = 1.0;
constexpr double milliseconds_per_second = 1000.0;

// Runs one callback's work. Nothing may be thrown back into freeglut's C
// frames: what the work throws (memory running out, above all) is told on
// standard error, that one event or frame is lost, and the window goes on.
template <class Work>
bool without_exceptions(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        std::cerr << "zendra-view: out of memory; this frame or event is dropped\n";
    } catch (const std::exception& e) {
        std::cerr << "zendra-view: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "zendra-view: unknown failure; this frame or event is dropped\n";
    }
    return false;
}

}  // namespace

int key_code_for_special(int glut_key) {
    for (const special_key& k : special_keys)
        if (k.glut_key == glut_key) return k.code;
    return -1;
}

int glut_cursor_for(viewer::cursor_style style) {
    const int index = static_cast<int>(style);
    if (index < 0 || index >= static_cast<int>(std::size(cursor_shapes)))
        return GLUT_CURSOR_LEFT_ARROW;
    return cursor_shapes[index];
}

window_viewer* window_viewer::current_ = nullptr;

window_viewer::window_viewer(const std::string& title, unsigned int width,
                             unsigned int height) {
    if (current_) throw std::runtime_error("only one window viewer at a time");
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 1;
        char name[] = "zendra-view";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    }
    // Closing the window ends run() instead of the whole process, so that
    // the program can clean up and exit normally.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    // Multisampled for smooth edges, where the display offers such visuals.
    constexpr unsigned int plain_mode = GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH;
    glutInitDisplayMode(plain_mode | GLUT_MULTISAMPLE);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) glutInitDisplayMode(plain_mode);
    glutInitWindowSize(static_cast<int>(width), static_cast<int>(height));
    window_ = glutCreateWindow(title.c_str());
    if (window_ <= 0) throw std::runtime_error("cannot open a window");
    current_ = this;

    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutKeyboardFunc(on_keyboard);
    glutSpecialFunc(on_special);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
    glutPassiveMotionFunc(on_passive_motion);
    resize(width, height);
}

window_viewer::~window_viewer() {
    // The window is already gone when the user closed it.
    if (glutGet(GLUT_INIT_STATE) && glutGetWindow() == window_) glutDestroyWindow(window_);
    current_ = nullptr;
}

void window_viewer::request_redraw() { glutPostRedisplay(); }

void window_viewer::change_cursor(cursor_style style) {
    // Picking sets the cursor at every motion; only changes need reach X.
    if (style == cursor_) return;
    cursor_ = style;
    glutSetCursor(glut_cursor_for(style));
}

void window_viewer::present_frame() {
    draw_pointer_label(label_, pointer_x_, pointer_y_, int(window_width), int(window_height));
    glutSwapBuffers();
}

void window_viewer::show_label(std::string text) {
    if (text == label_) return;
    label_ = std::move(text);
    request_redraw();
}

void window_viewer::schedule_update(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    seconds = std::min(seconds, longest_update_delay);
    ++timer_generation_;
    glutTimerFunc(static_cast<unsigned int>(std::lround(seconds * milliseconds_per_second)),
                  on_timer, timer_generation_);
}

void window_viewer::run() {
    update(zendra::browser::current_time());
    glutMainLoop();
}

void window_viewer::send(event_type event, int what, int x, int y) {
    event_info e{event, what, x, y};
    if (event != key_press) {
        pointer_x_ = x;
        pointer_y_ = y;
    }
    without_exceptions([&] { input(&e); });
}

void window_viewer::on_display() {
    if (current_) without_exceptions([] { current_->redraw(); });
}

void window_viewer::on_reshape(int width, int height) {
    if (!current_) return;
    current_->resize(static_cast<unsigned int>(std::max(width, 0)),
                     static_cast<unsigned int>(std::max(height, 0)));
    glutPostRedisplay();
}

void window_viewer::on_keyboard(unsigned char key, int x, int y) {
    if (key == key_escape || key == key_quit) {
        glutLeaveMainLoop();
        return;
    }
    // Control characters (Ctrl+A is 1, ...) would alias the navigation
    // keys, which only the special-key callback may send.
    if (key < first_printable) return;
    if (current_) current_->send(key_press, key, x, y);
}

void window_viewer::on_special(int key, int x, int y) {
    const int code = key_code_for_special(key);
    if (code >= 0 && current_) current_->send(key_press, code, x, y);
}

void window_viewer::on_mouse(int button, int state, int x, int y) {
    if (!current_ || button < 0 || button > highest_button) return;
    current_->send(state == GLUT_DOWN ? button_press : button_release, button, x, y);
}

void window_viewer::on_motion(int x, int y) {
    if (current_) current_->send(mouse_drag, 0, x, y);
}

void window_viewer::on_passive_motion(int x, int y) {
    if (current_) current_->send(mouse_move, 0, x, y);
}

void window_viewer::on_timer(int generation) {
    if (!current_ || generation != current_->timer_generation_) return;
    // An update cut short scheduled no next one: keep the clock going.
    if (!without_exceptions([] { current_->update(zendra::browser::current_time()); }))
        current_->schedule_update(longest_update_delay);
}

}  // namespace zendra::window
