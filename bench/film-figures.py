#!/usr/bin/env python3
"""Runs bench_film and prints its figures as "key value" lines, as bench/run keeps them.

Usage: film-figures.py BENCH_FILM
"""
import json
import subprocess
import sys

run = subprocess.run([sys.argv[1], "--benchmark_format=json"], capture_output=True, text=True,
                     check=True)
for bench in json.loads(run.stdout)["benchmarks"]:
    name = bench["name"]
    if name.startswith("BM_FilmPicture") and name.endswith("_median"):
        print("picture_median_us", bench["real_time"])
    elif name.startswith("BM_FilmPicture") and name.endswith("_p99"):
        print("picture_p99_us", bench["real_time"])
    elif name.startswith("BM_FilmHour"):
        for key in ("real_time", "pictures", "probed_pictures", "probed_s", "off_pct", "film_GB"):
            print("hour_" + key, bench[key])
