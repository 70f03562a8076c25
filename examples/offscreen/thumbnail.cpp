// thumbnail WORLD IMAGE [SIDE]: a square picture of a world from the
// iso view, framed tightly, as a part catalogue shows it.
#include <cstdlib>
#include <iostream>

#include "zendra/offscreen.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: thumbnail WORLD IMAGE [SIDE]\n";
        return 2;
    }
    const int side = argc == 4 ? std::atoi(argv[3]) : 256;
    if (side < 1 || side > 16384) {
        std::cerr << "thumbnail: SIDE must be from 1 to 16384\n";
        return 2;
    }
    try {
        zendra::offscreen::world world = zendra::offscreen::world::open(argv[1]);
        for (const std::string& w : world.warnings()) std::cerr << w << '\n';
        zendra::offscreen::options o;
        o.width = o.height = static_cast<unsigned int>(side);
        o.view = "iso";
        world.render_to_file(o, argv[2]);
        std::cout << "wrote " << argv[2] << '\n';
        return 0;
    } catch (const zendra::offscreen::load_error& e) {
        std::cerr << e.what() << '\n';  // file:line:column: error: ...
    } catch (const std::exception& e) {
        std::cerr << "thumbnail: " << e.what() << '\n';
    }
    return 1;
}
