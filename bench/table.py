#!/usr/bin/env python3
"""Prints the benchmark table (Markdown) from the results bench/run.sh left in a directory."""
import json
import os
import sys


def medians(directory, name):
    with open(os.path.join(directory, name + ".json")) as f:
        return {r["command"]: r["median"] for r in json.load(f)["results"]}


def ms(seconds):
    return "%.3f ms" % (seconds * 1000)


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    d = sys.argv[1]
    rows = []

    post = medians(d, "post")
    with open(os.path.join(d, "post-counts.json")) as f:
        counts = json.load(f)
    for key, label in (("post", "release"), ("static", "C library static too")):
        ratio = post[key] / post["noop"]
        rows.append(("post 2 KB text (%s), median wall" % label, ms(post[key]),
                     "static no-op " + ms(post["noop"]), "%.2f×" % ratio, "≤ 1.3×",
                     verdict(ratio <= 1.3)))
    for key, label in (("post", "release"), ("static", "C library static too")):
        ir = counts[key + "_ir"]
        rows.append(("post 2 KB text (%s), instructions of the process" % label,
                     "{:,}".format(ir), "static no-op {:,}".format(counts["noop_ir"]),
                     "%.1f×" % (ir / counts["noop_ir"]), "≤ 300,000", verdict(ir <= 300000)))
    for key, label in (("post", "release"), ("static", "C library static too")):
        kib = counts[key + "_kib"]
        extra = kib - counts["noop_kib"]
        rows.append(("post 2 KB text (%s), peak memory" % label, "%d KiB" % kib,
                     "static no-op %d KiB" % counts["noop_kib"], "+%d KiB" % extra,
                     "≤ +1024 KiB", verdict(extra <= 1024)))

    scan_sizes = []
    with open(os.path.join(d, "scan.dat")) as f:
        for line in f:
            n, tovak_ms, cat_ms = line.split()
            scan_sizes.append((int(n), float(tovak_ms), float(cat_ms)))
    for n, tovak_ms, cat_ms in scan_sizes:
        r = tovak_ms / cat_ms
        goal = n == 1000000
        rows.append(("FindHandle, USERFILE.IDX {:,} records ({:.1f} MB)".format(n, n * 82 / 1e6),
                     "%.3f ms" % tovak_ms, "cat %.3f ms" % cat_ms, "%.2f×" % r,
                     "≤ 2×" if goal else "", verdict(r <= 2) if goal else ""))

    db = medians(d, "dbscan")
    r = db["tovak"] / db["cat"]
    rows.append(("FindDatabaseNo, DATABASE.CFG 100,000 records (13.1 MB)", ms(db["tovak"]),
                 "cat " + ms(db["cat"]), "%.2f×" % r, "≤ 2×", verdict(r <= 2)))

    full = medians(d, "post-full")["full"]
    empty = medians(d, "post-empty")["empty"]
    with open(os.path.join(d, "ir.json")) as f:
        ir = json.load(f)
    r = full / empty
    rows.append(("post into <db>.DAT/.BIN of 2 GiB − 1 MiB, median wall", ms(full),
                 "empty base " + ms(empty), "%.2f×" % r, "same cost", verdict(r <= 1.1)))
    r = ir["full_ir"] / ir["empty_ir"]
    rows.append(("post into <db>.DAT/.BIN of 2 GiB − 1 MiB, instructions",
                 "{:,}".format(ir["full_ir"]), "empty base {:,}".format(ir["empty_ir"]),
                 "%.3f×" % r, "same cost", verdict(r <= 1.01)))

    header = ("measurement", "tovak", "against", "ratio", "goal", "")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("FindHandle over 1,000,000 records, instructions of the whole process: {:,}".format(
        ir["scan_ir"]))


if __name__ == "__main__":
    main()
