"""The Dask example: a folder of worlds rendered on a LocalCluster, one task
a file, failures named, the same bytes as zendra-render writes."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "dask")
sys.path.insert(0, EXAMPLE)

try:
    import dask.distributed  # noqa: F401
    import render_catalogue
except ImportError:  # pragma: no cover
    render_catalogue = None

BOX = """#VRML V2.0 utf8
Shape { appearance Appearance { material Material { diffuseColor %s } } geometry Box { } }
"""


@unittest.skipIf(render_catalogue is None, "Dask (python3-distributed) is not installed")
class Catalogue(unittest.TestCase):
    def test_a_folder_renders_on_a_local_cluster_as_the_command_line_does(self):
        with tempfile.TemporaryDirectory() as root:
            worlds = os.path.join(root, "in")
            out = os.path.join(root, "out")
            os.makedirs(os.path.join(worlds, "sub"))
            for name, colour in (("red.wrl", "1 0 0"), ("sub/green.wrl", "0 1 0"),
                                 ("twin.wrl", "0 0 1"), ("twin.wrl.gz", None)):
                path = os.path.join(worlds, name)
                if colour is None:
                    import gzip
                    with gzip.open(path, "wt") as f:
                        f.write(BOX % "1 1 0")
                else:
                    with open(path, "w") as f:
                        f.write(BOX % colour)
            with open(os.path.join(worlds, "broken.wrl"), "w") as f:
                f.write("#VRML V2.0 utf8\nShape {\n")

            status = render_catalogue.main([worlds, out, "--workers", "2", "--size", "48x32",
                                            "--view", "iso"])
            self.assertEqual(status, 1)  # the broken one
            made = sorted(os.path.relpath(os.path.join(d, f), out)
                          for d, _, fs in os.walk(out) for f in fs)
            self.assertEqual(made, ["red.png", "sub/green.png", "twin.wrl.gz.png", "twin.wrl.png"])

            render = os.environ.get("ZENDRA_RENDER")
            if not render:
                self.skipTest("ZENDRA_RENDER does not name zendra-render")
            for world, image in (("red.wrl", "red.png"), ("sub/green.wrl", "sub/green.png"),
                                 ("twin.wrl.gz", "twin.wrl.gz.png")):
                reference = os.path.join(root, "reference.png")
                subprocess.run([render, os.path.join(worlds, world), "--size", "48x32", "--view",
                                "iso", "-o", reference], check=True, stdout=subprocess.DEVNULL)
                with open(reference, "rb") as a, open(os.path.join(out, image), "rb") as b:
                    self.assertEqual(a.read(), b.read(), world)


if __name__ == "__main__":
    unittest.main()
