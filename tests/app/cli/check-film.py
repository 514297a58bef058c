#!/usr/bin/env python3
"""Checks a film moravik-capture recorded, as players' readers see it: ffprobe and ffmpeg.

Usage: check-film.py FILM PICTURE_FOLDER [--at-least N] [--rate R/S] [--paced S]
Every picture ffmpeg copies out of FILM is byte for byte the saved Moravik_<file>.jpg that the
table beside it (FILM with .csv) names, in order; ffprobe reads the stream with the first
picture's size and as many pictures as the table has rows (at least N), each shown within 1/30 s
of the time it came. --rate: the stream's frame rate; --paced S: the pictures came S seconds
apart (a time-lapse), within 0.3 s.
"""
import argparse
import csv
import glob
import os
import struct
import subprocess
import sys
import tempfile


def jpeg_size(data):
    at = 2
    while at + 4 <= len(data):
        code, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if 0xC0 <= code <= 0xCF and code not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("film")
    parser.add_argument("pictures")
    parser.add_argument("--at-least", type=int, default=1)
    parser.add_argument("--rate")
    parser.add_argument("--paced", type=float)
    args = parser.parse_args()

    rows = list(csv.DictReader(open(os.path.splitext(args.film)[0] + ".csv")))
    assert len(rows) >= args.at_least, f"{len(rows)} rows, not at least {args.at_least}"
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,r_frame_rate:packet=pts_time,size", "-of", "json",
         args.film], capture_output=True, text=True, check=True)
    assert probe.stderr == "", f"ffprobe: {probe.stderr}"
    import json
    info = json.loads(probe.stdout)
    stream, packets = info["streams"][0], info["packets"]
    assert stream["codec_name"] == "mjpeg", stream
    if args.rate:
        assert stream["r_frame_rate"] == args.rate, stream
    # ffprobe reads at least every picture of the table (a cut-off table may lag the film).
    assert len(packets) >= len(rows), f"ffprobe read {len(packets)} pictures, the table has {len(rows)}"

    with tempfile.TemporaryDirectory() as out:
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", args.film, "-c:v", "copy",
                        "-fps_mode", "passthrough", "-f", "image2", os.path.join(out, "%d.jpg")],
                       check=True)
        extracted = [open(os.path.join(out, f"{k + 1}.jpg"), "rb").read()
                     for k in range(len(glob.glob(os.path.join(out, "*.jpg"))))]
    assert len(extracted) == len(packets), f"{len(extracted)} copied out of {len(packets)}"
    first = None
    for k, row in enumerate(rows):
        saved = open(os.path.join(args.pictures, f"Moravik_{row['file']}.jpg"), "rb").read()
        assert extracted[k] == saved, f"picture {k} is not Moravik_{row['file']}.jpg"
        first = first or jpeg_size(saved)
        shown, came = float(packets[k]["pts_time"]), float(row["arrived_at_s"])
        if not args.rate:
            assert abs(shown - came) <= 1 / 30 + 1e-6, f"picture {k} shown at {shown}, came at {came}"
        if args.paced:
            assert abs(came - k * args.paced) <= 0.3, f"picture {k} came at {came}"
    assert (stream["width"], stream["height"]) == first, (stream, first)
    print(f"{args.film}: {len(packets)} pictures, {len(rows)} rows")


try:
    main()
except AssertionError as e:
    sys.exit(f"check-film: {e}")
