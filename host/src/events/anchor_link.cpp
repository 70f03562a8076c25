/*
 * Turns an Anchor's url list into one link by sorting its first non-empty url into a kind; later
 * urls are not tried.
 */
#include "events/anchor_link.h"

#include "zendra/vrml_reader.h"

namespace zendra::events {

anchor_link link_of(const std::vector<std::string>& urls, const std::string& base_url) {
    anchor_link l;
    for (const std::string& u : urls) {
        if (u.empty()) continue;
        l.url = u;
        const std::size_t hash = u.find('#');
        // "a.wrl#Top" has its hash at 5, which gives the viewpoint "Top".
        if (hash != std::string::npos) l.viewpoint = u.substr(hash + 1);
        if (hash == 0) {
            l.kind = l.viewpoint.empty() ? anchor_link::none : anchor_link::to_viewpoint;
            return l;
        }
        l.path = resolve_url(base_url, u);
        l.kind = l.path.empty() ? anchor_link::remote : anchor_link::world;
        return l;
    }
    return l;
}

}  // namespace zendra::events
