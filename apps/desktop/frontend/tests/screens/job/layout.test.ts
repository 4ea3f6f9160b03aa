import { describe, expect, it } from "vitest";
import {
  ACTUAL_SCALE,
  currentPage,
  keepScroll,
  layoutPages,
  previewAddress,
  previewWidthFor,
  snapPreviewWidth,
  stepZoom,
  visibleRange,
  zoomScale,
  type Layout,
} from "../../../src/screens/job/preview/layout";

const letter = { w_pt: 612, h_pt: 792 };
const pages = (n: number, page = letter) => Array.from({ length: n }, () => page);

/** The band's pages found one by one, as the rule says. */
function bandByHand(layout: Layout, top: number, viewport: number): [number, number] | null {
  const hits = layout.tops
    .map((t, i) => [t, layout.heights[i] as number, i] as const)
    .filter(([t, h]) => t + h >= top - viewport && t <= top + 2 * viewport)
    .map(([, , i]) => i);
  return hits.length === 0 ? null : [hits[0] as number, hits[hits.length - 1] as number];
}

describe("zoom scales", () => {
  it("fits a Letter page to an 848 px pane, and actual size is 96/72", () => {
    const size = { width: 848, height: 600 };
    expect(zoomScale("fit-width", [letter], size)).toBeCloseTo((848 - 48) / 612, 12);
    expect(zoomScale("actual", [letter], size)).toBe(96 / 72);
    const actual = layoutPages([letter], ACTUAL_SCALE);
    expect([actual.widths[0], actual.heights[0]]).toEqual([816, 1056]);
    expect(zoomScale("fit-page", [letter], size)).toBeCloseTo((600 - 48) / 792, 12);
  });

  it.each([
    ["no pages", [], { width: 800, height: 600 }],
    ["no measured width", [letter], { width: 0, height: 600 }],
    ["pages without sides", [{ w_pt: null, h_pt: null }], { width: 800, height: 600 }],
  ] as const)("%s gives actual size", (_name, list, size) => {
    for (const mode of ["fit-width", "fit-page", "actual"] as const) {
      expect(zoomScale(mode, list as never, size)).toBe(ACTUAL_SCALE);
    }
  });

  it("never goes below 0.05", () => {
    expect(zoomScale("fit-width", [letter], { width: 50, height: 50 })).toBe(0.05);
    expect(zoomScale("fit-page", [letter], { width: 900, height: 40 })).toBe(0.05);
  });

  it("steps from fit-page to actual to fit-width, then stays", () => {
    // Fit width 2.0 (48 + 2 × 612), fit page 1.1 (48 + 1.1 × 792).
    const size = { width: 48 + 2 * 612, height: 48 + 1.1 * 792 };
    expect(stepZoom("fit-page", 1, [letter], size)).toBe("actual");
    expect(stepZoom("actual", 1, [letter], size)).toBe("fit-width");
    expect(stepZoom("fit-width", 1, [letter], size)).toBe("fit-width");
    expect(stepZoom("fit-width", -1, [letter], size)).toBe("actual");
    expect(stepZoom("fit-page", -1, [letter], size)).toBe("fit-page");
  });

  it("changes nothing before any measurement", () => {
    for (const mode of ["fit-width", "fit-page", "actual"] as const) {
      expect(stepZoom(mode, 1, [letter], { width: 0, height: 0 })).toBe(mode);
      expect(stepZoom(mode, -1, [letter], { width: 0, height: 0 })).toBe(mode);
    }
  });
});

describe("layout", () => {
  it("two Letter pages at scale 1: tops 24 and 832, total 1648; an empty layout is 48 high", () => {
    const layout = layoutPages(pages(2), 1);
    expect(layout.tops).toEqual([24, 832]);
    expect(layout.total).toBe(1648);
    expect(layoutPages([], 1).total).toBe(48);
  });

  it("a pane 600 px high scrolled to 2000 loads the pages touching 1400 to 3200", () => {
    const layout = layoutPages(pages(10), 1);
    // Pages: 24–816, 832–1624, 1640–2432, 2448–3240, 3256–…
    expect(visibleRange(layout, 2000, 600)).toEqual([1, 3]);
    expect(visibleRange(layoutPages([], 1), 0, 600)).toBe(null);
    expect(visibleRange(layout, 100000, 600)).toBe(null);
  });

  it("the band matches a page-by-page search at edges and random places", () => {
    const mixed = Array.from({ length: 300 }, (_, i) => ({ w_pt: 612, h_pt: i % 7 === 0 ? 0 : 200 + ((i * 37) % 600) }));
    const layout = layoutPages(mixed, 0.9);
    const probes = [0, -5000, layout.total, ...layout.tops, ...layout.tops.map((t, i) => t + (layout.heights[i] as number))];
    for (let k = 0; k < 500; k++) probes.push(Math.floor(Math.random() * (layout.total + 2000)) - 1000);
    for (const top of probes) {
      for (const viewport of [0, 1, 300, 800]) {
        expect(visibleRange(layout, top, viewport)).toEqual(bandByHand(layout, top, viewport));
      }
    }
  });

  it("the page in view is the last one starting above the middle", () => {
    const layout = layoutPages(pages(3), 1);
    expect(currentPage(layout, 0, 600)).toBe(0);
    expect(currentPage(layout, 832 - 300, 600)).toBe(1);
    expect(currentPage(layout, 5000, 600)).toBe(2);
    expect(currentPage(layoutPages([], 1), 0, 600)).toBe(0);
  });

  it("keeps the relative place when the total changes", () => {
    expect(keepScroll(500, 1000, 3000)).toBe(1500);
    expect(keepScroll(500, 0, 3000)).toBe(0);
    expect(keepScroll(333, 1000, 1001)).toBe(333);
  });
});

describe("image widths and addresses", () => {
  it.each([
    [816, 1.5, 1600],
    [816, 0.75, 1200],
    [816, undefined, 1200],
    [1500, 2, 2400],
    [400, 1, 400],
    [401, 1, 800],
  ])("%d CSS px at ratio %s asks for %d", (css, ratio, width) => {
    expect(previewWidthFor(css, ratio)).toBe(width);
  });

  it("snaps up, and past the widest asks for the widest", () => {
    expect(snapPreviewWidth(0)).toBe(400);
    expect(snapPreviewWidth(3000)).toBe(2400);
  });

  it("counts pages from 0", () => {
    expect(previewAddress("dorvex://localhost", { job: 3, doc: 0, rev: 7, page: 2 }, 800)).toBe(
      "dorvex://localhost/3/0/7/2.png?w=800",
    );
  });
});
