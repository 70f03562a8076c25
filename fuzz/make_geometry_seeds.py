#!/usr/bin/env python3
"""Writes a few inputs for geometry_fuzz: each operation three times, so
that fuzzing starts from every operation. Run once into fuzz/seeds/geometry
(the files are kept there); run it again after changing how the target
reads its input."""
import os
import random
import sys

out = sys.argv[1]
rng = random.Random(7)
for op in range(7):
    for variant in range(3):
        data = bytearray(rng.getrandbits(8) for _ in range(64 + 160 * variant))
        # FuzzedDataProvider reads integers from the end, bytes from the front.
        data[-1] = rng.getrandbits(8) & 1
        data[-2] = op
        with open(os.path.join(out, "op%d-%d" % (op, variant)), "wb") as f:
            f.write(bytes(data))
