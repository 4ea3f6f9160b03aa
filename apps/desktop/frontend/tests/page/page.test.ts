// The real page in Chromium against the real back end (dvx-test-host).
import {mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {describe, expect, it} from 'vitest';

import {text} from './catalogue';
import {chromiumPath, startHost} from './harness';

describe.skipIf(chromiumPath === null)("the page in Chromium", () => {
  it("loads under the policy, asks the host its language and draws Home", async () => {
    const host = await startHost();
    const home = await host.openWindow("home");
    await home.page.locator('main[data-screen="home"]').waitFor();
    const calls = await host.waitForCalls((c) => c.some((x) => x.command === "language_get"));
    expect(calls.find((c) => c.command === "language_get")).toEqual({ command: "language_get", window: "home", args: {} });
    const paint = await home.page.evaluate(() => performance.getEntriesByName("first-paint")[0]?.startTime ?? null);
    console.log(`Home: first paint ${paint === null ? "none" : `${paint.toFixed(0)} ms`}`);
    // The desktop program's start figure is read from this mark.
    await expect.poll(() => home.page.evaluate(() => performance.getEntriesByName("dorvex:drawn").length)).toBe(1);
    expect(await home.violations()).toEqual([]);
    // The early style came in by its nonce: the theme's background from the first paint.
    expect(await home.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe("rgb(255, 253, 247)");
    expect(home.console.filter((e) => e.type === "error" || e.type === "pageerror")).toEqual([]);
    // A style attribute is refused (the nonce turns 'unsafe-inline' off), and the refusal is seen.
    await home.page.evaluate(() => document.body.setAttribute("style", "color: red"));
    await expect.poll(async () => (await home.violations()).some((v) => v.startsWith("style-src-attr"))).toBe(true);
  });

  it("a language chosen in one window reaches another over its event stream", async () => {
    const host = await startHost({ paths: ["a.md"], files: { "b.md": "# Other\n" } });
    // Arrivals close together make one selection: the second start waits for the first window's job.
    await expect.poll(async () => ((await host.invoke("intake_current", "job-1", {})) as { job: unknown }).job, { timeout: 20_000 }).not.toBeNull();
    await host.control("second", { args: ["b.md"], cwd: host.work });
    await expect.poll(async () => (await host.windows()).map((w) => w.label).sort(), { timeout: 20_000 }).toEqual(["job-1", "job-2"]);
    const [one, two] = [await host.openWindow("job-1"), await host.openWindow("job-2")];
    // Both pages listen before the change.
    await host.waitForCalls((c) => ["job-1", "job-2"].every((w) => c.some((x) => x.window === w && x.command === "language_get")));
    expect(await two.page.evaluate(() => document.documentElement.lang)).toBe("en");
    const answer = await one.page.evaluate(async () => {
      const r = await fetch("/invoke/language_set?window=job-1", { method: "POST", body: JSON.stringify({ setting: "Es" }) });
      return r.json();
    });
    expect(answer).toMatchObject({ setting: "Es", lang: "es" });
    // Under load the change takes longer than the poll's default second to arrive.
    await expect.poll(() => two.page.evaluate(() => document.documentElement.lang), { timeout: 10_000 }).toBe("es");
    expect(await two.violations()).toEqual([]);
  });

  it("fetches previews through /dorvex under the policy", async () => {
    const host = await startHost({ paths: ["a.md"] });
    const job = await host.openWindow("job-1");
    type View = { job: { job: number; rendered: { doc: number; rev: number } | null } | null };
    let view: View | null = null;
    await expect
      .poll(async () => (view = (await host.invoke("intake_current", "job-1", {})) as View).job?.rendered ?? null, { timeout: 20_000 })
      .not.toBeNull();
    const { job: id, rendered } = (view as unknown as View).job as { job: number; rendered: { doc: number; rev: number } };
    const size = (src: string) =>
      job.page.evaluate(async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        return [img.naturalWidth, img.naturalHeight];
      }, src);
    const [width, height] = await size(`/dorvex/${id}/${rendered.doc}/${rendered.rev}/0.png?w=800`);
    expect(width).toBe(800);
    expect(height).toBeGreaterThan(1000);
    expect(await job.violations()).toEqual([]);
    // The same image from another origin is refused by the policy, and seen.
    const elsewhere = host.base.replace("127.0.0.1", "localhost");
    await expect(size(`${elsewhere}/dorvex/${id}/${rendered.doc}/${rendered.rev}/0.png?w=800`)).rejects.toThrow();
    await expect.poll(async () => (await job.violations()).some((v) => v.startsWith("img-src"))).toBe(true);
  });

  it('offers the right-click entry on Home and adds it as a desktop entry', async () => {
      const host = await startHost();
      const home = await host.openWindow('home');
      await home.page.getByRole('button', {name: text('home.open')}).waitFor();
      await home.page.keyboard.press('Escape');  // the first start's splash
      await home.page.getByRole('status', {name: text('splash.label')}).waitFor({state: 'detached'});
      await home.page.getByRole('button', {name: text('settings.language.en')}).click();
      const add = home.page.getByRole('button', {name: text('home.right_click.add')});
      await add.waitFor();
      await home.page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
      await home.screenshot('home-right-click');
      await add.click();
      await add.waitFor({state: 'detached'});
      // The host keeps the user's data home in its data folder.
      const entry =
          readFileSync(join(host.data, 'data-home/applications/com.dorvex.app.SaveAsPdf.desktop'), 'utf8');
      expect(entry).toContain('\nName=Dorvex\n');
      expect(entry).toMatch(/\nMimeType=text\/markdown;.*;inode\/directory;\n/);
      expect(await host.invoke('right_click_status', 'home', {}))
          .toMatchObject({supported: true, enabled: true, ask_consent: false});
      expect(await home.violations()).toEqual([]);
  });

  it("takes screenshots at 1100 × 760", async () => {
    const host = await startHost();
    const home = await host.openWindow("home", { colorScheme: "dark" });
    await home.page.locator('main[data-screen="home"]').waitFor();
    expect(await home.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe("rgb(42, 25, 18)");
    const folder = mkdtempSync(join(tmpdir(), "dvx-shot-"));
    try {
      const png = readFileSync(await home.screenshot("home-dark", folder));
      expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([1100, 760]);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
