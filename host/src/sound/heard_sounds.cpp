/*
 * Builds the list of sounds an output should play from the Sounds placed in a world. A placement
 * without an active clip drops out; the others get a gain worked out in the Sound's own
 * coordinates and a direction in the listener's. The arrays of priorities and gains run parallel
 * to the candidates, so an index from choose_voices means the same sound in all three.
 */
#include "sound/heard_sounds.h"

#include "field_access.h"
#include "sound/audio_clip.h"
#include "sound/sound_field.h"

namespace zendra::sound {

namespace {

// The point multiplies from the left, so in a matrix product the left factor acts first.
vec3f point_through(const vec3f& p, const mat4f& m) {
    vec3f q = p;
    q *= m;
    return q;
}

sound_shape shape_of(const node& sound) {
    sound_shape s;
    s.location = field_or(sound, "location", s.location);
    s.direction = field_or(sound, "direction", s.direction);
    s.min_front = field_or(sound, "minFront", s.min_front);
    s.min_back = field_or(sound, "minBack", s.min_back);
    s.max_front = field_or(sound, "maxFront", s.max_front);
    s.max_back = field_or(sound, "maxBack", s.max_back);
    s.intensity = field_or(sound, "intensity", s.intensity);
    return s;
}

}  // namespace

std::vector<heard_sound> hear(const events::event_model& model,
                              const std::vector<placed_sound>& sounds,
                              const mat4f& listener_world, std::size_t voices) {
    std::vector<heard_sound> candidates;
    std::vector<float> priority, gain;
    const mat4f world_listener = listener_world.inverse();
    for (const placed_sound& p : sounds) {
        if (!p.sound) continue;
        const node* clip = child_node(*p.sound, "source");
        clip_playing where;
        if (!clip || !playing(model, *clip, where)) continue;
        const sound_shape shape = shape_of(*p.sound);
        // The ellipsoids are the Sound's own, scaled and turned with it.
        const vec3f listener = point_through(vec3f(), listener_world * p.world.inverse());
        heard_sound h;
        h.sound = p.sound;
        h.path = where.path;
        h.offset = where.offset;
        h.pitch = where.pitch;
        h.loop = where.loop;
        h.gain = gain_at(shape, listener);
        if (field_or(*p.sound, "spatialize", true)) {
            const vec3f at = point_through(point_through(shape.location, p.world), world_listener);
            h.direction = at.normalize();
        }
        // A Sound placed twice (DEF/USE) is heard where it is loudest.
        bool louder_elsewhere = false;
        // With gains 0.3 then 0.8, the first entry is set to 0 and choose_voices later drops it,
        // as it drops silent sounds. On equal gains the earlier placement stays.
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].sound != p.sound) continue;
            if (gain[i] < h.gain) gain[i] = 0.0f;  // that place gives way
            else louder_elsewhere = true;
        }
        if (louder_elsewhere) continue;
        priority.push_back(field_or(*p.sound, "priority", 0.0f));
        gain.push_back(h.gain);
        candidates.push_back(std::move(h));
    }
    std::vector<heard_sound> out;
    // The indices are distinct, so each candidate is moved from at most once.
    for (std::size_t i : choose_voices(priority, gain, voices))
        out.push_back(std::move(candidates[i]));
    return out;
}

}  // namespace zendra::sound
