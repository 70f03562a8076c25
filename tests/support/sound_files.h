// Sound files for the tests: a sine tone written as 16-bit PCM WAV, and
// the loudness of a recording (OpenAL Soft's wave-file output, 16-bit
// stereo) over stretches of time, channel by channel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zendra::test {

inline void put_le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono tone of `hertz` lasting `seconds`, as a WAV file's bytes.
inline std::string tone_wav(double seconds, double hertz = 440.0, int rate = 22050,
                            double amplitude = 0.4) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::string out = "RIFF";
    put_le(out, 36 + frames * 2, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, 1, 2);  // mono
    put_le(out, static_cast<std::uint32_t>(rate), 4);
    put_le(out, static_cast<std::uint32_t>(rate * 2), 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * i / rate);
        put_le(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(v))), 2);
    }
    return out;
}

// One second of middle C at 120 bpm, 96 ticks a quarter note, as a
// standard MIDI file's bytes.
inline std::string one_second_of_midi() {
    std::string midi = "MThd";
    midi += std::string("\0\0\0\6\0\0\0\1\0\x60", 10);
    const std::string track("\0\xc0\0\0\x90\x3c\x70\x81\x40\x80\x3c\0\0\xff\x2f\0", 16);
    midi += "MTrk" + std::string("\0\0\0", 3) + static_cast<char>(track.size()) + track;
    return midi;
}

struct recording {
    int rate = 0;
    std::vector<std::int16_t> left, right;

    // Root mean square of one channel from `from` to `to` seconds.
    double loudness(const std::vector<std::int16_t>& channel, double from, double to) const {
        const std::size_t a = static_cast<std::size_t>(std::max(0.0, from) * rate);
        const std::size_t b = std::min(channel.size(), static_cast<std::size_t>(to * rate));
        if (b <= a) return 0.0;
        double sum = 0.0;
        for (std::size_t i = a; i < b; ++i) sum += double(channel[i]) * channel[i];
        return std::sqrt(sum / double(b - a));
    }
    double seconds() const { return rate ? double(left.size()) / rate : 0.0; }
};

// Reads a 16-bit stereo recording; the data runs to the end of the file
// (a writer stopped early may not have told its size).
inline recording read_recording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    recording r;
    const std::size_t fmt = d.find("fmt ");
    const std::size_t data = d.find("data");
    if (fmt == std::string::npos || data == std::string::npos || d.size() < fmt + 24) return r;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::memcpy(&channels, d.data() + fmt + 10, 2);
    std::memcpy(&rate, d.data() + fmt + 12, 4);
    std::memcpy(&bits, d.data() + fmt + 22, 2);
    if (channels != 2 || bits != 16) return r;
    r.rate = static_cast<int>(rate);
    for (std::size_t at = data + 8; at + 4 <= d.size(); at += 4) {
        std::int16_t l, rr;
        std::memcpy(&l, d.data() + at, 2);
        std::memcpy(&rr, d.data() + at + 2, 2);
        r.left.push_back(l);
        r.right.push_back(rr);
    }
    return r;
}

}  // namespace zendra::test
