"""The zendra module as a Python program uses it: arrays of the right shape
and colours, worlds rendered many times, errors as exceptions with the
place of the fault, and renders that let other threads run."""
import os
import tempfile
import threading
import unittest

try:
    import numpy
except ImportError:  # pragma: no cover - the build said so
    numpy = None

import zendra

RED_BOX = """#VRML V2.0 utf8
Viewpoint { position 0 0 10 }
Shape { appearance Appearance { material Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } }
        geometry Box { size 2 2 2 } }
"""


@unittest.skipIf(numpy is None, "numpy is not installed")
class Module(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.box = os.path.join(self.dir.name, "box.wrl")
        with open(self.box, "w") as f:
            f.write(RED_BOX)

    def tearDown(self):
        self.dir.cleanup()

    def test_render_returns_rgba_rows_top_first(self):
        a = zendra.render(self.box, size=(40, 30), aa=0)
        self.assertIsInstance(a, numpy.ndarray)
        self.assertEqual(a.dtype, numpy.uint8)
        self.assertEqual(a.shape, (30, 40, 4))
        self.assertEqual(list(a[15, 20]), [255, 0, 0, 255])
        self.assertEqual(list(a[0, 0]), [0, 0, 0, 255])
        self.assertTrue(a.flags["C_CONTIGUOUS"])
        # Positional size, as the signature reads.
        self.assertEqual(zendra.render(self.box, (8, 6)).shape, (6, 8, 4))

    def test_a_world_renders_many_views_and_times(self):
        w = zendra.World(self.box)
        front = w.render(size=(32, 32), aa=0)
        iso = w.render(size=(32, 32), aa=0, view="iso")
        self.assertFalse(numpy.array_equal(front, iso))
        self.assertTrue(numpy.array_equal(w.render(size=(32, 32), aa=0), front))
        clear = w.render(size=(32, 32), background="transparent")
        self.assertEqual(clear[0, 0, 3], 0)
        blue = w.render(size=(32, 32), background=(0, 0, 1))
        self.assertEqual(list(blue[0, 0]), [0, 0, 255, 255])
        png = w.render_png(size=(32, 32))
        self.assertEqual(png[:4], b"\x89PNG")
        out = os.path.join(self.dir.name, "box.png")
        w.save(out, size=(32, 32))
        with open(out, "rb") as f:
            self.assertEqual(f.read(), png)
        self.assertEqual(w.warnings, [])

    def test_errors_name_the_place_of_the_fault(self):
        broken = os.path.join(self.dir.name, "broken.wrl")
        with open(broken, "w") as f:
            f.write("#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 }\n")
        with self.assertRaises(zendra.LoadError) as caught:
            zendra.render(broken)
        self.assertTrue(str(caught.exception).startswith(broken + ":3:1: error:"), caught.exception)
        with self.assertRaises(zendra.LoadError):
            zendra.World(os.path.join(self.dir.name, "missing.wrl"))
        w = zendra.World.from_string(RED_BOX, "box.wrl")
        for bad in (dict(view="sideways"), dict(viewpoint="NOWHERE"), dict(size=(0, 4))):
            with self.assertRaises(zendra.RenderError, msg=str(bad)):
                w.render(**bad)
        with self.assertRaises(ValueError):
            w.render(background="purple")

    def test_rendering_lets_other_threads_run(self):
        w = zendra.World(self.box)
        done = threading.Event()

        def work():
            w.render(size=(1024, 1024), aa=4)
            done.set()

        steps = 0
        t = threading.Thread(target=work)
        t.start()
        while not done.is_set():
            steps += 1
        t.join()
        # With the GIL held through the render this loop would not run at all
        # while it draws.
        self.assertGreater(steps, 1000)


if __name__ == "__main__":
    unittest.main()
