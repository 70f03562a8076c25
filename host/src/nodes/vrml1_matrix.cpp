/*
 * Splits a 4x4 matrix for row vectors into the translation, rotation, scale and scale axes of a
 * Transform. decompose_matrix divides by the last element, takes the translation from the last row
 * and transposes the linear part into L. The eigenvectors of L^T L are the scale axes and the
 * square roots of its eigenvalues the scales; what remains of L once the scale is divided out is
 * the rotation. That remainder is made orthonormal before rotation_from_matrix reads an axis and
 * an angle from it, since the reading holds only for a proper rotation.
 */
#include "nodes/vrml1_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zendra::vrml1 {

namespace {

using mat3 = double[3][3];

// `out` must be another array than `a` and `b`: its entries are written while theirs are still
// being read.
void multiply(const mat3 a, const mat3 b, mat3 out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

double determinant(const mat3 a) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Eigenvalues `d` and eigenvectors (the columns of `v`) of the symmetric
// matrix `s`, by Jacobi rotations.
void symmetric_eigen(const mat3 s, double d[3], mat3 v) {
    mat3 a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a[i][j] = s[i][j];
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    for (int sweep = 0; sweep < 50; ++sweep) {
        // Each sweep shrinks the part off the diagonal. The bound of 50 sweeps ends the loop for
        // input that never gets there, such as a NaN, for which the test below is always false.
        const double off = std::abs(a[0][1]) + std::abs(a[0][2]) + std::abs(a[1][2]);
        if (off < 1e-300) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (std::abs(a[p][q]) < 1e-300) continue;
                // `t` is the tangent of the smaller angle that zeroes a[p][q], at most 45 degrees.
                // With a[p][p] = a[q][q] = 2 and a[p][q] = 1, theta is 0 and t is 1, and the two
                // diagonal entries become 1 and 3.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double sn = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - sn * akq;
                    a[k][q] = sn * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - sn * aqk;
                    a[q][k] = sn * apk + c * aqk;
                }
                // `v` gathers the same column rotations, so column i of `v` stays the eigenvector
                // of d[i]. The pairs come out in no sorted order.
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - sn * vkq;
                    v[k][q] = sn * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) d[i] = a[i][i];
}

// Makes the columns of `r` orthonormal (Gram-Schmidt), for a matrix that
// should be a rotation but lost precision to a nearly flat scale.
void orthonormalise(mat3 r) {
    double c[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c[j][i] = r[i][j];
    auto normalise = [](double* x, const double* fallback) {
        const double l = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (l < 1e-12) std::copy(fallback, fallback + 3, x);
        else for (int i = 0; i < 3; ++i) x[i] /= l;
    };
    static const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    normalise(c[0], ex);
    double dot = c[1][0] * c[0][0] + c[1][1] * c[0][1] + c[1][2] * c[0][2];
    for (int i = 0; i < 3; ++i) c[1][i] -= dot * c[0][i];
    // The fallback must not lie along the first column, or nothing would be left after the second
    // subtraction: y serves unless the first column is itself nearly y.
    normalise(c[1], std::abs(c[0][1]) < 0.9 ? ey : ex);
    dot = c[1][0] * c[0][0] + c[1][1] * c[0][1] + c[1][2] * c[0][2];
    for (int i = 0; i < 3; ++i) c[1][i] -= dot * c[0][i];
    normalise(c[1], ex);
    // The cross product makes the determinant 1 whatever the third column held, so a column lost
    // to a flat scale is rebuilt here.
    c[2][0] = c[0][1] * c[1][2] - c[0][2] * c[1][1];
    c[2][1] = c[0][2] * c[1][0] - c[0][0] * c[1][2];
    c[2][2] = c[0][0] * c[1][1] - c[0][1] * c[1][0];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) r[i][j] = c[j][i];
}

// Whether a double may become a float: past their range the conversion
// is undefined.
bool fits_float(double x) { return std::isfinite(x) && std::abs(x) <= double(std::numeric_limits<float>::max()); }

}  // namespace

rotation rotation_from_matrix(const double r[3][3]) {
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // Rounding can push the value just past 1, where acos gives NaN.
    const double cos_angle = std::clamp((trace - 1.0) / 2.0, -1.0, 1.0);
    const double angle = std::acos(cos_angle);
    double x = r[2][1] - r[1][2], y = r[0][2] - r[2][0], z = r[1][0] - r[0][1];
    double len = std::sqrt(x * x + y * y + z * z);
    if (angle < 1e-9) return rotation(0.0f, 0.0f, 1.0f, 0.0f);
    if (len < 1e-6) {
        // Near a half turn the skew part vanishes: the axis is read from
        // the diagonal, its signs from the symmetric part.
        x = std::sqrt(std::max(0.0, (r[0][0] + 1.0) / 2.0));
        y = std::sqrt(std::max(0.0, (r[1][1] + 1.0) / 2.0));
        z = std::sqrt(std::max(0.0, (r[2][2] + 1.0) / 2.0));
        // The largest component is taken as positive and the others get their signs from its
        // products with them. A half turn about (0.6, -0.8, 0) comes out as (-0.6, 0.8, 0), which
        // is the same turn.
        if (x >= y && x >= z) {
            y = std::copysign(y, r[0][1] + r[1][0]);
            z = std::copysign(z, r[0][2] + r[2][0]);
        } else if (y >= z) {
            x = std::copysign(x, r[0][1] + r[1][0]);
            z = std::copysign(z, r[1][2] + r[2][1]);
        } else {
            x = std::copysign(x, r[0][2] + r[2][0]);
            y = std::copysign(y, r[1][2] + r[2][1]);
        }
        len = std::sqrt(x * x + y * y + z * z);
    }
    return rotation(float(x / len), float(y / len), float(z / len), float(angle));
}

transform_parts decompose_matrix(const std::vector<float>& m) {
    transform_parts parts;
    if (m.size() != 16) return parts;
    double w = m[15];
    parts.projective = m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || w == 0.0;
    if (w == 0.0 || !std::isfinite(w)) w = 1.0;
    const double t[3] = {m[12] / w, m[13] / w, m[14] / w};
    if (!fits_float(t[0]) || !fits_float(t[1]) || !fits_float(t[2])) return transform_parts{};
    parts.translation = vec3f(float(t[0]), float(t[1]), float(t[2]));
    // Column-vector form of the linear part: the transpose of the rows.
    mat3 l;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) l[i][j] = m[static_cast<std::size_t>(j * 4 + i)] / w;
    // L = R P, P = sqrt(L^T L) = V diag(s) V^T.
    mat3 ltl;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ltl[i][j] = l[0][i] * l[0][j] + l[1][i] * l[1][j] + l[2][i] * l[2][j];
    double d[3];
    mat3 v;
    symmetric_eigen(ltl, d, v);
    // An eigenvector may be negated freely; turning one makes `v` a proper rotation, which
    // rotation_from_matrix needs for the scale axes.
    if (determinant(v) < 0)
        for (int i = 0; i < 3; ++i) v[i][2] = -v[i][2];
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = std::sqrt(std::max(d[i], 0.0));
    // R = L V diag(1/s) V^T
    mat3 lv, r, vt;
    multiply(l, v, lv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The floor keeps an axis of scale zero from dividing by zero. Its direction is then
            // missing from `r`, which orthonormalise fills in.
            lv[i][j] /= std::max(s[j], 1e-12);
            vt[i][j] = v[j][i];
        }
    multiply(lv, vt, r);
    // A mirror: the rotation turns proper and the scale takes the sign.
    if (determinant(l) < 0) {
        // Negating both factors leaves their product as it was. For a mirror in x, diag(-1, 1, 1),
        // the rotation becomes diag(1, -1, -1), a half turn about x, and the scale (-1, -1, -1).
        for (auto& row : r)
            for (double& x : row) x = -x;
        for (double& x : s) x = -x;
    }
    orthonormalise(r);
    if (!fits_float(s[0]) || !fits_float(s[1]) || !fits_float(s[2])) return transform_parts{};
    parts.orientation = rotation_from_matrix(r);
    parts.scale = vec3f(float(s[0]), float(s[1]), float(s[2]));
    parts.scale_orientation = rotation_from_matrix(v);
    return parts;
}

}  // namespace zendra::vrml1
