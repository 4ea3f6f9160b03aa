"""scripts/with-xvfb run many times at once: every run gets a display of its
own while all of them are up, and the command's exit code comes back.
    with_xvfb_test.py WITH-XVFB [RUNS]"""
import os
import subprocess
import sys
import tempfile

# Each command notes its display, then waits (bounded) until every run has
# noted one, so that all the servers are up together, then asks its server.
COMMAND = r'''
echo "$DISPLAY" > "$1/$2.display"
i=0
while [ "$(ls "$1" | grep -c display)" -lt "$3" ]; do
  i=$((i + 1)); [ $i -gt 1200 ] && exit 90
  sleep 0.1
done
xprop -root _XKB_RULES_NAMES > /dev/null || exit 91
exit $4
'''


def main():
    script = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 24
    with tempfile.TemporaryDirectory(prefix="with-xvfb-test-") as folder:
        procs = [subprocess.Popen([sys.executable, script, "sh", "-c", COMMAND, "sh", folder, str(i), str(runs),
                                   str(i % 3)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                 for i in range(runs)]
        failed = []
        for i, p in enumerate(procs):
            out = p.communicate()[0].decode(errors="replace")
            if p.returncode != i % 3:
                failed.append("run %d: exit %d, wanted %d: %s" % (i, p.returncode, i % 3, out))
        displays = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name)) as f:
                displays[name] = f.read().strip()
    if failed:
        print("\n".join(failed))
        return 1
    if len(set(displays.values())) != runs or not all(d.startswith(":") for d in displays.values()):
        print("displays shared or missing: %s" % sorted(displays.values()))
        return 1
    print("passed: %d runs on %d displays" % (runs, len(set(displays.values()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
