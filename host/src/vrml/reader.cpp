// The entry points of the VRML97 reader.
#include "zendra/vrml_reader.h"

#include "messages/message_text.h"
#include "stack/deep_stack.h"
#include "vrml/session.h"

namespace zendra {

std::string diagnostic::to_string() const {
    const std::string place =
        line > 0 ? ":" + std::to_string(line) + ":" + std::to_string(column) : std::string();
    return messages::escape_controls(file + place + ": " + (severity == error ? "error: " : "warning: ") +
                                     message);
}

namespace {
// Moves the diagnostics out of the session, so call it last. A null `f` adds no scene, but its
// messages are still returned.
read_result finish(vrml::session& s, const std::shared_ptr<const vrml::parsed_file>& f) {
    read_result r;
    if (f) r.scene = f->scene;
    r.diagnostics = std::move(s.diagnostics);
    // A scene is only handed out with no error in it.
    for (const diagnostic& d : r.diagnostics)
        if (d.severity == diagnostic::error) r.scene = nullptr;
    return r;
}
}  // namespace

// Every read runs on a stack sized for the nesting limit, whatever stack
// the caller has.
read_result read_vrml_file(const std::string& path) {
    return stack::on_deep_stack([&] {
        vrml::session s;
        auto f = s.load(path, path, 0, 0);
        return finish(s, f);
    });
}

read_result read_vrml_string(std::string_view text, const std::string& name) {
    return read_vrml_string(text, name, nullptr);
}

read_result read_vrml_string(std::string_view text, const std::string& name, const proto_scope* protos) {
    return stack::on_deep_stack([&] {
        vrml::session s;
        if (protos) s.known_protos = protos->protos;
        auto f = s.parse_text(text, name);
        return finish(s, f);
    });
}

std::shared_ptr<const proto_scope> read_proto_scope(const std::string& path) {
    return stack::on_deep_stack([&]() -> std::shared_ptr<const proto_scope> {
        vrml::session s;
        auto f = s.load(path, path, 0, 0);
        if (!f) return nullptr;
        auto scope = std::make_shared<proto_scope>();
        scope->protos = f->protos;
        return scope;
    });
}

}  // namespace zendra
