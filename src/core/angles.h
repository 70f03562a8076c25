// The value of pi the renderer's tables and angle conversions use.
#pragma once

namespace zendra::gl {

// In double precision, as the rim, sphere and band tables are computed.
inline constexpr double pi = 3.141592653589793;
inline constexpr double degrees_per_radian = 180.0 / pi;
// For single-precision angles (field of view, spot cutoff), converted in
// single precision.
inline constexpr float float_degrees_per_radian = 180.0f / static_cast<float>(pi);

}  // namespace zendra::gl
