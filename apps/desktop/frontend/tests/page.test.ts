import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";

const here = resolve(import.meta.dirname, "..");
const read = (p: string) => readFileSync(join(here, p), "utf8");

function brand(): Map<string, string> {
  return new Map([...read("styles/brand.css").matchAll(/(--brand-[\w-]+):\s*(#[0-9a-f]{6})/g)].map((m) => [m[1] as string, m[2] as string]));
}

/** The role declarations of one block of styles.css, resolved to brand colours. */
function roles(block: string): Map<string, string> {
  const palette = brand();
  return new Map(
    [...block.matchAll(/^\s*(--[a-z-]+):\s*var\((--brand-[\w-]+)\);/gm)].map((m) => [m[1] as string, palette.get(m[2] as string) as string]),
  );
}

const styles = read("src/styles.css");
const light = roles(styles.slice(0, styles.indexOf("@media (prefers-color-scheme: dark)")));
const dark = roles(styles.slice(styles.indexOf("@media (prefers-color-scheme: dark)"), styles.indexOf("@theme inline")));

describe("the page document", () => {
  const html = read("index.html");

  it("paints the two backgrounds of the theme before anything loads", () => {
    const early = /<style nonce="[^"]+">(.*)<\/style>/.exec(html)?.[1];
    expect(early).toBe(
      `html{background:${light.get("--background")}}@media (prefers-color-scheme:dark){html{background:${dark.get("--background")}}}`,
    );
    expect([light.get("--background"), dark.get("--background")]).toEqual(["#fffdf7", "#2a1912"]);
  });

  it("has its parts in order and no style attribute", () => {
    const order = ["<!DOCTYPE html>", '<html lang="en">', '<meta charset="UTF-8">', 'name="viewport"', "<title>Dorvex</title>", "<style nonce", '<script type="module" crossorigin=""', '<link rel="stylesheet" crossorigin=""', '<div id="root"></div>'];
    const at = order.map((s) => html.indexOf(s));
    expect(at.every((x) => x >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(html).not.toMatch(/\sstyle=/);
  });

  it("the page's sources write no style attribute and make no <style> element", () => {
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const p = join(dir, name);
        if (statSync(p).isDirectory()) walk(p);
        else if (/\.(ts|tsx)$/.test(name) && name !== "bindings.ts") files.push(p);
      }
    };
    walk(join(here, "src"));
    for (const f of files) {
      const text = readFileSync(f, "utf8");
      expect(text, f).not.toMatch(/createElement\(\s*["']style["']|<style[\s>]|setAttribute\(\s*["']style["']/);
    }
  });
});

describe("the theme", () => {
  it("every role has a light and a dark value, each a brand colour", () => {
    expect(light.size).toBe(28);
    expect([...dark.keys()]).toEqual([...light.keys()]);
    for (const colour of [...light.values(), ...dark.values()]) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
  });

  it.each([
    ["--foreground", "#4a2a1e", "#fffdf7"],
    ["--card", "#fffdf7", "#3a241a"],
    ["--ring", "#1f7a72", "#a3ddd6"],
    ["--accent", "#eee4d3", "#4a2a1e"],
    ["--notice", "#fff1c9", "#3a241a"],
    ["--scrim", "#2a1912", "#2a1912"],
  ])("%s is %s light and %s dark", (role, l, d) => {
    expect([light.get(role), dark.get(role)]).toEqual([l, d]);
  });

  it("the stylesheet mixes translucent roles in Oklab behind an opaque fallback", () => {
    const dir = mkdtempSync(join(tmpdir(), "page-css-"));
    const input = join(dir, "in.css");
    writeFileSync(input, `@import "${join(here, "src/styles.css")}";\n@source inline("bg-primary/20 bg-primary rounded-md rounded-xl animate-spin");\n`);
    const output = join(dir, "out.css");
    execFileSync(join(here, "../../../node_modules/.bin/tailwindcss"), ["-i", input, "-o", output], { stdio: "ignore" });
    const css = readFileSync(output, "utf8");
    const rule = /\.bg-primary\\\/20 \{([^}]*(?:\{[^}]*\}[^}]*)*)\}/.exec(css)?.[1] ?? "";
    expect(rule).toContain("background-color: var(--primary)");
    expect(rule).toMatch(/color-mix\(in oklab, var\(--primary\) 20%, transparent\)/);
    expect(css).toMatch(/\.rounded-md \{\s*border-radius: calc\(var\(--radius\) - 2px\)/);
    expect(css).toMatch(/@keyframes spin/);
    expect(css).toMatch(/outline-color: color-mix\(in oklab, var\(--ring\) 50%, transparent\)/);
  });
});
