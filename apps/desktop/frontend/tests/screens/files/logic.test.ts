import { afterEach, describe, expect, it } from "vitest";
import type { FileView, ScanView } from "../../../src/bindings";
import { applyLanguageView } from "../../../src/i18n/messages";
import { dragTarget, dropMark, moveItem, stepOrder } from "../../../src/screens/job/files/order";
import { listLines, outputBase, skipReasonText, statusText, statusTip } from "../../../src/screens/job/files/rows";
import { effectiveScan, scanProgressText, toggledKinds } from "../../../src/screens/job/files/scan";
import { file } from "../../fixtures";

const abc = ["A", "B", "C", "D", "E", "F"];
// Rows 40 px high from the top of the window: middles 20, 60, …, 220.
const middles = abc.map((_, i) => 40 * i + 20);

afterEach(() => applyLanguageView({ setting: "System", lang: "en", chosen: true, system: "en", pseudo: false }));

describe("moveItem", () => {
  it.each([
    [1, 4, "ACDEBF"],
    [4, 2, "ABECDF"],
    [0, 5, "BCDEFA"],
    [5, 0, "FABCDE"],
    [2, 2, "ABCDEF"],
    [-1, 2, "ABCDEF"],
    [2, 6, "ABCDEF"],
  ])("from %i to %i gives %s", (from, to, order) => {
    const before = abc.slice();
    expect(moveItem(abc, from, to).join("")).toBe(order);
    expect(abc).toEqual(before);
  });
});

describe("dragging", () => {
  it.each([
    ["B just below D's middle", 1, middles[3]! + 1, 4, "ACDEBF", 4, "after"],
    ["E just above C's middle", 4, middles[2]! - 1, 2, "ABECDF", 2, "before"],
    ["B below the last row", 1, 1000, 5, "ACDEFB", 5, "after"],
    ["C above the first row", 2, -50, 0, "CABDEF", 0, "before"],
  ] as const)("%s", (_, from, y, target, order, markedRow, mark) => {
    const at = dragTarget(middles, y);
    expect(at).toBe(target);
    expect(moveItem(abc, from, at).join("")).toBe(order);
    const marks = abc.map((_, i) => dropMark(i, { from, at }));
    expect(marks.filter((m) => m !== null)).toEqual([mark]);
    expect(marks[markedRow]).toBe(mark);
  });

  it("no mark while over the dragged file itself, or with no drag", () => {
    expect(abc.map((_, i) => dropMark(i, { from: 2, at: 2 }))).toEqual(abc.map(() => null));
    expect(dropMark(0, null)).toBe(null);
  });
});

describe("keyboard steps", () => {
  it.each([
    [0, -1, null],
    [5, 1, null],
    [0, 1, "BACDEF"],
    [3, -1, "ABDCEF"],
    [5, -1, "ABCDFE"],
  ] as const)("row %i step %i", (index, step, order) => {
    expect(stepOrder(abc, index, step)?.join("") ?? null).toBe(order);
  });
});

describe("folder runs", () => {
  const files: FileView[] = [
    file(1, { folder: "2026/june" }),
    file(2, { folder: "2026/june" }),
    file(3),
    file(4, { folder: "2026/june" }),
  ];
  const shape = (collapsed: string[]) =>
    listLines(files, new Set(collapsed)).map((l) => (l.kind === "folder" ? `[${l.folder} ${l.count} ${l.open}]` : l.file.id));

  it("a header before each run, counting the run only", () => {
    expect(shape([])).toEqual(["[2026/june 2 true]", 1, 2, 3, "[2026/june 1 true]", 4]);
  });

  it("collapsing the folder hides the rows of both runs; both headers stay", () => {
    expect(shape(["2026/june"])).toEqual(["[2026/june 2 false]", 3, "[2026/june 1 false]"]);
  });

  it("rows keep their list index", () => {
    const lines = listLines(files, new Set(["2026/june"]));
    expect(lines.flatMap((l) => (l.kind === "file" ? [l.index] : []))).toEqual([2]);
  });
});

describe("status chips", () => {
  const reason = (code: string, hint: string | null = null) =>
    ({ kind: "unsupported", code, message: `m:${code}`, detail: "", hint, turn_off: { pdf_a: false, pdf_ua: false }, texts: [] }) as FileView["reason"];

  it.each([
    ["engine.pdf_protected", "Skipped: protected PDF"],
    ["already_pdf", "Skipped: already a PDF"],
    ["engine.unheard_of", "Skipped"],
  ])("a skipped file with %s reads %s", (code, text) => {
    expect(statusText(file(1, { status: "Skipped", reason: reason(code) }))).toBe(text);
  });

  it.each([
    ["Ready", "Ready"],
    ["Rendering", "Converting…"],
    ["Saved", "Saved"],
    ["Failed", "Failed"],
    ["Skipped", "Skipped"],
  ] as const)("%s reads %s", (status, text) => {
    expect(statusText(file(1, { status }))).toBe(text);
  });

  it("the short reasons exist for the five codes, and in Spanish", () => {
    for (const code of ["already_pdf", "binary_plist", "pdf_protected", "pdf_damaged", "not_yet_supported"]) {
      expect(skipReasonText(`engine.${code}`)).not.toBe(null);
    }
    applyLanguageView({ setting: "Es", lang: "es", chosen: true, system: "es", pseudo: false });
    expect(skipReasonText("engine.pdf_damaged")).not.toBe(skipReasonText("nothing"));
    expect(skipReasonText("engine.nothing")).toBe(null);
  });

  it("the tooltip joins the reason's message and hint", () => {
    expect(statusTip(file(1))).toBe(null);
    expect(statusTip(file(1, { reason: reason("engine.x") }))).toBe("m:engine.x");
    expect(statusTip(file(1, { reason: reason("engine.x", "Try again.") }))).toBe("m:engine.x Try again.");
  });
});

describe("output names", () => {
  it.each([
    ["notes.pdf", "notes"],
    ["REPORT.PDF", "REPORT.PDF"],
    ["a.pdf.pdf", "a.pdf"],
    ["pdf", "pdf"],
  ])("%s edits as %s", (name, base) => {
    expect(outputBase(name)).toBe(base);
  });
});

describe("scan options", () => {
  const view = (options: Partial<ScanView["options"]> | null): ScanView =>
    ({ options, kinds: ["Markdown", "Text", "Pdf"] }) as ScanView;

  it("missing options: subfolders off, skip hidden on, every offered kind", () => {
    expect(effectiveScan(view(null))).toEqual({ subfolders: false, kinds: ["Markdown", "Text", "Pdf"], skip_hidden: true });
    expect(effectiveScan(view({}))).toEqual(effectiveScan(view(null)));
    expect(effectiveScan(view({ subfolders: true, kinds: [], skip_hidden: false }))).toEqual({
      subfolders: true,
      kinds: [],
      skip_hidden: false,
    });
  });

  it("ticking keeps the offered order; unticking the last leaves none", () => {
    const v = view(null);
    expect(toggledKinds(v, ["Pdf"], "Markdown", true)).toEqual(["Markdown", "Pdf"]);
    expect(toggledKinds(v, ["Markdown", "Pdf"], "Markdown", false)).toEqual(["Pdf"]);
    expect(toggledKinds(v, ["Pdf"], "Pdf", false)).toEqual([]);
  });

  it("progress texts cut counts to whole numbers and format them", () => {
    expect(scanProgressText({ phase: "Scanning", found: 1 })).toBe("Found 1 file…");
    expect(scanProgressText({ phase: "Scanning", found: 12345.7 })).toBe("Found 12,345 files…");
    expect(scanProgressText({ phase: "Opening", done: 1200.9, total: 5000 })).toBe("Opening 1,200 of 5,000…");
  });
});
