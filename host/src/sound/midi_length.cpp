// The length of a standard MIDI file, read from its tracks' delta times
// and tempo changes. Only the structure is read; nothing is played.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "sound/clip_file.h"

namespace zendra::sound {

namespace {

constexpr double default_tempo = 500000.0;  // microseconds a quarter note (120 bpm)
constexpr std::size_t max_tracks = 65535;

struct cursor {
    const unsigned char* p;
    const unsigned char* end;
    bool ok = true;

    std::uint32_t take(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            if (p >= end) {
                ok = false;
                return 0;
            }
            v = (v << 8) | *p++;
        }
        return v;
    }
    std::uint32_t variable() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p >= end) {
                ok = false;
                return 0;
            }
            const unsigned char b = *p++;
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80)) return v;
        }
        ok = false;  // longer than four bytes: not a MIDI number
        return v;
    }
    void skip(std::uint32_t n) {
        if (n > static_cast<std::size_t>(end - p)) {
            ok = false;
            p = end;
        } else {
            p += n;
        }
    }
};

// The ticks a track lasts, with its tempo changes (tick -> microseconds
// a quarter note) added to `tempo`.
bool read_track(cursor c, std::uint64_t& length, std::map<std::uint64_t, double>& tempo) {
    std::uint64_t tick = 0;
    unsigned char running = 0;
    while (c.ok && c.p < c.end) {
        tick += c.variable();
        unsigned char status = static_cast<unsigned char>(c.take(1));
        if (!c.ok) break;
        if (status == 0xff) {
            const unsigned char type = static_cast<unsigned char>(c.take(1));
            const std::uint32_t n = c.variable();
            if (type == 0x51 && n == 3) {
                const std::uint32_t microseconds = c.take(3);
                if (microseconds > 0) tempo[tick] = microseconds;
            } else {
                c.skip(n);
            }
            if (type == 0x2f) break;  // end of track
        } else if (status == 0xf0 || status == 0xf7) {
            c.skip(c.variable());
        } else {
            if (status < 0x80) {  // running status: the byte is data
                if (!running) return false;
                --c.p;
                status = running;
            } else {
                running = status;
            }
            const unsigned char kind = status & 0xf0;
            c.skip(kind == 0xc0 || kind == 0xd0 ? 1 : 2);
        }
    }
    length = tick;
    return c.ok || c.p >= c.end;
}

}  // namespace

double midi_seconds(const unsigned char* data, std::size_t size) {
    cursor c{data, data + size};
    if (c.take(4) != 0x4d546864u) return -1.0;  // "MThd"
    const std::uint32_t header = c.take(4);
    if (!c.ok || header < 6) return -1.0;
    c.take(2);  // format
    const std::uint32_t tracks = std::min<std::uint32_t>(c.take(2), max_tracks);
    const std::uint32_t division = c.take(2);
    c.skip(header - 6);
    if (!c.ok || division == 0) return -1.0;

    std::map<std::uint64_t, double> tempo;
    std::uint64_t longest = 0;
    for (std::uint32_t t = 0; t < tracks && c.ok && c.p < c.end; ++t) {
        const std::uint32_t id = c.take(4);
        const std::uint32_t n = c.take(4);
        if (!c.ok) break;
        const std::size_t available = static_cast<std::size_t>(c.end - c.p);
        cursor track{c.p, c.p + std::min<std::size_t>(n, available)};
        c.skip(std::min<std::size_t>(n, available));
        if (id != 0x4d54726bu) continue;  // not "MTrk": skipped, as the format allows
        std::uint64_t length = 0;
        if (read_track(track, length, tempo)) longest = std::max(longest, length);
    }

    if (division & 0x8000) {  // SMPTE: frames a second and ticks a frame
        const int frames = 256 - static_cast<int>((division >> 8) & 0xff);
        const int ticks = static_cast<int>(division & 0xff);
        if (frames <= 0 || ticks <= 0) return -1.0;
        return static_cast<double>(longest) / (frames * ticks);
    }
    // Ticks a quarter note, each stretch at the tempo in force.
    double seconds = 0.0;
    std::uint64_t at = 0;
    double current = default_tempo;
    for (const auto& [tick, microseconds] : tempo) {
        if (tick >= longest) break;
        seconds += static_cast<double>(tick - at) * current / division / 1e6;
        at = tick;
        current = microseconds;
    }
    seconds += static_cast<double>(longest - at) * current / division / 1e6;
    return seconds;
}

}  // namespace zendra::sound
