import { bench, describe } from "vitest";
import { layoutPages, visibleRange, zoomScale } from "../../../src/screens/job/preview/layout";

const pages = Array.from({ length: 1000 }, (_, i) => ({ w_pt: 612, h_pt: i % 3 === 0 ? 792 : 612 }));
const size = { width: 848, height: 700 };
let top = 0;

describe("preview layout", () => {
  // Bound: 0.2 ms for the layout of 1,000 pages and its band.
  bench("layoutPages + visibleRange, 1,000 pages", () => {
    const layout = layoutPages(pages, zoomScale("fit-width", pages, size));
    top = (top + 7919) % layout.total;
    visibleRange(layout, top, size.height);
  });
});
