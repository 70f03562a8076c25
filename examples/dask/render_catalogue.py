#!/usr/bin/env python3
"""Renders every world of a folder on a Dask cluster, one task per file.

    render_catalogue.py IN_DIR OUT_DIR [--scheduler ADDRESS] [--workers N]
                        [--size WxH] [--view VIEW] [--z-up] [--aa N]

Without --scheduler a LocalCluster of N worker processes runs on this
machine; with one, the tasks go to that running scheduler's workers (each
needs the zendra module; the folders need not be shared: a task returns its
image's bytes and this program writes them). OUT_DIR gets NAME.png for each
IN_DIR/NAME.wrl (.wrl.gz, .x3d, .x3dv, .wrz), NAME.EXT.png where two worlds
share a stem. The images are the bytes zendra-render writes for the same
options. Each file that fails is named with its message; the exit status is
1 when any did.
"""
import argparse
import os
import sys
import time

WORLD_ENDINGS = (".wrl", ".wrl.gz", ".wrz", ".x3d", ".x3dv", ".x3d.gz", ".x3dv.gz")


def worlds_in(folder):
    found = []
    for root, _, files in os.walk(folder):
        for f in files:
            if f.lower().endswith(WORLD_ENDINGS):
                found.append(os.path.join(root, f))
    return sorted(found)


def output_names(paths, in_dir):
    """One image name a world, the extension kept where stems would clash."""
    def stem_of(path):
        relative = os.path.relpath(path, in_dir)
        for ending in sorted(WORLD_ENDINGS, key=len, reverse=True):
            if relative.lower().endswith(ending):
                return relative[: -len(ending)], relative[-len(ending) + 1 :]
        return relative, ""

    stems = {}
    for p in paths:
        stems.setdefault(stem_of(p)[0], []).append(p)
    names = {}
    for p in paths:
        stem, ext = stem_of(p)
        names[p] = (stem + "." + ext if len(stems[stem]) > 1 else stem) + ".png"
    return names


def render_one(path, size, view, z_up, aa):
    """The task: (path, PNG bytes or None, message or None)."""
    import zendra  # on the worker

    try:
        world = zendra.World(path)
        png = world.render_png(size=size, view=view, z_up=z_up, aa=aa)
        return path, png, None
    except Exception as e:  # the message names the file and place
        return path, None, str(e)


def write_whole(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    partial = path + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("in_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="worker processes of the local cluster")
    parser.add_argument("--size", default="640x480")
    parser.add_argument("--view", default=None)
    parser.add_argument("--z-up", action="store_true")
    parser.add_argument("--aa", type=int, default=4)
    args = parser.parse_args(argv)
    try:
        width, height = (int(v) for v in args.size.lower().split("x"))
    except ValueError:
        parser.error("--size must be WxH")

    from dask.distributed import Client, LocalCluster, as_completed

    paths = worlds_in(args.in_dir)
    names = output_names(paths, args.in_dir)
    if args.scheduler:
        client = Client(args.scheduler)
        cluster = None
    else:
        # One thread a worker: the renderer takes one render at a time per process.
        cluster = LocalCluster(n_workers=max(1, args.workers), threads_per_worker=1,
                               dashboard_address=None)
        client = Client(cluster)
    started = time.monotonic()
    failed = 0
    try:
        futures = [client.submit(render_one, p, (width, height), args.view, args.z_up, args.aa,
                                 pure=False) for p in paths]
        for future in as_completed(futures):
            try:
                path, png, problem = future.result()
            except Exception as e:  # a worker lost with its task
                failed += 1
                print("render_catalogue: a task failed: %s" % e, file=sys.stderr)
                continue
            if problem is None:
                write_whole(os.path.join(args.out_dir, names[path]), png)
            else:
                failed += 1
                print("render_catalogue: %s: %s" % (path, problem), file=sys.stderr)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    seconds = time.monotonic() - started
    rate = len(paths) / seconds if seconds > 0 else 0.0
    print("rendered %d of %d worlds in %.2f s (%.1f a second), %d failed"
          % (len(paths) - failed, len(paths), seconds, rate, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
