import { describe, expect, it } from "vitest";
import type { PageSize, WarningView } from "../../../src/bindings";
import { batchDone, formatStatusLine, mainView, saveCount, warningActions } from "../../../src/screens/job/status";
import { initialWindowState, windowReducer, type WindowAction, type WindowState } from "../../../src/store/windowState";
import { appError, file, jobInfo, rendered, renderFailed } from "../../fixtures";

const run = (...actions: WindowAction[]): WindowState => actions.reduce(windowReducer, initialWindowState);
const portrait = { w_pt: 612, h_pt: 792 };
const landscape = { w_pt: 792, h_pt: 612 };

describe("the status line", () => {
  it.each([
    [[portrait, portrait], "Letter", "2 pages · Letter (8.5 × 11 in) · portrait"],
    [[landscape], "A4", "1 page · A4 (210 × 297 mm) · landscape"],
    [[portrait, landscape], "Letter", "2 pages · Letter (8.5 × 11 in) · mixed orientation"],
    [[], "Letter", "0 pages · Letter (8.5 × 11 in) · portrait"],
    [[{ w_pt: 612 }], { Custom: { w_pt: 612, h_pt: 792 } }, "1 page · Custom (8.5 × 11 in) · landscape"],
  ] as [never[], PageSize, string][])("%j", (pages, size, text) => {
    expect(formatStatusLine(pages, size, "Inch")).toBe(text);
  });
});

describe("counts", () => {
  it.each([
    [{ done: 3, total: 10, current: "d.md" }, 4],
    [{ done: 10, total: 10, current: null }, 10],
    [{ done: 10, total: 10, current: "x" }, 10],
  ])("progress %j reads %d", (batch, done) => {
    expect(batchDone(batch)).toBe(done);
  });

  it.each([
    ["Separate", [true, true, true], 3],
    ["Separate", [true, false], 1],
    ["Merge", [true, true, true], 0],
    ["Single", [true], 0],
  ] as const)("%s with converting %j saves %d", (mode, converts, count) => {
    const files = converts.map((c, i) => file(i + 1, { converts: c }));
    expect(saveCount(run({ type: "opened", info: jobInfo({ mode, files }) }))).toBe(count);
  });
});

describe("the main view", () => {
  const paste = { edited: false, unsaved: false, image: false, image_too: false };
  const skipped = (code: string) => ({ ...appError(code), detail: "", turn_off: { pdf_a: false, pdf_ua: false } });

  it.each([
    ["a paste job in the text view", [{ type: "opened", info: jobInfo({ paste }) }, { type: "pasteView", view: "text" }], "editor"],
    ["a pasted image in the text view", [{ type: "opened", info: jobInfo({ paste: { ...paste, image: true } }) }, { type: "pasteView", view: "text" }], "preview"],
    ["a PDF that is not combined", [{ type: "opened", info: jobInfo({ skipped: skipped("engine.already_pdf") }) }], "already-pdf"],
    ["another skipped file", [{ type: "opened", info: jobInfo({ skipped: skipped("engine.too_large") }) }], "skipped"],
    ["a failure newer than what is shown", [{ type: "opened", info: jobInfo({ rev: 5, rendered: rendered(4), failed: renderFailed(5) }) }], "failed"],
    ["a render newer than the failure", [{ type: "opened", info: jobInfo({ rev: 5, rendered: rendered(4), failed: renderFailed(5) }) }, { type: "sent", rev: 6, options: null as never }, { type: "rendered", event: rendered(6) }], "preview"],
    ["a plain job", [{ type: "opened", info: jobInfo() }], "preview"],
  ] as [string, WindowAction[], string][])("%s", (_name, actions, view) => {
    expect(mainView(run(...actions))).toBe(view);
  });
});

describe("warning actions", () => {
  const w = (code: string): WarningView => ({ code, vars: {}, count: null });
  it("one per distinct action, in order of first appearance", () => {
    expect(warningActions([w("overflow"), w("encoding"), w("looks_like_markdown"), w("encoding")])).toEqual([
      "choose_encoding",
      "read_as_markdown",
    ]);
    expect(warningActions([w("encoding_detected"), w("encoding")])).toEqual(["choose_encoding"]);
    expect(warningActions([w("constructor"), w("toString")])).toEqual([]);
  });
});
