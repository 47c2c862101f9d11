#!/usr/bin/env python3
"""Turns bench/run.sh's measurements into the Markdown tables of docs/performance.md.

    summarize.py OUT_DIR KIND...
"""

import json
import os
import platform
import statistics
import subprocess
import sys

COMMANDS = ("tolvane", "floor", "pipeline")
BSO_COMMANDS = ("tolvane", "floor")  # the BinkleyTerm-style outbound has no pipeline
FLOOR_RATIO_GOAL = 1.2  # tolvane / floor on the huge outbound, and on the BSO one
PIPELINE_RATIO_GOAL = 5.0  # pipeline / tolvane
RSS_GOAL_KIB = 4096
BSO_RSS_GOAL_KIB = 8192
LOGO_SECONDS = 0.9
TERMINAL_EXTRA_GOAL = 0.1


def first_line(command):
    try:
        text = subprocess.run(command, capture_output=True, text=True, check=False).stdout
        return text.splitlines()[0].strip() if text else "?"
    except OSError:
        return "?"


def cpu_model():
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor() or "?"


def machine(out):
    memory = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    fs = subprocess.run(["df", "--output=fstype", out], capture_output=True, text=True,
                        check=False).stdout.split()[-1]
    return [
        f"- CPU: {cpu_model()}, {os.cpu_count()} cores; {memory:.0f} GiB memory",
        f"- Kernel: {platform.system()} {platform.release()}; trees on {fs}",
        f"- Compiler: {first_line(['c++', '--version'])}; {first_line(['hyperfine', '--version'])}",
    ]


def timings(out, kind):
    """All timed runs of each command over the rounds: wall times, and user + system."""
    merged = {}
    for name in sorted(os.listdir(out)):
        if not (name.startswith(f"{kind}.round") and name.endswith(".json")):
            continue
        with open(os.path.join(out, name), encoding="utf-8") as f:
            for r in json.load(f)["results"]:
                m = merged.setdefault(r["command"], {"times": [], "cpu": []})
                m["times"] += r["times"]
                # hyperfine gives user and system time as means over a round's runs.
                m["cpu"] += [r["user"] + r["system"]] * len(r["times"])
    for m in merged.values():
        m["median"] = statistics.median(m["times"])
        m["cpu_mean"] = statistics.fmean(m["cpu"])
    return merged


def peak_rss(out, kind):
    samples = {}
    with open(os.path.join(out, f"{kind}.rss"), encoding="utf-8") as f:
        for line in f:
            name, kib = line.split()
            samples.setdefault(name, []).append(int(kib))
    return samples


def micro_lines(out):
    path = os.path.join(out, "micro.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        benchmarks = json.load(f)["benchmarks"]
    lines = ["", "## Micro-benchmarks (Google Benchmark, median of 5 repetitions)", "",
             "| benchmark | time per iteration | CPU | per item |", "|---|---:|---:|---:|"]
    for b in benchmarks:
        if b.get("aggregate_name") != "median":
            continue
        unit = b["time_unit"]
        per_item = ""
        if "items_per_second" in b:
            per_item = f"{1e9 / b['items_per_second']:.1f} ns"
        lines.append(f"| {b['run_name']} | {b['real_time']:.1f} {unit} | "
                     f"{b['cpu_time']:.1f} {unit} | {per_item} |")
    return lines


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def verdict(ok):
    return "met" if ok else "**missed**"


BSO_KINDS = {
    "bso": "BinkleyTerm-style outbound (10,000 destinations, 100,000 referenced files)",
    "boxes": "The same BinkleyTerm-style outbound, and file boxes for 2,000 of its "
             "destinations with 50,000 files, read through binkd's configuration",
    "bigbox": "One destination with one file box of 100,000 files",
}


def bso_lines(out, kind):
    """A BinkleyTerm-style outbound, with or without boxes: its own table, its goals."""
    t = timings(out, kind)
    med = {c: t[c]["median"] for c in BSO_COMMANDS}
    cpu = {c: t[c]["cpu_mean"] for c in BSO_COMMANDS}
    rss = peak_rss(out, kind)
    ratio = med["tolvane"] / med["floor"]
    cpu_ratio = cpu["tolvane"] / cpu["floor"]
    worst = max(rss["tolvane"])
    lines = ["", f"## {BSO_KINDS[kind]}",
             "", "| | tolvane | floor | tolvane / floor |", "|---|---:|---:|---:|",
             f"| wall time (median) | {ms(med['tolvane'])} | {ms(med['floor'])} | {ratio:.2f}x |",
             f"| CPU time (user + system, mean) | {ms(cpu['tolvane'])} | {ms(cpu['floor'])} | "
             f"{cpu_ratio:.2f}x |",
             "| peak RSS (median of 5, max) | " + " | ".join(
                 f"{statistics.median(rss[c]) / 1024:.2f} MiB (max {max(rss[c]) / 1024:.2f})"
                 for c in BSO_COMMANDS) + " | |",
             *[f"| {name} (diagnosis) | | {ms(t[name]['median'])} (CPU {ms(t[name]['cpu_mean'])}) | "
               f"{med['tolvane'] / t[name]['median']:.2f}x (CPU {cpu['tolvane'] / t[name]['cpu_mean']:.2f}x) |"
               for name in t if name.startswith("floor+")],
             "", "Spread (min / max wall time): " + "; ".join(
                 f"{c} {ms(min(t[c]['times']))} / {ms(max(t[c]['times']))}"
                 for c in BSO_COMMANDS) + f"; {len(t['tolvane']['times'])} runs each"]
    goals = [f"- tolvane within {FLOOR_RATIO_GOAL}x of the floor ({kind}): "
             f"{ratio:.2f}x in wall time, {verdict(ratio <= FLOOR_RATIO_GOAL)}; "
             f"{cpu_ratio:.2f}x in CPU time, {verdict(cpu_ratio <= FLOOR_RATIO_GOAL)}",
             f"- peak RSS at most 8 MiB ({kind}, without --json): {worst / 1024:.2f} MiB, "
             f"{verdict(worst <= BSO_RSS_GOAL_KIB)}"]
    return lines, goals


def load_lines(out):
    load = os.path.join(out, "load.txt")
    if not os.path.exists(load):
        return []
    with open(load, encoding="utf-8") as f:
        return ["", "Load of the machine before and after the measurements:", "",
                *[f"- {line.strip()}" for line in f]]


def all_bso_lines(out, kinds):
    lines, goals = [], []
    for kind in kinds:
        more, more_goals = bso_lines(out, kind)
        lines += more
        goals += more_goals
    return lines, goals


def main():
    out, kinds = sys.argv[1], sys.argv[2:]
    bso = [kind for kind in kinds if kind in BSO_KINDS]
    kinds = [kind for kind in kinds if kind not in BSO_KINDS]
    if not kinds:
        more, goals = all_bso_lines(out, bso)
        print("\n".join(["## Machine", "", *machine(out), *more, *load_lines(out), "",
                         "## Goals", "", *goals]))
        return
    lines = ["## Machine", "", *machine(out), "", "## Whole-process runs (medians)", ""]
    lines += ["| outbound | tolvane | floor | pipeline | tolvane / floor | pipeline / tolvane |",
              "|---|---:|---:|---:|---:|---:|"]
    goals = []
    rss_rows = []
    cpu_rows = []
    for kind in kinds:
        t = timings(out, kind)
        med = {c: t[c]["median"] for c in COMMANDS}
        floor_ratio = med["tolvane"] / med["floor"]
        pipeline_ratio = med["pipeline"] / med["tolvane"]
        lines.append(f"| {kind} | {ms(med['tolvane'])} | {ms(med['floor'])} | "
                     f"{ms(med['pipeline'])} | {floor_ratio:.2f}x | {pipeline_ratio:.1f}x |")
        cpu = {c: t[c]["cpu_mean"] for c in t}
        cpu_rows.append(f"| {kind} | " + " | ".join(ms(cpu[c]) for c in COMMANDS) +
                        f" | {cpu['tolvane'] / cpu['floor']:.2f}x |")
        if kind == "huge":
            goals.append(f"- tolvane within {FLOOR_RATIO_GOAL}x of the floor on the huge "
                         f"outbound: {floor_ratio:.2f}x, {verdict(floor_ratio <= FLOOR_RATIO_GOAL)}")
        goals.append(f"- at least {PIPELINE_RATIO_GOAL:.0f}x faster than the pipeline ({kind}): "
                     f"{pipeline_ratio:.1f}x, {verdict(pipeline_ratio >= PIPELINE_RATIO_GOAL)}")
        rss = peak_rss(out, kind)
        rss_rows.append(f"| {kind} | " + " | ".join(
            f"{statistics.median(rss[c]) / 1024:.2f} MiB (max {max(rss[c]) / 1024:.2f})"
            for c in COMMANDS) + " |")
        worst = max(rss["tolvane"])
        goals.append(f"- peak RSS at most 4 MiB ({kind}): {worst / 1024:.2f} MiB, "
                     f"{verdict(worst <= RSS_GOAL_KIB)}")

    lines += ["", "CPU time (user + system, mean of the same runs):", "",
              "| outbound | tolvane | floor | pipeline (all its processes) | tolvane / floor |",
              "|---|---:|---:|---:|---:|", *cpu_rows]

    if any("tolvane-nofsync" in timings(out, kind) for kind in kinds):
        lines += ["", "Diagnosis: tolvane linked with shared libraries (memcheck preset), with"
                  " fsync made a no-op and without, both started through env(1)"
                  " (median wall time):", ""]
        for kind in kinds:
            t = timings(out, kind)
            if "tolvane-nofsync" in t:
                lines.append(f"- {kind}: {ms(t['tolvane-nofsync']['median'])} without fsync, "
                             f"{ms(t['tolvane-env']['median'])} with it; the floor "
                             f"{ms(t['floor']['median'])}")

    lines += ["", "Spread of the timed runs (min / max wall time, runs per command):", ""]
    for kind in kinds:
        t = timings(out, kind)
        lines.append(f"- {kind}: " + "; ".join(
            f"{c} {ms(min(t[c]['times']))} / {ms(max(t[c]['times']))}" for c in COMMANDS) +
            f"; {len(t['tolvane']['times'])} runs each")

    lines += ["", "## Peak resident memory (median of 5 runs, /usr/bin/time -v)", "",
              "| outbound | tolvane | floor | pipeline (largest process) |", "|---|---:|---:|---:|",
              *rss_rows]

    terminal_rows = []
    for kind in kinds:
        path = os.path.join(out, f"{kind}.terminal.json")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            t = {r["command"]: r["median"] for r in json.load(f)["results"]}
        extra = t["terminal"] - t["wrapper"] - LOGO_SECONDS
        with open(os.path.join(out, f"{kind}.terminal.rss"), encoding="utf-8") as f:
            rss = max(int(line) for line in f if line.strip())
        floor_after = t["floor-after-pause"] - LOGO_SECONDS
        terminal_rows.append(f"| {kind} | {ms(t['terminal'])} | {ms(t['wrapper'])} | "
                             f"{ms(extra)} | {ms(floor_after)} | {rss / 1024:.2f} MiB |")
        goals.append(f"- peak RSS at most 4 MiB in terminal mode ({kind}): {rss / 1024:.2f} MiB, "
                     f"{verdict(rss <= RSS_GOAL_KIB)}")
        goals.append(f"- terminal mode within {TERMINAL_EXTRA_GOAL} s of the logo ({kind}): "
                     f"{ms(extra)} beyond it, {verdict(extra <= TERMINAL_EXTRA_GOAL)}")
    if terminal_rows:
        lines += ["", "## Terminal mode (80 x 25 pseudo-terminal, median of 10 runs)", "",
                  "| outbound | run under script(1) | script(1) around `true` | "
                  f"beyond the {LOGO_SECONDS} s logo | the floor after a {LOGO_SECONDS} s pause "
                  "| peak RSS (max of 3) |",
                  "|---|---:|---:|---:|---:|---:|", *terminal_rows]

    if bso:
        more, more_goals = all_bso_lines(out, bso)
        lines += more
        goals += more_goals
    lines += micro_lines(out)
    lines += load_lines(out)
    print("\n".join(lines + ["", "## Goals", "", *goals]))


if __name__ == "__main__":
    main()
