// Messages on their way to the user, with runs of one message collapsed:
// a world that fails the same way every frame or every event prints the
// message once, then "... repeated N times" when another message comes or
// the run ends, instead of a line per failure without end.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zendra::messages {

class repeat_filter {
public:
    using sink = std::function<void(const std::string&)>;

    explicit repeat_filter(sink out = {}) : out_(std::move(out)) {}
    ~repeat_filter() { flush(); }

    repeat_filter(const repeat_filter&) = delete;
    repeat_filter& operator=(const repeat_filter&) = delete;

    // Where messages go from now on (what is pending is flushed first).
    void send_to(sink out);
    // Passes `message` on, escaped, unless it is the one passed last.
    void operator()(const std::string& message);
    // Says how often the last message came again, if it did.
    void flush();

private:
    sink out_;
    std::string last_;
    std::size_t repeats_ = 0;
};

}  // namespace zendra::messages
