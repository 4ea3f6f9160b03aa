// Builds the files the shell embeds: index.html, one module script, one
// stylesheet and the logo, with content-hashed names. Prints their sizes and the npm
// packages bundled into the script (for the licence notices).
//   node scripts/build.mjs OUT_DIR
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";
import * as esbuild from "esbuild";

const here = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const repo = resolve(here, "../../..");
const out = resolve(process.argv[2] ?? join(here, "dist"));
const assets = join(out, "assets");
rmSync(out, { recursive: true, force: true });
mkdirSync(assets, { recursive: true });

// A JSON file comes in as one string given to JSON.parse: the engine reads
// that much faster than the same data written as an object literal, which
// it parses and runs as code before the page's first frame.
const jsonAsText = {
  name: "json-as-text",
  setup(build) {
    build.onLoad({ filter: /\.json$/ }, (args) => {
      const text = JSON.stringify(JSON.parse(readFileSync(args.path, "utf8")));
      return { contents: `export default JSON.parse(${JSON.stringify(text)});`, loader: "js" };
    });
  },
};

const script = await esbuild.build({
  entryPoints: [join(here, "src/main.tsx")],
  bundle: true,
  minify: true,
  format: "esm",
  target: "es2022",
  outdir: assets,
  entryNames: "index-[hash]",
  // The logo is imported: its file gets a content-hashed name beside the script.
  loader: { ".png": "file" },
  assetNames: "[name]-[hash]",
  publicPath: "/assets",
  metafile: true,
  legalComments: "none",
  logLevel: "warning",
  plugins: [jsonAsText],
});
const scriptFile = Object.keys(script.metafile.outputs).find((f) => f.endsWith(".js"));
if (scriptFile === undefined) throw new Error("esbuild wrote no script");

const cssTmp = join(out, "styles.tmp.css");
try {
  execFileSync(join(repo, "node_modules/.bin/tailwindcss"), ["-i", join(here, "src/styles.css"), "-o", cssTmp, "--minify"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
} catch (error) {
  process.stderr.write(error.stderr ?? "");
  throw new Error("the Tailwind CLI failed");
}
const css = readFileSync(cssTmp);
rmSync(cssTmp);
const cssName = `index-${createHash("sha256").update(css).digest("base64url").slice(0, 8)}.css`;
writeFileSync(join(assets, cssName), css);

const scriptName = relative(assets, resolve(scriptFile));
const html = readFileSync(join(here, "index.html"), "utf8")
  .replace("%SCRIPT%", scriptName)
  .replace("%STYLESHEET%", cssName);
writeFileSync(join(out, "index.html"), html);

// The packages whose code the script holds, with their versions.
const packages = new Map();
for (const input of Object.keys(script.metafile.inputs)) {
  const m = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (m === null || packages.has(m[1])) continue;
  const manifest = JSON.parse(readFileSync(join(repo, "node_modules", m[1], "package.json"), "utf8"));
  packages.set(m[1], { version: manifest.version, license: manifest.license ?? "" });
}
const list = [...packages].sort(([a], [b]) => a.localeCompare(b));
writeFileSync(
  join(out, "..", "page-packages.txt"),
  list.map(([name, p]) => `${name} ${p.version} ${p.license}\n`).join(""),
);

const js = readFileSync(resolve(scriptFile));
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
console.log(`page: ${scriptName} ${kb(js.length)} minified, ${kb(gzipSync(js).length)} gzip`);
console.log(`page: ${cssName} ${kb(css.length)} minified, ${kb(gzipSync(css).length)} gzip`);
console.log(`page: packages ${list.map(([name, p]) => `${name}@${p.version}`).join(", ")}`);
