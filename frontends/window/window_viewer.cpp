// The window front end on freeglut.
#include "window/window_viewer.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <iostream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <thread>

#include "window/pointer_label.h"
#include "zendra/browser.h"
#include "zendra/node.h"
#include "zendra/scene.h"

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
constexpr unsigned char help_keys[] = {'h', '?'};
constexpr unsigned char key_print_view = 'p';
constexpr unsigned char key_status = 's';
constexpr unsigned char key_all_problems = 'e';
constexpr unsigned char key_dismiss_problems = 'x';
const std::string start_hint = "h: help  |  ";
// While busy the window's events are taken this often; the frame rate is
// averaged over this long.
constexpr auto busy_event_interval = std::chrono::milliseconds(50);
constexpr double rate_period_seconds = 1.0;
// A preparation looks at the clock once in this many objects.
constexpr long objects_per_clock_look = 32;
// A long wait says so at once, then again every progress_interval; the
// end of the wait is noticed within finish_poll.
constexpr auto progress_interval = std::chrono::milliseconds(200);
constexpr auto finish_poll = std::chrono::milliseconds(5);
// freeglut reports the wheel as these buttons, one press a notch.
constexpr int wheel_away = 3;
constexpr int wheel_towards = 4;
constexpr unsigned char key_quit = 'q';
constexpr unsigned char first_printable = ' ';
constexpr int highest_button = 2;  // left, middle, right; the wheel comes as 3 and 4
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
    glutKeyboardUpFunc(on_keyboard_up);
    glutSpecialFunc(on_special);
    glutSpecialUpFunc(on_special_up);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
    glutPassiveMotionFunc(on_passive_motion);
    resize(width, height);
    // Every key that goes down is told when it comes up: WALK and FLY
    // move while a key is held.
    set_key_releases(true);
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

void window_viewer::redraw() {
    // Before a scene is given nothing clears the frame for the message.
    if (!browser()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    start_counting();
    viewer::redraw();
}

void window_viewer::present_frame() {
    stop_counting();
    count_frame();
    const std::string viewpoint = viewpoint_description();
    const std::string title = window_title(shown_file(), viewpoint);
    if (title != title_) {
        title_ = title;
        glutSetWindowTitle(title.c_str());
    }
    frame_status status;
    status.viewpoint = viewpoint;
    status.mode = navigation_name(navigation());
    status.frames_per_second = shown_rate_ > 0.0 ? shown_rate_ : frame_rate();
    status.shapes = shapes_shown_;
    status.primitives = primitives_shown_;

    overlay_content overlay;
    overlay.help = help_;
    // The hint leads the status line until the first key.
    if (status_shown_) overlay.status = (hint_ ? start_hint : "") + status_line(status);
    overlay.message = message_;
    if (!problems_dismissed_ && !problems_.empty()) {
        overlay.problems.lines = problems_;
        overlay.problems.count = problem_count(errors_, warnings_);
        overlay.problems.all = all_problems_;
    }
    const int width = static_cast<int>(window_width), height = static_cast<int>(window_height);
    draw_overlay(overlay, width, height);
    draw_pointer_label(label_, pointer_x_, pointer_y_, width, height);
    glutSwapBuffers();
}

void window_viewer::count_frame() {
    // The time a frame takes, averaged over about the last second of
    // frames: each weighs by the time since the one before, so a window
    // that draws rarely shows its last frame's rate.
    const auto now = std::chrono::steady_clock::now();
    const double since = std::chrono::duration<double>(now - rate_since_).count();
    rate_since_ = now;
    const double weight = rate_frames_++ == 0 ? 1.0 : std::min(since / rate_period_seconds, 1.0);
    rate_seconds_ += (frame_time - rate_seconds_) * weight;  // the frame before this one
    if (rate_seconds_ > 0.0) shown_rate_ = 1.0 / rate_seconds_;
}

// The world shown: the one an Anchor led to, else the file given.
std::string window_viewer::shown_file() {
    if (browser() && browser()->scene() && !browser()->scene()->url.empty())
        return browser()->scene()->url;
    return file_;
}

void window_viewer::add_problem(const std::string& line, bool error) {
    // Errors first: they are what stopped the load.
    problems_.insert(error ? problems_.begin() + errors_ : problems_.end(), line);
    ++(error ? errors_ : warnings_);
    problems_dismissed_ = false;
    request_redraw();
}

bool window_viewer::window_key(unsigned char key) {
    switch (key) {
    case key_status: status_shown_ = !status_shown_; break;
    case key_all_problems:
        if (problems_dismissed_) problems_dismissed_ = false;
        else all_problems_ = !all_problems_;
        break;
    case key_dismiss_problems: problems_dismissed_ = true; break;
    default: return false;
    }
    request_redraw();
    return true;
}

void window_viewer::take_events_while_busy() {
    busy_events_ = std::chrono::steady_clock::now();
    glutMainLoopEvent();
    const bool closed = glutGetWindow() != window_;
    if ((quit_asked_ || closed) && quit_while_busy_) quit_while_busy_();
}

void window_viewer::prepare() {
    message_.clear();
    busy_ = true;
    busy_since_ = busy_events_ = std::chrono::steady_clock::now();
    prepared_objects_ = 0;
    without_exceptions([&] { redraw(); });
    busy_ = false;
    title_.clear();  // the next frame puts the title back
    if (glutGetWindow() != window_) return;
    // What came meanwhile: the window's size, a frame asked for.
    resize(static_cast<unsigned int>(std::max(glutGet(GLUT_WINDOW_WIDTH), 0)),
           static_cast<unsigned int>(std::max(glutGet(GLUT_WINDOW_HEIGHT), 0)));
    // The frame may be cut short, or the window exposed meanwhile.
    glutPostRedisplay();
    redisplay_after_busy_ = false;
}

long window_viewer::begin_object(const char* id, bool retain) {
    if (busy_ && ++prepared_objects_ % objects_per_clock_look == 0 &&
        std::chrono::steady_clock::now() - busy_events_ >= busy_event_interval) {
        const std::string title = "zendra-view: preparing " + shown_file() + ", " +
                                  std::to_string(prepared_objects_) + " objects...";
        glutSetWindowTitle(title.c_str());
        take_events_while_busy();
    }
    return viewer::begin_object(id, retain);
}

std::string window_viewer::viewpoint_description() {
    if (!browser()) return std::string();
    const zendra::node& vp = browser()->active_viewpoint();
    return vp.get<std::string>("description");
}

void window_viewer::set_file_name(const std::string& file) {
    file_ = file;
    request_redraw();
}

void window_viewer::show_label(std::string text) {
    if (text == label_) return;
    label_ = std::move(text);
    request_redraw();
}

void window_viewer::show_message(const std::string& text) {
    message_ = text;
    // Shown now, before whatever long work follows: a frame of its own.
    redraw();
    glutMainLoopEvent();
}

void window_viewer::print_view() {
    if (!browser()) return;
    const viewpoint_node& vp = browser()->active_viewpoint();
    vec3f position, scale;
    rotation orientation;
    (vp.navigation_matrix() * vp.viewpoint_matrix()).transformation(position, orientation, scale);
    std::cout << "view position " << position.x << ' ' << position.y << ' ' << position.z
              << " orientation " << orientation.x << ' ' << orientation.y << ' '
              << orientation.z << ' ' << orientation.angle << " mode "
              << navigation_name(navigation()) << std::endl;
}

bool window_viewer::show_while(const std::string& text, const std::function<bool()>& finished) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto next_message = start;
    bool open = true, shown = false;
    busy_ = true;
    while (!finished()) {
        if (open && glutGetWindow() != window_) open = false;  // closed by the user
        if (open) {
            glutMainLoopEvent();
            if (quit_asked_) {
                if (quit_while_busy_) quit_while_busy_();
                open = false;
            }
            if (open && glutGetWindow() != window_) open = false;
        }
        const auto now = clock::now();
        if (open && now >= next_message) {
            char elapsed[32];
            std::snprintf(elapsed, sizeof elapsed, " %.0f s",
                          std::chrono::duration<double>(now - start).count());
            show_message(text + elapsed);
            shown = true;
            next_message = now + progress_interval;
        }
        std::this_thread::sleep_for(finish_poll);
    }
    busy_ = false;
    if (open && glutGetWindow() != window_) open = false;
    if (open && shown) show_message("");
    return open;
}

void window_viewer::toggle_help() {
    help_ = !help_;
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
    if (current_ && current_->busy_) {
        current_->redisplay_after_busy_ = true;
        return;
    }
    if (current_) without_exceptions([] { current_->redraw(); });
}

void window_viewer::on_reshape(int width, int height) {
    if (!current_ || current_->busy_) return;  // taken up when no longer busy
    current_->resize(static_cast<unsigned int>(std::max(width, 0)),
                     static_cast<unsigned int>(std::max(height, 0)));
    glutPostRedisplay();
}

void window_viewer::on_keyboard(unsigned char key, int x, int y) {
    if (current_ && current_->busy_) {
        if (key == key_escape || key == key_quit) current_->quit_asked_ = true;
        return;
    }
    if (key == key_escape || key == key_quit) {
        glutLeaveMainLoop();
        return;
    }
    if (current_ && current_->hint_) {
        current_->hint_ = false;
        current_->request_redraw();
    }
    if (current_ && current_->window_key(key)) return;
    if (key == key_print_view) {
        if (current_) current_->print_view();
        return;
    }
    for (unsigned char h : help_keys)
        if (key == h) {
            if (current_) current_->toggle_help();
            return;
        }
    // Control characters (Ctrl+A is 1, ...) would alias the navigation
    // keys, which only the special-key callback may send.
    if (key < first_printable) return;
    if (current_) current_->send(key_press, key, x, y);
}

void window_viewer::on_keyboard_up(unsigned char key, int x, int y) {
    if (!current_ || current_->busy_ || key < first_printable) return;
    // Shift may have changed while the key was down (A pressed, a let go):
    // both cases of a letter come up.
    const int lower = std::tolower(key), upper = std::toupper(key);
    current_->send(key_release, lower, x, y);
    if (upper != lower) current_->send(key_release, upper, x, y);
}

void window_viewer::on_special_up(int key, int x, int y) {
    if (!current_ || current_->busy_) return;
    const int code = key_code_for_special(key);
    if (code >= 0) current_->send(key_release, code, x, y);
}

void window_viewer::on_special(int key, int x, int y) {
    if (current_ && current_->busy_) return;
    if (current_ && current_->hint_) {
        current_->hint_ = false;
        current_->request_redraw();
    }
    if (key == GLUT_KEY_F1) {
        if (current_) current_->toggle_help();
        return;
    }
    const int code = key_code_for_special(key);
    if (code >= 0 && current_) current_->send(key_press, code, x, y);
}

void window_viewer::on_mouse(int button, int state, int x, int y) {
    if (!current_ || current_->busy_) return;
    if (button == wheel_away || button == wheel_towards) {
        if (state == GLUT_DOWN) current_->send(mouse_wheel, button == wheel_away ? 1 : -1, x, y);
        return;
    }
    if (button < 0 || button > highest_button) return;
    current_->send(state == GLUT_DOWN ? button_press : button_release, button, x, y);
}

void window_viewer::on_motion(int x, int y) {
    if (current_ && !current_->busy_) current_->send(mouse_drag, 0, x, y);
}

void window_viewer::on_passive_motion(int x, int y) {
    if (current_ && !current_->busy_) current_->send(mouse_move, 0, x, y);
}

void window_viewer::on_timer(int generation) {
    if (!current_ || generation != current_->timer_generation_) return;
    if (current_->busy_) {
        // Not inside a frame: the clock goes on once it is done.
        glutTimerFunc(static_cast<unsigned int>(finish_poll.count()), on_timer, generation);
        return;
    }
    // An update cut short scheduled no next one: keep the clock going.
    if (!without_exceptions([] { current_->update(zendra::browser::current_time()); }))
        current_->schedule_update(longest_update_delay);
}

}  // namespace zendra::window
