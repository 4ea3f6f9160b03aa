"""The desktop program's hot paths, measured on the test build:
  - start to Home loaded: from the process's start until the page has drawn
    its first frame of Home (goal: 500 ms);
  - a bridge round trip: a command from the page and its answer (goal 0.3 ms);
  - a cached preview through the `dorvex` scheme (goal 2 ms).
    shell_bench.py PROGRAM [RUNS]"""
import json
import os
import statistics
import sys
import time

from dorvex_driver import Dorvex

GOALS = {"start to Home loaded": 500.0, "bridge round trip": 0.3, "cached preview": 2.0}

# Sequential awaited calls in the page: the mean per call in ms.
ROUND_TRIPS = """(async () => {
  const h = window.webkit.messageHandlers.dorvex;
  for (let i = 0; i < 100; i++) await h.postMessage(%(message)s);
  const t = performance.now();
  for (let i = 0; i < %(n)d; i++) await h.postMessage(%(message)s);
  return (performance.now() - t) / %(n)d;
})()"""

# Image loads of one page's preview; the widths differ (no two URLs alike)
# and snap to the same cached render.
PREVIEWS = """(async () => {
  const load = (w) => new Promise((ok, no) => {
    const img = new Image();
    img.onload = () => ok(img.naturalWidth);
    img.onerror = () => no(new Error('preview ' + w + ' failed'));
    img.src = %(base)s + w;
  });
  await load(800);
  const t = performance.now();
  for (let w = 701; w < 801; w++) await load(w);
  return (performance.now() - t) / 100;
})()"""


# When the page drew its first frame ("dorvex:drawn", posted by its start-up),
# in ms since the epoch, or null before then.
DRAWN = ("(() => { const m = performance.getEntriesByName('dorvex:drawn')[0];"
         " return m ? performance.timeOrigin + m.startTime : null; })()")


def start_to_home(program, runs, page_starts=None):
    """From just before the process starts to Home's first frame, read from
    the page's own mark (both clocks are the system's), so the figure does not
    depend on how often it is polled. `page_starts` gets, for each start, when
    the page's navigation began: the processes' part of the figure."""
    times = []
    for _ in range(runs):
        d = Dorvex(program)
        try:
            began = time.time() * 1e3
            d.start()
            d.wait_for("Home", lambda: "home" in d.labels(), timeout=20)
            drawn = d.wait_for("Home drawn", lambda: d.eval("home", DRAWN))
            times.append(drawn - began)
            if page_starts is not None:
                page_starts.append(d.eval("home", "performance.timeOrigin") - began)
        finally:
            d.stop()
    return times


def page_figures(program):
    d = Dorvex(program, args=["a.md"])
    try:
        with open(os.path.join(d.home, "a.md"), "w") as f:
            f.write("# A\n\nSome text for one page.\n")
        d.start()
        d.wait_for("job-1", lambda: d.labels() == ["job-1"])
        d.page_ready("job-1")

        def call(command):
            answer = d.eval_async("job-1", "window.webkit.messageHandlers.dorvex.postMessage(%s)"
                                  % json.dumps(command + "\n{}"))
            return json.loads(answer["v"])

        def rendered_now():
            job = (call("intake_current").get("value") or {}).get("job") or {}
            return job.get("rendered")
        rendered = d.wait_for("a render", rendered_now, timeout=30)
        bridge = d.eval_async("job-1", ROUND_TRIPS % {"message": json.dumps("intake_current\n{}"), "n": 2000})
        shell_only = d.eval_async("job-1", ROUND_TRIPS % {"message": json.dumps("shell:platform"), "n": 2000})
        base = "dorvex://localhost/%d/%d/%d/0.png?w=" % (rendered["job"], rendered["doc"], rendered["rev"])
        preview = d.eval_async("job-1", PREVIEWS % {"base": json.dumps(base)}, timeout=60)
        for name, r in (("bridge", bridge), ("shell", shell_only), ("preview", preview)):
            if not r["ok"]:
                raise AssertionError("%s: %s" % (name, r["v"]))
        return bridge["v"], shell_only["v"], preview["v"]
    finally:
        d.stop()


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    page_starts = []
    starts = start_to_home(program, runs, page_starts)
    pages = [s - p for s, p in zip(starts, page_starts)]
    bridge, shell_only, preview = page_figures(program)
    rows = [
        ("start to Home loaded", statistics.median(starts), "ms, median of %d (min %.0f, max %.0f; "
         "to the page's start %.0f, the page %.0f)"
         % (runs, min(starts), max(starts), statistics.median(page_starts), statistics.median(pages))),
        ("bridge round trip", bridge, "ms, intake_current (shell:platform alone: %.3f ms)" % shell_only),
        ("cached preview", preview, "ms, one page at 701-800 px wide"),
    ]
    failed = False
    for name, value, unit in rows:
        met = value <= GOALS[name]
        failed |= not met
        print("%-22s %8.3f %s  [goal %s: %s]" % (name, value, unit, GOALS[name], "met" if met else "MISSED"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
