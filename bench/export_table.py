#!/usr/bin/env python3
"""Turns bench_export.sh's raw result lines into its tables: each way's time beside its peak memory
and the job floor, the bytes every way wrote, the reader alone, the cold runs, the exchange sort
and the platform's prices; and writes the points of the plot, time against peak memory.

Usage: export_table.py RESULTS-FILE SYNTHETIC-ARTICLES PLOT-DATA-FILE (run by bench_export.sh)."""
import statistics
import sys

totals = {}  # (dictionary, way) -> the plain runs' totals
plain = {}   # (dictionary, way) -> the last plain run's values
floors = {}  # dictionary -> part -> measurements
cold = {}
hashes = {}
reading = {}
exchange = platform = cold_floor = cold_skipped = None
for line in open(sys.argv[1]):
    words = line.split()
    if not words:
        continue
    if words[0] == "sha":
        hashes.setdefault(words[1], set()).add(words[3])
    elif words[0] == "reading":
        values = dict(w.split("=", 1) for w in words[2:])
        reading[(words[1], values["way"])] = values
    elif words[0] == "cold":
        cold_skipped = line.strip()
    elif words[0] == "cold-floor":
        cold_floor = (float(words[1]), int(words[2]))
    elif words[0] == "exchange":
        exchange = (int(words[1]), float(words[2]))
    elif words[0] == "platform":
        platform = dict(w.split("=", 1) for w in words[1:])
    else:
        name, way, run, kind = words[:4]
        values = dict(w.split("=", 1) for w in words[4:])
        if kind in ("copy-floor", "job-floor"):
            # The floor's parts do not depend on the way: the median of those beside every run counts.
            parts = floors.setdefault(name, {})
            for part, key in (("write", "seconds"), ("pass", "pass"), ("gather", "gather")):
                if key in values:
                    parts.setdefault(part, []).append(float(values[key]))
        elif run == "cold":
            cold[(name, way)] = float(values["total"])
        else:
            totals.setdefault((name, way), []).append(float(values["total"]))
            plain[(name, way)] = values

print(f"{'dictionary':<18} {'reading':<12} {'median s':>8} {'min-max s':>13} {'order s':>7} {'floor s':>7} "
      f"{'x floor':>7} {'x fastest':>9} {'peak MB':>8} {'reads':>8} {'read/file':>9}")
summary = []
points = []
for name in dict.fromkeys(n for n, _ in totals):
    file_bytes = int(reading[(name, "default")]["file-bytes"])
    medians = {way: statistics.median(t) for (n, way), t in totals.items() if n == name}
    fastest = min(medians.values())
    write, pass_, gather = (statistics.median(floors[name][part]) for part in ("write", "pass", "gather"))
    orderings = [float(plain[(name, way)]["ordering"]) for way in medians]
    # What any export must do: one pass of the article file through a bounded buffer, one gather
    # in size order, the ordering, and the output written out.
    floor = pass_ + gather + statistics.median(orderings) + write
    for way, median in medians.items():
        values = plain[(name, way)]
        runs = totals[(name, way)]
        peak = int(values["plugin-peak-bytes"])
        print(f"{name:<18} {way:<12} {median:>8.3f} {min(runs):>6.3f}-{max(runs):<6.3f} "
              f"{float(values['ordering']):>7.3f} {floor:>7.3f} {median / floor:>7.2f} {median / fastest:>9.2f} "
              f"{peak / 1e6:>8.1f} {values['reads']:>8} {int(values['read-bytes']) / file_bytes:>9.2f}")
        points.append(f'"{name}" "{way}" {peak / 1e6:.1f} {median:.3f}')
        if median < floor:
            summary.append(f"{name} {way}: BELOW THE FLOOR ({median:.3f} s against {floor:.3f} s): the floor is wrong")
    summary.append(f"{name}: default over the fastest way {medians['default'] / fastest:.2f}, over the floor "
                   f"{medians['default'] / floor:.2f}; floor: pass {pass_:.3f} s, gather {gather:.3f} s, "
                   f"ordering {statistics.median(orderings):.3f} s, write {write:.3f} s; runs of each way: "
                   f"{len(totals[(name, 'default')])}")
with open(sys.argv[3], "w") as plot:
    plot.write("\n".join(points) + "\n")
print()
for line in summary:
    print(line)
print()
for name, seen in hashes.items():
    print(f"{name}: " + ("every way wrote the same bytes" if len(seen) == 1 else
                         f"THE WAYS WROTE DIFFERENT BYTES: {' '.join(sorted(seen))}"))
for (name, way), values in reading.items():
    if way == "default":
        print(f"{name}: article file {int(values['file-bytes']) / 1e6:.1f} MB; the reader alone, each way "
              "(fills, reads, MB read, s): " + "; ".join(
                  f"{w} {v['fills']}, {v['reads']}, {int(v['bytes-read']) / 1e6:.1f}, {v['seconds']}"
                  for (n, w), v in reading.items() if n == name))
if cold_floor is not None:
    seconds, size = cold_floor
    print(f"\ncold: the article file dropped from the page cache before each export, beside a cold\n"
          f"sequential copy of that file ({size / 1e6:.1f} MB): {seconds:.3f} s")
    for (name, way), total in cold.items():
        print(f"{name:<18} {way:<12} {total:>8.3f} s {total / seconds:>6.2f} x the cold copy")
elif cold_skipped:
    print("\n" + cold_skipped)
n, seconds = exchange
articles = int(sys.argv[2])
print("\nreading: default, the read buffer as the plug-in sizes it; 32MiB, 64MiB and 256MiB, a fixed\n"
      "bound; whole, the whole list in one buffer of up to 512 MiB; per-article, one seek and one read\n"
      "each. median s, min-max s: the export from OK to the closing box over the plain runs; order s:\n"
      "the ordering in the last of them; floor s: one pass of the article file in 1 MiB reads, one\n"
      "gather of the size order into 1 MiB blocks, the median ordering and the best of three\n"
      "sequential copies of the output, each measured by the host beside the runs; peak MB: the\n"
      "plug-in's peak memory; reads: its reads of the article file; read/file: the bytes they brought\n"
      "over the article file's size.")
print(f"exchange sort: {seconds:.3f} s for {n} spans, so about {seconds * (articles / n) ** 2:.0f} s "
      f"for {articles} (n^2)")
print(f"platform: fresh pages {platform['fresh-page-ms-per-mib']} ms per MiB; one pass over "
      f"{platform['pass-mib']} MiB of a cached file in 1 MiB reads {platform['pass-seconds']} s; "
      f"one seek and one read of 336 bytes {platform['seek-read-us']} us")
