"""Starts the test build of `dorvex` in folders of its own and drives it
through its control socket (one JSON request a line, one answer a line)."""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time


class Dorvex:
    def __init__(self, program, args=(), env=None, home=None):
        self.program = os.path.abspath(program)
        self.home = home or tempfile.mkdtemp(prefix="dorvex-desktop-")
        self.own_home = home is None
        for d in ("data", "config", "runtime", "cache"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)
        self.control = os.path.join(self.home, "control.sock")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "DORVEX_CONTROL": self.control,
            "LANG": "en_US.UTF-8",
            "LANGUAGE": "",
            "LC_ALL": "",
            "LC_MESSAGES": "",
        })
        self.env.pop("DORVEX_TEST_FAIL", None)
        self.env.update(env or {})
        self.proc = None
        self.sock = None
        self.args = list(args)

    @property
    def data_dir(self):
        return os.path.join(self.home, "data", "com.dorvex.app")

    def start(self, wait=True):
        self.log = open(os.path.join(self.home, "out.txt"), "ab")
        self.proc = subprocess.Popen([self.program] + self.args, env=self.env, cwd=self.home,
                                     stdout=self.log, stderr=subprocess.STDOUT)
        if wait:
            self.connect()
        return self

    def run_again(self, args, timeout=10):
        """A later start with the same folders: its exit code and seconds taken."""
        env = dict(self.env)
        env["DORVEX_CONTROL"] = os.path.join(self.home, "second.sock")
        began = time.monotonic()
        done = subprocess.run([self.program] + list(args), env=env, cwd=self.home, timeout=timeout,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return done.returncode, time.monotonic() - began, done.stdout.decode(errors="replace")

    def connect(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise AssertionError("dorvex ended with %s before answering:\n%s" % (self.proc.returncode, self.output()))
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(self.control)
                self.sock = s
                self.reader = s.makefile("r")
                return
            except OSError:
                s.close()
                time.sleep(0.02)
        raise AssertionError("no control socket in %s s" % timeout)

    def ask(self, **request):
        self.sock.sendall((json.dumps(request) + "\n").encode())
        line = self.reader.readline()
        if not line:
            raise AssertionError("the control socket closed:\n" + self.output())
        return json.loads(line)

    def ok(self, **request):
        answer = self.ask(**request)
        assert answer.get("ok"), "%s: %s" % (request, answer)
        return answer

    def windows(self):
        return self.ok(op="windows")["windows"]

    def labels(self):
        return [w["label"] for w in self.windows()]

    def wait_for(self, what, test, timeout=20):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = test()
            if last:
                return last
            time.sleep(0.03)
        raise AssertionError("waited %s s for %s (last: %r)\n%s" % (timeout, what, last, self.output()))

    def eval(self, label, script):
        return self.ok(op="eval", label=label, script=script)["value"]

    def eval_async(self, label, expression, timeout=20):
        """The value of a promise-valued expression, polled."""
        key = "__dorvex_test_%d" % int(time.monotonic() * 1e6)
        self.eval(label, "window.%s = undefined; Promise.resolve().then(() => %s).then("
                  "v => { window.%s = {ok: true, v}; }, e => { window.%s = {ok: false, v: String(e)}; }); 0"
                  % (key, expression, key, key))
        return self.wait_for(expression, lambda: self.eval(label, "window.%s ?? null" % key), timeout)

    def page_ready(self, label):
        """The page's script ran: its root holds something."""
        return self.wait_for("the page of " + label, lambda: self.eval(
            label, "document.readyState === 'complete' && document.getElementById('root') !== null"
            " && document.getElementById('root').childElementCount > 0"))

    def exit_code(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("dorvex still runs after %s s\n%s" % (timeout, self.output()))

    def output(self):
        try:
            with open(os.path.join(self.home, "out.txt"), "rb") as f:
                return f.read().decode(errors="replace")[-4000:]
        except OSError:
            return ""

    def stop(self):
        if self.sock:
            self.sock.close()
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
