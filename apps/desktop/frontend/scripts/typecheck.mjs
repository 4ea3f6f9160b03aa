// tsc --noEmit over the page, its tests and the generated bindings. A type
// error in bindings.ts is called out: that file is fixed in its generator.
import { spawnSync } from "node:child_process";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const tsc = join(here, "../../../node_modules/.bin/tsc");
const run = spawnSync(tsc, ["--noEmit", "-p", join(here, "tsconfig.json")], { cwd: here, encoding: "utf8" });
process.stdout.write(run.stdout ?? "");
process.stderr.write(run.stderr ?? "");
if (/(^|\/)src\/bindings\.ts\(/m.test(run.stdout ?? "")) {
  console.error("frontend.types: src/bindings.ts does not type-check; it is written by dvx-bindings: fix the generator, not the file");
}
process.exit(run.status ?? 1);
