// What a user does, in Chromium against dvx-test-host and the real engine:
// opening, editing options, saving and its questions, pasting, the language
// across windows; the screenshots; the page's speed figures. One host and
// browser serve the whole file; each flow has its own windows.
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { text } from "./catalogue";
import { type Call, chromiumPath, type Host, startHost, type Window } from "./harness";

const NOTES = [
  "# Field notes",
  "",
  ...Array.from({ length: 14 }, (_, i) =>
    [
      `## Day ${i + 1}`,
      "",
      "The river rose overnight and the path along the bank was under water by morning, so we took the upper trail.",
      "",
      `- ${i + 3} herons on the far shore`,
      "- wind from the west, light rain after noon",
      "",
    ].join("\n"),
  ),
].join("\n");

const BATCH = ["one", "two", "three"];

type Intake = { job: { job: number; files?: unknown[]; rendered: { doc: number; rev: number } | null } | null };

/** The calls made after the first `from`. */
const since = (calls: Call[], from: number, command: string) => calls.slice(from).filter((c) => c.command === command);

/** No policy violation, no error in the console, no uncaught error. */
async function expectClean(window: Window) {
  expect(await window.violations()).toEqual([]);
  expect(window.console.filter((e) => e.type === "error" || e.type === "pageerror")).toEqual([]);
}

/** The src of the first page's picture once it is decoded and drawn. */
async function firstPicture(window: Window, other?: string): Promise<string> {
  const img = window.page.locator('[data-slot="preview-page"] img[src^="/dorvex/"]').first();
  await expect
    .poll(async () => ((await img.count()) > 0 ? await img.getAttribute("src") : null), { timeout: 20_000 })
    .toSatisfy((src: string | null) => src !== null && src !== other);
  expect(await img.evaluate((e: HTMLImageElement) => e.complete && e.naturalWidth > 0)).toBe(true);
  return (await img.getAttribute("src")) as string;
}

/** The label of the window a second start opened (the one not in `known`). */
async function newWindow(host: Host, known: string[]): Promise<string> {
  let label = "";
  await expect
    .poll(
      async () => {
        label = (await host.windows()).map((w) => w.label).find((l) => !known.includes(l)) ?? "";
        return label;
      },
      { timeout: 20_000 },
    )
    .not.toBe("");
  return label;
}

describe.skipIf(chromiumPath === null)("the flows in Chromium", () => {
  let host: Host;
  const labels: string[] = ["home"];

  beforeAll(async () => {
    const files: Record<string, string> = { "notes.md": NOTES };
    for (const name of BATCH) {
      files[`batch/${name}.md`] = `# ${name}\n\nA short file.\n`;
      files[`batch/${name}.pdf`] = "%PDF-1.7\n";
    }
    host = await startHost({ files, shared: true });
  });
  afterAll(async () => {
    await host?.stop();
  });

  let home: Window;
  it("draws Home in light and dark", async () => {
    home = await host.openWindow("home");
    await home.page.getByRole("button", { name: text("home.open") }).waitFor();
    // The first start's splash covers Home until a key sends it away.
    await home.page.keyboard.press("Escape");
    await home.page.getByRole("status", { name: text("splash.label") }).waitFor({ state: "detached" });
    await home.screenshot("home-light");
    await home.page.emulateMedia({ colorScheme: "dark" });
    expect(await home.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe("rgb(42, 25, 18)");
    // The controls' colour transitions run after the switch: drawn once they end.
    await home.page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== "running"));
    await home.screenshot("home-dark");
    await home.page.emulateMedia({ colorScheme: "light" });
    await expectClean(home);
  });

  let picture = "";
  it("opens a file from Home through the dialog and previews it from the scheme", async () => {
    await host.queueDialog([join(host.work, "notes.md")]);
    await home.page.getByRole("button", { name: text("home.open") }).click();
    await home.page.locator('main[data-screen="job"]').waitFor();
    expect(await host.control("dialog")).toMatchObject([{ kind: "open_files", multiple: true }]);
    picture = await firstPicture(home);
    expect(picture).toMatch(/^\/dorvex\/\d+\/\d+\/\d+\/0\.png\?w=\d+$/);
    await expect.poll(() => home.page.locator('[data-slot="preview-page"] img').count(), { timeout: 10_000 }).toBeGreaterThan(1);
    await home.screenshot("job");
    await expectClean(home);
  });

  it("sends one margin edit as one check and one change, and previews it", async () => {
    const from = (await host.calls()).length;
    await home.page
      .getByRole("radiogroup", { name: text("options.margins") })
      .getByRole("radio", { name: text("options.margins.wide") })
      .click();
    await host.waitForCalls((c) => since(c, from, "job_set_options").length > 0);
    // The quiet time is long over: nothing else follows.
    await new Promise((r) => setTimeout(r, 600));
    const calls = await host.calls();
    expect(since(calls, from, "options_check")).toHaveLength(1);
    expect(since(calls, from, "job_set_options")).toMatchObject([{ args: { options: { margins: "Wide" } } }]);
    picture = await firstPicture(home, picture);
    await expectClean(home);
  });

  it("saves with a toast, then asks about the collision and keeps both", async () => {
    const dialog = home.page.getByRole("alertdialog");
    const toast = home.page.getByRole("status").filter({ hasText: text("saved.title", { name: "notes.pdf" }) });
    await home.page.getByRole("button", { name: text("convert.save") }).click();
    await toast.waitFor();
    expect(statSync(join(host.work, "notes.pdf")).size).toBeGreaterThan(1000);
    await home.page.getByRole("button", { name: text("saved.close") }).click();
    await toast.waitFor({ state: "detached" });

    await home.page.getByRole("button", { name: text("convert.save") }).click();
    await dialog.getByRole("heading", { name: text("save.collision.title", { name: "notes.pdf" }) }).waitFor();
    const keepBoth = dialog.getByRole("button", { name: text("save.keep_both") });
    // The primary answer has the focus.
    await expect.poll(() => keepBoth.evaluate((e) => e === document.activeElement), { timeout: 10_000 }).toBe(true);
    await keepBoth.click();
    await dialog.waitFor({ state: "detached" });
    const pdfs = readdirSync(host.work).filter((f) => f.endsWith(".pdf"));
    expect(pdfs).toHaveLength(2);
    const kept = pdfs.find((f) => f !== "notes.pdf") as string;
    await home.page.getByRole("status").filter({ hasText: text("saved.title", { name: kept }) }).waitFor();
    await expectClean(home);
  });

  it("asks about a collision in a Separate batch with the apply-to-all box", async () => {
    await host.control("second", { args: BATCH.map((n) => `batch/${n}.md`), cwd: host.work });
    const label = await newWindow(host, labels);
    labels.push(label);
    const batch = await host.openWindow(label);
    const mode = batch.page.getByRole("radiogroup", { name: text("files.mode") });
    await mode.waitFor({ timeout: 20_000 });
    const separate = mode.getByRole("radio", { name: text("files.mode.separate") });
    if ((await separate.getAttribute("aria-checked")) !== "true") await separate.click();
    const save = batch.page.getByRole("button", { name: text("convert.save_many", { count: 3 }) });
    await expect.poll(() => save.isEnabled(), { timeout: 20_000 }).toBe(true);
    const from = (await host.calls()).length;
    await save.click();

    const dialog = batch.page.getByRole("alertdialog");
    await dialog.getByRole("heading", { name: text("save.collision.title", { name: "one.pdf" }) }).waitFor();
    const all = dialog.getByRole("checkbox", { name: text("save.apply_all") });
    expect(await all.isChecked()).toBe(false);
    await all.check();
    await dialog.getByRole("button", { name: text("save.keep_both") }).click();
    await batch.page.getByText(text("summary.title"), { exact: true }).waitFor({ timeout: 20_000 });
    // One answer served every file: no second question.
    const answers = since(await host.calls(), from, "job_save_answer");
    expect(answers).toMatchObject([{ args: { answer: { choice: "KeepBoth", apply_to_all: true } } }]);
    const pdfs = readdirSync(join(host.work, "batch")).filter((f) => f.endsWith(".pdf"));
    expect(pdfs).toHaveLength(6);
    await expectClean(batch);
  });

  it("draws a job of 5,000 files quickly", async () => {
    const folder = join(host.work, "many");
    mkdirSync(folder);
    for (let i = 0; i < 5000; i++) writeFileSync(join(folder, `note-${String(i).padStart(4, "0")}.md`), `# Note ${i}\n`);
    await host.control("second", { args: ["many"], cwd: host.work });
    const label = await newWindow(host, labels);
    labels.push(label);
    await expect
      .poll(async () => ((await host.invoke("intake_current", label, {})) as Intake).job?.files?.length ?? 0, {
        timeout: 60_000,
      })
      .toBe(5000);
    const many = await host.openWindow(label);
    const list = many.page.getByRole("list", { name: text("files.list") });
    await list.locator("li[data-file]").first().waitFor({ timeout: 20_000 });
    const [drawn, answered] = await many.page.evaluate(() => [
      performance.now(),
      (performance.getEntriesByType("resource") as PerformanceResourceTiming[]).find((e) => e.name.includes("/invoke/intake_current"))
        ?.responseEnd ?? 0,
    ]);
    console.log(
      `a job of 5,000 files: drawn ${drawn.toFixed(0)} ms after navigation, ${(drawn - answered).toFixed(0)} ms after intake_current answered`,
    );
    // The list draws only what shows. How soon is printed above, not
    // asserted: a loaded machine makes any bound on it fail by chance.
    expect(await list.locator("li[data-file]").count()).toBeLessThan(100);
    await expectClean(many);
  });

  it("carries Spanish chosen in Settings of one window to another", async () => {
    const [, other] = labels;
    const second = await host.openWindow(other as string);
    await second.page.locator('main[data-screen="job"]').waitFor();
    await home.page.getByRole("button", { name: text("settings.open") }).first().click();
    await home.page.getByRole("heading", { name: text("settings.title"), level: 1 }).waitFor();
    await home.screenshot("settings");
    await home.page.getByRole("combobox", { name: text("settings.section.language"), exact: true }).selectOption("Es");
    await expect.poll(() => second.page.evaluate(() => document.documentElement.lang), { timeout: 10_000 }).toBe("es");
    await second.page.getByRole("button", { name: text("settings.open", {}, "es") }).first().waitFor();
    await home.page.getByRole("button", { name: text("settings.done", {}, "es") }).waitFor();
    expect(await host.calls()).toContainEqual({ command: "language_set", window: "home", args: { setting: "Es" } });
    await expectClean(home);
    await expectClean(second);
  });
});

describe.skipIf(chromiumPath === null)("pasting in Chromium", () => {
  let host: Host;
  beforeAll(async () => {
    host = await startHost({ shared: true });
  });
  afterAll(async () => {
    await host?.stop();
  });

  it("pastes from Home, edits the text once and previews the edit", async () => {
    await host.control("clipboard", { text: "# Pasted\n\nFrom the clipboard.\n" });
    const home = await host.openWindow("home");
    await home.page.getByRole("button", { name: text("home.paste") }).click();
    await home.page.locator('main[data-screen="job"]').waitFor();
    // Two short lines read as plain text; this engine draws Markdown.
    await home.page
      .getByRole("radiogroup", { name: text("paste.format") })
      .getByRole("radio", { name: text("paste.format.markdown") })
      .click();
    const before = await firstPicture(home);

    await home.page
      .getByRole("radiogroup", { name: text("paste.view") })
      .getByRole("radio", { name: text("paste.view.text") })
      .click();
    const editor = home.page.getByRole("textbox", { name: text("paste.editor") });
    await expect.poll(() => editor.inputValue(), { timeout: 10_000 }).toBe("# Pasted\n\nFrom the clipboard.\n");
    const from = (await host.calls()).length;
    await editor.press("End");
    await editor.pressSequentially("More, typed by hand.");
    await host.waitForCalls((c) => since(c, from, "job_update_text").length > 0);
    await new Promise((r) => setTimeout(r, 600));
    const updates = since(await host.calls(), from, "job_update_text");
    expect(updates).toHaveLength(1);
    expect(updates[0]?.args).toMatchObject({ text: "# Pasted\n\nFrom the clipboard.\nMore, typed by hand." });

    await home.page
      .getByRole("radiogroup", { name: text("paste.view") })
      .getByRole("radio", { name: text("paste.view.preview") })
      .click();
    await firstPicture(home, before);
    await expectClean(home);
  });
});

describe("the page's script", () => {
  it("is at most 400 KB minified", () => {
    const dist = resolve(dirname(process.env.DVX_TEST_HOST ?? resolve(import.meta.dirname, "../../../../../build/bin/x")), "../frontend/dist/assets");
    if (!existsSync(dist)) return;
    const scripts = readdirSync(dist).filter((f) => f.endsWith(".js"));
    const size = scripts.reduce((sum, f) => sum + statSync(join(dist, f)).size, 0);
    console.log(`the page's script: ${(size / 1024).toFixed(1)} KB minified (${scripts.join(", ")})`);
    expect(size).toBeLessThanOrEqual(400 * 1024);
  });
});
