// VRML 1.0's MatrixTransform as a VRML97 Transform: any affine matrix is
// a rotation after a scale along rotated axes (the polar decomposition),
// which is what a Transform's rotation, scale and scaleOrientation say.
// Pure arithmetic, apart from the translation that uses it.
#pragma once

#include <vector>

#include "zendra/basetypes.h"

namespace zendra::vrml1 {

struct transform_parts {
    vec3f translation;
    rotation orientation;        // Transform's rotation
    vec3f scale{1.0f, 1.0f, 1.0f};
    rotation scale_orientation;  // the axes the scale acts along
    bool projective = false;     // the matrix had a projective part, which is dropped
};

// The parts of the 4x4 matrix `m`, 16 numbers row by row for row vectors
// (p' = p M, the translation in the last row), as VRML 1.0 writes it.
transform_parts decompose_matrix(const std::vector<float>& m);

// The rotation of a 3x3 orthonormal matrix of determinant 1, given for
// column vectors (q = R p), row by row.
rotation rotation_from_matrix(const double r[3][3]);

}  // namespace zendra::vrml1
