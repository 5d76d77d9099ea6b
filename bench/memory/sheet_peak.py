#!/usr/bin/env python3
"""Peak memory of `quibor-spa sheet` on every hostile input of the fuzz corpus, each in a process
of its own; prints the largest few and the largest of all.
    python3 bench/memory/sheet_peak.py [build folder, default build]
"""
import os
import resource
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else "build"
spa = os.path.join(root, build, "bin", "quibor-spa")
subprocess.run(["cmake", "--build", os.path.join(root, build), "--target", "quibor-spa"], check=True,
               stdout=subprocess.DEVNULL)
corpus = os.path.join(root, "tests", "fuzz-corpus")
peaks = []
with tempfile.TemporaryDirectory() as out:
    for target in ("archive", "narc", "rom", "decode", "import"):
        folder = os.path.join(corpus, target)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            # Each child alone, so RUSAGE_CHILDREN's maximum is this child's peak.
            pid = os.fork()
            if pid == 0:
                devnull = os.open(os.devnull, os.O_WRONLY)
                os.dup2(devnull, 1)
                os.dup2(devnull, 2)
                os.execv(spa, [spa, "sheet", path, "-o", os.path.join(out, "sheet.png")])
            _, status, usage = os.wait4(pid, 0)
            peaks.append((usage.ru_maxrss, target + "/" + name, os.waitstatus_to_exitcode(status)))
peaks.sort(reverse=True)
for kib, name, code in peaks[:5]:
    print(f"{kib / 1024:8.1f} MiB  exit {code:3d}  {name}")
print(f"{len(peaks)} hostile inputs; largest peak {peaks[0][0] / 1024:.1f} MiB; "
      f"{sum(1 for p in peaks if p[2] < 0)} ended by a signal")
