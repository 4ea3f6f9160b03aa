#!/usr/bin/env python3
"""dvx-test-host from the outside: test_host.py HOST CASE.

Cases: launch (a launch path opens job-1, its preview, events, a clean end),
job_open (a job opened by the command; skipped, exit 77, while the command
is not built), page (the page's files and policy, from the table and from a
folder), controls (the user's side: dialogs, clipboard, close)."""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

HOST = sys.argv[1]
SKIP = 77
FIXTURE = "# Hello\n\nSome text.\n"


STARTED = []


class Host:
    def __init__(self, cwd, *args, env=None):
        self.proc = subprocess.Popen(
            [HOST, *args], cwd=cwd, stdout=subprocess.PIPE, text=True, env={**os.environ, **(env or {})}
        )
        STARTED.append(self.proc)
        line = self.proc.stdout.readline()
        m = re.fullmatch(r"dvx-test-host listening on (http://127\.0\.0\.1:(\d+)/)\n", line)
        assert m, f"first line: {line!r}"
        self.base = m.group(1).rstrip("/")

    def http(self, method, path, body=None, raw=None):
        data = raw if raw is not None else None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method)
        try:
            with urllib.request.urlopen(req, timeout=30) as r:
                return r.status, dict(r.headers), r.read()
        except urllib.error.HTTPError as e:
            return e.code, dict(e.headers), e.read()

    def invoke(self, command, window, args):
        status, _, body = self.http("POST", f"/invoke/{command}?window={window}", args)
        return status, json.loads(body) if body else None

    def get(self, path):
        status, _, body = self.http("GET", path)
        assert status == 200, (path, status, body)
        return json.loads(body)

    def wait_windows(self, want, seconds=20):
        end = time.monotonic() + seconds
        while True:
            got = self.get("/test/windows")
            if got == want or time.monotonic() > end:
                return got
            time.sleep(0.05)

    def end(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        code = self.proc.wait(timeout=20)
        assert code == 0, f"exit code {code}"


def check_png(host, info, width):
    r = info["rendered"]
    status, headers, png = host.http("GET", f"/dorvex/{info['job']}/{r['doc']}/{r['rev']}/0.png?w={width}")
    assert status == 200, status
    assert headers["Content-Type"] == "image/png", headers
    kind = subprocess.run(["file", "-"], input=png, capture_output=True).stdout.decode()
    assert f"PNG image data, {width} x" in kind, kind


def wait_rendered(host, window):
    end = time.monotonic() + 30
    while time.monotonic() < end:
        status, view = host.invoke("intake_current", window, {})
        assert status == 200, view
        if view["job"] is not None and view["job"]["rendered"] is not None:
            return view["job"]
        time.sleep(0.05)
    raise AssertionError("no rendered job")


class Stream:
    """The window's server-sent events, read on a thread."""

    def __init__(self, host, window):
        self.events = []
        self.resp = urllib.request.urlopen(f"{host.base}/events?window={window}", timeout=30)
        assert self.resp.headers["Content-Type"] == "text/event-stream"
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        name = None
        for raw in self.resp:
            line = raw.decode().rstrip("\n")
            if line.startswith("event: "):
                name = line[7:]
            elif line.startswith("data: "):
                self.events.append((name, json.loads(line[6:])))

    def wait(self, name, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for n, payload in self.events:
                if n == name:
                    return payload
            time.sleep(0.05)
        raise AssertionError(f"no {name} among {[n for n, _ in self.events]}")


def case_launch(work):
    host = Host(work, "--", "a.md")
    assert host.wait_windows([{"label": "job-1", "title": "a.md — Dorvex"}]) == [
        {"label": "job-1", "title": "a.md — Dorvex"}
    ]
    info = wait_rendered(host, "job-1")
    assert info["file_name"] == "a.md"
    check_png(host, info, 800)
    # A malformed preview address is the protocol's 400, not the page.
    assert host.http("GET", "/dorvex/x/1/1/0.png?w=800")[0] == 400

    # Events reach the window's stream; a second stream of the same window gets them too.
    streams = [Stream(host, "job-1"), Stream(host, "job-1")]
    status, view = host.invoke("language_set", "job-1", {"setting": "Es"})
    assert status == 200 and view["lang"] == "es", view
    for s in streams:
        assert s.wait("app://language-changed")["lang"] == "es"

    # Rejections: arguments that can't be read, a name that is no command, a window that isn't open.
    assert host.invoke("job_info", "job-1", {}) == (
        400,
        "invalid args `job` for command `job_info`: command job_info missing required key job",
    )
    assert host.invoke("Job_Info", "job-1", {}) == (400, "Command Job_Info not found")
    assert host.invoke("job_info", "job-1", "not json")[0] == 400
    assert host.invoke("language_get", "job-7", {})[0] == 404
    assert host.invoke("shell:platform", "job-1", {}) == (200, "linux")

    calls = [c["command"] for c in host.get("/test/calls")]
    assert calls[-6:] == ["language_set", "job_info", "Job_Info", "job_info", "language_get", "shell:platform"], calls
    assert {"command": "language_set", "window": "job-1", "args": {"setting": "Es"}} in host.get("/test/calls")
    host.end()


def case_job_open(work):
    host = Host(work)
    assert host.wait_windows([{"label": "home", "title": "Dorvex"}])[0]["label"] == "home"
    status, info = host.invoke("job_open", "home", {"paths": [os.path.join(work, "a.md")]})
    assert status == 200, info
    assert info["file_name"] == "a.md" and info["job"] >= 1, info
    end = time.monotonic() + 30
    while info["rendered"] is None and time.monotonic() < end:
        time.sleep(0.05)
        status, info = host.invoke("job_info", "home", {"job": info["job"]})
        assert status == 200, info
    check_png(host, info, 800)
    host.end()


def case_page(work):
    data = os.path.join(work, "data")
    os.mkdir(data)
    host = Host(work, "--data", data)
    # The embedded page: the document at / and at any path that names no file,
    # with a fresh nonce that the policy names; its script is admitted by origin.
    nonces = []
    for path in ["/", "/settings?window=home"]:
        status, headers, body = host.http("GET", path)
        assert status == 200 and headers["Content-Type"] == "text/html; charset=utf-8", headers
        policy = headers["Content-Security-Policy"]
        nonce = re.search(r"'nonce-([^']+)'", policy).group(1)
        assert f'<style nonce="{nonce}">' in body.decode(), body
        assert f"script-src {host.base} 'sha256-" in policy, policy
        assert "connect-src 'self' " in policy and "default-src 'self'" in policy, policy
        nonces.append(nonce)
    assert nonces[0] != nonces[1]
    script = re.search(r'src="(/assets/[^"]+)"', body.decode()).group(1)
    status, headers, _ = host.http("GET", script)
    assert status == 200 and "Content-Security-Policy" not in headers, headers
    host.end()
    assert os.path.isdir(data), "a given data folder is kept"

    # A folder of the page's files instead; nothing outside it is served.
    page = os.path.join(work, "page")
    os.makedirs(os.path.join(page, "assets"))
    with open(os.path.join(page, "index.html"), "w") as f:
        f.write('<style nonce="__DORVEX_STYLE_NONCE__"></style><script src="/assets/a.js"></script>')
    with open(os.path.join(page, "assets", "a.js"), "w") as f:
        f.write("1;")
    with open(os.path.join(work, "secret.txt"), "w") as f:
        f.write("secret")
    host = Host(work, "--page", page)
    status, headers, body = host.http("GET", "/")
    nonce = re.search(r"'nonce-([^']+)'", headers["Content-Security-Policy"]).group(1)
    assert body.decode().startswith(f'<style nonce="{nonce}">'), body
    status, headers, body = host.http("GET", "/assets/a.js")
    assert (status, headers["Content-Type"], body) == (200, "text/javascript; charset=utf-8", b"1;")
    for sneaky in ["/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt"]:
        status, headers, body = host.http("GET", sneaky)
        assert b"secret" not in body, sneaky
    host.end(signal.SIGINT)


def case_controls(work):
    temp = os.path.join(work, "tmp")
    os.mkdir(temp)
    host = Host(work, env={"TMPDIR": temp})
    assert len(os.listdir(temp)) == 1, "a data folder of its own"
    host.wait_windows([{"label": "home", "title": "Dorvex"}])
    assert host.http("POST", "/test/dialog", [os.path.join(work, "a.md")])[0] == 200
    assert host.http("POST", "/test/dialog", None)[0] == 200
    assert host.get("/test/dialog") == []
    assert host.http("POST", "/test/clipboard", {"text": "pasted"})[0] == 200
    assert host.get("/test/clipboard") == {"text": "pasted"}
    assert host.get("/test/opened") == []
    assert host.http("POST", "/test/drop", {"window": "job-9", "paths": ["/x.md"]})[0] == 400
    assert host.http("POST", "/test/nothing", {})[0] == 404
    status, _, body = host.http("POST", "/test/menu", None)
    assert status == 400, body
    # Hostile bodies: nested too deep, not UTF-8, not JSON; the host answers and goes on.
    deep = b"[" * 200000 + b"]" * 200000
    for body in [deep, b'{"x": "\xff\xfe"}', b"\xff{"]:
        assert host.http("POST", "/invoke/job_info?window=home", raw=body)[0] == 400
    calls = host.get("/test/calls")
    assert [c["command"] for c in calls[-3:]] == ["job_info"] * 3
    assert calls[-3]["args"] == deep.decode() and calls[-1]["args"] == "\ufffd{", calls[-1]
    assert host.http("POST", "/test/dialog", raw=deep)[0] == 400
    # Home's close button: idle Home closes, the last window, and the host ends by itself.
    assert host.http("POST", "/test/close", {"window": "home"})[0] == 200
    code = host.proc.wait(timeout=20)
    assert code == 0, code
    assert os.listdir(temp) == [], "the data folder is removed at the end"


def main():
    case = sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "a.md"), "w") as f:
            f.write(FIXTURE)
        try:
            globals()["case_" + case](work)
        finally:
            # A failed case leaves no host behind (it would hold the test's output open).
            for proc in STARTED:
                if proc.poll() is None:
                    proc.kill()
    print(f"{case}: ok")


main()
