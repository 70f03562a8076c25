#include "zendra/face_crossings.h"

#include <algorithm>
#include <cmath>

namespace zendra {

namespace {

struct point2 {
    double x, y;
};

double cross(const point2& o, const point2& a, const point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Strictly inside both segments: touching ends and collinear overlaps are
// no crossing the sweep has to split.
bool cross_properly(const point2& a, const point2& b, const point2& c, const point2& d) {
    const double d1 = cross(a, b, c), d2 = cross(a, b, d);
    const double d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

bool crosses_itself_too_often(const std::vector<vec3f>& corners, std::size_t max_crossings,
                              std::size_t max_work) {
    const std::size_t n = corners.size();
    if (n < 4) return false;
    // Newell's normal: its largest component is the axis to look along.
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const vec3f& p = corners[i];
        const vec3f& q = corners[(i + 1) % n];
        nx += double(p.y - q.y) * (p.z + q.z);
        ny += double(p.z - q.z) * (p.x + q.x);
        nz += double(p.x - q.x) * (p.y + q.y);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    std::vector<point2> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vec3f& c = corners[i];
        if (az >= ax && az >= ay) p[i] = {c.x, c.y};
        else if (ay >= ax) p[i] = {c.z, c.x};
        else p[i] = {c.y, c.z};
    }
    double lx = p[0].x, hx = p[0].x, ly = p[0].y, hy = p[0].y;
    for (const point2& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;  // no such vertex is swept
        lx = std::min(lx, q.x), hx = std::max(hx, q.x), ly = std::min(ly, q.y), hy = std::max(hy, q.y);
    }
    // About one edge a cell for a face of short edges.
    const std::size_t side = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::sqrt(static_cast<double>(n))), 1, 512);
    const double wx = (hx - lx) / side, wy = (hy - ly) / side;
    auto cell_x = [&](double x) {
        return wx > 0 ? std::min(side - 1, static_cast<std::size_t>((x - lx) / wx)) : std::size_t{0};
    };
    auto cell_y = [&](double y) {
        return wy > 0 ? std::min(side - 1, static_cast<std::size_t>((y - ly) / wy)) : std::size_t{0};
    };
    std::vector<std::vector<std::size_t>> cells(side * side);
    std::size_t work = 0;
    // Each edge goes into the cells it passes through, walked along it
    // (at most 2 side of them), so that long edges cost no more than that.
    for (std::size_t e = 0; e < n; ++e) {
        const point2& a = p[e];
        const point2& b = p[(e + 1) % n];
        std::size_t x = cell_x(a.x), y = cell_y(a.y);
        const std::size_t end_x = cell_x(b.x), end_y = cell_y(b.y);
        const double dx = b.x - a.x, dy = b.y - a.y;
        const int step_x = dx > 0 ? 1 : -1, step_y = dy > 0 ? 1 : -1;
        // The part of the edge after which it enters the next column, row.
        auto next_line = [](double from, double low, double width, std::size_t cell, int step) {
            return low + width * static_cast<double>(cell + (step > 0 ? 1 : 0)) - from;
        };
        double t_x = dx != 0 && wx > 0 ? next_line(a.x, lx, wx, x, step_x) / dx : 2.0;
        double t_y = dy != 0 && wy > 0 ? next_line(a.y, ly, wy, y, step_y) / dy : 2.0;
        const double dt_x = dx != 0 && wx > 0 ? wx / std::fabs(dx) : 2.0;
        const double dt_y = dy != 0 && wy > 0 ? wy / std::fabs(dy) : 2.0;
        for (std::size_t steps = 0; steps <= 2 * side + 2; ++steps) {
            cells[y * side + x].push_back(e);
            if (++work > max_work) return false;
            if (x == end_x && y == end_y) break;
            if (t_x < t_y) {
                if ((step_x > 0 && x + 1 >= side) || (step_x < 0 && x == 0)) break;
                x = static_cast<std::size_t>(static_cast<long>(x) + step_x);
                t_x += dt_x;
            } else {
                if ((step_y > 0 && y + 1 >= side) || (step_y < 0 && y == 0)) break;
                y = static_cast<std::size_t>(static_cast<long>(y) + step_y);
                t_y += dt_y;
            }
        }
    }
    std::size_t crossings = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::vector<std::size_t>& in = cells[c];
        for (std::size_t i = 0; i < in.size(); ++i)
            for (std::size_t j = i + 1; j < in.size(); ++j) {
                if (++work > max_work) return false;
                const std::size_t e = in[i], f = in[j];
                const std::size_t gap = e > f ? e - f : f - e;
                if (gap == 1 || gap == n - 1) continue;  // they meet at a corner
                const point2 &a = p[e], &b = p[(e + 1) % n], &q = p[f], &r = p[(f + 1) % n];
                if (!cross_properly(a, b, q, r)) continue;
                // Counted in every cell the two edges share: a face is
                // only ever called tangled sooner, and an outline that does
                // not cross itself (the faces VRML97 allows) still counts 0.
                if (++crossings > max_crossings) return true;
            }
    }
    return false;
}

}  // namespace zendra
