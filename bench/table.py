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


def median_round(d, rounds, floor="flush"):
    """The round whose post/floor ratio is the median: (ratio, post, floor, all ratios)."""
    results = []
    for r in range(1, rounds + 1):
        m = medians(d, "round-%d" % r)
        results.append((m["post"] / m[floor], m["post"], m[floor]))
    results.sort()
    ratio, post, floor = results[len(results) // 2]
    return ratio, post, floor, [x[0] for x in results]


def main():
    d = sys.argv[1]
    rows = []

    post = medians(d, "post")
    with open(os.path.join(d, "post-counts.json")) as f:
        counts = json.load(f)
    floor = "static %s, each flushed " % counts["floor_changes"]
    # The three goals of a post, on the static release program. The wall time is the median round
    # of rounds taking turns against the floor of the post's own flushed changes.
    ratio, round_post, round_floor, ratios = median_round(d, counts["rounds"])
    rows.append(("post 2 KB text, median round of %d × %d runs" % (counts["rounds"],
                                                                  counts["runs_per_round"]),
                 ms(round_post), floor + ms(round_floor), "%.2f×" % ratio, "≤ 1.3×",
                 verdict(ratio <= 1.3)))
    # The floor of earlier tables: four 30-byte appends, which seldom take a new block.
    small, small_post, small_floor, _ = median_round(d, counts["rounds"], "small")
    rows.append(("the same, against four 30-byte appends", ms(small_post),
                 "static +30 +30 +30 +30, each flushed " + ms(small_floor), "%.2f×" % small, "",
                 ""))
    post_ir = counts["post_ir"]
    rows.append(("post 2 KB text, instructions of the process", "{:,}".format(post_ir),
                 "static no-op {:,}".format(counts["noop_ir"]),
                 "%.1f×" % (post_ir / counts["noop_ir"]), "≤ 200,000", verdict(post_ir <= 200000)))
    extra = counts["post_kib"] - counts["noop_kib"]
    rows.append(("post 2 KB text, peak memory", "%d KiB" % counts["post_kib"],
                 "static no-op %d KiB" % counts["noop_kib"], "+%d KiB" % extra, "≤ +1024 KiB",
                 verdict(extra <= 1024)))
    # For comparison: the same post beside the bare process start, and the build with the C
    # library shared (the frozen-clock test build).
    rows.append(("post 2 KB text, median wall", ms(post["post"]), "static no-op " + ms(post["noop"]),
                 "%.2f×" % (post["post"] / post["noop"]), "", ""))
    rows.append(("post (C library shared), median wall", ms(post["dynamic"]),
                 "static no-op " + ms(post["noop"]), "%.2f×" % (post["dynamic"] / post["noop"]),
                 "", ""))
    rows.append(("post (C library shared), instructions", "{:,}".format(counts["dynamic_ir"]),
                 "static no-op {:,}".format(counts["noop_ir"]),
                 "%.1f×" % (counts["dynamic_ir"] / counts["noop_ir"]), "", ""))
    rows.append(("post (C library shared), peak memory", "%d KiB" % counts["dynamic_kib"],
                 "static no-op %d KiB" % counts["noop_kib"],
                 "+%d KiB" % (counts["dynamic_kib"] - counts["noop_kib"]), "", ""))

    if not os.path.exists(os.path.join(d, "scan.dat")):  # BENCH_POST_ONLY
        print_table(rows)
        print_counts(counts, ratios)
        return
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

    print_table(rows)
    print("FindHandle over 1,000,000 records, instructions of the whole process: {:,}".format(
        ir["scan_ir"]))
    print_counts(counts, ratios)


def print_table(rows):
    header = ("measurement", "tovak", "against", "ratio", "goal", "")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def print_counts(counts, ratios):
    print("Post against the flush floor, each round's ratio: " +
          ", ".join("%.2f" % r for r in ratios))
    before = counts.get("baseline_syscalls")
    print("System calls of one post (strace -f -c): {:,}".format(counts["syscalls"]) +
          ("" if before is None else ", {:,} before".format(before)) +
          "; {} flushes; spool file {:,} bytes after the post".format(counts["flushes"],
                                                                      counts["spool_bytes"]))


if __name__ == "__main__":
    main()
