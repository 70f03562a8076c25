// Where a click on an Anchor leads: its first url, as a viewpoint of the
// current world ("#Name"), a local world (relative to the current one,
// perhaps with "#Name" for the viewpoint to bind there), or a remote url,
// which is refused and never fetched. Pure string work.
#pragma once

#include <string>
#include <vector>

namespace zendra::events {

struct anchor_link {
    enum kind_type { none, to_viewpoint, world, remote };
    kind_type kind = none;
    std::string url;        // as written
    std::string path;       // the local world's file
    std::string viewpoint;  // the Viewpoint to bind, empty for the first
};

anchor_link link_of(const std::vector<std::string>& urls, const std::string& base_url);

}  // namespace zendra::events
