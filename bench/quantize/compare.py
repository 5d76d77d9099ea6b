#!/usr/bin/python3
"""Compares our median-cut quantiser with Pillow's median cut and with libimagequant (pngquant).

Usage: compare.py [--tool PATH] [--repeat N] [--keep DIR]

Makes a fixed set of 256 x 256 images, quantises each to 4, 8, 16, 32 and 256 colours with the
three methods (no dithering anywhere), snaps every result to RGB555 as the DS stores palettes,
and prints the PSNR over r, g, b against the original and the time of each method.

Times: ours is the fastest of N in-process runs as quantize_tool reports it (PNG reading and
writing excluded); Pillow's is the fastest of N in-process calls of Image.quantize; pngquant's
is the fastest of N whole runs of the program (start-up and PNG work included), so it is shown
for information and not compared.
"""
import argparse
import math
import os
import random
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

SIZE = 256
COLOUR_COUNTS = (4, 8, 16, 32, 256)
TARGET_COUNTS = (4, 8, 16, 32)


def c8_to_c5(v):
    return (62 * v + 255) // 510


def c5_to_c8(v):
    return (510 * v + 31) // 62


SNAP_LUT = [c5_to_c8(c8_to_c5(v)) for v in range(256)] * 3


# ---- the fixed image set -------------------------------------------------------------------

def gradient():
    img = Image.new("RGB", (SIZE, SIZE))
    img.putdata([(x, y, (x + y) // 2) for y in range(SIZE) for x in range(SIZE)])
    return img


def hue_wheel():
    cx = cy = SIZE / 2
    data = []
    for y in range(SIZE):
        for x in range(SIZE):
            angle = math.atan2(y - cy, x - cx)
            radius = min(1.0, math.hypot(x - cx, y - cy) / cx)
            r = 0.5 + 0.5 * math.cos(angle)
            g = 0.5 + 0.5 * math.cos(angle - 2.094)
            b = 0.5 + 0.5 * math.cos(angle + 2.094)
            data.append(tuple(int(255 * (radius * c + (1 - radius) * 0.8)) for c in (r, g, b)))
    img = Image.new("RGB", (SIZE, SIZE))
    img.putdata(data)
    return img


def plasma(seed):
    """A diamond-square height field per channel: smooth regions and fine detail, like a photo."""
    rng = random.Random(seed)
    n = SIZE
    channels = []
    for _ in range(3):
        grid = [[0.0] * (n + 1) for _ in range(n + 1)]
        for y in (0, n):
            for x in (0, n):
                grid[y][x] = rng.random()
        step, scale = n, 0.6
        while step > 1:
            half = step // 2
            for y in range(half, n, step):
                for x in range(half, n, step):
                    avg = (grid[y - half][x - half] + grid[y - half][x + half] + grid[y + half][x - half]
                           + grid[y + half][x + half]) / 4
                    grid[y][x] = avg + rng.uniform(-scale, scale)
            for y in range(0, n + 1, half):
                for x in range((y + half) % step, n + 1, step):
                    total, count = 0.0, 0
                    for dy, dx in ((-half, 0), (half, 0), (0, -half), (0, half)):
                        if 0 <= y + dy <= n and 0 <= x + dx <= n:
                            total += grid[y + dy][x + dx]
                            count += 1
                    grid[y][x] = total / count + rng.uniform(-scale, scale)
            step, scale = half, scale * 0.55
        flat = [grid[y][x] for y in range(n) for x in range(n)]
        lo, hi = min(flat), max(flat)
        channels.append([int(255 * (v - lo) / (hi - lo)) for v in flat])
    img = Image.new("RGB", (SIZE, SIZE))
    img.putdata(list(zip(*channels)))
    return img


def noisy_gradient(seed):
    rng = random.Random(seed)
    data = []
    for y in range(SIZE):
        for x in range(SIZE):
            n = rng.randint(-12, 12)
            data.append(tuple(max(0, min(255, v + n + rng.randint(-4, 4))) for v in (x, y, 255 - (x + y) // 2)))
    img = Image.new("RGB", (SIZE, SIZE))
    img.putdata(data)
    return img


def sprite(seed, anti_alias):
    """Flat shapes of a dozen colours; with anti_alias, edges blended over a 2x supersample."""
    rng = random.Random(seed)
    scale = 2 if anti_alias else 1
    big = Image.new("RGB", (SIZE * scale, SIZE * scale), (40, 44, 52))
    from PIL import ImageDraw

    draw = ImageDraw.Draw(big)
    colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(12)]
    for i in range(40):
        x0, y0 = rng.randrange(SIZE * scale), rng.randrange(SIZE * scale)
        w, h = rng.randrange(16, 96) * scale, rng.randrange(16, 96) * scale
        shape = draw.ellipse if i % 2 else draw.rectangle
        shape([x0, y0, x0 + w, y0 + h], fill=colours[i % len(colours)])
    return big.resize((SIZE, SIZE), Image.BOX) if anti_alias else big


def image_set():
    return [
        ("gradient", gradient()),
        ("hue wheel", hue_wheel()),
        ("plasma", plasma(7)),
        ("noisy gradient", noisy_gradient(3)),
        ("sprite", sprite(5, False)),
        ("sprite aa", sprite(5, True)),
    ]


# ---- measuring -----------------------------------------------------------------------------

def psnr_rgb555(original, result):
    snapped = result.convert("RGB").point(SNAP_LUT)
    hist = ImageChops.difference(original, snapped).histogram()
    sse = sum((i % 256) ** 2 * count for i, count in enumerate(hist))
    mse = sse / (SIZE * SIZE * 3)
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def run_ours(tool, src, n, out, repeat):
    text = subprocess.run([tool, src, str(n), out, str(repeat)], check=True, capture_output=True, text=True).stdout
    fields = dict(part.split("=") for part in text.split())
    with Image.open(out) as img:
        return img.convert("RGB"), float(fields["time_us"]) / 1000


def run_pillow(img, n, repeat):
    best, result = float("inf"), None
    for _ in range(repeat):
        start = time.perf_counter()
        result = img.quantize(colors=n, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        best = min(best, time.perf_counter() - start)
    return result.convert("RGB"), best * 1000


def run_pngquant(src, n, out, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(["pngquant", "--nofs", "--force", "--output", out, str(n), src], check=True)
        best = min(best, time.perf_counter() - start)
    with Image.open(out) as img:
        return img.convert("RGB"), best * 1000


def default_tool():
    here = os.path.dirname(os.path.abspath(__file__))
    for build in ("build", "build-release", "build-b-rel"):
        candidate = os.path.join(here, "..", "..", build, "bin", "quantize_tool")
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    return "quantize_tool"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default=default_tool(), help="path of quantize_tool (a Release build)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--keep", help="folder to keep the images in")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="quantize-compare-")
    os.makedirs(folder, exist_ok=True)
    print(f"ours: {args.tool}; images in {folder}")
    rows = []
    print(f"{'image':15} {'n':>3} | {'PSNR ours':>9} {'Pillow':>7} {'liq':>7} | {'ours-Pil':>8} {'ours-liq':>8} |"
          f" {'ms ours':>8} {'Pillow':>8} {'pngquant':>8}")
    for name, img in image_set():
        src = os.path.join(folder, name.replace(" ", "_") + ".png")
        img.save(src)
        for n in COLOUR_COUNTS:
            out_ours = src[:-4] + f"-ours-{n}.png"
            out_liq = src[:-4] + f"-liq-{n}.png"
            ours, t_ours = run_ours(args.tool, src, n, out_ours, args.repeat)
            pil, t_pil = run_pillow(img, n, args.repeat)
            liq, t_liq = run_pngquant(src, n, out_liq, args.repeat)
            p = [psnr_rgb555(img, r) for r in (ours, pil, liq)]
            rows.append((name, n, p, (t_ours, t_pil, t_liq)))
            print(f"{name:15} {n:>3} | {p[0]:9.2f} {p[1]:7.2f} {p[2]:7.2f} | {p[0] - p[1]:+8.2f} {p[0] - p[2]:+8.2f} |"
                  f" {t_ours:8.2f} {t_pil:8.2f} {t_liq:8.2f}")

    def mean(values):
        values = [v for v in values if math.isfinite(v)]
        return sum(values) / len(values) if values else float("nan")

    target = [r for r in rows if r[1] in TARGET_COUNTS]
    vs_pil = mean(r[2][0] - r[2][1] for r in target)
    vs_liq = mean(r[2][0] - r[2][2] for r in target)
    worst_pil = min(r[2][0] - r[2][1] for r in target)
    worst_liq = min(r[2][0] - r[2][2] for r in target)
    speed = sum(r[3][1] for r in rows) / sum(r[3][0] for r in rows)
    print()
    print(f"4 to 32 colours: ours - Pillow  mean {vs_pil:+.2f} dB, worst {worst_pil:+.2f} dB (target >= +1.5)")
    print(f"4 to 32 colours: ours - liq     mean {vs_liq:+.2f} dB, worst {worst_liq:+.2f} dB (target >= -0.5)")
    print(f"time: Pillow / ours over all runs = {speed:.1f}x (target >= 3x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
