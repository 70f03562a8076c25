// One read of a world: the messages, the limits and the files already
// read, shared by the main file and every file it inlines or takes
// EXTERNPROTOs from.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vrml/proto.h"
#include "zendra/vrml_reader.h"

namespace zendra::vrml {

// The limits that keep hostile files from exhausting the stack or memory.
constexpr int max_nesting_depth = 1000;              // nodes and PROTO bodies inside each other
constexpr int max_file_depth = 16;                   // Inlines and EXTERNPROTOs inside each other
// Nodes PROTO instances may make in one read: a base plus an allowance
// per byte read, since a real world's expansions grow with its text while
// a hostile one's grow exponentially.
constexpr std::size_t expanded_nodes_base = 200000;
constexpr std::size_t expanded_nodes_per_byte = 64;
constexpr std::size_t max_inflated_bytes = std::size_t(1) << 30;  // a gzip file's contents
constexpr std::size_t max_file_bytes = std::size_t(1) << 30;      // a file as it is read
constexpr std::size_t max_warnings = 1000;  // then one note that more were dropped

// Reads a whole regular file of at most max_file_bytes into `out`; empty
// when it did, else why not.
std::string read_whole_file(const std::string& path, std::string& out);

struct parsed_file {
    std::shared_ptr<zendra::scene> scene;
    std::map<std::string, proto_ptr, std::less<>> protos;  // its top-level PROTOs
    std::string first_proto;                               // the first of them, for urls without '#'
};

class session {
public:
    std::vector<diagnostic> diagnostics;
    std::size_t expansion_budget = expanded_nodes_base;
    // PROTOs the main text may use without declaring them: those of the
    // world a script's text is read in.
    std::map<std::string, proto_ptr, std::less<>> known_protos;

    void warn(const std::string& file, int line, int column, std::string message);
    void fail(const std::string& file, int line, int column, std::string message);

    // Reads and parses the file at `path` with its Inlines; the same file
    // is read once per session. Null (with a warning placed at `file`,
    // `line`, `column` of the reference) when it cannot be read, is not
    // VRML97, or is already being read further up (a cycle).
    std::shared_ptr<const parsed_file> load(const std::string& path, const std::string& file,
                                            int line, int column);

    // Parses one world's text (the whole file, header included, plain or
    // gzip-compressed); null after an error.
    std::shared_ptr<const parsed_file> parse_text(std::string_view text, const std::string& name);

    // Nested files report their errors as warnings: they do not stop the
    // world that refers to them.
    bool nested() const { return open_.size() > 1; }

private:
    std::size_t warnings_ = 0;
    std::vector<std::string> open_;  // files being read, outermost first
    std::map<std::string, std::shared_ptr<const parsed_file>> done_;
};

}  // namespace zendra::vrml

namespace zendra {
struct proto_scope {
    std::map<std::string, vrml::proto_ptr, std::less<>> protos;
};
}  // namespace zendra
