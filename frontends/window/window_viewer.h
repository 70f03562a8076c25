// The window front end: a viewer in a GLUT window (freeglut), double
// buffered RGBA with a depth buffer. GLUT's callbacks become the viewer's
// redraw, resize and input; the viewer's four hooks become GLUT calls.
//
// GLUT has one event loop and global callbacks, so one window_viewer at a
// time; all of it runs on the thread that calls run().
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "window/overlay.h"
#include "zendra/gl/viewer.h"

namespace zendra::window {

// The viewer's navigation key for a GLUT special key; -1 for a special key
// with no command.
int key_code_for_special(int glut_key);
// The GLUT cursor shape shown for a cursor style.
int glut_cursor_for(zendra::gl::viewer::cursor_style style);

class window_viewer : public zendra::gl::viewer {
public:
    // Initialises GLUT (the display comes from the environment, as for any
    // X program), opens the window and makes its context current. Throws
    // std::runtime_error when no window can be opened.
    window_viewer(const std::string& title, unsigned int width, unsigned int height);
    ~window_viewer() override;

    window_viewer(const window_viewer&) = delete;
    window_viewer& operator=(const window_viewer&) = delete;

    void request_redraw() override;
    void change_cursor(cursor_style style) override;
    // Draws the overlay (help, status, message) and the pointer's label
    // over the frame, then swaps.
    void present_frame() override;
    void schedule_update(double seconds) override;
    void redraw() override;

    // The file shown, for the title; empty for the built-in scene.
    void set_file_name(const std::string& file);
    // A text shown beside the pointer on every frame until replaced (an
    // Anchor's description, the name of the sensor under the pointer);
    // empty for none.
    void show_label(std::string text);
    // A message in the middle of the window, shown at once (the window's
    // events are handled meanwhile); empty hides it.
    void show_message(const std::string& text);
    // Waits until `finished` returns true, showing `text` and the seconds
    // gone by, a few times a second. False when the user closed the window
    // meanwhile (`finished` is still waited for).
    // q or Escape meanwhile ends the wait at once, as closing does.
    bool show_while(const std::string& text, const std::function<bool()>& finished);
    bool help_shown() const { return help_; }

    // A message of loading (an error when `error`), shown over the scene
    // with the others: the first few and a count, the key e for all of
    // them, x to dismiss them.
    void add_problem(const std::string& line, bool error);
    // Draws the first frame of a new scene (compiling all of it), taking
    // the window's events meanwhile: q or Escape then leaves the program
    // at once, and the title tells how far it has come.
    void prepare();
    // Called, in place of returning, when the user asks to quit while the
    // window waits or prepares; it must not come back.
    void on_quit_while_busy(std::function<void()> quit) { quit_while_busy_ = std::move(quit); }

    long begin_object(const char* id, bool retain = false) override;

    // Shows the browser's scene until the window is closed or Escape or q
    // is pressed. The browser must be attached to this viewer.
    void run();

private:
    static void on_display();
    static void on_reshape(int width, int height);
    static void on_keyboard(unsigned char key, int x, int y);
    static void on_keyboard_up(unsigned char key, int x, int y);
    static void on_special(int key, int x, int y);
    static void on_special_up(int key, int x, int y);
    static void on_mouse(int button, int state, int x, int y);
    static void on_motion(int x, int y);
    static void on_passive_motion(int x, int y);
    static void on_timer(int generation);

    void send(event_type event, int what, int x, int y);
    void toggle_help();
    // The window's own keys (help, status line, messages); true when `key` was one.
    bool window_key(unsigned char key);
    // While busy (waiting, preparing): handles the events that came, q
    // and Escape quitting at once.
    void take_events_while_busy();
    void count_frame();
    std::string shown_file();
    // The key p: the view as a line on standard output, for a Viewpoint
    // to be written from it (and for scripts that drive the window).
    void print_view();
    std::string viewpoint_description();
    void start_counting();
    void stop_counting();

    int window_ = 0;
    // Only the latest scheduled update may fire: picking calls update too,
    // and each call schedules another timer.
    int timer_generation_ = 0;
    cursor_style cursor_ = cursor_default;
    std::string label_;
    int pointer_x_ = 0;  // where the pointer was last seen
    int pointer_y_ = 0;

    bool help_ = false;
    bool status_shown_ = true;
    // "h: help" until the first key.
    bool hint_ = true;
    std::string file_, title_, message_;
    std::vector<std::string> problems_;
    int errors_ = 0, warnings_ = 0;
    bool all_problems_ = false, problems_dismissed_ = false;
    // Busy: a wait or a preparation takes events itself; GLUT's callbacks
    // then only note what came. quit_asked_: q or Escape came meanwhile.
    bool busy_ = false, quit_asked_ = false, redisplay_after_busy_ = false;
    std::function<void()> quit_while_busy_;
    std::chrono::steady_clock::time_point busy_since_, busy_events_;
    long prepared_objects_ = 0;
    // The frame rate, averaged over about a second of frames: when the
    // last frame was presented, how many were, the average frame time.
    std::chrono::steady_clock::time_point rate_since_;
    long rate_frames_ = 0;
    double rate_seconds_ = 0.0, shown_rate_ = 0.0;
    long shapes_shown_ = 0;
    long primitives_shown_ = -1;
    // The pipeline-statistics query that counts primitives (0: none).
    unsigned int primitive_query_ = 0;
    bool query_checked_ = false;

    static window_viewer* current_;
};

}  // namespace zendra::window
