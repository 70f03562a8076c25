// zendra-glfw: a window-system layer for zendra::gl::viewer on GLFW, in one
// file, written from the contract in include/zendra/gl/viewer.h alone. It
// shows a VRML97 world and prints each TouchSensor event; with --trace it
// also prints one line for each hook the viewer calls and, after each
// frame, where the camera stands, so that a test can watch the contract.
//
//   zendra-glfw [scene.wrl] [--size WxH] [--trace]
//
// Exit status: 0 when the window is closed (or Escape is pressed), 1 when
// the file cannot be read or no window opens, 2 for bad arguments.
#include <GLFW/glfw3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "zendra/browser.h"
#include "zendra/gl/viewer.h"
#include "zendra/scene.h"
#include "zendra/vrml_reader.h"

namespace {

using zendra::gl::viewer;

class glfw_viewer : public viewer {
public:
    glfw_viewer(GLFWwindow* window, bool trace) : window_(window), trace_(trace) {
        cursors_ = {nullptr,  // the window's default arrow
                    glfwCreateStandardCursor(GLFW_HAND_CURSOR),
                    glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR),
                    glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR),
                    glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR)};
    }
    ~glfw_viewer() override {
        for (GLFWcursor* c : cursors_)
            if (c) glfwDestroyCursor(c);
    }

    // The hooks note what is asked and return; the loop below acts on it.
    void request_redraw() override {
        redraw_wanted = true;
        say("request_redraw");
    }
    void change_cursor(cursor_style style) override {
        if (style >= 0 && style < static_cast<int>(cursors_.size()))
            glfwSetCursor(window_, cursors_[style]);
        say("change_cursor " + std::to_string(style));
    }
    void present_frame() override {
        glfwSwapBuffers(window_);
        say("present_frame");
    }
    void schedule_update(double seconds) override {
        // A delay from now: kept on GLFW's own steady clock.
        next_update = glfwGetTime() + seconds;
        say("schedule_update " + std::to_string(seconds));
    }

    void redraw() override {
        redraw_wanted = false;
        viewer::redraw();
        if (trace_ && browser()) {
            const zendra::viewpoint_node& vp = browser()->active_viewpoint();
            zendra::vec3f position, scale;
            zendra::rotation orientation;
            (vp.navigation_matrix() * vp.viewpoint_matrix())
                .transformation(position, orientation, scale);
            std::printf("frame position=%.3f %.3f %.3f\n", position.x, position.y, position.z);
            std::fflush(stdout);
        }
    }

    // Window events into event_info, in framebuffer pixels.
    void send(event_type type, int what, double x, double y) {
        int window_w = 1, window_h = 1, frame_w = 1, frame_h = 1;
        glfwGetWindowSize(window_, &window_w, &window_h);
        glfwGetFramebufferSize(window_, &frame_w, &frame_h);
        event_info e{type, what, static_cast<int>(x * frame_w / window_w),
                     static_cast<int>(y * frame_h / window_h)};
        input(&e);
    }

    bool redraw_wanted = false;
    double next_update = 0.0;
    int buttons_held = 0;
    double wheel_turned = 0.0;  // notches not yet sent

private:
    void say(const std::string& line) {
        if (!trace_) return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    GLFWwindow* window_;
    bool trace_;
    std::array<GLFWcursor*, 5> cursors_;
};

// The viewer of a window; null once it is gone, when events are dropped.
glfw_viewer* of(GLFWwindow* w) { return static_cast<glfw_viewer*>(glfwGetWindowUserPointer(w)); }

// GLFW numbers the buttons left 0, right 1, middle 2; the viewer by place.
int viewer_button(int glfw_button) {
    switch (glfw_button) {
        case GLFW_MOUSE_BUTTON_LEFT: return viewer::left_button;
        case GLFW_MOUSE_BUTTON_MIDDLE: return viewer::middle_button;
        case GLFW_MOUSE_BUTTON_RIGHT: return viewer::right_button;
        default: return -1;
    }
}

// The keys that are not characters; characters come through on_char.
int viewer_key(int glfw_key) {
    switch (glfw_key) {
        case GLFW_KEY_HOME: return viewer::key_home;
        case GLFW_KEY_LEFT: return viewer::key_left;
        case GLFW_KEY_UP: return viewer::key_up;
        case GLFW_KEY_RIGHT: return viewer::key_right;
        case GLFW_KEY_DOWN: return viewer::key_down;
        case GLFW_KEY_PAGE_UP: return viewer::key_page_up;
        case GLFW_KEY_PAGE_DOWN: return viewer::key_page_down;
        default: return -1;
    }
}

void on_key(GLFWwindow* w, int key, int, int action, int) {
    if (action == GLFW_RELEASE) return;
    if (key == GLFW_KEY_ESCAPE) {
        glfwSetWindowShouldClose(w, GLFW_TRUE);
        return;
    }
    const int code = viewer_key(key);
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    if (code >= 0 && of(w)) of(w)->send(viewer::key_press, code, x, y);
}

void on_char(GLFWwindow* w, unsigned int codepoint) {
    if (codepoint == 'q') {
        glfwSetWindowShouldClose(w, GLFW_TRUE);
        return;
    }
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    if (codepoint < 128 && of(w)) of(w)->send(viewer::key_press, static_cast<int>(codepoint), x, y);
}

void on_button(GLFWwindow* w, int button, int action, int) {
    const int b = viewer_button(button);
    glfw_viewer* v = of(w);
    if (b < 0 || !v) return;
    v->buttons_held += action == GLFW_PRESS ? 1 : -1;
    if (v->buttons_held < 0) v->buttons_held = 0;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    v->send(action == GLFW_PRESS ? viewer::button_press : viewer::button_release, b, x, y);
}

void on_motion(GLFWwindow* w, double x, double y) {
    glfw_viewer* v = of(w);
    if (!v) return;
    v->send(v->buttons_held > 0 ? viewer::mouse_drag : viewer::mouse_move, 0, x, y);
}

// The wheel in whole notches, positive away from the user; a touchpad's
// fractions are added up until they make one.
void on_scroll(GLFWwindow* w, double, double dy) {
    glfw_viewer* v = of(w);
    if (!v) return;
    v->wheel_turned += dy;
    const int notches = static_cast<int>(v->wheel_turned);
    if (notches == 0) return;
    v->wheel_turned -= notches;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    v->send(viewer::mouse_wheel, notches, x, y);
}

void on_framebuffer_size(GLFWwindow* w, int width, int height) {
    glfw_viewer* v = of(w);
    if (!v) return;
    v->resize(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    v->redraw_wanted = true;
}

void on_refresh(GLFWwindow* w) {
    if (glfw_viewer* v = of(w)) v->redraw_wanted = true;
}

void print_sensor_event(const zendra::sensor_event& e) {
    std::string name = "(none)";
    if (e.sensor) name = e.sensor->name().empty() ? e.sensor->type().name : e.sensor->name();
    std::printf("sensor %s isOver=%d isActive=%d\n", name.c_str(), e.is_over ? 1 : 0,
                e.is_active ? 1 : 0);
    std::fflush(stdout);
}

struct options {
    std::string file;
    int width = 640, height = 480;
    bool trace = false;
};

bool parse(int argc, char** argv, options& o, std::string& why) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trace") {
            o.trace = true;
        } else if (arg == "--size" && i + 1 < argc) {
            char extra = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &o.width, &o.height, &extra) != 2 ||
                o.width < 1 || o.height < 1 || o.width > 16384 || o.height > 16384) {
                why = std::string("bad size '") + argv[i] + "'";
                return false;
            }
        } else if (!arg.empty() && arg[0] != '-' && o.file.empty()) {
            o.file = arg;
        } else {
            why = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    std::string why;
    if (!parse(argc, argv, o, why)) {
        std::cerr << "zendra-glfw: " << why << "\nusage: zendra-glfw [scene.wrl] [--size WxH] "
                  << "[--trace]\n";
        return 2;
    }
    auto world = std::make_shared<zendra::scene>();
    if (!o.file.empty()) {
        const zendra::read_result result = zendra::read_vrml_file(o.file);
        for (const zendra::diagnostic& d : result.diagnostics) std::cerr << d.to_string() << '\n';
        if (!result.ok()) return 1;
        world = result.scene;
    }

    // 1. The window and its context, current on this thread.
    if (!glfwInit()) {
        std::cerr << "zendra-glfw: cannot initialise GLFW\n";
        return 1;
    }
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow* window =
        glfwCreateWindow(o.width, o.height, ("zendra-glfw " + o.file).c_str(), nullptr, nullptr);
    if (!window) {
        std::cerr << "zendra-glfw: cannot open a window\n";
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    {
        // 2. The viewer; 3. its size in framebuffer pixels.
        glfw_viewer view(window, o.trace);
        glfwSetWindowUserPointer(window, &view);
        int fw = 0, fh = 0;
        glfwGetFramebufferSize(window, &fw, &fh);
        view.resize(static_cast<unsigned int>(fw), static_cast<unsigned int>(fh));
        glfwSetKeyCallback(window, on_key);
        glfwSetCharCallback(window, on_char);
        glfwSetMouseButtonCallback(window, on_button);
        glfwSetCursorPosCallback(window, on_motion);
        glfwSetScrollCallback(window, on_scroll);
        glfwSetFramebufferSizeCallback(window, on_framebuffer_size);
        glfwSetWindowRefreshCallback(window, on_refresh);

        // 4. The browser and the world; 5. the first update.
        zendra::browser browser;
        browser.attach(&view);
        browser.set_scene(world);
        browser.on_sensor_event(print_sensor_event);
        view.update(zendra::browser::current_time());

        while (!glfwWindowShouldClose(window)) {
            if (view.redraw_wanted) view.redraw();
            const double wait = view.next_update - glfwGetTime();
            if (wait > 0)
                glfwWaitEventsTimeout(wait);
            else
                glfwPollEvents();
            if (glfwGetTime() >= view.next_update) view.update(zendra::browser::current_time());
        }

        // Teardown: the world's lists and textures back while the context
        // lives, then the browser, then the viewer.
        browser.set_scene(nullptr);
        browser.attach(nullptr);
        glfwSetWindowUserPointer(window, nullptr);
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
