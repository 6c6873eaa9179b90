#!/usr/bin/env python3
"""Prints each speed goal of the benchmarks with the figure measured and its ratio to the goal.

  scripts/bench-goals.py <folder of the benchmarks' JSON outputs>

The JSON files are those scripts/run-bench.sh writes (one per benchmark program and run, named
after them). A goal whose benchmark did not run is listed as not measured.
"""
import json
import os
import statistics
import sys


def load(folder, name):
    path = os.path.join(folder, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f).get("benchmarks", [])


def runs(entries, prefix):
    """The runs of a benchmark (not the aggregates), by name prefix."""
    return [e for e in entries or [] if e["name"].startswith(prefix) and e.get("run_type") != "aggregate"]


def median_time(entries, prefix):
    times = [e["real_time"] for e in runs(entries, prefix)]
    return statistics.median(times) if times else None


def counter(entries, prefix, name):
    values = [e[name] for e in runs(entries, prefix) if name in e]
    return statistics.median(values) if values else None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    goals = []  # (measure, value, unit, goal, at most?)

    def goal(measure, value, unit, target, at_most=True):
        goals.append((measure, value, unit, target, at_most))

    denma = load(folder, "bench_denma")
    goal("race switch, median", counter(denma, "BM_", "median_ms"), "ms", 16)
    goal("race switch, 99th percentile", counter(denma, "BM_", "p99_ms"), "ms", 33)
    slow = load(folder, "bench_denma.fsync5ms")
    goal("race switch with 5 ms syncs, median", counter(slow, "BM_", "median_ms"), "ms", 16)
    goal("race switch with 5 ms syncs, 99th percentile", counter(slow, "BM_", "p99_ms"), "ms", 33)

    sim = load(folder, "bench_simulation")
    goal("simulation window, races a second", counter(sim, "BM_", "window_races_per_s"), "races/s", 7500, False)
    goal("simulation window / engine alone", counter(sim, "BM_", "window_to_engine"), "x", 1.2)

    history = load(folder, "bench_shushikanri")
    program, raw = median_time(history, "BM_SearchJudgedYear"), median_time(history, "BM_RawSearchJudgedYear")
    goal("betting history search / raw side", program / raw if program and raw else None, "x", 2)

    export = load(folder, "bench_sisu_export")
    program, raw = median_time(export, "BM_SisuExport/"), median_time(export, "BM_SisuExportRaw")
    goal("custom-index export / raw side", program / raw if program and raw else None, "x", 2)

    task = load(folder, "bench_autohandle_task.fsync20ms")
    goal("automatic run's race task with 20 ms syncs, median", counter(task, "BM_AutoHandleRaceTask/", "median_ms"),
         "ms", 300)

    print("\n== goals")
    print(f"{'measure':58} {'measured':>12} {'goal':>10} {'ratio':>7}")
    for measure, value, unit, target, at_most in goals:
        if value is None:
            print(f"{measure:58} {'not measured':>12} {('<= ' if at_most else '>= ') + str(target):>10}")
            continue
        ratio = value / target if at_most else target / value
        mark = "met" if ratio <= 1 else "NOT MET"
        print(f"{measure:58} {value:>9.2f} {unit:<2} {('<= ' if at_most else '>= ') + str(target):>10} "
              f"{ratio:>7.2f} {mark}")
    rough = load(folder, "bench_rough")
    program, raw = median_time(rough, "BM_Rough/10"), median_time(rough, "BM_RawScan/10")
    if program and raw:
        print(f"{'rough-race statistics / raw side, 10 years (no goal)':58} {program / raw:>9.2f} x")


if __name__ == "__main__":
    main()
