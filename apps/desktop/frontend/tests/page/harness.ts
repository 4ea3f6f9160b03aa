// The page in Chromium against dvx-test-host: each test starts its own host
// (port 0, a temporary data folder, a work folder with the fixtures) and
// opens windows of it as browser pages of 1100 × 760; the host and the pages
// end with the test. The browser is Debian's `chromium` on PATH, driven by
// playwright-core; the page tests are skipped when there is none.
import { type ChildProcess, spawn } from "node:child_process";
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { type Browser, type BrowserContext, chromium, type Page } from "playwright-core";
import { afterAll, onTestFinished } from "vitest";

const frontend = resolve(import.meta.dirname, "../..");
const repo = resolve(frontend, "../../..");
// The committed screenshots are written again only when asked
// (DVX_UPDATE_SCREENSHOTS=1); an ordinary run writes them under the temporary folder.
export const screenshotFolder =
  process.env.DVX_UPDATE_SCREENSHOTS === "1" ? join(frontend, "tests/screenshots") : join(tmpdir(), "dvx-page-screenshots");

/** The `chromium` on PATH, or null. */
export function findChromium(): string | null {
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    if (dir === "") continue;
    const candidate = join(dir, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  return null;
}

export const chromiumPath = findChromium();
const hostProgram = process.env.DVX_TEST_HOST ?? join(repo, "build/bin/dvx-test-host");

export const FIXTURE_MD = "# Hello\n\nSome text.\n";

let browser: Promise<Browser> | null = null;
function theBrowser(): Promise<Browser> {
  if (chromiumPath === null) throw new Error("no chromium on PATH");
  browser ??= chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // The network is closed: nothing of the browser's own may reach out.
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  return browser;
}
afterAll(async () => {
  if (browser !== null) await (await browser).close();
});

export type Call = { command: string; window: string; args: unknown };
export type ConsoleEntry = { type: string; text: string };

export type Window = {
  label: string;
  page: Page;
  /** Every console message and uncaught error of the page, in order. */
  console: ConsoleEntry[];
  /** The policy violations the page reported (its `securitypolicyviolation` events) and the console's. */
  violations(): Promise<string[]>;
  /** Writes tests/screenshots/NAME.png (or NAME.png in `folder`); answers the path. */
  screenshot(name: string, folder?: string): Promise<string>;
};

export type Host = {
  base: string;
  /** The folder the host runs in, with the fixtures (a.md). */
  work: string;
  data: string;
  /** Opens `/?window=LABEL` in a page of its own at 1100 × 760. */
  openWindow(label: string, options?: { colorScheme?: "light" | "dark" }): Promise<Window>;
  /** Queues one answer of the next file or folder dialog: paths, or null to cancel. */
  queueDialog(answer: string[] | null): Promise<void>;
  /** Invokes a command as window LABEL's page would; answers the value, throws the rejection. */
  invoke(command: string, window: string, args: Record<string, unknown>): Promise<unknown>;
  /** The commands invoked so far, in order, with their arguments. */
  calls(): Promise<Call[]>;
  windows(): Promise<{ label: string; title: string }[]>;
  /** Any other control under /test/: GET without a body, POST with one. */
  control(name: string, body?: unknown): Promise<unknown>;
  /** Waits until `until` answers true of /test/calls (or fails after `ms`). */
  waitForCalls(until: (calls: Call[]) => boolean, ms?: number): Promise<Call[]>;
  /** Ends the host (SIGTERM) and answers its exit code. */
  stop(): Promise<number | null>;
};

async function readFirstLine(child: ChildProcess): Promise<string> {
  if (child.stdout === null) throw new Error("dvx-test-host: no stdout");
  const lines = createInterface({ input: child.stdout });
  return new Promise((done, fail) => {
    child.once("exit", (code) => fail(new Error(`dvx-test-host ended (${code}) before it listened`)));
    lines.once("line", (line) => {
      lines.close();
      done(line);
    });
  });
}

export type HostOptions = {
  paths?: string[];
  files?: Record<string, string>;
  /** Started in `beforeAll` and shared by a file's tests: the caller stops it (`afterAll`). */
  shared?: boolean;
};

export async function startHost(options: HostOptions = {}): Promise<Host> {
  const work = mkdtempSync(join(tmpdir(), "dvx-page-"));
  const data = join(work, ".data");
  mkdirSync(data);
  for (const [name, text] of Object.entries({ "a.md": FIXTURE_MD, ...options.files })) {
    mkdirSync(dirname(join(work, name)), { recursive: true });
    writeFileSync(join(work, name), text);
  }
  const child = spawn(hostProgram, ["--data", data, "--", ...(options.paths ?? [])], {
    cwd: work,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const exited = new Promise<number | null>((done) => child.once("exit", (code) => done(code)));
  let host: Host | null = null;
  if (options.shared !== true) {
    onTestFinished(async () => {
      if (host !== null) await host.stop();
      else if (child.exitCode === null) child.kill("SIGKILL");
    });
  }
  const line = await readFirstLine(child).catch((error: unknown) => {
    if (child.exitCode === null) child.kill("SIGKILL");
    throw error;
  });
  const m = /^dvx-test-host listening on (http:\/\/127\.0\.0\.1:\d+)\/$/.exec(line);
  if (m === null) throw new Error(`dvx-test-host said: ${line}`);
  const base = m[1] as string;
  const contexts: BrowserContext[] = [];

  async function control(name: string, body?: unknown): Promise<unknown> {
    const response = await fetch(`${base}/test/${name}`, body === undefined ? {} : { method: "POST", body: JSON.stringify(body) });
    const text = await response.text();
    if (!response.ok) throw new Error(`/test/${name} answered ${response.status}: ${text}`);
    return JSON.parse(text);
  }
  const calls = () => control("calls") as Promise<Call[]>;

  let stopped: Promise<number | null> | null = null;
  host = {
    base,
    work,
    data,
    async openWindow(label, { colorScheme = "light" } = {}) {
      const context = await (await theBrowser()).newContext({ viewport: { width: 1100, height: 760 }, colorScheme });
      contexts.push(context);
      const page = await context.newPage();
      const entries: ConsoleEntry[] = [];
      page.on("console", (m) => entries.push({ type: m.type(), text: m.text() }));
      page.on("pageerror", (e) => entries.push({ type: "pageerror", text: String(e) }));
      // Runs before the page's own script; the policy does not apply to it.
      await page.addInitScript(() => {
        const seen: string[] = [];
        (globalThis as unknown as { __violations: string[] }).__violations = seen;
        document.addEventListener("securitypolicyviolation", (e) => seen.push(`${e.violatedDirective} ${e.blockedURI}`));
      });
      await page.goto(`${base}/?window=${encodeURIComponent(label)}`);
      return {
        label,
        page,
        console: entries,
        async violations() {
          const reported = await page.evaluate(() => (globalThis as unknown as { __violations: string[] }).__violations);
          const logged = entries.filter((e) => /Content Security Policy|Refused to/i.test(e.text)).map((e) => e.text);
          return [...reported, ...logged];
        },
        async screenshot(name, folder = screenshotFolder) {
          mkdirSync(folder, { recursive: true });
          const path = join(folder, `${name}.png`);
          await page.screenshot({ path });
          return path;
        },
      };
    },
    async invoke(command, window, args) {
      const response = await fetch(`${base}/invoke/${encodeURIComponent(command)}?window=${encodeURIComponent(window)}`, {
        method: "POST",
        body: JSON.stringify(args),
      });
      const text = await response.text();
      if (response.status === 200) return JSON.parse(text);
      throw new Error(`${command} answered ${response.status}: ${text}`);
    },
    async queueDialog(answer) {
      await control("dialog", answer);
    },
    calls,
    windows: () => control("windows") as Promise<{ label: string; title: string }[]>,
    control,
    async waitForCalls(until, ms = 10_000) {
      const end = Date.now() + ms;
      for (;;) {
        const got = await calls();
        if (until(got)) return got;
        if (Date.now() > end) throw new Error(`the calls never matched: ${got.map((c) => `${c.window}:${c.command}`).join(", ")}`);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    stop() {
      stopped ??= (async () => {
        await Promise.all(contexts.map((c) => c.close()));
        if (child.exitCode === null) child.kill("SIGTERM");
        const code = await exited;
        rmSync(work, { recursive: true, force: true });
        return code;
      })();
      return stopped;
    },
  };
  return host;
}
