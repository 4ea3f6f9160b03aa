"""Smoke tests of the `dorvex` program: each case starts the test build on
its own display (the CTest entry wraps it in scripts/with-xvfb) and drives it.
    smoke.py PROGRAM CASE [SHOTS-DIR]
Exit 0: passed; 77: skipped (the reason is printed); anything else: failed."""
import json
import os
import re
import struct
import subprocess
import sys
import time
import zlib

from dorvex_driver import Dorvex

LIGHT = "#fffdf7"
DARK = "#2a1912"
ORIGIN = "dorvex-app://localhost/"

# Cases whose desktop bodies another change is still writing: skipped, with
# the reason, until they land (then the entry goes and the case runs).
MISSING: dict[str, str] = {}

# Wraps the page's event receiver to note every event's name in
# window.__spy, once per page.
SPY = ("(() => { if (!window.__spy) { window.__spy = []; const prev = window.__dorvex_event;"
       " window.__dorvex_event = (n, p) => { window.__spy.push(n); if (prev) prev(n, p); }; } return 0; })()")


def spy(d, label, event):
    d.eval(label, SPY)
    listened = invoke(d, label, "shell:listen", json.dumps({"event": event}))
    check(listened["ok"], listened)


def heard(d, label):
    return d.eval(label, "window.__spy || []")


class Skip(Exception):
    pass


def invoke(d, label, command, args="{}"):
    """A command through the page's bridge: the shell's answer object."""
    answer = d.eval_async(label, "window.webkit.messageHandlers.dorvex.postMessage(%s)"
                          % json.dumps(command + "\n" + args))
    assert answer["ok"], answer
    return json.loads(answer["v"])


def first_frame(d, label, colour, shot):
    """The window's first snapshot and one once the page has run are both
    the theme's background."""
    d.wait_for(label, lambda: label in d.labels())
    early = d.ok(op="snapshot", label=label, path=shot + "-first.png")
    assert early["pixel"] == colour, early
    d.page_ready(label)
    # Home's launch splash (or the cover it starts as, before the settings
    # answer) lies over the page for about 2 s: the page as it stays is
    # what is left once neither is there, two frames on.
    d.wait_for("the splash gone", lambda: d.eval(
        label, "document.querySelector('[data-screen]') !== null && !document.querySelector("
        "'[data-slot=\"splash-cover\"], [role=\"status\"][aria-label=\"Dorvex is starting\"]')"))
    d.eval_async(label, "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))")
    loaded = d.ok(op="snapshot", label=label, path=shot + ".png")
    assert loaded["pixel"] == colour, loaded


def case_home_light(program, shots):
    with_program(program, [], {}, lambda d: (
        first_frame(d, "home", LIGHT, os.path.join(shots, "home-light")),
        check(d.windows() == [{"label": "home", "title": "Dorvex", "focused": True}], d.windows()),
        check(d.eval("home", "matchMedia('(prefers-color-scheme: dark)').matches") is False, "light"),
    ))


def case_home_dark(program, shots):
    with_program(program, [], {"GTK_THEME": "Adwaita:dark"}, lambda d: (
        first_frame(d, "home", DARK, os.path.join(shots, "home-dark")),
        check(d.eval("home", "matchMedia('(prefers-color-scheme: dark)').matches") is True, "dark"),
    ))


def case_launch_file(program, shots):
    def body(d):
        d.wait_for("job-1", lambda: d.labels() == ["job-1"])
        d.wait_for("its title", lambda: d.windows()[0]["title"] == "a.md — Dorvex")
        time.sleep(0.3)
        check(d.labels() == ["job-1"], "no Home beside the job: %s" % d.labels())
    with_program(program, ["a.md"], {}, body, files={"a.md": "# A\n\nText.\n"})


def case_second_start(program, shots):
    def body(d):
        d.wait_for("job-1", lambda: d.labels() == ["job-1"])
        # Arrivals 0.4 s apart are one selection: the second start comes
        # once the first is handed out, which its title shows.
        d.wait_for("its title", lambda: d.windows()[0]["title"] == "a.md — Dorvex")
        code, took, out = d.run_again(["b.md"])
        check(code == 0, "the second start exits 0: %s\n%s" % (code, out))
        check(took < 1.0, "the second start hands over within 1 s: %.3f s" % took)
        d.wait_for("job-2", lambda: d.labels() == ["job-1", "job-2"])
        d.wait_for("its title", lambda: [w["title"] for w in d.windows()] == ["a.md — Dorvex", "b.md — Dorvex"])
    with_program(program, ["a.md"], {}, body, files={"a.md": "# A\n", "b.md": "# B\n"})


def case_last_window_exits(program, shots):
    d = Dorvex(program).start()
    try:
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        d.ok(op="close", label="home")
        check(d.exit_code() == 0, "exit code %s" % d.proc.returncode)
        crash = os.path.join(d.data_dir, "last-crash.toml")
        check(not os.path.exists(crash), "no crash record after a clean run")
    finally:
        d.stop()


def case_window_size_remembered(program, shots):
    d = Dorvex(program)
    try:
        os.makedirs(d.data_dir, exist_ok=True)
        state = os.path.join(d.data_dir, ".window-state.json")
        with open(state, "w") as f:
            json.dump({"window": {"width": 1000, "height": 700}}, f)
        d.start()
        d.wait_for("home", lambda: "home" in d.labels())
        shot = d.ok(op="snapshot", label="home")
        check(shot["width"] == 1000, "the saved width: %s" % shot)
        d.ok(op="close", label="home")
        check(d.exit_code() == 0, "exit 0")
        with open(state) as f:
            saved = json.load(f)
        check(saved["window"]["width"] == 1000 and saved["window"]["height"] == 700, saved)
    finally:
        d.stop()


def case_spanish_menu(program, shots):
    with_program(program, [], {"LANGUAGE": "es", "LANG": "es_ES.UTF-8"}, lambda d: (
        d.wait_for("home", lambda: "home" in d.labels()),
        check(d.ok(op="menu", label="home")["texts"][0] == "Archivo", d.ok(op="menu", label="home")),
    ))


def case_navigation_refused(program, shots):
    refused = "a navigation away from the app was refused"

    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        check(refused not in d.output(), "the blank page that started the web process is no refused navigation:\n"
              + d.output())
        for target in ("file:///etc/passwd", "http://example.com/", "https://example.com/"):
            d.eval("home", "location.href = %s; 0" % json.dumps(target))
            time.sleep(0.3)
            href = d.eval("home", "location.href")
            check(href.startswith(ORIGIN), "%s was refused, the page stays: %s" % (target, href))
        # WebKit itself keeps the page from file://; the shell refuses the others.
        check(d.output().count(refused) == 2, "each refusal of the shell's is logged:\n" + d.output())
        check(d.eval("home", "window.open('http://example.com/') === null"), "no new window")
        check(d.labels() == ["home"], d.labels())
        check(d.eval("home", "document.getElementById('root').childElementCount > 0"), "the page is still up")
    with_program(program, [], {}, body)


def case_shell_operations(program, shots):
    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        refused = invoke(d, "home", "shell:open_path", json.dumps({"path": "/etc/passwd"}))
        check(refused["ok"] is False, "an unlisted operation is refused: %s" % refused)
        platform = invoke(d, "home", "shell:platform")
        check(platform == {"ok": True, "value": "linux"}, platform)
    with_program(program, [], {}, body)


def case_page_policy(program, shots):
    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        first = d.ok(op="page", path="/index.html")
        second = d.ok(op="page", path="/")
        policy = first["headers"].get("Content-Security-Policy", "")
        check(first["status"] == 200 and first["headers"]["Content-Type"].startswith("text/html"), first)
        check("'nonce-" in policy and "script-src dorvex-app://localhost 'sha256-" in policy, policy)
        check(policy != second["headers"].get("Content-Security-Policy"), "two loads carry different nonces")
        css = d.eval("home", "document.querySelector('link[rel=stylesheet]').getAttribute('href')")
        sheet = d.ok(op="page", path=css)
        check(sheet["headers"]["Content-Type"].startswith("text/css"), sheet)
        check("Content-Security-Policy" not in sheet["headers"], "the CSS carries no policy: %s" % sheet)
        # The page runs under it: the style's nonce is hidden from script,
        # an inline script and a fetch outside connect-src are refused.
        check(d.eval("home", "document.querySelector('style').getAttribute('nonce')") == "", "nonce hidden")
        d.eval("home", "window.__inline = 0; const s = document.createElement('script');"
               " s.textContent = 'window.__inline = 1'; document.head.appendChild(s); 0")
        check(d.eval("home", "window.__inline") == 0, "an inline script ran under the policy")
        fetched = d.eval_async("home", "fetch('/index.html').then(r => r.status)")
        check(fetched["ok"] is False, "connect-src refuses the page's own origin: %s" % fetched)
    with_program(program, [], {}, body)


def x_window_icons(name):
    """The icons (side, ARGB pixels) of the X window named `name`, as its
    _NET_WM_ICON property holds them, read back with xprop; None while there
    is no such window or property."""
    found = subprocess.run(["xwininfo", "-name", name], capture_output=True, text=True)
    m = re.search(r"Window id: (0x[0-9a-f]+)", found.stdout)
    if m is None:
        return None
    prop = subprocess.run(["xprop", "-len", "16777216", "-id", m.group(1), "-notype", "32c", "_NET_WM_ICON"],
                          capture_output=True, text=True).stdout
    if "=" not in prop:
        return None
    values = [int(v) for v in prop.split("=", 1)[1].replace(",", " ").split()]
    icons, at = {}, 0
    while at + 2 <= len(values):
        w, h = values[at], values[at + 1]
        check(w == h, "a square icon: %d x %d" % (w, h))
        icons[w] = values[at + 2:at + 2 + w * h]
        at += 2 + w * h
    return icons


def write_png(path, side, argb):
    """An RGBA PNG of the icon's ARGB pixels."""
    rows = b"".join(b"\0" + b"".join(struct.pack("BBBB", p >> 16 & 255, p >> 8 & 255, p & 255, p >> 24 & 255)
                                       for p in argb[y * side:(y + 1) * side]) for y in range(side))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def case_window_icon(program, shots):
    """Home's window carries the logo at the usual sizes, as window managers read it."""
    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        icons = d.wait_for("the window's icon", lambda: x_window_icons("Dorvex"), timeout=10)
        check(sorted(icons) == [16, 24, 32, 48, 64, 128, 256], sorted(icons))
        for side, argb in icons.items():
            opaque = sum(1 for p in argb if p >> 24 == 255)
            check(len(argb) == side * side and 0 < opaque < side * side, "icon %d: %d of %d pixels, %d opaque" % (side, len(argb), side * side, opaque))
        write_png(os.path.join(shots, "window-icon-256.png"), 256, icons[256])
        write_png(os.path.join(shots, "window-icon-32.png"), 32, icons[32])
    with_program(program, [], {}, body)


def case_right_click_entry(program, shots):
    """Home offers the right-click entry; adding it writes the program's
    desktop entry for the kinds' types into the data home, removing it
    takes the entry away."""
    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        view = invoke(d, "home", "right_click_status")
        check(view["ok"] and view["value"]["supported"] and view["value"]["ask_consent"], view)
        chosen = invoke(d, "home", "language_set", json.dumps({"setting": "En"}))
        check(chosen["ok"], chosen)
        d.wait_for("the offer, the splash gone", lambda: d.eval(
            "home", "!document.querySelector('[aria-label=\"Dorvex is starting\"]')"
            " && [...document.querySelectorAll('button')].some(b => b.textContent === 'Add')"))
        time.sleep(0.5)  # the offer's entrance, for the picture only
        d.ok(op="snapshot", label="home", path=os.path.join(shots, "home-right-click.png"))
        on = invoke(d, "home", "right_click_set", json.dumps({"enabled": True}))
        check(on["ok"] and on["value"]["enabled"] and not on["value"]["ask_consent"], on)
        entry = os.path.join(d.home, "data", "applications", "com.dorvex.app.SaveAsPdf.desktop")
        with open(entry) as f:
            text = f.read()
        check("\nExec=%s %%F\n" % os.path.abspath(program) in text, text)
        check("\nMimeType=text/markdown;" in text and ";inode/directory;\n" in text, text)
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        check(checked.returncode == 0 and checked.stdout == "", checked.stdout + checked.stderr)
        off = invoke(d, "home", "right_click_set", json.dumps({"enabled": False}))
        check(off["ok"] and not off["value"]["enabled"], off)
        check(not os.path.exists(entry), "the entry is gone")
    with_program(program, [], {}, body)


def case_diagnostics(program, shots):
    """The diagnostics on the clipboard name WebKitGTK's version."""
    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        copied = invoke(d, "home", "diagnostics_copy")
        check(copied["ok"], copied)
        text = d.ok(op="clipboard_text")["text"] or ""
        check(re.search(r"\nWebView: [0-9]+\.[0-9]+\.[0-9]+\n", text) is not None, text)
        with open(os.path.join(shots, "diagnostics.txt"), "w") as f:
            f.write(text)
        # The block drawn over Home once the splash is gone, for the picture.
        d.wait_for("the splash gone", lambda: d.eval(
            "home", "!document.querySelector('[aria-label=\"Dorvex is starting\"]')"))
        d.eval("home", "const pre = document.createElement('pre'); pre.textContent = %s;"
               " Object.assign(pre.style, {position: 'fixed', inset: '0', margin: '0', padding: '24px',"
               " background: '#fffdf7', color: '#2a1912', font: '15px monospace', zIndex: '2147483647'});"
               " document.body.appendChild(pre); 0" % json.dumps(text))
        d.ok(op="snapshot", label="home", path=os.path.join(shots, "diagnostics.png"))
    with_program(program, [], {}, body)


def case_context_panic(program, shots):
    d = Dorvex(program, env={"DORVEX_TEST_FAIL": "context"}).start(wait=False)
    try:
        check(d.exit_code() == 101, "exit code %s\n%s" % (d.proc.returncode, d.output()))
        check("`Context` panicked during creation" in d.output(), d.output())
        check(not os.path.exists(os.path.join(d.data_dir, "last-crash.toml")), "no crash record")
    finally:
        d.stop()


def case_setup_failure(program, shots):
    d = Dorvex(program, env={"DORVEX_TEST_FAIL": "menu"}).start(wait=False)
    try:
        code = d.exit_code()
        check(code != 0, "a failed setup is no clean exit: %s" % code)
        check(os.path.exists(os.path.join(d.data_dir, "last-crash.toml")),
              "a failure after the crash folder is known leaves a record\n" + d.output())
    finally:
        d.stop()


def case_paste_close_waits(program, shots):
    if "paste_close_waits" in MISSING:
        raise Skip(MISSING["paste_close_waits"])
    d = Dorvex(program).start()
    try:
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        d.ok(op="clipboard", text="# Pasted\n\nSome text.\n")
        pasted = invoke(d, "home", "clipboard_paste")
        check(pasted["ok"], "the paste: %s" % pasted)
        spy(d, "home", "app://close-requested")
        d.ok(op="close", label="home")

        # The page answers the question itself when nothing is unsaved: its
        # window_close lets the window go and the program ends. Either way
        # the window waited for a window_close.
        def asked_or_ended():
            try:
                return d.proc.poll() is not None or "app://close-requested" in heard(d, "home")
            except (OSError, AssertionError):  # the program ended meanwhile
                return True
        d.wait_for("the page asked", asked_or_ended)
        try:
            if d.proc.poll() is None and "home" in d.labels():
                invoke(d, "home", "window_close", json.dumps({"discard": True}))
        except (OSError, AssertionError):  # the page's own answer came first
            pass
        check(d.exit_code() == 0, "the last window closed: exit 0")
    finally:
        d.stop()


def case_drop_reaches_task(program, shots):
    if "drop_reaches_task" in MISSING:
        raise Skip(MISSING["drop_reaches_task"])

    def body(d):
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        d.ok(op="drop", label="home", paths=[os.path.join(d.home, "a.md")])

        def opened():
            job = (invoke(d, "home", "intake_current").get("value") or {}).get("job") or {}
            return job.get("file_name") == "a.md"
        d.wait_for("the dropped file in Home's job", opened)
    with_program(program, [], {}, body, files={"a.md": "# A\n"})


def case_settings_accelerator(program, shots):
    if "settings_accelerator" in MISSING:
        raise Skip(MISSING["settings_accelerator"])

    def body(d):
        d.wait_for("job-1", lambda: d.labels() == ["job-1"])
        d.wait_for("its title", lambda: d.windows()[0]["title"] == "a.md — Dorvex")
        code, _, out = d.run_again(["b.md"])
        check(code == 0, out)
        d.wait_for("job-2", lambda: d.labels() == ["job-1", "job-2"])
        for label in ("job-1", "job-2"):
            d.page_ready(label)
            spy(d, label, "app://open-settings")
        d.ok(op="focus", label="job-2")
        d.wait_for("job-2 focused", lambda: [w["label"] for w in d.windows() if w["focused"]] == ["job-2"])
        d.ok(op="accel", label="job-2", accel="CmdOrCtrl+,")
        d.wait_for("Settings in job-2", lambda: "app://open-settings" in heard(d, "job-2"))
        time.sleep(0.3)  # what job-1 would have heard by now
        check("app://open-settings" not in heard(d, "job-1"), "job-1 heard it too: %s" % heard(d, "job-1"))
    with_program(program, ["a.md"], {}, body, files={"a.md": "# A\n", "b.md": "# B\n"})


def read_log(d):
    try:
        with open(os.path.join(d.data_dir, "logs", "dorvex.log"), "rb") as f:
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def case_log_file(program, shots):
    started = "Dorvex starting: "
    # A clean exit: the records are in the file while the program runs, and
    # after it has ended.
    d = Dorvex(program).start()
    try:
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        d.wait_for("the start's record in the log file while the program runs", lambda: started in read_log(d))
        d.ok(op="close", label="home")
        check(d.exit_code() == 0, "exit 0")
        text = read_log(d)
        check(text.count(started) == 1 and "[info]" in text, "the log after a clean exit:\n" + text)
    finally:
        d.stop()
    # SIGTERM ends it with no chance to flush: what was written is there.
    d = Dorvex(program).start()
    try:
        d.wait_for("home", lambda: "home" in d.labels())
        d.page_ready("home")
        d.proc.terminate()
        d.exit_code()
        text = read_log(d)
        check(text.count(started) == 1, "the log after SIGTERM:\n" + text)
    finally:
        d.stop()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def with_program(program, args, env, body, files=None):
    d = Dorvex(program, args=args, env=env)
    try:
        for name, text in (files or {}).items():
            with open(os.path.join(d.home, name), "w") as f:
                f.write(text)
        d.start()
        body(d)
    finally:
        d.stop()


def main():
    program, case = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else os.getcwd()
    os.makedirs(shots, exist_ok=True)
    try:
        globals()["case_" + case](program, shots)
    except Skip as why:
        print("skipped: " + str(why))
        return 77
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
