/*
 * Compares each escaped message with the last one and merely counts a match, reporting the count
 * before a different message goes out.
 */
#include "messages/repeats.h"

#include "messages/message_text.h"

namespace zendra::messages {

void repeat_filter::send_to(sink out) {
    flush();
    // Forgotten so that the new sink gets a message the old one just had.
    last_.clear();
    out_ = std::move(out);
}

void repeat_filter::operator()(const std::string& message) {
    std::string text = escape_controls(message);
    if (text == last_) {
        ++repeats_;
        return;
    }
    flush();
    if (out_) out_(text);
    last_ = std::move(text);
}

void repeat_filter::flush() {
    if (repeats_ == 0) return;
    const std::size_t n = repeats_;
    repeats_ = 0;
    if (out_) out_("... repeated " + std::to_string(n) + (n == 1 ? " time" : " times"));
}

}  // namespace zendra::messages
