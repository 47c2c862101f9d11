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
FLOOR_RATIO_GOAL = 1.2  # tolvane / floor on the huge outbound
PIPELINE_RATIO_GOAL = 5.0  # pipeline / tolvane
RSS_GOAL_KIB = 4096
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
    fs = first_line(["stat", "-f", "-c", "%T", out])
    return [
        f"- CPU: {cpu_model()}, {os.cpu_count()} cores; {memory:.0f} GiB memory",
        f"- Kernel: {platform.system()} {platform.release()}; trees on {fs}",
        f"- Compiler: {first_line(['c++', '--version'])}; {first_line(['hyperfine', '--version'])}",
    ]


def timings(out, kind):
    with open(os.path.join(out, f"{kind}.json"), encoding="utf-8") as f:
        results = json.load(f)["results"]
    return {r["command"]: r for r in results}


def peak_rss(out, kind):
    samples = {}
    with open(os.path.join(out, f"{kind}.rss"), encoding="utf-8") as f:
        for line in f:
            name, kib = line.split()
            samples.setdefault(name, []).append(int(kib))
    return samples


def ms(seconds):
    return f"{seconds * 1000:.2f} ms"


def verdict(ok):
    return "met" if ok else "**missed**"


def main():
    out, kinds = sys.argv[1], sys.argv[2:]
    lines = ["## Machine", "", *machine(out), "", "## Whole-process runs (medians)", ""]
    lines += ["| outbound | tolvane | floor | pipeline | tolvane / floor | pipeline / tolvane |",
              "|---|---:|---:|---:|---:|---:|"]
    goals = []
    rss_rows = []
    for kind in kinds:
        t = timings(out, kind)
        med = {c: t[c]["median"] for c in COMMANDS}
        floor_ratio = med["tolvane"] / med["floor"]
        pipeline_ratio = med["pipeline"] / med["tolvane"]
        lines.append(f"| {kind} | {ms(med['tolvane'])} | {ms(med['floor'])} | "
                     f"{ms(med['pipeline'])} | {floor_ratio:.2f}x | {pipeline_ratio:.1f}x |")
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

    lines += ["", "Spread of the timed runs (min / max):", ""]
    for kind in kinds:
        t = timings(out, kind)
        lines.append(f"- {kind}: " + "; ".join(
            f"{c} {ms(t[c]['min'])} / {ms(t[c]['max'])}" for c in COMMANDS))

    lines += ["", "## Peak resident memory (median of 5 runs, /usr/bin/time -v)", "",
              "| outbound | tolvane | floor | pipeline (largest process) |", "|---|---:|---:|---:|",
              *rss_rows]

    terminal = os.path.join(out, "terminal.json")
    if os.path.exists(terminal):
        with open(terminal, encoding="utf-8") as f:
            t = {r["command"]: r["median"] for r in json.load(f)["results"]}
        extra = t["terminal"] - t["wrapper"] - LOGO_SECONDS
        lines += ["", "## Terminal mode (typical outbound, 80 x 25 pseudo-terminal)", "",
                  f"- median {ms(t['terminal'])}, wrapper alone {ms(t['wrapper'])}: "
                  f"{ms(extra)} beyond the {LOGO_SECONDS} s logo"]
        goals.append(f"- terminal mode within {TERMINAL_EXTRA_GOAL} s of the logo: "
                     f"{ms(extra)}, {verdict(extra <= TERMINAL_EXTRA_GOAL)}")

    print("\n".join(lines + ["", "## Goals", "", *goals]))


if __name__ == "__main__":
    main()
