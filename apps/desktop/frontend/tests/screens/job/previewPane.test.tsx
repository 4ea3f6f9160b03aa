// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { PreviewPane, lastPreviewSize } from "../../../src/screens/job/preview/PreviewPane";
import { imageDecoding } from "../../../src/screens/job/preview/PreviewPage";
import { windowStore } from "../../../src/store/stores";
import type { WindowAction } from "../../../src/store/windowState";
import { jobInfo, rendered } from "../../fixtures";
import { installShell } from "../shell";

// The pane measures 848 × 600; a size observer reports once when attached.
const size = { width: 848, height: 600 };
const saved = {
  width: Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth"),
  height: Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight"),
  observer: globalThis.ResizeObserver,
};
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => size.width });
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => size.height });
  globalThis.ResizeObserver = class {
    constructor(private readonly report: () => void) {}
    observe() {}
    disconnect() {}
    unobserve() {}
  } as unknown as typeof ResizeObserver;
});
afterAll(() => {
  if (saved.width) Object.defineProperty(HTMLElement.prototype, "clientWidth", saved.width);
  if (saved.height) Object.defineProperty(HTMLElement.prototype, "clientHeight", saved.height);
  globalThis.ResizeObserver = saved.observer;
});

type Pending = { src: string; settle: (ok: boolean) => Promise<void> };
let decoding: Pending[];
let shell: ReturnType<typeof installShell>;
const realDecode = imageDecoding.decode;

beforeEach(() => {
  vi.useFakeTimers();
  shell = installShell();
  decoding = [];
  imageDecoding.decode = (src) =>
    new Promise<void>((resolve, reject) => {
      decoding.push({
        src,
        settle: (ok) =>
          act(async () => {
            if (ok) resolve();
            else reject(new Error("404"));
            await vi.advanceTimersByTimeAsync(0);
          }),
      });
    });
});
afterEach(() => {
  cleanup();
  imageDecoding.decode = realDecode;
  shell.restore();
  windowStore.getState().dispatch({ type: "closed" });
  vi.useRealTimers();
});

const dispatch = (action: WindowAction) => act(() => windowStore.getState().dispatch(action));
const letter = { w_pt: 612, h_pt: 792 };
const show = (count: number, rev = 1) =>
  dispatch({ type: "opened", info: jobInfo({ rev, rendered: rendered(rev, { pages: Array.from({ length: count }, () => letter) }) }) });
const requested = () => decoding.map((d) => d.src);
const images = () => [...document.querySelectorAll("img")].map((i) => i.getAttribute("src"));

describe("the preview pane", () => {
  it("loads the first page first, then the rest of the band, at a snapped width", async () => {
    show(5);
    render(<PreviewPane />);
    expect(lastPreviewSize()).toEqual(size);
    // Fit width: 800 px wide pages, 1035 px high; the band 0–1200 holds pages 0 and 1.
    expect(requested()).toEqual(["dorvex://localhost/1/1/1/0.png?w=800"]);
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"))).toEqual([
      "Page 1",
      "Page 2",
      "Page 3",
      "Page 4",
      "Page 5",
    ]);
    await decoding[0]!.settle(true);
    expect(requested()).toEqual(["dorvex://localhost/1/1/1/0.png?w=800", "dorvex://localhost/1/1/1/1.png?w=800"]);
    expect(images()).toEqual(["dorvex://localhost/1/1/1/0.png?w=800"]);
    expect(screen.getByAltText("Page 1")).toBeTruthy();
  });

  it("a first page that fails still lets the others load, and keeps its box empty", async () => {
    show(3);
    render(<PreviewPane />);
    await decoding[0]!.settle(false);
    expect(requested()).toHaveLength(2);
    expect(images()).toEqual([]);
  });

  it("a new revision keeps the old picture until the new one has decoded, dimmed meanwhile", async () => {
    show(1);
    render(<PreviewPane />);
    await decoding[0]!.settle(true);
    dispatch({ type: "sent", rev: 2, options: windowStore.getState().options! });
    expect(document.querySelector("[aria-busy]")?.className).toContain("opacity-50");
    dispatch({ type: "rendered", event: rendered(2, { pages: [letter] }) });
    expect(document.querySelector("[aria-busy]")).toBe(null);
    expect(requested().at(-1)).toBe("dorvex://localhost/1/1/2/0.png?w=800");
    expect(images()).toEqual(["dorvex://localhost/1/1/1/0.png?w=800"]);
    await decoding.at(-1)!.settle(true);
    expect(images()).toEqual(["dorvex://localhost/1/1/2/0.png?w=800"]);
  });

  it("an answer for an address no longer asked for is ignored", async () => {
    show(1);
    render(<PreviewPane />);
    dispatch({ type: "sent", rev: 2, options: windowStore.getState().options! });
    dispatch({ type: "rendered", event: rendered(2, { pages: [letter] }) });
    await decoding[1]!.settle(true);
    await decoding[0]!.settle(true);
    expect(images()).toEqual(["dorvex://localhost/1/1/2/0.png?w=800"]);
  });

  it("shows which page is in view while scrolling, for more than one page, for 1 s", () => {
    show(5);
    render(<PreviewPane />);
    const area = document.querySelector('[data-slot="preview-pane"] > [tabindex="0"]') as HTMLElement;
    area.scrollTop = 1100;
    fireEvent.scroll(area);
    expect(screen.getByText("Page 2 of 5")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(999));
    expect(screen.queryByText("Page 2 of 5")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.queryByText(/of 5/)).toBe(null);
  });

  it("a document of one page never shows the page indicator", () => {
    show(1);
    render(<PreviewPane />);
    const area = document.querySelector('[data-slot="preview-pane"] > [tabindex="0"]') as HTMLElement;
    fireEvent.scroll(area);
    expect(screen.queryByText(/Page 1 of/)).toBe(null);
  });

  it("keeps the view at the same relative place when the zoom changes", () => {
    show(4);
    render(<PreviewPane />);
    const area = document.querySelector('[data-slot="preview-pane"] > [tabindex="0"]') as HTMLElement;
    const content = area.firstElementChild as HTMLElement;
    const before = parseFloat(content.style.height);
    area.scrollTop = before / 2;
    fireEvent.scroll(area);
    fireEvent.click(screen.getByRole("radio", { name: "Actual size" }));
    expect(windowStore.getState().zoom).toBe("actual");
    const after = parseFloat(content.style.height);
    expect(after).not.toBe(before);
    expect(area.scrollTop).toBe(Math.round(after / 2));
  });

  it("shows the updating badge while the spinner is on", () => {
    show(1);
    render(<PreviewPane />);
    expect(screen.queryByRole("status", { name: "Updating the preview" })).toBe(null);
    dispatch({ type: "sent", rev: 2, options: windowStore.getState().options! });
    dispatch({ type: "spinnerDue", rev: 2 });
    expect(screen.getByRole("status", { name: "Updating the preview" })).toBeTruthy();
  });
});
