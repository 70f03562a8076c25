/*
 * Builds the text of a VRML97 world by appending to one string, and works out where its middle
 * part lands in a window. Boxes and balls are collected as points and triangle indices in a mesh,
 * and append_shape turns a finished mesh into a Shape node. part_model_world writes the viewpoint,
 * the named appearances, the board and then the placements; the appearances must come ahead of the
 * shapes, since USE can only refer back to a name already defined. part_model_middle uses the same
 * grid and eye distance helpers, so the pixel follows the layout.
 */
#include "part_model.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace zendra::bench {

namespace {

constexpr float pi = 3.14159265f;
constexpr float field_of_view = 0.785398f;  // the Viewpoint's default
constexpr float placement_spacing = 1.0f;
constexpr float framing_margin = 1.05f;
constexpr int board_cells = 40;             // the board: 40 x 40 quads
// A ball comes to 48 points and 64 triangles: 8 at each pole and 16 in each of the three bands
// between.
constexpr int ball_segments = 8, ball_rings = 5;

// The materials, each DEF'd once as an Appearance.
const char* const materials[][2] = {
    {"BOARD", "diffuseColor 0.1 0.4 0.15 specularColor 0.1 0.1 0.1"},
    {"BODY", "diffuseColor 0.15 0.15 0.17 shininess 0.3"},
    {"PIN", "diffuseColor 0.7 0.7 0.72 specularColor 0.9 0.9 0.9 shininess 0.8"},
    {"BALL", "diffuseColor 0.8 0.8 0.82 specularColor 1 1 1 shininess 0.9"},
    {"CAP", "diffuseColor 0.6 0.45 0.2"},
};

// Indices are zero-based over the whole mesh, so several boxes or balls can be added to one. If
// there are normals, there has to be one per point: append_shape writes no normalIndex, and
// coordIndex then selects both.
struct mesh {
    std::vector<float> points;   // x y z per point
    std::vector<float> normals;  // per point, or empty
    std::vector<int> index;      // three indices and -1 per triangle
    int point_count() const { return int(points.size() / 3); }
    void point(float x, float y, float z) { points.insert(points.end(), {x, y, z}); }
    void triangle(int a, int b, int c) { index.insert(index.end(), {a, b, c, -1}); }
};

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1), each side a grid
// of k x k quads split in two triangles, wound counter-clockwise outside.
void add_box(mesh& m, const float (&lo)[3], const float (&hi)[3], int k) {
    for (int axis = 0; axis < 3; ++axis) {
        // The other two axes follow in cyclic order, which makes u x v point along +axis for all
        // three: for y, u is z and v is x.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            const int first = m.point_count();
            for (int i = 0; i <= k; ++i)
                for (int j = 0; j <= k; ++j) {
                    float p[3];
                    p[axis] = side ? hi[axis] : lo[axis];
                    p[u] = lo[u] + (hi[u] - lo[u]) * float(j) / float(k);
                    p[v] = lo[v] + (hi[v] - lo[v]) * float(i) / float(k);
                    m.point(p[0], p[1], p[2]);
                }
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j) {
                    // The corners go round one quad. With k = 2 a row has 3 points, so the first
                    // quad is 0, 1, 4, 3.
                    const int a = first + i * (k + 1) + j, b = a + 1, c = a + k + 2, d = a + k + 1;
                    // u x v points along +axis: keep that order on the far side.
                    if (side) {
                        m.triangle(a, b, c);
                        m.triangle(a, c, d);
                    } else {
                        m.triangle(a, c, b);
                        m.triangle(a, d, c);
                    }
                }
        }
    }
}

// A ball of radius r at (x, y, z) with smooth normals.
void add_ball(mesh& m, float x, float y, float z, float r) {
    const int first = m.point_count();
    for (int i = 0; i <= ball_rings; ++i) {
        const float polar = pi * float(i) / float(ball_rings);
        for (int j = 0; j < ball_segments; ++j) {
            const float azimuth = 2.0f * pi * float(j) / float(ball_segments);
            const float nx = std::sin(polar) * std::cos(azimuth);
            const float ny = std::sin(polar) * std::sin(azimuth);
            const float nz = std::cos(polar);
            m.point(x + r * nx, y + r * ny, z + r * nz);
            m.normals.insert(m.normals.end(), {nx, ny, nz});
        }
    }
    for (int i = 0; i < ball_rings; ++i)
        for (int j = 0; j < ball_segments; ++j) {
            const int a = first + i * ball_segments + j;
            // The last column wraps to column 0, as no seam column is stored: j = 7 joins points 7
            // and 0 of the row.
            const int b = first + i * ball_segments + (j + 1) % ball_segments;
            const int c = b + ball_segments, d = a + ball_segments;
            // All eight points of a pole's row coincide. In the first band a and b are that one
            // point, and in the last band c and d are, so the triangle that would have no area is
            // left out.
            if (i > 0) m.triangle(a, d, b);
            if (i + 1 < ball_rings) m.triangle(b, d, c);
        }
}

void append_number(std::string& out, float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(v));
    out += text;
}

void append_shape(std::string& out, const char* material, const mesh& m) {
    out += "Shape { appearance USE ";
    out += material;
    out += " geometry IndexedFaceSet {\n coord Coordinate { point [";
    for (std::size_t k = 0; k < m.points.size(); ++k) {
        out += k % 3 ? " " : (k ? ",\n" : "\n");
        append_number(out, m.points[k]);
    }
    out += "] }\n";
    if (!m.normals.empty()) {
        out += " normal Normal { vector [";
        for (std::size_t k = 0; k < m.normals.size(); ++k) {
            out += k % 3 ? " " : (k ? ",\n" : "\n");
            append_number(out, m.normals[k]);
        }
        out += "] }\n";
    }
    out += " coordIndex [";
    for (std::size_t k = 0; k < m.index.size(); ++k) {
        out += k % 4 ? " " : "\n";
        out += std::to_string(m.index[k]);
    }
    out += "] } }\n";
}

// Part types by kind: chip packages with pins, ball-grid arrays, passives.
void append_part(std::string& out, int type) {
    // The remainder by 3 picks the kind and the quotient its size: type 7 is a ball grid with
    // size_step 2, hence 6 x 6 balls. With 24 types size_step runs from 0 to 7.
    const int size_step = type / 3;
    switch (type % 3) {
    case 0: {  // a package with pins along two sides
        mesh body, pins;
        add_box(body, {-0.3f, -0.2f, 0.02f}, {0.3f, 0.2f, 0.18f}, 3 + size_step % 5);
        const int per_side = 2 + 2 * (size_step % 4);
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < per_side; ++k) {
                const float x = -0.27f + 0.54f * (float(k) + 0.5f) / float(per_side);
                const float y = side ? 0.2f : -0.28f;
                add_box(pins, {x - 0.02f, y, 0.0f}, {x + 0.02f, y + 0.08f, 0.05f}, 1);
            }
        append_shape(out, "BODY", body);
        append_shape(out, "PIN", pins);
        break;
    }
    case 1: {  // a ball-grid array
        mesh body, balls;
        add_box(body, {-0.35f, -0.35f, 0.06f}, {0.35f, 0.35f, 0.14f}, 2);
        const int grid = 4 + size_step % 4;
        // With centre height and radius both 0.03, the balls stand on the board and touch the
        // body's underside at 0.06.
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j)
                add_ball(balls, -0.3f + 0.6f * (float(j) + 0.5f) / float(grid),
                         -0.3f + 0.6f * (float(i) + 0.5f) / float(grid), 0.03f, 0.03f);
        append_shape(out, "BODY", body);
        append_shape(out, "BALL", balls);
        break;
    }
    default: {  // a passive: a body between two caps
        mesh body, caps;
        add_box(body, {-0.1f, -0.06f, 0.0f}, {0.1f, 0.06f, 0.1f}, 2);
        // The caps are slightly wider and taller than the body, 0.065 against 0.06 and 0.105
        // against 0.1, so their side and top faces do not lie in one plane with its own.
        add_box(caps, {-0.16f, -0.065f, 0.0f}, {-0.1f, 0.065f, 0.105f}, 1);
        add_box(caps, {0.1f, -0.065f, 0.0f}, {0.16f, 0.065f, 0.105f}, 1);
        append_shape(out, "BODY", body);
        append_shape(out, "CAP", caps);
        break;
    }
    }
}

// Rounds up so that all placements fit: 600 gives 25, whose 625 cells leave the last row empty.
int grid_side(int placements) { return int(std::ceil(std::sqrt(double(placements)))); }

float board_half(int placements) { return 0.5f * float(grid_side(placements)) * placement_spacing; }

// The distance at which half the view's height at z = 0 is 1.05 times the board's half: a half of
// 12.5 gives about 31.7.
float eye_distance(int placements) {
    return framing_margin * board_half(placements) / std::tan(0.5f * field_of_view);
}

}  // namespace

std::string part_model_world(const part_model_options& o) {
    std::string out = "#VRML V2.0 utf8\n";
    const float half = board_half(o.placements);
    out += "Viewpoint { position 0 0 ";
    append_number(out, eye_distance(o.placements));
    out += " }\n";
    for (const auto& m : materials)
        out += std::string("DEF ") + m[0] + " Appearance { material Material { " + m[1] + " } }\n";

    mesh board;
    add_box(board, {-half, -half, -0.1f}, {half, half, 0.0f}, board_cells);
    out += "Transform { children [\n";
    append_shape(out, "BOARD", board);
    out += "] }\n";

    const int side = grid_side(o.placements);
    // Row and column side / 2, the cell that part_model_middle points at: for 600 placements it is
    // 12 * 25 + 12 = 312.
    const int middle = (side / 2) * side + side / 2;
    for (int k = 0; k < o.placements; ++k) {
        const int type = k % o.part_types;
        const float x = (float(k % side) + 0.5f) * placement_spacing - half;
        const float y = (float(k / side) + 0.5f) * placement_spacing - half;
        out += "Transform { translation ";
        append_number(out, x);
        out += " ";
        append_number(out, y);
        out += " 0 rotation 0 0 1 ";
        append_number(out, 0.5f * pi * float(k % 4));
        out += " children [\n";
        const bool sensitive =
            o.sensitive_every > 0 && (k % o.sensitive_every == 0 || k == middle);
        // The sensor covers its sibling geometry. It stays outside the DEF'd group, since inside
        // it would be shared by all placements of the type.
        if (sensitive) out += "TouchSensor {}\n";
        // For these placements k equals type, so a type is defined at its first placement and
        // later ones can refer back to it: with 24 types, placement 24 uses PART0.
        if (k < o.part_types) {
            out += "DEF PART" + std::to_string(type) + " Group { children [\n";
            append_part(out, type);
            out += "] }\n";
        } else {
            out += "USE PART" + std::to_string(type) + "\n";
        }
        out += "] }\n";
    }
    return out;
}

window_pixel part_model_middle(const part_model_options& o, unsigned int size) {
    const int side = grid_side(o.placements);
    const float half = board_half(o.placements);
    // One value serves both axes, since the middle part has the same row and column number. With
    // an odd side it is 0; with a side of 4 it is 0.5.
    const float x = (float(side / 2) + 0.5f) * placement_spacing - half;
    const float part_top = 0.1f;  // about where the parts' bodies are
    const float reach = std::tan(0.5f * field_of_view) * (eye_distance(o.placements) - part_top);
    const float to_pixels = 0.5f * float(size) / reach;
    // Window y runs downward, so the offset is subtracted from the centre there and added for x.
    return {int(0.5f * float(size) + x * to_pixels), int(0.5f * float(size) - x * to_pixels)};
}

}  // namespace zendra::bench
