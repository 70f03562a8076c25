// Sounds played through OpenAL: one source a heard sound, one buffer a
// file (decoded once and kept), the listener at the origin looking down
// -z, each source placed relative to it. OpenAL's own distance model is
// off: the gain comes attenuated from the Sound's ellipsoids.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "zendra/sound_output.h"

namespace zendra::sound {

class openal_output final : public sound_output {
public:
    // Plays on the default device (OpenAL Soft follows ALSOFT_CONF and its
    // configuration files), opened when the first sound is heard. Without
    // one, says so once through `warn` and stays silent.
    explicit openal_output(std::function<void(const std::string&)> warn);
    ~openal_output() override;

    openal_output(const openal_output&) = delete;
    openal_output& operator=(const openal_output&) = delete;

    bool has_device();  // opens it when not yet tried
    void play(const std::vector<heard_sound>& sounds) override;
    std::size_t voices() const override;

private:
    void open();
    struct device;
    std::unique_ptr<device> d_;
};

}  // namespace zendra::sound
